#pragma once

#include "gui/editor/PluginContainedModal.h"
#include "gui/presetbrowser/PresetBarCompanions.h"
#include "gui/presetbrowser/PresetsExplorer.h"
#include "gui/presetbrowser/SaveNameFocus.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

class ChaosGraph;
class EditorContext;
class PresetManager;

// The preset bar: delete, previous, the preset name, next and save, left to right. The name shows the
// current preset (polled every 100 ms) with "*" while the sound differs from it; clicking it opens the
// preset explorer in an in-window modal over the editor. The bar owns the explorer; the explorer is
// shown only inside the modal. Message thread only.
class PresetManagerUI : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    explicit PresetManagerUI (PresetManager& manager);
    explicit PresetManagerUI (EditorContext& context);
    ~PresetManagerUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}
    void timerCallback() override;

    // Holds every voice's quaternion and asks for the file to save into. The flag tells a "Soft Save"
    // from a plain one; both save the same way.
    void savePreset (bool softSave);
    void setComboBoxText();
    void updateDeleteButtonClickableState();
    // The save button's right-click menu with its one item, "Soft Save".
    void showPopupMenuCustom();
    void handleSaveMenuResult (int result);

    // What the save dialog answered: the chosen file, or an empty file when it was cancelled. Only the
    // file's name is used; the preset always goes into the User folder.
    void saveChosenFile (const juce::File& chosen);
    // Deletes the preset at the path when the library lists it unprotected and the file is a preset
    // inside the Presets folder; the list row goes, and the file too when it still exists.
    void deletePresetAt (const juce::String& path);
    void stepPreset (int step);
    void openExplorer();
    void closeExplorer();

    // Asks for the file to save into and calls back on the message thread with the choice (an empty
    // file when cancelled). The default shows the native save dialog; tests answer it themselves.
    using SaveFileRequest = std::function<void (std::function<void (const juce::File&)> onChosen)>;
    SaveFileRequest requestSaveFile;

    // The views a modal must not be drawn over live (OpenGL, animations): told true when the explorer
    // opens and false when it closes. Set by the editor content once it has built its panels.
    std::function<void (bool modalOpen)> setPim2ModalOpen;
    std::function<void (bool modalOpen)> setLissajouModalOpen;
    ChaosGraph* chaosGraph = nullptr;

    CustomSaveButton saveButton;
    juce::ShapeButton deleteButton;
    juce::ShapeButton nextButton;
    juce::ShapeButton prevButton;
    juce::TextButton presetNameButton;
    PresetsExplorer presetsExplorer;
    std::unique_ptr<PluginContainedModal> explorerModal;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<SaveNameFocus> saveNameFocus;
    std::unique_ptr<PseudoModalYNPrompt> deletePrompt;

    PresetManager& presetManager;

    static constexpr int pollIntervalMs = 100;
    static inline const juce::String saveDialogTitle { "Please enter the name of the preset to save" };

private:
    void showNativeSaveDialog (std::function<void (const juce::File&)> onChosen);
    void showDeletePrompt();
    void tellCoveredViews (bool modalOpen);
    void applyButtonColours (juce::ShapeButton& button, bool enabled);
    juce::Colour lookAndFeelColour (int colourId) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerUI)
};

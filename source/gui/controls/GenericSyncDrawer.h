#pragma once

#include "gui/controls/BeatDivisionComboBox.h"
#include "gui/controls/ControlInterfaces.h"
#include "gui/controls/MyComboBox.h"
#include "gui/controls/SyncDrawerConfig.h"
#include "gui/controls/ToggleButtons.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

// A floating box with a modulator's tempo-sync settings: the tempo-sync and keyboard-trigger toggles,
// the beat-division chooser and the sync-mode box, each bound to one parameter. It is created hidden in
// its panel; show() moves it into the component that holds the layer over all panels (DrawerHostLayer),
// above the button that opened it, and any release outside it closes it again. Presses inside it start
// a named undo step, so each setting changed here is undone on its own.
class GenericSyncDrawer : public juce::Component, public Extender, public juce::Button::Listener
{
public:
    static constexpr int contentWidth = 160;
    static constexpr int gapAboveButton = 8;

    GenericSyncDrawer (const SyncDrawerConfig& config,
                       juce::AudioProcessorValueTreeState& state,
                       juce::UndoManager* undoManager,
                       juce::LookAndFeel* lookAndFeel);
    ~GenericSyncDrawer() override;

    void show (juce::Button* button);
    void hide();

    bool isAnySyncModeEnabled() const;
    void setLocked (bool locked);
    void randomize();

    // The height of the box as it shows now: the combo boxes hide while tempo sync is off.
    int calculateHeight (bool) const;
    void layoutComponents();
    void updateVisibility();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override { layoutComponents(); }
    juce::Component* getComponent() override { return this; }
    void buttonClicked (juce::Button* button) override;

    std::function<void()> onSettingsChanged;

    const SyncDrawerConfig config;
    juce::UndoManager* const undoManager;

    std::unique_ptr<LockableToggleButton> tempoSyncToggle;
    std::unique_ptr<LockableToggleButton> keyboardToggle;
    std::unique_ptr<BeatDivisionComboBox> beatDivisionBox;
    std::unique_ptr<MyComboBox> syncModeBox;

    // Declared after the controls, so they let go of them first.
    std::unique_ptr<juce::ButtonParameterAttachment> tempoSyncAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> keyboardAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> beatDivisionAttachment; // stays empty: the box binds itself
    std::unique_ptr<juce::ComboBoxParameterAttachment> syncModeAttachment;

private:
    void setupControl (std::unique_ptr<LockableToggleButton>& toggle,
                       const juce::String& caption,
                       const juce::String& parameterID,
                       std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                       juce::AudioProcessorValueTreeState& state);
    void setupControl (std::unique_ptr<BeatDivisionComboBox>& box,
                       const juce::String& parameterID,
                       int defaultDivision,
                       std::unique_ptr<juce::ComboBoxParameterAttachment>&,
                       juce::AudioProcessorValueTreeState& state);
    void setupSyncModeBox (juce::AudioProcessorValueTreeState& state);

    // The height with or without the combo boxes.
    int heightFor (bool combosShown) const;
    bool isTempoSyncOff() const;
    bool containsComponent (const juce::Component* component) const;
    juce::String transactionNameFor (const juce::Component* pressed) const;
    juce::Component* findHost() const;
    void close (bool returnHome);

    juce::DropShadowEffect shadow;
    juce::Button* openingButton = nullptr;
    juce::Component::SafePointer<juce::Component> homeParent;
    juce::Component::SafePointer<juce::Component> listenedTopLevel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericSyncDrawer)
};

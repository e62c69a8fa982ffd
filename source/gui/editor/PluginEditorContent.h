#pragma once

#include "gui/editor/EditorPanels.h"
#include "gui/editor/ModulationSourceRow.h"
#include "gui/editor/SettingsMenu.h"
#include "gui/lookandfeel/SVGEngraver.h"

#include <JuceHeader.h>

#include <atomic>
#include <memory>

class ModulationConnectionOverlay;
class VEKAudioProcessorEditor;

// The strip beside the Lissajous panel that the panel leaves free: the module background with the
// product logo turned a quarter anticlockwise, reading from bottom to top.
class spacer : public juce::Component
{
public:
    spacer();
    ~spacer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<SVGEngraver> logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (spacer)
};

// The editor window's only child and the owner of everything the user sees: the menu bar, the
// oscillator, filter, amplifier, output and voice panels, the logo strip, the modulation source
// selector and source row, the settings page and the tooltip window. It builds them from the
// editor context, shows the oscillator and filter panels of the current types, and lays everything
// out in the expanded or collapsed form that the shared data's flag chooses. A theme change replaces
// the whole content (see VEKAudioProcessorEditor).
//
// It also acts for the user: it swaps the oscillator and filter panels when their type parameters
// change, offers the randomise / lock / settings menu on the top bar's own surface, shows and closes
// the settings page, switches the MPE mode and shows its notice, and reloads the presets after the
// settings were saved.
class PluginEditorContent : public juce::Component,
                            public juce::AudioProcessorValueTreeState::Listener,
                            private juce::AsyncUpdater
{
public:
    PluginEditorContent (EditorContext& context, VEKAudioProcessorEditor* editor);
    ~PluginEditorContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    // Any thread. Stores the new type; the panels are swapped on the message thread (at once when the
    // change is made there, else from a posted update).
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Message thread: show the panels of a type (nothing when it is already shown).
    void SwitchOscType (int type);
    void SwitchFilterType (int type);

    // The global menu's ids.
    enum GlobalMenuItem
    {
        randomizeAllItem = 1,
        lockAllItem = 2,
        unlockAllItem = 3,
        settingsItem = 4
    };

    // Opens the randomise / lock / settings menu at a screen position.
    void showPopupMenuCustom (juce::Point<int> screenPosition);
    void handleGlobalMenuResult (int itemId);

    // Every panel of the global set (the nine of guiModules, then the source row's five).
    std::vector<IGUIModule*> globalModules() const;
    bool IsFullyLocked() const;
    bool isAnyModuleLocked() const;
    void SetLock (bool locked);
    void randomizeAll();

    // Shows the settings page over the whole content; the live views below it are stilled until it
    // closes.
    void showSettings();
    // The menu bar's overlay button: 0 off, 1 the selected source's lines ("Smart"), 2 every source's
    // ("Full"); other values change nothing.
    void setModOverlayMode (int mode);
    // The menu bar's MPE button was switched.
    void handleMPEToggled (bool on);
    void showMPEInfoPopup();

    // The title and message of the MPE notice.
    static inline const juce::String mpeNoticeTitle { "MPE Mode Enabled" };
    static inline const juce::String mpeNoticeMessage {
        "Some DAWs require additional configuration for MPE with VST3 plugins.\n\n"
        "For more information, see User Manual Appendix 3: MPE Configuration."
    };
    static constexpr int mpeNoticeDelayMs = 100;

    static constexpr int editorWidth = 1670;
    static constexpr int defaultCollapsedHeight = 537;
    static constexpr int defaultExpandedHeight = 960;

    EditorContext& context;
    VEKAudioProcessorEditor* editor;

    editorpanels::MenuBar menu;
    editorpanels::MainOscillator vekGUI;
    editorpanels::VectorPhaseOscillator vpsUI;
    editorpanels::NoiseOscillator noiseOscUI;
    editorpanels::LissajousModulator lissajouModUI;
    editorpanels::VoiceSelector voicesSelectorGUI;
    editorpanels::LadderFilter ladderGUI;
    editorpanels::XpanderFilter xpanderFilterGUI;
    editorpanels::WestCoastFilter westCoastFilterGUI;
    editorpanels::PolyvoksFilter polyvoksFilterGUI;
    editorpanels::Amplifier vcaGUI;
    editorpanels::Output outGUI;
    spacer spacerPanel;
    editorpanels::SourceSelector modulationSelectorRow;
    ModulationSourceRow modulationSourceRow;
    std::unique_ptr<SettingsMenu> settingsMenu;
    // The modulation lines over every panel: added last, so it lies above them; the panels' floating
    // drawers open beside it.
    std::unique_ptr<ModulationConnectionOverlay> connectionOverlay;

    int currentOscType = 0;
    int currentFilterType = 0;
    // The panels the global randomise and lock operations act on, shown or not (the noise oscillator
    // and the voice strip are not among them): main oscillator, VPS, Lissajous, VCA, output and the four
    // filters.
    std::vector<IGUIModule*> guiModules;
    int collapsedHeight = defaultCollapsedHeight;
    int expandedHeight = defaultExpandedHeight;
    bool mpeNoticeShown = false;

    juce::TooltipWindow tooltipWindow { this, 500 };

private:
    void handleAsyncUpdate() override;
    void applyPendingTypes();
    void setCoveredViewsModalOpen (bool open);
    void settingsSaved();
    void connectPresetBar();
    void disconnectPresetBar();
    void bringOverlayToFront();
    // Other controls are shown: the overlay routes its lines anew and listens to them.
    void refreshOverlayForNewControls();

    // The types last asked for by the parameters; the panels follow them on the message thread.
    std::atomic<int> wantedOscType { 0 };
    std::atomic<int> wantedFilterType { 0 };

    // The oscillator panels of a type, bottom to top; none for a type without panels.
    std::vector<juce::Component*> oscillatorPanelsOf (int type);
    // The filter panel of a type, or null.
    juce::Component* filterPanelOf (int type);
    int currentChoiceIndex (const juce::String& parameterId) const;
    void addChildrenInStackingOrder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorContent)
};

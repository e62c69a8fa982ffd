#pragma once

#include "gui/editor/EditorPanels.h"
#include "gui/editor/ModulationSourceRow.h"
#include "gui/editor/SettingsMenu.h"
#include "gui/lookandfeel/SVGEngraver.h"

#include <JuceHeader.h>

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
class PluginEditorContent : public juce::Component
{
public:
    PluginEditorContent (EditorContext& context, VEKAudioProcessorEditor* editor);
    ~PluginEditorContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the settings page over the whole content.
    void showSettings();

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
    // The oscillator panels of a type, bottom to top; none for a type without panels.
    std::vector<juce::Component*> oscillatorPanelsOf (int type);
    // The filter panel of a type, or null.
    juce::Component* filterPanelOf (int type);
    int currentChoiceIndex (const juce::String& parameterId) const;
    void addChildrenInStackingOrder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorContent)
};

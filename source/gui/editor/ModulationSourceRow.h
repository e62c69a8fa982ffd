#pragma once

#include "gui/editor/EditorPanels.h"

#include <JuceHeader.h>

// The bottom row of the expanded editor: the panels of the five modulation sources side by side, from
// left to right MPE input, LFO 1, LFO 2, the noise field and the dual slope. It only owns, shows and
// places them; the editor content reaches the panels directly for its global operations.
class ModulationSourceRow : public juce::Component
{
public:
    explicit ModulationSourceRow (EditorContext& context);
    ~ModulationSourceRow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The fixed widths, from the left; the dual-slope panel takes what is left.
    static constexpr int mpeInputWidth = 170;
    static constexpr int lfoWidth = 170;
    static constexpr int noiseFieldWidth = 740;

    editorpanels::MPEInput mpeInputGUI;
    editorpanels::LFO lfo1GUI;
    editorpanels::LFO lfo2GUI;
    editorpanels::NoiseField pim2GUI;
    editorpanels::DualSlope dualSlopeGUI;

    // The five panels as modules, in the order MPE input, LFO 1, LFO 2, noise field, dual slope; the
    // editor content walks it for its global randomise and lock operations.
    std::vector<IGUIModule*> modules;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSourceRow)
};

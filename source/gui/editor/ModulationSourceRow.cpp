/*
 * Builds the five modulation-source panels and adds them as children. It sets the row's
 * look-and-feel, and on resize lays the panels out left to right in one row. Each panel gets a
 * fixed width, cut down to whatever space is left.
 */
#include "gui/editor/ModulationSourceRow.h"

#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/VEKSingleton.h"

ModulationSourceRow::ModulationSourceRow (EditorContext& context)
    : mpeInputGUI (editorpanels::build<editorpanels::MPEInput> (context))
    , lfo1GUI (editorpanels::build<editorpanels::LFO> (context, LFOGUI::LFO1))
    , lfo2GUI (editorpanels::build<editorpanels::LFO> (context, LFOGUI::LFO2))
    , pim2GUI (editorpanels::build<editorpanels::NoiseField> (context))
    , dualSlopeGUI (editorpanels::build<editorpanels::DualSlope> (context))
{
    // The panels do not overlap: this order only sets their stacking.
    for (auto* panel :
         std::initializer_list<juce::Component*> { &lfo1GUI, &lfo2GUI, &pim2GUI, &mpeInputGUI, &dualSlopeGUI })
        addAndMakeVisible (panel);

    setLookAndFeel (context.getServices().pim2LookAndFeel);

    modules = { &mpeInputGUI, &lfo1GUI, &lfo2GUI, &pim2GUI, &dualSlopeGUI };
}

// Clears the look-and-feel before the row goes, so that it holds no pointer to the shared one
// afterwards.
ModulationSourceRow::~ModulationSourceRow() { setLookAndFeel (nullptr); }

void ModulationSourceRow::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId).darker (0.05f));
}

void ModulationSourceRow::resized()
{
    auto area = getLocalBounds();

    const auto place = [&area] (juce::Component& panel, int width)
    {
        // A hidden panel keeps its old bounds and takes no width. With a 1200-pixel row, the three
        // 170-wide panels leave 690, the noise field gets jmin (740, 690) = 690, and the dual
        // slope gets 0.
        if (panel.isVisible())
            panel.setBounds (area.removeFromLeft (juce::jmin (width, area.getWidth())));
    };

    place (mpeInputGUI, mpeInputWidth);
    place (lfo1GUI, lfoWidth);
    place (lfo2GUI, lfoWidth);
    place (pim2GUI, noiseFieldWidth);
    // Asking for the whole remaining width lets the dual slope fill the rest of the row.
    place (dualSlopeGUI, area.getWidth());
}

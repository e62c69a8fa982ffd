/*
 * Checks how ModulationSourceRow lays out its panels and paints its own background, using a row
 * built on a real processor's editor context. The layout test sets LFO 2's visibility and the
 * row's width for each case, calls resized, and compares every panel's bounds. The paint test
 * hides every child and samples a snapshot of the row.
 */
#include "gui/editor/ModulationSourceRow.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ModulationSourceRow, HandsOutItsWidthFromTheLeftSkippingHiddenPanels)
{
    VEKAudioProcessor processor;
    ModulationSourceRow row (processor.getEditorContext());

    struct Case
    {
        int width;
        bool lfo2Visible;
        std::array<juce::Rectangle<int>, 5> expected; // MPE, LFO 1, LFO 2, PIM2, dual slope
    };
    // At width 1670 the first four panels take 170, 170, 170 and 740, and dual slope gets what is
    // left: 1670 − 1250 = 420. With LFO 2 hidden, PIM2 starts at 340 and dual slope gets 590. At
    // width 600, PIM2 is cut to the 90 that remain and dual slope to zero.
    const std::vector<Case> cases {
        { 1670,
          true,
          { { { 0, 0, 170, 423 },
              { 170, 0, 170, 423 },
              { 340, 0, 170, 423 },
              { 510, 0, 740, 423 },
              { 1250, 0, 420, 423 } } } },
        { 1670,
          false,
          { { { 0, 0, 170, 423 },
              { 170, 0, 170, 423 },
              { 340, 0, 170, 423 },
              { 340, 0, 740, 423 },
              { 1080, 0, 590, 423 } } } },
        { 600,
          true,
          { { { 0, 0, 170, 423 },
              { 170, 0, 170, 423 },
              { 340, 0, 170, 423 },
              { 510, 0, 90, 423 },
              { 600, 0, 0, 423 } } } },
    };

    for (const auto& c : cases)
    {
        row.lfo2GUI.setBounds ({ 340, 0, 170, 423 }); // a hidden panel keeps whatever it had
        row.lfo2GUI.setVisible (c.lfo2Visible);
        row.setBounds (0, 0, c.width, 423);
        // Called directly because the first two cases share a width, so setBounds alone would not
        // lay the row out again after only the visibility changed.
        row.resized();

        const std::array<juce::Component*, 5> panels {
            &row.mpeInputGUI, &row.lfo1GUI, &row.lfo2GUI, &row.pim2GUI, &row.dualSlopeGUI
        };
        for (size_t i = 0; i < panels.size(); ++i)
            EXPECT_EQ (panels[i]->getBounds(), c.expected[i])
                << "width " << c.width << " lfo2 " << c.lfo2Visible << " panel " << i;
    }
}

TEST (ModulationSourceRow, FillsWhereNoPanelLiesWithTheBackgroundDarkened)
{
    VEKAudioProcessor processor;
    ModulationSourceRow row (processor.getEditorContext());
    // With every panel hidden, the centre pixel shows only what the row paints itself.
    for (auto* panel : row.getChildren())
        panel->setVisible (false);
    row.setBounds (0, 0, 200, 50);

    const auto image = row.createComponentSnapshot (row.getLocalBounds());
    const auto expected = row.findColour (juce::ResizableWindow::backgroundColourId).darker (0.05f);
    const auto actual = image.getPixelAt (100, 25);
    // A tolerance of one per channel lets rounding in the drawn colour pass.
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 1);
}

/*
 * Checks an LFO panel held inside an editor-top component at its slot in the modulation row. The
 * tests cover the grid arithmetic that places eight controls above the sync strip and the fallback
 * when the panel is too short. They also cover bindings by LFO number with units and detents, the
 * undo step its switch opens, the retrigger menu item and the sync drawer. Clicking the sync
 * button moves the drawer into the top component and back. TearDown closes menus and handles
 * posted messages before the top is removed, so no queued callback outlives the test.
 */
#include "gui/panels/LFOGUI.h"

#include "gui/controls/SynthParameterTree.h"
#include "gui/panels/DrawerPanelTestSupport.h"
#include "parameters/ParameterConstants.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
using R = juce::Rectangle<int>;

// An LFO panel at its place in the editor's modulation row: 170 × 423.
class LFOGUITest : public ::testing::Test
{
protected:
    // Places the panel inside top at x 170 with the full 423 height; this sizes it, so the layout
    // is ready for every test.
    void SetUp() override { top.hold (panel, { 170, 0, 170, 423 }); }

    void TearDown() override
    {
        CustomPopupMenu::dismissAllOpenMenus();
        guitest::handlePostedMessages();
        top.removeFromDesktop();
    }

    guitest::SynthParameterTree tree;
    paneltest::EditorTop top;
    LFOGUI panel { tree.state, &tree.sharedData, LFOGUI::LFO1 };
};
} // namespace

TEST_F (LFOGUITest, LaysOutTwoColumnsOfControlsAboveTheSyncStrip)
{
    // innerW 150, innerH 403, top 12, title 16, rest 375, strip 40: the grid is (10, 38, 150, 335), cells
    // of 75 × 83.75, each less 10 px left and right and 5 px above and below, then widened by the
    // control's margins; the first row starts no higher than 48.
    EXPECT_EQ (panel.titleLabel.getBounds(), R (10, 22, 150, 16));
    // The 60 × 30 button is centred in the 150-wide inner area: 10 + (150 − 60) / 2 = 55.
    EXPECT_EQ (panel.syncButton.getBounds(), R (55, 378, 60, 30));

    // The grid's cell for (column, row), less the item margins, on whole pixels as the grid gives them.
    const auto cell = [] (int column, int row)
    {
        // Left edge is the grid left plus the column's offset plus the 10 px item margin; the
        // width is 75 − 20 = 55 and the height 83.75 − 10 = 73.75. For column 1, row 1 this gives
        // x 95 and y 126.75, which becomes R (95, 126, 55, 75) once floored and ceiled.
        const auto x = 10.0f + 75.0f * (float) column + 10.0f;
        const auto y = 38.0f + 83.75f * (float) row + 5.0f;
        const auto left = (int) std::floor (x), upper = (int) std::floor (y);
        return R (left, upper, (int) std::ceil (x + 55.0f) - left, (int) std::ceil (y + 73.75f) - upper);
    };

    // Each case pairs a control with its knob or toggle margin and its grid cell, so one loop
    // checks all eight.
    const struct
    {
        const char* name;
        const juce::Component& control;
        int margin;
        R cell;
    } cases[] = {
        { "rate", panel.rateSlider, 6, cell (0, 0) },         { "morph", panel.morphSlider, 6, cell (1, 0) },
        { "symmetry", panel.symmetrySlider, 6, cell (0, 1) }, { "spices", panel.spicesSlider, 6, cell (1, 1) },
        { "phase", panel.phaseSlider, 6, cell (0, 2) },       { "bipolar", panel.bipolarButton, 4, cell (1, 2) },
        { "depth", panel.depthSlider, 6, cell (0, 3) },       { "depth 2", panel.depth2Slider, 6, cell (1, 3) },
    };

    for (const auto& c : cases)
    {
        const auto moved = c.cell.withY (juce::jmax (c.cell.getY(), 48)); // the first row keeps clear of the title
        EXPECT_EQ (c.control.getBounds(), moved.expanded (c.margin)) << c.name;
    }

    guitest::writeSnapshot (guitest::snapshot (panel), "LFOPanel");
}

TEST_F (LFOGUITest, BelowSixtyPixelsTheStripTakesAllTheHeight)
{
    panel.setSize (170, 59); // innerH 39, top 1, title 16, rest 22: all of it the strip
    // The 30 px button is centred in a 22 px strip, so it starts 4 px above the strip at y 23 and
    // overflows it on both sides.
    EXPECT_EQ (panel.syncButton.getBounds(), R (55, 27 + (22 - 30) / 2, 60, 30));
    EXPECT_GE (panel.rateSlider.getHeight(), 0);
    // Zero height must still lay out and paint without failing.
    panel.setSize (20, 0);
    guitest::snapshot (panel);
}

TEST_F (LFOGUITest, BindsItsOwnLFOsParametersWithTheirUnitsAndStops)
{
    // A second panel for LFO2; only it carries a number in its title.
    LFOGUI second (tree.state, &tree.sharedData, LFOGUI::LFO2);
    EXPECT_EQ (second.titleLabel.getText(), "Morphing LFO 2");
    EXPECT_EQ (panel.titleLabel.getText(), "Morphing LFO");

    const auto controls = second.getAllParameterControls();
    ASSERT_EQ (controls.size(), 8u);
    // Ids are "LFO2_" plus each suffix in list order, with the bipolar toggle last.
    const char* suffixes[] = { "RATE", "DEPTH", "MORPH", "SYMMETRY", "SPICES", "OUTPUT_2_PHI", "DEPTH_2", "BIPOLAR" };
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ (controls[i]->getParameterID(), juce::String ("LFO2_") + suffixes[i]);
    // The beat-division box lives in the sync drawer and is bound there, not in the listed
    // controls.
    EXPECT_EQ (second.syncDrawer->beatDivisionBox->getParameterID(), "LFO2_BEAT_DIVISION");

    EXPECT_EQ (panel.rateSlider.slider.getTextValueSuffix(), "Hz");
    EXPECT_EQ (panel.phaseSlider.slider.getTextValueSuffix(), juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
    std::vector<double> stops;
    for (const auto& detent : panel.phaseSlider.slider.detents)
        stops.push_back (detent.value);
    // The phase slider has exactly three stops.
    EXPECT_EQ (stops, (std::vector<double> { -90.0, 0.0, 90.0 }));

    // Unlike the envelope groups, the LFO's switch starts an undo step of its own.
    tree.undoManager.beginNewTransaction ("Before");
    tree.set (LFO1_RATE, 7.0f);
    tree.flushToUndo();
    const auto stepsBefore = tree.undoManager.getUndoDescriptions().size();
    const auto wasBipolar = panel.bipolarButton.button.getToggleState();
    panel.bipolarButton.button.setToggleState (!wasBipolar, juce::sendNotificationSync);
    tree.flushToUndo();
    // The toggle adds exactly one step, and undoing it restores the toggle but leaves the earlier
    // rate change in place.
    EXPECT_EQ (tree.undoManager.getUndoDescriptions().size(), stepsBefore + 1);
    tree.undoManager.undo();
    EXPECT_EQ (tree.valueOf (LFO1_BIPOLAR) > 0.5f, wasBipolar);
    EXPECT_NEAR (tree.valueOf (LFO1_RATE), 7.0f, 1e-3);
}

TEST_F (LFOGUITest, RetriggerPulsesAndTheDrawerFollowsTheSyncButton)
{
    // Counts each time the retrigger parameter rises, to prove the menu item makes a single pulse.
    paneltest::RiseCounter counter (tree[LFO1_RETRIG_TRIGGER]);
    // The item sets the trigger high at once, and it falls back on its own while messages are
    // pumped.
    LFOGUI::lfoMenuCallback (LFOGUI::retriggerItem, &panel);
    EXPECT_GT (tree.valueOf (LFO1_RETRIG_TRIGGER), 0.5f);
    EXPECT_TRUE (paneltest::pumpUntil ([&] { return tree.valueOf (LFO1_RETRIG_TRIGGER) < 0.5f; }));
    LFOGUI::lfoMenuCallback (LFOGUI::retriggerItem, nullptr); // panel gone: nothing
    EXPECT_EQ (counter.rises, 1);

    // On the desktop and visible, so the simulated clicks reach the sync button.
    top.addToDesktop (0);
    top.setVisible (true);
    // The button's centre is converted into top's coordinates, where the click is delivered.
    const auto syncCentre = top.getLocalPoint (&panel.syncButton, panel.syncButton.getLocalBounds().getCentre());
    paneltest::clickAt (top, syncCentre);
    // While open, the drawer is reparented to the top component so it can draw outside the panel;
    // closing it returns it to the panel.
    ASSERT_TRUE (panel.syncDrawer->isVisible());
    EXPECT_EQ (panel.syncDrawer->getParentComponent(), &top);
    guitest::writeSnapshot (guitest::snapshot (top), "LFODrawerOpen");

    tree.set (LFO1_KEYBOARD_ENABLED, 1.0f);
    // Enabling keyboard sync makes the sync button show as active.
    EXPECT_TRUE (panel.syncButton.isActive());

    paneltest::clickAt (top, syncCentre);
    EXPECT_FALSE (panel.syncDrawer->isVisible());
    EXPECT_EQ (panel.syncDrawer->getParentComponent(), &panel);

    // The drawer's controls count for locking but are not listed.
    panel.setAllParametersLocked (true);
    EXPECT_TRUE (panel.areAllParametersLocked());
    // Unlocking a single drawer control is enough to break the all-locked state.
    panel.syncDrawer->beatDivisionBox->SetLock (false);
    EXPECT_FALSE (panel.areAllParametersLocked());
    // Drawer parameters are not found through the panel's lookup.
    EXPECT_EQ (panel.getParameterControl (LFO1_BEAT_DIVISION), nullptr);
    panel.setAllParametersLocked (false);
    EXPECT_FALSE (panel.areAnyParametersLocked());
}

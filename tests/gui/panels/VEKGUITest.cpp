/*
 * Tests the VEKGUI panel against a real VEKAudioProcessor. It checks the layout at a 1000×400
 * example size and when narrowed, and the order and setup of the panel's parameter controls. It
 * also covers the title's right-press module menu, its press debounce, its osc-type submenu and
 * undo. The tests find menus on the desktop by their first item and drive them by keyboard, so no
 * real pointer is needed.
 */
#include "gui/panels/VEKGUI.h"

#include "PanelTestSupport.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class VEKGUITest : public ::testing::Test
{
protected:
    VEKGUITest()
    {
        // Set before the panel is made, so the setting is in place from the panel's construction.
        settings.config.openGLEnabled = false; // the graph then paints in snapshots
        // Held by pointer so a test can destroy the panel while its menu is still open.
        panel = std::make_unique<VEKGUI> (processor.parameters, &processor.sharedData);
    }

    juce::RangedAudioParameter& type() { return *processor.parameters.getParameter (OSC_TYPE); }
    // Maps the normalised value back into the parameter's range and rounds it to a choice index,
    // so the tests can compare against 0 or 1.
    int currentType() { return juce::roundToInt (type().convertFrom0to1 (type().getValue())); }
    // A right press on the title, `sinceLastPress` ms after the last press the panels accepted.
    void rightPressOnTitle (juce::uint32 sinceLastPress)
    {
        // Backdates the debounce reached through the class, so it sees the last accepted press as
        // sinceLastPress ms ago. At 1000×400 the point 25, 100 lies inside titleLabel's bounds of
        // 9, 9, 32, 382.
        VEKGUI::pressDebounce().lastClickTime = juce::Time::getMillisecondCounter() - sinceLastPress;
        panel->mouseDown (paneltest::rightPressOn (*panel, { 25.0f, 100.0f }));
    }

    // Declared first so it is destroyed last, after the panel and processor; its destructor then
    // dismisses any menu still open.
    paneltest::ScopedPointerFarAway pointer;
    vistest::ScopedViewSettings settings;
    VEKAudioProcessor processor;
    // Declared last so it is destroyed before the processor whose parameters and shared data it
    // was built on.
    std::unique_ptr<VEKGUI> panel;
};
} // namespace

TEST_F (VEKGUITest, PlacesEveryChildAtTheExampleSize)
{
    panel->setSize (1000, 400);
    EXPECT_BOUNDS (panel->titleLabel, 9, 9, 32, 382);
    EXPECT_BOUNDS (panel->retrigCaption, 60, 48, 175, 15);
    EXPECT_BOUNDS (panel->retrigCombo, 60, 63, 175, 30);
    EXPECT_BOUNDS (panel->bucketCaption, 60, 117, 175, 15);
    EXPECT_BOUNDS (panel->bucketCombo, 60, 132, 175, 30);
    EXPECT_BOUNDS (panel->clipKnob, 271, 56, 98, 98);
    EXPECT_BOUNDS (panel->freqKnob, 367, 33, 146, 144);
    EXPECT_BOUNDS (panel->downsampleKnob, 511, 18, 100, 88);
    EXPECT_BOUNDS (panel->bitDepthKnob, 511, 104, 100, 88);
    EXPECT_BOUNDS (panel->pads[0], 60, 200, 175, 190);
    EXPECT_BOUNDS (panel->pads[1], 245, 200, 175, 190);
    EXPECT_BOUNDS (panel->pads[2], 430, 200, 175, 190);
    EXPECT_BOUNDS (panel->chaosGraph, 622, 45, 360, 360);
    EXPECT_EQ (panel->getChildComponent (0), &panel->chaosGraph); // behind everything else
    guitest::writeSnapshot (guitest::snapshot (*panel), "VEKGUI");
}

TEST_F (VEKGUITest, NarrowPanelsGiveZeroWidthsNeverNegativeOnes)
{
    for (const auto width : { 380, 300, 0 })
    {
        panel->setSize (width, 300);
        for (auto* child : panel->getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << width;
        EXPECT_EQ (panel->titleLabel.getWidth(), 0) << width;
        EXPECT_EQ (panel->retrigCombo.getWidth(), 0) << width;
        EXPECT_EQ (panel->clipKnob.getWidth(), 12) << width; // a zero-width cell widened by the margins
        // The graph keeps its 360 px size and sits 18 px from the right edge, shifted left by at
        // most the panel width. At width 380 it is at x = 380 − 360 − 18 = 2; at 300 and 0 it is
        // at −18.
        EXPECT_EQ (panel->chaosGraph.getBounds(),
                   juce::Rectangle<int> (width - juce::jmin (width, 360) - 18, 45, 360, 360));
    }
}

TEST_F (VEKGUITest, ControlsCarryTheirCaptionsDetentsAndSuffix)
{
    // Combos first, then the four knobs, then each pad's X and Y adaptors in pad order.
    std::vector<IParameterControl*> order { &panel->retrigCombo,  &panel->bucketCombo,    &panel->clipKnob,
                                            &panel->bitDepthKnob, &panel->downsampleKnob, &panel->freqKnob };
    for (auto& pad : panel->pads)
        order.insert (order.end(), { &pad.getXAdaptor(), &pad.getYAdaptor() });
    EXPECT_EQ (panel->getAllParameterControls(), order);
    const juce::String axes[] = { VEKSC_IM, VEKSC_IP, VEKSC_JM, VEKSC_JP, VEKSC_KM, VEKSC_KP };
    // The pads' adaptors take the six axis IDs in turn: pad 0 has IM and IP, pad 1 has JM and JP,
    // pad 2 has KM and KP.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (order[6 + i]->getParameterID(), axes[i]);
    EXPECT_EQ (panel->retrigCombo.getNumItems(), 3);
    EXPECT_EQ (panel->bucketCombo.getNumItems(), 3);
    EXPECT_EQ (panel->titleLabel.getText(), juce::String (VEKSC_TITLE));
    EXPECT_EQ (panel->clipKnob.caption.getText(), processor.parameters.getParameter (VEKSC_CLIP)->getName (1024));
    EXPECT_TRUE (panel->freqKnob.slider.getTextFromValue (panel->freqKnob.slider.getValue()).endsWith (" Hz"));
    EXPECT_EQ (panel->bitDepthKnob.slider.detents.size(), 5u);
}

TEST_F (VEKGUITest, OnlyARightPressOnTheTitleOpensTheMenuAndPressesAreDebounced)
{
    panel->setSize (1000, 400);

    // A right press on a knob reaches the knob's own menu and, through the listener, the panel.
    VEKGUI::pressDebounce().lastClickTime = juce::Time::getMillisecondCounter() - 1000;
    // The same event goes to the knob and to the panel, as the panel's listener would hear it;
    // neither is the title, so no module menu opens.
    const auto onKnob = paneltest::rightPressOn (panel->clipKnob.slider, { 40.0f, 40.0f });
    panel->clipKnob.slider.mouseDown (onKnob);
    panel->mouseDown (onKnob);
    EXPECT_EQ (paneltest::openModuleMenu(), nullptr);
    CustomPopupMenu::dismissAllOpenMenus();

    // Right after an accepted press (the debounce's own test walks the 100 ms edge with a clock of its
    // own): the whole interval is left for the machine to get from one line to the next.
    rightPressOnTitle (0);
    // Zero ms since the last accepted press falls inside the debounce window, so the press is
    // dropped.
    EXPECT_EQ (paneltest::openModuleMenu(), nullptr);

    // 150 ms is past the 100 ms window, so this press is accepted.
    rightPressOnTitle (150);
    auto* menu = paneltest::openModuleMenu();
    ASSERT_NE (menu, nullptr);
    const auto* submenu = paneltest::submenuOf (*menu, "Osc Type");
    ASSERT_NE (submenu, nullptr);
    EXPECT_EQ (paneltest::enabledById (*submenu), (std::map<int, bool> { { 10, false }, { 11, true } }));
}

TEST_F (VEKGUITest, TypeSubmenuSwitchesToVpsAndUndoSwitchesBack)
{
    type().setValueNotifyingHost (type().convertTo0to1 (0.0f));
    ASSERT_TRUE (paneltest::pumpUntil (
        [&] {
            // The state tree is updated on its own schedule, so this pumps until the "value"
            // property reads 0; the default of −1 keeps a missing child from matching.
            return (int) processor.parameters.state.getChildWithProperty ("id", OSC_TYPE).getProperty ("value", -1)
                   == 0;
        }));
    // Cleared so that canUndo below can only come from the menu choice.
    processor.undoManager->clearUndoHistory();
    panel->setSize (1000, 400);

    rightPressOnTitle (1000);
    auto* menu = paneltest::openModuleMenu();
    ASSERT_NE (menu, nullptr);
    // With submenu text given, the item id is ignored; return on the submenu row opens the submenu
    // checked next.
    ASSERT_TRUE (paneltest::chooseByKeyboard (*menu, 0, "Osc Type"));
    ASSERT_NE (menu->getCurrentSubmenu(), nullptr);
    ASSERT_TRUE (paneltest::chooseByKeyboard (*menu->getCurrentSubmenu(), 11));
    // Waits for both the parameter change and its undo entry, since the undo below needs the
    // entry.
    ASSERT_TRUE (paneltest::pumpUntil ([&] { return currentType() == 1 && processor.undoManager->canUndo(); }));

    processor.undoManager->undo();
    EXPECT_TRUE (paneltest::pumpUntil ([&] { return currentType() == 0; }));
}

TEST_F (VEKGUITest, MenuDoesNotOutliveItsPanel)
{
    panel->setSize (1000, 400);
    rightPressOnTitle (1000);
    ASSERT_NE (paneltest::openModuleMenu(), nullptr);
    panel.reset(); // the menu must report nothing to the deleted panel
    CustomPopupMenu::dismissAllOpenMenus();
    // Dismissal may finish on the message loop, so the count is polled until it reaches zero.
    EXPECT_TRUE (paneltest::pumpUntil ([] { return CustomPopupMenu::getNumOpenMenus() == 0; }));
}

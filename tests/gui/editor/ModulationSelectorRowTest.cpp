/*
 * Tests the selector row and its source buttons, built over a processor's shared data with no
 * editor. The row lays out one button per available source and gives the leftover width to the
 * collapse button. A click selects a source through the UI manager, which updates the buttons
 * asynchronously. Each button's popup menu clears, mutes or unmutes connections in the modulation
 * system, recording undo steps. A menu callback survives its button's deletion. Painting shows the
 * theme background and a live scope. Hover listeners hear mouse enter and exit.
 */
#include "gui/editor/ModulationSelectorRow.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
const juce::String lfo1 ("MLFO1@0#0");

// A processor's modulation system and a selector row over its shared data, without an editor window.
struct RowRig
{
    // This width is wide enough to lay out every source button.
    RowRig() { row.setSize (1670, 80); }

    ModulationSystem& system() { return processor.getEditorContext().getModulationSystem(); }
    ModulationUIManager& manager() { return *processor.sharedData.uiManager; }
    juce::UndoManager& undo() { return *processor.undoManager; }

    // Throws rather than returning a null reference, so a missing source fails the test loudly.
    ModulationSelectorButton& button (const juce::String& id)
    {
        for (auto& b : row.sourceButtons)
            if (b->sourceId == id)
                return *b;
        throw std::runtime_error ("no button for " + id.toStdString());
    }

    VEKAudioProcessor processor;
    // Declared after the processor because members are built in declaration order, and the row
    // takes the processor's shared data.
    ModulationSelectorRow row { &processor.sharedData, nullptr };
};

struct ShownMenu
{
    juce::String firstItem;
    bool firstEnabled = false;
    // firstItem and firstEnabled come from the clear-all entry, and lastItem from the last
    // non-separator entry.
    juce::StringArray singleItems; // the "Clear Connection To..." submenu, when there is one
    juce::String lastItem;
};

// The iterator walks only the top level, so the submenu's entries are collected separately through
// the subMenu pointer.
ShownMenu read (const juce::PopupMenu& menu)
{
    ShownMenu shown;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == ModulationSelectorButton::clearAllItem)
        {
            shown.firstItem = item.text;
            shown.firstEnabled = item.isEnabled;
        }
        if (item.subMenu != nullptr)
        {
            EXPECT_EQ (item.text, "Clear Connection To...");
            for (juce::PopupMenu::MenuItemIterator single (*item.subMenu); single.next();)
                shown.singleItems.add (single.getItem().text);
        }
        // Skipping separators makes lastItem the last real entry, which is the Mute or Unmute
        // item.
        if (!item.isSeparator)
            shown.lastItem = item.text;
    }
    return shown;
}
} // namespace

TEST (ModulationSelectorRow, LaysOutTheVisibleButtonsAndGivesTheCollapseButtonTheRest)
{
    RowRig rig;
    auto& row = rig.row;
    ASSERT_EQ (row.sourceButtons.size(), rig.manager().getAvailableSources().size());
    ASSERT_GE (row.sourceButtons.size(), 5u);
    // Buttons follow the manager's source list exactly, in the same order.
    EXPECT_EQ (row.sourceIds, rig.manager().getAvailableSources()) << "one button per output, in list order";

    // Five visible buttons in a 700 px row: min (690 / 6, 85) - 5 = 80 px each; hidden ones take no space.
    for (size_t i = 5; i < row.sourceButtons.size(); ++i)
        row.sourceButtons[i]->setVisible (false);
    row.setSize (700, 80);

    // Each x is 5 + 85 × i: an 80 px button plus a 5 px gap.
    const int expectedX[] = { 5, 90, 175, 260, 345 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (row.sourceButtons[i]->getBounds(), juce::Rectangle<int> (expectedX[i], 5, 80, 70)) << i;
    // The collapse button starts after the last button and its gap (345 + 85 = 430). It runs to 5
    // px from the right edge, so 700 − 5 − 430 = 265.
    EXPECT_EQ (row.collapseButton->getBounds(), juce::Rectangle<int> (430, 5, 265, 70));
    EXPECT_EQ (row.collapseButton->getTooltip(), "Expand/Collapse Modulation Controls");
    EXPECT_TRUE (row.collapseButton->getButtonText().isEmpty());

    // Without any visible button the collapse button takes the whole area.
    for (auto& button : row.sourceButtons)
        button->setVisible (false);
    row.setSize (600, 80);
    // The button fills the row inside its 5 px margin: 600 − 10 = 590 wide and 80 − 10 = 70 high.
    EXPECT_EQ (row.collapseButton->getBounds(), juce::Rectangle<int> (5, 5, 590, 70));

    // Without the modulation UI state there are no source buttons at all.
    ModulationSelectorRow bare (nullptr, nullptr);
    bare.setSize (300, 60);
    EXPECT_TRUE (bare.sourceButtons.empty());
    // The same margin applies: 300 − 10 = 290 and 60 − 10 = 50.
    EXPECT_EQ (bare.collapseButton->getBounds(), juce::Rectangle<int> (5, 5, 290, 50));
}

TEST (ModulationSelectorRow, ClickingSelectsDimsTheOthersAndAClickOnTheSelectedOneClearsIt)
{
    RowRig rig;
    auto& row = rig.row;
    auto& chosen = *row.sourceButtons[1];
    auto& other = *row.sourceButtons[0];
    auto& muted = *row.sourceButtons[2];
    rig.system().setSourceMuted (muted.sourceId, true);
    // Called by hand so the row picks up the mute before alphas are read.
    rig.row.changeListenerCallback (nullptr);

    const auto alphas = [&]
    {
        return std::vector<int> { chosen.currentColour.getAlpha(),
                                  other.currentColour.getAlpha(),
                                  muted.currentColour.getAlpha() };
    };
    // 0x4c ≈ 0.3 × 255 marks a muted button and 0x66 = 0.4 × 255 a dimmed one. The muted level
    // wins over dimming, as the next check shows.
    EXPECT_EQ (alphas(), (std::vector<int> { 0xff, 0xff, 0x4c })) << "nothing selected: only the muted one is faint";

    chosen.triggerClick();
    // The selection reaches the manager asynchronously, so the loop is pumped until it does.
    ASSERT_TRUE (vistest::pumpUntil ([&] { return rig.manager().getSelectedSourceId() == chosen.sourceId; }));
    EXPECT_TRUE (chosen.getToggleState());
    EXPECT_FALSE (other.getToggleState());
    EXPECT_TRUE (other.dimmed);
    EXPECT_FALSE (chosen.dimmed);
    EXPECT_EQ (alphas(), (std::vector<int> { 0xff, 0x66, 0x4c })) << "selected, dimmed, muted";

    // A second click on the selected button clears the selection. No button is then toggled or
    // dimmed.
    chosen.triggerClick();
    ASSERT_TRUE (vistest::pumpUntil ([&] { return !rig.manager().hasSelection(); }));
    for (auto& button : row.sourceButtons)
    {
        EXPECT_FALSE (button->getToggleState()) << button->sourceId;
        EXPECT_FALSE (button->dimmed) << button->sourceId;
    }
}

TEST (ModulationSelectorRow, TheMenuCountsConnectionsAndListsEachWhenThereAreSeveral)
{
    RowRig rig;
    auto& button = rig.button (lfo1);
    const auto name = rig.manager().getSourceName (lfo1);
    // This guards that lfo1 is a source the manager can name, so the expected menu texts are
    // meaningful.
    ASSERT_NE (name, "Unknown");

    // With no connections, clear-all carries no count and is disabled.
    auto none = read (button.buildClearConnectionsMenu().menu);
    EXPECT_EQ (none.firstItem, "Clear All Connections from " + name);
    EXPECT_FALSE (none.firstEnabled);
    EXPECT_EQ (none.lastItem, "Mute " + name);

    rig.system().setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.25f);
    auto one = read (button.buildClearConnectionsMenu().menu);
    EXPECT_EQ (one.firstItem, "Clear All Connections from " + name + " (1)");
    EXPECT_TRUE (one.firstEnabled);
    // The per-connection submenu appears only from two connections on.
    EXPECT_TRUE (one.singleItems.isEmpty()) << "no submenu for a single connection";

    rig.system().setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", lfo1, -0.1f);
    const auto twoMenu = button.buildClearConnectionsMenu();
    const auto two = read (twoMenu.menu);
    EXPECT_EQ (two.firstItem, "Clear All Connections from " + name + " (2)");
    ASSERT_EQ (two.singleItems.size(), 2);
    ASSERT_EQ (twoMenu.connections.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        const auto& connection = twoMenu.connections[(size_t) i];
        // Amounts are shown signed with three decimals: 0.25 becomes "+0.250" and −0.1 becomes
        // "−0.100".
        EXPECT_EQ (two.singleItems[i],
                   connection.displayName + (connection.parameterId == "LADDER_RES" ? " (+0.250)" : " (-0.100)"));
    }

    // One item removes that connection as one undoable step; an id past the list does nothing.
    rig.undo().clearUndoHistory();
    const auto removed = twoMenu.connections[0].parameterId;
    // Offset 2 points past the two listed connections (offsets 0 and 1), so nothing changes and no
    // undo step is recorded.
    button.handleMenuResult (ModulationSelectorButton::connectionItemBase + 2, twoMenu);
    EXPECT_FALSE (rig.undo().canUndo());
    // Offset 0 removes connections[0] as one undoable step.
    button.handleMenuResult (ModulationSelectorButton::connectionItemBase, twoMenu);
    EXPECT_EQ (rig.system().getConnectionsFromSource (lfo1).size(), 1u);
    EXPECT_EQ (rig.undo().getUndoDescription(), "Clear Modulation: " + lfo1);
    ASSERT_TRUE (rig.undo().undo());
    // Voice 3 checks that undo restored the amount on a single voice.
    EXPECT_NE (rig.system().getConnectionAmount (removed, lfo1, 3), 0.0f);

    // Muting is offered back as unmuting, and mutes every voice.
    button.handleMenuResult (ModulationSelectorButton::muteItem, button.buildClearConnectionsMenu());
    EXPECT_TRUE (rig.system().isSourceMuted (lfo1));
    EXPECT_EQ (read (button.buildClearConnectionsMenu().menu).lastItem, "Unmute " + name);
    // The menu is rebuilt each time, so the same muteItem id now unmutes.
    button.handleMenuResult (ModulationSelectorButton::muteItem, button.buildClearConnectionsMenu());
    EXPECT_FALSE (rig.system().isSourceMuted (lfo1));
}

TEST (ModulationSelectorRow, ClearAllRecordsOneUndoStepOnlyWhenThereIsSomethingToClear)
{
    RowRig rig;
    auto& button = rig.button (lfo1);
    auto& undo = rig.undo();

    // This amount lies below the counting threshold, so the connection does not count as present.
    rig.system().setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.00005f);
    undo.clearUndoHistory();
    button.handleMenuResult (ModulationSelectorButton::clearAllItem, button.buildClearConnectionsMenu());
    EXPECT_FALSE (undo.canUndo()) << "amounts under the threshold: no step";

    rig.system().setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f);
    rig.system().setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", lfo1, -0.3f);
    undo.clearUndoHistory();
    // Both real connections are cleared together in one step.
    button.handleMenuResult (ModulationSelectorButton::clearAllItem, button.buildClearConnectionsMenu());
    EXPECT_TRUE (rig.system().getConnectionsFromSource (lfo1).empty());
    EXPECT_EQ (undo.getUndoDescription(), "Clear All from " + lfo1);

    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (undo.canUndo()) << "exactly one step";
    // Voices 7 and 0 confirm that undo restored each amount on every voice.
    EXPECT_FLOAT_EQ (rig.system().getConnectionAmount ("LADDER_RES", lfo1, 7), 0.5f);
    EXPECT_FLOAT_EQ (rig.system().getConnectionAmount ("VCA_AMOUNT", lfo1, 0), -0.3f);
}

TEST (ModulationSelectorRow, AMenuThatOutlivesItsButtonDoesNothing)
{
    RowRig rig;
    rig.system().setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f);

    auto button = std::make_unique<ModulationSelectorButton> (lfo1, &rig.processor.sharedData);
    // The callback holds the button's raw address. After the reset, invoking it must leave the
    // system untouched.
    const auto callback =
        ModulationSelectorButton::makeMenuCallback (button.get(), button->buildClearConnectionsMenu());
    button.reset(); // a theme change rebuilt the editor while the menu was open

    callback (ModulationSelectorButton::clearAllItem);
    EXPECT_EQ (rig.system().getConnectionsFromSource (lfo1).size(), 1u);
}

TEST (ModulationSelectorRow, PaintsTheThemeBackgroundAndALiveScopeInTheSourceColour)
{
    RowRig rig;
    auto& display = *rig.processor.sharedData.getModulatorDisplay ("MLFO1", 0, 0);
    // The test expects the older, high half to show on the scope's left and the low half on its
    // right.
    for (int i = 0; i < display.size(); ++i)
        display.push (i < display.size() / 2 ? 0.8f : -0.8f); // high, then low

    // Selecting the source first, so the selected button's scope is painted.
    rig.button (lfo1).triggerClick();
    ASSERT_TRUE (vistest::pumpUntil ([&] { return rig.manager().hasSelection(); }));
    const auto picture = guitest::snapshot (rig.row);
    guitest::writeSnapshot (picture, "selector-row");

    const auto background = ThemeManager::getInstance().getCurrentTheme().selectorRowBackground;
    // x 2 lies in the row's 5 px margin, left of the first button, where only the background
    // shows.
    EXPECT_COLOUR_NEAR (picture.getPixelAt (2, 40), background);

    auto& button = rig.button (lfo1);
    ASSERT_TRUE (button.hasScope());
    const auto b = button.getBounds();
    // Name strip 28 px, scope 34 px below it: +0.8 lies 3 px below the scope's top, -0.8 3 px above its bottom.
    const auto trace = button.currentColour.brighter (0.5f);
    // The scope spans 34 px, so ±1 fills its height. Then +0.8 lands (1 − 0.8) / 2 × 34 ≈ 3 px
    // below its top, and −0.8 about 3 px above its bottom.
    const auto scopeTop = b.getY() + 28;
    const auto high = picture.getPixelAt (b.getX() + b.getWidth() / 4, scopeTop + 3);
    const auto low = picture.getPixelAt (b.getX() + 3 * b.getWidth() / 4, scopeTop + 34 - 3);
    // A tolerance of 40 leaves room for antialiasing along the trace.
    EXPECT_TRUE (guitest::coloursMatch (high, trace, 40)) << high.toString() << " vs " << trace.toString();
    EXPECT_TRUE (guitest::coloursMatch (low, trace, 40)) << low.toString() << " vs " << trace.toString();

    // A button less than 20 px taller than its name strip plus 8 px has no scope.
    button.setSize (80, 40);
    // 40 px is under 28 + 8 + 20 = 56, so the button drops its scope.
    EXPECT_FALSE (button.hasScope());
}

TEST (ModulationSelectorRow, TellsItsHoverListenersWhenTheMouseEntersAndLeavesAButton)
{
    struct Recorder final : ModulationSelectorButton::HoverListener
    {
        void selectorButtonEntered (ModulationSelectorButton* b) override { events.add ("in " + b->sourceId); }
        void selectorButtonExited (ModulationSelectorButton* b) override { events.add ("out " + b->sourceId); }
        juce::StringArray events;
    };

    RowRig rig;
    Recorder recorder;
    auto& button = rig.button (lfo1);
    button.hoverListeners.add (&recorder);

    // The point lies inside the button. The enter and exit calls are made directly, without moving
    // a real mouse.
    const auto event = guitest::mouseEventAt (button, { 10.0f, 10.0f }, {});
    button.mouseEnter (event);
    button.mouseExit (event);
    EXPECT_EQ (recorder.events.joinIntoString (", "), "in " + lfo1 + ", out " + lfo1);
    // Removed before the recorder, declared after the rig, is destroyed while the button still
    // lives.
    button.hoverListeners.remove (&recorder);
}

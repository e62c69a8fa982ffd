/*
 * Tests the XyPad context menu, its value bubbles and its knobs panel through the XyPadTest
 * fixture. rowsOf flattens a built CustomPopupMenu into strings so each test can compare whole
 * menus at once. commonRows holds the rows shown with nothing locked or connected. join appends
 * connection rows to it or puts selected-source rows before it. Tests then feed item IDs to
 * handleMenuResult and check connections, undo descriptions, lock state, open menus and component
 * placement.
 */
#include "gui/visualisers/XyPadTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using xytest::XyPadTest;

// One menu row as "id text", with "(off)" when disabled and "[x]" when ticked; separators are "--".
std::vector<std::string> rowsOf (const CustomPopupMenu& menu)
{
    std::vector<std::string> rows;
    for (int i = 0; i < menu.getNumItems(); ++i)
    {
        const auto& item = menu.getItem (i);
        if (item.isSeparator)
        {
            rows.push_back ("--");
            continue;
        }
        // For example, an enabled, ticked item 6 "Lock U" gives "6 Lock U [x]". A disabled item
        // gains " (off)", and when both apply that suffix comes before " [x]".
        auto row = juce::String (item.itemID) + " " + item.text;
        if (!item.enabled)
            row << " (off)";
        if (item.isTicked)
            row << " [x]";
        rows.push_back (row.toStdString());
    }
    return rows;
}

// The rows with nothing locked, connected or selected; Unlock All is disabled here and enabled
// once both knobs are locked.
const std::vector<std::string> commonRows { "1 Randomize", "2 Lock All", "9 Unlock All (off)", "--",
                                            "6 Lock U",    "7 Lock V",   "8 Knobs Panel" };

// Takes a by value so it can append and return it without touching the caller's vector.
std::vector<std::string> join (std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST_F (XyPadTest, MenuItemsFollowLocksAndConnections)
{
    EXPECT_EQ (rowsOf (*pad.buildPopupMenu()), commonRows);

    // With both knobs locked, Randomize and Lock All are disabled, Unlock All is enabled and both
    // lock rows are ticked.
    pad.getXSlider().setParameterLocked (true);
    pad.getYSlider().setParameterLocked (true);
    EXPECT_EQ (rowsOf (*pad.buildPopupMenu()),
               (std::vector<std::string> { "1 Randomize (off)",
                                           "2 Lock All (off)",
                                           "9 Unlock All",
                                           "--",
                                           "6 Lock U [x]",
                                           "7 Lock V [x]",
                                           "8 Knobs Panel" }));
    // Unlocks again so the following menus start from commonRows.
    pad.getXSlider().setParameterLocked (false);
    pad.getYSlider().setParameterLocked (false);

    // The source name is read from the UI so the expected submenu text doesn't depend on it.
    const auto name = ui().getSourceName (source (0));
    connect (xId(), source (0), 0.25f);
    // With one connection only the Clear All row follows a separator. A second connection, on Y,
    // adds the per-axis counts and the Clear Modulation From submenu.
    EXPECT_EQ (rowsOf (*pad.buildPopupMenu()), join (commonRows, { "--", "3 Clear All Modulations (1 total)" }));

    connect (yId(), source (0), -0.125f);
    const auto menu = pad.buildPopupMenu();
    EXPECT_EQ (rowsOf (*menu),
               join (commonRows,
                     { "--",
                       "3 Clear All Modulations (2 total)",
                       "4 Clear All For X (1)",
                       "5 Clear All For Y (1)",
                       "0 Clear Modulation From..." }));
    // The submenu hangs from the last row, item 0. Its IDs start at 100, and each amount prints
    // signed to three decimals, e.g. -0.125 as "(-0.125)".
    ASSERT_NE (menu->getItem (menu->getNumItems() - 1).subMenu, nullptr);
    EXPECT_EQ (rowsOf (*menu->getItem (menu->getNumItems() - 1).subMenu),
               (std::vector<std::string> { ("100 " + name + " -> X (+0.250)").toStdString(),
                                           ("101 " + name + " -> Y (-0.125)").toStdString() }));
}

TEST_F (XyPadTest, MenuOfASelectedSourceOffersItsConnections)
{
    const auto name = ui().getSourceName (source (1));
    // Selecting a source puts a disabled header and rows for that source before commonRows; with
    // no connection from it, the single row is disabled.
    select (source (1));
    EXPECT_EQ (rowsOf (*pad.buildPopupMenu()),
               join ({ ("99 Selected: " + name + " (off)").toStdString(),
                       "--",
                       "12 No Connection From This Source (off)",
                       "--" },
                     commonRows));

    connect (xId(), source (1), 0.25f);
    EXPECT_EQ (rowsOf (*pad.buildPopupMenu()),
               join ({ ("99 Selected: " + name + " (off)").toStdString(),
                       "--",
                       ("10 Clear " + name + " -> X (+0.250)").toStdString(),
                       "--",
                       "3 Clear All Modulations (1 total)",
                       "--" },
                     commonRows));

    // Clears the selected source's X connection, and the undo step is named after the source.
    pad.handleMenuResult (XyPad::clearSelectedXItem);
    EXPECT_EQ (system().getConnectionAmount (xId(), source (1), 0), 0.0f);
    EXPECT_EQ (undo().getUndoDescription(), "Clear Modulation: " + source (1));
}

TEST_F (XyPadTest, MenuClearsOneConnectionPerAxisOrAllInOneUndoStep)
{
    connect (xId(), source (0), 0.25f);
    connect (yId(), source (0), -0.5f);
    connect (yId(), source (2), 0.75f);

    // Submenu order: source 0 on X (100), source 0 on Y (101), source 2 on Y (102).
    pad.buildPopupMenu();
    // firstSourceItem + 1 picks the second submenu entry, source 0 on Y, and leaves source 0 on X
    // untouched. A single undo brings the Y amount back.
    pad.handleMenuResult (XyPad::firstSourceItem + 1);
    EXPECT_EQ (system().getConnectionAmount (yId(), source (0), 0), 0.0f);
    EXPECT_EQ (system().getConnectionAmount (xId(), source (0), 0), 0.25f);
    undo().undo();
    EXPECT_EQ (system().getConnectionAmount (yId(), source (0), 0), -0.5f);

    pad.buildPopupMenu();
    // Clear All removes every connection on both axes, for every voice, in one undo step; a single
    // undo restores all three, checked here on voice 3.
    pad.handleMenuResult (XyPad::clearAllItem);
    EXPECT_EQ (undo().getUndoDescription(), "Clear All XY Modulations");
    for (int voice = 0; voice < system().getNumVoiceContexts(); ++voice)
        for (const auto& id : { xId(), yId() })
            EXPECT_FALSE (system().hasActiveModulation (id, voice));

    undo().undo();
    EXPECT_EQ (system().getConnectionAmount (xId(), source (0), 3), 0.25f);
    EXPECT_EQ (system().getConnectionAmount (yId(), source (0), 3), -0.5f);
    EXPECT_EQ (system().getConnectionAmount (yId(), source (2), 3), 0.75f);

    // Clear All Y removes only the Y connections, leaving source 0 on X.
    pad.handleMenuResult (XyPad::clearAllYItem);
    EXPECT_EQ (undo().getUndoDescription(), "Clear All Modulation: " + yId());
    EXPECT_TRUE (pad.getCurrentYModulationSources().empty());
    EXPECT_EQ (pad.getCurrentXModulationSources(), std::vector<juce::String> { source (0) });
}

TEST_F (XyPadTest, MenuLocksFollowOnTheIcons)
{
    // Each step gives a menu item and then the expected X and Y locks after it. Lock X toggles, so
    // its second use unlocks X; Unlock All clears both.
    const std::vector<std::tuple<int, bool, bool>> steps {
        { XyPad::lockXItem, true, false },  { XyPad::lockYItem, true, true },
        { XyPad::lockXItem, false, true },  { XyPad::unlockAllItem, false, false },
        { XyPad::lockAllItem, true, true }, { XyPad::unlockAllItem, false, false }
    };
    for (const auto& [item, x, y] : steps)
    {
        // The icons are checked alongside the knobs, so a lock set from the menu is seen to reach
        // them as well.
        pad.handleMenuResult (item);
        EXPECT_EQ (pad.getXSlider().isParameterLocked(), x) << item;
        EXPECT_EQ (pad.getYSlider().isParameterLocked(), y) << item;
        EXPECT_EQ (pad.getXLockIcon().isLocked(), x) << item;
        EXPECT_EQ (pad.getYLockIcon().isLocked(), y) << item;
    }
}

TEST_F (XyPadTest, ARightClickOpensOneMenuAndDismissalRearmsIt)
{
    // The right press opens the menu; the release that follows leaves one menu open, not two.
    press (pad, { 100, 100 }, guitest::rightButton);
    EXPECT_TRUE (pad.isMenuOpen());
    release (pad, { 100, 100 }, guitest::rightButton);
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1);

    // Posted messages are handled before checking, so any queued close has run and the pad no
    // longer counts its menu as open.
    CustomPopupMenu::dismissAllOpenMenus();
    guitest::handlePostedMessages();
    EXPECT_FALSE (pad.isMenuOpen());
    release (pad, { 100, 100 }, guitest::rightButton);
    EXPECT_TRUE (pad.isMenuOpen()) << "a release opens it when no menu is up";
}

TEST_F (XyPadTest, APadDeletedWhileItsMenuIsOpenIsLeftAlone)
{
    // Owned by unique_ptr so it can be destroyed while its menu is still up; its look-and-feel is
    // detached first.
    auto doomed = std::make_unique<XyPad>();
    build (*doomed, xId(), yId(), PadShapeSquare);
    doomed->setBounds (0, 0, 100, 100);
    press (*doomed, { 50, 50 }, guitest::rightButton);
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1);

    doomed->setLookAndFeel (nullptr);
    doomed.reset();
    CustomPopupMenu::dismissAllOpenMenus();
    guitest::handlePostedMessages();
    // The menu still closes even though the pad that opened it no longer exists.
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 0);
}

TEST_F (XyPadTest, BubblesNameTheAxisTheValueAndTheNumberOfConnections)
{
    // U is set to 0.25 and V to 5. Two X connections and one Y connection show the plural and
    // singular mod counts.
    setValues (0.25, 5.0);
    connect (xId(), source (0), 0.25f);
    connect (xId(), source (1), -0.25f);
    connect (yId(), source (2), 0.5f);

    // Put on the desktop so the bubbles are placed against screen coordinates.
    pad.addToDesktop (0);
    pad.setTopLeftPosition (200, 300);
    pad.mouseEnter (guitest::mouseEventAt (pad, { 100, 100 }, {}));
    auto& x = *pad.getXBubble();
    auto& y = *pad.getYBubble();
    EXPECT_TRUE (pad.areBubblesShown());
    EXPECT_EQ (x.getText(), "U: 0.250 (2 mods)");
    EXPECT_EQ (y.getText(), "V: 5.000 (1 mod)");
    EXPECT_TRUE (x.isOnDesktop() && x.isVisible() && y.isVisible());

    // The pad area in screen coordinates: the X bubble must end above its top, and the Y bubble
    // must start at or past its right edge.
    const auto padOnScreen = pad.localAreaToGlobal (pad.getPadArea().toNearestInt());
    EXPECT_EQ (x.placement, juce::BubbleComponent::above);
    EXPECT_LE (x.getBottom(), padOnScreen.getY());
    EXPECT_EQ (y.placement, juce::BubbleComponent::right);
    EXPECT_GE (y.getX(), padOnScreen.getRight());

    pad.mouseExit (guitest::mouseEventAt (pad, { 300, 100 }, {}));
    EXPECT_FALSE (x.isVisible() || y.isVisible());

    // At the right edge of the screen the Y bubble goes above the pad.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // With the pad flush against the screen's right edge, the Y bubble moves above the pad and
    // stays inside the screen.
    pad.setTopLeftPosition (screen.getRight() - pad.getWidth(), 300);
    pad.mouseEnter (guitest::mouseEventAt (pad, { 100, 100 }, {}));
    EXPECT_EQ (y.placement, juce::BubbleComponent::above);
    EXPECT_LE (y.getBottom(), pad.localAreaToGlobal (pad.getPadArea().toNearestInt()).getY());
    EXPECT_LE (y.getRight(), screen.getRight());
    pad.mouseExit (guitest::mouseEventAt (pad, { 300, 100 }, {}));
    pad.removeFromDesktop();
}

TEST_F (XyPadTest, BubbleSizeFollowsTheTextAndThePlacement)
{
    CustomXyPadPopup bubble;
    const juce::String text ("Dir X: 0.50");
    // The expected width comes from measuring the same text in a 13-point font, so the test
    // follows the font's metrics.
    const auto width = (int) std::ceil (juce::Font (13.0f).getStringWidthFloat (text));

    bubble.setText (text);
    EXPECT_EQ (bubble.getBounds().getWidth(), width + 32);
    EXPECT_EQ (bubble.getBounds().getHeight(), 47) << "13 + 10 high, margins and the arrow below";

    // Placed to the right, a bubble gets 40 pixels over the text width instead of 32. Its height
    // is two 13-point lines plus 10 plus 16, which is 52.
    CustomXyPadPopup side;
    side.placement = juce::BubbleComponent::right;
    side.setText (text + "\n" + text);
    EXPECT_EQ (side.getWidth(), width + 40);
    EXPECT_EQ (side.getHeight(), 2 * 13 + 10 + 16);

    const auto image = guitest::snapshot (bubble);
    guitest::writeSnapshot (image, "xypad-bubble");
    // The corner pixel is transparent while one in the middle at y 15 is mostly opaque, so the
    // body is drawn inset from its bounds.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "outside the body";
    EXPECT_GT (image.getPixelAt (bubble.getWidth() / 2, 15).getAlpha(), 200);
}

TEST_F (XyPadTest, KnobsPanelShowsBothKnobsAndGivesThemBack)
{
    pad.addToDesktop (0);
    pad.setTopLeftPosition (300, 300);
    // Opening the knobs panel reparents both sliders into a 160 × 120 call-out, X first and to the
    // left, inside a CallOutBox on the desktop.
    pad.handleMenuResult (XyPad::knobsPanelItem);

    auto* callOut = pad.getCallOut();
    ASSERT_NE (callOut, nullptr);
    EXPECT_EQ (pad.getXSlider().getParentComponent(), callOut);
    EXPECT_EQ (pad.getYSlider().getParentComponent(), callOut);
    EXPECT_EQ (callOut->getIndexOfChildComponent (&pad.getXSlider()), 0);
    EXPECT_TRUE (pad.getXSlider().isVisible() && pad.getYSlider().isVisible());
    EXPECT_EQ (callOut->getBounds().getWidth(), 160);
    EXPECT_EQ (callOut->getBounds().getHeight(), 120);
    EXPECT_LT (pad.getXSlider().getRight(), pad.getYSlider().getRight());
    auto* box = callOut->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isOnDesktop());
    guitest::writeSnapshot (guitest::snapshot (*box), "xypad-callout");

    // A lock set from a knob's own menu reaches the pad's icon.
    pad.getYSlider().setParameterLocked (true);
    // Calls the timer directly instead of waiting for it; the snapshot paints the pad so its icon
    // shows the new lock.
    callOut->timerCallback();
    guitest::snapshot (pad);
    EXPECT_TRUE (pad.getYLockIcon().isLocked());
    pad.getYSlider().setParameterLocked (false);

    box->dismiss();
    // Pumps the loop until the pad drops its call-out, after which both sliders have no parent.
    EXPECT_TRUE (guitest::pumpUntil ([&] { return pad.getCallOut() == nullptr; }));
    EXPECT_EQ (pad.getXSlider().getParentComponent(), nullptr);
    EXPECT_EQ (pad.getYSlider().getParentComponent(), nullptr);
    pad.removeFromDesktop();
}

TEST_F (XyPadTest, CallOutTargetOfALowPadKeepsAPositiveHeight)
{
    pad.setBounds (0, 0, 60, 60);
    // A 60 × 60 pad gives a full-width target strip one pixel high. A 220 × 200 pad gives a
    // 200-wide, 24-high strip at x 10, over the pad area.
    EXPECT_EQ (pad.getCallOutTargetArea(), juce::Rectangle<int> (0, 0, 60, 1));
    pad.setBounds (0, 0, 220, 200);
    EXPECT_EQ (pad.getCallOutTargetArea(), juce::Rectangle<int> (10, 0, 200, 24));

    // A pad is destroyed while its knobs panel is open; posted messages are handled afterwards
    // with the pad gone.
    auto doomed = std::make_unique<XyPad>();
    build (*doomed, xId(), yId(), PadShapeSquare);
    doomed->setBounds (0, 0, 60, 60);
    doomed->handleMenuResult (XyPad::knobsPanelItem);
    ASSERT_NE (doomed->getCallOut(), nullptr);
    doomed->setLookAndFeel (nullptr);
    doomed.reset();
    guitest::handlePostedMessages();
}

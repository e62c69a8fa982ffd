/*
 * Drives CustomPopupMenu through its public hooks instead of real input. The fixture swaps the
 * menus' pointer position and clock for its own fields, then shows menus and pumps posted
 * messages. It calls timerCallback, mouseDown, keyPressed and inputAttemptWhenModal directly.
 * Every result a menu reports is appended to one ResultLog, so a test can check both what was
 * chosen and that a dismissal reports 0 exactly once. Shown menus are heap-allocated and watched
 * through SafePointer, because a dismissed menu is expected to delete itself once posted messages
 * run.
 */
#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Menu = CustomPopupMenu;
using MenuPointer = juce::Component::SafePointer<CustomPopupMenu>;

// Every placement expectation is measured against the primary display's user area, so the checks
// hold on any screen size.
juce::Rectangle<int> userArea() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea; }

// Records every result a menu reports.
struct ResultLog
{
    std::vector<int> results;
    // The callback captures this, so the log must outlive every menu given it; TearDown closes all
    // open menus before the fixture is destroyed.
    std::function<void (int)> callback()
    {
        return [this] (int result) { results.push_back (result); };
    }
};

class CustomPopupMenuTest : public ::testing::Test
{
protected:
    // The real pointer is shared by every test process on the display: menus here follow a pointer of
    // the test's own, parked away from where they open.
    void SetUp() override
    {
        // The lambdas capture the fixture, so whatever pointer and clock hold when a menu asks is
        // what it sees.
        Menu::setPointerSource ([this] { return pointer; });
        Menu::setClockSource ([this] { return clock; });
    }

    void TearDown() override
    {
        // Leftover menus are closed and allowed to delete themselves before the sources are
        // cleared and before log, which their callbacks write to, is destroyed.
        Menu::dismissAllOpenMenus();
        guitest::handlePostedMessages();
        Menu::setPointerSource ({});
        Menu::setClockSource ({});
    }

    void movePointer (juce::Point<int> screenPosition) { pointer = screenPosition; }

    // "A" (1), "Sub" (submenu: "X" 10, "Y" 11), "C" (3).
    static Menu* makeMenuWithSubmenu (juce::LookAndFeel* lookAndFeel)
    {
        auto menu = std::make_unique<Menu>();
        menu->setLookAndFeel (lookAndFeel);
        menu->addItem (1, "A");
        auto sub = std::make_unique<Menu>();
        sub->addItem (10, "X");
        sub->addItem (11, "Y");
        // The released submenu is handed to its parent; a later test expects it to be deleted
        // along with that parent.
        menu->addSubMenu ("Sub", sub.release(), true);
        menu->addItem (3, "C");
        return menu.release();
    }

    MenuPointer show (Menu* menu, juce::Point<int> position, juce::Component* target = nullptr)
    {
        menu->showMenuAsync (target, position, log.callback());
        // Runs whatever the menu posted while opening before the test inspects it.
        guitest::handlePostedMessages();
        return MenuPointer (menu);
    }

    static juce::Point<int> rowCentre (Menu& menu, int row, int x = 40)
    {
        // This is the screen point at mid-height of a row. For row 1 of this fixture's menus it
        // lies 4 + 22 + 11 = 37 pixels below the menu's top, 40 pixels in from its left.
        return menu.getScreenPosition() + juce::Point<int> (x, menu.getRowTop (row) + Menu::rowHeight / 2);
    }

    void movePointerAndPoll (Menu& topLevel, juce::Point<int> screenPosition)
    {
        movePointer (screenPosition);
        // timerCallback is the menu's pointer poll; calling it here makes hover and submenu logic
        // run now rather than whenever a timer fires.
        topLevel.timerCallback();
    }

    juce::LookAndFeel_V4 lookAndFeel;
    ResultLog log;
    // It starts at the user area's top-left corner, away from where menus open, so no row is
    // hovered until a test moves it.
    juce::Point<int> pointer { userArea().getTopLeft() };
    // The menus' clock, stepped by the tests: a submenu opens when the test says the delay has passed,
    // not when a loaded machine's timer happens to run.
    juce::uint32 clock = 1000;
};

TEST_F (CustomPopupMenuTest, SizeFollowsRowsAndLongestLabel)
{
    Menu small;
    small.addItem (1, "A");
    small.addSeparator();
    small.addItem (2, "B");
    // Height is a 4-pixel margin at top and bottom, plus 22 per row and 8 per separator: 4 + 22 +
    // 8 + 22 + 4 = 60. The width never falls below 120.
    EXPECT_EQ (small.computeSize(), juce::Rectangle<int> (120, 60));

    const juce::String longLabel ("A label long enough to be wider than the narrowest menu");
    const auto textWidth = (int) std::ceil (juce::Font (14.0f).getStringWidthFloat (longLabel));
    // This guards the next checks: the label must need more than the 120-pixel minimum, or every
    // width below would simply be 120.
    ASSERT_GT (textWidth + 24, 120);

    Menu plain;
    plain.addItem (1, longLabel, true, true); // ticks do not widen the menu
    // Width is the 14-point text width plus 24 pixels of padding; height is 8 + 22 = 30 for one
    // row.
    EXPECT_EQ (plain.computeSize(), juce::Rectangle<int> (textWidth + 24, 30));

    Menu withSubmenu;
    withSubmenu.addSubMenu (longLabel, new Menu(), true);
    // A submenu row adds 12 more pixels for its arrow, so the width is the text width + 36.
    EXPECT_EQ (withSubmenu.computeSize().getWidth(), textWidth + 36);

    // An empty menu is just its margins: 120 by 8.
    EXPECT_EQ (Menu().computeSize(), juce::Rectangle<int> (120, 8));
}

TEST_F (CustomPopupMenuTest, RowsAreHitOnlyInsideNonSeparatorRows)
{
    Menu menu;
    menu.addItem (1, "A");
    menu.addSeparator();
    menu.addItem (2, "B");

    // Rows span y 4–25 for "A", 26–33 for the separator and 34–55 for "B". The top margin (0–3),
    // the separator and the bottom margin from 56 all answer -1.
    const struct
    {
        int y, row;
    } cases[] = { { 0, -1 }, { 3, -1 }, { 4, 0 }, { 25, 0 }, { 26, -1 }, { 33, -1 }, { 34, 2 }, { 55, 2 }, { 56, -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (menu.getRowAt (c.y), c.row) << "y " << c.y;
}

TEST_F (CustomPopupMenuTest, OpensInsideTheUserArea)
{
    const auto area = userArea();
    // Two rows give 8 + 2 * 22 = 52 pixels of height at the 120-pixel minimum width.
    const auto size = juce::Rectangle<int> (120, 8 + 2 * 22);

    // A menu that would cross an edge is shifted back inside. Opening 10 pixels from the right
    // puts its left edge at right − 120, and opening above and left of the area pins it to the
    // top-left corner.
    const struct
    {
        juce::Point<int> at;
        juce::Point<int> expected;
    } cases[] = {
        { area.getCentre(), area.getCentre() },
        { { area.getRight() - 10, area.getY() + 100 }, { area.getRight() - size.getWidth(), area.getY() + 100 } },
        { { area.getX() + 100, area.getBottom() - 5 }, { area.getX() + 100, area.getBottom() - size.getHeight() } },
        { { area.getX() - 50, area.getY() - 50 }, area.getTopLeft() },
        { area.getBottomRight(), area.getBottomRight() - juce::Point<int> (size.getWidth(), size.getHeight()) },
    };

    for (const auto& c : cases)
    {
        auto* menu = new Menu();
        menu->setLookAndFeel (&lookAndFeel);
        menu->addItem (1, "One");
        menu->addItem (2, "Two");
        auto shown = show (menu, c.at);

        EXPECT_TRUE (shown->isOnDesktop());
        EXPECT_EQ (shown->getScreenBounds(), size.withPosition (c.expected)) << c.at.toString();
        EXPECT_TRUE (shown->isCurrentlyModal (false));
        EXPECT_TRUE (area.contains (shown->getScreenBounds()));

        // Escape takes the menu off the desktop at once, but deletion waits for the posted
        // messages pumped next.
        EXPECT_TRUE (shown->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (shown->isOnDesktop());
        guitest::handlePostedMessages();
        EXPECT_EQ (shown.getComponent(), nullptr) << "a dismissed menu deletes itself";
    }

    // Each of the five Escape dismissals reports 0 exactly once.
    EXPECT_EQ (log.results, std::vector<int> (std::size (cases), 0));
}

TEST_F (CustomPopupMenuTest, SubmenuOpensAfterRestingOnItsRow)
{
    auto menu = show (makeMenuWithSubmenu (&lookAndFeel), userArea().getCentre() - juce::Point<int> (200, 100));

    // Landing on the "Sub" row at clock 1000 highlights it, and the submenu delay counts from this
    // poll.
    movePointerAndPoll (*menu, rowCentre (*menu, 1));
    EXPECT_EQ (menu->getHoveredIndex(), 1);
    EXPECT_TRUE (menu->isTimerRunning()) << "an open menu polls the pointer";
    EXPECT_EQ (menu->getTimerInterval(), Menu::pollIntervalMs);

    // Polls while the row has been rested on for less than the delay open nothing; the first one after
    // it opens the submenu.
    clock += Menu::submenuDelayMs - 1;
    menu->timerCallback();
    EXPECT_EQ (menu->getCurrentSubmenu(), nullptr) << "no submenu before the delay";
    // With the clock now exactly submenuDelayMs past the hover, the delay counts as passed.
    clock += 1;
    menu->timerCallback();
    ASSERT_NE (menu->getCurrentSubmenu(), nullptr);

    auto* sub = menu->getCurrentSubmenu();
    EXPECT_TRUE (sub->isOnDesktop() && sub->isVisible());
    // The submenu opens to the right, its left edge 2 pixels inside the parent's right edge and
    // its top level with the row it belongs to.
    EXPECT_EQ (sub->getScreenX(), menu->getScreenBounds().getRight() - 2) << "overlaps its parent by 2 pixels";
    EXPECT_EQ (sub->getScreenY(), menu->getScreenY() + menu->getRowTop (1));
    EXPECT_EQ (menu->getCurrentSubmenuIndex(), 1);
    EXPECT_TRUE (log.results.empty());
}

TEST_F (CustomPopupMenuTest, ClickOrRightKeyOpensSubmenuAtOnce)
{
    auto menu = show (makeMenuWithSubmenu (&lookAndFeel), userArea().getCentre());
    // This is a local point 11 pixels into row 1, the "Sub" row.
    const auto subRow = juce::Point<float> (30.0f, (float) menu->getRowTop (1) + 11.0f);

    menu->mouseDown (guitest::mouseEventAt (*menu, subRow, guitest::rightButton));
    EXPECT_EQ (menu->getCurrentSubmenu(), nullptr) << "a right press on a row does nothing";

    menu->mouseDown (guitest::mouseEventAt (*menu, subRow, guitest::leftButton));
    EXPECT_NE (menu->getCurrentSubmenu(), nullptr);

    // Escape closes only the submenu.
    EXPECT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (menu->getCurrentSubmenu(), nullptr);
    EXPECT_TRUE (log.results.empty());

    // Down twice reaches the submenu row; Right opens it.
    EXPECT_FALSE (menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey))) << "nothing highlighted yet";
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    // The first Down lands on row 0 ("A"), the second on row 1 ("Sub").
    EXPECT_EQ (menu->getHoveredIndex(), 1);
    EXPECT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    ASSERT_NE (menu->getCurrentSubmenu(), nullptr);

    // Left on the submenu hands back to its parent.
    EXPECT_TRUE (menu->getCurrentSubmenu()->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (menu->getCurrentSubmenu(), nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_NE (menu->getCurrentSubmenu(), nullptr);

    // The second Escape reports 0.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (log.results, std::vector<int> { 0 });
}

TEST_F (CustomPopupMenuTest, DiagonalCorridorKeepsSubmenuAndStraightDownClosesIt)
{
    auto menu = show (makeMenuWithSubmenu (&lookAndFeel), userArea().getCentre() - juce::Point<int> (300, 100));
    const auto start = rowCentre (*menu, 1, 40);

    movePointerAndPoll (*menu, start);
    // The press opens the submenu at once, so the corridor checks start with it already open.
    menu->mouseDown (
        guitest::mouseEventAt (*menu, menu->getLocalPoint (nullptr, start).toFloat(), guitest::leftButton));
    ASSERT_NE (menu->getCurrentSubmenu(), nullptr);

    // Across the next row, heading for the submenu.
    movePointerAndPoll (*menu, start + juce::Point<int> (50, 17));
    EXPECT_NE (menu->getCurrentSubmenu(), nullptr) << "moving towards the submenu keeps it";
    // 17 pixels below the centre of row 1 lies inside row 2 (row 1 ends 11 pixels below its
    // centre), yet row 1 keeps the highlight because the motion heads right.
    EXPECT_EQ (menu->getHoveredIndex(), 1);

    // Back on the row, then straight down onto the next row.
    movePointerAndPoll (*menu, start);
    // 22 pixels straight down is the centre of row 2; with no movement towards the submenu, row 2
    // takes the highlight and the submenu closes.
    movePointerAndPoll (*menu, start + juce::Point<int> (0, 22));
    EXPECT_EQ (menu->getCurrentSubmenu(), nullptr) << "moving straight down closes the submenu";
    EXPECT_EQ (menu->getHoveredIndex(), 2);

    // Leaving every menu clears the highlight but closes nothing.
    movePointerAndPoll (*menu, menu->getScreenBounds().getBottomLeft() + juce::Point<int> (-60, 60));
    EXPECT_EQ (menu->getHoveredIndex(), -1);
    EXPECT_TRUE (menu->isOnDesktop());
    EXPECT_TRUE (log.results.empty());
}

TEST_F (CustomPopupMenuTest, ChoiceInSubmenuIsReportedOnceByTheTopLevelMenu)
{
    auto menu = show (makeMenuWithSubmenu (&lookAndFeel), userArea().getCentre());
    // Down, Down, Right opens the submenu from the keyboard, as in the earlier test.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    MenuPointer sub (menu->getCurrentSubmenu());
    ASSERT_NE (sub.getComponent(), nullptr);
    guitest::handlePostedMessages();

    // The submenu's window is blocked by the modal top-level menu: its press arrives as a modal input attempt.
    movePointer (rowCentre (*sub, 1));
    // The pointer is over "Y" (ID 11), so the attempt counts as choosing that submenu row and the
    // top-level menu reports 11.
    menu->inputAttemptWhenModal();

    EXPECT_EQ (log.results, std::vector<int> { 11 });
    EXPECT_FALSE (menu->isOnDesktop());
    EXPECT_FALSE (sub->isOnDesktop());
    EXPECT_FALSE (menu->isCurrentlyModal (false));

    // Nothing more is reported, whatever arrives before the deletion.
    menu->inputAttemptWhenModal();
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (log.results.size(), 1u);

    guitest::handlePostedMessages();
    EXPECT_EQ (menu.getComponent(), nullptr);
    EXPECT_EQ (sub.getComponent(), nullptr) << "the submenu goes with its menu";
}

TEST_F (CustomPopupMenuTest, PressesOutsideDismissAndPressesOnMarginsDoNothing)
{
    auto* raw = new Menu();
    raw->setLookAndFeel (&lookAndFeel);
    raw->addItem (1, "A");
    raw->addSeparator();
    raw->addItem (0, "Zero");
    raw->addItem (4, "Off", false);
    // Rows are "A" at 4–25, the separator at 26–33, "Zero" at 34–55 and disabled "Off" from 56. So
    // y 30 is on the separator and height − 2 is in the bottom margin.
    auto menu = show (raw, userArea().getCentre());

    // The separator, the bottom margin and a disabled row.
    for (const auto local : { juce::Point<int> (30, 30),
                              juce::Point<int> (30, menu->getHeight() - 2),
                              juce::Point<int> (30, menu->getRowTop (3) + 5) })
    {
        movePointer (menu->localPointToGlobal (local));
        // Each spot is tried both as a modal input attempt with the pointer there and as a direct
        // press; neither may report anything or close the menu.
        menu->inputAttemptWhenModal();
        menu->mouseDown (guitest::mouseEventAt (*menu, local.toFloat(), guitest::leftButton));
    }

    EXPECT_TRUE (log.results.empty());
    EXPECT_TRUE (menu->isOnDesktop());

    movePointer (menu->getScreenBounds().getBottomRight() + juce::Point<int> (80, 80));
    // The first attempt outside dismisses and reports 0; the second must add nothing because the
    // menu has already finished.
    menu->inputAttemptWhenModal();
    menu->inputAttemptWhenModal();
    EXPECT_EQ (log.results, std::vector<int> { 0 });

    // An item with ID 0 reports 0, like a dismissal.
    auto* second = new Menu();
    second->addItem (0, "Zero");
    auto zeroMenu = show (second, userArea().getCentre());
    // (30, 10) is inside the only row, so this is a real choice, yet it logs the same 0 as a
    // dismissal.
    zeroMenu->mouseDown (guitest::mouseEventAt (*zeroMenu, { 30.0f, 10.0f }, guitest::leftButton));
    EXPECT_EQ (log.results, (std::vector<int> { 0, 0 }));
}

TEST_F (CustomPopupMenuTest, ArrowKeysSkipSeparatorsAndDisabledRowsAndWrap)
{
    Menu menu;
    menu.addItem (1, "A");
    menu.addSeparator();
    menu.addItem (2, "B", false);
    menu.addItem (3, "C");

    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);
    // Rows are 0 "A", 1 separator, 2 disabled "B" and 3 "C". Down from no highlight goes to 0,
    // then skips rows 1 and 2 to reach 3, then wraps to 0. Up wraps from 0 back to 3.
    const struct
    {
        const juce::KeyPress& key;
        int expected;
    } steps[] = { { down, 0 }, { down, 3 }, { down, 0 }, { up, 3 }, { up, 0 }, { up, 3 } };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (menu.keyPressed (step.key));
        EXPECT_EQ (menu.getHoveredIndex(), step.expected);
    }

    Menu upFirst;
    upFirst.addItem (1, "A");
    upFirst.addItem (2, "B");
    upFirst.keyPressed (up);
    EXPECT_EQ (upFirst.getHoveredIndex(), 1) << "up from nothing goes to the last row";

    Menu allDisabled;
    allDisabled.addItem (1, "A", false);
    allDisabled.addSeparator();
    allDisabled.addItem (2, "B", false);

    // With no row that can take the highlight, arrows are still consumed but leave it at -1.
    for (const auto& key : { up, down })
    {
        EXPECT_TRUE (allDisabled.keyPressed (key));
        EXPECT_EQ (allDisabled.getHoveredIndex(), -1);
    }

    Menu empty;
    EXPECT_TRUE (empty.keyPressed (down));
    EXPECT_EQ (empty.getHoveredIndex(), -1);

    // An arrow with a modifier, Left on a menu without a parent, and other keys are not consumed,
    // so the key goes on to other handlers.
    EXPECT_FALSE (menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (menu.keyPressed (juce::KeyPress (juce::KeyPress::leftKey))) << "Left on a top-level menu";
    EXPECT_FALSE (menu.keyPressed (juce::KeyPress ('x')));
}

TEST_F (CustomPopupMenuTest, ReturnChoosesTheHighlightedRow)
{
    auto* raw = new Menu();
    raw->addItem (5, "Five");
    raw->addItem (6, "Six");
    auto menu = show (raw, userArea().getCentre());

    EXPECT_FALSE (menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "nothing highlighted";
    // Up from no highlight goes to the last row, "Six".
    menu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (log.results, std::vector<int> { 6 });
}

TEST_F (CustomPopupMenuTest, SubmenuAtTheRightEdgeOpensToTheLeft)
{
    const auto area = userArea();
    // At right − 125 the 120-pixel menu just fits, leaving no room on its right for a 120-pixel
    // submenu.
    auto menu = show (makeMenuWithSubmenu (&lookAndFeel), { area.getRight() - 125, area.getY() + 200 });
    menu->mouseDown (
        guitest::mouseEventAt (*menu, { 30.0f, (float) menu->getRowTop (1) + 11.0f }, guitest::leftButton));

    auto* sub = menu->getCurrentSubmenu();
    ASSERT_NE (sub, nullptr);
    // This mirrors the right-side placement: the submenu's right edge sits 2 pixels inside the
    // parent's left edge.
    EXPECT_EQ (sub->getScreenBounds().getRight(), menu->getScreenX() + 2);
    EXPECT_TRUE (area.contains (sub->getScreenBounds()));
}

// A theme change deletes every control and look-and-feel while a menu may be open.
TEST_F (CustomPopupMenuTest, MenuOutlivesItsCallerAndLookAndFeelHarmlessly)
{
    auto theme = std::make_unique<juce::LookAndFeel_V4>();
    auto caller = std::make_unique<juce::Component>();

    auto menu = show (makeMenuWithSubmenu (theme.get()), userArea().getCentre(), caller.get());
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));

    // The caller and the look-and-feel are destroyed while both the menu and its submenu are open.
    caller.reset();
    theme.reset();

    // Still paints (with the default look) and sizes itself without its look-and-feel.
    EXPECT_TRUE (guitest::snapshot (*menu).isValid());
    // Sizing still works; these short labels give the 120-pixel minimum.
    EXPECT_EQ (menu->computeSize().getWidth(), 120);

    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // the submenu is open: nothing chosen
    menu->getCurrentSubmenu()->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    // Choosing "Y" closes the menus, but with the caller gone no result may reach the log.
    menu->getCurrentSubmenu()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (log.results.empty()) << "a menu whose caller is gone reports nothing";
    EXPECT_FALSE (menu->isOnDesktop());
    guitest::handlePostedMessages();
    EXPECT_EQ (menu.getComponent(), nullptr);
}

TEST_F (CustomPopupMenuTest, DismissAllClosesEveryOpenMenuReportingZero)
{
    juce::Component caller;
    // first has a caller and second has none; both count as open and both report 0 when dismissed.
    auto first = show (makeMenuWithSubmenu (&lookAndFeel), userArea().getCentre(), &caller);
    auto* raw = new Menu();
    raw->addItem (1, "A");
    auto second = show (raw, userArea().getCentre() + juce::Point<int> (150, 0));
    EXPECT_EQ (Menu::getNumOpenMenus(), 2);

    // The call returns how many menus it closed, so the repeat below returns 0.
    EXPECT_EQ (Menu::dismissAllOpenMenus(), 2);
    EXPECT_EQ (log.results, (std::vector<int> { 0, 0 }));
    EXPECT_EQ (Menu::getNumOpenMenus(), 0);
    EXPECT_EQ (Menu::dismissAllOpenMenus(), 0);

    guitest::handlePostedMessages();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (second.getComponent(), nullptr);
}

TEST_F (CustomPopupMenuTest, PaintsRowsTicksSeparatorsAndHighlight)
{
    CustomLookAndFeel look ("");
    Menu menu;
    menu.setLookAndFeel (&look);
    menu.addItem (1, "Randomize", false);
    menu.addItem (2, "Lock", true, true);
    menu.addSeparator();
    auto* sub = new Menu();
    sub->addItem (3, "Inner");
    menu.addSubMenu ("Osc Type", sub, true);
    // The menu is never shown, so it is given its computed size by hand before painting.
    menu.setSize (menu.computeSize().getWidth(), menu.computeSize().getHeight());
    menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); // highlights "Lock"

    const auto image = guitest::snapshot (menu);
    // A 3× copy is written out for inspection by eye; the assertions use the unscaled image.
    guitest::writeSnapshot (image.rescaled (image.getWidth() * 3, image.getHeight() * 3), "popup_menu");

    const auto background = look.findColour (juce::PopupMenu::backgroundColourId);
    const auto highlight = look.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    const auto text = look.findColour (juce::PopupMenu::textColourId);
    // The outline is the popUpOutline colour at alpha 0x99, blended over the background.
    const auto outline =
        background.overlaidWith (look.findColour (CustomLookAndFeel::popUpOutline).withAlpha ((juce::uint8) 0x99));
    const auto width = menu.getWidth();

    // Sample heights follow 4 plus 22 per row and 8 per separator: row 0's centre at y 15, row 1
    // ("Lock") at y 29, the separator's middle at y 52 and the "Osc Type" row's centre at y 67,
    // near the right edge where its arrow is drawn.
    EXPECT_COLOUR_NEAR (image.getPixelAt (width - 6, 4 + 11), background); // plain row
    EXPECT_COLOUR_NEAR (image.getPixelAt (width - 30, 4 + 22 + 3), highlight); // highlighted row
    EXPECT_COLOUR_NEAR (image.getPixelAt (width - 7, 4 + 44 + 8 + 11), text); // submenu arrow
    EXPECT_COLOUR_NEAR (image.getPixelAt (0, 30), outline); // outline
    EXPECT_COLOUR_NEAR (image.getPixelAt (width / 2, 4 + 44 + 4),
                        background.overlaidWith (text.withAlpha ((juce::uint8) 0x33))); // separator
}
} // namespace

// The value bubbles of the knobs and of the XY pads are windows of their own, shown over the editor. A
// press on one is meant for what lies beneath it, as if the bubble were not there. Driven through the X
// server on the built Standalone program, as in StandaloneEndToEndTest.cpp.
#include "integration/StandaloneApp.h"

#include <gtest/gtest.h>

using namespace standalone;

namespace
{
// The envelope panel's Decay knob shows its value above itself, over the lower half of the Attack knob
// (editor coordinates): a point of that bubble over Attack, and the upper half of Attack's face, which
// the bubble leaves uncovered. The point keeps a few pixels from Decay's part of the panel below it, so
// that the rounding of a smaller screen scale (at 50 % a pixel of the screen is two of the editor) cannot
// take it there.
const juce::Point<int> decayKnob { 1509, 219 };
const juce::Point<int> onDecaysBubble { 1509, 143 };
const juce::Rectangle<int> attacksUpperFace { 1487, 100, 44, 32 };

// A menu of the program opened by a press at a point: a window of the program that covers a point of
// the menu's rows beside the bubble the press was made on. The search is limited to the program's own
// windows, so a menu the window manager opens on the desktop cannot pass for it.
bool showsMenuOpenedAt (const StandaloneApp& app, juce::Point<int> press)
{
    return app.showsPopupAt (press + app.scaled (juce::Point<int> (90, 40)));
}

// Right-clicks the Decay knob and waits for its menu; the knob's bubble stays shown while the menu is open.
void openDecaysMenu (const StandaloneApp& app)
{
    app.moveTo (app.at (decayKnob.x, decayKnob.y));
    ASSERT_TRUE (pollUntil ([&] { return app.showsPopupAt (app.at (onDecaysBubble.x, onDecaysBubble.y)); }))
        << "the knob shows its value";
    app.openMenuAt (app.at (decayKnob.x, decayKnob.y));
    ASSERT_TRUE (app.showsPopupAt (app.at (onDecaysBubble.x, onDecaysBubble.y))) << "the bubble stays with the menu";
}

bool canRunWithWindowManager() { return canRun() && juce::File ("/usr/bin/openbox").existsAsFile(); }

// With Decay's menu open, a drag started on its bubble closes the menu and turns the Attack knob beneath.
void expectADragOnDecaysBubbleToTurnAttack (const StandaloneApp& app)
{
    const auto bar = app.at (emptyBarSpot.x, emptyBarSpot.y);
    const auto face = app.area (
        attacksUpperFace.getX(), attacksUpperFace.getY(), attacksUpperFace.getWidth(), attacksUpperFace.getHeight());
    app.moveTo (bar);
    const auto before = app.settledGrab (face);

    openDecaysMenu (app);
    app.dragVertically (app.at (onDecaysBubble.x, onDecaysBubble.y), 30);
    const auto decay = app.at (decayKnob.x, decayKnob.y);
    EXPECT_TRUE (pollUntil ([&] { return !app.showsPopupAt (decay + juce::Point<int> (4, 4)); }))
        << "the press closed the menu";
    app.moveTo (bar);
    const auto pixelsOfTheFace = app.scaled (app.scaled (30)); // its area grows with the square of the scale
    EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (face), before) > pixelsOfTheFace; }))
        << "the drag turned the Attack knob beneath the bubble";
    app.screen.dump ("e2e-bubble-dragged");
}

// With Decay's menu open, a right-click on its bubble opens Attack's menu there and closes Decay's.
void expectARightClickOnDecaysBubbleToOpenAttacksMenu (const StandaloneApp& app)
{
    openDecaysMenu (app);
    const auto press = app.at (onDecaysBubble.x, onDecaysBubble.y);
    app.click (press, 3);
    EXPECT_TRUE (pollUntil ([&] { return showsMenuOpenedAt (app, press); })) << "Attack's menu opened at the click";
    const auto decay = app.at (decayKnob.x, decayKnob.y);
    EXPECT_TRUE (pollUntil ([&] { return !app.showsPopupAt (decay + juce::Point<int> (4, 4)); }))
        << "Decay's menu closed";
    app.screen.dump ("e2e-bubble-right-clicked");
}
} // namespace

TEST (StandaloneEndToEnd, ADragStartedOnAKnobsBubbleClosesTheMenuAndTurnsTheKnobBeneath)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";

    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    expectADragOnDecaysBubbleToTurnAttack (app);
}

TEST (StandaloneEndToEnd, ARightClickOnAKnobsBubbleOpensTheMenuOfTheKnobBeneath)
{
    if (!canRunWithWindowManager())
        GTEST_SKIP() << "needs the standalone build, xdotool, openbox and a display";

    // As on a player's desktop, where a click that reaches the desktop opens the manager's own menu.
    const WindowManager windowManager;
    ASSERT_TRUE (WindowManager::isRunning());
    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    expectARightClickOnDecaysBubbleToOpenAttacksMenu (app);
}

// At a screen scale other than 100 % the program's windows measure more, or fewer, pixels on the screen
// than its components do: the presses on the bubble still reach the knob beneath.
TEST (StandaloneEndToEnd, AtTheScreenScale150APressOnAKnobsBubbleReachesTheKnobBeneath)
{
    if (!canRunWithWindowManager())
        GTEST_SKIP() << "needs the standalone build, xdotool, openbox and a display";

    constexpr float screenScale = 1.5f;
    const ScreenScaleSetting setting (screenScale);
    ASSERT_TRUE (setting.isWritten());
    const WindowManager windowManager;
    ASSERT_TRUE (WindowManager::isRunning());
    StandaloneApp app (screenScale);
    ASSERT_TRUE (app.isRunning()) << "a window of the editor's size at 150 %, on a screen large enough for it";
    app.waitUntilSettled();

    expectADragOnDecaysBubbleToTurnAttack (app);
    expectARightClickOnDecaysBubbleToOpenAttacksMenu (app);
}

TEST (StandaloneEndToEnd, ARightClickOnAnXyPadsBubbleOpensTheMenuOfTheKnobBeneath)
{
    if (!canRunWithWindowManager())
        GTEST_SKIP() << "needs the standalone build, xdotool, openbox and a display";

    const WindowManager windowManager;
    ASSERT_TRUE (WindowManager::isRunning());
    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();

    // The expanded editor's PIM² panel: its direction pad shows its X value above itself, over the lower
    // edges of the Speed and Altitude knobs.
    const auto pad = app.at (634, 740);
    const auto onPadsBubble = app.at (583, 645);
    const auto padArea = app.area (560, 710, 100, 100);
    const auto collapsed = app.settledGrab (padArea);
    app.click (app.at (1600, 497)); // the collapse button
    ASSERT_TRUE (pollUntil ([&] { return app.screen.grab (padArea) != collapsed; })) << "the editor expanded";
    app.settledGrab (padArea);

    app.moveTo (pad);
    ASSERT_TRUE (pollUntil ([&] { return app.showsPopupAt (onPadsBubble); })) << "the pad shows its values";
    app.screen.dump ("e2e-pad-bubbles");

    // The move onto the bubble and the right-click reach the display at once, before the program can
    // take the bubble away as the pointer leaves the pad.
    ASSERT_TRUE (x11display::clickAt (onPadsBubble.x, onPadsBubble.y, 3));
    EXPECT_TRUE (pollUntil ([&] { return showsMenuOpenedAt (app, onPadsBubble); }))
        << "Speed's menu opened at the click";
    app.screen.dump ("e2e-pad-bubble-right-clicked");
}

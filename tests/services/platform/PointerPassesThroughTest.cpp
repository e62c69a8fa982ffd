#include "services/platform/PointerPassesThrough.h"
#include "gui/controls/GuiTestSupport.h"

#include <gtest/gtest.h>

#include "x11display/X11Display.h"

namespace
{
int inputRectanglesOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? x11display::inputRegionRectangles (
               (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()))
                           : -1;
}

constexpr int ignoringClicks = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks;
} // namespace

TEST (PointerPassesThrough, EveryNativeWindowOfTheComponentTakesNoPointerAndAPressOverItHidesIt)
{
    juce::Component bubble;
    platform::PointerPassesThrough passesThrough (bubble);
    int pressesThrough = 0;
    passesThrough.onPressedThrough = [&] { ++pressesThrough; };
    bubble.setBounds (200, 150, 80, 40);

    // The window is made afresh when the component comes back to the desktop: each one lets the pointer through.
    for (const auto* round : { "first window", "second window" })
    {
        SCOPED_TRACE (round);
        bubble.addToDesktop (ignoringClicks);
        bubble.setVisible (true);
        EXPECT_TRUE (guitest::pumpUntil ([&] { return inputRectanglesOf (bubble) == 0; })) << "an empty input region";
        bubble.removeFromDesktop();
    }

    bubble.addToDesktop (ignoringClicks);
    bubble.setVisible (true);
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto physical = [&displays] (juce::Point<int> p) { return displays.logicalToPhysical (p); };
    passesThrough.pressComingAt (physical ({ 150, 150 }));
    EXPECT_EQ (pressesThrough, 0) << "a press beside the window leaves it";
    passesThrough.pressComingAt (physical ({ 240, 170 }));
    EXPECT_EQ (pressesThrough, 1) << "a press over the window has the owner hide it";

    // Without the owner's way, the window hides itself; hidden, it has nothing more to do.
    passesThrough.onPressedThrough = nullptr;
    passesThrough.pressComingAt (physical ({ 240, 170 }));
    EXPECT_FALSE (bubble.isVisible());
    bubble.removeFromDesktop();
}

#include "services/platform/PointerPassesThrough.h"
#include "gui/controls/GuiTestSupport.h"

#include <gtest/gtest.h>

#include "x11display/X11Display.h"

namespace
{
unsigned long nativeWindowOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
}

int inputRectanglesOf (const juce::Component& window)
{
    const auto native = nativeWindowOf (window);
    return native != 0 ? x11display::inputRegionRectangles (native) : -1;
}

constexpr int ignoringClicks = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks;

// The screen scale the settings page offers, set for the scope as the editor sets it; 1 again after.
class ScopedGlobalScale
{
public:
    explicit ScopedGlobalScale (float factor) { juce::Desktop::getInstance().setGlobalScaleFactor (factor); }
    ~ScopedGlobalScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};
} // namespace

TEST (PointerPassesThrough, EveryNativeWindowOfTheComponentTakesNoPointer)
{
    juce::Component bubble;
    const platform::PointerPassesThrough passesThrough (bubble);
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
}

// The presses come as X reports them, in the server's pixels; the window's place is asked of the server too,
// so the test holds whatever JUCE makes of the screen scale.
TEST (PointerPassesThrough, APressOverTheWindowHidesItAtEveryScreenScale)
{
    for (const float scale : { 0.5f, 0.75f, 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (juce::String ("global scale ") + juce::String (scale));
        const ScopedGlobalScale globalScale (scale);
        juce::Component bubble;
        platform::PointerPassesThrough passesThrough (bubble);
        int pressesThrough = 0;
        passesThrough.onPressedThrough = [&] { ++pressesThrough; };
        bubble.setBounds (200, 150, 80, 40);
        bubble.addToDesktop (ignoringClicks);
        bubble.setVisible (true);

        const auto area = x11display::windowAreaOnScreen (nativeWindowOf (bubble));
        ASSERT_TRUE (area.has_value());
        const auto centreY = area->y + area->height / 2;
        passesThrough.pressComingAt ({ area->x - 2, centreY });
        passesThrough.pressComingAt ({ area->x + area->width + 1, centreY });
        passesThrough.pressComingAt ({ area->x + area->width / 2, area->y + area->height + 1 });
        EXPECT_EQ (pressesThrough, 0) << "a press beside the window leaves it";
        passesThrough.pressComingAt ({ area->x + area->width / 2, centreY });
        EXPECT_EQ (pressesThrough, 1) << "a press over the window has the owner hide it";
        passesThrough.pressComingAt ({ area->x, area->y });
        passesThrough.pressComingAt ({ area->x + area->width - 1, area->y + area->height - 1 });
        EXPECT_EQ (pressesThrough, 3) << "its corner pixels are over it";

        // Without the owner's way, the window hides itself; hidden, it has nothing more to do.
        passesThrough.onPressedThrough = nullptr;
        passesThrough.pressComingAt ({ area->x + area->width / 2, centreY });
        EXPECT_FALSE (bubble.isVisible());
        bubble.removeFromDesktop();
    }
}

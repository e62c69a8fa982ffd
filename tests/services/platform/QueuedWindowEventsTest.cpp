// A click that Xlib has already read from the X connection (while some call waited there for the
// server's answer) no longer makes the connection readable, and JUCE's message loop looks at X events
// only when it is: the click would wait for the next event to arrive.
#include "services/platform/QueuedWindowEvents.h"
#include "gui/controls/GuiTestSupport.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>

namespace
{
struct ClickCounter : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }
    int presses = 0;
    int releases = 0;
};
} // namespace

TEST (QueuedWindowEvents, AClickReadAheadByAnotherCallIsHandedToTheWindow)
{
    ClickCounter window;
    window.setBounds (40, 40, 200, 120);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (guitest::pumpUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    // Sent straight to the window, then read into Xlib's queue by a call that waits for the server's
    // answer, as the render thread's calls and the editor's own do. The message loop does not run
    // here: only the dispatch can bring the click to the window.
    ASSERT_TRUE (x11display::sendClickTo ((unsigned long) window.getWindowHandle(), 100, 60));
    juce::ComponentPeer::getCurrentModifiersRealtime();

    // Both halves of the click reach the window. Whether anything waits afterwards says nothing: the
    // click may bring events of its own, such as the window taking the keyboard focus.
    EXPECT_TRUE (platform::QueuedWindowEvents::dispatchWaitingEvents());
    EXPECT_EQ (window.presses, 1);
    EXPECT_EQ (window.releases, 1);
}

#include "gui/controls/MouseReleaseRecovery.h"

#include <gtest/gtest.h>

namespace
{
juce::MouseInputSource mainMouse() { return juce::Desktop::getInstance().getMainMouseSource(); }

// A window of our own that counts the halves of the clicks it hears.
struct CountingWindow : juce::Component
{
    CountingWindow()
    {
        setBounds (100, 100, 200, 100);
        addToDesktop (0);
        setVisible (true);
    }

    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    // Passes the window a button change at its centre, as the window system would.
    void send (juce::ModifierKeys buttons)
    {
        auto* peer = getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                getLocalBounds().getCentre().toFloat(),
                                buttons,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void press() { send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)); }
    void release() { send ({}); }

    int presses = 0, releases = 0;
};
} // namespace

// A press beside a menu closes the menu before JUCE hands the press on; the pressed window stays, so the
// release that follows is the press's own and must end it as one whole click.
TEST (MouseReleaseRecovery, LeavesAPressWhoseWindowStaysToItsOwnRelease)
{
    CountingWindow window;
    window.press();
    ASSERT_TRUE (mainMouse().isDragging());

    MouseReleaseRecovery::afterWindowRemovedDuringPress();
    EXPECT_TRUE (mainMouse().isDragging()) << "the press is still held";
    EXPECT_EQ (window.releases, 0);

    window.release();
    EXPECT_EQ (window.presses, 1);
    EXPECT_EQ (window.releases, 1);
    EXPECT_FALSE (mainMouse().isDragging());
}

// The window that took the press has gone and none of ours is left: the release is still handed to JUCE,
// or the first press in the next window would be taken for part of this one's drag.
TEST (MouseReleaseRecovery, ReleasesAPressWhoseWindowHasGoneWhenNoWindowIsLeft)
{
    {
        CountingWindow window;
        window.press();
        ASSERT_TRUE (mainMouse().isDragging());
        window.removeFromDesktop();
    }
    ASSERT_EQ (juce::ComponentPeer::getNumPeers(), 0);

    MouseReleaseRecovery::afterWindowRemovedDuringPress();
    EXPECT_FALSE (mainMouse().isDragging());

    CountingWindow next;
    next.press();
    next.release();
    EXPECT_EQ (next.presses, 1) << "the next window's first press is a press of its own";
    EXPECT_EQ (next.releases, 1);
}

#pragma once

#include <JuceHeader.h>

// A pop-up window that acts on a press goes off the desktop while the button is still down on it. The
// release that ends that press belongs to the window it was pressed in: when it has already left the
// display server by then (a quick click, a touchpad tap, a remote desktop that sends both at once), it
// reaches a window JUCE no longer knows and is dropped, and JUCE keeps counting the button as held. The
// next press would then be taken for a change of buttons during a drag and reach nobody.
//
// After such a window has gone, this compares JUCE's view of the mouse with the display's, unless the
// press went to a component still shown in a window of ours (a press beside a menu closes it before JUCE
// hands that press on): its release still comes, and must reach the component as the end of a whole
// click. Otherwise a button JUCE counts as held that the display reports up is released in JUCE away from
// every window: the component the press went to hears its mouse-up, as it would have from the lost
// release, and nothing else is clicked. A button still held on the display is watched until it comes
// up; when its release reaches one of our windows, JUCE handles it as usual and nothing more is done.
class MouseReleaseRecovery : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    // Call on the message thread once a window that may have taken a press has been taken off the desktop.
    static void afterWindowRemovedDuringPress();

    ~MouseReleaseRecovery() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (MouseReleaseRecovery)

private:
    MouseReleaseRecovery() = default;

    // True when nothing is left to do: JUCE counts no button as held, or has been handed the release.
    bool reconcile();
    void timerCallback() override;

    // Often enough that a press soon after a slow release finds the state already repaired.
    static constexpr int watchIntervalMs = 15;

    JUCE_DECLARE_NON_COPYABLE (MouseReleaseRecovery)
};

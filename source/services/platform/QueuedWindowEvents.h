#pragma once

#include <juce_events/juce_events.h>

namespace platform
{
// Keeps window events from waiting unseen in the window system's queue.
//
// On Linux, Xlib reads the X server's events into a queue of its own whenever any thread waits on the
// connection for a reply: the OpenGL views' render thread does so every frame, and so do calls the
// message thread makes (asking where the pointer is, which window has the keyboard). An event read
// that way no longer makes the connection readable, and JUCE's message loop looks at X events only
// when it is: the event waits until the next one arrives. A click could then stay unhandled until the
// pointer moved again. While an instance exists, the queue is looked at on the message thread many
// times a second, and whatever waits there is handed to JUCE's handler.
//
// Create it on the message thread; instances share one check (hold it through a SharedResourcePointer).
// Elsewhere than on X11 it does nothing.
class QueuedWindowEvents : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    // How often the queue is looked at: a waiting click is handled within about this time.
    static constexpr int checkIntervalMs = 10;

    // Hands every event Xlib has already read to JUCE's handler, on the message thread. Answers
    // whether any was waiting.
    static bool dispatchWaitingEvents();

private:
    void timerCallback() override { dispatchWaitingEvents(); }

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
};
} // namespace platform

// JUCE declares its X11 window system (the connection it reads events from) only to files that ask
// for the X headers before anything else of JUCE is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include "services/platform/QueuedWindowEvents.h"

namespace platform
{
QueuedWindowEvents::QueuedWindowEvents() { startTimer (checkIntervalMs); }

QueuedWindowEvents::~QueuedWindowEvents() { stopTimer(); }

bool QueuedWindowEvents::dispatchWaitingEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    const auto& x11 = *juce::X11Symbols::getInstance();
    int waiting = 0;
    {
        // What Xlib holds, wherever it was read; the connection is read without waiting.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x11.xEventsQueued (display, QueuedAfterReading);
    }
    if (waiting == 0)
        return false;

    // The handler JUCE runs when the connection is readable: it takes every queued event in turn.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
    return true;
#else
    return false;
#endif
}
} // namespace platform

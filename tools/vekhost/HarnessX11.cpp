// JUCE declares its X11 window system (the connection the harness's windows live on) only to files that
// ask for the X headers before anything else of JUCE is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "vekhost/HarnessX11.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vekhost
{
namespace
{
std::atomic<::Display*> harnessConnection { nullptr };

// Runs inside Xlib on the thread that met the error: it may not talk to the server.
int endOnForeignErrors (::Display* display, XErrorEvent* event)
{
    if (display == harnessConnection.load())
        return 0;

    char text[128] = {};
    juce::X11Symbols::getInstance()->xGetErrorText (display, event->error_code, text, (int) sizeof (text) - 1);
    std::fprintf (stderr,
                  "The program 'vekhost' received an X Window System error.\n"
                  "The error was '%s'.\n"
                  "  (Details: serial %lu error_code %d request_code %d minor_code %d)\n",
                  text,
                  event->serial,
                  (int) event->error_code,
                  (int) event->request_code,
                  (int) event->minor_code);
    std::fflush (stderr);
    std::_Exit (1);
}
} // namespace

void installFatalXErrorHandler()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    harnessConnection = windowSystem->getDisplay();
    if (harnessConnection.load() != nullptr)
        juce::X11Symbols::getInstance()->xSetErrorHandler (endOnForeignErrors);
}

void handleWindowEventsSentSoFar()
{
    auto* display = harnessConnection.load();
    if (display == nullptr)
        display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    const auto& x11 = *juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x11.xSync (display, False);
    }
    // XSync read the events into Xlib's queue, where the connection no longer shows them as waiting.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
}
} // namespace vekhost

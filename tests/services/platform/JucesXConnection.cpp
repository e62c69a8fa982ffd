// Reaches JUCE's own X connection through its XWindowSystem and X11Symbols, so the tests can find
// its windows and make it fail requests. Both request helpers end with an XSync under JUCE's X
// lock, so whatever error handler is installed has already been called for any error by the time
// they return.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/platform/JuceX11.h"
#include "services/platform/JucesXConnection.h"

namespace jucesx
{
void* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

unsigned long nativeWindowOf (const juce::Component& component)
{
    const auto native = platform::nativeX11WindowOf (&component);
    // 0 stands for a component with no X window.
    return native.has_value() ? native->window : 0;
}

void askForTheParentsOf (unsigned long window)
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem->getDisplay();
    // Without a display nothing is asked.
    if (display == nullptr)
        return;
    const auto& x11 = *juce::X11Symbols::getInstance();
    const auto root = x11.xRootWindow (display, x11.xDefaultScreen (display));
    // The answer is ignored; only the requests sent, and the errors they may meet, matter here.
    windowSystem->isParentWindowOf (root, (::Window) window);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x11.xSync (display, False);
}

void attachMissingSharedMemory()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;
    const auto& x11 = *juce::X11Symbols::getInstance();
    // An shmid of -1 names no segment, so the server answers the attach with an error.
    XShmSegmentInfo missing {};
    missing.shmid = -1;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x11.xShmAttach (display, &missing);
    x11.xSync (display, False);
}
} // namespace jucesx

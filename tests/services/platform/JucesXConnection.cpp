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
    return native.has_value() ? native->window : 0;
}

void askWhetherUnderWindowOf (const juce::Component& component, unsigned long possibleChild)
{
    const auto native = platform::nativeX11WindowOf (&component);
    if (!native.has_value())
        return;
    juce::XWindowSystem::getInstance()->isParentWindowOf (native->window, (::Window) possibleChild);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xSync (native->display, False);
}
} // namespace jucesx

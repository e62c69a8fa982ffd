// JUCE declares its X11 window system and its table of Xlib's entry points only to files that ask for
// the X headers before anything else of JUCE is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/platform/FixedWindowSize.h"
#include "services/platform/JuceX11.h"

#include <algorithm>
#include <vector>

namespace platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using SetSizeHints = decltype (juce::X11Symbols::xSetWMNormalHints);

// The windows held at their size, and the call that wrote size hints before ours took its place.
std::vector<::Window> heldWindows;
SetSizeHints xlibSetSizeHints = nullptr;

// JUCE's every write of size hints passes here. One that gives a held window its size also names that
// size as the least and the most.
void setSizeHintsKeepingHeldSizes (::Display* display, ::Window nativeWindow, XSizeHints* hints)
{
    const bool givesSize = hints != nullptr && (hints->flags & (USSize | PSize)) != 0;
    if (!givesSize || std::find (heldWindows.begin(), heldWindows.end(), nativeWindow) == heldWindows.end())
    {
        xlibSetSizeHints (display, nativeWindow, hints);
        return;
    }

    auto fixed = *hints;
    fixed.flags |= PMinSize | PMaxSize;
    fixed.min_width = fixed.max_width = fixed.width;
    fixed.min_height = fixed.max_height = fixed.height;
    xlibSetSizeHints (display, nativeWindow, &fixed);
}

// The entry for size hints is routed through ours while any window is held.
void routeSizeHints (bool throughHeldSizes)
{
    routeX11Entry (
        &juce::X11Symbols::xSetWMNormalHints, &setSizeHintsKeepingHeldSizes, xlibSetSizeHints, throughHeldSizes);
}

// Writes the hints JUCE writes when it places the window, the position and the size it has now.
void writeSizeHints (::Display* display, ::Window nativeWindow, juce::Rectangle<int> physicalBounds)
{
    const auto& x11 = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* hints = x11.xAllocSizeHints();
    if (hints == nullptr)
        return;
    hints->flags = USPosition | USSize;
    hints->x = physicalBounds.getX();
    hints->y = physicalBounds.getY();
    hints->width = physicalBounds.getWidth();
    hints->height = physicalBounds.getHeight();
    x11.xSetWMNormalHints (display, nativeWindow, hints);
    x11.xFree (hints);
}
} // namespace
#endif

FixedWindowSize::FixedWindowSize (juce::Component& desktopWindow)
    : window (&desktopWindow)
{
    desktopWindow.addComponentListener (this);
    holdNativeWindow();
}

FixedWindowSize::~FixedWindowSize()
{
    if (auto* desktopWindow = window.get())
        desktopWindow->removeComponentListener (this);
    release();
}

void FixedWindowSize::holdNativeWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    release();
#if JUCE_LINUX || JUCE_BSD
    const auto native = nativeX11WindowOf (window.get());
    if (!native.has_value())
        return;

    heldWindows.push_back (native->window);
    heldNativeWindow = native->window;
    routeSizeHints (true);

    // JUCE has already placed the window: tell the manager now, at the size JUCE gave it.
    writeSizeHints (native->display,
                    native->window,
                    juce::Desktop::getInstance().getDisplays().logicalToPhysical (window->getPeer()->getBounds()));
#endif
}

void FixedWindowSize::release()
{
#if JUCE_LINUX || JUCE_BSD
    if (heldNativeWindow == 0)
        return;
    if (const auto held = std::find (heldWindows.begin(), heldWindows.end(), heldNativeWindow);
        held != heldWindows.end())
        heldWindows.erase (held);
    heldNativeWindow = 0;
    if (heldWindows.empty())
        routeSizeHints (false);
#endif
}
} // namespace platform

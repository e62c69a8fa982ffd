// JUCE declares its X11 window system and its table of Xlib's entry points only to files that ask for
// the X headers before anything else of JUCE is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/platform/JuceX11.h"
#include "services/platform/PointerPassesThrough.h"

#include <algorithm>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <X11/extensions/shape.h>
#endif

namespace platform
{
namespace
{
std::vector<PointerPassesThrough*> instances;

#if JUCE_LINUX || JUCE_BSD
// The X Shape extension's calls, taken from the library at run time as JUCE takes Xlib's, so that the
// program gains no link-time dependency on it.
struct ShapeCalls
{
    decltype (&XShapeQueryExtension) queryExtension = nullptr;
    decltype (&XShapeQueryVersion) queryVersion = nullptr;
    decltype (&XShapeCombineRectangles) combineRectangles = nullptr;

    bool loaded() const noexcept
    {
        return queryExtension != nullptr && queryVersion != nullptr && combineRectangles != nullptr;
    }
};

const ShapeCalls& shapeCalls()
{
    static juce::DynamicLibrary xext;
    static const ShapeCalls calls = []
    {
        ShapeCalls found;
        if (xext.open ("libXext.so.6"))
        {
            found.queryExtension = (decltype (found.queryExtension)) xext.getFunction ("XShapeQueryExtension");
            found.queryVersion = (decltype (found.queryVersion)) xext.getFunction ("XShapeQueryVersion");
            found.combineRectangles = (decltype (found.combineRectangles)) xext.getFunction ("XShapeCombineRectangles");
        }
        return found;
    }();
    return calls;
}

// Input regions came with version 1.1 of the extension.
bool displayShapesInput (::Display* display, const ShapeCalls& shape)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return shape.queryExtension (display, &eventBase, &errorBase) != 0
           && shape.queryVersion (display, &major, &minor) != 0 && (major > 1 || (major == 1 && minor >= 1));
}

using NextEvent = decltype (juce::X11Symbols::xNextEvent);
NextEvent xlibNextEvent = nullptr;

// JUCE takes every event of its display through here, and handles it once this returns: a press is
// shown to the windows that let the pointer through before JUCE looks for the component under it. JUCE
// holds its X lock meanwhile, which the thread holding it may take again.
int nextEventSeeingPresses (::Display* display, XEvent* event)
{
    const auto result = xlibNextEvent (display, event);
    if (event->type == ButtonPress)
    {
        const juce::Point<int> position { event->xbutton.x_root, event->xbutton.y_root };
        // A window may go, or another come, while one gets out of the way.
        for (auto* instance : std::vector<PointerPassesThrough*> (instances))
            if (std::find (instances.begin(), instances.end(), instance) != instances.end())
                instance->pressComingAt (position);
    }
    return result;
}

// The entry for the next event is routed through ours while any instance exists.
void routeNextEvent (bool throughInstances)
{
    routeX11Entry (&juce::X11Symbols::xNextEvent, &nextEventSeeingPresses, xlibNextEvent, throughInstances);
}
#endif
} // namespace

PointerPassesThrough::PointerPassesThrough (juce::Component& desktopWindow)
    : window (&desktopWindow)
{
    instances.push_back (this);
    desktopWindow.addComponentListener (this);
    letPointerThrough();
}

PointerPassesThrough::~PointerPassesThrough()
{
    if (auto* desktopWindow = window.get())
        desktopWindow->removeComponentListener (this);
    instances.erase (std::remove (instances.begin(), instances.end(), this), instances.end());
#if JUCE_LINUX || JUCE_BSD
    if (instances.empty())
        routeNextEvent (false);
#endif
}

void PointerPassesThrough::pressComingAt (juce::Point<int> physicalScreenPosition)
{
    auto* desktopWindow = window.get();
    auto* peer = desktopWindow != nullptr && desktopWindow->isOnDesktop() ? desktopWindow->getPeer() : nullptr;
    if (peer == nullptr || !desktopWindow->isVisible())
        return;
    // Compared where JUCE itself decides what a window covers: in its windows' own coordinates, which,
    // unlike a component's screen coordinates, the global scale factor does not divide.
    const auto position = juce::Desktop::getInstance().getDisplays().physicalToLogical (physicalScreenPosition);
    if (!peer->getBounds().contains (position))
        return;
    if (onPressedThrough != nullptr)
        onPressedThrough();
    else
        desktopWindow->setVisible (false);
}

void PointerPassesThrough::letPointerThrough()
{
    JUCE_ASSERT_MESSAGE_THREAD
#if JUCE_LINUX || JUCE_BSD
    const auto native = nativeX11WindowOf (window.get());
    if (!native.has_value())
        return;

    // Without the library or the extension (an X server too old for input regions) the window keeps
    // JUCE's behaviour: it takes no presses itself, and X hands them to the desktop.
    const auto& shape = shapeCalls();
    if (!shape.loaded())
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (!displayShapesInput (native->display, shape))
            return;

        // An input region of no rectangles at all: no point of the window takes the pointer.
        shape.combineRectangles (native->display, native->window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        juce::X11Symbols::getInstance()->xFlush (native->display);
    }
    routeNextEvent (true);
#endif
}
} // namespace platform

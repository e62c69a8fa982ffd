#include "x11display/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <initializer_list>

namespace x11display
{
WindowManagerAtoms::WindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;

    for (const auto* name : { "WM_PROTOCOLS",
                              "WM_TAKE_FOCUS",
                              "WM_DELETE_WINDOW",
                              "_NET_WM_PING",
                              "WM_CHANGE_STATE",
                              "WM_STATE",
                              "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_ABOVE",
                              "_XEMBED",
                              "_XEMBED_INFO" })
        XInternAtom (connection, name, False);

    XSync (connection, False);
    display = connection;
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return pixels;

    const auto screenWidth = DisplayWidth (display, DefaultScreen (display));
    const auto screenHeight = DisplayHeight (display, DefaultScreen (display));

    if (x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= screenWidth && y + height <= screenHeight)
    {
        if (XImage* shot = XGetImage (
                display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
        {
            pixels.reserve ((size_t) width * (size_t) height);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    pixels.push_back ((std::uint32_t) XGetPixel (shot, column, row) & 0xffffffu);
            XDestroyImage (shot);
        }
    }

    XCloseDisplay (display);
    return pixels;
}

bool clickAt (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool clicked = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor)
                         && XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime)
                         && XTestFakeButtonEvent (display, Button1, True, CurrentTime)
                         && XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return clicked;
}

bool movePointerTo (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool moved = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor)
                       && XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return moved;
}
} // namespace x11display

#include "x11display/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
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

namespace
{
int countMappedBelow (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return -1;

    int mapped = 0;
    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state != IsUnmapped)
            mapped += 1 + std::max (0, countMappedBelow (display, children[i]));
    }
    if (children != nullptr)
        XFree (children);
    return mapped;
}
} // namespace

int countMappedWindowsBelow (unsigned long window)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1;

    // A missing window is an X error; the default handler would end the process.
    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    const int mapped = countMappedBelow (display, (Window) window);
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return mapped;
}

bool exposeWindow (unsigned long window)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    XClearArea (display, (Window) window, 0, 0, 0, 0, True);
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return true;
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
bool sendClickTo (unsigned long window, int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    bool sent = true;
    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        auto& button = event.xbutton;
        button.type = type;
        button.display = display;
        button.window = (Window) window;
        button.root = DefaultRootWindow (display);
        button.time = CurrentTime;
        button.x = x;
        button.y = y;
        button.button = Button1;
        button.state = type == ButtonRelease ? Button1Mask : 0;
        button.same_screen = True;
        const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        sent = XSendEvent (display, (Window) window, False, mask, &event) != 0 && sent;
    }
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return sent;
}
} // namespace x11display

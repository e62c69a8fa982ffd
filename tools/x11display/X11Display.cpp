/*
 * Provides the X11 queries and input actions that tests drive directly. Nearly every action runs
 * through onOwnConnection, which opens a fresh Xlib connection, records it in a shared list, runs
 * the action and closes the connection only after XSync. A process-wide error handler is installed
 * once. It drops errors that arrive on listed connections and passes every other error to the
 * handler that was there before. WindowManagerAtoms keeps its own plain connection for as long as
 * the object lives. FocusThief hands a listed connection to a background thread, which runs until
 * the destructor clears keepGoing and joins it.
 */
#include "x11display/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <random>

namespace x11display
{
WindowManagerAtoms::WindowManagerAtoms()
{
    // XOpenDisplay (nullptr) reads DISPLAY, so this check skips the attempt outright when no
    // display is named.
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // This connection is not added to ownConnections, so any X error it gets goes to whatever
    // handler is currently installed.
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;

    // With only_if_exists set to False, XInternAtom creates each atom that is missing. The
    // returned ids are thrown away, because only the atoms' existence on the server matters.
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

    // The connection is stored only after the server has handled every request, so the destructor
    // closes it only when the constructor got this far.
    XSync (connection, False);
    display = connection;
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    // Null when DISPLAY was unset or the open failed.
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

namespace
{
// The connections onOwnConnection has open. Their errors concern windows that may have just gone
// (another program's, or a view's that closed meanwhile) and are ignored; every other connection's
// errors go on to the handler that was there before, as if ours were not there.
struct OwnConnections
{
    // Guards both open and previousHandler, since the handler may run on any thread that makes an
    // Xlib call.
    std::mutex lock;
    std::vector<Display*> open;
    // Whatever XSetErrorHandler returned at install time; it may be null.
    XErrorHandler previousHandler = nullptr;
};

// A function-local static is built on first use, and C++ makes that initialisation thread-safe, so
// it exists before the handler can ever run.
OwnConnections& ownConnections()
{
    static OwnConnections connections;
    return connections;
}

// Errors are matched by connection pointer. The previous handler is copied under the lock but
// called after the lock is released, so the lock is never held while foreign code runs.
int ignoreErrorsOnOwnConnections (Display* display, XErrorEvent* event)
{
    auto& own = ownConnections();
    XErrorHandler previous = nullptr;
    {
        const std::scoped_lock guard (own.lock);
        if (std::find (own.open.begin(), own.open.end(), display) != own.open.end())
            return 0;
        previous = own.previousHandler;
    }
    // When there was no earlier handler, the error is dropped and the function returns 0.
    return previous != nullptr ? previous (display, event) : 0;
}

// Xlib's handler is the whole process's, and other threads set their own for a moment too (Mesa does,
// as a view's context makes its window): a handler set and put back around each call could put back
// one of theirs and leave it in place. So ours is set once and stays.
void installErrorHandlerOnce()
{
    static std::once_flag installed;
    std::call_once (installed,
                    []
                    {
                        auto& own = ownConnections();
                        const std::scoped_lock guard (own.lock);
                        own.previousHandler = XSetErrorHandler (ignoreErrorsOnOwnConnections);
                    });
}

// A connection whose X errors are ignored: the default handler would end the process over a window that
// has just gone. Null when no display can be opened.
Display* openOwnConnection()
{
    // The handler is installed before the first connection exists, so errors on that connection
    // never reach Xlib's default handler.
    installErrorHandlerOnce();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return nullptr;

    auto& own = ownConnections();
    const std::scoped_lock guard (own.lock);
    // Registration happens before the pointer is returned, so every request the caller sends is
    // already covered by the handler.
    own.open.push_back (display);
    return display;
}

// Waits until the server has carried out what the connection sent, then closes it.
void closeOwnConnection (Display* display)
{
    // This runs before the connection is removed from the list. XSync delivers any pending errors
    // for this connection while it is still listed, so they are ignored rather than passed on. The
    // display must have come from openOwnConnection.
    XSync (display, False);
    auto& own = ownConnections();
    {
        const std::scoped_lock guard (own.lock);
        own.open.erase (std::find (own.open.begin(), own.open.end(), display));
    }
    XCloseDisplay (display);
}

// Runs `action` on a connection of its own and waits until the server has carried out what it sent.
// Answers `withoutDisplay` when no display can be opened.
template <typename Result, typename Action>
Result onOwnConnection (Result withoutDisplay, Action&& action)
{
    // The result is computed before the connection closes and returned afterwards. When no display
    // can be opened, the action is never called.
    Display* display = openOwnConnection();
    if (display == nullptr)
        return withoutDisplay;

    Result result = action (display);
    closeOwnConnection (display);
    return result;
}

bool hasTestExtension (Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Only presence matters here; the event base, error base and version numbers it fills in are
    // unused.
    return XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
}

// Answers false when `window` is gone.
bool collectMappedBelow (Display* display, Window window, std::vector<unsigned long>& mapped)
{
    // Walks the tree depth first and records each mapped child before that child's own subtree. A
    // child that is unmapped, or whose attributes cannot be read, is skipped along with its whole
    // subtree. For example, take a window with mapped child B, which has mapped child C, plus an
    // unmapped child D. The result is [B, C]. The recursive call's return value is ignored because
    // a child that vanished mid-walk simply adds nothing.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return false;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state != IsUnmapped)
        {
            mapped.push_back (children[i]);
            collectMappedBelow (display, children[i], mapped);
        }
    }
    // XQueryTree allocates the child list with Xlib, so XFree releases it. The list is null when
    // there are no children.
    if (children != nullptr)
        XFree (children);
    return true;
}
} // namespace

std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height)
{
    return onOwnConnection (
        std::vector<std::uint32_t>(),
        [&] (Display* display)
        {
            std::vector<std::uint32_t> pixels;
            const auto screenWidth = DisplayWidth (display, DefaultScreen (display));
            const auto screenHeight = DisplayHeight (display, DefaultScreen (display));
            // The rectangle must lie wholly on the screen. On a 1920×1080 screen, x = 1900 with
            // width = 30 gives 1930, which exceeds 1920, so the result is empty and XGetImage is
            // never called.
            if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > screenWidth || y + height > screenHeight)
                return pixels;

            if (XImage* shot = XGetImage (display,
                                          DefaultRootWindow (display),
                                          x,
                                          y,
                                          (unsigned) width,
                                          (unsigned) height,
                                          AllPlanes,
                                          ZPixmap))
            {
                // The product is taken in size_t so that width × height cannot overflow int.
                // Pixels are stored row by row, so pixel (column, row) sits at index row × width +
                // column.
                pixels.reserve ((size_t) width * (size_t) height);
                for (int row = 0; row < height; ++row)
                    for (int column = 0; column < width; ++column)
                        pixels.push_back ((std::uint32_t) XGetPixel (shot, column, row) & 0xffffffu);
                XDestroyImage (shot);
            }
            return pixels;
        });
}

bool clickAt (int x, int y, unsigned int button)
{
    return onOwnConnection (false,
                            [&] (Display* display)
                            {
                                // The && chain stops at the first failure. For example, if the
                                // motion request fails, no press is sent and so no button is left
                                // held.
                                return hasTestExtension (display)
                                       && XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime)
                                       && XTestFakeButtonEvent (display, button, True, CurrentTime)
                                       && XTestFakeButtonEvent (display, button, False, CurrentTime);
                            });
}

int countMappedWindowsBelow (unsigned long window)
{
    const auto mapped = mappedWindowsBelow (window);
    // Returns -1 when the window is gone, which keeps that case distinct from a window that has no
    // mapped descendants.
    return mapped.has_value() ? (int) mapped->size() : -1;
}

std::optional<std::vector<unsigned long>> mappedWindowsBelow (unsigned long window)
{
    return onOwnConnection (std::optional<std::vector<unsigned long>>(),
                            [&] (Display* display) -> std::optional<std::vector<unsigned long>>
                            {
                                std::vector<unsigned long> mapped;
                                // Returns false only when the starting window cannot be queried;
                                // descendants that fail are skipped instead.
                                if (!collectMappedBelow (display, (Window) window, mapped))
                                    return std::nullopt;
                                return mapped;
                            });
}

int inputRegionRectangles (unsigned long window)
{
    return onOwnConnection (-1,
                            [&] (Display* display)
                            {
                                int eventBase = 0, errorBase = 0, count = -1, ordering = 0;
                                if (XShapeQueryExtension (display, &eventBase, &errorBase) == 0)
                                    return -1;
                                // Only the count is needed, so the list is freed at once. A null
                                // list leaves nothing to free.
                                if (auto* rectangles =
                                        XShapeGetRectangles (display, (Window) window, ShapeInput, &count, &ordering))
                                    XFree (rectangles);
                                return count;
                            });
}

std::optional<ScreenArea> windowAreaOnScreen (unsigned long window)
{
    return onOwnConnection (
        std::optional<ScreenArea>(),
        [&] (Display* display) -> std::optional<ScreenArea>
        {
            Window root = 0, child = 0;
            int x = 0, y = 0, rootX = 0, rootY = 0;
            unsigned width = 0, height = 0, border = 0, depth = 0;
            // XGetGeometry gives a position relative to the parent, so the window's origin is
            // translated into root coordinates instead. For a window at (10, 20) inside a parent
            // at (100, 50) on the root, rootX is 110 and rootY is 70.
            if (XGetGeometry (display, (Window) window, &root, &x, &y, &width, &height, &border, &depth) == 0
                || XTranslateCoordinates (display, (Window) window, root, 0, 0, &rootX, &rootY, &child) == 0)
                return std::nullopt;
            return ScreenArea { rootX, rootY, (int) width, (int) height };
        });
}

bool exposeWindow (unsigned long window)
{
    return onOwnConnection (false,
                            [&] (Display* display)
                            {
                                // Width and height of 0 cover the whole window from its origin,
                                // and True makes the server generate Expose events. The function
                                // answers true even for a window that is gone, because that error
                                // is ignored.
                                XClearArea (display, (Window) window, 0, 0, 0, 0, True);
                                return true;
                            });
}

bool nudgeWindowWidth (unsigned long window)
{
    return onOwnConnection (false,
                            [&] (Display* display)
                            {
                                XWindowAttributes attributes {};
                                if (XGetWindowAttributes (display, (Window) window, &attributes) == 0)
                                    return false;
                                const auto width = (unsigned int) attributes.width;
                                const auto height = (unsigned int) attributes.height;
                                // Both resizes are queued back to back, and XSync waits until the
                                // server has applied both. width + 1 is always at least 1.
                                XResizeWindow (display, (Window) window, width + 1, height);
                                XResizeWindow (display, (Window) window, width, height);
                                XSync (display, False);
                                return true;
                            });
}

bool movePointerTo (int x, int y)
{
    return onOwnConnection (false,
                            [&] (Display* display) {
                                return hasTestExtension (display)
                                       && XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
                            });
}

bool sendClickTo (unsigned long window, int x, int y)
{
    return onOwnConnection (false,
                            [&] (Display* display)
                            {
                                // XSendEvent is evaluated before && sent, so a failed press still
                                // lets the release go out; the result is true only if both sends
                                // succeed.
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
                                    // The state field holds the buttons that were down before the
                                    // event: none at the press, button 1 at the release.
                                    button.state = type == ButtonRelease ? Button1Mask : 0;
                                    button.same_screen = True;
                                    // With propagate set to False, the event reaches only the
                                    // clients that selected this mask on the window itself.
                                    const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
                                    sent = XSendEvent (display, (Window) window, False, mask, &event) != 0 && sent;
                                }
                                return sent;
                            });
}

bool overrideRedirectWindowCovers (int x, int y)
{
    return onOwnConnection (
        false,
        [&] (Display* display)
        {
            // Only direct children of the root are checked, and their attribute x and y are
            // already in root coordinates. The border is not counted. For example, a menu at (100,
            // 200) sized 50×20 covers (149, 219) but not (150, 219). The loop stops at the first
            // window that covers the point.
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return false;

            bool covered = false;
            for (unsigned int i = 0; i < count && !covered; ++i)
            {
                XWindowAttributes a {};
                covered = XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable
                          && a.override_redirect && x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height;
            }
            if (children != nullptr)
                XFree (children);
            return covered;
        });
}

FocusThief::FocusThief()
{
    // The thread starts only when a connection opens. From then on the thread alone uses that
    // connection and closes it when it ends.
    if (auto* display = openOwnConnection())
        thread = std::thread ([this, display] { run (display); });
}

FocusThief::~FocusThief()
{
    // The thread sees the cleared flag only at the top of its loop, so join can wait for one full
    // iteration, about 43 ms at most.
    keepGoing = false;
    if (thread.joinable())
        thread.join();
}

void FocusThief::run (void* connection)
{
    auto* display = static_cast<Display*> (connection);
    // A fixed seed makes the delays repeat identically from run to run.
    std::minstd_rand random (12345);
    std::uniform_int_distribution<int> microseconds (0, 3000);

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True; // mapped at once, without waiting for the window manager
    while (keepGoing)
    {
        // An 8×8 window at (5, 5) on the root; override_redirect is the only attribute the value
        // mask passes.
        const auto window = XCreateWindow (display,
                                           DefaultRootWindow (display),
                                           5,
                                           5,
                                           8,
                                           8,
                                           0,
                                           CopyFromParent,
                                           InputOutput,
                                           CopyFromParent,
                                           CWOverrideRedirect,
                                           &attributes);
        XMapWindow (display, window);
        // When this window is destroyed, the focus reverts to PointerRoot. XSync runs before shown
        // is incremented, so shown counts only focus changes that the server has already handled.
        XSetInputFocus (display, window, RevertToPointerRoot, CurrentTime);
        XSync (display, False);
        ++shown;
        // The window lives between 0 and 3 ms before it is destroyed.
        std::this_thread::sleep_for (std::chrono::microseconds (microseconds (random)));
        // This XSync makes sure the window is gone before the pause of 10 to 40 ms (10000 plus 10
        // × 0–3000 µs) begins.
        XDestroyWindow (display, window);
        XSync (display, False);
        // Long enough for the program that lost the focus to take it back with a click now and then.
        std::this_thread::sleep_for (std::chrono::microseconds (10000 + 10 * microseconds (random)));
    }
    // This also removes the connection from the list, so the handler stops ignoring errors for it
    // only after every request on it has been handled.
    closeOwnConnection (display);
}
} // namespace x11display

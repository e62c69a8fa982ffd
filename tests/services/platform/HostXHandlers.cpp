/*
 * Test support for checking how Xlib error handlers are chained: four recognisable handlers record
 * each call and its display in a list guarded by a mutex, and helpers install, restore, identify,
 * count and clear them. ScopedHostHandler installs the host handler for its lifetime and clears
 * the record; setLaterHandler puts a later handler on top and remembers the one it replaced, so
 * laterHandlerHandingOn can pass errors down and takeLaterHandlerAway can restore it. Connection
 * opens a display, and failARequest makes the server report an error by querying a window
 * destroyed just before.
 */
#include "services/platform/HostXHandlers.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace hostx
{
namespace
{
// Handlers run inside Xlib on whichever thread meets the error.
struct Seen
{
    std::mutex lock;
    std::vector<std::pair<Handler, const Display*>> errors;
};

Seen& seen()
{
    // A function-local static is built once, even when handlers first run on several threads.
    static Seen instance;
    return instance;
}

void record (Handler handler, const Display* display)
{
    auto& log = seen();
    const std::scoped_lock guard (log.lock);
    log.errors.emplace_back (handler, display);
}

XErrorHandler foundByHost = nullptr;
XErrorHandler foundByLater = nullptr;

int hostHandler (Display* display, XErrorEvent*)
{
    record (Handler::host, display);
    return 0;
}

int laterHandlerEndingThere (Display* display, XErrorEvent*)
{
    record (Handler::laterEndingThere, display);
    return 0;
}

int laterHandlerHandingOn (Display* display, XErrorEvent* event)
{
    record (Handler::laterHandingOn, display);
    // Requires setLaterHandler to have run first, since it forwards to the handler that call
    // replaced.
    return foundByLater (display, event);
}

int trapHandler (Display* display, XErrorEvent*)
{
    record (Handler::trap, display);
    return 0;
}

XErrorHandler handlerFor (Handler handler)
{
    switch (handler)
    {
        case Handler::host:
            return hostHandler;
        case Handler::laterEndingThere:
            return laterHandlerEndingThere;
        case Handler::laterHandingOn:
            return laterHandlerHandingOn;
        case Handler::trap:
            return trapHandler;
        case Handler::another:
            break;
    }
    return nullptr;
}

Display* displayOf (const void* connection) { return static_cast<Display*> (const_cast<void*> (connection)); }
} // namespace

Handler currentErrorHandler()
{
    // XSetErrorHandler returns the previous handler, so swapping hostHandler in and putting the
    // result straight back reads the current one; anything other than the four gives
    // Handler::another.
    const auto current = XSetErrorHandler (hostHandler);
    XSetErrorHandler (current);
    for (const auto handler : { Handler::host, Handler::laterEndingThere, Handler::laterHandingOn, Handler::trap })
        if (current == handlerFor (handler))
            return handler;
    return Handler::another;
}

ScopedHostHandler::ScopedHostHandler()
{
    foundByHost = XSetErrorHandler (hostHandler);
    clearErrors();
}

ScopedHostHandler::~ScopedHostHandler() { XSetErrorHandler (foundByHost); }

void setLaterHandler (Handler later) { foundByLater = XSetErrorHandler (handlerFor (later)); }

void takeLaterHandlerAway() { XSetErrorHandler (foundByLater); }

int errorsSeenBy (Handler handler, const void* connection)
{
    auto& log = seen();
    const std::scoped_lock guard (log.lock);
    return (int) std::count_if (log.errors.begin(),
                                log.errors.end(),
                                [&] (const auto& error) {
                                    // A null connection counts errors from every display.
                                    return error.first == handler
                                           && (connection == nullptr || error.second == connection);
                                });
}

void clearErrors()
{
    auto& log = seen();
    const std::scoped_lock guard (log.lock);
    log.errors.clear();
}

Connection::Connection()
    : display (XOpenDisplay (nullptr))
{
}

Connection::~Connection()
{
    // XOpenDisplay may have failed and left display null.
    if (display != nullptr)
        XCloseDisplay (displayOf (display));
}

unsigned long Connection::goneWindow() const
{
    auto* connection = displayOf (display);
    // XSync waits until the server has handled both the create and the destroy, so the id returned
    // names a window that no longer exists.
    const auto window = XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (connection, window);
    XSync (connection, False);
    return window;
}

void Connection::failARequest() const
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // The query on the gone window fails on the server, and children is freed only when the call
    // succeeded and returned a list; XSync then handles any pending error before returning.
    if (XQueryTree (displayOf (display), goneWindow(), &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);
    XSync (displayOf (display), False);
}
} // namespace hostx

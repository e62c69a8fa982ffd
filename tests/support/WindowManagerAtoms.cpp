#include "support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace vektest
{
// Opens a separate Xlib connection and interns a fixed list of atom names, passing only_if_exists
// as False so the server creates any that are missing. Without DISPLAY or a reachable server,
// display stays null and nothing happens.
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
                              "_NET_WM_STATE_ABOVE" })
        XInternAtom (connection, name, False);

    // Waits until the server has handled every request sent on this connection.
    XSync (connection, False);
    // Stored only after every step has succeeded, so the destructor closes only a connection that
    // was fully set up.
    display = connection;
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    // The void* field is cast back to the Display* it held.
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
} // namespace vektest

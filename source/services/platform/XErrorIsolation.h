#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// Keeps the X errors of the program's own connection to the display (JUCE's) away from the handlers of
// the process it runs in.
//
// Xlib has one error handler for the whole process. A plug-in is a guest in its host's process, and every
// host built on GTK installs a handler that ends the process on any X error; JUCE installs its own (which
// ignores them) only in a program of its own. Yet the errors of JUCE's connection are the program's own
// business: most name a window of another client that went away between two requests (JUCE's focus check
// walks up from the focused window, which another program may have just destroyed).
//
// While an instance exists, and after the last one until no window of the program is left on the desktop
// (a menu may outlive the editor), a handler of ours comes first. It absorbs the errors of JUCE's
// connection and hands every other connection's errors on, unchanged, to the handler it found. It takes
// the first place again as each instance is created (a handler set after ours is then called after it),
// and gives the place back only where it still holds it: a handler set after ours stays in place.
//
// A lost connection (the server went, or closed the connection, as xkill does to the client of a window)
// stays the process's business, whichever connection it was: Xlib cannot go on with a connection after
// that (its output buffer never drains again; later requests write through null pointers or over the
// heap), and JUCE goes on using its own for as long as it lives. The process's handlers end it, as they
// would on losing a connection of their own, before anything is corrupted.
//
// Message thread only; instances share one handler. In a program of its own (the Standalone), JUCE's
// own handlers stay as they are. Elsewhere than on X11 it does nothing.
class XErrorIsolation
{
public:
    XErrorIsolation();
    ~XErrorIsolation();

    JUCE_DECLARE_NON_COPYABLE (XErrorIsolation)
};
} // namespace platform

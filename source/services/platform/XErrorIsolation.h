#pragma once

namespace platform
{
// Keeps the X errors of the program's own connection to the display (JUCE's) from the process's error
// handler.
//
// Xlib has one error handler for the whole process. A plug-in is a guest in its host's process, and every
// host built on GTK installs a handler that ends the process on any X error; JUCE installs its own (which
// ignores them) only in a program of its own. Yet the errors of JUCE's connection are the program's own
// business: most name a window of another client that went away between two requests (JUCE's focus check
// walks up from the focused window, which another program may have just destroyed; answering a clipboard
// request writes to the requesting client's window).
//
// So JUCE's connection itself takes its errors before Xlib hands them to the process's handler, from the
// first call until the connection closes: the process's handler stays as the host set it, and sees every
// error of the host's own connections as before. One kind of error still goes on: a failed attachment of
// shared memory, which a renderer (Mesa's software one) asks for inside a handler of its own to learn
// whether the display can share memory with it.
//
// A lost connection (the server went, or closed the connection, as xkill does to the client of a window)
// stays the process's business: Xlib cannot go on with a connection after that (its output buffer never
// drains again; later requests write through null pointers or over the heap), and JUCE goes on using its
// own for as long as it lives. The process's handlers end it, as they would on losing a connection of
// their own, before anything is corrupted.
//
// Call on the message thread, or with the message manager locked, before the program opens a window; it
// opens JUCE's connection if need be. Each call after the first is cheap; after JUCE closes its connection
// and opens another, the next call covers the new one. In a program of its own (the Standalone), JUCE's
// handler is left to do as it does. Elsewhere than on X11 it does nothing.
void isolateXErrorsOfJucesConnection();

// An error of JUCE's connection about a resource the connection made itself (a window of the program's):
// absorbed like every other, but a sign of a fault of the program's own rather than of a race with another
// client. The observer is called inside Xlib, on whichever thread met the error, and may not talk to the
// server; null stops the observing. For tests.
struct OwnResourceXError
{
    int code;
    int request;
    unsigned long resource;
};
using OwnResourceXErrorObserver = void (*) (const OwnResourceXError&);
void observeXErrorsAboutOwnResources (OwnResourceXErrorObserver observer);
} // namespace platform

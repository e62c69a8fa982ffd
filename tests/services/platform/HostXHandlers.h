#pragma once

// A stand-in for what a GTK host does with Xlib: its own connections to the display, and the error handlers
// it installs for the whole process, which end the process on any X error (these ones record instead). Kept apart from
// Xlib's headers, whose names clash with JUCE's and gtest's.
namespace hostx
{
// The error handlers a process may install: the host's own, set before the plug-in has a window; one set
// later, that either ends the story there (as GTK 2 sets its handler) or hands on to the handler it found
// (as a GTK 3 error trap does between its push and its pop); and a trap that a library sets for a moment
// around a request it expects may fail.
enum class Handler
{
    host,
    laterEndingThere,
    laterHandingOn,
    trap,
    another
};

// The error handler Xlib calls now.
Handler currentErrorHandler();

// The host's error handler, first from construction on; the handler found is put back on destruction.
class ScopedHostHandler
{
public:
    ScopedHostHandler();
    ~ScopedHostHandler();

    ScopedHostHandler (const ScopedHostHandler&) = delete;
    ScopedHostHandler& operator= (const ScopedHostHandler&) = delete;
};

// Sets a later handler (or a trap) over whatever is first; takeLaterHandlerAway puts back the handler it
// found.
void setLaterHandler (Handler later);
void takeLaterHandlerAway();

// How many errors a handler has been called with on a connection (an Xlib Display*); any connection when
// it is null. clearErrors forgets them all.
int errorsSeenBy (Handler handler, const void* connection = nullptr);
void clearErrors();

// A connection of the host's own.
class Connection
{
public:
    Connection();
    ~Connection();

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    bool isOpen() const { return display != nullptr; }
    const void* get() const { return display; }

    // A window that has just gone, as the host's windows go while the plug-in looks at them.
    unsigned long goneWindow() const;
    // A request that fails: the parents of a window that is gone. Returns once the server has answered.
    void failARequest() const;

private:
    void* display;
};
} // namespace hostx

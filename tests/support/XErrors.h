#pragma once

#include <vector>

namespace vektest
{
// An X error as the server reported it: its code (BadWindow is 3), the major opcode of the request
// that failed (X_QueryTree is 15) and the resource the request named.
struct XError
{
    int code = 0;
    int request = 0;
    unsigned long resource = 0;
};

// Keeps the test binary running through X errors, from main's start to its end. Xlib's default
// handler ends the process on any error, and outside a stand-alone app JUCE installs none. Parallel
// test processes share one display, so a request naming a window of another process can fail through
// no fault of this one: JUCE's focus check walks up from the focused window with XQueryTree, and that
// window may belong to a process that has just destroyed it. The handler is Xlib's, so it covers every
// connection the binary opens, but for those that keep their errors to themselves: x11display's, and
// JUCE's once the plug-in's editor has opened (the plug-in's JUCE's in a hosted bundle likewise). The
// unit tests' main has JUCE's connection report those about the process's own resources here.
//
// Errors about resources the failing connection made itself (the process's own windows) are a fault
// of ours: they are recorded, and a test that ends with one of them unclaimed fails, naming it. Errors
// about other clients' resources are ignored. The connection's loss (an X I/O error) is left to Xlib,
// which ends the process rather than leave it waiting on a dead display.
class XErrorTolerance
{
public:
    XErrorTolerance();
    ~XErrorTolerance();

    XErrorTolerance (const XErrorTolerance&) = delete;
    XErrorTolerance& operator= (const XErrorTolerance&) = delete;
};

// The errors about the process's own resources recorded since the running test began (or since the
// last call), which are then no longer held against the test.
std::vector<XError> takeXErrorsAboutOwnResources();

// Records an error about one of the process's own resources met on a connection whose errors never reach
// Xlib's handler (the plug-in's own, JUCE's, keeps them from it): it is held against the running test as
// those the handler records are. Safe to call inside Xlib, on any thread.
void recordXErrorAboutOwnResource (const XError& error);
} // namespace vektest

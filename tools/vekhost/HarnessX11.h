#pragma once

// Test tooling: what the harness does with its own JUCE's connection to the X display.
namespace vekhost
{
// Installs the X error handler a GTK host installs for the whole process, which ends it on any X error;
// once JUCE's connection is open, and before the plug-in is loaded, as a host does. A GTK host guards its
// own requests that may fail (error traps): here the errors of the harness's own connection stand for
// those and are let through. Every other connection's error ends the process with exit code 1 after
// writing, as GTK does, "The program 'vekhost' received an X Window System error." and the error's
// details to the standard error. Needs a display.
void installFatalXErrorHandler();

// Waits until the server has sent the harness every event it has for it so far, and hands them all to
// JUCE's handler; the calls JUCE posts while handling them wait in its message queue.
void handleWindowEventsSentSoFar();
} // namespace vekhost

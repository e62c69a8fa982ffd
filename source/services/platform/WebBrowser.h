#pragma once

#include <JuceHeader.h>

// Opening a web address in the user's browser. The address usually comes from the network, so it
// is checked here and handed over as one program argument, never through a shell.
namespace platform
{
// True for an https address with a host that holds no whitespace, quotes, backslash, backtick,
// dollar sign or control characters: the only kind of address VEK ever hands to the browser.
bool isSafeWebAddress (const juce::String& address);

// Opens a safe address with the desktop's opener (xdg-open). Returns false, opening nothing, for
// an address that is not safe or when the opener cannot be started; whether the browser then
// shows the page is not known.
bool openInWebBrowser (const juce::String& address);

// Starts a program (looked up on PATH) with the given arguments, without a shell, in a session of
// its own that this process never has to wait for. Returns false when it cannot be started.
bool launchDetached (const juce::StringArray& arguments);
} // namespace platform

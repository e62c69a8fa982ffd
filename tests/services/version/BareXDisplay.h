#pragma once

namespace vektest
{
// On a bare X server (Xvfb without a window manager) the window-manager atoms do not exist, so
// JUCE's first top-level window makes requests with a null atom; outside a stand-alone app JUCE
// installs no X error handler, and Xlib's default handler ends the process. Tests that open a
// window call this first: it installs a handler that ignores X errors, as JUCE's stand-alone
// apps and plug-in hosts do. Does nothing without a display.
void tolerateBareXDisplay();
} // namespace vektest

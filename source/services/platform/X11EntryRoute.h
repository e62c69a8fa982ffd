#pragma once

// For files that ask for JUCE's X headers (JUCE_GUI_BASICS_INCLUDE_XHEADERS) before anything else of
// JUCE is included: only they see JUCE's table of Xlib's entry points.
#include <juce_gui_basics/juce_gui_basics.h>

#include <type_traits>

namespace platform
{
#if JUCE_LINUX || JUCE_BSD
// JUCE calls Xlib through a table of entry points. Routes one entry through a function of ours, keeping
// the entry it replaces in `original` for ours to call on, or puts the original back. Does nothing
// before JUCE has loaded Xlib. Message thread only.
template <typename Function>
void routeX11Entry (Function juce::X11Symbols::*entry,
                    std::type_identity_t<Function> ours,
                    Function& original,
                    bool throughOurs)
{
    auto* x11 = juce::X11Symbols::getInstanceWithoutCreating();
    if (x11 == nullptr)
        return;
    const bool routed = x11->*entry == ours;
    if (throughOurs && !routed)
    {
        original = x11->*entry;
        x11->*entry = ours;
    }
    else if (!throughOurs && routed)
    {
        x11->*entry = original;
    }
}
#endif
} // namespace platform

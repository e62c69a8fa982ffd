#pragma once

// For files that ask for JUCE's X headers (JUCE_GUI_BASICS_INCLUDE_XHEADERS) before anything else of
// JUCE is included: only they see JUCE's table of Xlib's entry points.
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <type_traits>

// What the platform layer takes of JUCE's own X11 internals on Linux.
namespace platform
{
#if JUCE_LINUX || JUCE_BSD
struct NativeX11Window
{
    ::Display* display;
    ::Window window;
};

// The X window of a component on the desktop, with JUCE's own connection to the display; nothing while
// the component has no window or JUCE no display.
inline std::optional<NativeX11Window> nativeX11WindowOf (const juce::Component* component)
{
    auto* peer = component != nullptr && component->isOnDesktop() ? component->getPeer() : nullptr;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return std::nullopt;
    return NativeX11Window { display, (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) };
}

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

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
// Tells the window manager that a desktop window has exactly the size it has, now and after every
// change of that size, so that the manager neither lets the user resize it nor lays it out at another
// size (a tiling manager floats such a window).
//
// On Linux, JUCE writes a window's size hints afresh each time it moves or resizes the window, and
// again when it first paints after a few idle seconds; for a window that is not resizable it drops the
// least and most size it wrote a moment before, leaving the manager free to choose any size. While an
// instance exists, each of those writes for its window carries the size written as both the least and
// the most.
//
// Only for a window this program owns: a plug-in's window inside a host belongs to the host. Message
// thread only. Elsewhere than on X11 it does nothing.
class FixedWindowSize : private juce::ComponentListener
{
public:
    explicit FixedWindowSize (juce::Component& desktopWindow);
    ~FixedWindowSize() override;

    bool isFor (const juce::Component& desktopWindow) const noexcept { return window.get() == &desktopWindow; }

private:
    // The component gets a new native window, or loses it.
    void componentParentHierarchyChanged (juce::Component&) override { holdNativeWindow(); }

    void holdNativeWindow();
    void release();

    juce::WeakReference<juce::Component> window;
    unsigned long heldNativeWindow = 0;

    JUCE_DECLARE_NON_COPYABLE (FixedWindowSize)
};
} // namespace platform

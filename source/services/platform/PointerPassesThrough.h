#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace platform
{
// Lets the presses, releases and wheel turns made over a desktop window of the program reach whatever of
// the program lies beneath it, as if the window were not there: for a window shown with
// ComponentPeer::windowIgnoresMouseClicks, such as a value bubble over another control.
//
// On X11, JUCE 7.0.5 only leaves presses out of such a window's event mask, and X then hands them to the
// window's parent, the desktop's root window. Each native window the component gets is given an empty
// input region instead, so that X hands the press to the program's window beneath. JUCE itself would
// still take the point for covered by the shown window (on Linux it counts every shown window of the
// program above another as covering it) and let the press reach no component; so a press about to be
// handled at a point of the shown window first hides it: through onPressedThrough, the owner's way, or
// else plainly. Message thread only. Elsewhere than on X11 it does nothing.
class PointerPassesThrough : private juce::ComponentListener
{
public:
    explicit PointerPassesThrough (juce::Component& desktopWindow);
    ~PointerPassesThrough() override;

    // A press at a point of the screen, in physical pixels, that JUCE is about to handle.
    void pressComingAt (juce::Point<int> physicalScreenPosition);

    // Hides the window the owner's way when a press made over it is about to reach what lies beneath.
    std::function<void()> onPressedThrough;

private:
    // The component gets a new native window, or loses it.
    void componentParentHierarchyChanged (juce::Component&) override { letPointerThrough(); }

    void letPointerThrough();

    juce::WeakReference<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (PointerPassesThrough)
};
} // namespace platform

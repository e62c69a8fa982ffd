#pragma once

#include <JuceHeader.h>

#include <functional>

// Tells a continuously rendering view whether anything of it can be seen: it is showing in a window
// that is not minimised, some of it is not covered by opaque components drawn over it, and that part
// lies on a screen. Frames drawn for a view nobody can see are wasted processor time.
//
// Watches the view's moves and visibility (and its parents'), and looks again four times a second while
// the view is showing, since a component laid over it or a window minimised sends the view nothing.
class ViewExposure : private juce::ComponentMovementWatcher, private juce::Timer
{
public:
    static constexpr int checkIntervalMs = 250;

    // Calls `onChange` on the message thread with the first answer, given at once, and whenever the
    // answer changes: a view first shown covered, minimised or off every screen is told so.
    ViewExposure (juce::Component& view, std::function<void (bool exposed)> onChange);
    ~ViewExposure() override;

    bool isExposed() const noexcept { return exposed; }

    // Message thread: the answer for `view` now.
    static bool isViewExposed (const juce::Component& view);

    // Looks again at once (also what the timer does).
    void update();

private:
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void timerCallback() override { update(); }

    juce::Component& view;
    std::function<void (bool)> onChange;
    bool exposed = false;
    bool answered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewExposure)
};

#pragma once

#include <JuceHeader.h>

// The tick shared by the animated views and the source buttons: every 33 ms from construction until
// stopped or destroyed. A derived class may stop and restart it with the usual juce::Timer calls.
class StaggeredTimer : public juce::Timer
{
public:
    static constexpr int intervalMs = 33;

    // The argument is kept for callers that pass a rate; the period is always 33 ms.
    explicit StaggeredTimer (int /*unused*/ = 0) { startTimer (intervalMs); }
    ~StaggeredTimer() override { stopTimer(); }

    virtual void onTimerTick() = 0;

    // Whether the component and all its parents are visible up to a window on the desktop: the
    // per-tick test of the ticking views. Unlike juce::Component::isShowing it never asks the window
    // system whether the window is minimised, a round trip to the display server on every call that
    // cost more than the ticks themselves; a minimised window keeps ticking, and the ticks of views
    // whose picture did not change repaint nothing.
    static bool isOnScreen (const juce::Component& component)
    {
        for (auto* c = &component;; c = c->getParentComponent())
        {
            if (!c->isVisible())
                return false;
            if (c->getParentComponent() == nullptr)
                return c->isOnDesktop();
        }
    }

private:
    void timerCallback() final { onTimerTick(); }
};

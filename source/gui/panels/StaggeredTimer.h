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

private:
    void timerCallback() final { onTimerTick(); }
};

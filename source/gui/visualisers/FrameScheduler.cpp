/*
 * Turns exposure and the limiter's verdict into one frame source on the message thread; the render
 * thread reports pacing, and apply switches repainting and the request timer and numbers each
 * continuous run.
 */
#include "gui/visualisers/FrameScheduler.h"

FrameScheduler::FrameScheduler (juce::OpenGLContext& contextToSchedule)
    : context (contextToSchedule)
{
    // Nothing renders until apply picks a mode.
    context.setContinuousRepainting (false);
}

FrameScheduler::~FrameScheduler()
{
    cancelPendingUpdate();
    stopTimer();
}

FrameScheduler::Mode FrameScheduler::modeFor (bool isExposed, FrameLimiter::Pacing pacing) noexcept
{
    if (!isExposed)
        return Mode::none;
    return pacing == FrameLimiter::Pacing::limited ? Mode::requested : Mode::continuous;
}

void FrameScheduler::setExposed (bool isExposed)
{
    exposed = isExposed;
    apply();
}

void FrameScheduler::pacingIs (FrameLimiter::Pacing pacing)
{
    // exchange returns the old value, so the per-frame calls with unchanged pacing post nothing.
    if (learntPacing.exchange (pacing) != pacing)
        triggerAsyncUpdate();
}

void FrameScheduler::apply()
{
    const auto next = modeFor (exposed, learntPacing.load());
    if (next == mode)
        return;

    mode = next;
    // The run ends before the frames stop coming back to back, and starts only once they do.
    run.store (0, std::memory_order_release);
    context.setContinuousRepainting (mode == Mode::continuous);
    if (mode == Mode::requested)
        startTimer (requestIntervalMs);
    else
        stopTimer();

    // Each continuous start gets a fresh number: shown, hidden, shown again gives run 1, 0, 2, so
    // the first frame after 2 starts sees a number unlike the last one it saw.
    if (mode == Mode::continuous)
        run.store (++runsStarted, std::memory_order_release);
}

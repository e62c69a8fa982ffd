#pragma once

#include "gui/visualisers/FrameLimiter.h"

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>

// Where an OpenGL view that would render continuously gets its frames from:
// - nowhere while nobody can see it (ViewExposure);
// - back to back from JUCE's render loop (continuous repainting) while it learns whether the driver
//   paces its swaps, and from then on where it does;
// - from requests, at most 60 a second, where it does not.
//
// The requests come from a message-thread timer, never from a wait on the render thread: JUCE draws
// every context of the process on one render thread and holds its render lock through each pass, so
// a wait there would hold up every other view's frame, and a detach on the message thread, by up to a
// frame. Nor from a thread of our own: OpenGLContext::triggerRepaint looks up the context's cached image,
// which JUCE deletes on the message thread when the view is hidden or leaves its window.
class FrameScheduler : private juce::Timer, private juce::AsyncUpdater
{
public:
    enum class Mode
    {
        none,
        continuous,
        requested
    };

    // 1/60 s in the whole milliseconds of the message thread's timers, rounded up: never more than 60
    // frames a second.
    static constexpr int requestIntervalMs = 17;
    static_assert (1000.0 / requestIntervalMs <= 60.0);

    explicit FrameScheduler (juce::OpenGLContext& context);
    ~FrameScheduler() override;

    static Mode modeFor (bool exposed, FrameLimiter::Pacing pacing) noexcept;

    // Message thread.
    void setExposed (bool isExposed);
    Mode getMode() const noexcept { return mode; }

    // Render thread, after each frame and on a new context: what the view's limiter knows so far. A
    // change reaches the message thread asynchronously.
    void pacingIs (FrameLimiter::Pacing pacing);

    // Render thread: a number that stays the same while frames come back to back, 0 while they do not;
    // a frame that sees another number than the previous one did does not follow it back to back.
    std::uint32_t continuousRun() const noexcept { return run.load (std::memory_order_acquire); }

private:
    void handleAsyncUpdate() override { apply(); }
    void timerCallback() override { context.triggerRepaint(); }
    void apply();

    juce::OpenGLContext& context;
    bool exposed = false;
    Mode mode = Mode::none;
    std::uint32_t runsStarted = 0;
    std::atomic<FrameLimiter::Pacing> learntPacing { FrameLimiter::Pacing::learning };
    std::atomic<std::uint32_t> run { 0 };

    JUCE_DECLARE_NON_COPYABLE (FrameScheduler)
};

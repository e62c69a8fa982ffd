#include "gui/visualisers/FrameLimiter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// JUCE's render loop on a fake clock, drawing frames back to back: each frame of this view draws for
// `drawMs` and swaps for `swapMs`; then the process's other views draw for `othersMs` in all and swap
// as long as this view does. A paced driver's swap instead returns at the next vertical blank of a
// `refreshHz` display. Feeds the limiter until it has decided, or for `frames` frames.
struct RenderLoop
{
    double drawMs = 2.0;
    double swapMs = 0.3;
    double refreshHz = 0.0; // 0: swaps are not paced
    double othersMs = 0.0; // 0: no other view draws

    void run (FrameLimiter& limiter, int frames = 1000) const
    {
        double now = 0.0;
        for (int i = 0; i < frames && limiter.isLearning(); ++i)
        {
            const double start = now;
            now += drawMs;
            limiter.frameDrawn (start, now, othersMs);
            now = swapped (now + swapMs);
            if (othersMs > 0.0)
                now = swapped (now + othersMs + swapMs);
        }
    }

    double swapped (double now) const
    {
        if (refreshHz <= 0.0)
            return now;
        const double period = 1000.0 / refreshHz;
        return (std::floor (now / period) + 1.0) * period;
    }
};
} // namespace

TEST (FrameLimiter, TellsPacedSwapsFromUnpacedOnesWhateverTheOtherViewsDrawBetween)
{
    const struct
    {
        const char* name;
        RenderLoop loop;
        FrameLimiter::Pacing pacing;
    } table[] = {
        { "software, fast", { 2.0, 0.3, 0.0 }, FrameLimiter::Pacing::limited },
        { "software, a frame costs most of the budget", { 12.0, 1.0, 0.0 }, FrameLimiter::Pacing::limited },
        { "software, slower than the display", { 25.0, 1.0, 0.0 }, FrameLimiter::Pacing::limited },
        { "software, another instance's pad between its frames",
          { 3.0, 0.3, 0.0, 3.0 },
          FrameLimiter::Pacing::limited },
        { "software, three other pads between its frames", { 3.0, 0.3, 0.0, 9.0 }, FrameLimiter::Pacing::limited },
        { "GPU at 60 Hz", { 1.0, 0.2, 60.0 }, FrameLimiter::Pacing::byDriver },
        { "GPU at 144 Hz", { 1.0, 0.2, 144.0 }, FrameLimiter::Pacing::byDriver },
        { "GPU at 240 Hz", { 0.5, 0.1, 240.0 }, FrameLimiter::Pacing::byDriver },
        { "GPU at 60 Hz, another instance's pad between its frames",
          { 1.0, 0.2, 60.0, 1.0 },
          FrameLimiter::Pacing::byDriver },
    };

    for (const auto& row : table)
    {
        FrameLimiter limiter;
        row.loop.run (limiter);
        EXPECT_EQ (limiter.getPacing(), row.pacing) << row.name;
    }
}

TEST (FrameLimiter, LearnsOnlyFromFramesThatFollowBackToBack)
{
    // Frames requested 17 ms apart, each taking 1 ms, look like swaps waiting for the display: the
    // caller says that they do not follow back to back, and they teach nothing.
    FrameLimiter limiter;
    double now = 0.0;
    for (int i = 0; i < 10 * FrameLimiter::framesToLearnFrom; ++i, now += 17.0)
    {
        limiter.framesInterrupted();
        limiter.frameDrawn (now, now + 1.0);
    }
    EXPECT_TRUE (limiter.isLearning());

    RenderLoop software;
    software.run (limiter, FrameLimiter::framesToLearnFrom + 1);
    EXPECT_EQ (limiter.getPacing(), FrameLimiter::Pacing::limited);
}

TEST (FrameLimiter, ANewContextLearnsItsPacingAgain)
{
    FrameLimiter limiter;
    RenderLoop software;
    software.run (limiter);
    ASSERT_EQ (limiter.getPacing(), FrameLimiter::Pacing::limited);

    limiter.reset();
    EXPECT_TRUE (limiter.isLearning());

    RenderLoop gpu { 1.0, 0.2, 60.0 };
    gpu.run (limiter);
    EXPECT_EQ (limiter.getPacing(), FrameLimiter::Pacing::byDriver);
}

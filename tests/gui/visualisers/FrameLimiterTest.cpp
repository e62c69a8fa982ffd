#include "gui/visualisers/FrameLimiter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A render loop on a fake clock: each frame waits as the limiter says, draws for `drawMs`, then spends
// `outsideMs` outside the frame (the swap and the other views). A paced driver's swap instead returns
// at the next vertical blank of a `refreshHz` display. Returns the frames drawn in the second that
// follows the learning frames.
struct RenderLoop
{
    double drawMs = 2.0;
    double outsideMs = 0.3;
    double refreshHz = 0.0; // 0: swaps are not paced

    int framesInOneSecondAfterLearning (FrameLimiter& limiter) const
    {
        double now = 0.0, secondStart = -1.0;
        int frames = 0;
        for (int i = 0; i < 100000; ++i)
        {
            now += limiter.delayBeforeFrame (now);
            const double start = now;
            now += drawMs;
            limiter.frameDrawn (start, now);

            if (secondStart < 0.0 && !limiter.isLearning())
                secondStart = now;
            else if (secondStart >= 0.0 && start < secondStart + 1000.0)
                ++frames;
            else if (secondStart >= 0.0)
                break;

            now += outsideMs;
            if (refreshHz > 0.0)
            {
                const double period = 1000.0 / refreshHz;
                now = (std::floor (now / period) + 1.0) * period;
            }
        }
        return frames;
    }
};
} // namespace

TEST (FrameLimiter, UnpacedSwapsAreHeldToSixtyFramesAndPacedOnesRenderAsBefore)
{
    const struct
    {
        const char* name;
        RenderLoop loop;
        FrameLimiter::Pacing pacing;
        int minFrames, maxFrames;
    } table[] = {
        { "software, fast", { 2.0, 0.3, 0.0 }, FrameLimiter::Pacing::limited, 59, 60 },
        { "software, a frame costs most of the budget", { 12.0, 1.0, 0.0 }, FrameLimiter::Pacing::limited, 59, 60 },
        { "software, slower than the display", { 25.0, 1.0, 0.0 }, FrameLimiter::Pacing::limited, 38, 39 },
        { "GPU at 60 Hz", { 1.0, 0.2, 60.0 }, FrameLimiter::Pacing::byDriver, 59, 61 },
        { "GPU at 144 Hz", { 1.0, 0.2, 144.0 }, FrameLimiter::Pacing::byDriver, 143, 145 },
        { "GPU at 240 Hz", { 0.5, 0.1, 240.0 }, FrameLimiter::Pacing::byDriver, 239, 241 },
    };

    for (const auto& row : table)
    {
        FrameLimiter limiter;
        const auto frames = row.loop.framesInOneSecondAfterLearning (limiter);
        EXPECT_EQ (limiter.getPacing(), row.pacing) << row.name;
        EXPECT_GE (frames, row.minFrames) << row.name;
        EXPECT_LE (frames, row.maxFrames) << row.name;
    }
}

TEST (FrameLimiter, DrawsAtFullSpeedWhileLearningAndWaitsOnlyForTheRestOfTheInterval)
{
    FrameLimiter limiter;
    double now = 0.0;
    for (int i = 0; i <= FrameLimiter::framesToLearnFrom; ++i)
    {
        EXPECT_EQ (limiter.delayBeforeFrame (now), 0.0) << i;
        limiter.frameDrawn (now, now + 1.0);
        now += 1.2;
    }
    ASSERT_FALSE (limiter.isLearning());
    ASSERT_EQ (limiter.getPacing(), FrameLimiter::Pacing::limited);

    // The previous frame began 1.2 ms before `now` (and 1.0 ms of drawing): wait out the interval.
    limiter.frameDrawn (now, now + 1.0);
    EXPECT_NEAR (limiter.delayBeforeFrame (now + 1.2), FrameLimiter::minimumIntervalMs - 1.2, 1.0e-9);
    // A frame that is already late draws at once.
    EXPECT_EQ (limiter.delayBeforeFrame (now + 40.0), 0.0);
}

TEST (FrameLimiter, ANewContextLearnsItsPacingAgain)
{
    FrameLimiter limiter;
    RenderLoop software;
    software.framesInOneSecondAfterLearning (limiter);
    ASSERT_EQ (limiter.getPacing(), FrameLimiter::Pacing::limited);

    limiter.reset();
    EXPECT_TRUE (limiter.isLearning());
    EXPECT_EQ (limiter.delayBeforeFrame (1.0e6), 0.0);

    RenderLoop gpu { 1.0, 0.2, 60.0 };
    gpu.framesInOneSecondAfterLearning (limiter);
    EXPECT_EQ (limiter.getPacing(), FrameLimiter::Pacing::byDriver);
}

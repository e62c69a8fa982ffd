#include "gui/visualisers/FrameScheduler.h"
#include "gui/visualisers/VisualiserTestSupport.h"

#include <gtest/gtest.h>

using Mode = FrameScheduler::Mode;
using Pacing = FrameLimiter::Pacing;

TEST (FrameScheduler, FramesComeOnlyWhileSeenBackToBackOrOnRequestWhereSwapsAreNotPaced)
{
    juce::OpenGLContext context;
    FrameScheduler scheduler (context);
    EXPECT_EQ (scheduler.getMode(), Mode::none);
    EXPECT_EQ (scheduler.continuousRun(), 0u);

    scheduler.setExposed (true);
    EXPECT_EQ (scheduler.getMode(), Mode::continuous);
    const auto learningRun = scheduler.continuousRun();
    EXPECT_NE (learningRun, 0u);

    // The render thread's verdict arrives on the message thread by itself.
    scheduler.pacingIs (Pacing::limited);
    EXPECT_TRUE (vistest::pumpUntil ([&] { return scheduler.getMode() == Mode::requested; }));
    EXPECT_EQ (scheduler.continuousRun(), 0u);

    scheduler.setExposed (false);
    EXPECT_EQ (scheduler.getMode(), Mode::none);
    scheduler.setExposed (true);
    EXPECT_EQ (scheduler.getMode(), Mode::requested);

    // A new context learns again, back to back, in a run of frames of its own.
    scheduler.pacingIs (Pacing::learning);
    EXPECT_TRUE (vistest::pumpUntil ([&] { return scheduler.getMode() == Mode::continuous; }));
    EXPECT_NE (scheduler.continuousRun(), 0u);
    EXPECT_NE (scheduler.continuousRun(), learningRun);

    // Where the driver paces the swaps, frames stay back to back whenever the view is seen.
    scheduler.pacingIs (Pacing::byDriver);
    scheduler.setExposed (false);
    EXPECT_EQ (scheduler.getMode(), Mode::none);
    scheduler.setExposed (true);
    EXPECT_EQ (scheduler.getMode(), Mode::continuous);
}

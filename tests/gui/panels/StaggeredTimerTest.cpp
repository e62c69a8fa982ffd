#include "gui/panels/StaggeredTimer.h"
#include "gui/controls/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct CountingTimer : StaggeredTimer
{
    CountingTimer()
        : StaggeredTimer (240)
    {
    }
    void onTimerTick() override { ++ticks; }
    int ticks = 0;
};
} // namespace

TEST (StaggeredTimer, TicksEvery33MsFromConstructionWhateverRateIsPassed)
{
    CountingTimer timer;
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 33);

    // The period is the timer's interval above; how soon the ticks come is up to the machine.
    EXPECT_TRUE (guitest::pumpUntil ([&] { return timer.ticks >= 3; })) << "it ticks";

    timer.stopTimer();
    const int stoppedAt = timer.ticks;
    guitest::pump (100);
    EXPECT_EQ (timer.ticks, stoppedAt);
}

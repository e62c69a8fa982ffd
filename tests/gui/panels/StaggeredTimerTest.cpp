#include "gui/panels/StaggeredTimer.h"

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

    const auto start = juce::Time::getMillisecondCounter();
    while (timer.ticks < 3 && juce::Time::getMillisecondCounter() - start < 2000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_GE (timer.ticks, 3);
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 3 * 33 - 10);

    timer.stopTimer();
    const int stoppedAt = timer.ticks;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (timer.ticks, stoppedAt);
}

#include "services/ThreadSafeLogger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
bool waitUntilDrained (const ThreadSafeLogger& logger, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (logger.getNumPendingMessages() > 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}
} // namespace

TEST (ThreadSafeLogger, ABurstFromSeveralThreadsIsDrained)
{
    ThreadSafeLogger logger;
    logger.startThread (juce::Thread::Priority::background);
    EXPECT_EQ (logger.getThreadName(), "ThreadSafeLogger");

    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back (
            [&logger, w]
            {
                for (int i = 0; i < 1000; ++i)
                    logger.log ("writer " + juce::String (w) + " message " + juce::String (i));
            });

    for (auto& writer : writers)
        writer.join();

    EXPECT_TRUE (waitUntilDrained (logger, std::chrono::seconds (2)));
}

TEST (ThreadSafeLogger, MessagesWaitUntilTheThreadRuns)
{
    ThreadSafeLogger logger;
    for (int i = 0; i < 3; ++i)
        logger.log ("pending " + juce::String (i));
    EXPECT_EQ (logger.getNumPendingMessages(), 3u);

    logger.startThread (juce::Thread::Priority::background);
    EXPECT_TRUE (waitUntilDrained (logger, std::chrono::seconds (2)));
}

// Destruction wakes the thread instead of waiting for its next 100 ms tick, with or without pending text.
TEST (ThreadSafeLogger, DestructionIsPrompt)
{
    constexpr int rounds = 20;
    const auto start = std::chrono::steady_clock::now();

    for (int round = 0; round < rounds; ++round)
    {
        ThreadSafeLogger logger;
        logger.startThread (juce::Thread::Priority::background);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

        if (round % 2 == 0)
            for (int i = 0; i < 100; ++i)
                logger.log ("left behind");
    }

    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT (elapsed, std::chrono::milliseconds (rounds * 50));
}

// The audio thread logs too: the list the thread leaves behind after emptying keeps its reserved room,
// so the next append does not allocate on the caller's thread.
TEST (ThreadSafeLogger, EmptyingKeepsRoomForTheNextMessages)
{
    ThreadSafeLogger logger;
    EXPECT_GE (logger.getPendingCapacity(), ThreadSafeLogger::reservedMessages);

    logger.startThread (juce::Thread::Priority::background);
    for (int round = 0; round < 3; ++round)
    {
        logger.log ("round " + juce::String (round));
        ASSERT_TRUE (waitUntilDrained (logger, std::chrono::seconds (2)));
        EXPECT_GE (logger.getPendingCapacity(), ThreadSafeLogger::reservedMessages) << round;
    }
}

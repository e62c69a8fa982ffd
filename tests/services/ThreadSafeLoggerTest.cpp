#include "services/ThreadSafeLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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

    EXPECT_TRUE (waitUntilDrained (logger, std::chrono::seconds (10)));
}

TEST (ThreadSafeLogger, MessagesWaitUntilTheThreadRuns)
{
    ThreadSafeLogger logger;
    for (int i = 0; i < 3; ++i)
        logger.log ("pending " + juce::String (i));
    EXPECT_EQ (logger.getNumPendingMessages(), 3u);

    logger.startThread (juce::Thread::Priority::background);
    EXPECT_TRUE (waitUntilDrained (logger, std::chrono::seconds (10)));
}

// Destruction wakes the thread instead of waiting for its next tick, with or without pending text. The
// tick here is an hour away, so a destruction finishes at all only if it wakes the thread. One message
// is drained first: the thread has then left its start, where it would see the exit flag without a
// wake-up, and gone back to its wait. The destruction runs beside the test, which stops waiting after a
// generous limit rather than hang (a logger that sleeps out its tick is then left behind).
TEST (ThreadSafeLogger, DestructionWakesTheThread)
{
    constexpr int anHour = 60 * 60 * 1000;

    for (const bool withPendingText : { false, true })
    {
        SCOPED_TRACE (withPendingText ? "pending text" : "nothing pending");
        auto* logger = new ThreadSafeLogger (anHour);
        logger->startThread (juce::Thread::Priority::background);
        logger->log ("first");
        ASSERT_TRUE (waitUntilDrained (*logger, std::chrono::seconds (10)));
        if (withPendingText)
            for (int i = 0; i < 100; ++i)
                logger->log ("left behind");

        const auto destroyed = std::make_shared<std::atomic<bool>> (false);
        std::thread (
            [logger, destroyed]
            {
                delete logger;
                *destroyed = true;
            })
            .detach();

        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (!*destroyed && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_TRUE (*destroyed);
    }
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
        ASSERT_TRUE (waitUntilDrained (logger, std::chrono::seconds (10)));
        EXPECT_GE (logger.getPendingCapacity(), ThreadSafeLogger::reservedMessages) << round;
    }
}

#include "processor/HostCallGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// The test program's main thread is its JUCE message thread.
namespace
{
using clock = std::chrono::steady_clock;

void pumpMessagesUntil (const std::atomic<bool>& done)
{
    const auto giveUp = clock::now() + std::chrono::seconds (20);
    while (!done && clock::now() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}
} // namespace

TEST (HostCallGuard, OnTheMessageThreadThereIsNothingToHold)
{
    // A guard that waited for the message thread here would wait for itself until its patience ran out:
    // returning within half of it shows it waited for nothing, however slow the machine.
    constexpr std::chrono::seconds patience { 60 };
    const auto start = clock::now();
    const HostCallGuard guard (patience);
    EXPECT_TRUE (guard.isSerialised());
    EXPECT_LT (clock::now() - start, patience / 2);
}

TEST (HostCallGuard, AnotherThreadHoldsTheMessageThreadBetweenTwoOfItsMessages)
{
    std::atomic<bool> held { false }, inside { false }, ranWhileHeld { false }, ranAfter { false }, done { false };

    std::thread host (
        [&]
        {
            {
                const HostCallGuard guard;
                held = guard.isSerialised();
                inside = true;
                juce::MessageManager::callAsync (
                    [&]
                    {
                        ranWhileHeld = inside.load();
                        ranAfter = true;
                    });
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
                inside = false;
            }
            done = true;
        });

    pumpMessagesUntil (done);
    host.join();

    const auto giveUp = clock::now() + std::chrono::seconds (5);
    while (!ranAfter && clock::now() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    EXPECT_TRUE (held);
    EXPECT_TRUE (ranAfter) << "the message thread runs again once the guard is gone";
    EXPECT_FALSE (ranWhileHeld) << "a message ran while the host call held the message thread";
}

TEST (HostCallGuard, GivesUpWhenTheMessageThreadWaitsForTheCaller)
{
    // The message thread waits for the host thread, which waits for the message thread: without its
    // patience the guard would never return.
    bool serialised = true;
    const auto start = clock::now();
    std::thread host (
        [&]
        {
            const HostCallGuard guard (std::chrono::milliseconds (200));
            serialised = guard.isSerialised();
        });
    host.join();
    const auto waited = clock::now() - start;

    EXPECT_FALSE (serialised);
    EXPECT_GE (waited, std::chrono::milliseconds (190));
    EXPECT_LT (waited, std::chrono::seconds (30)) << "it gave up instead of waiting for ever";

    // The message it left behind does no harm when the loop runs again, and the next guard holds.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    std::atomic<bool> held { false }, done { false };
    std::thread next (
        [&]
        {
            {
                const HostCallGuard guard;
                held = guard.isSerialised();
            }
            done = true;
        });
    pumpMessagesUntil (done);
    next.join();
    EXPECT_TRUE (held);
}

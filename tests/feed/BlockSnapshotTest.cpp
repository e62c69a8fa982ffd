#include "feed/BlockSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST (BlockSnapshot, ReadsWhatTheLastPublicationWrote)
{
    BlockSnapshot snapshot (3);
    EXPECT_EQ (snapshot.getPublicationCount(), 0u);
    EXPECT_EQ (snapshot.read (1), 0.0f);

    snapshot.beginWrite();
    snapshot.set (0, 1.0f);
    snapshot.set (2, 3.0f);
    snapshot.set (7, 9.0f); // outside the row: ignored
    snapshot.endWrite();

    float copy[4] {};
    EXPECT_EQ (snapshot.readConsistent (0, 4, copy), 1u);
    EXPECT_EQ (copy[0], 1.0f);
    EXPECT_EQ (copy[1], 0.0f);
    EXPECT_EQ (copy[2], 3.0f);
    EXPECT_EQ (copy[3], 0.0f) << "an index past the row reads 0";
    EXPECT_EQ (snapshot.read (-1), 0.0f);
}

// The audio thread publishes blocks whose every value is the block number, as fast as it can; readers
// on two other threads (the message thread and a render thread) must never see two blocks mixed.
TEST (BlockSnapshot, EveryCopyHoldsTheValuesOfOneBlockWhileTheWriterRuns)
{
    constexpr int rowSize = 96;
    BlockSnapshot snapshot (rowSize);
    std::atomic<bool> stop { false };
    std::atomic<int> mixedCopies { 0 };
    std::atomic<int> copiesTaken { 0 };

    std::thread writer (
        [&]
        {
            for (int block = 1; !stop.load (std::memory_order_relaxed); ++block)
            {
                snapshot.beginWrite();
                for (int i = 0; i < rowSize; ++i)
                    snapshot.set (i, (float) block);
                snapshot.endWrite();
            }
        });

    auto reader = [&]
    {
        std::vector<float> copy (rowSize);
        float last = 0.0f;
        for (int n = 0; n < 5000; ++n)
        {
            snapshot.readConsistent (0, rowSize, copy.data());
            for (const float value : copy)
                if (value != copy.front())
                {
                    ++mixedCopies;
                    break;
                }
            if (copy.front() < last)
                ++mixedCopies; // publications never go backwards
            last = copy.front();
            ++copiesTaken;
        }
    };

    // On a loaded machine the writer may not have run yet: the readers start once it has.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (snapshot.getPublicationCount() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();

    std::thread messageThread (reader);
    std::thread renderThread (reader);
    messageThread.join();
    renderThread.join();
    stop = true;
    writer.join();

    EXPECT_EQ (mixedCopies.load(), 0);
    EXPECT_EQ (copiesTaken.load(), 10000);
    EXPECT_GT (snapshot.getPublicationCount(), 0u);
}

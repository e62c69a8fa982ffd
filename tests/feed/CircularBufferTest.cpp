#include "feed/CircularBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
TEST (CircularBuffer, AFullTurnReadsBackTheNewestValuesOldestFirst)
{
    CircularBuffer<float> ring (256);
    EXPECT_EQ (ring.size(), 256);
    EXPECT_EQ (ring.getHistoryValue (0), 0.0f) << "starts zeroed";

    for (int i = 0; i < 256; ++i)
        ring.push ((float) i);
    EXPECT_EQ (ring.getWriteIndex(), 0);

    std::vector<float> history (256);
    ring.copyHistory (history.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (history[(size_t) i], (float) i);

    // Ten more: the ten oldest are overwritten and the history moves on.
    for (int i = 256; i < 266; ++i)
        ring.push ((float) i);
    EXPECT_EQ (ring.getWriteIndex(), 10);
    EXPECT_EQ (ring.getHistoryValue (0), 10.0f);
    EXPECT_EQ (ring.getHistoryValue (255), 265.0f);
}

TEST (CircularBuffer, TheReaderWalksForwardFromTheOldestFrame)
{
    CircularBuffer<OscillatorFrame> frames (4);
    for (int i = 1; i <= 6; ++i)
        frames.push ({ (float) i, -(float) i, 1.0f, 0.5f * (float) i });

    frames.alignReadToWrite();
    EXPECT_EQ (frames.getReadIndex(), 2);
    const std::vector<float> expectedX { 3.0f, 4.0f, 5.0f, 6.0f, 3.0f };
    for (const float x : expectedX)
    {
        const auto frame = frames.readNext();
        EXPECT_EQ (frame.x, x);
        EXPECT_EQ (frame.y, -x);
        EXPECT_EQ (frame.z, 1.0f);
        EXPECT_EQ (frame.w, 0.5f * x);
    }
}

TEST (CircularBuffer, AnEmptyRingIgnoresWritesAndReadsZero)
{
    CircularBuffer<float> ring;
    ring.push (1.0f);
    ring.alignReadToWrite();
    EXPECT_EQ (ring.readNext(), 0.0f);
    EXPECT_EQ (ring.getHistoryValue (3), 0.0f);

    ring.resize (8);
    ring.push (2.0f);
    ring.resize (8);
    EXPECT_EQ (ring.getWriteIndex(), 0) << "resizing restarts both indexes";
    EXPECT_EQ (ring.getValueAt (0), 0.0f) << "and zeroes the values";
}
// The chaos graph and a Lissajous view both follow the oscillator frames: each keeps its own cursor,
// so each gets every frame however their reads interleave.
TEST (CircularBuffer, TwoReadersWithTheirOwnCursorsEachGetEveryFrame)
{
    CircularBuffer<OscillatorFrame> frames (16);
    CircularBuffer<OscillatorFrame>::ReadCursor graph, lissajous;
    frames.alignCursorToWrite (graph);
    frames.alignCursorToWrite (lissajous);

    std::vector<float> seenByGraph, seenByLissajous;
    auto take = [&frames] (auto& cursor, std::vector<float>& seen)
    {
        OscillatorFrame copy[16];
        const int n = frames.readNew (cursor, copy, 16);
        for (int i = 0; i < n; ++i)
            seen.push_back (copy[i].x);
    };

    int next = 0;
    for (const int burst : { 5, 3, 9, 1, 12 })
    {
        for (int i = 0; i < burst; ++i, ++next)
            frames.push ({ (float) next, 0.0f, 1.0f, 0.0f });
        take (graph, seenByGraph);
        if (burst % 2 == 1)
            take (lissajous, seenByLissajous); // reads less often, but never more than a ring behind
    }
    take (lissajous, seenByLissajous);

    std::vector<float> expected;
    for (int i = 0; i < next; ++i)
        expected.push_back ((float) i);
    EXPECT_EQ (seenByGraph, expected);
    EXPECT_EQ (seenByLissajous, expected);

    // The single forward reader of the ring itself is untouched by the cursors.
    EXPECT_EQ (frames.getReadIndex(), 0);
}

TEST (CircularBuffer, AReaderThatFellBehindResumesAtTheOldestHeldValue)
{
    CircularBuffer<float> ring (4);
    CircularBuffer<float>::ReadCursor cursor;
    for (int i = 0; i < 10; ++i)
        ring.push ((float) i);

    // The oldest slot is the next push's, so a reader that fell behind takes the three after it.
    float copy[8] {};
    ASSERT_EQ (ring.readNew (cursor, copy, 8), 3);
    EXPECT_EQ (copy[0], 7.0f);
    EXPECT_EQ (copy[2], 9.0f);
    EXPECT_EQ (ring.readNew (cursor, copy, 8), 0) << "nothing new";

    ring.push (10.0f);
    ring.push (11.0f);
    ASSERT_EQ (ring.readNew (cursor, copy, 1), 1) << "at most what the reader has room for";
    EXPECT_EQ (copy[0], 10.0f);
    ASSERT_EQ (ring.readNew (cursor, copy, 8), 1);
    EXPECT_EQ (copy[0], 11.0f);

    // After a resize the old cursor is ahead of the ring: it starts again from what is held.
    ring.resize (4);
    ring.push (20.0f);
    ASSERT_EQ (ring.readNew (cursor, copy, 8), 1);
    EXPECT_EQ (copy[0], 20.0f);
}

// The audio thread pushes a counter while two views read on their own threads: every value each view
// gets follows the one before it (apart from an overrun, when a view was more than a ring behind).
TEST (CircularBuffer, ConcurrentReadersSeeTheValuesInOrderWithoutStealing)
{
    CircularBuffer<float> ring (4096);
    std::atomic<bool> stop { false };
    constexpr int total = 200000;

    std::thread writer (
        [&]
        {
            for (int i = 1; i <= total; ++i)
                ring.push ((float) i);
            stop = true;
        });

    auto view = [&ring, &stop] (int& outOfOrder, int& received)
    {
        CircularBuffer<float>::ReadCursor cursor;
        std::vector<float> copy (4096);
        float last = 0.0f;
        for (;;)
        {
            const bool finished = stop.load();
            const int n = ring.readNew (cursor, copy.data(), (int) copy.size());
            for (int i = 0; i < n; ++i)
            {
                if (copy[(size_t) i] <= last)
                    ++outOfOrder;
                last = copy[(size_t) i];
            }
            received += n;
            if (finished && n == 0)
                break;
        }
        EXPECT_EQ (last, (float) total) << "the newest value reaches every view";
    };

    int outOfOrderA = 0, outOfOrderB = 0, receivedA = 0, receivedB = 0;
    std::thread a ([&] { view (outOfOrderA, receivedA); });
    std::thread b ([&] { view (outOfOrderB, receivedB); });
    writer.join();
    a.join();
    b.join();

    EXPECT_EQ (outOfOrderA, 0);
    EXPECT_EQ (outOfOrderB, 0);
    EXPECT_GT (receivedA, 0);
    EXPECT_GT (receivedB, 0);
}
} // namespace

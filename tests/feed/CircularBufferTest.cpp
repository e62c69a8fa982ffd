#include "feed/CircularBuffer.h"

#include <gtest/gtest.h>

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
} // namespace

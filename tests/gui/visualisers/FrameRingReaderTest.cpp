/*
 * Tests a reader that walks a ring of oscillator frames. A start call clamps the requested count
 * to what the ring holds and sets where reading begins, either at the oldest frames or at the
 * newest, and each next() then advances. With no ring, or a ring of size zero, every count comes
 * back as 0 and next() yields a zero frame. Each reader keeps its own position in a shared ring.
 */
#include "gui/visualisers/FrameRingReader.h"
#include "gui/visualisers/VisualiserTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Pulls n frames through next(), so the reader's position moves on by n.
std::vector<float> readX (FrameRingReader& reader, int n)
{
    std::vector<float> xs;
    for (int i = 0; i < n; ++i)
        xs.push_back (reader.next().x);
    return xs;
}
} // namespace

TEST (FrameRingReader, ReadsAreBoundedByTheRingAndStartWhereTheDrawsNeed)
{
    auto ring = vistest::makeRing (4);
    for (float x : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f }) // write index ends at 2
        ring->push ({ x, 0.0f, 0.0f, 0.0f });

    FrameRingReader reader (ring.get());
    EXPECT_EQ (reader.startAtOldest (3), 3);
    // The ring of 4 now holds 3 to 6 after six pushes, so the oldest three are 3, 4 and 5.
    EXPECT_EQ (readX (reader, 3), (std::vector<float> { 3.0f, 4.0f, 5.0f }));

    EXPECT_EQ (reader.startAtNewest (2), 2);
    EXPECT_EQ (readX (reader, 2), (std::vector<float> { 5.0f, 6.0f }));

    // More frames asked for than the ring holds (a setting raised after the ring was built):
    // write - count would be negative and the count would run past the end.
    EXPECT_EQ (reader.startAtNewest (1000), 4);
    EXPECT_EQ (readX (reader, 4), (std::vector<float> { 3.0f, 4.0f, 5.0f, 6.0f }));
    EXPECT_EQ (reader.startAtOldest (15000), 4);
    // A negative count clamps to 0 instead of reading backwards.
    EXPECT_EQ (reader.startAtOldest (-3), 0);
}

TEST (FrameRingReader, WithoutARingNothingIsRead)
{
    // A null pointer and a ring of size zero must both count as having no ring.
    for (auto* ring : { static_cast<CircularBuffer<OscillatorFrame>*> (nullptr), vistest::makeRing (0).release() })
    {
        FrameRingReader reader (ring);
        EXPECT_FALSE (reader.hasRing());
        EXPECT_EQ (reader.startAtOldest (10), 0);
        EXPECT_EQ (reader.startAtNewest (10), 0);
        EXPECT_EQ (reader.next().x, 0.0f);
        delete ring;
    }
    EXPECT_FALSE (FrameRingReader::forDisplayOf (nullptr).hasRing());
}

TEST (FrameRingReader, TwoReadersOfOneRingKeepTheirOwnPlace)
{
    auto ring = vistest::makeRing (3, { { 1.0f }, { 2.0f }, { 3.0f } });
    FrameRingReader a (ring.get()), b (ring.get());
    a.startAtOldest (3);
    b.startAtOldest (3);
    EXPECT_EQ (a.next().x, 1.0f);
    EXPECT_EQ (a.next().x, 2.0f);
    // b still starts at 1 after a has read twice, so the read position belongs to the reader and
    // not to the ring.
    EXPECT_EQ (b.next().x, 1.0f);
}

/*
 * Reads display frames through a cursor of its own, clamping every count to the ring's size and
 * wrapping every index into it.
 */
#include "gui/visualisers/FrameRingReader.h"

#include "feed/SharedDataObject.h"

#include <algorithm>

FrameRingReader FrameRingReader::forDisplayOf (SharedDataObject* data) noexcept
{
    return FrameRingReader (data != nullptr ? &data->oscillatorFrames : nullptr);
}

int FrameRingReader::startAtOldest (int count) noexcept
{
    if (!hasRing())
        return 0;

    cursor = wrap (ring->getWriteIndex());
    return bounded (count);
}

int FrameRingReader::startAtNewest (int count) noexcept
{
    if (!hasRing())
        return 0;

    const int n = bounded (count);
    // Size 8, write index 3, count 5: the cursor goes to wrap(-2) = 6, and the five reads take
    // slots 6, 7, 0, 1, 2.
    cursor = wrap (ring->getWriteIndex() - n);
    return n;
}

OscillatorFrame FrameRingReader::next() noexcept
{
    if (!hasRing())
        return {};

    const auto frame = ring->getValueAt (cursor);
    cursor = wrap (cursor + 1);
    return frame;
}

int FrameRingReader::bounded (int count) const noexcept { return std::clamp (count, 0, ringSize()); }

int FrameRingReader::wrap (int index) const noexcept
{
    const int n = ringSize();
    // % keeps the dividend's sign, so -2 % 8 is -2 and adding n gives 6; every caller checks
    // hasRing first, so n is never 0 here.
    index %= n;
    return index < 0 ? index + n : index;
}

#pragma once

#include "feed/CircularBuffer.h"

#include <cstdint>

struct SharedDataObject;

// The views' only door to the display frame ring that the audio thread writes. The reader keeps its
// own cursor, so that two views on the same ring never move each other's place; it is used by one
// drawing thread at a time. Every read is bounded by the ring's real size: the frame-count settings
// may have been raised after the ring was built.
class FrameRingReader
{
public:
    using Ring = CircularBuffer<OscillatorFrame>;

    explicit FrameRingReader (Ring* ringToRead = nullptr) noexcept
        : ring (ringToRead)
    {
    }

    // The display ring of a processor's shared data (null data gives a reader without a ring).
    static FrameRingReader forDisplayOf (SharedDataObject* data) noexcept;

    bool hasRing() const noexcept { return ring != nullptr && ring->size() > 0; }
    int ringSize() const noexcept { return ring != nullptr ? ring->size() : 0; }

    // Places the cursor on the oldest frame; returns how many of `count` frames can be read
    // (never more than the ring holds).
    int startAtOldest (int count) noexcept;

    // Places the cursor so that `count` reads end with the newest frame; returns the bounded count.
    int startAtNewest (int count) noexcept;

    // The frame under the cursor, then advances it (wrapping).
    OscillatorFrame next() noexcept;

    // How many frames the ring has been given so far: the picture can only have changed when this has.
    std::uint64_t framesWritten() const noexcept { return ring != nullptr ? ring->getTotalWritten() : 0; }

private:
    int bounded (int count) const noexcept;
    int wrap (int index) const noexcept;

    Ring* ring = nullptr;
    int cursor = 0;
};

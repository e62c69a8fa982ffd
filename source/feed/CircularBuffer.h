#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

// One state of the followed oscillator as the chaos graph and the Lissajous views draw it.
struct OscillatorFrame
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

namespace circular_buffer_detail
{
// A ring is written by the audio thread and read by the editor without a lock, so every element is
// stored as relaxed atomics: a reader may see a stale or half-updated frame, never a torn float.
template <typename T>
struct Slot
{
    std::atomic<T> value { T {} };

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (const T& v) noexcept { value.store (v, std::memory_order_relaxed); }
};

template <>
struct Slot<OscillatorFrame>
{
    std::atomic<float> x { 0.0f }, y { 0.0f }, z { 0.0f }, w { 0.0f };

    OscillatorFrame load() const noexcept
    {
        return { x.load (std::memory_order_relaxed),
                 y.load (std::memory_order_relaxed),
                 z.load (std::memory_order_relaxed),
                 w.load (std::memory_order_relaxed) };
    }

    void store (const OscillatorFrame& f) noexcept
    {
        x.store (f.x, std::memory_order_relaxed);
        y.store (f.y, std::memory_order_relaxed);
        z.store (f.z, std::memory_order_relaxed);
        w.store (f.w, std::memory_order_relaxed);
    }
};
} // namespace circular_buffer_detail

// Fixed-capacity ring with one writer (the audio thread) and any number of readers (editor views,
// OpenGL render threads). The ring's own read index serves one forward reader; every further reader
// keeps its own ReadCursor and takes the values written since its last read with readNew(), so two
// views of the same ring each get every value instead of stealing each other's.
// Only resize() allocates; it is called at construction, before either side runs.
template <typename T>
class CircularBuffer
{
public:
    // One reader's position: the count of values the ring had been given when the reader last read.
    // Owned by the reader; the ring never touches it.
    struct ReadCursor
    {
        std::uint64_t next = 0;
    };

    CircularBuffer() = default;
    explicit CircularBuffer (int capacity) { resize (capacity); }

    CircularBuffer (const CircularBuffer&) = delete;
    CircularBuffer& operator= (const CircularBuffer&) = delete;

    // New values are zero; both indexes return to 0.
    void resize (int capacity)
    {
        capacity = capacity > 0 ? capacity : 0;
        buffer = capacity > 0 ? std::make_unique<circular_buffer_detail::Slot<T>[]> ((size_t) capacity) : nullptr;
        numSlots = capacity;
        readIndex.store (0, std::memory_order_relaxed);
        writeIndex.store (0, std::memory_order_relaxed);
        totalWritten.store (0, std::memory_order_relaxed);
    }

    int size() const noexcept { return numSlots; }

    // Writer side: stores at the write index, which then points at the oldest value.
    void push (const T& value) noexcept
    {
        if (numSlots <= 0)
            return;

        const int index = writeIndex.load (std::memory_order_relaxed);
        buffer[(size_t) index].store (value);
        writeIndex.store (wrap (index + 1), std::memory_order_release);
        totalWritten.store (totalWritten.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // How many values were pushed since the last resize (it never wraps in practice).
    std::uint64_t getTotalWritten() const noexcept { return totalWritten.load (std::memory_order_acquire); }

    // Reader side, per reader: the next readNew() returns only values pushed after this call.
    void alignCursorToWrite (ReadCursor& cursor) const noexcept { cursor.next = getTotalWritten(); }

    // Copies the values pushed since the cursor's last read, oldest first, into dest (at most maxValues
    // of them) and moves the cursor past them. A reader that fell size() - 1 or more values behind
    // resumes at the oldest value the next push cannot overwrite; values the writer overwrote while they were copied
    // are left out. Returns the number of values copied.
    int readNew (ReadCursor& cursor, T* dest, int maxValues) const noexcept
    {
        if (numSlots <= 0 || maxValues <= 0)
            return 0;

        const std::uint64_t written = getTotalWritten();
        // The oldest value's slot is the one the next push overwrites: a reader starts after it.
        const std::uint64_t oldestHeld =
            written >= (std::uint64_t) numSlots ? written - (std::uint64_t) numSlots + 1 : 0;
        // A cursor ahead of the ring belongs to the time before a resize: start again from what is held.
        const std::uint64_t start = cursor.next > written ? oldestHeld : std::max (cursor.next, oldestHeld);
        const int count = (int) std::min<std::uint64_t> (written - start, (std::uint64_t) maxValues);

        for (int i = 0; i < count; ++i)
            dest[i] = buffer[(size_t) ((start + (std::uint64_t) i) % (std::uint64_t) numSlots)].load();

        // Values the writer lapped during the copy are dropped from the front, so a reader never sees
        // a newer value before an older one. The slot being written right now counts as lapped.
        const std::uint64_t writtenAfter = getTotalWritten();
        const std::uint64_t firstIntact =
            writtenAfter >= (std::uint64_t) numSlots ? writtenAfter - (std::uint64_t) numSlots + 1 : 0;
        int dropped = 0;
        if (start < firstIntact)
        {
            dropped = (int) std::min<std::uint64_t> (firstIntact - start, (std::uint64_t) count);
            std::copy (dest + dropped, dest + count, dest);
        }

        cursor.next = start + (std::uint64_t) count;
        return count - dropped;
    }

    // Reader side: the next readNext() returns the oldest value.
    void alignReadToWrite() noexcept
    {
        readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_relaxed);
    }

    T readNext() noexcept
    {
        if (numSlots <= 0)
            return T {};

        const int index = readIndex.load (std::memory_order_relaxed);
        readIndex.store (wrap (index + 1), std::memory_order_relaxed);
        return buffer[(size_t) index].load();
    }

    // Value i of the history, oldest first (i = 0 is the oldest, size() - 1 the newest).
    T getHistoryValue (int i) const noexcept
    {
        if (numSlots <= 0)
            return T {};

        return buffer[(size_t) wrap (writeIndex.load (std::memory_order_acquire) + wrap (i))].load();
    }

    // Copies the whole history, oldest first, into dest (which holds size() values); no index changes.
    void copyHistory (T* dest) const noexcept
    {
        const int start = writeIndex.load (std::memory_order_acquire);
        for (int i = 0; i < numSlots; ++i)
            dest[i] = buffer[(size_t) wrap (start + i)].load();
    }

    // Raw value at a storage position (0..size() - 1).
    T getValueAt (int position) const noexcept { return numSlots > 0 ? buffer[(size_t) wrap (position)].load() : T {}; }

    int getWriteIndex() const noexcept { return writeIndex.load (std::memory_order_acquire); }
    int getReadIndex() const noexcept { return readIndex.load (std::memory_order_relaxed); }

private:
    int wrap (int index) const noexcept
    {
        index %= numSlots;
        return index < 0 ? index + numSlots : index;
    }

    std::unique_ptr<circular_buffer_detail::Slot<T>[]> buffer;
    int numSlots = 0;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<std::uint64_t> totalWritten { 0 };
};

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// A row of floats the audio thread publishes once per block and any number of other threads (the
// message thread, OpenGL render threads) read without a lock: a sequence lock. The writer never waits;
// a reader copies the row and retries when a publication ran meanwhile, so every copy it returns holds
// the values of one block. Values are relaxed atomics, so even a single-value read is never torn.
//
// Only resize() allocates; it runs during set-up, before the audio thread publishes and before any
// reader reads.
class BlockSnapshot
{
public:
    BlockSnapshot() = default;
    explicit BlockSnapshot (int size) { resize (size); }

    BlockSnapshot (const BlockSnapshot&) = delete;
    BlockSnapshot& operator= (const BlockSnapshot&) = delete;

    // All values 0, nothing published yet.
    void resize (int size)
    {
        numValues = size > 0 ? size : 0;
        values = numValues > 0 ? std::make_unique<std::atomic<float>[]> ((size_t) numValues) : nullptr;
        for (int i = 0; i < numValues; ++i)
            values[(size_t) i].store (0.0f, std::memory_order_relaxed);
        sequence.store (0, std::memory_order_relaxed);
    }

    int size() const noexcept { return numValues; }

    // ---- Writer (one thread, the audio thread): beginWrite, set the values, endWrite. ----
    // The ordering needs no fences (which thread sanitizers cannot follow): every value is stored with
    // release, so a reader that loads a new value (with acquire) also sees the odd sequence number
    // stored before it, and retries.
    void beginWrite() noexcept
    {
        sequence.store (sequence.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    void set (int index, float value) noexcept
    {
        if (index >= 0 && index < numValues)
            values[(size_t) index].store (value, std::memory_order_release);
    }

    void endWrite() noexcept
    {
        sequence.store (sequence.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // ---- Readers (any thread) ----
    // One value of the latest publication; 0 for an index outside the row.
    float read (int index) const noexcept
    {
        return (index >= 0 && index < numValues) ? values[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }

    // Copies values [first, first + count) of one publication into dest (count values; indexes outside
    // the row read 0). Returns the number of the publication copied (0 before the first).
    std::uint64_t readConsistent (int first, int count, float* dest) const noexcept
    {
        for (int attempt = 0;; ++attempt)
        {
            const auto before = sequence.load (std::memory_order_acquire);
            if ((before & 1u) == 0)
            {
                for (int i = 0; i < count; ++i)
                {
                    const int index = first + i;
                    dest[i] = (index >= 0 && index < numValues)
                                  ? values[(size_t) index].load (std::memory_order_acquire)
                                  : 0.0f;
                }

                // The acquiring loads above keep this load after them.
                if (sequence.load (std::memory_order_relaxed) == before)
                    return before / 2;
            }

            // The writer is inside one short publication; let it finish.
            if (attempt > 64)
                std::this_thread::yield();
        }
    }

    // How many publications have completed.
    std::uint64_t getPublicationCount() const noexcept { return sequence.load (std::memory_order_acquire) / 2; }

private:
    std::unique_ptr<std::atomic<float>[]> values;
    int numValues = 0;
    std::atomic<std::uint64_t> sequence { 0 };
};

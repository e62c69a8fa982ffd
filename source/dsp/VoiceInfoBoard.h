#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// One voice as an allocation decision sees it.
struct VoiceInfo
{
    int index = 0;
    bool enabled = false;
    bool active = false;
    bool releasedButSounding = false;
    std::uint32_t noteStartTime = 0;
    std::uint32_t releaseOrder = 0;
    int note = -1;
};

// The voices' rows as the audio thread last published them, for readers on other threads (the
// editor, an OpenGL render thread). A sequence lock: the one writer makes the count odd while it
// writes; a reader copies the rows out and keeps the copy only if the count was even and unchanged
// around it. Every field is its own relaxed atomic, so a torn copy is merely thrown away, and the
// writer never waits for a reader.
class VoiceInfoBoard
{
public:
    static constexpr std::size_t maximumRows = 16;

    struct Snapshot
    {
        std::array<VoiceInfo, maximumRows> rows {};
        int numRows = 0;
    };

    // The audio thread only.
    void publish (const VoiceInfo* rows, std::size_t count) noexcept
    {
        count = count < maximumRows ? count : maximumRows;
        const auto start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        for (std::size_t i = 0; i < count; ++i)
            slots[i].store (rows[i]);
        numRows.store ((int) count, std::memory_order_relaxed);

        sequence.store (start + 2, std::memory_order_release);
    }

    // Any thread. Retries while the writer is busy; after a few tries it keeps the last copy, which
    // may mix two publications (the writer publishes once a block, so this is practically never).
    Snapshot read() const noexcept
    {
        Snapshot copy;
        for (int attempt = 0; attempt < 64; ++attempt)
        {
            const auto before = sequence.load (std::memory_order_acquire);
            copy.numRows = numRows.load (std::memory_order_relaxed);
            for (std::size_t i = 0; i < (std::size_t) copy.numRows && i < maximumRows; ++i)
                copy.rows[i] = slots[i].load();
            std::atomic_thread_fence (std::memory_order_acquire);
            if ((before & 1u) == 0 && sequence.load (std::memory_order_relaxed) == before)
                break;
        }
        return copy;
    }

private:
    struct Slot
    {
        std::atomic<int> index { 0 };
        std::atomic<bool> enabled { false };
        std::atomic<bool> active { false };
        std::atomic<bool> releasedButSounding { false };
        std::atomic<std::uint32_t> noteStartTime { 0 };
        std::atomic<std::uint32_t> releaseOrder { 0 };
        std::atomic<int> note { -1 };

        void store (const VoiceInfo& row) noexcept
        {
            index.store (row.index, std::memory_order_relaxed);
            enabled.store (row.enabled, std::memory_order_relaxed);
            active.store (row.active, std::memory_order_relaxed);
            releasedButSounding.store (row.releasedButSounding, std::memory_order_relaxed);
            noteStartTime.store (row.noteStartTime, std::memory_order_relaxed);
            releaseOrder.store (row.releaseOrder, std::memory_order_relaxed);
            note.store (row.note, std::memory_order_relaxed);
        }

        VoiceInfo load() const noexcept
        {
            return {
                index.load (std::memory_order_relaxed),         enabled.load (std::memory_order_relaxed),
                active.load (std::memory_order_relaxed),        releasedButSounding.load (std::memory_order_relaxed),
                noteStartTime.load (std::memory_order_relaxed), releaseOrder.load (std::memory_order_relaxed),
                note.load (std::memory_order_relaxed)
            };
        }
    };

    std::array<Slot, maximumRows> slots;
    std::atomic<int> numRows { 0 };
    std::atomic<std::uint32_t> sequence { 0 };
};

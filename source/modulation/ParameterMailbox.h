#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

// Hands parameter changes from any thread to the audio thread. Parameter listeners post the new value
// of a setting; the audio thread drains the mailbox at its next step and applies the changes there,
// so related settings and the state they act on only ever change on one thread. Posting never blocks
// and never allocates; several posts of one setting before a drain keep only the last value.
template <size_t NumSlots>
class ParameterMailbox
{
public:
    static_assert (NumSlots > 0 && NumSlots <= 64, "one pending bit per slot");

    void post (size_t slot, float value) noexcept
    {
        if (slot >= NumSlots)
            return;

        values[slot].store (value, std::memory_order_relaxed);
        pending.fetch_or (uint64_t { 1 } << slot, std::memory_order_release);
    }

    bool hasPending() const noexcept { return pending.load (std::memory_order_acquire) != 0; }

    // Calls apply (slot, value) for every posted slot, in ascending slot order.
    template <typename Apply>
    void drain (Apply&& apply)
    {
        auto mask = pending.exchange (0, std::memory_order_acquire);

        while (mask != 0)
        {
            const auto slot = static_cast<size_t> (std::countr_zero (mask));
            mask &= mask - 1;
            apply (slot, values[slot].load (std::memory_order_relaxed));
        }
    }

private:
    std::array<std::atomic<float>, NumSlots> values {};
    std::atomic<uint64_t> pending { 0 };
};

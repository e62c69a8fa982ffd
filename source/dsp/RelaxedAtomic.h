#pragma once

#include <atomic>

// A value one thread writes and others may read at any moment, such as the state a voice shows the
// editor: every access is a whole-value relaxed atomic, so a reader sees an old or a new value,
// never a torn one, and the writer pays no more than a plain store. It reads and assigns like the
// plain value, so the code that owns it stays as written.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic() noexcept
        : value (T())
    {
    }

    constexpr explicit RelaxedAtomic (T initial) noexcept
        : value (initial)
    {
    }

    RelaxedAtomic (const RelaxedAtomic&) = delete;

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept { return *this = other.get(); }

    operator T() const noexcept { return get(); }
    T get() const noexcept { return value.load (std::memory_order_relaxed); }
    T operator->() const noexcept { return get(); }

private:
    std::atomic<T> value;
};

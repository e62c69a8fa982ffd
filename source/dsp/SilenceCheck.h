#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace silence
{
// True when every sample is exactly zero (either sign). Anything else, NaN included, is not silence.
// One pass of ORs that the compiler vectorises: cheaper than the work it lets a caller skip.
inline bool isExactlyZero (const float* samples, std::size_t numSamples) noexcept
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        std::uint32_t word;
        std::memcpy (&word, samples + i, sizeof (word));
        bits |= word;
    }
    return (bits & 0x7fffffffu) == 0;
}
} // namespace silence

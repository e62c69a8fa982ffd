#pragma once

#include <algorithm>
#include <cmath>

// Small numeric kernels shared by the oscillators.
namespace oscmath
{
inline constexpr float pi = 3.1415927f;
inline constexpr float twoPi = 6.2831855f;

// The value minus its truncation: a phase in [0, 1) for the non-negative phases used here.
inline float fractionalPart (float x) noexcept { return x - std::trunc (x); }

// cos(2π·phase) for a phase in [0, 1), as the [6/6] Padé form of −cos(a) with a = 2π·phase − π.
// Accurate to about 1e-4 over the whole cycle and far cheaper than std::cos.
inline float padeCosineOfPhase (float phase) noexcept
{
    const float a = twoPi * phase - pi;
    const float a2 = a * a;
    return (a2 * (18471600.0f + a2 * (-1075032.0f + 14615.0f * a2)) - 39251520.0f)
           / (a2 * (1154160.0f + a2 * (16632.0f + 127.0f * a2)) + 39251520.0f);
}

// The frequency of a fractional MIDI pitch when note 69 sounds at `frequencyAtNote69`. Evaluated in
// double precision so that the same pitch always gives the same float.
inline float frequencyForPitch (float pitch, float frequencyAtNote69) noexcept
{
    return static_cast<float> (std::exp2 ((static_cast<double> (pitch) - 69.0) / 12.0)
                               * static_cast<double> (frequencyAtNote69));
}

// Clamp that maps NaN to the lower bound, so a state that has gone bad recovers on its next step
// instead of staying NaN for good.
inline float clampOrLower (float x, float lower, float upper) noexcept { return std::min (upper, std::max (lower, x)); }
} // namespace oscmath

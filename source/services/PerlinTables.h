#pragma once

#include <algorithm>
#include <cmath>

// Equalisation tables of the noise field, one per octave count. Entry i belongs to the raw noise
// value -1 + 2i/1023 and holds that value's rank in the generator's output distribution, mapped to
// -1..1, so that probe outputs spread over the whole range instead of clustering near 0.
//
// The noise-field modulator and the editor's terrain pad both read the field through the helpers
// below, so what the pad draws is what the probes hear.
namespace noisefield
{
inline constexpr int perlinTableSize = 1024;

extern const float _perlinLUT_1oct[perlinTableSize];
extern const float _perlinLUT_2oct[perlinTableSize];
extern const float _perlinLUT_3oct[perlinTableSize];

// The table for an octave count of 1, 2 or 3 (anything else is clamped into that range).
inline const float* perlinTableForOctaves (int octaves)
{
    return octaves <= 1 ? _perlinLUT_1oct : (octaves == 2 ? _perlinLUT_2oct : _perlinLUT_3oct);
}

// Raw noise (-1..1) to the equalised value of the table for that octave count, interpolated
// between the two nearest entries; out-of-range input is clamped first.
inline float equalise (float rawNoise, int octaves) noexcept
{
    const float* table = perlinTableForOctaves (octaves);
    constexpr int last = perlinTableSize - 1;

    const float u = rawNoise * 0.5f + 0.5f;
    const float p = u > 0.0f ? std::min (u, 1.0f) * static_cast<float> (last) : 0.0f;
    const int i = static_cast<int> (p);
    const int j = std::min (i, last - 1) + 1;
    const float f = p - static_cast<float> (i);
    return table[i] + f * (table[j] - table[i]);
}

// The drift of the terrain wraps around this many grid units. The gradient lattice of the Perlin
// generator repeats every 65536 lattice units, and a grid unit is scale / 100 lattice units, so for
// every scale on a 0.1 step the terrain after the wrap is the terrain before it (up to the rounding
// of the float frequency: at most about one cell); other scales hop once per wrap, at the fastest
// drift every nine hours. Without the wrap the drift would grow until the grid coordinates overflowed.
inline constexpr double driftPeriod = 65536.0 * 1000.0;

// A drift coordinate brought back into -period..period, keeping its fractional part.
inline double wrapDrift (double drift) noexcept
{
    if (!std::isfinite (drift))
        return 0.0;
    return std::fmod (drift, driftPeriod);
}

// A grid coordinate (drift plus a position on the 128-unit view) truncated towards zero to the
// integer grid point it falls in; held inside the int range whatever it is given.
inline int gridCoordinate (double value) noexcept
{
    constexpr double limit = 2.0e9;
    if (!(value > -limit))
        return -static_cast<int> (limit);
    if (value > limit)
        return static_cast<int> (limit);
    return static_cast<int> (value);
}
} // namespace noisefield

#pragma once

// Equalisation tables of the noise field, one per octave count. Entry i belongs to the raw noise
// value -1 + 2i/1023 and holds that value's rank in the generator's output distribution, mapped to
// -1..1, so that probe outputs spread over the whole range instead of clustering near 0.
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
} // namespace noisefield

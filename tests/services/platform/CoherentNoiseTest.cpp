/*
 * Tests the coherent noise generators: plain Perlin noise, and fractal sums of it built by makeFbm
 * with gain 0.5 and lacunarity 2. The checks cover output range, how one grid cell relates to a
 * single sample, determinism under a seed, the one-octave and sourceless cases, and seed wrapping
 * at the int limits.
 */
#include "services/platform/CoherentNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Each octave has half the amplitude and twice the frequency of the one before it.
std::shared_ptr<platform::FractalFBmNoise> makeFbm (int octaves)
{
    auto fbm = std::make_shared<platform::FractalFBmNoise>();
    fbm->setSource (std::make_shared<platform::PerlinNoise>());
    fbm->setOctaveCount (octaves);
    fbm->setGain (0.5f);
    fbm->setLacunarity (2.0f);
    return fbm;
}
} // namespace

TEST (CoherentNoise, EveryGeneratorStaysWithinUnitRangeAndUsesMostOfIt)
{
    const std::vector<std::shared_ptr<const platform::NoiseGenerator>> generators {
        std::make_shared<platform::PerlinNoise>(), makeFbm (2), makeFbm (3)
    };

    for (const auto& generator : generators)
    {
        std::vector<float> grid (256 * 256);
        // A 256 by 256 grid from (-128, 77) at frequency 0.05; every value must be finite and
        // within [-1, 1], and the extremes must pass ±0.3 so the output is not squeezed toward
        // zero.
        generator->genUniformGrid2D (grid.data(), -128, 77, 256, 256, 0.05f, 5462);

        float lowest = 1.0f, highest = -1.0f;
        for (const auto value : grid)
        {
            ASSERT_TRUE (std::isfinite (value));
            lowest = std::min (lowest, value);
            highest = std::max (highest, value);
        }
        EXPECT_GE (lowest, -1.0f);
        EXPECT_LE (highest, 1.0f);
        EXPECT_LT (lowest, -0.3f);
        EXPECT_GT (highest, 0.3f);
    }
}

TEST (CoherentNoise, GridPointIsTheNoiseAtCoordinateTimesFrequency)
{
    const platform::PerlinNoise perlin;
    float single = 0.0f;

    for (const auto& [x, y, frequency, seed] :
         { std::tuple { 3, 4, 0.01f, 5462 }, std::tuple { -120, 255, 0.1f, -7 }, std::tuple { 1000000, 3, 0.001f, 0 } })
    {
        perlin.genUniformGrid2D (&single, x, y, 1, 1, frequency, seed);
        // A cell at (x, y) equals sample(x·frequency, y·frequency) worked out in double; for the
        // third tuple that is 1000000·0.001 = 1000 and 3·0.001 = 0.003.
        EXPECT_FLOAT_EQ (single, perlin.sample (double (x) * frequency, double (y) * frequency, seed));
    }
}

TEST (CoherentNoise, SeedChangesTheFieldAndSameSeedRepeatsIt)
{
    const auto fbm = makeFbm (3);
    std::vector<float> a (64), b (64), c (64);
    fbm->genUniformGrid2D (a.data(), 10, 10, 8, 8, 0.07f, 1);
    fbm->genUniformGrid2D (b.data(), 10, 10, 8, 8, 0.07f, 1);
    fbm->genUniformGrid2D (c.data(), 10, 10, 8, 8, 0.07f, 2);

    // The same seed and grid give identical values, while seed 2 must change at least one of the
    // 64.
    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
}

TEST (CoherentNoise, OneOctaveFbmIsItsSourceAndMissingSourceIsSilent)
{
    const platform::PerlinNoise perlin;
    const auto fbm = makeFbm (1);
    // One octave must reproduce its source exactly, and an fBm with no source returns 0.
    EXPECT_FLOAT_EQ (fbm->sample (1.37, -2.2, 9), perlin.sample (1.37, -2.2, 9));

    platform::FractalFBmNoise empty;
    EXPECT_EQ (empty.sample (0.3, 0.4, 1), 0.0f);
}

// A reseed can draw any int; the octaves above the first step past the largest one by wrapping
// (computed without signed overflow) instead of running into undefined behaviour.
TEST (CoherentNoise, OctaveSeedsWrapAtTheTopOfTheIntRange)
{
    const platform::PerlinNoise perlin;
    const auto fbm = makeFbm (2);
    constexpr int largest = std::numeric_limits<int>::max();
    constexpr int smallest = std::numeric_limits<int>::min();

    const double x = 3.7, y = -1.2;
    // Amplitudes 1 and 0.5 are normalised by their sum 1.5; the second octave samples doubled
    // coordinates with int max plus one wrapped to int min, and the result is clamped to [-1, 1].
    const float expected = (perlin.sample (x, y, largest) + 0.5f * perlin.sample (x * 2.0, y * 2.0, smallest)) / 1.5f;
    EXPECT_FLOAT_EQ (fbm->sample (x, y, largest), std::clamp (expected, -1.0f, 1.0f));
}

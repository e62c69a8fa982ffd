#include "services/platform/CoherentNoise.h"

#include <noise.h>

#include <algorithm>
#include <cmath>

namespace platform
{
void NoiseGenerator::genUniformGrid2D (
    float* out, int xStart, int yStart, int xSize, int ySize, float frequency, int seed) const
{
    for (int j = 0; j < ySize; ++j)
        for (int i = 0; i < xSize; ++i)
            out[j * xSize + i] = sample (double (xStart + i) * frequency, double (yStart + j) * frequency, seed);
}

float PerlinNoise::sample (double x, double y, int seed) const noexcept
{
    // libnoise's gradient noise on the z = 0 plane peaks just above sqrt(2) in magnitude; dividing by
    // that bound brings the output into -1..1 with the bulk of the values well inside, as callers expect.
    constexpr double peakMagnitude = 1.42;
    const auto value = noise::GradientCoherentNoise3D (x, y, 0.0, seed, noise::QUALITY_STD) / peakMagnitude;
    return std::clamp (float (value), -1.0f, 1.0f);
}

void FractalFBmNoise::setSource (std::shared_ptr<const NoiseGenerator> newSource) { source = std::move (newSource); }

void FractalFBmNoise::setOctaveCount (int count)
{
    octaves = std::clamp (count, 1, maxOctaves);
    updateNormalisation();
}

void FractalFBmNoise::setGain (float newGain)
{
    gain = newGain;
    updateNormalisation();
}

void FractalFBmNoise::setLacunarity (float newLacunarity) { lacunarity = newLacunarity; }

void FractalFBmNoise::updateNormalisation()
{
    float amplitude = 1.0f;
    float sum = 0.0f;
    for (int o = 0; o < octaves; ++o)
    {
        sum += std::abs (amplitude);
        amplitude *= gain;
    }
    normalisation = sum > 0.0f ? 1.0f / sum : 0.0f;
}

float FractalFBmNoise::sample (double x, double y, int seed) const noexcept
{
    if (source == nullptr)
        return 0.0f;

    float sum = 0.0f;
    float amplitude = 1.0f;
    double frequencyScale = 1.0;

    for (int o = 0; o < octaves; ++o)
    {
        // Seeds span the whole int range (a reseed draws any value): step past the top by wrapping.
        const auto octaveSeed = static_cast<int> (static_cast<unsigned int> (seed) + static_cast<unsigned int> (o));
        sum += amplitude * source->sample (x * frequencyScale, y * frequencyScale, octaveSeed);
        amplitude *= gain;
        frequencyScale *= lacunarity;
    }

    return std::clamp (sum * normalisation, -1.0f, 1.0f);
}
} // namespace platform

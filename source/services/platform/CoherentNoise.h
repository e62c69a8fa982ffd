#pragma once

#include <array>
#include <memory>

// Coherent 2-D noise generators sampled on uniform integer grids. The noise-field modulator and
// the terrain pad only need a Perlin generator and a fractal Brownian-motion sum over one; this
// small interface keeps the library that computes them replaceable.
namespace platform
{
class NoiseGenerator
{
public:
    virtual ~NoiseGenerator() = default;

    // Fills out[ySize * xSize] (row-major) with the noise at ((xStart + i) * frequency,
    // (yStart + j) * frequency) for the given seed. Every value lies in -1..1.
    void genUniformGrid2D (float* out, int xStart, int yStart, int xSize, int ySize, float frequency, int seed) const;

    // The value at one point of the plane, -1..1.
    virtual float sample (double x, double y, int seed) const noexcept = 0;
};

class PerlinNoise final : public NoiseGenerator
{
public:
    float sample (double x, double y, int seed) const noexcept override;
};

// Octaves of a source generator at rising frequency and falling amplitude, each with its own seed,
// divided by the sum of the octave amplitudes so that the result stays within -1..1.
class FractalFBmNoise final : public NoiseGenerator
{
public:
    static constexpr int maxOctaves = 16;

    void setSource (std::shared_ptr<const NoiseGenerator> newSource);
    void setOctaveCount (int count);
    void setGain (float newGain);
    void setLacunarity (float newLacunarity);

    float sample (double x, double y, int seed) const noexcept override;

private:
    void updateNormalisation();

    std::shared_ptr<const NoiseGenerator> source;
    int octaves = 3;
    float gain = 0.5f;
    float lacunarity = 2.0f;
    float normalisation = 1.0f / 1.75f;
};
} // namespace platform

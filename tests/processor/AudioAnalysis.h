#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Measurements of rendered audio shared by the processor's unit and integration tests.
namespace audioanalysis
{
// Index of the first sample whose magnitude exceeds the threshold in any channel, or -1.
template <typename Buffer>
int firstSampleAbove (const Buffer& audio, float threshold, int from = 0)
{
    for (int i = std::max (0, from); i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > threshold)
                return i;
    return -1;
}

// Index of the last sample whose magnitude exceeds the threshold in any channel, or -1.
template <typename Buffer>
int lastSampleAbove (const Buffer& audio, float threshold)
{
    for (int i = audio.getNumSamples() - 1; i >= 0; --i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > threshold)
                return i;
    return -1;
}

template <typename Buffer>
float peakBetween (const Buffer& audio, int start, int end)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = std::max (0, start); i < std::min (end, audio.getNumSamples()); ++i)
            peak = std::max (peak, std::abs (audio.getSample (c, i)));
    return peak;
}

template <typename Buffer>
bool allFinite (const Buffer& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite (audio.getSample (c, i)))
                return false;
    return true;
}

struct PitchEstimate
{
    double frequency = 0.0;
    double correlation = 0.0;
};

// The fundamental near `expected` from the normalised autocorrelation of channel 0 over
// [start, start + length): the best lag between 0.7 and 1.4 periods, refined by a parabola. A sound
// an octave or more away from `expected` finds no strong peak in that window.
template <typename Buffer>
PitchEstimate estimatePitch (const Buffer& audio, double sampleRate, double expected, int start, int length)
{
    const auto* x = audio.getReadPointer (0) + start;
    const auto period = sampleRate / expected;
    const auto minLag = std::max (2, (int) std::floor (period * 0.7));
    const auto maxLag = (int) std::ceil (period * 1.4);
    const auto n = length - maxLag - 1;

    std::vector<double> correlation ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += (double) x[i] * x[i + lag];
            energyA += (double) x[i] * x[i];
            energyB += (double) x[i + lag] * x[i + lag];
        }
        correlation[(size_t) lag] = energyA > 0.0 && energyB > 0.0 ? sum / std::sqrt (energyA * energyB) : 0.0;
    }

    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (correlation[(size_t) lag] > correlation[(size_t) best])
            best = lag;

    const auto a = correlation[(size_t) best - 1];
    const auto b = correlation[(size_t) best];
    const auto c = correlation[(size_t) best + 1];
    const auto denominator = a - 2.0 * b + c;
    const auto shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;

    return { sampleRate / ((double) best + std::clamp (shift, -0.5, 0.5)), b };
}
} // namespace audioanalysis

#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

// Building blocks shared by the four voice filters: one core object per channel over one shared,
// reference-counted parameter object, and the 5 Hz DC blocker several of them end with.

// One core per channel, all reading the same parameter object. Works like
// juce::dsp::ProcessorDuplicator, except that a core is told its channel index at construction and
// that index is its position here: re-preparing with another channel count never hands two cores
// the same side of a stereo pair.
template <typename Core, typename Params>
class PerChannelCores
{
public:
    explicit PerChannelCores (typename Params::Ptr sharedParams)
        : state (std::move (sharedParams))
    {
    }

    // Trims or appends cores to the channel count, then prepares every core for the rate.
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto numChannels = static_cast<size_t> (spec.numChannels);

        if (cores.size() > numChannels)
            cores.resize (numChannels);

        while (cores.size() < numChannels)
            cores.push_back (makeCore (static_cast<int> (cores.size())));

        for (auto& core : cores)
            core->prepare (spec.sampleRate);
    }

    void reset() noexcept
    {
        for (auto& core : cores)
            core->reset();
    }

    // Runs samples [start, start + count) of each channel through its core; the cores read the
    // parameter vectors from index 0 for the first of them. Channels beyond the prepared count are
    // left as they are.
    void process (const juce::dsp::ProcessContextReplacing<float>& context, size_t start, size_t count) noexcept
    {
        const auto& input = context.getInputBlock();
        auto& output = context.getOutputBlock();
        const auto numChannels =
            std::min ({ input.getNumChannels(), output.getNumChannels(), static_cast<size_t> (cores.size()) });

        for (size_t channel = 0; channel < numChannels; ++channel)
            cores[channel]->process (input.getChannelPointer (channel) + start,
                                     output.getChannelPointer (channel) + start,
                                     static_cast<int> (count));
    }

    // Filters a whole block whose per-sample controls are computed for at most preparedSize samples
    // at a time: computeControls (start, count) fills the parameter vectors for samples
    // [start, start + count), which the cores then read. A block longer than the prepared one is thus
    // filtered in prepared-size pieces instead of overrunning the vectors.
    template <typename ComputeControls>
    void processInPreparedPieces (const juce::dsp::ProcessContextReplacing<float>& context,
                                  int numSamples,
                                  int preparedSize,
                                  ComputeControls&& computeControls) noexcept
    {
        if (preparedSize <= 0)
            return;

        for (int start = 0; start < numSamples; start += preparedSize)
        {
            const auto count = std::min (preparedSize, numSamples - start);
            computeControls (start, count);
            process (context, static_cast<size_t> (start), static_cast<size_t> (count));
        }
    }

    size_t size() const noexcept { return cores.size(); }
    Core& operator[] (size_t index) noexcept { return *cores[index]; }
    const Core& operator[] (size_t index) const noexcept { return *cores[index]; }

    typename Params::Ptr state;

private:
    std::unique_ptr<Core> makeCore (int channelIndex)
    {
        if constexpr (std::is_constructible_v<Core, Params&, int>)
            return std::make_unique<Core> (*state, channelIndex);
        else
            return std::make_unique<Core> (*state);
    }

    std::vector<std::unique_ptr<Core>> cores;
};

// tanh to single precision at a fraction of the library call's cost where the argument is small,
// which is where the filters' saturators spend most of their time: a [7/6] Pade approximant, whose
// error below |x| = 1 is about 2e-12. Larger arguments take the library call.
inline float saturate (float x) noexcept
{
    if (!(std::abs (x) < 1.0f))
        return std::tanh (x);

    const auto x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
           / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

inline double saturate (double x) noexcept { return std::tanh (x); }

// First-order DC blocker with its pole at 5 Hz: y = x - previous x + R * previous y.
class DcBlocker
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = static_cast<float> (newSampleRate);
        pole = 1.0f - 31.415928f / std::max (sampleRate, 1.0f);
    }

    void reset() noexcept { previousInput = previousOutput = 0.0f; }

    float process (float x) noexcept
    {
        const auto y = x - previousInput + pole * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

    float getPole() const noexcept { return pole; }

private:
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
    float sampleRate = 48000.0f;
    float pole = 0.995f;
};

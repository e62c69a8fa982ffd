#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace modulation_detail
{
// A fused multiply-add where the hardware has one; elsewhere the library call would cost more than the
// whole evaluation, and the two differ only in the last bit.
inline float multiplyAdd (float a, float b, float c) noexcept
{
#ifdef FP_FAST_FMAF
    return std::fma (a, b, c);
#else
    return a * b + c;
#endif
}
} // namespace modulation_detail

// One mute bit per matrix index. The editor sets bits while the audio thread reads them, so each
// bit is a relaxed atomic. Only grow() allocates; the matrix calls it while sources are registered,
// before audio processing starts.
class MuteBits
{
public:
    int size() const noexcept { return numBits; }

    bool isMuted (int index) const noexcept
    {
        return index >= 0 && index < numBits && bits[(size_t) index].load (std::memory_order_relaxed);
    }

    void set (int index, bool muted) noexcept
    {
        if (index >= 0 && index < numBits)
            bits[(size_t) index].store (muted, std::memory_order_relaxed);
    }

    // Grows to at least n bits, keeping the existing ones; new bits are clear.
    void grow (int n)
    {
        if (n <= numBits)
            return;

        auto grown = std::make_unique<std::atomic<bool>[]> ((size_t) n);
        for (int i = 0; i < numBits; ++i)
            grown[(size_t) i].store (bits[(size_t) i].load());
        bits = std::move (grown);
        numBits = n;
    }

private:
    std::unique_ptr<std::atomic<bool>[]> bits;
    int numBits = 0;
};

// One modulated parameter of a matrix: turns the parameter's base value and the current samples of
// its sources into the modulated value. A default-constructed target stands for a matrix index that is
// not a target (isValid() is false).
class ModulationTarget
{
public:
    struct SourceConnection
    {
        const std::vector<float>* buffer = nullptr;
        float amount = 0.0f;
        int sourceIndex = -1;
    };

    ModulationTarget() = default;
    ModulationTarget (const juce::NormalisableRange<float>& parameterRange, const MuteBits* mutes);

    bool isValid() const noexcept { return range != nullptr; }

    // Adds the entry of a source, or updates its buffer and amount when the source is already listed.
    void addModulationSource (const std::vector<float>* buffer, float amount, int sourceIndex);

    // The modulated value at one sample: the base value moved by offset + sum of amount x source sample
    // (a fraction of the normalised range), clamped to the range. With nothing to add the base value
    // comes back unchanged, even outside the range.
    float getModulatedValue (float baseValue, int sampleIndex) const noexcept
    {
        return applyModulationSum (baseValue, getModulationSum (sampleIndex));
    }

    // offset + sum of amount x source sample at one sample, muted and unreadable sources left out.
    float getModulationSum (int sampleIndex) const noexcept
    {
        float sum = offset;

        for (const auto& entry : sources)
        {
            const auto* samples = entry.buffer;
            if (samples == nullptr || sampleIndex < 0 || (size_t) sampleIndex >= samples->size())
                continue;
            if (mutedSources != nullptr && mutedSources->isMuted (entry.sourceIndex))
                continue;

            sum = modulation_detail::multiplyAdd (entry.amount, (*samples)[(size_t) sampleIndex], sum);
        }

        return sum;
    }

    // True when no source is listed: the modulated value is then the same at every sample.
    bool hasNoSources() const noexcept { return sources.empty(); }
    bool isSourceMuted (int sourceIndex) const noexcept
    {
        return mutedSources != nullptr && mutedSources->isMuted (sourceIndex);
    }

    // Steps shared with the delayed path: a zero sum leaves the base value alone; otherwise the sum moves
    // a linear parameter by that fraction of its span and a skewed one along its normalised range.
    float applyModulationSum (float baseValue, float sum) const noexcept
    {
        if (sum == 0.0f)
            return baseValue;

        const float value = isLinear ? baseValue + span * sum : moveAlongSkewedRange (baseValue, sum);
        // Written so that a NaN lands on the lower bound instead of reaching the DSP.
        if (!(value >= minValue))
            return minValue;
        return value < maxValue ? value : maxValue;
    }

    const juce::NormalisableRange<float>& getRange() const noexcept;
    float getMinValue() const noexcept { return minValue; }
    float getMaxValue() const noexcept { return maxValue; }
    float getSpan() const noexcept { return span; }
    bool isLinearRange() const noexcept { return isLinear; }

    std::vector<SourceConnection> sources;
    float offset = 0.0f;

private:
    float moveAlongSkewedRange (float baseValue, float sum) const noexcept;

    // The range never changes after registration; copies of a target (one per published routing)
    // share it instead of copying its conversion functions.
    std::shared_ptr<const juce::NormalisableRange<float>> range;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float span = 0.0f;
    bool isLinear = true;
    const MuteBits* mutedSources = nullptr;
};

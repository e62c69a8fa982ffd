#include "modulation/ModulationTarget.h"

ModulationTarget::ModulationTarget (const juce::NormalisableRange<float>& parameterRange, const MuteBits* mutes)
    : range (std::make_shared<const juce::NormalisableRange<float>> (parameterRange))
    , minValue (parameterRange.start)
    , maxValue (parameterRange.end)
    , span (parameterRange.end - parameterRange.start)
    , isLinear (parameterRange.skew == 1.0f)
    , mutedSources (mutes)
{
}

void ModulationTarget::addModulationSource (const std::vector<float>* buffer, float amount, int sourceIndex)
{
    for (auto& entry : sources)
    {
        if (entry.sourceIndex == sourceIndex)
        {
            entry.buffer = buffer;
            entry.amount = amount;
            return;
        }
    }

    sources.push_back ({ buffer, amount, sourceIndex });
}

const juce::NormalisableRange<float>& ModulationTarget::getRange() const noexcept
{
    static const juce::NormalisableRange<float> noRange;
    return range != nullptr ? *range : noRange;
}

namespace
{
// NaN-safe: anything that is not inside 0..1 (NaN included) lands on a bound.
float clampUnit (float x) noexcept { return x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f; }

// The base value comes from the parameter and may lie outside a target's range; it is held inside the
// range first (which is what the normalised position clamps to anyway), so that JUCE's conversion,
// custom mapping functions and symmetric skews included, never sees an out-of-range value.
float normalisedPosition (const juce::NormalisableRange<float>& range, float value) noexcept
{
    const float inside = value >= range.start ? (value <= range.end ? value : range.end) : range.start;
    return clampUnit (range.convertTo0to1 (inside));
}
} // namespace

float ModulationTarget::moveAlongSkewedRange (float baseValue, float sum) const noexcept
{
    return range->convertFrom0to1 (clampUnit (normalisedPosition (*range, baseValue) + sum));
}

#pragma once

#include <JuceHeader.h>

// Values that reach the parameters from outside (a host project, a preset file, a typed text) may read
// as "nan" or "inf". A range clamp lets NaN through, and one NaN parameter turns every rendered sample
// into NaN, so such a value becomes the parameter's default before any parameter sees it.
namespace finitevalues
{
// True when a stored value reads as a finite number ("nan", "-nan", "inf" and their kin do not).
bool isFinite (const juce::var& value);

// `value`, or `fallback` when `value` is NaN or infinite.
inline float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

// Every PARAM child of `tree` whose `value` is not finite gets the default plain value of the parameter
// its `id` names. An entry that names no parameter (an old identifier the upgrade chain renames later)
// loses its `value`, so that whatever takes it over falls back to its own default. Finite values
// beyond what a float holds are brought to the largest float of their sign, for the range to clamp.
void replaceNonFiniteValues (juce::ValueTree tree, const juce::AudioProcessorValueTreeState& state);
} // namespace finitevalues

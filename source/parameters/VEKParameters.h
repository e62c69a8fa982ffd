#pragma once

#include <JuceHeader.h>

namespace VEKParameters
{
// The synthesiser's complete, fixed list of host parameters, in the order the host sees them. Hosts,
// the state chunk, presets and modulation targets address parameters by these identifiers, so the
// order, identifiers, ranges and choice counts are stored data and never change.
//
// Builds a fresh set each call. The first call in the process creates the shared services object,
// whose filter bank supplies the Xpander mode names.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

inline constexpr int numVoices = 8;
inline constexpr int numParameters = 205;
} // namespace VEKParameters

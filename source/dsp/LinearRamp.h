#pragma once

#include "util/LinearSmoother.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>

// The linear parameter ramp the DSP modules share.
using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Ramps last floor(sampleRate × 0.003) samples: 132 at 44.1 kHz, 144 at 48 kHz. The rate is taken
// as a float and the single-precision 0.003 is multiplied in double precision, which decides the
// rounding at rates where the product lands close to an integer.
inline int linearRampLength (double sampleRate) noexcept
{
    const auto product = static_cast<double> (static_cast<float> (sampleRate)) * static_cast<double> (0.003f);
    return product > 0.0 ? static_cast<int> (std::floor (product)) : 0;
}

// JUCE 7's SmoothedValue ignores only exactly equal targets; the ramps here ignore near-equal ones,
// so a target that merely re-rounds does not restart a ramp in progress.
inline bool rampTargetsMatch (float a, float b) noexcept { return smoothing::approximatelyEqual (a, b); }

inline void setRampTarget (LinearRamp& ramp, float target) noexcept
{
    if (!rampTargetsMatch (target, ramp.getTargetValue()))
        ramp.setTargetValue (target);
}

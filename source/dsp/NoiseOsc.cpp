/*
 * Produces stereo white noise scaled by one level. The parameter thread stores the level in an
 * atomic; process reads it once per block, modulates and clamps it per sample, and draws an
 * independent value for each channel.
 */
#include "dsp/NoiseOsc.h"

#include "parameters/ParameterConstants.h"

#include <algorithm>

// Each instance starts from a random seed; setRandomSeed makes the stream repeatable.
NoiseOsc::NoiseOsc() { random.setSeedRandomly(); }

NoiseOsc::~NoiseOsc() = default;

void NoiseOsc::prepare (const juce::dsp::ProcessSpec&) {}

void NoiseOsc::noteOn (int, float, float) {}

void NoiseOsc::stopNote (float, bool) {}

void NoiseOsc::SetFreq (int, float) {}

void NoiseOsc::SetPitchBendValue (float) {}

void NoiseOsc::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Matches any ID that contains NOISE_LEVEL, not only an exact match.
    if (parameterID.contains (NOISE_LEVEL))
        level.store (newValue, std::memory_order_relaxed);
}

void NoiseOsc::setupModulation() { cacheParameterIndex (NOISE_LEVEL, levelTarget); }

void NoiseOsc::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const StereoOutput out (context.getOutputBlock());

    // A bypassed block is silent and leaves the generator where it was.
    if (context.isBypassed)
    {
        out.clear();
        return;
    }

    const float baseLevel = level.load (std::memory_order_relaxed);
    for (int i = 0; i < out.numSamples; ++i)
    {
        const float modulated = getModulatedParameter (levelTarget, baseLevel, i);
        // Gain stays in [0, 1]: 1.3 gives 1, -0.2 gives 0, and NaN fails the comparison and gives
        // 0.
        const float gain = modulated > 0.0f ? std::min (modulated, 1.0f) : 0.0f;

        // Left draws first, so the two channels interleave one generator's stream.
        const float leftNoise = gain * (2.0f * random.nextFloat() - 1.0f);
        // nextFloat is in [0, 1), so each sample lies in [-gain, gain).
        const float rightNoise = gain * (2.0f * random.nextFloat() - 1.0f);
        out.write (i, leftNoise, rightNoise);
    }
}

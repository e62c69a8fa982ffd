/*
 * Scales a voice's samples in place by a gain converted from decibels and turns down one side by a
 * balance value. Parameter callbacks store the decibel and balance bases in atomics and raise a
 * flag, which lets prepare tell a delivered value from the default it otherwise restores. Each
 * process block passes those bases through the modulation readers and feeds the results to two
 * linear ramps. When neither the modulation nor the ramps move, whole channels are multiplied by
 * one gain each; otherwise the samples are walked one by one. skip advances the ramps alone.
 */
#include "dsp/VoiceGain.h"

#include "parameters/ParameterConstants.h"

#include <cmath>

VoiceGain::VoiceGain() = default;
VoiceGain::~VoiceGain() = default;

float VoiceGain::driveToGain (float decibels) noexcept
{
    // -12 dB gives 10^-0.6 ≈ 0.2512, the defaultDriveGain the ramp starts from; -100 dB and below
    // give exactly 0 rather than 1e-5.
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void VoiceGain::setupModulation()
{
    cacheParameterIndex (OUT_DRIVE, driveTarget);
    cacheParameterIndex (OUT_BALANCE, balanceTarget);
}

void VoiceGain::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID.contains (OUT_DRIVE))
    {
        driveDb.store (newValue, std::memory_order_relaxed);
        // The flag is released after the value is stored, so prepare, seeing it set, keeps the
        // delivered value instead of restoring the default.
        driveSet.store (true, std::memory_order_release);
    }
    else if (parameterID.contains (OUT_BALANCE))
    {
        balance.store (newValue, std::memory_order_relaxed);
        balanceSet.store (true, std::memory_order_release);
    }
}

void VoiceGain::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    const auto rampLength = linearRampLength (newSampleRate);
    driveRamp.reset (rampLength);
    balanceRamp.reset (rampLength);

    if (!driveSet.load (std::memory_order_acquire))
    {
        driveDb.store (-12.0f, std::memory_order_relaxed);
        driveRamp.setCurrentAndTargetValue (defaultDriveGain);
    }

    if (!balanceSet.load (std::memory_order_acquire))
    {
        balance.store (0.0f, std::memory_order_relaxed);
        balanceRamp.setCurrentAndTargetValue (0.0f);
    }
}

void VoiceGain::process (float* left, float* right, int numSamples) noexcept
{
    const auto baseDrive = driveDb.load (std::memory_order_relaxed);
    const auto baseBalance = balance.load (std::memory_order_relaxed);
    driveReader.startBlock (*this, driveTarget);
    balanceReader.startBlock (*this, balanceTarget);

    // The fast path needs both readers constant, because one reading at sample 0 then stands for
    // the whole block.
    if (driveReader.isConstantOverBlock() && balanceReader.isConstantOverBlock())
    {
        setRampTarget (driveRamp, driveToGain (driveReader.read (baseDrive, 0)));
        setRampTarget (balanceRamp, balanceReader.read (baseBalance, 0));

        // Nothing moves within the block: one gain per channel, as every sample would compute it.
        if (!driveRamp.isSmoothing() && !balanceRamp.isSmoothing())
        {
            const auto m = driveRamp.getTargetValue();
            const auto b = balanceRamp.getTargetValue();

            if (right == nullptr)
            {
                juce::FloatVectorOperations::multiply (left, m, numSamples);
                return;
            }

            // Balance turns down only the opposite side: b = 0.5 leaves left at m × 0.5 and right
            // at m, and b = -0.25 leaves left at m and right at m × 0.75.
            juce::FloatVectorOperations::multiply (left, m * (b > 0.0f ? 1.0f - b : 1.0f), numSamples);
            juce::FloatVectorOperations::multiply (right, m * (b >= 0.0f ? 1.0f : 1.0f + b), numSamples);
            return;
        }
    }

    // The decibel conversion runs again only when the modulated drive moved.
    float lastDrive = baseDrive;
    float lastGain = driveToGain (baseDrive);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto drive = driveReader.read (baseDrive, i);
        if (!(drive == lastDrive))
        {
            lastDrive = drive;
            lastGain = driveToGain (drive);
        }
        setRampTarget (driveRamp, lastGain);
        setRampTarget (balanceRamp, balanceReader.read (baseBalance, i));

        const auto m = driveRamp.getNextValue();
        const auto b = balanceRamp.getNextValue();

        if (right == nullptr)
        {
            left[i] *= m;
            continue;
        }

        left[i] *= m * (b > 0.0f ? 1.0f - b : 1.0f);
        right[i] *= m * (b >= 0.0f ? 1.0f : 1.0f + b);
    }
}

void VoiceGain::skip (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    driveRamp.skip (numSamples);
    balanceRamp.skip (numSamples);
}

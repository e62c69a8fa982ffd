#include "dsp/PolyvoksFilter.h"

#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float initialTargets[] = { 1000.0f, 0.1f, 0.0f, 1.0f }; // cutoff, resonance, chaos, drive
constexpr float oneTwelfth = 0.083333336f;
} // namespace

PolyvoksFilter::PolyvoksFilter()
    : cores (new PolyvoksParams<float>())
{
    for (size_t i = 0; i < ramps.size(); ++i)
    {
        pendingTargets[i].store (initialTargets[i], std::memory_order_relaxed);
        ramps[i].setCurrentAndTargetValue (initialTargets[i]);
    }

    targetIndices.fill (-1);
}

PolyvoksFilter::~PolyvoksFilter() = default;

void PolyvoksFilter::setupModulation()
{
    cacheParameterIndex (POLYVOKS_FREQ, targetIndices[cutoffParameter]);
    cacheParameterIndex (POLYVOKS_RES, targetIndices[resonanceParameter]);
    cacheParameterIndex (POLYVOKS_CHAOS, targetIndices[chaosParameter]);
    cacheParameterIndex (POLYVOKS_DRIVE, targetIndices[driveParameter]);
    cacheParameterIndex (POLYVOKS_KEYTRACK, targetIndices[keyTrackingParameter]);
}

void PolyvoksFilter::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID.contains (POLYVOKS_FREQ))
        setCutoffFrequency (newValue);
    else if (parameterID.contains (POLYVOKS_RES))
        setResonance (newValue);
    else if (parameterID.contains (POLYVOKS_CHAOS))
        pendingTargets[chaosParameter].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (POLYVOKS_DRIVE))
        setDrive (newValue);
    else if (parameterID.contains (POLYVOKS_MODE))
        mode.store (static_cast<int> (newValue) > 0 ? bandPass : lowPass, std::memory_order_relaxed);
    else if (parameterID.contains (POLYVOKS_KEYTRACK))
        setKeyboardTracking (newValue);
}

void PolyvoksFilter::setCutoffFrequency (float frequency)
{
    pendingTargets[cutoffParameter].store (frequency, std::memory_order_relaxed);
}

void PolyvoksFilter::setResonance (float resonance)
{
    pendingTargets[resonanceParameter].store (resonance, std::memory_order_relaxed);
}

void PolyvoksFilter::setDrive (float drive) { pendingTargets[driveParameter].store (drive, std::memory_order_relaxed); }

void PolyvoksFilter::setKeyboardTracking (float amount) { keyTracking.store (amount, std::memory_order_relaxed); }

void PolyvoksFilter::setVirtualMidiNote (float note)
{
    const auto whole = std::trunc (note);
    noteOffset = static_cast<int> (whole) - 69;
    pitchOffset = note - whole;
}

void PolyvoksFilter::noteOn (int note, float, float pitchBend)
{
    noteOffset = note - 69;
    pitchOffset = pitchBend;
}

void PolyvoksFilter::setChannelOffsets (float left, float right) noexcept
{
    leftOffset.store (left, std::memory_order_relaxed);
    rightOffset.store (right, std::memory_order_relaxed);
}

void PolyvoksFilter::applyPendingTargets() noexcept
{
    for (size_t i = 0; i < ramps.size(); ++i)
        setRampTarget (ramps[i], pendingTargets[i].load (std::memory_order_relaxed));
}

void PolyvoksFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    applyPendingTargets();

    const auto rampLength = linearRampLength (spec.sampleRate);
    for (auto& ramp : ramps)
        ramp.reset (rampLength);

    cores.prepare (spec);
    cores.state->resize (static_cast<size_t> (spec.maximumBlockSize));
    reset();
}

void PolyvoksFilter::reset()
{
    cores.reset();

    for (auto& ramp : ramps)
        ramp.setCurrentAndTargetValue (ramp.getTargetValue());
}

void PolyvoksFilter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = static_cast<int> (context.getOutputBlock().getNumSamples());

    applyPendingTargets();

    if (context.isBypassed || !enabled.load (std::memory_order_relaxed))
    {
        for (auto& ramp : ramps)
            ramp.skip (numSamples);

        cores.reset();
        return;
    }

    auto& params = *cores.state;

    // The one allocation on the audio path: a block longer than any prepared for.
    if (params.cutoff.size() < static_cast<size_t> (numSamples))
        params.resize (static_cast<size_t> (numSamples));

    params.leftOffset = leftOffset.load (std::memory_order_relaxed);
    params.rightOffset = rightOffset.load (std::memory_order_relaxed);

    computeControls (numSamples);
    cores.process (context, 0, static_cast<size_t> (numSamples));
}

void PolyvoksFilter::computeControls (int numSamples) noexcept
{
    auto& params = *cores.state;

    // Key tracking is referenced to note 69, where the cutoff is not shifted.
    const auto tracking = std::exp2 (keyTracking.load (std::memory_order_relaxed) * oneTwelfth
                                     * (pitchOffset + static_cast<float> (noteOffset)));

    const auto read = [this] (Parameter parameter, int sample) {
        return getModulatedParameter (
            targetIndices[(size_t) parameter], ramps[(size_t) parameter].getNextValue(), sample);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto c = read (cutoffParameter, i);
        const auto r = read (resonanceParameter, i);
        const auto h = read (chaosParameter, i);
        const auto d = read (driveParameter, i);

        const auto cutoff = tracking * c;
        const auto index = static_cast<size_t> (i);
        params.cutoff[index] = cutoff < 20.0f ? 20.0f : std::min (cutoff, 20000.0f);
        params.resonance[index] = r < 0.0f ? 0.0f : std::min (r, 1.0f);
        params.chaos[index] = std::clamp (h, 0.0f, 1.0f);
        params.drive[index] = std::clamp (d, 0.0f, 10.0f);
    }

    params.mode = mode.load (std::memory_order_relaxed);
}

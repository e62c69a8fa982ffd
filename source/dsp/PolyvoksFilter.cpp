/*
 * Turns the cutoff, resonance, chaos, drive, mode and key-tracking settings into per-sample
 * control arrays for per-channel filter cores. Setters and parameterChanged only store into
 * atomics. At the start of each block applyPendingTargets moves those values into linear ramps,
 * and computeControls reads the ramps through the modulation readers. It then scales the cutoff by
 * key tracking, clamps every control and writes the result into the state the cores share. prepare
 * must run before processing so that state is sized, and processTogether fills each filter's
 * arrays and then runs two channels per filter through PolyvoksLanes in one pass.
 */
#include "dsp/PolyvoksFilter.h"

#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The order must match the Parameter enum's first four values, since index i seeds both
// pendingTargets[i] and ramps[i]; key tracking has no ramp.
constexpr float initialTargets[] = { 1000.0f, 0.1f, 0.0f, 1.0f }; // cutoff, resonance, chaos, drive
// The float nearest 1/12, turning semitones into octaves for exp2.
constexpr float oneTwelfth = 0.083333336f;
} // namespace

PolyvoksFilter::PolyvoksFilter()
    : cores (new PolyvoksParams<float>())
{
    // Pending target and ramp start equal, so the first applyPendingTargets sets no glide away
    // from the defaults.
    for (size_t i = 0; i < ramps.size(); ++i)
    {
        pendingTargets[i].store (initialTargets[i], std::memory_order_relaxed);
        ramps[i].setCurrentAndTargetValue (initialTargets[i]);
    }

    // Each index stays -1 until setupModulation caches the real one.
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
    // A match is by substring and the first matching branch wins, so the order of these tests
    // matters for ids that could contain several names; chaos has no setter and is stored
    // directly.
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
    // Splits a fractional note into whole and fraction: 60.5 gives noteOffset -9 and pitchOffset
    // 0.5.
    const auto whole = std::trunc (note);
    noteOffset = static_cast<int> (whole) - 69;
    pitchOffset = note - whole;
}

void PolyvoksFilter::noteOn (int note, float, float pitchBend)
{
    noteOffset = note - 69;
    // Velocity is ignored; the bend replaces any fraction left by setVirtualMidiNote.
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
    // Pending values go in first so the reset below snaps every ramp to the latest target rather
    // than to an older one.
    applyPendingTargets();

    const auto rampLength = linearRampLength (spec.sampleRate);
    for (auto& ramp : ramps)
        ramp.reset (rampLength);

    cores.prepare (spec);
    // The control arrays are sized for the largest block, so process normally needs no allocation.
    cores.state->resize (static_cast<size_t> (spec.maximumBlockSize));
    reset();
}

void PolyvoksFilter::reset()
{
    cores.reset();

    // Snapping current to target drops any glide in progress, so a reset filter starts at its
    // settings.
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
        // While bypassed or disabled the ramps still advance by the block length, keeping their
        // timing as if the block had been filtered.
        for (auto& ramp : ramps)
            ramp.skip (numSamples);

        // Clearing the cores means filtering resumes from empty state rather than from what was
        // left before the bypass.
        cores.reset();
        return;
    }

    auto& params = *cores.state;

    // The one allocation on the audio path: a block longer than any prepared for.
    if (params.cutoff.size() < static_cast<size_t> (numSamples))
        params.resize (static_cast<size_t> (numSamples));

    // Controls must be written into the shared state before the cores read it.
    prepareBlock (numSamples);
    cores.process (context, 0, static_cast<size_t> (numSamples));
}

void PolyvoksFilter::prepareBlock (int numSamples) noexcept
{
    auto& params = *cores.state;
    params.leftOffset = leftOffset.load (std::memory_order_relaxed);
    params.rightOffset = rightOffset.load (std::memory_order_relaxed);
    computeControls (numSamples);
}

bool PolyvoksFilter::runsWholeStereoBlock (const juce::dsp::ProcessContextReplacing<float>& context) const noexcept
{
    const auto& input = context.getInputBlock();
    const auto& output = context.getOutputBlock();
    // These are the conditions a filter needs to join the shared lanes: active, exactly two cores,
    // stereo in and out, and a block no longer than its control arrays, since processTogether
    // never resizes them.
    return !context.isBypassed && enabled.load (std::memory_order_relaxed) && cores.size() == 2
           && input.getNumChannels() >= 2 && output.getNumChannels() >= 2
           && output.getNumSamples() <= cores.state->cutoff.size();
}

bool PolyvoksFilter::processTogether (PolyvoksFilter* const* filters,
                                      const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                                      int count)
{
    if (!canRunTogether (filters, contexts, count, 4))
        return false;

    const auto numSamples = contexts[0]->getOutputBlock().getNumSamples();

    juce::ScopedNoDenormals noDenormals;
    const auto samples = static_cast<int> (numSamples);

    // Eight slots hold two channels for each of four filters; filter k uses slots 2k and 2k+1.
    std::array<PolyvoksFilterCore<float>*, 8> channelCores {};
    std::array<const float*, 8> inputs {};
    std::array<float*, 8> outputs {};

    for (int k = 0; k < count; ++k)
    {
        auto& filter = *filters[k];
        filter.applyPendingTargets();
        // Each filter computes its own controls from its own ramps and modulation, so grouping
        // does not change its result.
        filter.prepareBlock (samples);

        const auto& input = contexts[k]->getInputBlock();
        auto& output = contexts[k]->getOutputBlock();
        for (size_t channel = 0; channel < 2; ++channel)
        {
            const auto slot = (size_t) (2 * k) + channel;
            channelCores[slot] = &filter.cores[channel];
            inputs[slot] = input.getChannelPointer (channel);
            outputs[slot] = output.getChannelPointer (channel);
        }
    }

    PolyvoksLanes::process (channelCores.data(), count, inputs.data(), outputs.data(), samples);
    return true;
}

// The ramp's next values through the parameter's modulation; a ramp at rest gives its target
// throughout, which the reader then takes as one base for the whole block.
void PolyvoksFilter::readControl (Parameter parameter, ModulatedParameterReader& reader, int count, float* out) noexcept
{
    auto& ramp = ramps[(size_t) parameter];

    if (!ramp.isSmoothing())
    {
        // With the ramp at rest the reader gets one base value for the whole block instead of a
        // call per sample.
        reader.readBlock (ramp.getTargetValue(), 0, count, out);
        return;
    }

    // Each sample advances the ramp one step and is modulated at its own index.
    for (int j = 0; j < count; ++j)
        out[j] = reader.read (ramp.getNextValue(), j);
}

void PolyvoksFilter::computeControls (int numSamples) noexcept
{
    auto& params = *cores.state;

    // Key tracking is referenced to note 69, where the cutoff is not shifted.
    const auto tracking = std::exp2 (keyTracking.load (std::memory_order_relaxed) * oneTwelfth
                                     * (pitchOffset + static_cast<float> (noteOffset)));

    // The routing holds for the block, so readers set up here give every sample its modulated value
    // without asking the context each time.
    std::array<ModulatedParameterReader, numRamps> readers;
    // Only the four ramped parameters get readers; the key-tracking target index is cached but not
    // read here.
    for (size_t p = 0; p < readers.size(); ++p)
        readers[p].startBlock (*this, targetIndices[p]);

    auto* cutoffs = params.cutoff.data();
    auto* resonances = params.resonance.data();
    auto* chaos = params.chaos.data();
    auto* drives = params.drive.data();
    readControl (cutoffParameter, readers[cutoffParameter], numSamples, cutoffs);
    readControl (resonanceParameter, readers[resonanceParameter], numSamples, resonances);
    readControl (chaosParameter, readers[chaosParameter], numSamples, chaos);
    readControl (driveParameter, readers[driveParameter], numSamples, drives);

    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        const auto cutoff = tracking * cutoffs[i];
        const auto r = resonances[i];
        // The cutoff is clamped after tracking: 15000 Hz doubled becomes 20000 Hz, not 30000.
        cutoffs[i] = cutoff < 20.0f ? 20.0f : std::min (cutoff, 20000.0f);
        resonances[i] = r < 0.0f ? 0.0f : std::min (r, 1.0f);
        chaos[i] = std::clamp (chaos[i], 0.0f, 1.0f);
        drives[i] = std::clamp (drives[i], 0.0f, 10.0f);
    }

    // Mode is read once, so a change takes effect at a block boundary.
    params.mode = mode.load (std::memory_order_relaxed);
}

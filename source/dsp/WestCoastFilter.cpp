#include "dsp/WestCoastFilter.h"

#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float initialTargets[] = { 1.0f, 0.0f, 0.5f, 1.0f, 5.0f }; // drive, symmetry, control, profile, span
} // namespace

WestCoastFilter::WestCoastFilter()
    : cores (new WestCoastParams<float>())
{
    for (size_t i = 0; i < ramps.size(); ++i)
    {
        pendingTargets[i].store (initialTargets[i], std::memory_order_relaxed);
        ramps[i].setCurrentAndTargetValue (initialTargets[i]);
    }

    targetIndices.fill (-1);
}

WestCoastFilter::~WestCoastFilter() = default;

void WestCoastFilter::setupModulation()
{
    cacheParameterIndex (WESTCOAST_DRIVE, targetIndices[driveParameter]);
    cacheParameterIndex (WESTCOAST_SYMMETRY, targetIndices[symmetryParameter]);
    cacheParameterIndex (WESTCOAST_CONTROL, targetIndices[controlParameter]);
    cacheParameterIndex (WESTCOAST_VACTROL_PROFILE, targetIndices[profileParameter]);
    cacheParameterIndex (WESTCOAST_SPAN, targetIndices[spanParameter]);
}

void WestCoastFilter::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto whole = static_cast<int> (newValue);

    if (parameterID.contains (WESTCOAST_DRIVE))
        setDrive (newValue);
    else if (parameterID.contains (WESTCOAST_SYMMETRY))
        pendingTargets[symmetryParameter].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_LPG_MODE))
        gateMode.store (std::clamp (whole, 0, 2), std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_CONTROL))
        pendingTargets[controlParameter].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_VACTROL_PROFILE))
        pendingTargets[profileParameter].store (std::trunc (newValue), std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_SPAN))
        setSpan (newValue);
    else if (parameterID.contains (WESTCOAST_KEYBOARD_STRIKE))
    {
        // Changing the strike mode lets go of a holding strike.
        strikeMode.store (whole, std::memory_order_relaxed);
        cores.state->noteOffCount.fetch_add (1, std::memory_order_release);
    }
    else if (parameterID.contains (WESTCOAST_LPG_POLES))
        poles.store (whole, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_MIRROR))
        mirror.store (newValue > 0.5f, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_WAVEFOLDER_TONE))
        tone.store (whole > 0 ? 1 : 0, std::memory_order_relaxed);
}

void WestCoastFilter::setDrive (float drive)
{
    pendingTargets[driveParameter].store (drive, std::memory_order_relaxed);
}

void WestCoastFilter::setSpan (float octaves)
{
    pendingTargets[spanParameter].store (octaves, std::memory_order_relaxed);
}

void WestCoastFilter::noteOn (int, float, float)
{
    const auto mode = strikeMode.load (std::memory_order_relaxed);

    if (mode > strikeModeNone)
    {
        auto& params = *cores.state;
        params.strikeVelocity.store (1.0, std::memory_order_relaxed);
        params.strikeHold.store (mode == strikeModeHold, std::memory_order_relaxed);
        params.noteOnCount.fetch_add (1, std::memory_order_release);
    }
}

void WestCoastFilter::noteOff (float, bool)
{
    if (strikeMode.load (std::memory_order_relaxed) == strikeModeHold)
        cores.state->noteOffCount.fetch_add (1, std::memory_order_release);
}

void WestCoastFilter::applyPendingTargets() noexcept
{
    for (size_t i = 0; i < ramps.size(); ++i)
        setRampTarget (ramps[i], pendingTargets[i].load (std::memory_order_relaxed));
}

void WestCoastFilter::skipRamps (int numSamples) noexcept
{
    for (auto& ramp : ramps)
        ramp.skip (numSamples);
}

void WestCoastFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    applyPendingTargets();

    const auto rampLength = linearRampLength (spec.sampleRate);
    for (auto& ramp : ramps)
        ramp.reset (rampLength);

    auto& params = *cores.state;
    const auto size = static_cast<size_t> (spec.maximumBlockSize);
    params.drive.assign (size, 1.0f);
    params.symmetry.assign (size, 0.0f);
    params.mirroredSymmetry.assign (size, 0.0f);
    params.control.assign (size, 0.5f);
    params.profile.assign (size, 1);
    params.span.assign (size, 5.0f);

    cores.prepare (spec);
    reset();
}

void WestCoastFilter::reset() { cores.reset(); }

void WestCoastFilter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = static_cast<int> (context.getOutputBlock().getNumSamples());

    applyPendingTargets();

    if (context.isBypassed || !enabled.load (std::memory_order_relaxed))
    {
        skipRamps (numSamples);
        return;
    }

    cores.processInPreparedPieces (context,
                                   numSamples,
                                   static_cast<int> (cores.state->drive.size()),
                                   [this] (int start, int count) { computeControls (start, count); });
}

void WestCoastFilter::computeControls (int firstSample, int numSamples) noexcept
{
    auto& params = *cores.state;
    const auto mirrored = mirror.load (std::memory_order_relaxed);

    // The routing holds for the block, so readers set up here give every sample its modulated value
    // without asking the context each time.
    std::array<ModulatedParameterReader, numParameters> readers;
    for (size_t p = 0; p < readers.size(); ++p)
        readers[p].startBlock (*this, targetIndices[p]);

    const auto read = [this, &readers] (Parameter parameter, int sample)
    { return readers[(size_t) parameter].read (ramps[(size_t) parameter].getNextValue(), sample); };

    for (int j = 0; j < numSamples; ++j)
    {
        const auto i = firstSample + j;
        const auto drive = read (driveParameter, i);
        const auto symmetry = std::clamp (read (symmetryParameter, i), -1.0f, 1.0f);
        const auto control = read (controlParameter, i);
        const auto profile = read (profileParameter, i);
        const auto span = read (spanParameter, i);

        const auto index = static_cast<size_t> (j);
        params.drive[index] = drive < 0.0f ? 0.0f : std::min (drive, 10.0f);
        params.symmetry[index] = symmetry;
        params.mirroredSymmetry[index] = mirrored ? -symmetry : symmetry;
        params.control[index] = control < 0.0f ? 0.0f : std::min (control, 1.0f);
        params.profile[index] =
            std::clamp (static_cast<int> (std::round (profile)), 0, VactrolProfile::numProfiles - 1);
        params.span[index] = std::clamp (span, 0.5f, 6.0f);
    }

    params.gateMode = gateMode.load (std::memory_order_relaxed);
    params.poles = poles.load (std::memory_order_relaxed);
    params.mirror = mirrored;
    params.tone = tone.load (std::memory_order_relaxed);
}

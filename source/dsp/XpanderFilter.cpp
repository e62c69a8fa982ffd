#include "dsp/XpanderFilter.h"

#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr float oneTwelfth = 0.083333336f;
constexpr float minimumCutoff = 20.0f;
constexpr float maximumCutoff = 20000.0f;

const XpanderFilterBank* sharedFilterBank()
{
    auto* services = VEKSingleton::get();
    return services != nullptr ? services->xpanderFilterBank.get() : nullptr;
}

float limitCutoff (float hz) noexcept { return hz < minimumCutoff ? minimumCutoff : std::min (hz, maximumCutoff); }

float feedbackFor (float resonance) noexcept { return resonance < 0.0f ? 0.0f : std::min (resonance, 1.0f) * 4.0f; }
} // namespace

XpanderFilter::XpanderFilter()
    : XpanderFilter (sharedFilterBank())
{
}

XpanderFilter::XpanderFilter (const XpanderFilterBank* bank)
    : filterBank (bank)
    , cores (new XpanderParams<float>())
{
    cores.state->modes = bank;
    targetIndices.fill (-1);
}

XpanderFilter::~XpanderFilter() = default;

void XpanderFilter::setupModulation()
{
    cacheParameterIndex (XPANDER_FREQ, targetIndices[cutoffParameter]);
    cacheParameterIndex (XPANDER_RES, targetIndices[resonanceParameter]);
    cacheParameterIndex (XPANDER_DRIVE, targetIndices[driveParameter]);
    cacheParameterIndex (XPANDER_KEYTRACK, targetIndices[keyTrackingParameter]);
    cacheParameterIndex (XPANDER_FREQ_L_OFFSET, targetIndices[leftCutoffOffsetParameter]);
    cacheParameterIndex (XPANDER_FREQ_R_OFFSET, targetIndices[rightCutoffOffsetParameter]);
    cacheParameterIndex (XPANDER_RES_L_OFFSET, targetIndices[leftResonanceOffsetParameter]);
    cacheParameterIndex (XPANDER_RES_R_OFFSET, targetIndices[rightResonanceOffsetParameter]);
}

void XpanderFilter::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The offsets first: their identifiers contain "XPANDER_FREQ" and "XPANDER_RES".
    if (parameterID.contains (XPANDER_FREQ_L_OFFSET))
        cutoffOffsets[0].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_FREQ_R_OFFSET))
        cutoffOffsets[1].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_RES_L_OFFSET))
        resonanceOffsets[0].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_RES_R_OFFSET))
        resonanceOffsets[1].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_FREQ))
        baseCutoff.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_RES))
        resonanceTarget.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_DRIVE))
        driveTarget.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_KEYTRACK))
        keyTracking.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_MODE))
        setFilterMode (static_cast<int> (newValue));
}

void XpanderFilter::setFilterMode (int requested) noexcept
{
    const auto numModes = filterBank != nullptr ? static_cast<int> (filterBank->modes.size()) : 0;
    const auto last = std::max (numModes - 1, 0);
    mode.store (requested < 0 ? 0 : std::min (requested, last), std::memory_order_relaxed);
}

void XpanderFilter::setCutoffFrequency (float frequency)
{
    baseCutoff.store (frequency, std::memory_order_relaxed);
    updateFrequency();
}

void XpanderFilter::setResonance (float resonance) { resonanceTarget.store (resonance, std::memory_order_relaxed); }

void XpanderFilter::setDrive (float drive) { driveTarget.store (drive, std::memory_order_relaxed); }

void XpanderFilter::setKeyboardTracking (float amount)
{
    keyTracking.store (amount, std::memory_order_relaxed);
    updateFrequency();
}

void XpanderFilter::setPitchBendValue (float semitones)
{
    pitchOffset = semitones;
    updateFrequency();
}

void XpanderFilter::setVirtualMidiNote (float note)
{
    const auto whole = std::trunc (note);
    noteOffset = static_cast<int> (whole) - 60;
    pitchOffset = note - whole;
    updateFrequency();
}

void XpanderFilter::noteOn (int, float, float pitchBend) { pitchOffset = pitchBend; }

void XpanderFilter::noteOff (float, bool) {}

void XpanderFilter::updateFrequency() noexcept
{
    const auto tracking = keyTracking.load (std::memory_order_relaxed);
    const auto base = baseCutoff.load (std::memory_order_relaxed);
    const auto shifted = std::exp2 (tracking * oneTwelfth * (pitchOffset + static_cast<float> (noteOffset))) * base;
    setRampTarget (cutoffRamp, limitCutoff (shifted));
}

void XpanderFilter::applyPendingTargets() noexcept
{
    setRampTarget (resonanceRamp, resonanceTarget.load (std::memory_order_relaxed));
    setRampTarget (driveRamp, driveTarget.load (std::memory_order_relaxed));
}

void XpanderFilter::pickUpCutoffAndTracking() noexcept
{
    const auto base = baseCutoff.load (std::memory_order_relaxed);
    const auto tracking = keyTracking.load (std::memory_order_relaxed);

    if (base != cutoffSeen || tracking != keyTrackingSeen)
    {
        cutoffSeen = base;
        keyTrackingSeen = tracking;
        updateFrequency();
    }
}

void XpanderFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    applyPendingTargets();
    pickUpCutoffAndTracking();

    const auto rampLength = linearRampLength (spec.sampleRate);
    for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp })
        ramp->reset (rampLength);

    cores.prepare (spec);
    cores.state->resize (static_cast<size_t> (spec.maximumBlockSize));
    reset();
}

void XpanderFilter::reset()
{
    cores.reset();

    for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
}

void XpanderFilter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = static_cast<int> (context.getOutputBlock().getNumSamples());

    applyPendingTargets();

    if (context.isBypassed || !enabled.load (std::memory_order_relaxed))
    {
        for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp })
            ramp->skip (numSamples);
        return;
    }

    pickUpCutoffAndTracking();

    cores.processInPreparedPieces (context,
                                   numSamples,
                                   static_cast<int> (cores.state->drive.size()),
                                   [this] (int start, int count) { computeControls (start, count); });
}

void XpanderFilter::computeControls (int firstSample, int numSamples) noexcept
{
    auto& params = *cores.state;
    const auto baseLeftOffset = cutoffOffsets[0].load (std::memory_order_relaxed);
    const auto baseRightOffset = cutoffOffsets[1].load (std::memory_order_relaxed);
    const auto baseLeftResonance = resonanceOffsets[0].load (std::memory_order_relaxed);
    const auto baseRightResonance = resonanceOffsets[1].load (std::memory_order_relaxed);

    // The routing holds for the block, so readers set up here give every sample its modulated value
    // without asking the context each time.
    std::array<ModulatedParameterReader, numParameters> readers;
    for (size_t p = 0; p < readers.size(); ++p)
        readers[p].startBlock (*this, targetIndices[p]);

    // Each channel's octave offset turns into a factor again only when it moves.
    float leftOffset = std::numeric_limits<float>::quiet_NaN(), leftFactor = 1.0f;
    float rightOffset = std::numeric_limits<float>::quiet_NaN(), rightFactor = 1.0f;

    for (int j = 0; j < numSamples; ++j)
    {
        const auto i = firstSample + j;
        const auto c = readers[cutoffParameter].read (cutoffRamp.getNextValue(), i);
        const auto r = readers[resonanceParameter].read (resonanceRamp.getNextValue(), i);
        const auto d = readers[driveParameter].read (driveRamp.getNextValue(), i);
        const auto oL = readers[leftCutoffOffsetParameter].read (baseLeftOffset, i);
        const auto oR = readers[rightCutoffOffsetParameter].read (baseRightOffset, i);
        const auto rL = readers[leftResonanceOffsetParameter].read (baseLeftResonance, i);
        const auto rR = readers[rightResonanceOffsetParameter].read (baseRightResonance, i);

        if (!(oL == leftOffset))
        {
            leftOffset = oL;
            leftFactor = std::exp2 (oL);
        }
        if (!(oR == rightOffset))
        {
            rightOffset = oR;
            rightFactor = std::exp2 (oR);
        }

        const auto index = static_cast<size_t> (j);
        params.leftCutoff[index] = limitCutoff (leftFactor * c);
        params.rightCutoff[index] = limitCutoff (rightFactor * c);
        params.leftFeedback[index] = feedbackFor (rL + r);
        params.rightFeedback[index] = feedbackFor (rR + r);
        params.drive[index] = d < 1.0f ? 1.0f : std::min (d, 10.0f);
    }

    params.modeIndex = mode.load (std::memory_order_relaxed);
}

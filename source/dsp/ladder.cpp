/*
 * Turns the ladder's settings into per-sample control values and hands them to one core per
 * channel. Setters and parameterChanged only store into atomics (setters also retarget the
 * cutoff). Each rendered block then runs in order: applyPendingTargets, startFilteredBlock, and
 * computeControls. computeControls writes tune, feedback and drive for every sample into the
 * shared parameter object, and the cores read those values while filtering. processTogether runs
 * the same per-ladder steps for several ladders, then filters all their channels in one
 * LadderCore::processStereoPairs call.
 */
#include "dsp/ladder.h"

#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Turns semitones into octaves for std::exp2.
constexpr float oneTwelfth = 0.083333336f;
// Lower bound on both the keytracked cutoff and the per-sample control cutoff.
constexpr float minimumCutoff = 40.0f;
// Upper bound on the base cutoff after key tracking, before the contour is added.
constexpr float maximumKeytrackedCutoff = 16000.0f;
// Upper bound on the control cutoff after the contour sweep; a later cap at a quarter of the rate
// can lower it further.
constexpr float maximumControlCutoff = 35000.0f;
constexpr float contourRange = 20000.0f;
// Floor in seconds for the attack and decay handed to the contour.
constexpr float minimumContourTime = 0.001f;
} // namespace

Ladder::Ladder()
    : cores (new LadderParams<float>())
{
    // An index of -1 marks a parameter that has no modulation target until setupModulation caches
    // one.
    targetIndices.fill (-1);

    // The contour falls back with its decay time: the release follows the decay.
    contour.SetReleaseFollowsDecay (true);
    // prepare replaces this rate with the host's, so the times set here hold only until then.
    contour.SetSampleRate (48000.0);
    contour.SetAttackTime (0.2);
    contour.SetDecayTime (0.5);
    contour.SetReleaseTime (0.5);
    contour.SetSustain (0.0);
}

Ladder::~Ladder() = default;

float Ladder::tuneFor (float controlCutoff, float rate) noexcept
{
    // f is the cutoff as a fraction of Nyquist. At 6000 Hz and 48 kHz, f = 0.25, the polynomial is
    // about 0.897, and the result is 1 − e^(−0.704) ≈ 0.506 before the division by thermalScale.
    const auto f = controlCutoff / (rate * 0.5f);
    const auto polynomial = f * f * (1.873f * f + 0.4955f) + (-0.649f * f + 0.9988f);
    return (1.0f - std::exp (-3.1415927f * f * polynomial)) / LadderParams<float>::thermalScale;
}

float Ladder::compensationFor (float controlCutoff, float rate) noexcept
{
    // Quadratic in f, the cutoff over Nyquist. It gives 0.9968 at f = 0, about 1.211 at f = 0.25
    // and about 0.933 at f = 0.5. The control cutoff is capped at a quarter of the rate, so f
    // never exceeds 0.5 here.
    const auto f = controlCutoff / (rate * 0.5f);
    return f * f * -3.9364f + (1.8409f * f + 0.9968f);
}

void Ladder::setupModulation()
{
    // Each index lands in targetIndices, where the readers and getModulatedParameter look it up;
    // the order follows the Parameter enum.
    cacheParameterIndex (LADDER_FREQ, targetIndices[cutoffParameter]);
    cacheParameterIndex (LADDER_RES, targetIndices[resonanceParameter]);
    cacheParameterIndex (LADDER_DRIVE, targetIndices[driveParameter]);
    cacheParameterIndex (LADDER_KEYTRACK, targetIndices[keyTrackingParameter]);
    cacheParameterIndex (CONTOUR_AMOUNT, targetIndices[contourAmountParameter]);
    cacheParameterIndex (CONTOUR_ATTACK, targetIndices[contourAttackParameter]);
    cacheParameterIndex (CONTOUR_DECAY, targetIndices[contourDecayParameter]);
    cacheParameterIndex (CONTOUR_SUSTAIN, targetIndices[contourSustainParameter]);
}

void Ladder::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Matching is by substring, so within each chain the first ID the string contains wins. The
    // contour times sit in a second chain tested on its own. Cutoff and tracking are stored
    // unclamped and are not retargeted here; pickUpCutoffAndTracking notices the change on the
    // audio thread.
    if (parameterID.contains (LADDER_FREQ))
        cutoff.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (LADDER_RES))
        resonanceTarget.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (LADDER_DRIVE))
        driveTarget.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (LADDER_KEYTRACK))
        keyTracking.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (CONTOUR_AMOUNT))
        contourAmountTarget.store (newValue, std::memory_order_relaxed);

    if (parameterID.contains (CONTOUR_ATTACK))
        contourAttack.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (CONTOUR_DECAY))
        contourDecay.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (CONTOUR_SUSTAIN))
        contourSustain.store (newValue, std::memory_order_relaxed);
}

void Ladder::setCutoffFrequency (float frequency)
{
    // Clamped to 40–16000 Hz, and retargeted at once on the calling thread.
    cutoff.store (std::clamp (frequency, minimumCutoff, maximumKeytrackedCutoff), std::memory_order_relaxed);
    retargetCutoff();
}

void Ladder::setResonance (float resonance)
{
    resonanceTarget.store (std::clamp (resonance, 0.0f, 1.0f), std::memory_order_relaxed);
}

void Ladder::setDrive (float drive) { driveTarget.store (std::clamp (drive, 0.0f, 10.0f), std::memory_order_relaxed); }

void Ladder::setKeyboardTracking (float amount)
{
    // Tracking runs from 0 (none) to 2 (two octaves per octave played).
    keyTracking.store (std::clamp (amount, 0.0f, 2.0f), std::memory_order_relaxed);
    retargetCutoff();
}

void Ladder::setPitchBendValue (float semitones)
{
    // The bend in semitones adds to noteOffset in the tracking exponent.
    pitchOffset = semitones;
    retargetCutoff();
}

void Ladder::setVirtualMidiNote (float note)
{
    // Splits the note into a whole offset from note 60 and a fraction that replaces pitchOffset.
    // For example, 64.5 gives noteOffset 4 and pitchOffset 0.5, and 59.7 gives −1 and 0.7.
    const auto whole = std::trunc (note);
    noteOffset = static_cast<int> (whole) - 60;
    pitchOffset = note - whole;
    retargetCutoff();
}

void Ladder::noteOn (int, float, float pitchBend)
{
    // retargetCutoff is not called, so the new bend reaches the cutoff target only at the next
    // retarget.
    contour.NoteOn();
    pitchOffset = pitchBend;
}

void Ladder::noteOff (float, bool) { contour.NoteOff(); }

void Ladder::retargetCutoff() noexcept
{
    const auto tracking = keyTracking.load (std::memory_order_relaxed);
    const auto base = cutoff.load (std::memory_order_relaxed);
    // Example: base 1000 Hz, tracking 1, noteOffset 12 and no bend give 1000 × 2^1 = 2000 Hz;
    // tracking 2 gives 4000 Hz.
    const auto shifted = base * std::exp2 (tracking * oneTwelfth * (pitchOffset + static_cast<float> (noteOffset)));
    setRampTarget (cutoffRamp, std::clamp (shifted, minimumCutoff, maximumKeytrackedCutoff));
}

void Ladder::applyPendingTargets() noexcept
{
    // Cutoff is left out here because its target comes from retargetCutoff, which folds in
    // tracking and pitch.
    setRampTarget (resonanceRamp, resonanceTarget.load (std::memory_order_relaxed));
    setRampTarget (driveRamp, driveTarget.load (std::memory_order_relaxed));
    setRampTarget (contourAmountRamp, contourAmountTarget.load (std::memory_order_relaxed));
}

void Ladder::pickUpCutoffAndTracking() noexcept
{
    const auto base = cutoff.load (std::memory_order_relaxed);
    const auto tracking = keyTracking.load (std::memory_order_relaxed);

    // The seen copies start at −1, so the first call always retargets; afterwards only a changed
    // cutoff or tracking does.
    if (base != cutoffSeen || tracking != keyTrackingSeen)
    {
        cutoffSeen = base;
        keyTrackingSeen = tracking;
        retargetCutoff();
    }
}

// The contour's times follow their modulated values at the block's first sample.
void Ladder::applyContourTimes() noexcept
{
    const auto attack = getModulatedParameter (
        targetIndices[contourAttackParameter], contourAttack.load (std::memory_order_relaxed), 0);
    const auto decay =
        getModulatedParameter (targetIndices[contourDecayParameter], contourDecay.load (std::memory_order_relaxed), 0);
    const auto sustain = getModulatedParameter (
        targetIndices[contourSustainParameter], contourSustain.load (std::memory_order_relaxed), 0);

    // Shorter than a millisecond would give undefined coefficients.
    if (attack != appliedAttack)
    {
        // The applied copies also start at −1, so the first block pushes all three. They keep the
        // raw modulated value, and the clamp shapes only what the contour receives.
        appliedAttack = attack;
        contour.SetAttackTime (std::max (attack, minimumContourTime));
    }

    if (decay != appliedDecay)
    {
        appliedDecay = decay;
        contour.SetDecayTime (std::max (decay, minimumContourTime));
    }

    if (sustain != appliedSustain)
    {
        appliedSustain = sustain;
        contour.SetSustain (std::clamp (sustain, 0.0f, 1.0f));
    }
}

void Ladder::updateTuning (float controlCutoff) noexcept
{
    // Skips both polynomials and the exp while the cutoff holds; noControlCutoff never matches, so
    // it forces a recompute.
    if (controlCutoff == lastControlCutoff)
        return;

    lastControlCutoff = controlCutoff;
    tune = tuneFor (controlCutoff, sampleRate);
    compensation = compensationFor (controlCutoff, sampleRate);
}

void Ladder::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Pending targets are taken before the ramps are reset with this rate's length.
    applyPendingTargets();
    pickUpCutoffAndTracking();

    // The cached tune depends on the rate, so the cache is cleared before the rate changes.
    lastControlCutoff = noControlCutoff;
    sampleRate = static_cast<float> (spec.sampleRate);
    contour.SetSampleRate (static_cast<double> (sampleRate));

    const auto rampLength = linearRampLength (spec.sampleRate);
    for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp, &contourAmountRamp })
        ramp->reset (rampLength);

    // Same quarter-rate cap as the per-sample law, so the first tuning matches what
    // computeSampleControls would give.
    updateTuning (std::min (sampleRate * 0.25f, cutoffRamp.getTargetValue()));
    // Same formula as in computeSampleControls: four times the resonance, scaled by compensation.
    feedback = 4.0f * resonanceRamp.getTargetValue() * compensation;

    cores.prepare (spec);
    // The arrays' length bounds how many samples one computeControls call may fill;
    // runsWholeStereoBlock and process both read it back through tune.size().
    cores.state->resize (static_cast<size_t> (spec.maximumBlockSize));
}

void Ladder::reset() { cores.reset(); }

void Ladder::skipBlock (int numSamples) noexcept
{
    // Time keeps running while bypassed, so ramps and contour are where they would be when
    // filtering resumes.
    for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp, &contourAmountRamp })
        ramp->skip (numSamples);

    // A contour at rest would return 0 for every sample and stay where it is.
    if (!contour.IsAtRest())
        contour.Skip (numSamples);

    // Core state is cleared, so a re-enabled filter starts from silence, not from stale values.
    cores.reset();
}

void Ladder::startFilteredBlock() noexcept
{
    // Contour times are read only here, at the block's first sample; the five readers then take
    // the block's modulation.
    pickUpCutoffAndTracking();
    applyContourTimes();

    for (auto parameter :
         { cutoffParameter, resonanceParameter, driveParameter, keyTrackingParameter, contourAmountParameter })
        readers[(size_t) parameter].startBlock (*this, targetIndices[(size_t) parameter]);
}

bool Ladder::runsWholeStereoBlock (const juce::dsp::ProcessContextReplacing<float>& context) const noexcept
{
    const auto& input = context.getInputBlock();
    const auto& output = context.getOutputBlock();
    // Whole-block batching needs two cores, stereo in and out, and a block no longer than the
    // per-sample arrays.
    return !context.isBypassed && enabled.load (std::memory_order_relaxed) && cores.size() == 2
           && input.getNumChannels() >= 2 && output.getNumChannels() >= 2
           && output.getNumSamples() <= cores.state->tune.size();
}

bool Ladder::processTogether (Ladder* const* ladders,
                              const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                              int count)
{
    // Up to 8 ladders, each taking two of the 16 slots below.
    if (!canRunTogether (ladders, contexts, count, 8))
        return false;

    const auto numSamples = contexts[0]->getOutputBlock().getNumSamples();

    juce::ScopedNoDenormals noDenormals;
    const auto samples = static_cast<int> (numSamples);

    std::array<LadderCore*, 16> cores {};
    std::array<const float*, 16> inputs {};
    std::array<float*, 16> outputs {};

    for (int k = 0; k < count; ++k)
    {
        auto& ladder = *ladders[k];
        ladder.applyPendingTargets();
        ladder.startFilteredBlock();
        // The whole block is computed in one call, unlike process, which splits it by the arrays'
        // capacity.
        ladder.computeControls (0, samples);

        const auto& input = contexts[k]->getInputBlock();
        auto& output = contexts[k]->getOutputBlock();
        for (size_t channel = 0; channel < 2; ++channel)
        {
            // Ladder k's left channel takes slot 2k and its right channel slot 2k + 1.
            const auto slot = (size_t) (2 * k) + channel;
            cores[slot] = &ladder.cores[channel];
            inputs[slot] = input.getChannelPointer (channel);
            outputs[slot] = output.getChannelPointer (channel);
        }
    }

    LadderCore::processStereoPairs (cores.data(), count, inputs.data(), outputs.data(), samples);
    return true;
}

void Ladder::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = static_cast<int> (context.getOutputBlock().getNumSamples());

    // Targets are taken even when bypassed, so skipBlock ramps toward current values.
    applyPendingTargets();

    if (context.isBypassed || !enabled.load (std::memory_order_relaxed))
    {
        skipBlock (numSamples);
        return;
    }

    startFilteredBlock();

    // Each piece's controls are computed just before the cores filter that piece, so a block
    // longer than the arrays is handled in turns.
    cores.processInPreparedPieces (context,
                                   numSamples,
                                   static_cast<int> (cores.state->tune.size()),
                                   [this] (int start, int count) { computeControls (start, count); });
}

namespace
{
// Sets the size of the stack scratch arrays in computeControls.
constexpr int controlStretch = 64;
using ControlStretch = std::array<float, controlStretch>;

// The ramp's next values; a ramp at rest gives its target throughout.
void fillFromRamp (LinearRamp& ramp, float* out, int count) noexcept
{
    // Does not advance a ramp at rest; only a smoothing ramp steps, once per sample written.
    if (!ramp.isSmoothing())
    {
        std::fill (out, out + count, ramp.getTargetValue());
        return;
    }

    for (int j = 0; j < count; ++j)
        out[j] = ramp.getNextValue();
}

} // namespace

// One sample's tuning, feedback and drive; inlined into the per-sample loop.
forcedinline void Ladder::computeSampleControls (float c,
                                                 float r,
                                                 float d,
                                                 float k0,
                                                 float k1,
                                                 float a,
                                                 float e,
                                                 float keyOffset,
                                                 float quarterRate,
                                                 int sample) noexcept
{
    // Drive is clamped to 0–10, matching setDrive's range.
    const auto drive = d < 0.0f ? 0.0f : std::min (d, 10.0f);

    // Modulated key tracking bends the already keytracked cutoff by the difference only.
    const auto trackingBend = k1 != k0 ? std::exp2 ((k1 - k0) * oneTwelfth * keyOffset) : 1.0f;
    // c already carries the base tracking from retargetCutoff. Example: k0 = 1, k1 = 1.5 and
    // keyOffset 12 give a bend of 2^0.5 ≈ 1.414.
    auto controlCutoff = c * trackingBend + e * contourRange * a;
    controlCutoff = controlCutoff < minimumCutoff ? minimumCutoff : std::min (controlCutoff, maximumControlCutoff);
    // At 48 kHz the cap is 12000 Hz, which keeps the cutoff over Nyquist at or below 0.5 for the
    // polynomials.
    controlCutoff = std::min (controlCutoff, quarterRate);

    updateTuning (controlCutoff);
    // Resonance is clamped to 0–1, so feedback is at most 4 × compensation.
    feedback = compensation * (r < 0.0f ? 0.0f : std::min (r, 1.0f) * 4.0f);

    auto& params = *cores.state;
    const auto index = static_cast<size_t> (sample);
    params.tune[index] = tune;
    params.feedback[index] = feedback;
    params.drive[index] = drive;
}

// Stretch by stretch: the ramps, the contour and the modulated reads each in a pass of their own,
// then the cutoff law, which computes the tuning again only where the cutoff moved. Every value
// is the one a single loop over the samples gives.
void Ladder::computeControls (int firstSample, int numSamples) noexcept
{
    auto& params = *cores.state;
    // Fixed for the whole call, since pitch and note change only between blocks.
    const auto keyOffset = pitchOffset + static_cast<float> (noteOffset);
    const auto quarterRate = sampleRate * 0.25f;

    ControlStretch smoothedCutoffs, smoothedResonances, smoothedDrives, smoothedAmounts, contourValues;
    ControlStretch cutoffs, resonances, drives, trackings, amounts;

    for (int start = 0; start < numSamples; start += controlStretch)
    {
        const auto count = std::min (controlStretch, numSamples - start);
        const auto first = firstSample + start;

        // Whether each base moves within the stretch, asked before the ramps advance.
        const bool cutoffMoves = cutoffRamp.isSmoothing(), resonanceMoves = resonanceRamp.isSmoothing(),
                   driveMoves = driveRamp.isSmoothing(), amountMoves = contourAmountRamp.isSmoothing();
        // Each fill advances its ramp by count samples, so the loop consumes the ramps exactly
        // once per sample.
        fillFromRamp (cutoffRamp, smoothedCutoffs.data(), count);
        fillFromRamp (resonanceRamp, smoothedResonances.data(), count);
        fillFromRamp (driveRamp, smoothedDrives.data(), count);
        fillFromRamp (contourAmountRamp, smoothedAmounts.data(), count);
        contour.GetNextValues (contourValues.data(), count);

        // A still base lets the reader fill the stretch in one call; a moving base needs one read
        // per sample.
        const auto readStretch = [&] (Parameter parameter, bool baseMoves, const float* bases, float* out)
        {
            auto& reader = readers[(size_t) parameter];
            if (!baseMoves)
                reader.readBlock (bases[0], first, count, out);
            else
                for (int j = 0; j < count; ++j)
                    out[j] = reader.read (bases[j], first + j);
        };

        // The tracking base is the unsmoothed atomic, so the bend in computeSampleControls
        // reflects modulation alone.
        const auto k0 = keyTracking.load (std::memory_order_relaxed);

        // Nothing moves within the stretch: every sample gets the first one's values.
        if (holdsStill (cutoffMoves || resonanceMoves || driveMoves || amountMoves, contourValues.data(), count))
        {
            // Only the first sample is computed, and the fills copy its three results across the
            // stretch.
            const auto control = [&] (Parameter parameter, float base)
            { return readers[(size_t) parameter].read (base, first); };
            computeSampleControls (control (cutoffParameter, smoothedCutoffs[0]),
                                   control (resonanceParameter, smoothedResonances[0]),
                                   control (driveParameter, smoothedDrives[0]),
                                   k0,
                                   control (keyTrackingParameter, k0),
                                   control (contourAmountParameter, smoothedAmounts[0]),
                                   contourValues[0],
                                   keyOffset,
                                   quarterRate,
                                   start);
            const auto index = (size_t) start;
            std::fill_n (params.tune.begin() + (std::ptrdiff_t) index, count, params.tune[index]);
            std::fill_n (params.feedback.begin() + (std::ptrdiff_t) index, count, params.feedback[index]);
            std::fill_n (params.drive.begin() + (std::ptrdiff_t) index, count, params.drive[index]);
            continue;
        }

        readStretch (cutoffParameter, cutoffMoves, smoothedCutoffs.data(), cutoffs.data());
        readStretch (resonanceParameter, resonanceMoves, smoothedResonances.data(), resonances.data());
        readStretch (driveParameter, driveMoves, smoothedDrives.data(), drives.data());
        // The tracking base never ramps, so a block read always suffices.
        readers[keyTrackingParameter].readBlock (k0, first, count, trackings.data());
        readStretch (contourAmountParameter, amountMoves, smoothedAmounts.data(), amounts.data());

        for (int j = 0; j < count; ++j)
        {
            const auto slot = (size_t) j;
            computeSampleControls (cutoffs[slot],
                                   resonances[slot],
                                   drives[slot],
                                   k0,
                                   trackings[slot],
                                   amounts[slot],
                                   contourValues[slot],
                                   keyOffset,
                                   quarterRate,
                                   start + j);
        }
    }
}

// True only when no ramp moves, all five readers stay constant over the block, and the contour
// repeats its first value throughout the stretch.
bool Ladder::holdsStill (bool anyRampMoves, const float* contourValues, int count) const noexcept
{
    if (anyRampMoves)
        return false;

    for (auto parameter :
         { cutoffParameter, resonanceParameter, driveParameter, keyTrackingParameter, contourAmountParameter })
        if (!readers[(size_t) parameter].isConstantOverBlock())
            return false;

    return std::all_of (
        contourValues, contourValues + count, [first = contourValues[0]] (float value) { return value == first; });
}

/*
 * Computes a voice's per-sample amplifier gains into a list, each the greater of 0 and envelope
 * output times envelope amount times a velocity scale, plus a level gain. Parameter callbacks
 * store eight base values in atomics and set a flag. computeGains then takes one of two paths.
 * With no live modulation it applies the base values once per sub-block and uses fast loops when
 * nothing moves. Otherwise it reads every parameter per sample and re-applies envelope settings
 * only when they move. prepare must run first to size the list, set the sample rate and start the
 * level smoother, and computeGains reports whether any gain came out above zero.
 */
#include "dsp/VCA.h"

#include "modulation/ModulationContext.h"
#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
// Index i is the default for the parameter whose identifier is identifiers[i] in parameterChanged.
constexpr float defaultBaseValues[] = { 1.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.0f, 0.5f, 0.8f };

// A modulated envelope value re-applies only when it moved by more than this.
constexpr float envelopeTolerance = 1.0e-6f;

// Envelope settings outside these limits would give undefined coefficients.
float clampTime (float seconds) noexcept { return std::clamp (seconds, ADSR_ATTACK_MIN, ADSR_ATTACK_MAX); }
} // namespace

VEKVCA::VEKVCA()
{
    for (size_t i = 0; i < baseValues.size(); ++i)
        baseValues[i].store (defaultBaseValues[i], std::memory_order_relaxed);

    targetIndices.fill (-1);

    envelope.SetReleaseFollowsDecay (false);
    // A placeholder rate until prepare passes the host's.
    envelope.SetSampleRate (48000.0);
    envelope.SetSustain (sustainToLevel (applied.sustain));
}

VEKVCA::~VEKVCA() = default;

float VEKVCA::levelToGain (float level) noexcept
{
    // Maps level 0..1 onto -100..0 dB: 1 gives 1.0, 0.5 gives -50 dB (about 0.00316), and 0 gives
    // exactly 0 rather than 0.00001.
    const auto decibels = 100.0f * level - 100.0f;
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

double VEKVCA::sustainToLevel (double sustainSetting) noexcept
{
    // The same law in double for the envelope's sustain level.
    const auto decibels = 100.0 * sustainSetting - 100.0;
    return decibels > -100.0 ? std::pow (10.0, decibels / 20.0) : 0.0;
}

void VEKVCA::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The first identifier the id contains decides; none of these is contained in another.
    static const juce::String* const identifiers[numParameters] = {
        &VCA_AMOUNT, &VCA_VEL_AMOUNT, &ADSR_AMOUNT,  &ADSR_ATTACK,
        &ADSR_DECAY, &ADSR_SUSTAIN,   &ADSR_RELEASE, &ENVELOPE_CURVES,
    };

    for (size_t i = 0; i < baseValues.size(); ++i)
    {
        if (parameterID.contains (*identifiers[i]))
        {
            baseValues[i].store (newValue, std::memory_order_relaxed);
            // Only the first matching identifier is stored.
            break;
        }
    }

    // Raised even for ids that matched nothing; the modulated path consumes it with an acq_rel
    // exchange, forcing one full re-apply.
    parametersChanged.store (true, std::memory_order_release);
}

void VEKVCA::setupModulation()
{
    cacheParameterIndex (VCA_AMOUNT, targetIndices[levelParameter]);
    cacheParameterIndex (VCA_VEL_AMOUNT, targetIndices[velocityAmountParameter]);
    cacheParameterIndex (ADSR_AMOUNT, targetIndices[envelopeAmountParameter]);
    cacheParameterIndex (ADSR_ATTACK, targetIndices[attackParameter]);
    cacheParameterIndex (ADSR_DECAY, targetIndices[decayParameter]);
    cacheParameterIndex (ADSR_SUSTAIN, targetIndices[sustainParameter]);
    cacheParameterIndex (ADSR_RELEASE, targetIndices[releaseParameter]);
    cacheParameterIndex (ENVELOPE_CURVES, targetIndices[curveParameter]);
}

void VEKVCA::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto maximumBlock = static_cast<int> (spec.maximumBlockSize);

    if (gains.size() != maximumBlock)
        gains.resize (maximumBlock);

    // The level starts from its present setting: a level set before the first block (a preset loaded
    // at start-up) must not open the amplifier for one ramp's length before it falls to that level.
    const auto rampLength = linearRampLength (spec.sampleRate);
    // Only the level smoother is snapped to its setting; the other two smoothers keep their values
    // and only get the new ramp length.
    levelSmoother.setCurrentAndTargetValue (levelToGain (baseValue (levelParameter)));
    levelSmoother.reset (rampLength);
    envelopeAmountSmoother.reset (rampLength);
    velocityAmountSmoother.reset (rampLength);

    envelope.SetSampleRate (spec.sampleRate);
}

void VEKVCA::startNote (float noteVelocity)
{
    velocity = noteVelocity;
    envelope.NoteOn();
}

void VEKVCA::releaseNote() { envelope.NoteOff(); }

bool VEKVCA::computeGains (int numSamples)
{
    // A negative count is treated as an empty sub-block.
    numSamples = std::max (numSamples, 0);

    // Only a sub-block longer than the prepared maximum makes the list grow here.
    if (gains.size() < numSamples)
        gains.resize (numSamples);

    // Cleared here and set by whichever path runs, so the result covers only this sub-block.
    anyAboveZero = false;

    if (hasLiveTarget())
        computeModulatedGains (numSamples);
    else
        computePlainGains (numSamples);

    return anyAboveZero;
}

bool VEKVCA::hasLiveTarget() const noexcept
{
    // With no context or matrix, modulation is taken as absent and the plain path runs.
    const auto* matrix = modulationContext != nullptr ? modulationContext->getMatrix() : nullptr;

    if (matrix == nullptr)
        return false;

    for (const auto index : targetIndices)
    {
        if (index < 0)
            continue;

        if (const auto* target = matrix->getTarget (index))
            if (!target->sources.empty() || target->offset != 0.0f)
                return true;
    }

    return false;
}

float VEKVCA::baseValue (Parameter parameter) const noexcept
{
    return baseValues[(size_t) parameter].load (std::memory_order_relaxed);
}

float VEKVCA::readParameter (Parameter parameter, int sampleIndex) const noexcept
{
    return getModulatedParameter (targetIndices[(size_t) parameter], baseValue (parameter), sampleIndex);
}

void VEKVCA::applyEnvelopeSettings (const EnvelopeSettings& wanted, bool force, float tolerance)
{
    // With force every setting is re-applied; otherwise a change must exceed the tolerance, so 0
    // means any change at all.
    const auto differs = [force, tolerance] (float a, float b) { return force || std::abs (a - b) > tolerance; };

    if (differs (wanted.attack, applied.attack))
    {
        // The unclamped wanted value is kept, so later comparisons are against what was asked for,
        // not against the clamped value sent to the envelope.
        applied.attack = wanted.attack;
        envelope.SetAttackTime (clampTime (wanted.attack));
    }

    if (differs (wanted.decay, applied.decay))
    {
        applied.decay = wanted.decay;
        envelope.SetDecayTime (clampTime (wanted.decay));
    }

    if (differs (wanted.sustain, applied.sustain))
    {
        applied.sustain = wanted.sustain;
        envelope.SetSustain (sustainToLevel (std::clamp (wanted.sustain, 0.0f, 1.0f)));
    }

    if (differs (wanted.release, applied.release))
    {
        applied.release = wanted.release;
        envelope.SetReleaseTime (clampTime (wanted.release));
    }

    if (differs (wanted.curve, applied.curve))
    {
        applied.curve = wanted.curve;
        envelope.SetContinuousCurve (std::clamp (wanted.curve, -1.0f, 1.0f));
    }
}

float VEKVCA::nextGain() noexcept { return gainFor (envelope.GetNextValue()); }

float VEKVCA::gainFor (float e) noexcept
{
    // Every call advances each smoother one step, so one call is exactly one sample.
    const auto level = levelSmoother.getNextValue();
    const auto envelopeAmount = envelopeAmountSmoother.getNextValue();
    const auto velocityAmount = velocityAmountSmoother.getNextValue();

    // The velocity scale blends between 1 and velocity: amount 0 ignores velocity, amount 1 uses
    // it fully, amount 0.5 at velocity 0.2 gives 0.6. With envelope 0.5, envelope amount 0.5,
    // scale 1 and level 1, the gain is 1.25.
    const auto gain = std::max (e * envelopeAmount * (velocity * velocityAmount + 1.0f - velocityAmount) + level, 0.0f);
    anyAboveZero = anyAboveZero || gain > 0.0f;
    return gain;
}

void VEKVCA::computePlainGains (int numSamples)
{
    // Settings changed by the parameter callbacks since the last sub-block take effect here.
    applyEnvelopeSettings ({ baseValue (attackParameter),
                             baseValue (decayParameter),
                             baseValue (sustainParameter),
                             baseValue (releaseParameter),
                             baseValue (curveParameter) },
                           false,
                           0.0f);

    // Targets come from the base values once per sub-block, not per sample.
    setRampTarget (levelSmoother, levelToGain (baseValue (levelParameter)));
    setRampTarget (envelopeAmountSmoother, baseValue (envelopeAmountParameter));
    setRampTarget (velocityAmountSmoother, baseValue (velocityAmountParameter));

    auto* output = gains.getRawDataPointer();

    if (envelope.IsAtRest() && !levelSmoother.isSmoothing() && !envelopeAmountSmoother.isSmoothing()
        && !velocityAmountSmoother.isSmoothing())
    {
        // Nothing moves: every sample would compute the same gain from an envelope output of 0.
        const auto gain = nextGain();
        // nextGain runs once here, so the envelope and smoothers advance only one step for the
        // whole sub-block.
        juce::FloatVectorOperations::fill (output, gain, numSamples);
        return;
    }

    // The envelope's values first, then the gains: what nextGain gives sample by sample.
    envelope.GetNextValues (output, numSamples);

    if (!levelSmoother.isSmoothing() && !envelopeAmountSmoother.isSmoothing() && !velocityAmountSmoother.isSmoothing())
    {
        // With no smoother moving, each call returns the same value, so one read serves every
        // sample.
        const auto level = levelSmoother.getNextValue();
        const auto envelopeAmount = envelopeAmountSmoother.getNextValue();
        const auto velocityAmount = velocityAmountSmoother.getNextValue();
        const auto velocityScale = velocity * velocityAmount + 1.0f - velocityAmount;

        bool above = false;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = std::max (output[i] * envelopeAmount * velocityScale + level, 0.0f);
            above = above || gain > 0.0f;
            output[i] = gain;
        }
        anyAboveZero = anyAboveZero || above;
        return;
    }

    // Any smoother still moving needs the per-sample path so each gain gets that sample's smoothed
    // values.
    for (int i = 0; i < numSamples; ++i)
        output[i] = gainFor (output[i]);
}

bool VEKVCA::isQuietAtRest() const noexcept
{
    // Quiet only if nothing can make a later gain nonzero: envelope at rest, the level smoother
    // settled at no gain, the base level itself giving zero gain, and no live modulation.
    return envelope.IsAtRest() && !levelSmoother.isSmoothing() && !(levelSmoother.getCurrentValue() > 0.0f)
           && !(levelToGain (baseValue (levelParameter)) > 0.0f) && !hasLiveTarget();
}

void VEKVCA::computeModulatedGains (int numSamples)
{
    auto* output = gains.getRawDataPointer();

    for (int i = 0; i < numSamples; ++i)
    {
        // Every sample re-reads all eight parameters at its own index, so modulation reaches the
        // gain sample by sample.
        setRampTarget (levelSmoother, levelToGain (readParameter (levelParameter, i)));
        setRampTarget (envelopeAmountSmoother, readParameter (envelopeAmountParameter, i));
        setRampTarget (velocityAmountSmoother, readParameter (velocityAmountParameter, i));

        // A parameter callback since the last sub-block re-applies all five values once.
        const auto force = i == 0 && parametersChanged.exchange (false, std::memory_order_acq_rel);
        applyEnvelopeSettings ({ readParameter (attackParameter, i),
                                 readParameter (decayParameter, i),
                                 readParameter (sustainParameter, i),
                                 readParameter (releaseParameter, i),
                                 readParameter (curveParameter, i) },
                               force,
                               envelopeTolerance);

        output[i] = nextGain();
    }
}

/*
 * Generates an attack-hold-decay-sustain-release envelope, one sample at a time or in blocks. The
 * setters store times, hold length and curve, and they refresh the per-segment coefficients, which
 * depend on sample rate, time and the shared ratio. NoteOn and NoteOff fix the start level and
 * span of the attack or release. Each sample then multiplies the segment's power by its
 * coefficient, snaps to the next stage's level when the segment completes, and reports each stage
 * left through onStageChange.
 */
#include "modulation/Envelope.h"

namespace
{
constexpr double sustainGlideSeconds = 0.003000000026077032;
constexpr double sustainLift = 0.0010000000474974513; // a high sustain sits just above the attack peak
} // namespace

template <typename Value, typename Internal>
Internal Envelope<Value, Internal>::curveToRatio (Internal curve) noexcept
{
    // Curves outside -1..1 would give a ratio between -1 and 0, whose logarithm is undefined.
    if (std::isnan (curve))
        curve = 0;
    // Positive curves give 7(1-c)^3, so 0 gives 7 and 0.8 gives 0.056. Negative curves give
    // 7(-1-c)^3 - 1, so -0.5 gives -1.875, and curves just below 0 approach -8.
    curve = std::clamp (curve, Internal (-1), Internal (1));

    const Internal sign = curve < 0 ? Internal (-1) : Internal (1);
    const Internal offset = curve < 0 ? Internal (-1) : Internal (0);
    const Internal b = sign - curve;
    Internal result = std::fma (Internal (7) * b * b, b, offset);

    // Curve 1 gives exactly 0 and curve -1 exactly -1; either would make (ratio + 1) / ratio in
    // coefficientFor infinite or zero, so both are nudged.
    if (result == Internal (0))
        result = Internal (1e-5);
    if (result == Internal (-1))
        result = Internal (-1.00001);
    return result;
}

template <typename Value, typename Internal>
Internal Envelope<Value, Internal>::coefficientFor (Internal seconds) const
{
    // c^n must reach ratio / (1 + ratio) after sampleRate * seconds samples.
    const Internal samples = sampleRate * seconds;
    const Internal largest = std::numeric_limits<Internal>::max();

    // Zero, negative or NaN time. A coefficient of 0 (positive ratio) or the largest value
    // (negative ratio) pushes the covered fraction past 1 on the first sample, so the segment ends
    // at once.
    if (!(samples > 0))
        return ratio > 0 ? Internal (0) : largest; // instant segment

    // log((r+1)/r) is -log(r/(r+1)), so coefficient^samples equals r/(r+1). Example: ratio 0.056
    // over 0.2 s at 48000 Hz is 9600 samples; ln(1.056/0.056) ≈ 2.937 gives exp(-2.937/9600) ≈
    // 0.999694. A negative ratio gives a coefficient above 1, so the power grows.
    const Internal logTerm = std::log ((ratio + 1) / ratio);
    const Internal coefficient = std::exp (-logTerm / samples);
    return std::isfinite (coefficient) ? coefficient : largest;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::recomputeAttack()
{
    coefficients[Attack] = coefficientFor (attackTime);
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::recomputeDecay()
{
    coefficients[Decay] = coefficientFor (decayTime);
    if (releaseFollowsDecay)
        coefficients[Release] = coefficients[Decay];
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::recomputeRelease()
{
    coefficients[Release] = releaseFollowsDecay ? coefficients[Decay] : coefficientFor (releaseTime);
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::recomputeCoefficients()
{
    recomputeAttack();
    recomputeDecay();
    recomputeRelease();
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetSampleRate (Internal newSampleRate)
{
    sampleRate = newSampleRate;
    // The glide lasts a fixed time, so its step count follows the rate: 48000 Hz gives 144 steps.
    sustainSmoother.reset (static_cast<int> (std::floor (newSampleRate * sustainGlideSeconds)));
    SetHoldTime (holdTime);
    recomputeCoefficients();
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetAttackTime (Internal seconds)
{
    // Every coefficient always matches its time, curve and rate, so an unchanged time keeps it
    // (modulators set their times again at every step).
    if (seconds == attackTime)
        return;
    attackTime = seconds;
    recomputeAttack();
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetHoldTime (Internal seconds)
{
    holdTime = seconds;
    const Internal samples = holdTime * sampleRate;
    const auto largest = static_cast<Internal> (std::numeric_limits<uint32_t>::max());
    // Negative and NaN times give no hold, so the attack goes straight to decay; huge times
    // saturate at the uint32 maximum. Example: 0.01 s at 48000 Hz is 480 samples.
    holdSamples = samples > 0 ? static_cast<uint32_t> (std::min (samples, largest)) : 0u;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetDecayTime (Internal seconds)
{
    if (seconds == decayTime)
        return;
    decayTime = seconds;
    recomputeDecay();
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetReleaseTime (Internal seconds)
{
    if (seconds == releaseTime)
        return;
    releaseTime = seconds;
    if (!releaseFollowsDecay)
        recomputeRelease();
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetReleaseFollowsDecay (bool follows)
{
    releaseFollowsDecay = follows;
    recomputeRelease();
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetSustain (Internal level)
{
    sustain = level;
    sustainSmoother.setTargetValue (level);
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::setRatio (Internal newRatio)
{
    if (newRatio == ratio)
        return;

    // A running segment keeps the fraction it has covered and goes on with the new curve from
    // there. Carrying the old power over unchanged would make the output jump, by most of the
    // segment when the ratio changes sign.
    if (stage == Attack || stage == Decay || stage == Release)
    {
        // covered is the fraction of the span done so far. Example: ratio 7 with multiplier 0.95
        // gives 0.4; for new ratio 0.056 the multiplier becomes 1 - 0.4/1.056 ≈ 0.621, which
        // yields 0.4 again.
        const Internal covered = (1 + ratio) * (1 - multiplier);
        multiplier = 1 - covered / (1 + newRatio);
    }

    ratio = newRatio;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::SetContinuousCurve (Internal curve)
{
    // convertedCurve starts as NaN, which equals nothing, so the first call always converts; a NaN
    // curve reconverts at every call and maps to ratio 7.
    if (!(curve == convertedCurve))
    {
        convertedCurve = curve;
        convertedRatio = curveToRatio (curve);
    }

    const Internal newRatio = convertedRatio;
    if (newRatio != ratio)
    {
        setRatio (newRatio);
        recomputeCoefficients();
    }
    requestedCurve = curve;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::applyPendingCurve()
{
    if (requestedCurve == appliedCurve)
        return;

    appliedCurve = requestedCurve;
    setRatio (curveToRatio (appliedCurve));
    recomputeCoefficients();
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::NoteOn()
{
    applyPendingCurve();
    // The attack rises from the current output, so a NoteOn during a release at 0.3 gets a span of
    // 0.7 and still ends at 1.
    levels[Attack] = output;
    spans[Attack] = 1 - output;
    stage = Attack;
    reportedStage = Attack;
    multiplier = 1;
    holdCounter = 0;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::NoteOff()
{
    applyPendingCurve();
    stage = Release;
    reportedStage = Release;
    multiplier = 1;
    // The release falls from wherever the output is, including mid-attack; at output 0 the span is
    // 0 and the release ends on its first sample.
    levels[Release] = output;
    spans[Release] = -output;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::Reset()
{
    stage = Idle;
    output = 0;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::enterNextStage()
{
    applyPendingCurve();

    eEnvStage next = Idle;
    // Only Attack, Decay and Release arrive here: Decay + 1 is Sustain and Release + 1 is Idle.
    if (stage == Attack)
        next = holdSamples != 0 ? Hold : Decay;
    else
        next = static_cast<eEnvStage> (stage + 1);

    stage = next;
    // Snapping to the next stage's level discards what the last step overshot; levels of Hold and
    // Decay keep their initial 1, the attack's target.
    output = levels[next];
    multiplier = 1;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::advanceSegment()
{
    multiplier = coefficients[stage] * multiplier;
    const Internal onePlusRatio = 1 + ratio;
    const Internal covered = onePlusRatio - multiplier * onePlusRatio;
    const Internal span = spans[stage];
    output = covered * span + levels[stage];

    // Comparing magnitudes works for rising and falling spans alike; a span of 0 ends the segment
    // on its first sample.
    if (std::abs (covered * span) >= std::abs (span))
        enterNextStage();
}

template <typename Value, typename Internal>
Value Envelope<Value, Internal>::GetNextValue()
{
    const Internal smoothedSustain = sustainSmoother.getNextValue();
    // Sustain 0.4 stays 0.4 while 0.6 becomes 0.601, so a sustain of 1 leaves the decay a small
    // rising span of 0.001.
    levels[Sustain] = smoothedSustain < 0.5 ? smoothedSustain : smoothedSustain + sustainLift;
    spans[Decay] = levels[Sustain] - 1; // the decay always aims at the current sustain level

    switch (stage)
    {
        case Hold:
            output = levels[Hold];
            // The switch to Decay bypasses enterNextStage, so this sample still outputs
            // levels[Hold] and the decay starts next sample from multiplier 1.
            if (++holdCounter >= holdSamples)
            {
                applyPendingCurve();
                stage = Decay;
                multiplier = 1;
            }
            break;
        case Sustain:
            output = levels[Sustain];
            break;
        case Idle:
            output = 0;
            break;
        case Attack:
        case Decay:
        case Release:
            advanceSegment();
            break;
    }

    reportStageChange();
    return static_cast<Value> (output);
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::reportStageChange()
{
    // NoteOn and NoteOff set reportedStage themselves, so only changes made while producing
    // samples, or by Reset, reach onStageChange.
    if (stage != reportedStage)
    {
        const eEnvStage left = reportedStage;
        if (onStageChange)
            onStageChange (left);
        reportedStage = stage;
    }
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::GetNextValues (Value* out, int numSamples)
{
    int i = 0;
    while (i < numSamples)
    {
        // Sample by sample while the sustain level glides, a stage change waits to be reported or the
        // hold stage counts.
        if (sustainSmoother.isSmoothing() || stage != reportedStage || stage == Hold)
        {
            out[i++] = GetNextValue();
            continue;
        }

        // The sustain level holds, so the levels every sample would set are the same for the stretch.
        const Internal smoothedSustain = sustainSmoother.getTargetValue();
        levels[Sustain] = smoothedSustain < 0.5 ? smoothedSustain : smoothedSustain + sustainLift;
        spans[Decay] = levels[Sustain] - 1;

        if (stage == Sustain || stage == Idle)
        {
            output = stage == Sustain ? levels[Sustain] : Internal (0);
            // Sustain and Idle hold until an outside call, so the rest of the buffer takes one
            // value and the loop ends.
            std::fill (out + i, out + numSamples, static_cast<Value> (output));
            return;
        }

        i += runSegment (out + i, numSamples - i);
    }
}

// The attack, decay or release recursion of advanceSegment until the stretch or the segment ends;
// answers the number of samples written.
template <typename Value, typename Internal>
int Envelope<Value, Internal>::runSegment (Value* out, int numSamples)
{
    const Internal coefficient = coefficients[stage];
    const Internal onePlusRatio = 1 + ratio;
    const Internal span = spans[stage];
    const Internal level = levels[stage];
    const Internal spanMagnitude = std::abs (span);
    Internal m = multiplier;
    Internal last = output;

    for (int i = 0; i < numSamples; ++i)
    {
        m = coefficient * m;
        const Internal covered = onePlusRatio - m * onePlusRatio;
        const Internal value = covered * span + level;

        if (std::abs (covered * span) >= spanMagnitude)
        {
            multiplier = m;
            output = value;
            // multiplier and output are written back first because enterNextStage reads and
            // replaces them; the sample written is the snapped level, as GetNextValue would
            // return.
            enterNextStage();
            reportStageChange();
            out[i] = static_cast<Value> (output);
            return i + 1;
        }

        out[i] = static_cast<Value> (value);
        last = value;
    }

    multiplier = m;
    output = last;
    return numSamples;
}

template <typename Value, typename Internal>
void Envelope<Value, Internal>::Skip (int numSamples)
{
    constexpr int stretch = 64;
    Value ignored[stretch];
    // Chunks fit the stack buffer: 150 samples run as 64, 64 and 22; zero or negative counts do
    // nothing.
    for (int start = 0; start < numSamples; start += stretch)
        GetNextValues (ignored, std::min (stretch, numSamples - start));
}

// Only Envelope<float, double> is compiled here, matching the extern declaration in the header.
template class Envelope<float, double>;

#pragma once

#include "util/LinearSmoother.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

// Attack-hold-decay-sustain-release envelope with one curve setting that bends every segment.
// Each segment runs from its start level towards its target as (1 + ratio)(1 - c^n) and ends
// after exactly its set time whatever the curve. Computes in Internal precision, returns Value.
template <typename Value, typename Internal>
class Envelope
{
public:
    enum eEnvStage : int32_t
    {
        Attack = 0,
        Hold = 1,
        Decay = 2,
        Sustain = 3,
        Release = 4,
        Idle = 5
    };

    Envelope() = default;

    void SetSampleRate (Internal newSampleRate);
    void SetAttackTime (Internal seconds);
    void SetHoldTime (Internal seconds);
    void SetDecayTime (Internal seconds);
    void SetReleaseTime (Internal seconds);
    void SetSustain (Internal level);
    void SetContinuousCurve (Internal curve);
    void SetReleaseFollowsDecay (bool follows);

    void NoteOn();
    void NoteOff();
    void Reset();

    // Moves the output without changing the stage; a following NoteOn rises from here.
    void SetOutput (Internal value) noexcept { output = value; }

    Value GetNextValue();
    // numSamples calls of GetNextValue into out, with the same values and stage changes; while the
    // sustain level holds still, a segment runs as one tight recursion.
    void GetNextValues (Value* out, int numSamples);
    // numSamples calls of GetNextValue whose values nobody takes.
    void Skip (int numSamples);

    Internal GetOutput() const noexcept { return output; }
    eEnvStage GetStage() const noexcept { return stage; }
    // Idle at 0 with nothing left to smooth: GetNextValue would return 0 and change nothing.
    bool IsAtRest() const noexcept
    {
        return stage == Idle && reportedStage == Idle && output == 0 && !sustainSmoother.isSmoothing();
    }
    Internal GetRatio() const noexcept { return ratio; }
    Internal GetSampleRate() const noexcept { return sampleRate; }
    Internal GetSustainLevel() const noexcept { return levels[Sustain]; }
    Internal GetCoefficient (eEnvStage segment) const noexcept { return coefficients[segment]; }

    static Internal curveToRatio (Internal curve) noexcept;

    // Called from GetNextValue with the stage that was just left; may change the envelope.
    std::function<void (eEnvStage)> onStageChange;

private:
    void applyPendingCurve();
    void setRatio (Internal newRatio);
    void recomputeCoefficients();
    void recomputeAttack();
    void recomputeDecay();
    void recomputeRelease();
    Internal coefficientFor (Internal seconds) const;
    void advanceSegment();
    void enterNextStage();
    void reportStageChange();
    int runSegment (Value* out, int numSamples);

    Internal sampleRate = 48000.0;
    Internal output = 0.0;
    bool releaseFollowsDecay = false;
    Internal ratio = 0.05599998998642027;
    Internal attackTime = 0.20000000298023224;
    Internal holdTime = 0.0;
    Internal decayTime = 0.5;
    Internal releaseTime = 0.5;
    eEnvStage stage = Idle;
    eEnvStage reportedStage = Idle;
    Internal multiplier = 1.0;
    uint32_t holdSamples = 0;
    uint32_t holdCounter = 0;
    Internal coefficients[5] { 0.9996941205511709, 0.0, 0.9998776369893447, 0.0, 0.9998776369893447 };
    Internal spans[5] { 1.0, 0.0, -1.0, 0.0, -0.0 };
    Internal levels[6] { 0.0, 1.0, 1.0, 0.0, 0.0, 0.0 };
    smoothing::LinearSmoother<Internal> sustainSmoother;
    Internal sustain = 0.0;
    Internal appliedCurve = 0.800000011920929;
    Internal requestedCurve = 0.800000011920929;
    // The last curve SetContinuousCurve converted and its ratio: modulators set the curve at every step.
    Internal convertedCurve = std::numeric_limits<Internal>::quiet_NaN();
    Internal convertedRatio = 0.0;
};

extern template class Envelope<float, double>;

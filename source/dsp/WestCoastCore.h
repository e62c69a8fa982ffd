#pragma once

#include "dsp/FilterCores.h"

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

// The five vactrol types the low-pass gate can model. Attack and release serve both the vactrol
// and the strike envelope.
struct VactrolProfile
{
    double attack;
    double release;
    double baseCutoff;
    double speedUp;
    double slowDown;
    double overshoot;
    const char* name;

    static constexpr int numProfiles = 5;
    static const std::array<VactrolProfile, numProfiles> profiles;
};

inline const std::array<VactrolProfile, VactrolProfile::numProfiles> VactrolProfile::profiles {
    VactrolProfile { 0.005, 0.05, 500.0, 4.0, 0.5, 0.15, "NSL-32SR3 Plucky" },
    VactrolProfile { 0.015, 0.12, 300.0, 6.0, 0.6, 0.2, "VTL5C3 Classic" },
    VactrolProfile { 0.01, 0.08, 800.0, 5.0, 0.5, 0.15, "NSL-32SR2 Snappy" },
    VactrolProfile { 0.02, 0.3, 150.0, 7.0, 0.8, 0.25, "VTL5C4 Creamy" },
    VactrolProfile { 0.025, 0.25, 100.0, 6.5, 0.7, 0.2, "VTL5C3/2 Deep" },
};

// The light side of the low-pass gate: a vactrol lit by the control level plus a strike envelope
// that note-ons fire. Both channels of a filter see the same control level and the same strikes, so
// one vactrol serves them all: the filter advances it once per sample and hands the channels the
// gate's gain and coefficient.
class VactrolGate
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = std::max (newSampleRate, 1.0);
        maximumCutoff = std::min (0.225 * sampleRate, 30000.0);
        updateTimeConstants();
        reset();
    }

    void reset() noexcept
    {
        vactrolState = previousVactrolState = memory = transient = 0.0;
        strikeLevel = 0.0;
        strikeStage = StrikeStage::decay;
        lastLight = coefficientGain = std::numeric_limits<double>::quiet_NaN();
        restingControl = notResting;
    }

    // Takes the strikes counted since the last call: a note-on fires the strike, a note-off (or a
    // strike-mode change) lets go of a rising or holding one.
    template <typename Params>
    void takeStrikes (const Params& events) noexcept
    {
        const auto noteOns = events.noteOnCount.load (std::memory_order_acquire);

        if (noteOns > noteOnSeen)
        {
            // A note-off counted before the note-on belongs to an earlier note: it must not let go
            // of this one's strike.
            noteOffSeen = std::max (noteOffSeen, events.noteOffsBeforeNoteOn.load (std::memory_order_relaxed));
            strikePeak = std::clamp (events.strikeVelocity.load (std::memory_order_relaxed), 0.0, 1.0);
            strikeStage = StrikeStage::attack;
            strikeHolds = events.strikeHold.load (std::memory_order_relaxed);
            transient = 0.3 * strikePeak;
            noteOnSeen = noteOns;
            restingControl = notResting;
        }

        const auto noteOffs = events.noteOffCount.load (std::memory_order_acquire);

        if (noteOffs > noteOffSeen)
        {
            if (strikeStage == StrikeStage::attack || strikeStage == StrikeStage::hold)
                strikeStage = StrikeStage::decay;

            noteOffSeen = noteOffs;
            restingControl = notResting;
        }
    }

    // Counts every strike so far as taken, without acting on any.
    template <typename Params>
    void passOverStrikes (const Params& events) noexcept
    {
        noteOnSeen = events.noteOnCount.load (std::memory_order_acquire);
        noteOffSeen = events.noteOffCount.load (std::memory_order_acquire);
    }

    void selectProfile (int requested) noexcept
    {
        if (requested != appliedProfile)
            applyProfile (requested);
    }

    // One sample on: the strike, then the vactrol towards the control level plus the strike. Answers
    // the gate's gain.
    double advance (double control) noexcept
    {
        // A step that left every state as it found it would do so again with the same control
        // level: a settled vactrol skips the arithmetic and gives the same gain.
        if (control == restingControl)
            return lastGain;

        const auto before = std::make_tuple (
            vactrolState, previousVactrolState, memory, transient, strikeLevel, strikeStage, lastLight);
        advanceStrike();
        const auto gain = advanceVactrol (control);

        restingControl =
            before
                    == std::make_tuple (
                        vactrolState, previousVactrolState, memory, transient, strikeLevel, strikeStage, lastLight)
                ? control
                : notResting;
        return gain;
    }

    // tan (pi × cutoff / rate) of the gate's low-pass for a gain and a span (octaves): the cutoff
    // opens from the profile's base by gain × span octaves.
    double coefficientFor (double gain, double span) noexcept
    {
        if (gain != coefficientGain || span != coefficientSpan || baseCutoff != coefficientBaseCutoff)
        {
            coefficientGain = gain;
            coefficientSpan = span;
            coefficientBaseCutoff = baseCutoff;
            const auto cutoff = std::clamp (baseCutoff * std::exp2 (gain * span), 10.0, maximumCutoff);
            gateCoefficient = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        }

        return gateCoefficient;
    }

    int getAppliedProfile() const noexcept { return appliedProfile; }
    double getState() const noexcept { return vactrolState; }
    double getStrikeLevel() const noexcept { return strikeLevel; }
    double getMaximumCutoff() const noexcept { return maximumCutoff; }

    // The light-to-gain curve of the vactrol: 0 up to about L = 0.2546, about 0.99 at L = 1.
    static double lightToGain (double light) noexcept
    {
        const auto gain = 1.0427117679824507 * std::exp (-std::exp (3.2 - 8.0 * light)) - 0.04250322562885425;
        return std::clamp (gain, 0.0, 1.0);
    }

private:
    enum class StrikeStage
    {
        attack,
        decay,
        hold
    };

    void applyProfile (int requested) noexcept
    {
        appliedProfile = requested;
        const auto& row = VactrolProfile::profiles[static_cast<size_t> (std::clamp (requested, 0, 4))];

        attackTime = row.attack;
        releaseTime = row.release;
        speedUp = row.speedUp;
        slowDown = row.slowDown;
        overshoot = row.overshoot;
        baseCutoff = row.baseCutoff;
        updateTimeConstants();
        restingControl = notResting;
    }

    void updateTimeConstants() noexcept
    {
        attackCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * attackTime));
        releaseCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * releaseTime));
        strikeAttackCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * attackTime));
        strikeDecayCoefficient = std::exp (-1.0 / (sampleRate * releaseTime));
        memoryCharge = 1.0 - std::exp (-50.0 / sampleRate);
        memoryDischarge = std::exp (-2.0 / sampleRate);
        transientDecay = std::exp (-8.333333333333334 / sampleRate);
    }

    void advanceStrike() noexcept
    {
        switch (strikeStage)
        {
            case StrikeStage::attack:
                strikeLevel += (strikePeak - strikeLevel) * strikeAttackCoefficient;

                if (strikeLevel >= 0.99 * strikePeak)
                    strikeStage = strikeHolds ? StrikeStage::hold : StrikeStage::decay;
                break;

            case StrikeStage::decay:
                strikeLevel = strikeLevel > 0.001 ? strikeLevel * strikeDecayCoefficient : 0.0;
                break;

            case StrikeStage::hold:
                break;
        }
    }

    double advanceVactrol (double control) noexcept
    {
        const auto drive = std::clamp (control + strikeLevel, 0.0, 1.0);

        memory =
            vactrolState > 0.1 ? memory + (memoryCharge * vactrolState) * (1.0 - memory) : memory * memoryDischarge;
        memory = std::clamp (memory, 0.0, 1.0);

        const auto rate = drive > vactrolState ? std::min (attackCoefficient * (1.0 + speedUp * drive), 0.5)
                                               : releaseCoefficient / (slowDown * memory + 1.0);
        vactrolState = std::clamp (vactrolState + rate * (drive - vactrolState), 0.0, 1.0);

        auto light = vactrolState;
        const auto rise = vactrolState - previousVactrolState;

        if (rise > 0.0)
            light += overshoot * 3.0 * rise;

        if (transient > 0.0001)
        {
            light += transient * overshoot;
            transient *= transientDecay;
        }

        previousVactrolState = vactrolState;

        // A held note's vactrol creeps towards its level for seconds in steps far below what a float
        // output can show: a light within a billionth of the one the gain was computed for keeps that
        // gain (and the gate its coefficient): the gain is then off by less than 3e-9 (about -170 dB).
        if (!(std::abs (light - lastLight) <= settledLightTolerance))
        {
            lastLight = light;
            lastGain = lightToGain (light);
        }
        return lastGain;
    }

    static constexpr double settledLightTolerance = 1.0e-9;
    static constexpr double notResting = std::numeric_limits<double>::quiet_NaN();

    double sampleRate = 44100.0;
    double maximumCutoff = 9922.5;
    double baseCutoff = 300.0;

    // The last gain and coefficient with what they were computed from; NaN forces the first.
    double lastLight = std::numeric_limits<double>::quiet_NaN(), lastGain = 0.0;
    // The control level at which the last step changed nothing; NaN while the vactrol moves.
    double restingControl = notResting;
    double coefficientGain = std::numeric_limits<double>::quiet_NaN(), coefficientSpan = 0.0;
    double coefficientBaseCutoff = 0.0, gateCoefficient = 0.0;

    int appliedProfile = -1;
    double attackTime = 0.015, releaseTime = 0.12;
    double attackCoefficient = 0.0, releaseCoefficient = 0.0;
    double speedUp = 6.0, slowDown = 0.6, overshoot = 0.2;
    double memoryCharge = 0.0, memoryDischarge = 1.0, transientDecay = 1.0;
    double vactrolState = 0.0, previousVactrolState = 0.0, memory = 0.0, transient = 0.0;

    double strikePeak = 0.0;
    double strikeLevel = 0.0;
    StrikeStage strikeStage = StrikeStage::decay;
    bool strikeHolds = false;
    double strikeAttackCoefficient = 0.0, strikeDecayCoefficient = 0.0;
    int noteOnSeen = 0;
    int noteOffSeen = 0;
};

// Per-sample control values and the note events of the west coast filter, shared by its cores.
template <typename SampleType>
struct WestCoastParams : public juce::dsp::ProcessorState
{
    using Ptr = juce::ReferenceCountedObjectPtr<WestCoastParams>;

    std::vector<SampleType> drive;
    std::vector<SampleType> symmetry;
    std::vector<SampleType> mirroredSymmetry;
    std::vector<SampleType> control;
    std::vector<int> profile;
    std::vector<SampleType> span;

    // What the vactrol gives the gate for each sample: its gain and, unless the gate is a plain
    // VCA, its low-pass coefficient.
    std::vector<double> gateGain;
    std::vector<double> gateCoefficient;

    int gateMode = 2;
    int poles = 1;
    bool mirror = false;
    int tone = 0;

    // Strikes are counted rather than flagged, so that the audio thread takes each one once whichever
    // thread counted it.
    std::atomic<int> noteOnCount { 0 };
    std::atomic<double> strikeVelocity { 1.0 };
    std::atomic<bool> strikeHold { false };
    std::atomic<int> noteOffCount { 0 };
    // The note-offs counted when the last note-on was: those are taken as passed over with it.
    std::atomic<int> noteOffsBeforeNoteOn { 0 };

    VactrolGate vactrol;

    // New elements take the controls' resting values.
    void resize (size_t numSamples)
    {
        drive.resize (numSamples, SampleType (1));
        symmetry.resize (numSamples, SampleType (0));
        mirroredSymmetry.resize (numSamples, SampleType (0));
        control.resize (numSamples, SampleType (0.5));
        profile.resize (numSamples, 1);
        span.resize (numSamples, SampleType (5));
        gateGain.resize (numSamples, 0.0);
        gateCoefficient.resize (numSamples, 0.0);
    }
};

// One channel of the west coast filter: a five-cell wavefolder with polyBLAMP corrections, a tone
// low-pass, a DC blocker and the low-pass gate, whose gain and coefficient the shared vactrol gives.
template <typename SampleType>
class SimpleWestCoastFilter
{
public:
    SimpleWestCoastFilter (WestCoastParams<SampleType>& sharedParams, int channel)
        : params (sharedParams)
        , channelIndex (channel)
    {
    }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = std::max (newSampleRate, 1.0);
        dcBlocker.prepare (sampleRate);
        updateToneCoefficient (false);
        reset();
    }

    void reset() noexcept
    {
        for (auto& cell : cells)
            cell = FolderCell {};

        toneState = 0.0f;
        onePoleState = z1 = z2 = 0.0;
        dcBlocker.reset();
    }

    void process (const SampleType* input, SampleType* output, int numSamples) noexcept
    {
        const auto& symmetries = beginBlock();

        for (int i = 0; i < numSamples; ++i)
            output[i] = step (i, input[i], symmetries);
    }

    // Both channels of a stereo pair in one pass: their recursions are independent, so each one's
    // chain of dependent steps fills the other's waits. Each channel gets what process would give it.
    void processPair (SimpleWestCoastFilter& other,
                      const SampleType* input,
                      SampleType* output,
                      const SampleType* otherInput,
                      SampleType* otherOutput,
                      int numSamples) noexcept
    {
        const auto& symmetries = beginBlock();
        const auto& otherSymmetries = other.beginBlock();

        for (int i = 0; i < numSamples; ++i)
        {
            output[i] = step (i, input[i], symmetries);
            otherOutput[i] = other.step (i, otherInput[i], otherSymmetries);
        }
    }

    int getChannelIndex() const noexcept { return channelIndex; }
    int getAppliedProfile() const noexcept { return params.vactrol.getAppliedProfile(); }
    double getVactrolState() const noexcept { return params.vactrol.getState(); }
    double getStrikeLevel() const noexcept { return params.vactrol.getStrikeLevel(); }
    double getMaximumCutoff() const noexcept { return params.vactrol.getMaximumCutoff(); }

    static double lightToGain (double light) noexcept { return VactrolGate::lightToGain (light); }

private:
    // The filter's lanes run this channel's recursions beside other channels'.
    friend class WestCoastLanes;

    // Takes the block's switches and answers the channel's symmetry vector.
    const std::vector<SampleType>& beginBlock() noexcept
    {
        gateMode = params.gateMode == 0 ? 0 : (params.gateMode == 1 ? 1 : 2);
        twoPoles = params.poles != 0;
        if ((params.tone != 0) != bright)
            updateToneCoefficient (params.tone != 0);
        return channelIndex == 0 ? params.symmetry : params.mirroredSymmetry;
    }

    SampleType step (int i, SampleType input, const std::vector<SampleType>& symmetries) noexcept
    {
        const auto index = static_cast<size_t> (i);
        const auto folded = fold (input, symmetries[index], params.drive[index]);
        const auto toned = toneFilter (folded);
        const auto x = static_cast<double> (dcBlocker.process (toned));
        return static_cast<SampleType> (gate (x, params.gateGain[index], params.gateCoefficient[index]));
    }

    struct FolderCell
    {
        float previousMagnitude = 0.0f;
        float previousValue = 0.0f;
        float pendingCorrection = 0.0f;
    };

    static constexpr std::array<float, 5> thresholds { 0.6f, 2.994f, 5.46f, 1.8f, 4.08f };
    static constexpr std::array<float, 5> cellOffsets { 0.5f, 1.1281f, 1.5446f, 1.0338f, 1.0907f };
    static constexpr std::array<float, 5> cellSlopes { 0.83333f, 0.3768f, 0.2829f, 0.5743f, 0.2673f };
    static constexpr std::array<float, 5> cellGains { 12.0f, 27.777f, 21.428f, -17.647f, -36.363f };

    // The polyBLAMP correction of a cell whose input crossed its threshold between the previous
    // sample and this one: adds this sample's share to `correction` and leaves the next one's pending.
    static void correctCrossing (
        FolderCell& cell, float threshold, float v, float magnitude, bool downward, float& correction) noexcept
    {
        const auto distance = magnitude - cell.previousMagnitude;
        const auto t = std::abs (distance) <= 1.0e-10f
                           ? 0.5f
                           : std::clamp ((threshold - cell.previousMagnitude) / distance, 0.0f, 0.999f);
        auto d = v - cell.previousValue;

        if (downward)
            d = -d;

        const auto t2 = t * t;
        const auto t3 = t2 * t;
        correction += d * (1.0f / 6.0f - t3 / 6.0f + (t2 - t) / 2.0f);
        cell.pendingCorrection = d * t3 / 6.0f;
    }

    float fold (float x, float symmetry, float drive) noexcept
    {
        const auto s = (x + 0.5f * symmetry) * drive;
        const auto v = 1.5f * s;
        const auto magnitude = std::abs (v);
        std::array<float, 5> cellOutputs {};

        for (size_t k = 0; k < cells.size(); ++k)
        {
            auto& cell = cells[k];
            const auto threshold = thresholds[k];
            auto correction = cell.pendingCorrection;
            cell.pendingCorrection = 0.0f;

            const auto upward = cell.previousMagnitude <= threshold && threshold < magnitude;
            const auto downward = magnitude <= threshold && threshold < cell.previousMagnitude;

            if (upward || downward)
                correctCrossing (cell, threshold, v, magnitude, downward, correction);

            cell.previousMagnitude = magnitude;
            cell.previousValue = v;

            const auto raw = magnitude > threshold ? v : (v >= 0.0f ? threshold : -threshold);
            const auto f = raw + correction;
            cellOutputs[k] = cellGains[k] * ((f >= 0.0f ? cellOffsets[k] : -cellOffsets[k]) - cellSlopes[k] * f);
        }

        return (cellOutputs[0] + cellOutputs[1]) + (cellOutputs[2] + cellOutputs[3]) + cellOutputs[4] + 7.5f * s;
    }

    float toneFilter (float folded) noexcept
    {
        const auto y = folded * 0.6666667f * toneCoefficient + toneState * toneComplement;
        toneState = std::clamp (y, -2.0f, 2.0f);
        return toneState;
    }

    void updateToneCoefficient (bool isBright) noexcept
    {
        bright = isBright;
        const auto rate = static_cast<float> (sampleRate);
        const auto cutoff = std::min (0.4999f * rate, bright ? 5000.0f : 1330.0f);
        const auto period = 1.0f / rate;
        toneCoefficient = period / (0.15915494f / cutoff + period);
        toneComplement = 1.0f - toneCoefficient;
    }

    double gate (double x, double gain, double g) noexcept
    {
        if (gateMode == 0)
            return gain * x;

        double y;

        if (twoPoles)
        {
            const auto h = (x - z2 - (g + gateDamping) * z1) / (1.0 + g * (g + gateDamping));
            const auto bandPass = g * h + z1;
            const auto lowPass = g * bandPass + z2;
            z1 = 2.0 * bandPass - z1;
            z2 = 2.0 * lowPass - z2;
            y = lowPass;
        }
        else
        {
            const auto w = (x - onePoleState) * g / (1.0 + g);
            y = w + onePoleState;
            onePoleState = y + w;
        }

        return gateMode == 1 ? y : gain * y;
    }

    static constexpr double gateDamping = 0.8;

    WestCoastParams<SampleType>& params;
    double sampleRate = 44100.0;
    const int channelIndex;

    std::array<FolderCell, 5> cells {};

    bool bright = false;
    float toneState = 0.0f;
    float toneCoefficient = 0.0f;
    float toneComplement = 1.0f;

    int gateMode = 2;
    bool twoPoles = true;
    double onePoleState = 0.0, z1 = 0.0, z2 = 0.0;

    DcBlocker dcBlocker;
};

#pragma once

#include "dsp/FilterCores.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Per-sample control values of the Polyvoks filter and the per-voice channel offsets that colour
// its chaos shaping, shared by its channel cores.
template <typename SampleType>
struct PolyvoksParams : public juce::dsp::ProcessorState
{
    using Ptr = juce::ReferenceCountedObjectPtr<PolyvoksParams>;

    std::vector<SampleType> cutoff;
    std::vector<SampleType> resonance;
    std::vector<SampleType> chaos;
    std::vector<SampleType> drive;

    SampleType leftOffset = 0;
    SampleType rightOffset = 0;
    int mode = 0;

    void resize (size_t numSamples)
    {
        for (auto* vector : { &cutoff, &resonance, &chaos, &drive })
            vector->resize (numSamples, SampleType (0));
    }
};

// One channel of the Polyvoks filter: two saturating integrators in a state-variable loop, with an
// exponential resonance law and chaos shaping of the feedback and, above half chaos, the output.
template <typename SampleType>
class PolyvoksFilterCore
{
public:
    PolyvoksFilterCore (PolyvoksParams<SampleType>& sharedParams, int channel)
        : params (sharedParams)
        , channelIndex (channel)
    {
    }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = static_cast<SampleType> (std::max (newSampleRate, 1.0));
        stageA.prepare (sampleRate);
        stageB.prepare (sampleRate);
        heldCutoff = stageA.cutoff;
        heldGain = integratorGain (heldCutoff);
        reset();
    }

    void reset() noexcept { yA = yB = SampleType (0); }

    void process (const SampleType* input, SampleType* output, int numSamples) noexcept
    {
        const auto offset = channelIndex == 0 ? params.leftOffset : params.rightOffset;
        const auto bandPass = params.mode == 1;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);
            const auto cutoff = params.cutoff[index];
            const auto r = params.resonance[index];
            const auto h = params.chaos[index];

            const auto u = saturate (input[i] * SampleType (0.5) * params.drive[index]);

            // Cutoff and resonance mostly hold for many samples, so their costly terms are
            // recomputed only when they move; the values are those of the full formulas.
            if (cutoff != heldCutoff)
            {
                heldCutoff = cutoff;
                heldGain = integratorGain (cutoff);
                stageA.setCutoff (cutoff);
                stageB.setCutoff (cutoff);
            }

            if (r != heldResonance)
            {
                heldResonance = r;
                heldFeedback = resonanceFeedback (r);
            }

            const auto k = heldFeedback;
            auto v = SampleType (2) * (u - k * yA) - yB;

            if (h > SampleType (0))
                v = shapeFeedback (v, h, offset);

            const auto g = heldGain;

            yA = stageA.integrate (yA, g * v);
            yB = stageB.integrate (yB, g * yA);

            auto out = bandPass ? yA : yB;

            if (h > SampleType (0.5))
                out = shapeOutput (out, h, offset);

            output[i] = out;
        }
    }

    int getChannelIndex() const noexcept { return channelIndex; }

    static SampleType resonanceFeedback (SampleType r) noexcept
    {
        const auto e = std::exp2 (SampleType (-14.287712) * r);
        return e * (SampleType (1) + SampleType (2.5) * r * r);
    }

    // The integrators' gain per sample at a cutoff, held below 0.95 to keep the loop stable.
    SampleType integratorGain (SampleType cutoff) const noexcept
    {
        const auto g = SampleType (6.2831855) * cutoff / sampleRate;
        return std::clamp (g / (g + SampleType (1)), SampleType (0), SampleType (0.95));
    }

private:
    // A saturating integrator: the increment is soft-limited relative to the cutoff, and the state
    // is held within +-6 by a tanh.
    struct Stage
    {
        void prepare (SampleType rate) noexcept
        {
            sampleRate = rate;
            inverseSampleRate = SampleType (1) / rate;
            setCutoff (cutoff);
        }

        void setCutoff (SampleType newCutoff) noexcept
        {
            cutoff = newCutoff;
            limit = std::max (limitFactor * cutoff * inverseSampleRate, minimumLimit);
        }

        SampleType integrate (SampleType state, SampleType increment) const noexcept
        {
            return saturation * saturate ((state + limit * saturate (increment / limit)) / saturation);
        }

        SampleType sampleRate = 44100;
        SampleType inverseSampleRate = SampleType (1) / SampleType (44100);
        SampleType cutoff = 1000;
        const SampleType limitFactor = 4;
        const SampleType minimumLimit = SampleType (0.015);
        SampleType limit = SampleType (0.09070295);
        const SampleType saturation = 6;
    };

    static SampleType softKnee (SampleType w, SampleType knee, SampleType asymmetry, SampleType slope) noexcept
    {
        if (w > knee)
            return knee + slope * (w - knee);

        if (w < -knee * asymmetry)
            return -knee * asymmetry + slope * (w + knee * asymmetry);

        return w;
    }

    static SampleType shapeFeedback (SampleType v, SampleType h, SampleType offset) noexcept
    {
        const auto c7 = SampleType (0.7) * h * offset;
        const auto knee = std::clamp (SampleType (0.3) + SampleType (0.15) * c7, SampleType (0.15), SampleType (0.6));
        const auto gain = std::clamp (
            SampleType (1) + SampleType (2.8) * h + SampleType (0.8) * c7, SampleType (0.5), SampleType (3));
        const auto asymmetry =
            std::clamp (SampleType (1.2) + SampleType (0.3) * c7, SampleType (0.8), SampleType (1.8));
        const auto slope = SampleType (1) - SampleType (0.56) * h;
        return softKnee (gain * v, knee, asymmetry, slope);
    }

    static SampleType shapeOutput (SampleType out, SampleType h, SampleType offset) noexcept
    {
        const auto c2 = SampleType (2) * h - SampleType (1);
        const auto o2 = offset * c2;
        const auto knee = std::clamp (SampleType (0.3) + SampleType (0.15) * o2, SampleType (0.15), SampleType (0.6));
        const auto gain =
            std::clamp (SampleType (1) + SampleType (4) * c2 + SampleType (0.8) * o2, SampleType (0.5), SampleType (3));
        const auto slope = SampleType (1) - SampleType (0.8) * c2;
        const auto asymmetry =
            std::clamp (SampleType (1.2) + SampleType (0.3) * o2, SampleType (0.8), SampleType (1.8));
        return softKnee (gain * out, knee, asymmetry, slope);
    }

    PolyvoksParams<SampleType>& params;
    SampleType sampleRate = 44100;
    const int channelIndex;
    SampleType yA = 0, yB = 0;
    Stage stageA, stageB;

    // The last cutoff and resonance seen, and the terms computed from them.
    SampleType heldCutoff = 1000;
    SampleType heldGain = integratorGain (heldCutoff);
    SampleType heldResonance = 0;
    SampleType heldFeedback = resonanceFeedback (SampleType (0));
};

#pragma once

#include "dsp/FilterCores.h"

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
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
        const auto offset = channelOffset();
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
                holdCutoff (cutoff);

            if (r != heldResonance)
                holdResonance (r);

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

    // Both channels of a stereo pair in the lanes of one vector: each channel gets what process
    // would give it.
    void processPair (PolyvoksFilterCore& other,
                      const SampleType* input,
                      SampleType* output,
                      const SampleType* otherInput,
                      SampleType* otherOutput,
                      int numSamples) noexcept;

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
    // The lanes run this channel's recursion beside other channels'.
    friend class PolyvoksLanes;

    // The cutoff and resonance terms for new values, as process takes them.
    void holdCutoff (SampleType cutoff) noexcept
    {
        heldCutoff = cutoff;
        heldGain = integratorGain (cutoff);
        stageA.setCutoff (cutoff);
        stageB.setCutoff (cutoff);
    }

    void holdResonance (SampleType r) noexcept
    {
        heldResonance = r;
        heldFeedback = resonanceFeedback (r);
    }

    SampleType channelOffset() const noexcept { return channelIndex == 0 ? params.leftOffset : params.rightOffset; }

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

// Runs the channel cores of one, two or four filters (stereo pairs: cores 2p and 2p + 1 share filter
// p's parameters) sample by sample in one loop, four channels in the four lanes of a vector, so that
// their independent chains of divisions and saturations overlap. Every lane runs the scalar core's
// operations in the scalar order, so each channel gets the scalar result bit for bit; the rare terms
// (a new cutoff or resonance, the chaos shaping) take the scalar code in the lanes that need them.
class PolyvoksLanes
{
public:
    using Core = PolyvoksFilterCore<float>;

    static void process (
        Core* const* cores, int numPairs, const float* const* inputs, float* const* outputs, int numSamples) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        if (numPairs == 4)
        {
            processInLanes<2> (cores, inputs, outputs, numSamples);
            return;
        }

        if (numPairs == 2)
        {
            processInLanes<1> (cores, inputs, outputs, numSamples);
            return;
        }

        if (numPairs == 1)
        {
            // The spare lanes repeat the pair: the same work on the same state, written twice.
            const std::array<Core*, 4> lanes { cores[0], cores[1], cores[0], cores[1] };
            const std::array<const float*, 4> laneInputs { inputs[0], inputs[1], inputs[0], inputs[1] };
            const std::array<float*, 4> laneOutputs { outputs[0], outputs[1], outputs[0], outputs[1] };
            processInLanes<1> (lanes.data(), laneInputs.data(), laneOutputs.data(), numSamples);
            return;
        }
#endif
        for (int c = 0; c < 2 * numPairs; ++c)
            cores[c]->process (inputs[c], outputs[c], numSamples);
    }

private:
#if defined(__SSE2__) || defined(_M_X64)
    using Params = PolyvoksParams<float>;

    // One sample's control of the two filters behind a vector: the first in lanes 0 and 1, the
    // second in lanes 2 and 3.
    static __m128
    controlOf (const std::vector<float> Params::*member, const Params& p, const Params& q, size_t i) noexcept
    {
        const auto first = (p.*member)[i];
        const auto second = (q.*member)[i];
        return _mm_setr_ps (first, first, second, second);
    }

    // The lanes' copies of what the cores hold between samples.
    struct HeldLanes
    {
        __m128 cutoff, gain, limit, resonance, feedback;
    };

    static HeldLanes gatherHeld (Core* const* lane) noexcept
    {
        const auto gather = [lane] (auto&& value)
        { return _mm_setr_ps (value (*lane[0]), value (*lane[1]), value (*lane[2]), value (*lane[3])); };

        return { gather ([] (const Core& c) { return c.heldCutoff; }),
                 gather ([] (const Core& c) { return c.heldGain; }),
                 gather ([] (const Core& c) { return c.stageA.limit; }),
                 gather ([] (const Core& c) { return c.heldResonance; }),
                 gather ([] (const Core& c) { return c.heldFeedback; }) };
    }

    // The cores whose cutoff or resonance moved take the new values, and the lanes their terms.
    static void holdChanged (
        Core* const* lane, int cutoffLanes, __m128 cutoff, int resonanceLanes, __m128 r, HeldLanes& held) noexcept
    {
        alignas (16) float cutoffs[4], resonances[4];
        _mm_store_ps (cutoffs, cutoff);
        _mm_store_ps (resonances, r);

        for (int k = 0; k < 4; ++k)
        {
            if ((cutoffLanes & (1 << k)) != 0)
                lane[k]->holdCutoff (cutoffs[k]);
            if ((resonanceLanes & (1 << k)) != 0)
                lane[k]->holdResonance (resonances[k]);
        }

        held = gatherHeld (lane);
    }

    template <typename Shape>
    static __m128 shapeLanes (int shapedLanes, __m128 value, __m128 h, const float* offsets, Shape&& shape) noexcept
    {
        alignas (16) float values[4], chaos[4];
        _mm_store_ps (values, value);
        _mm_store_ps (chaos, h);

        for (int k = 0; k < 4; ++k)
            if ((shapedLanes & (1 << k)) != 0)
                values[k] = shape (values[k], chaos[k], offsets[k]);

        return _mm_load_ps (values);
    }

    // saturation * saturate ((state + limit * saturate (increment / limit)) / saturation)
    static __m128 integrate (__m128 state, __m128 increment, __m128 limit) noexcept
    {
        const auto saturation = _mm_set1_ps (6.0f);
        const auto step = _mm_mul_ps (limit, saturateLanes (_mm_div_ps (increment, limit)));
        return _mm_mul_ps (saturation, saturateLanes (_mm_div_ps (_mm_add_ps (state, step), saturation)));
    }

    template <size_t Vectors>
    static void
    processInLanes (Core* const* lanes, const float* const* inputs, float* const* outputs, int numSamples) noexcept
    {
        HeldLanes held[Vectors];
        __m128 yA[Vectors], yB[Vectors], bandPass[Vectors];
        alignas (16) float offsets[Vectors][4];
        const Params* params[2 * Vectors];

        for (size_t g = 0; g < Vectors; ++g)
        {
            const auto* lane = lanes + 4 * g;
            held[g] = gatherHeld (lane);
            yA[g] = _mm_setr_ps (lane[0]->yA, lane[1]->yA, lane[2]->yA, lane[3]->yA);
            yB[g] = _mm_setr_ps (lane[0]->yB, lane[1]->yB, lane[2]->yB, lane[3]->yB);

            for (size_t k = 0; k < 4; ++k)
                offsets[g][k] = lane[k]->channelOffset();

            params[2 * g] = &lane[0]->params;
            params[2 * g + 1] = &lane[2]->params;
            const auto firstBandPass = params[2 * g]->mode == 1 ? -1 : 0;
            const auto secondBandPass = params[2 * g + 1]->mode == 1 ? -1 : 0;
            bandPass[g] =
                _mm_castsi128_ps (_mm_setr_epi32 (firstBandPass, firstBandPass, secondBandPass, secondBandPass));
        }

        const auto half = _mm_set1_ps (0.5f);
        const auto two = _mm_set1_ps (2.0f);
        const auto zero = _mm_setzero_ps();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);

            for (size_t g = 0; g < Vectors; ++g)
            {
                const auto* lane = lanes + 4 * g;
                const auto& p = *params[2 * g];
                const auto& q = *params[2 * g + 1];
                const auto cutoff = controlOf (&Params::cutoff, p, q, index);
                const auto r = controlOf (&Params::resonance, p, q, index);
                const auto h = controlOf (&Params::chaos, p, q, index);
                const auto drive = controlOf (&Params::drive, p, q, index);
                const auto x =
                    _mm_setr_ps (inputs[4 * g][i], inputs[4 * g + 1][i], inputs[4 * g + 2][i], inputs[4 * g + 3][i]);

                const auto u = saturateLanes (_mm_mul_ps (_mm_mul_ps (x, half), drive));

                const auto cutoffLanes = _mm_movemask_ps (_mm_cmpneq_ps (cutoff, held[g].cutoff));
                const auto resonanceLanes = _mm_movemask_ps (_mm_cmpneq_ps (r, held[g].resonance));
                if ((cutoffLanes | resonanceLanes) != 0)
                    holdChanged (lane, cutoffLanes, cutoff, resonanceLanes, r, held[g]);

                auto v = _mm_sub_ps (_mm_mul_ps (two, _mm_sub_ps (u, _mm_mul_ps (held[g].feedback, yA[g]))), yB[g]);

                if (const auto shaped = _mm_movemask_ps (_mm_cmpgt_ps (h, zero)); shaped != 0)
                    v = shapeLanes (shaped, v, h, offsets[g], Core::shapeFeedback);

                yA[g] = integrate (yA[g], _mm_mul_ps (held[g].gain, v), held[g].limit);
                yB[g] = integrate (yB[g], _mm_mul_ps (held[g].gain, yA[g]), held[g].limit);

                auto out = _mm_or_ps (_mm_and_ps (bandPass[g], yA[g]), _mm_andnot_ps (bandPass[g], yB[g]));

                if (const auto shaped = _mm_movemask_ps (_mm_cmpgt_ps (h, half)); shaped != 0)
                    out = shapeLanes (shaped, out, h, offsets[g], Core::shapeOutput);

                alignas (16) float y[4];
                _mm_store_ps (y, out);
                for (size_t k = 0; k < 4; ++k)
                    outputs[4 * g + k][i] = y[k];
            }
        }

        for (size_t g = 0; g < Vectors; ++g)
        {
            alignas (16) float a[4], b[4];
            _mm_store_ps (a, yA[g]);
            _mm_store_ps (b, yB[g]);

            for (size_t k = 0; k < 4; ++k)
            {
                lanes[4 * g + k]->yA = a[k];
                lanes[4 * g + k]->yB = b[k];
            }
        }
    }
#endif
};

template <typename SampleType>
void PolyvoksFilterCore<SampleType>::processPair (PolyvoksFilterCore& other,
                                                  const SampleType* input,
                                                  SampleType* output,
                                                  const SampleType* otherInput,
                                                  SampleType* otherOutput,
                                                  int numSamples) noexcept
{
    if constexpr (std::is_same_v<SampleType, float>)
    {
        PolyvoksFilterCore* const cores[] = { this, &other };
        const float* const inputs[] = { input, otherInput };
        float* const outputs[] = { output, otherOutput };
        PolyvoksLanes::process (cores, 1, inputs, outputs, numSamples);
    }
    else
    {
        process (input, output, numSamples);
        other.process (otherInput, otherOutput, numSamples);
    }
}

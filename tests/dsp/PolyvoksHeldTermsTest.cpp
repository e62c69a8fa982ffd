/*
 * Feeds random input with moving cutoff and resonance through PolyvoksFilterCore, once as a single
 * channel and once as a stereo pair. It counts every output whose bits differ from
 * FullFormulaChannel, which recomputes the whole loop on every sample. Each case runs four
 * 256-sample blocks, raising drive by one per block, at its own rate, mode and chaos. Parameter
 * motion is held, steps every 37 samples or changes on every sample, so reused terms are exercised
 * both while their inputs stay fixed and when they change.
 */
#include "dsp/PolyvoksCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int blockSize = 256;
constexpr int numBlocks = 4;

// The channel loop written out with every term recomputed on every sample: the output the core must
// match bit for bit however it reuses terms between samples.
struct FullFormulaChannel
{
    float sampleRate;
    float yA = 0.0f, yB = 0.0f;
    // This equals limitAt(1000, 44100) = 4000 / 44100, but next overwrites both limits before
    // using them, so the start value never reaches the output.
    float limitA = 0.09070295f, limitB = 0.09070295f;

    // The limit is 4 · cutoff / rate with a floor of 0.015. For example, 1000 Hz at 48 kHz gives
    // 0.0833, while 20 Hz at 44.1 kHz gives 0.0018, which is raised to 0.015.
    static float limitAt (float cutoff, float rate) { return std::max (4.0f * cutoff * (1.0f / rate), 0.015f); }

    static float integrate (float state, float increment, float limit)
    {
        // The increment is bounded by the saturator scaled to the limit, and then the new state by
        // the saturator scaled to 6.
        return 6.0f * saturate ((state + limit * saturate (increment / limit)) / 6.0f);
    }

    static float knee (float w, float knee, float asymmetry, float slope)
    {
        // Piecewise linear: w passes unchanged between -knee · asymmetry and knee, and beyond
        // either edge only slope times the excess is added. With knee 0.3 and slope 0.5, w = 0.5
        // gives 0.3 + 0.5 · 0.2 = 0.4.
        if (w > knee)
            return knee + slope * (w - knee);
        if (w < -knee * asymmetry)
            return -knee * asymmetry + slope * (w + knee * asymmetry);
        return w;
    }

    float next (const PolyvoksParams<float>& p, float offset, size_t i, float x)
    {
        const auto cutoff = p.cutoff[i];
        const auto r = p.resonance[i];
        const auto h = p.chaos[i];
        const auto u = saturate (x * 0.5f * p.drive[i]);
        limitA = limitB = limitAt (cutoff, sampleRate);

        // k scales the feedback from the first integrator. It is 1 at r = 0 and falls to about
        // 0.000175 at r = 1.
        const auto e = std::exp2 (-14.287712f * r);
        const auto k = e * (1.0f + 2.5f * r * r);
        auto v = 2.0f * (u - k * yA) - yB;

        if (h > 0.0f)
        {
            // The channel offset enters only here and in the output branch, both behind chaos, and
            // here it is scaled by 0.7 · chaos.
            const auto c7 = 0.7f * h * offset;
            v = knee (std::clamp (1.0f + 2.8f * h + 0.8f * c7, 0.5f, 3.0f) * v,
                      std::clamp (0.3f + 0.15f * c7, 0.15f, 0.6f),
                      std::clamp (1.2f + 0.3f * c7, 0.8f, 1.8f),
                      1.0f - 0.56f * h);
        }

        // The coefficient 2π · cutoff / rate is mapped through g / (g + 1) and capped at 0.95. For
        // example, 1000 Hz at 48 kHz gives g = 0.1309, then 0.1157.
        auto g = 6.2831855f * cutoff / sampleRate;
        g = std::clamp (g / (g + 1.0f), 0.0f, 0.95f);

        yA = integrate (yA, g * v, limitA);
        yB = integrate (yB, g * yA, limitB);
        // Mode 1 takes the first integrator, and any other mode takes the second.
        auto out = p.mode == 1 ? yA : yB;

        if (h > 0.5f)
        {
            // c2 maps chaos from 0.5..1 onto 0..1. At chaos 0.8 the output gain is 1 + 4 · 0.6 =
            // 3.4 plus the offset term, which is then clamped to 3.
            const auto c2 = 2.0f * h - 1.0f;
            const auto o2 = offset * c2;
            out = knee (std::clamp (1.0f + 4.0f * c2 + 0.8f * o2, 0.5f, 3.0f) * out,
                        std::clamp (0.3f + 0.15f * o2, 0.15f, 0.6f),
                        std::clamp (1.2f + 0.3f * o2, 0.8f, 1.8f),
                        1.0f - 0.8f * c2);
        }

        return out;
    }
};

enum class Motion
{
    held,
    stepped,
    everySample
};

float valueAt (Motion motion, float base, float depth, int n)
{
    switch (motion)
    {
        case Motion::held:
            return base;
        case Motion::stepped:
            // The value steps every 37 samples through five levels, 0 to depth in quarters, and
            // then repeats.
            return base + depth * (float) ((n / 37) % 5) * 0.25f;
        case Motion::everySample:
            return base + depth * std::sin (0.013f * (float) n);
    }
    return base;
}
} // namespace

TEST (PolyvoksHeldTermsTest, OutputMatchesTheFullFormulaBitForBit)
{
    struct Case
    {
        double sampleRate;
        int mode;
        float chaos;
        float cutoff;
        Motion cutoffMotion;
        float resonance;
        Motion resonanceMotion;
    };

    const Case cases[] = {
        { 48000.0, 0, 0.0f, 1000.0f, Motion::held, 0.1f, Motion::held },
        { 48000.0, 0, 0.8f, 2000.0f, Motion::everySample, 0.7f, Motion::held },
        { 96000.0, 1, 0.3f, 500.0f, Motion::stepped, 0.4f, Motion::stepped },
        { 96000.0, 0, 0.6f, 8000.0f, Motion::held, 0.5f, Motion::everySample },
        { 48000.0, 1, 1.0f, 19000.0f, Motion::everySample, 0.95f, Motion::everySample },
        { 44100.0, 0, 0.0f, 20.0f, Motion::stepped, 0.0f, Motion::held },
    };

    juce::Random random (36);

    for (const auto& c : cases)
    {
        PolyvoksParams<float> params;
        params.resize (blockSize);
        params.leftOffset = -0.07f;
        params.rightOffset = 0.05f;
        params.mode = c.mode;

        // One channel on its own, and a stereo pair filtered side by side.
        PolyvoksFilterCore<float> core (params, 0), left (params, 0), right (params, 1);
        for (auto* channel : { &core, &left, &right })
            channel->prepare (c.sampleRate);

        // There is one reference per filtered channel, since each carries its own integrator state
        // across blocks.
        FullFormulaChannel reference { (float) c.sampleRate }, leftReference { (float) c.sampleRate },
            rightReference { (float) c.sampleRate };

        std::vector<float> input (blockSize), otherInput (blockSize), output (blockSize), leftOutput (blockSize),
            rightOutput (blockSize);
        int mismatches = 0;

        const auto count = [&mismatches] (float expected, float actual)
        { mismatches += std::memcmp (&expected, &actual, sizeof (float)) != 0 ? 1 : 0; };

        for (int block = 0, n = 0; block < numBlocks; ++block)
        {
            for (size_t i = 0; i < (size_t) blockSize; ++i, ++n)
            {
                // The clamp keeps the moving cutoff within 20..20000 Hz, which matters for the 20
                // Hz case stepped by up to 12 Hz.
                params.cutoff[i] = std::clamp (valueAt (c.cutoffMotion, c.cutoff, 0.6f * c.cutoff, n), 20.0f, 20000.0f);
                params.resonance[i] = std::clamp (valueAt (c.resonanceMotion, c.resonance, 0.3f, n), 0.0f, 1.0f);
                params.chaos[i] = c.chaos;
                // Drive is 1, 2, 3 and 4 in the four blocks.
                params.drive[i] = 1.0f + (float) block;
                input[i] = 1.5f * (2.0f * random.nextFloat() - 1.0f);
                // The right input half follows the left and half is fresh noise.
                otherInput[i] = 0.5f * input[i] + 0.4f * (2.0f * random.nextFloat() - 1.0f);
            }

            core.process (input.data(), output.data(), blockSize);
            // processPair filters both channels in one pass. Its left output must match the
            // single-channel core, since both use leftOffset and the same input.
            left.processPair (right, input.data(), leftOutput.data(), otherInput.data(), rightOutput.data(), blockSize);

            for (size_t i = 0; i < (size_t) blockSize; ++i)
            {
                count (reference.next (params, params.leftOffset, i, input[i]), output[i]);
                count (leftReference.next (params, params.leftOffset, i, input[i]), leftOutput[i]);
                count (rightReference.next (params, params.rightOffset, i, otherInput[i]), rightOutput[i]);
            }
        }

        EXPECT_EQ (mismatches, 0) << "rate " << c.sampleRate << " cutoff " << c.cutoff << " resonance " << c.resonance
                                  << " chaos " << c.chaos;
    }
}

/*
 * Tests PolyvoksFilter through its parameters: the resonance-to-feedback law, the low-pass and
 * band-pass taps, channel offsets gated by chaos, key tracking from note 69, zero drive, growing
 * the per-sample parameter vectors, and bypass. setUp sets cutoff, resonance, chaos and mode and
 * then prepares, so key tracking, drive or offsets set before it are already in place when prepare
 * runs. Gains, peaks and test signals come from the filtertest helpers.
 */
#include "dsp/PolyvoksFilter.h"
#include "parameters/ParameterConstants.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace
{
void setUp (PolyvoksFilter& filter,
            float cutoff,
            float resonance,
            float chaos,
            int mode,
            double sampleRate,
            int blockSize = 512)
{
    filter.parameterChanged (POLYVOKS_FREQ, cutoff);
    filter.parameterChanged (POLYVOKS_RES, resonance);
    filter.parameterChanged (POLYVOKS_CHAOS, chaos);
    filter.parameterChanged (POLYVOKS_MODE, static_cast<float> (mode));
    filter.prepare (specAt (sampleRate, blockSize));
}
} // namespace

TEST (PolyvoksFilterTest, ResonanceLawSpansFromNoEmphasisToNearSelfOscillation)
{
    struct Case
    {
        float resonance;
        float feedback;
        float tolerance;
    };

    for (const auto& c :
         { Case { 0.0f, 1.0f, 0.0f }, Case { 0.5f, 0.00707107f * 1.625f, 1.0e-6f }, Case { 1.0f, 0.000175f, 1.0e-6f } })
        EXPECT_NEAR (PolyvoksFilterCore<float>::resonanceFeedback (c.resonance), c.feedback, c.tolerance)
            << c.resonance;
}

TEST (PolyvoksFilterTest, LowPassAndBandPassTapTheTwoIntegrators)
{
    struct Case
    {
        int mode;
        double ratioToCutoff;
        double minimumGain;
        double maximumGain;
    };

    // Small signals: u = tanh(x / 2) and the loop's DC gain of 2 give a pass-band gain near 1.
    for (const auto& c : { Case { PolyvoksFilter::lowPass, 0.1, 0.95, 1.05 },
                           Case { PolyvoksFilter::lowPass, 8.0, 0.0, 0.05 },
                           Case { PolyvoksFilter::bandPass, 0.05, 0.0, 0.15 },
                           Case { PolyvoksFilter::bandPass, 1.0, 0.5, 2.0 },
                           Case { PolyvoksFilter::bandPass, 20.0, 0.0, 0.15 } })
    {
        PolyvoksFilter filter;
        setUp (filter, 500.0f, 0.0f, 0.0f, c.mode, 48000.0);
        // The cutoff is 500 Hz with no resonance or chaos, and the 0.02 amplitude keeps the input
        // small.
        const auto gain = sineGain (filter, 500.0 * c.ratioToCutoff, 48000.0, 0.02f).first;
        EXPECT_GE (gain, c.minimumGain) << c.mode << " at " << c.ratioToCutoff;
        EXPECT_LE (gain, c.maximumGain) << c.mode << " at " << c.ratioToCutoff;
    }
}

TEST (PolyvoksFilterTest, OffsetsOnlyActWhileChaosIsAboveZero)
{
    struct Case
    {
        float chaos;
        bool channelsDiffer;
    };

    for (const auto& c : { Case { 0.0f, false }, Case { 0.3f, true }, Case { 0.9f, true } })
    {
        PolyvoksFilter filter;
        // Both channels get the same sine, so any difference between them comes from these
        // offsets.
        filter.setChannelOffsets (-0.1f, 0.1f);
        setUp (filter, 800.0f, 0.7f, c.chaos, PolyvoksFilter::lowPass, 48000.0);

        auto buffer = sine (200.0, 48000.0, 9600, 0.8f);
        processInBlocks (filter, buffer, 512);

        float largestDifference = 0.0f;
        for (int i = 0; i < 9600; ++i)
            largestDifference =
                std::max (largestDifference, std::abs (buffer.getSample (0, i) - buffer.getSample (1, i)));

        if (c.channelsDiffer)
            EXPECT_GT (largestDifference, 1.0e-4f) << c.chaos;
        else
            EXPECT_EQ (largestDifference, 0.0f) << c.chaos;
    }
}

TEST (PolyvoksFilterTest, KeyTrackingCountsFromNote69)
{
    struct Case
    {
        float tracking;
        float virtualNote;
        float expectedCutoff;
    };

    // The expected cutoff is 1000 · 2^(tracking · (note - 69) / 12). Note 81 at tracking 1 doubles
    // it to 2000, note 57 at tracking 2 goes two octaves down to 250, and note 127 at tracking 2
    // asks for far above 20000 and is expected at 20000.
    for (const auto& c : { Case { 1.0f, 69.0f, 1000.0f },
                           Case { 1.0f, 81.0f, 2000.0f },
                           Case { 2.0f, 57.0f, 250.0f },
                           Case { 0.0f, 100.0f, 1000.0f },
                           Case { 2.0f, 127.0f, 20000.0f } })
    {
        PolyvoksFilter filter;
        filter.parameterChanged (POLYVOKS_KEYTRACK, c.tracking);
        filter.setVirtualMidiNote (c.virtualNote);
        setUp (filter, 1000.0f, 0.1f, 0.0f, 0, 48000.0);

        auto buffer = constant (0.0f, 64);
        processInBlocks (filter, buffer, 64);
        // cutoff[0] is the first sample's entry in the per-sample parameter vectors.
        EXPECT_NEAR (filter.getParams().cutoff[0], c.expectedCutoff, c.expectedCutoff * 1.0e-5f) << c.virtualNote;
    }

    PolyvoksFilter noted;
    noted.noteOn (57, 1.0f, 0.0f);
    // noteOn of 57 gives an offset of 57 - 69 = -12.
    EXPECT_EQ (noted.getNoteOffset(), -12);
}

TEST (PolyvoksFilterTest, DriveZeroOnlyRingsOutTheMemory)
{
    PolyvoksFilter filter;
    // With zero drive the input is multiplied by 0 before the loop (u = saturate(x · 0.5 · drive)
    // in the reference), so from an empty memory the test expects exact silence.
    filter.parameterChanged (POLYVOKS_DRIVE, 0.0f);
    setUp (filter, 800.0f, 0.5f, 0.0f, 0, 48000.0);

    auto buffer = sine (200.0, 48000.0, 4800, 1.0f);
    processInBlocks (filter, buffer, 512);
    EXPECT_EQ (peak (buffer, 0, 4800), 0.0f);
}

TEST (PolyvoksFilterTest, LongerBlocksGrowTheVectorsAndMatchShortBlocks)
{
    PolyvoksFilter grown, chunked;
    setUp (grown, 1500.0f, 0.6f, 0.7f, PolyvoksFilter::bandPass, 48000.0, 64);
    setUp (chunked, 1500.0f, 0.6f, 0.7f, PolyvoksFilter::bandPass, 48000.0, 64);

    auto a = sine (330.0, 48000.0, 1000, 0.9f);
    auto b = a;
    // Prepared for 64 samples but given 1000 in one call, the filter must grow its vectors to 1000
    // and still match the 64-sample chunks bit for bit.
    processInBlocks (grown, a, 1000);
    processInBlocks (chunked, b, 64);

    EXPECT_EQ (grown.getParams().cutoff.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}

TEST (PolyvoksFilterTest, BypassClearsTheIntegratorsAndLeavesTheBlock)
{
    PolyvoksFilter filter;
    setUp (filter, 1000.0f, 0.9f, 0.0f, 0, 48000.0);
    auto excite = sine (1000.0, 48000.0, 512, 0.9f);
    processInBlocks (filter, excite, 512);

    auto kept = sine (440.0, 48000.0, 512, 0.5f);
    const auto original = kept;
    // A bypassed block is expected to leave the audio as it was, compared at sample 300.
    processInBlocks (filter, kept, 512, true);
    EXPECT_EQ (kept.getSample (0, 300), original.getSample (0, 300));

    auto silence = constant (0.0f, 512);
    // After the resonant excitation, silence in should give exact silence out, which holds only if
    // the bypass cleared both integrators.
    processInBlocks (filter, silence, 512);
    EXPECT_EQ (peak (silence, 0, 512), 0.0f);
}

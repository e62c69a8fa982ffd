/*
 * Checks LissajouOsc, whose x and y outputs trace a figure. The tests cover the target frequencies
 * it derives from mode, base frequency, ratio and key tracking, and the bound on its outputs with
 * the shape the phase offset gives. They also cover its rational half cosine, how host and
 * modulated phase changes reach it, and how often it writes to the display ring. The last two
 * check that skipping and block rendering land on the same pairs as single steps. Each case builds
 * fresh oscillators, so no state carries from one case to the next.
 */
#include "dsp/LissajouOsc.h"
#include "dsp/OscillatorTestSupport.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// Sets the four parameters the frequency cases vary, passing the LFO switch as 1 or 0 the way a
// host parameter value arrives.
void configure (LissajouOsc& osc, bool lfo, float freq, float ratio, float keyTracking)
{
    osc.parameterChanged (LISSAJOU_LFO, lfo ? 1.0f : 0.0f);
    osc.parameterChanged (LISSAJOU_FREQ, freq);
    osc.parameterChanged (LISSAJOU_RATIO, ratio);
    osc.parameterChanged (LISSAJOU_KEYTRACK, keyTracking);
}
} // namespace

TEST (LissajouOscTest, FrequenciesFollowModeKeyTrackingAndTheCap)
{
    struct Case
    {
        bool lfo;
        float freq, ratio, keyTracking, pitch;
        float expectedX, expectedY;
    };
    // The cases expect x = freq * 2^(keyTracking * (pitch - 48) / 12) and y = x * ratio, each held
    // to 15000 Hz: with tracking 1, pitch 60 gives 440 * 2 = 880 and pitch 36 gives 220; with
    // tracking 2, pitch 48 stays at 440 because the exponent is zero.
    const Case cases[] = {
        { true, 1.0f, 1.0f, 0.0f, 69.0f, 0.001f, 0.001f }, // LFO mode runs in mHz
        { false, 440.0f, 2.0f, 0.0f, 90.0f, 440.0f, 880.0f }, // no tracking ignores the pitch
        { false, 440.0f, 1.0f, 1.0f, 60.0f, 880.0f, 880.0f }, // one octave above note 48
        { false, 440.0f, 1.0f, 1.0f, 36.0f, 220.0f, 220.0f },
        { false, 440.0f, 1.0f, 2.0f, 48.0f, 440.0f, 440.0f },
        { false, 1000.0f, 20.0f, 0.0f, 69.0f, 1000.0f, 15000.0f },
        { false, 2000.0f, 1.0f, 2.0f, 96.0f, 15000.0f, 15000.0f },
        { false, 1000.0f, 0.05f, 2.0f, 96.0f, 15000.0f, 12800.0f }, // y from the uncapped x
    };

    // In the last two rows the uncapped x is 2000 * 2^8 = 512000 and 1000 * 2^8 = 256000, both
    // held to 15000; y in the last row is 256000 * 0.05 = 12800, under the cap, so it must come
    // from x before x is capped, while in the sixth row y = 1000 * 20 = 20000 is capped on its
    // own.
    for (const auto& c : cases)
    {
        LissajouOsc osc;
        configure (osc, c.lfo, c.freq, c.ratio, c.keyTracking);
        osc.setNote ((int) c.pitch, c.pitch, 0.0f);

        // The tolerance is relative, 1e-5 of the expected value, so the 0.001 Hz LFO row is held
        // as tightly as the 15000 Hz rows.
        EXPECT_NEAR (osc.getFrequencyXTarget(), c.expectedX, c.expectedX * 1e-5f) << c.freq << " @ " << c.pitch;
        EXPECT_NEAR (osc.getFrequencyYTarget(), c.expectedY, c.expectedY * 1e-5f) << c.freq << " @ " << c.pitch;
    }
}

TEST (LissajouOscTest, PhaseOffsetShapesTheFigure)
{
    // Offset 0 keeps both axes in phase; 0.25 is a quarter cycle, so at ratio 1 x and y behave as
    // cosine and sine of one angle.
    for (float offset : { 0.0f, 0.25f })
    {
        LissajouOsc osc;
        configure (osc, false, 440.0f, 1.0f, 0.0f);
        osc.parameterChanged (LISSAJOU_PHASE, offset);
        // The phases are reset after the offset is set, so every checked sample comes from the
        // reset state with that offset already in place.
        osc.resetPhases();

        for (int i = 0; i < 500; ++i)
        {
            osc.oscillate();
            const float x = osc.getX();
            const float y = osc.getY();
            // The rational cosine overshoots its peak by under 1e-4.
            ASSERT_LE (std::abs (x), 0.5001f);
            ASSERT_LE (std::abs (y), 0.5001f);
            // With offset 0 every pair must be exactly equal; with a quarter offset x^2 + y^2 must
            // stay at 0.25, the 1e-3 margin leaving room for the approximate cosine.
            if (offset == 0.0f)
                ASSERT_EQ (x, y) << i; // a diagonal line
            else
                ASSERT_NEAR (x * x + y * y, 0.25f, 1e-3f) << i; // a circle of radius 0.5
        }
    }
}

TEST (LissajouOscTest, HalfCosineMatchesTheCosine)
{
    // The points include both ends of the half cycle: the expected value is -0.5 at p = 0, +0.5 at
    // 0.5 and 0 at 0.25 and 0.75.
    for (float p : { 0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.75f, 0.999f })
        EXPECT_NEAR (LissajouOsc::halfCosine (p), -0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * p), 1e-4f)
            << p;
}

TEST (LissajouOscTest, HostPhaseChangesRampAndModulatedOnesJump)
{
    {
        LissajouOsc osc;
        // At 48000 Hz, 144 samples is 3 ms; the phase change made after prepareRamps is still
        // ramping after the first sample and has finished after the 144th.
        osc.setSampleRate (48000.0f);
        osc.prepareRamps (144);
        osc.parameterChanged (LISSAJOU_PHASE, 0.5f);

        osc.oscillate();
        EXPECT_TRUE (osc.isPhaseOffsetRamping());
        for (int i = 1; i < 144; ++i)
            osc.oscillate();
        EXPECT_FALSE (osc.isPhaseOffsetRamping());
    }
    {
        // Here the phase comes from the modulation context as 0.3 on every read, and the test
        // expects it to take effect at once, with no ramp.
        osctest::ScriptedModulationContext context ({ LISSAJOU_PHASE });
        context.script = [] (const juce::String&, float, int) { return 0.3f; };

        LissajouOsc osc;
        osctest::attach (osc, context);
        osc.setSampleRate (48000.0f);
        osc.prepareRamps (144);
        osc.oscillate();
        EXPECT_FALSE (osc.isPhaseOffsetRamping());
    }
}

TEST (LissajouOscTest, ModulatedFrequencyIsReadAtTheFirstSample)
{
    osctest::ScriptedModulationContext context ({ LISSAJOU_FREQ, LISSAJOU_RATIO, LISSAJOU_PHASE, LISSAJOU_KEYTRACK });
    int latestSample = -1;
    // Tracks the highest sample index any parameter is read at and returns 100 for the frequency,
    // the base value otherwise; after one oscillate call that index must be 0.
    context.script = [&] (const juce::String& id, float base, int sample)
    {
        latestSample = std::max (latestSample, sample);
        return id == LISSAJOU_FREQ ? 100.0f : base;
    };

    LissajouOsc osc;
    osctest::attach (osc, context);
    osc.parameterChanged (LISSAJOU_LFO, 0.0f);
    osc.oscillate();

    EXPECT_FLOAT_EQ (osc.getFrequencyXTarget(), 100.0f);
    EXPECT_EQ (latestSample, 0);
}

TEST (LissajouOscTest, DisplayGetsEverySampleOrOneInAThousandInLfoMode)
{
    struct Case
    {
        bool lfo;
        int calls;
        int expectedFrames;
    };
    // In LFO mode a frame is written once per 1000 calls: 999 calls give none, 1000 give one, 5000
    // give five; otherwise each of the 10 calls gives one. Every count stays under the 64-slot
    // ring, and the write index is compared directly with it.
    const Case cases[] = { { false, 10, 10 }, { true, 999, 0 }, { true, 1000, 1 }, { true, 5000, 5 } };

    for (const auto& c : cases)
    {
        CircularBuffer<OscillatorFrame> frames (64);
        LissajouOsc osc;
        osc.parameterChanged (LISSAJOU_LFO, c.lfo ? 1.0f : 0.0f);
        osc.setDisplayRing (&frames);
        osc.setDisplayEnabled (true);

        for (int i = 0; i < c.calls; ++i)
            osc.oscillate();

        EXPECT_EQ (frames.getWriteIndex(), c.expectedFrames) << c.lfo << " " << c.calls;
        // Only when the last call wrote a frame does that frame hold the current pair; its z is
        // expected at 1 and its w at 0.
        if (c.expectedFrames > 0 && c.calls % 1000 == 0)
        {
            const auto frame = frames.getValueAt (frames.getWriteIndex() - 1);
            EXPECT_EQ (frame.x, osc.getX());
            EXPECT_EQ (frame.y, osc.getY());
            EXPECT_EQ (frame.z, 1.0f);
            EXPECT_EQ (frame.w, 0.0f);
        }
    }

    CircularBuffer<OscillatorFrame> frames (8);
    // setDisplayEnabled is never called on this one, so ten non-LFO samples must leave the ring
    // untouched.
    LissajouOsc hidden;
    hidden.setDisplayRing (&frames);
    hidden.parameterChanged (LISSAJOU_LFO, 0.0f);
    for (int i = 0; i < 10; ++i)
        hidden.oscillate();
    EXPECT_EQ (frames.getWriteIndex(), 0);
}

// A silent voice's modulator leaps through its blocks; the shown one still feeds the display the
// frames and ends on the pair that stepping sample by sample gives.
TEST (LissajouOscTest, SkippedBlocksFeedTheDisplayAsSteppedSamples)
{
    for (const bool lfo : { true, false })
    {
        CircularBuffer<OscillatorFrame> steppedFrames (64), skippedFrames (64);
        LissajouOsc stepped, skipped;
        for (auto* osc : { &stepped, &skipped })
        {
            configure (*osc, lfo, 300.0f, 1.5f, 0.0f);
            osc->parameterChanged (LISSAJOU_PHASE, 0.25f);
            osc->setDisplayEnabled (true);
        }
        stepped.setDisplayRing (&steppedFrames);
        skipped.setDisplayRing (&skippedFrames);

        // Each of the twelve blocks advances the skipped oscillator by one skip of 256 between
        // startBlock and endBlock and the stepped one by 256 oscillate calls; after every block
        // the frame counts and the current pairs must match exactly.
        for (int block = 0; block < 12; ++block)
        {
            skipped.startBlock();
            skipped.skip (256);
            skipped.endBlock();
            for (int i = 0; i < 256; ++i)
                stepped.oscillate();

            ASSERT_EQ (skippedFrames.getWriteIndex(), steppedFrames.getWriteIndex()) << lfo << " " << block;
            EXPECT_EQ (skipped.getX(), stepped.getX()) << lfo << " " << block;
            EXPECT_EQ (skipped.getY(), stepped.getY()) << lfo << " " << block;
        }

        const auto last = skippedFrames.getWriteIndex() - 1;
        EXPECT_EQ (skippedFrames.getValueAt (last).x, steppedFrames.getValueAt (last).x) << lfo;
        EXPECT_EQ (skippedFrames.getValueAt (last).y, steppedFrames.getValueAt (last).y) << lfo;
    }
}

// Blocks of pairs are the pairs single steps give, also while a host change ramps and when a
// change arrives between blocks.
TEST (LissajouOscTest, BlocksGiveWhatSingleStepsGive)
{
    for (const bool lfo : { true, false })
    {
        LissajouOsc stepped, blocked;
        for (auto* osc : { &stepped, &blocked })
        {
            configure (*osc, lfo, 300.0f, 1.5f, 0.0f);
            osc->parameterChanged (LISSAJOU_PHASE, 0.25f);
            osc->prepareRamps (144);
        }

        std::array<float, 100> xs {}, ys {};
        for (int block = 0; block < 8; ++block)
        {
            // The frequency change reaches both oscillators between blocks 3 and 4, before either
            // begins block 4.
            if (block == 4)
                for (auto* osc : { &stepped, &blocked })
                    osc->parameterChanged (LISSAJOU_FREQ, 410.0f);

            blocked.startBlock();
            blocked.oscillateBlock ((int) xs.size(), xs.data(), ys.data());
            blocked.endBlock();
            stepped.startBlock();
            for (size_t i = 0; i < xs.size(); ++i)
            {
                stepped.oscillate();
                // Exact equality, not a tolerance: the block path must reproduce the single-step
                // arithmetic for every sample.
                ASSERT_EQ (xs[i], stepped.getX()) << lfo << " block " << block << " sample " << i;
                ASSERT_EQ (ys[i], stepped.getY()) << lfo << " block " << block << " sample " << i;
            }
            stepped.endBlock();
        }
    }
}

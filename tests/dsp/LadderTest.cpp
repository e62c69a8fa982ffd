/*
 * Tests Ladder on its own. Key tracking, pitch bend, the contour and rate-dependent limits must
 * set its cutoff as expected. The measured response must be a four-pole low-pass, and resonance
 * and drive must act as the assertions require. Bypass, disabling, modulation through a voice
 * context and block length are also covered. Most tests configure a ladder through
 * parameterChanged or its setters, prepare it, run silence or a sine through it in blocks, then
 * read back the cutoff, feedback, contour state or measured gain.
 */
#include "dsp/ladder.h"
#include "parameters/ParameterConstants.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace
{
void processSilence (Ladder& ladder, int numSamples, int blockSize = 512)
{
    // Callers only read the cutoff or contour afterwards, so zero input is enough to move the
    // ladder forward in time.
    auto buffer = constant (0.0f, numSamples);
    processInBlocks (ladder, buffer, blockSize);
}

// A ladder with resonance 0, so its response is the four stages alone.
void setUpPlain (Ladder& ladder, float cutoff, double sampleRate)
{
    ladder.parameterChanged (LADDER_FREQ, cutoff);
    ladder.parameterChanged (LADDER_RES, 0.0f);
    ladder.prepare (specAt (sampleRate));
}
} // namespace

TEST (LadderTest, CutoffTargetFollowsKeyTrackingWithinItsLimits)
{
    struct Case
    {
        float cutoff;
        float tracking;
        float virtualNote;
        float expectedTarget;
    };

    // Expected targets follow cutoff × 2^(tracking × (note − 60) / 12), held between 40 and 16000
    // Hz. 1000 Hz with tracking 2 at note 48 gives 1000 × 2^-2 = 250. 16000 Hz with tracking 2 at
    // note 84 would give 256000 and is held at 16000. 40 Hz with tracking 1 at note 36 would give
    // 10 and is held at 40.
    for (const auto& c : { Case { 16000.0f, 2.0f, 84.0f, 16000.0f },
                           Case { 1000.0f, 0.0f, 84.0f, 1000.0f },
                           Case { 1000.0f, 1.0f, 72.0f, 2000.0f },
                           Case { 1000.0f, 1.0f, 60.0f, 1000.0f },
                           Case { 1000.0f, 2.0f, 48.0f, 250.0f },
                           Case { 40.0f, 1.0f, 36.0f, 40.0f } })
    {
        Ladder ladder;
        ladder.prepare (specAt (48000.0));
        ladder.parameterChanged (LADDER_FREQ, c.cutoff);
        ladder.parameterChanged (LADDER_KEYTRACK, c.tracking);
        ladder.setVirtualMidiNote (c.virtualNote);
        processSilence (ladder, 512);

        // The tolerance is relative, 1e-5 of the expected value.
        EXPECT_NEAR (ladder.getCutoffTarget(), c.expectedTarget, c.expectedTarget * 1.0e-5f)
            << c.cutoff << " " << c.tracking << " " << c.virtualNote;
    }
}

TEST (LadderTest, VirtualNoteSplitsIntoNoteAndPitchOffsets)
{
    Ladder ladder;
    ladder.prepare (specAt (48000.0));
    ladder.setKeyboardTracking (1.0f);
    ladder.setCutoffFrequency (1000.0f);

    // 61.25 is one note above 60 plus a quarter semitone, so the target moves up by 1.25
    // semitones.
    ladder.setVirtualMidiNote (61.25f);
    EXPECT_EQ (ladder.getNoteOffset(), 1);
    EXPECT_FLOAT_EQ (ladder.pitchOffset, 0.25f);
    EXPECT_NEAR (ladder.getCutoffTarget(), 1000.0f * std::exp2 (1.25f / 12.0f), 0.01f);

    // The bend replaces the fractional part instead of adding to it: 0.5 plus the note offset of 1
    // gives 1.5 semitones.
    ladder.setPitchBendValue (0.5f);
    EXPECT_FLOAT_EQ (ladder.pitchOffset, 0.5f);
    EXPECT_NEAR (ladder.getCutoffTarget(), 1000.0f * std::exp2 (1.5f / 12.0f), 0.01f);

    // The setters clamp; the parameter callback stores the raw value.
    ladder.setCutoffFrequency (50000.0f);
    // With tracking 0 the note no longer moves the target, so the value read back is the clamped
    // cutoff itself.
    ladder.setKeyboardTracking (0.0f);
    EXPECT_EQ (ladder.getCutoffTarget(), 16000.0f);
}

TEST (LadderTest, ControlCutoffNeverExceedsAQuarterOfTheRateOr35kHz)
{
    struct Case
    {
        double sampleRate;
        float contourAmount;
        float expectedControlCutoff;
    };

    // Cutoff 16000 with a full contour: +20000 Hz, then limited.
    for (const auto& c : { Case { 32000.0, 1.0f, 8000.0f },
                           Case { 44100.0, 1.0f, 11025.0f },
                           Case { 192000.0, 1.0f, 35000.0f },
                           Case { 192000.0, -1.0f, 40.0f } })
    {
        // 16000 + 20000 = 36000 is held to the lesser of rate / 4 and 35000. That gives 8000 at
        // 32000 Hz, 11025 at 44100 Hz and 35000 at 192000 Hz. With the contour at −1, 16000 −
        // 20000 falls below the floor and gives 40.
        Ladder ladder;
        ladder.parameterChanged (LADDER_FREQ, 16000.0f);
        ladder.parameterChanged (CONTOUR_AMOUNT, c.contourAmount);
        ladder.parameterChanged (CONTOUR_ATTACK, 0.001f);
        ladder.parameterChanged (CONTOUR_SUSTAIN, 1.0f);
        ladder.prepare (specAt (c.sampleRate));
        ladder.noteOn (60, 1.0f, 0.0f);
        // 50 ms is far longer than the 1 ms attack, so the contour sits at sustain when the cutoff
        // is read.
        processSilence (ladder, static_cast<int> (c.sampleRate * 0.05));

        EXPECT_EQ (ladder.getLastControlCutoff(), c.expectedControlCutoff) << c.sampleRate << " " << c.contourAmount;
    }
}

TEST (LadderTest, MeasuredResponseIsAFourPoleLowPassAtTheTrackedCutoff)
{
    struct Case
    {
        double sampleRate;
        float cutoff;
        float tracking;
        float note;
        float effectiveCutoff;
    };

    // The 44100 Hz case lowers 2000 Hz by tracking 2 at note 54: 2 × (54 − 60) / 12 = −1 octave,
    // which gives 1000 Hz.
    for (const auto& c : { Case { 48000.0, 1000.0f, 0.0f, 60.0f, 1000.0f },
                           Case { 48000.0, 1000.0f, 1.0f, 72.0f, 2000.0f },
                           Case { 44100.0, 2000.0f, 2.0f, 54.0f, 1000.0f },
                           Case { 96000.0, 4000.0f, 0.0f, 60.0f, 4000.0f },
                           Case { 32000.0, 500.0f, 0.0f, 60.0f, 500.0f } })
    {
        const auto label = juce::String (c.sampleRate) + " Hz, cutoff " + juce::String (c.effectiveCutoff);

        Ladder passBand, atCutoff, stopBand;
        for (auto* ladder : { &passBand, &atCutoff, &stopBand })
        {
            ladder->parameterChanged (LADDER_KEYTRACK, c.tracking);
            ladder->setVirtualMidiNote (c.note);
            setUpPlain (*ladder, c.cutoff, c.sampleRate);
        }

        // Each ladder measures only one frequency, so no state carries from one measurement into
        // another.
        EXPECT_NEAR (sineGain (passBand, c.effectiveCutoff / 8.0, c.sampleRate).first, 1.0, 0.05) << label;
        // Four equal one-pole stages, each -3 dB at the cutoff: about -12 dB.
        EXPECT_NEAR (sineGain (atCutoff, c.effectiveCutoff, c.sampleRate).first, 0.25, 0.05) << label;
        // Two octaves above the cutoff, four poles give roughly −48 dB, which is well under 0.01
        // in amplitude.
        EXPECT_LT (sineGain (stopBand, c.effectiveCutoff * 4.0, c.sampleRate).first, 0.01) << label;
    }
}

TEST (LadderTest, ResonanceRaisesTheCutoffPeakAndIsHeldToItsRange)
{
    struct Case
    {
        float resonance;
        float expectedFeedbackPerCompensation;
    };

    // Feedback is four times the resonance held to 0..1, scaled by compensationFor. So −0.5 gives
    // 0, and 1.5 gives 4, just as 1.0 would.
    for (const auto& c : { Case { -0.5f, 0.0f }, Case { 0.0f, 0.0f }, Case { 0.5f, 2.0f }, Case { 1.5f, 4.0f } })
    {
        Ladder ladder;
        ladder.parameterChanged (LADDER_FREQ, 1000.0f);
        ladder.parameterChanged (LADDER_RES, c.resonance);
        ladder.prepare (specAt (48000.0));
        processSilence (ladder, 1024);

        // Compensation depends on the control cutoff and the rate, so the expected feedback is
        // built from the ladder's own last control cutoff.
        const auto compensation = Ladder::compensationFor (ladder.getLastControlCutoff(), 48000.0f);
        EXPECT_NEAR (ladder.getFeedback(), c.expectedFeedbackPerCompensation * compensation, 1.0e-5f) << c.resonance;
    }

    Ladder flat, resonant;
    flat.parameterChanged (LADDER_RES, 0.0f);
    resonant.parameterChanged (LADDER_RES, 0.8f);
    for (auto* ladder : { &flat, &resonant })
    {
        ladder->parameterChanged (LADDER_FREQ, 1000.0f);
        ladder->prepare (specAt (48000.0));
    }

    // At the cutoff, resonance 0.8 must more than double the gain measured on the flat ladder.
    EXPECT_GT (sineGain (resonant, 1000.0, 48000.0).first, 2.0 * sineGain (flat, 1000.0, 48000.0).first);
}

TEST (LadderTest, DriveZeroPassesNoInputAndConstantInputSettlesToZero)
{
    Ladder ladder;
    // Drive is set through both the parameter callback and the setter, so it is 0 whichever value
    // the ladder reads.
    ladder.parameterChanged (LADDER_DRIVE, 0.0f);
    ladder.setDrive (0.0f);
    ladder.prepare (specAt (48000.0));

    auto loud = sine (440.0, 48000.0, 4800, 0.8f);
    processInBlocks (ladder, loud, 512);
    // The peak must be exactly zero: no input gets through at all.
    EXPECT_EQ (peak (loud, 0, 4800), 0.0f);

    // The 5 Hz DC blocker takes a held input back to zero.
    Ladder dc;
    dc.prepare (specAt (48000.0));
    auto held = constant (0.5f, 48000 * 2);
    processInBlocks (dc, held, 512);
    // The first 100 ms still carries the step.
    EXPECT_GT (peak (held, 0, 4800), 0.1f);
    // By the last block, 2 s in, the output must have decayed below 1e-4.
    EXPECT_LT (peak (held, 48000 * 2 - 512, 512), 1.0e-4f);
}

TEST (LadderTest, BypassLeavesTheBlockClearsTheCoresAndKeepsTheContourRunning)
{
    Ladder bypassed, running;
    for (auto* ladder : { &bypassed, &running })
    {
        // A 50 ms attack keeps the contour moving throughout, so equal outputs show that both
        // ladders advanced by the same amount.
        ladder->parameterChanged (CONTOUR_ATTACK, 0.05f);
        ladder->prepare (specAt (48000.0));
        ladder->noteOn (60, 1.0f, 0.0f);
    }

    // Give the bypassed ladder some memory first.
    auto noise = sine (300.0, 48000.0, 512, 0.5f);
    processInBlocks (bypassed, noise, 512);
    // running is fed the same 512 samples of time, as silence, so it stays in step with bypassed.
    processSilence (running, 512);

    auto untouched = sine (700.0, 48000.0, 1024, 0.3f);
    const auto original = untouched;
    processInBlocks (bypassed, untouched, 512, true);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (untouched.getSample (0, i), original.getSample (0, i)) << i;

    // This matches the 1024 bypassed samples, so both contours have now seen 1536 samples.
    processSilence (running, 1024);
    EXPECT_EQ (bypassed.getContour().GetOutput(), running.getContour().GetOutput());
    // A value above 0.1 shows the contour really moved during bypass, rather than both contours
    // staying at zero.
    EXPECT_GT (bypassed.getContour().GetOutput(), 0.1);

    // Cleared cores: silence in, exact silence out.
    auto silence = constant (0.0f, 512);
    processInBlocks (bypassed, silence, 512);
    // Any memory left from the 300 Hz block would ring into this silence.
    EXPECT_EQ (peak (silence, 0, 512), 0.0f);

    // A disabled filter behaves as a bypassed one.
    Ladder disabled;
    disabled.prepare (specAt (48000.0));
    disabled.setEnabled (false);
    auto kept = sine (700.0, 48000.0, 512, 0.3f);
    const auto keptOriginal = kept;
    // The context is not flagged as bypassed; setEnabled(false) alone must keep the sample,
    // checked here on channel 1.
    processInBlocks (disabled, kept, 512);
    EXPECT_EQ (kept.getSample (1, 100), keptOriginal.getSample (1, 100));
}

TEST (LadderTest, ContourSweepsTheCutoffAndReleasesWithTheDecayTime)
{
    Ladder ladder;
    ladder.parameterChanged (LADDER_FREQ, 200.0f);
    ladder.parameterChanged (CONTOUR_AMOUNT, 0.1f);
    ladder.parameterChanged (CONTOUR_ATTACK, 0.001f);
    ladder.parameterChanged (CONTOUR_DECAY, 0.01f);
    ladder.parameterChanged (CONTOUR_SUSTAIN, 1.0f);
    ladder.prepare (specAt (48000.0));

    // Before any note, the control cutoff is exactly the base 200 Hz.
    processSilence (ladder, 512);
    EXPECT_EQ (ladder.getLastControlCutoff(), 200.0f);

    ladder.noteOn (60, 1.0f, 0.0f);
    processSilence (ladder, 4800);
    // Amount 0.1 adds 0.1 × 20000 = 2000 Hz per unit of contour output. With sustain 1 the output
    // settles at 1.001, which gives about 2202 Hz.
    EXPECT_NEAR (ladder.getLastControlCutoff(), 200.0f + 2000.0f * 1.001f, 1.0f);

    // The release follows the decay time (10 ms), not the 0.5 s release setting.
    ladder.noteOff (0.0f, true);
    // 100 ms is ten decay times, long enough for the cutoff to return fully to its base.
    processSilence (ladder, 4800);
    EXPECT_EQ (ladder.getLastControlCutoff(), 200.0f);
}

TEST (LadderTest, ModulationReadsEveryTargetThroughTheVoiceContext)
{
    // Every Ladder parameter is registered with a linear range, so each target index must come out
    // non-negative.
    RoutedModulation modulation ({ { LADDER_FREQ, linearRange (40.0f, 16000.0f) },
                                   { LADDER_RES, linearRange (0.0f, 1.0f) },
                                   { LADDER_DRIVE, linearRange (0.0f, 10.0f) },
                                   { LADDER_KEYTRACK, linearRange (0.0f, 2.0f) },
                                   { CONTOUR_AMOUNT, linearRange (-1.0f, 1.0f) },
                                   { CONTOUR_ATTACK, linearRange (0.001f, 20.0f) },
                                   { CONTOUR_DECAY, linearRange (0.001f, 20.0f) },
                                   { CONTOUR_SUSTAIN, linearRange (0.0f, 1.0f) } });
    Ladder ladder;
    modulation.attach (ladder);

    for (int p = 0; p < Ladder::numParameters; ++p)
        EXPECT_GE (ladder.getTargetIndex (static_cast<Ladder::Parameter> (p)), 0) << p;

    // Key tracking modulated from 0 to 1 at note 72 bends the cutoff by the difference: one octave.
    modulation.connect (LADDER_KEYTRACK, 0.5f);
    modulation.setSource (1.0f);
    // The base cutoff of 1000 Hz comes from the parameter callback, and tracking is left at its
    // default; only the routed source raises tracking.
    ladder.parameterChanged (LADDER_FREQ, 1000.0f);
    ladder.setVirtualMidiNote (72.0f);
    ladder.prepare (specAt (48000.0));
    processSilence (ladder, 512);
    // Note 72 is an octave above 60, so the modulated tracking doubles 1000 Hz.
    EXPECT_NEAR (ladder.getLastControlCutoff(), 2000.0f, 0.5f);
    // getCutoffTarget still reflects the unmodulated tracking, so modulation shows up in the
    // control cutoff only.
    EXPECT_EQ (ladder.getCutoffTarget(), 1000.0f);
}

TEST (LadderTest, ContourTimesFollowTheirModulationAtTheBlocksFirstSampleOnly)
{
    RoutedModulation modulation ({ { CONTOUR_SUSTAIN, linearRange (0.0f, 1.0f) } });
    Ladder ladder;
    modulation.attach (ladder);

    // Sustain 0, modulated to 1 on every sample of the block but the first.
    std::vector<float> source (512, 1.0f);
    source[0] = 0.0f;
    modulation.connect (CONTOUR_SUSTAIN, 1.0f);
    modulation.setSourceSamples (source);

    ladder.parameterChanged (CONTOUR_ATTACK, 0.001f);
    ladder.parameterChanged (CONTOUR_DECAY, 0.001f);
    ladder.prepare (specAt (48000.0));
    ladder.noteOn (60, 1.0f, 0.0f);
    // With sustain read as 0 and 1 ms attack and decay, 4096 samples leave the contour well below
    // 1e-3.
    processSilence (ladder, 4096);

    EXPECT_EQ (ladder.getContour().GetSustainLevel(), 0.0);
    EXPECT_LT (ladder.getContour().GetOutput(), 1.0e-3);

    // Moved at the first sample too, the sustain follows.
    modulation.setSourceSamples (std::vector<float> (512, 1.0f));
    processSilence (ladder, 4096);
    // 1.001 is the same settled output that the contour cutoff test scales by.
    EXPECT_NEAR (ladder.getContour().GetOutput(), 1.001, 1.0e-6);
}

// The controls are computed stretch by stretch; a block of any length must give what rendering the
// same samples one at a time gives, with every ramp and the contour moving.
TEST (LadderTest, LongBlocksMatchSampleBySampleRendering)
{
    Ladder whole, stepped;
    for (auto* ladder : { &whole, &stepped })
    {
        ladder->parameterChanged (CONTOUR_AMOUNT, 0.3f);
        ladder->prepare (specAt (48000.0));
        ladder->noteOn (60, 1.0f, 0.0f);
    }

    // There are six segments of 200 samples, with one parameter move before each.
    constexpr int segment = 200; // three stretches of controls and a part of one
    auto input = sine (330.0, 48000.0, segment * 6, 0.8f);
    auto steppedOutput = input;
    const std::pair<juce::String, float> moves[] = { { LADDER_FREQ, 2000.0f }, { LADDER_RES, 0.7f },
                                                     { LADDER_DRIVE, 3.0f },   { CONTOUR_AMOUNT, 0.05f },
                                                     { LADDER_FREQ, 500.0f },  { LADDER_RES, 0.2f } };

    for (int s = 0; s < 6; ++s)
    {
        for (auto* ladder : { &whole, &stepped })
            ladder->parameterChanged (moves[s].first, moves[s].second);

        juce::dsp::AudioBlock<float> wholeBlock (input);
        juce::dsp::AudioBlock<float> steppedBlock (steppedOutput);
        auto wholeSegment = wholeBlock.getSubBlock ((size_t) (s * segment), (size_t) segment);
        whole.process (juce::dsp::ProcessContextReplacing<float> (wholeSegment));
        for (int i = 0; i < segment; ++i)
        {
            auto one = steppedBlock.getSubBlock ((size_t) (s * segment + i), 1);
            // One-sample sub-blocks cut every control stretch at every sample.
            stepped.process (juce::dsp::ProcessContextReplacing<float> (one));
        }
    }

    // The two outputs must match bit for bit on both channels.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (input.getSample (c, i), steppedOutput.getSample (c, i)) << "channel " << c << " sample " << i;
}

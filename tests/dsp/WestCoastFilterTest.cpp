#include "dsp/WestCoastFilter.h"
#include "parameters/ParameterConstants.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace
{
using Core = SimpleWestCoastFilter<float>;

void setUp (WestCoastFilter& filter,
            int gateMode,
            float control,
            int strikeMode,
            double sampleRate,
            int poles = 1,
            float profile = 1.0f,
            float span = 5.0f)
{
    filter.parameterChanged (WESTCOAST_LPG_MODE, static_cast<float> (gateMode));
    filter.parameterChanged (WESTCOAST_CONTROL, control);
    filter.parameterChanged (WESTCOAST_KEYBOARD_STRIKE, static_cast<float> (strikeMode));
    filter.parameterChanged (WESTCOAST_LPG_POLES, static_cast<float> (poles));
    filter.parameterChanged (WESTCOAST_VACTROL_PROFILE, profile);
    filter.parameterChanged (WESTCOAST_SPAN, span);
    filter.prepare (specAt (sampleRate));
}

// Output RMS for a small sine (not folded) after the vactrol has settled.
double settledLevel (WestCoastFilter& filter, double frequency, double sampleRate)
{
    const auto length = static_cast<int> (sampleRate);
    auto buffer = sine (frequency, sampleRate, length, 0.05f);
    processInBlocks (filter, buffer, 512);
    return rms (buffer, 0, length / 2, length / 2);
}
} // namespace

TEST (WestCoastFilterTest, LightToGainCurveMatchesItsTelltaleValues)
{
    struct Case
    {
        double light;
        double gain;
        double tolerance;
    };

    for (const auto& c : { Case { 0.0, 0.0, 0.0 },
                           Case { 0.25, 0.0, 0.0 },
                           Case { 0.2546, 0.0, 1.0e-3 },
                           Case { 0.5, 0.6228, 1.0e-4 },
                           Case { 1.0, 0.9917, 1.0e-4 },
                           Case { 2.0, 1.0, 0.0 } })
        EXPECT_NEAR (Core::lightToGain (c.light), c.gain, c.tolerance) << c.light;
}

TEST (WestCoastFilterTest, GateGainFollowsTheControlLevel)
{
    struct Case
    {
        float control;
        double light;
    };

    WestCoastFilter fullyOpen;
    setUp (fullyOpen, WestCoastFilter::gateModeGate, 1.0f, WestCoastFilter::strikeModeNone, 48000.0);
    const auto reference = settledLevel (fullyOpen, 200.0, 48000.0) / Core::lightToGain (1.0);

    // Settled, the vactrol's light equals the control level.
    for (const auto& c : { Case { 0.2f, 0.2 }, Case { 0.5f, 0.5 }, Case { 0.75f, 0.75 }, Case { 0.9f, 0.9 } })
    {
        WestCoastFilter filter;
        setUp (filter, WestCoastFilter::gateModeGate, c.control, WestCoastFilter::strikeModeNone, 48000.0);
        EXPECT_NEAR (settledLevel (filter, 200.0, 48000.0), reference * Core::lightToGain (c.light), reference * 1.0e-3)
            << c.control;
    }
}

TEST (WestCoastFilterTest, FilterModeAtRestSitsAtTheProfilesBaseCutoffUnattenuated)
{
    struct Case
    {
        int poles;
        int profile;
        double baseCutoff;
        double gainAtCutoff;
    };

    // Two poles: a state-variable low-pass with damping 0.8 peaks at 1 / 0.8 at its cutoff.
    for (const auto& c : { Case { 1, 1, 300.0, 1.25 },
                           Case { 1, 0, 500.0, 1.25 },
                           Case { 0, 1, 300.0, 0.70710678 },
                           Case { 0, 3, 150.0, 0.70710678 } })
    {
        // The gate mode at full light measures what precedes the gate (folder, tone, DC blocker).
        WestCoastFilter filter, plain;
        setUp (filter,
               WestCoastFilter::gateModeFilter,
               0.0f,
               WestCoastFilter::strikeModeNone,
               48000.0,
               c.poles,
               (float) c.profile);
        setUp (plain,
               WestCoastFilter::gateModeGate,
               1.0f,
               WestCoastFilter::strikeModeNone,
               48000.0,
               c.poles,
               (float) c.profile);

        const auto before = settledLevel (plain, c.baseCutoff, 48000.0) / Core::lightToGain (1.0);
        EXPECT_NEAR (settledLevel (filter, c.baseCutoff, 48000.0) / before, c.gainAtCutoff, 0.01)
            << c.poles << " poles, profile " << c.profile;
    }
}

TEST (WestCoastFilterTest, SpanOpensTheGateCutoffUpToItsLimit)
{
    struct Case
    {
        double sampleRate;
        int profile;
        double expectedCutoff;
    };

    // Full light (control 1) gives g = 0.9917: cutoff = base x 2^(6 g), at most min(0.225 rate, 30 kHz).
    const auto factor = std::exp2 (6.0 * Core::lightToGain (1.0));
    for (const auto& c : { Case { 48000.0, 4, 100.0 * factor },
                           Case { 96000.0, 3, 150.0 * factor },
                           Case { 32000.0, 2, 7200.0 },
                           Case { 192000.0, 2, 30000.0 } })
    {
        WestCoastFilter filter, plain;
        setUp (filter,
               WestCoastFilter::gateModeFilter,
               1.0f,
               WestCoastFilter::strikeModeNone,
               c.sampleRate,
               0,
               (float) c.profile,
               6.0f);
        setUp (plain,
               WestCoastFilter::gateModeGate,
               1.0f,
               WestCoastFilter::strikeModeNone,
               c.sampleRate,
               0,
               (float) c.profile,
               6.0f);

        // A one-pole low-pass is 1/sqrt(2) at its cutoff.
        const auto before = settledLevel (plain, c.expectedCutoff, c.sampleRate) / Core::lightToGain (1.0);
        EXPECT_NEAR (settledLevel (filter, c.expectedCutoff, c.sampleRate) / before, 0.70710678, 0.01) << c.sampleRate;
    }
}

TEST (WestCoastFilterTest, FoldingIsSymmetricAndMirrorFlipsTheRightChannel)
{
    WestCoastFilter filter;
    filter.parameterChanged (WESTCOAST_DRIVE, 6.0f);
    filter.parameterChanged (WESTCOAST_SYMMETRY, 0.3f);
    filter.parameterChanged (WESTCOAST_MIRROR, 1.0f);
    setUp (filter, WestCoastFilter::gateModeGate, 1.0f, WestCoastFilter::strikeModeNone, 48000.0);

    // Left gets -x with symmetry +0.3; right gets x with the mirrored -0.3: exact negatives.
    auto buffer = sine (110.0, 48000.0, 9600, 0.8f);
    juce::FloatVectorOperations::negate (buffer.getWritePointer (0), buffer.getReadPointer (0), 9600);
    processInBlocks (filter, buffer, 512);

    for (int i = 0; i < 9600; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), -buffer.getSample (1, i), 1.0e-5f) << i;
    EXPECT_GT (peak (buffer, 4800, 4800), 0.1f);
}

TEST (WestCoastFilterTest, SmallInputsAreNotFoldedAndDriveZeroSettlesToSilence)
{
    // 1.5 x s below 0.6: the folder is linear (5 x s through the tone low-pass) apart from the cells'
    // constant residue, whose sign follows the input's. Inputs a, 2a and 3a share that residue, so
    // their outputs lie on one line.
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto amplitude : { 0.03f, 0.06f, 0.09f })
    {
        WestCoastFilter filter;
        setUp (filter, WestCoastFilter::gateModeGate, 1.0f, WestCoastFilter::strikeModeNone, 48000.0);
        outputs.push_back (sine (100.0, 48000.0, 48000, amplitude));
        processInBlocks (filter, outputs.back(), 512);
    }

    for (int i = 0; i < 48000; ++i)
        ASSERT_NEAR (outputs[2].getSample (0, i) - 2.0f * outputs[1].getSample (0, i) + outputs[0].getSample (0, i),
                     0.0f,
                     1.0e-5f)
            << i;
    EXPECT_NEAR (
        rms (outputs[1], 0, 24000, 24000) - rms (outputs[0], 0, 24000, 24000), 5.0 * 0.03 / std::sqrt (2.0), 0.01);

    // Drive 0 leaves only a constant offset, which the DC blocker removes.
    WestCoastFilter silent;
    silent.parameterChanged (WESTCOAST_DRIVE, 0.0f);
    setUp (silent, WestCoastFilter::gateModeGate, 1.0f, WestCoastFilter::strikeModeNone, 48000.0);
    auto loud = sine (100.0, 48000.0, 96000, 1.0f);
    processInBlocks (silent, loud, 512);
    EXPECT_LT (peak (loud, 96000 - 4800, 4800), 1.0e-4f);

    // However hard the folder is driven, the tone stage stays within +-2 before the DC blocker.
    WestCoastFilter hard;
    hard.parameterChanged (WESTCOAST_DRIVE, 10.0f);
    setUp (hard, WestCoastFilter::gateModeGate, 1.0f, WestCoastFilter::strikeModeNone, 48000.0);
    auto driven = sine (50.0, 48000.0, 48000, 1.0f);
    processInBlocks (hard, driven, 512);
    EXPECT_LE (peak (driven, 0, 48000), 4.0f);
}

TEST (WestCoastFilterTest, StrikesOpenTheGateByStrikeMode)
{
    const auto windowLevel = [] (WestCoastFilter& filter, int numSamples)
    {
        auto buffer = sine (200.0, 48000.0, numSamples, 0.05f);
        processInBlocks (filter, buffer, 512);
        return rms (buffer, 0, numSamples - 2400, 2400);
    };

    // No strike: a note changes nothing with control 0.
    WestCoastFilter none;
    setUp (none, WestCoastFilter::gateModeGate, 0.0f, WestCoastFilter::strikeModeNone, 48000.0);
    none.noteOn (60, 1.0f, 0.0f);
    EXPECT_EQ (windowLevel (none, 4800), 0.0);

    // Strike: rises with the attack, then falls with the release without a note-off.
    WestCoastFilter strike;
    setUp (strike, WestCoastFilter::gateModeGate, 0.0f, WestCoastFilter::strikeModeStrike, 48000.0);
    strike.noteOn (60, 0.2f, 0.0f);
    EXPECT_GT (windowLevel (strike, 2400), 0.05);
    EXPECT_LT (windowLevel (strike, 48000), 1.0e-4);

    // Hold: stays open until the note-off.
    WestCoastFilter hold;
    setUp (hold, WestCoastFilter::gateModeGate, 0.0f, WestCoastFilter::strikeModeHold, 48000.0);
    hold.noteOn (60, 1.0f, 0.0f);
    EXPECT_GT (windowLevel (hold, 48000), 0.1);
    hold.noteOff (0.0f, true);
    EXPECT_LT (windowLevel (hold, 48000), 1.0e-4);

    // Changing the strike mode lets go of a holding strike.
    WestCoastFilter switched;
    setUp (switched, WestCoastFilter::gateModeGate, 0.0f, WestCoastFilter::strikeModeHold, 48000.0);
    switched.noteOn (60, 1.0f, 0.0f);
    EXPECT_GT (windowLevel (switched, 24000), 0.1);
    switched.parameterChanged (WESTCOAST_KEYBOARD_STRIKE, static_cast<float> (WestCoastFilter::strikeModeHold));
    EXPECT_LT (windowLevel (switched, 48000), 1.0e-4);

    // Each strike reaches both channels once.
    EXPECT_EQ (switched.getParams().noteOnCount.load(), 1);
    EXPECT_EQ (switched.getCore (0).getStrikeLevel(), switched.getCore (1).getStrikeLevel());
}

// A silent voice's filter is not processed, so a strike-mode change (a note-off for every voice)
// waits there until the next note: that note's strike must not be let go by it.
TEST (WestCoastFilterTest, ANoteOffQueuedBeforeANoteOnLeavesItsStrikeHolding)
{
    const auto windowLevel = [] (WestCoastFilter& filter, int numSamples)
    {
        auto buffer = sine (200.0, 48000.0, numSamples, 0.05f);
        processInBlocks (filter, buffer, 512);
        return rms (buffer, 0, numSamples - 2400, 2400);
    };

    WestCoastFilter filter;
    setUp (filter, WestCoastFilter::gateModeGate, 0.0f, WestCoastFilter::strikeModeStrike, 48000.0);
    filter.noteOn (60, 1.0f, 0.0f);
    EXPECT_LT (windowLevel (filter, 48000), 1.0e-4) << "the strike has died away";

    // Silent: nothing processes the filter while the mode changes and the next note starts.
    filter.parameterChanged (WESTCOAST_KEYBOARD_STRIKE, static_cast<float> (WestCoastFilter::strikeModeHold));
    filter.noteOn (62, 1.0f, 0.0f);
    EXPECT_GT (windowLevel (filter, 48000), 0.1) << "the new strike holds";

    // A note-off after the note-on still lets go, even before the filter next runs.
    filter.noteOff (0.0f, true);
    filter.noteOn (64, 1.0f, 0.0f);
    filter.parameterChanged (WESTCOAST_KEYBOARD_STRIKE, static_cast<float> (WestCoastFilter::strikeModeHold));
    EXPECT_LT (windowLevel (filter, 48000), 1.0e-4);
}

TEST (WestCoastFilterTest, ProfileSwitchKeepsTheVactrolState)
{
    WestCoastFilter filter;
    setUp (filter, WestCoastFilter::gateModeGate, 0.6f, WestCoastFilter::strikeModeNone, 48000.0, 1, 3.0f);

    auto buffer = sine (200.0, 48000.0, 48000, 0.05f);
    processInBlocks (filter, buffer, 512);
    const auto before = filter.getCore (0).getVactrolState();
    EXPECT_EQ (filter.getCore (0).getAppliedProfile(), 3);
    EXPECT_NEAR (before, 0.6, 1.0e-3);

    filter.parameterChanged (WESTCOAST_VACTROL_PROFILE, 0.0f);
    auto next = sine (200.0, 48000.0, 512, 0.05f);
    processInBlocks (filter, next, 512);
    EXPECT_EQ (filter.getCore (0).getAppliedProfile(), 0);
    EXPECT_NEAR (filter.getCore (0).getVactrolState(), before, 1.0e-3);
}

TEST (WestCoastFilterTest, BypassLeavesTheBlockAndChannelIndexComesFromPosition)
{
    WestCoastFilter filter;
    filter.prepare (specAt (48000.0, 512, 2));
    filter.prepare (specAt (48000.0, 512, 1));
    filter.prepare (specAt (48000.0, 512, 2));
    EXPECT_EQ (filter.getCore (0).getChannelIndex(), 0);
    EXPECT_EQ (filter.getCore (1).getChannelIndex(), 1);

    auto buffer = sine (300.0, 48000.0, 1024, 0.7f);
    const auto original = buffer;
    processInBlocks (filter, buffer, 512, true);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (buffer.getSample (1, i), original.getSample (1, i));

    // Without the mirror both channels fold alike.
    filter.parameterChanged (WESTCOAST_SYMMETRY, 0.3f);
    filter.parameterChanged (WESTCOAST_DRIVE, 5.0f);
    auto stereo = sine (300.0, 48000.0, 4800, 0.7f);
    processInBlocks (filter, stereo, 512);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (stereo.getSample (0, i), stereo.getSample (1, i));
}

/*
 * Checks VoiceGain's drive and balance stages by running buffers of ones through it, so each
 * output sample equals the gain applied at that point. The tests cover how balance mutes one side,
 * and that parameter changes reach their targets after a ramp of floor(3 ms) samples. They also
 * cover the -12 dB default drive, the -100 dB mute, skipping along the ramp without audio, and
 * mono processing.
 */
#include "dsp/VoiceGain.h"
#include "parameters/ParameterConstants.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Both channels start at 1.0, so after processing each sample holds the exact left or right gain
// at that sample.
struct StereoRun
{
    explicit StereoRun (int numSamples)
        : left ((size_t) numSamples, 1.0f)
        , right ((size_t) numSamples, 1.0f)
    {
    }

    // Processes the whole run in one call, so a run longer than the ramp ends on the settled
    // gains.
    void through (VoiceGain& gain) { gain.process (left.data(), right.data(), (int) left.size()); }

    std::vector<float> left, right;
};
} // namespace

TEST (VoiceGainTest, BalanceMutesOneSideAtItsEnds)
{
    struct Case
    {
        float balance;
        float left;
        float right;
    };

    // The side opposite the balance's sign is scaled by 1 - |balance|; for example, 0.5 leaves
    // right at 1 and halves left. 1000 samples at 48 kHz is well past the 144-sample ramp, so
    // back() is settled.
    for (const auto& c : { Case { -1.0f, 1.0f, 0.0f },
                           Case { 1.0f, 0.0f, 1.0f },
                           Case { 0.0f, 1.0f, 1.0f },
                           Case { 0.5f, 0.5f, 1.0f },
                           Case { -0.5f, 1.0f, 0.5f } })
    {
        VoiceGain gain;
        gain.parameterChanged (OUT_DRIVE, 0.0f);
        gain.parameterChanged (OUT_BALANCE, c.balance);
        gain.prepare (48000.0);

        StereoRun run (1000);
        run.through (gain);
        EXPECT_EQ (run.left.back(), c.left) << c.balance;
        EXPECT_EQ (run.right.back(), c.right) << c.balance;
    }
}

TEST (VoiceGainTest, DriveRampEndsAfterFloorOfThreeMillisecondsExactly)
{
    struct Case
    {
        double sampleRate;
        int rampLength;
    };

    // The ramp length is floor(rate x 0.003): 48000 gives 144, and 44100 gives 132.3, which floors
    // to 132.
    for (const auto& c : { Case { 32000.0, 96 },
                           Case { 44100.0, 132 },
                           Case { 48000.0, 144 },
                           Case { 96000.0, 288 },
                           Case { 192000.0, 576 } })
    {
        VoiceGain gain;
        gain.prepare (c.sampleRate);
        gain.parameterChanged (OUT_DRIVE, 0.0f);

        StereoRun run (c.rampLength + 10);
        run.through (gain);
        // Index rampLength - 2 must still be short of the target and index rampLength - 1 must hit
        // it exactly, so the ramp ends on its last sample with no overshoot or rounding drift.
        EXPECT_LT (run.left[(size_t) c.rampLength - 2], 1.0f) << c.sampleRate;
        EXPECT_EQ (run.left[(size_t) c.rampLength - 1], 1.0f) << c.sampleRate;
        EXPECT_EQ (run.right[(size_t) c.rampLength - 1], 1.0f) << c.sampleRate;
    }
}

TEST (VoiceGainTest, DefaultDriveIsMinusTwelveUntilACallbackAndPrepareKeepsDeliveredValues)
{
    VoiceGain untouched;
    untouched.prepare (44100.0);
    // 0.25118864 is -12 dB as a linear gain, and it already applies before any parameter has been
    // delivered.
    EXPECT_EQ (untouched.getCurrentDriveGain(), 0.25118864f);

    StereoRun run (10);
    run.through (untouched);
    EXPECT_NEAR (run.left.back(), 0.25118864f, 1.0e-7f);

    VoiceGain delivered;
    delivered.parameterChanged (OUT_DRIVE, -6.0f);
    delivered.parameterChanged (OUT_BALANCE, 1.0f);
    delivered.prepare (44100.0);
    delivered.prepare (48000.0); // a second preparation must not restore the defaults

    StereoRun later (1000);
    later.through (delivered);
    EXPECT_NEAR (later.right.back(), VoiceGain::driveToGain (-6.0f), 1.0e-7f);
    // Balance +1 mutes left, and that delivered value also survived both prepare calls.
    EXPECT_EQ (later.left.back(), 0.0f);
}

TEST (VoiceGainTest, MinusHundredDecibelsMutesPlainOrModulated)
{
    // The mute is a hard floor: -100 dB and anything below it give exactly zero, while -99 dB
    // still passes some signal.
    EXPECT_EQ (VoiceGain::driveToGain (-100.0f), 0.0f);
    EXPECT_EQ (VoiceGain::driveToGain (-120.0f), 0.0f);
    EXPECT_GT (VoiceGain::driveToGain (-99.0f), 0.0f);

    VoiceGain plain;
    plain.parameterChanged (OUT_DRIVE, -100.0f);
    plain.prepare (48000.0);
    StereoRun run (144);
    run.through (plain);
    EXPECT_EQ (run.left.back(), 0.0f);

    // 0 dB pulled down by an offset below the range's floor: clamped to -100 dB, which mutes.
    filtertest::RoutedModulation modulation ({ { OUT_DRIVE, filtertest::linearRange (-100.0f, 24.0f) },
                                               { OUT_BALANCE, filtertest::linearRange (-1.0f, 1.0f) } });
    VoiceGain modulated;
    modulation.attach (modulated);
    modulation.connect (OUT_DRIVE, 0.0f, -1.0f);
    modulated.parameterChanged (OUT_DRIVE, 0.0f);
    modulated.prepare (48000.0);
    StereoRun modulatedRun (144);
    modulatedRun.through (modulated);
    // At 48 kHz the first sample is still on the ramp from the starting gain, and sample 144 has
    // reached the clamped, muted target on both sides.
    EXPECT_GT (modulatedRun.left.front(), 0.0f);
    EXPECT_EQ (modulatedRun.left.back(), 0.0f);
    EXPECT_EQ (modulatedRun.right.back(), 0.0f);
}

TEST (VoiceGainTest, SkipAdvancesTheRampsWithoutTouchingAudio)
{
    VoiceGain gain;
    gain.prepare (48000.0);
    gain.parameterChanged (OUT_DRIVE, 0.0f);
    gain.parameterChanged (OUT_BALANCE, -1.0f);

    // The targets are taken at the next processed sample; skipping moves along the ramp.
    StereoRun first (1);
    // One processed sample picks up the new targets, and skip then advances the ramps without any
    // buffer.
    first.through (gain);
    gain.skip (100);
    EXPECT_GT (gain.getCurrentDriveGain(), 0.25118864f);
    EXPECT_LT (gain.getCurrentDriveGain(), 1.0f);

    // 1 + 100 + 43 = 144 samples, the full ramp at 48 kHz, so drive and balance land exactly on
    // their targets.
    gain.skip (43);
    EXPECT_EQ (gain.getCurrentDriveGain(), 1.0f);
    EXPECT_EQ (gain.getCurrentBalance(), -1.0f);
}

TEST (VoiceGainTest, MonoVoiceGetsTheDriveOnly)
{
    VoiceGain gain;
    gain.parameterChanged (OUT_DRIVE, 0.0f);
    gain.parameterChanged (OUT_BALANCE, 1.0f);
    gain.prepare (48000.0);

    std::vector<float> mono (1000, 1.0f);
    // With a null right channel the balance is ignored: balance +1 would mute left in stereo, yet
    // the mono output keeps the full 0 dB drive.
    gain.process (mono.data(), nullptr, (int) mono.size());
    EXPECT_EQ (mono.back(), 1.0f);
}

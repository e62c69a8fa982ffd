/*
 * Exercises XpanderFilter through its parameter interface: the mode gains measured at the cutoff,
 * the key-tracked cutoff target, the stereo cutoff and resonance offsets and their limits, mode
 * clamping, the ceiling near Nyquist, the channel index of each core, bypass, and modulation
 * routing. Every filter shares one bank built from the loader's built-in modes. Parameters go in
 * through parameterChanged or the setters, and prepare comes after them. The tests then run silent
 * blocks and read the per-sample values from getParams, or measure a sine's gain.
 */
#include "dsp/XpanderFilter.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"
#include "services/XpanderFilterBankLoader.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace
{
// A function-local static is built once on first use. Filters hold it by pointer, so it must
// outlive every filter in the file.
const XpanderFilterBank& builtInBank()
{
    static const XpanderFilterBank bank = []
    {
        XpanderFilterBank b;
        b.modes = XpanderFilterBankLoader::builtInModes();
        return b;
    }();
    return bank;
}

// Resonance 0, so each mode's response is its stage mix alone.
void setUp (XpanderFilter& filter, float cutoff, int mode, double sampleRate, int channels = 2)
{
    // Frequency, zero resonance and mode are set first and prepare comes last. Tests that need
    // offsets or key tracking set them before calling this.
    filter.parameterChanged (XPANDER_FREQ, cutoff);
    filter.parameterChanged (XPANDER_RES, 0.0f);
    filter.parameterChanged (XPANDER_MODE, static_cast<float> (mode));
    filter.prepare (specAt (sampleRate, 512, channels));
}

// Runs zeros in 512-sample blocks so that pending parameter changes reach getParams without any
// signal being involved.
void processSilence (XpanderFilter& filter, int numSamples)
{
    auto buffer = constant (0.0f, numSamples);
    processInBlocks (filter, buffer, 512);
}
} // namespace

// The expected gains are products of stages at 1/sqrt(2): four stages give 0.25 (-12 dB), two give
// 0.5 and one gives 0.707. The high-pass and band-pass modes carry an extra mix factor such as
// 0.9.
TEST (XpanderFilterTest, ModesGiveTheirStageMixAtTheCutoff)
{
    struct Case
    {
        int mode;
        double ratioToCutoff;
        double expectedGain;
    };

    // Each zero-delay-feedback stage is exactly 1/sqrt(2) at the cutoff, and its high-pass
    // complement too.
    for (const auto& c : { Case { 0, 1.0, 0.25 }, // 24 dB LP
                           Case { 0, 0.05, 0.99502 },
                           Case { 2, 1.0, 0.5 }, // 12 dB LP
                           Case { 3, 1.0, 0.70710678 }, // 6 dB LP
                           Case { 4, 1.0, 0.25 * 0.9 }, // 24 dB HP
                           Case { 4, 8.0, 0.87724 }, // (bilinear high-pass at 8 kHz)^4 x 0.9
                           Case { 6, 1.0, 0.5 * 0.95 }, // 12 dB HP
                           Case { 7, 1.0, 0.70710678 * 1.15 }, // 6 dB HP
                           Case { 9, 1.0, 0.5 * 0.8 }, // 12 dB BP
                           Case { 11, 0.1, 1.0 }, // 18 dB all-pass (first stage bypassed)
                           Case { 11, 1.0, 1.0 },
                           Case { 11, 4.0, 1.0 } })
    {
        XpanderFilter filter (&builtInBank());
        setUp (filter, 1000.0f, c.mode, 48000.0);
        const auto [left, right] = sineGain (filter, 1000.0 * c.ratioToCutoff, 48000.0);
        // The tolerance is 1 % of the expected gain plus 0.002 absolute. For 0.25 that allows
        // about +/-0.0045.
        EXPECT_NEAR (left, c.expectedGain, 0.01 * c.expectedGain + 0.002)
            << "mode " << c.mode << " at " << c.ratioToCutoff;
        // With no stereo offsets both channels run the same settings, so exact equality is
        // required.
        EXPECT_EQ (left, right);
    }
}

// The target is cutoff x 2^(tracking x (note - 60) / 12), held to 20 .. 20000 Hz. Tracking 2 at
// note 48 gives 1000 x 2^-2 = 250. Tracking 2 at note 84 gives 80000, held to 20000. Tracking 1 at
// note 36 from 20 Hz gives 5, held to 20.
TEST (XpanderFilterTest, CutoffFollowsKeyTrackingWithinItsLimits)
{
    struct Case
    {
        float cutoff;
        float tracking;
        float virtualNote;
        float expectedTarget;
    };

    for (const auto& c : { Case { 1000.0f, 1.0f, 72.0f, 2000.0f },
                           Case { 1000.0f, 2.0f, 48.0f, 250.0f },
                           Case { 1000.0f, 1.0f, 60.0f, 1000.0f },
                           Case { 1000.0f, 0.0f, 96.0f, 1000.0f },
                           Case { 20000.0f, 2.0f, 84.0f, 20000.0f },
                           Case { 20.0f, 1.0f, 36.0f, 20.0f } })
    {
        XpanderFilter filter (&builtInBank());
        filter.prepare (specAt (48000.0));
        filter.parameterChanged (XPANDER_FREQ, c.cutoff);
        filter.parameterChanged (XPANDER_KEYTRACK, c.tracking);
        filter.setVirtualMidiNote (c.virtualNote);
        processSilence (filter, 512);

        // The tolerance is relative: 1e-5 of the expected target.
        EXPECT_NEAR (filter.getCutoffTarget(), c.expectedTarget, c.expectedTarget * 1.0e-5f)
            << c.cutoff << " " << c.tracking << " " << c.virtualNote;
    }

    // Measured: with tracking 1 at note 72 the 24 dB low-pass is -12 dB at 2 kHz.
    XpanderFilter tracked (&builtInBank());
    tracked.parameterChanged (XPANDER_KEYTRACK, 1.0f);
    tracked.setVirtualMidiNote (72.0f);
    // Note 72 with tracking 1 moves the cutoff to 2000 Hz, so a 2 kHz sine sits at the new cutoff
    // and sees four stages at 1/sqrt(2), which is 0.25.
    setUp (tracked, 1000.0f, 0, 48000.0);
    EXPECT_NEAR (sineGain (tracked, 2000.0, 48000.0).first, 0.25, 0.003);
}

TEST (XpanderFilterTest, StereoOffsetsMoveEachSideItsOwnWay)
{
    XpanderFilter filter (&builtInBank());
    // Offsets count in octaves: +1 doubles the left cutoff to 2000 Hz and -1 halves the right to
    // 500 Hz.
    filter.parameterChanged (XPANDER_FREQ_L_OFFSET, 1.0f);
    filter.parameterChanged (XPANDER_FREQ_R_OFFSET, -1.0f);
    setUp (filter, 1000.0f, 0, 48000.0);

    processSilence (filter, 512);
    EXPECT_FLOAT_EQ (filter.getParams().leftCutoff[0], 2000.0f);
    EXPECT_FLOAT_EQ (filter.getParams().rightCutoff[0], 500.0f);

    // Each side is -12 dB at its own cutoff.
    XpanderFilter measuredLeft (&builtInBank()), measuredRight (&builtInBank());
    for (auto* f : { &measuredLeft, &measuredRight })
    {
        f->parameterChanged (XPANDER_FREQ_L_OFFSET, 1.0f);
        f->parameterChanged (XPANDER_FREQ_R_OFFSET, -1.0f);
        setUp (*f, 1000.0f, 0, 48000.0);
    }
    // The left gain is read from the first value of the pair and the right from the second, each
    // at its own offset cutoff.
    EXPECT_NEAR (sineGain (measuredLeft, 2000.0, 48000.0).first, 0.25, 0.003);
    EXPECT_NEAR (sineGain (measuredRight, 500.0, 48000.0).second, 0.25, 0.003);

    // Offsets are limited to 20 .. 20000 Hz after they apply.
    XpanderFilter extreme (&builtInBank());
    extreme.parameterChanged (XPANDER_FREQ_L_OFFSET, 5.0f);
    extreme.parameterChanged (XPANDER_FREQ_R_OFFSET, -5.0f);
    setUp (extreme, 1000.0f, 0, 48000.0);
    processSilence (extreme, 512);
    EXPECT_EQ (extreme.getParams().leftCutoff[0], 20000.0f);
    // +5 octaves would be 32000 Hz and is held to 20000. -5 octaves is 1000 / 32 = 31.25 Hz, still
    // inside the range.
    EXPECT_EQ (extreme.getParams().rightCutoff[0], 31.25f);

    extreme.parameterChanged (XPANDER_FREQ, 100.0f);
    processSilence (extreme, 1024);
    // From 100 Hz: the left side is 100 x 32 = 3200 Hz, while the right side is 100 / 32 = 3.125
    // Hz, raised to the 20 Hz floor.
    EXPECT_EQ (extreme.getParams().leftCutoff[0], 3200.0f);
    EXPECT_EQ (extreme.getParams().rightCutoff[0], 20.0f);
}

TEST (XpanderFilterTest, ResonanceOffsetsAndDriveAreHeldToTheirRanges)
{
    struct Case
    {
        float resonance;
        float leftOffset;
        float rightOffset;
        float leftFeedback;
        float rightFeedback;
    };

    for (const auto& c : { Case { 0.8f, 0.5f, 0.0f, 4.0f, 3.2f },
                           Case { 0.2f, -0.5f, 0.3f, 0.0f, 2.0f },
                           Case { 1.0f, -1.0f, 1.0f, 0.0f, 4.0f } })
    {
        XpanderFilter filter (&builtInBank());
        filter.parameterChanged (XPANDER_RES, c.resonance);
        filter.parameterChanged (XPANDER_RES_L_OFFSET, c.leftOffset);
        filter.parameterChanged (XPANDER_RES_R_OFFSET, c.rightOffset);
        filter.prepare (specAt (48000.0));
        processSilence (filter, 512);

        EXPECT_NEAR (filter.getParams().leftFeedback[0], c.leftFeedback, 1.0e-5f) << c.resonance;
        EXPECT_NEAR (filter.getParams().rightFeedback[0], c.rightFeedback, 1.0e-5f) << c.resonance;
    }

    // Drive below 1 (here from the setter, which does not clamp) acts as 1.
    XpanderFilter filter (&builtInBank());
    filter.setDrive (0.25f);
    filter.prepare (specAt (48000.0));
    processSilence (filter, 512);
    EXPECT_EQ (filter.getParams().drive[0], 1.0f);
}

TEST (XpanderFilterTest, ModeIndexIsClampedToTheBank)
{
    struct Case
    {
        float value;
        int expectedMode;
    };

    // Values are truncated (5.7 gives 5) and held to 0 .. bank size - 1, which is 15 here.
    for (const auto& c :
         { Case { 0.0f, 0 }, Case { 5.7f, 5 }, Case { 15.0f, 15 }, Case { 100.0f, 15 }, Case { -3.0f, 0 } })
    {
        XpanderFilter filter (&builtInBank());
        filter.parameterChanged (XPANDER_MODE, c.value);
        // The mode from getFilterMode is clamped at once, while getParams only shows it after a
        // processed block.
        EXPECT_EQ (filter.getFilterMode(), c.expectedMode) << c.value;

        filter.prepare (specAt (48000.0));
        processSilence (filter, 64);
        EXPECT_EQ (filter.getParams().modeIndex, c.expectedMode) << c.value;
    }

    // Built without a bank, the filter uses the shared services object's.
    XpanderFilter shared;
    shared.setFilterMode (1000);
    // The upper limit comes from the shared services bank's size.
    EXPECT_EQ (shared.getFilterMode(), static_cast<int> (VEKSingleton::get()->xpanderFilterBank->modes.size()) - 1);

    // Without a bank the filter is a plain four-pole low-pass.
    XpanderFilter bankless (nullptr);
    // Mode 7 is asked for, but with no bank the mode reads 0 and the gain at the cutoff matches
    // the four-pole 0.25.
    setUp (bankless, 1000.0f, 7, 48000.0);
    EXPECT_EQ (bankless.getFilterMode(), 0);
    EXPECT_NEAR (sineGain (bankless, 1000.0, 48000.0).first, 0.25, 0.003);
}

// Unoversampled low rates: a cutoff of 20 kHz sits at or above Nyquist, where tan(pi f / sr) turns
// negative or infinite. The core holds the cutoff at 0.45 of the rate instead.
TEST (XpanderFilterTest, CutoffIsHeldBelowNyquistAtLowInternalRates)
{
    // At these rates 0.45 x rate is 14400, 18000 and 19845 Hz, all below the 20 kHz cutoff. The
    // ceiling therefore decides the cutoff.
    for (const auto sampleRate : { 32000.0, 40000.0, 44100.0 })
    {
        XpanderFilter filter (&builtInBank());
        filter.parameterChanged (XPANDER_FREQ_L_OFFSET, 5.0f);
        filter.parameterChanged (XPANDER_RES, 1.0f);
        setUp (filter, 20000.0f, 0, sampleRate);
        // setUp writes resonance 0, so full resonance is set again after it.
        filter.parameterChanged (XPANDER_RES, 1.0f);

        EXPECT_FLOAT_EQ (filter.getCore (0).getMaximumCutoff(), static_cast<float> (0.45 * sampleRate));

        auto buffer = sine (440.0, sampleRate, static_cast<int> (sampleRate), 0.5f);
        processInBlocks (filter, buffer, 512);
        EXPECT_TRUE (allFinite (buffer)) << sampleRate;
        // The RMS is taken over the second half of the second of sine. A 0.5-amplitude sine has an
        // RMS of about 0.354, and the output must keep more than 0.1 of it.
        EXPECT_GT (rms (buffer, 0, buffer.getNumSamples() / 2, buffer.getNumSamples() / 2), 0.1) << sampleRate;
    }
}

TEST (XpanderFilterTest, ChannelIndexComesFromTheCorePosition)
{
    XpanderFilter filter (&builtInBank());
    filter.prepare (specAt (48000.0, 512, 2));
    filter.prepare (specAt (48000.0, 512, 1));
    // After preparing for two, then one, then two channels, each core's index must match its
    // position, whatever the earlier prepares left.
    filter.prepare (specAt (48000.0, 512, 2));
    ASSERT_EQ (filter.getNumCores(), 2u);
    EXPECT_EQ (filter.getCore (0).getChannelIndex(), 0);
    EXPECT_EQ (filter.getCore (1).getChannelIndex(), 1);

    // Filters prepared one after the other in mono each get a left core.
    XpanderFilter first (&builtInBank()), second (&builtInBank());
    first.prepare (specAt (48000.0, 512, 1));
    second.prepare (specAt (48000.0, 512, 1));
    EXPECT_EQ (first.getCore (0).getChannelIndex(), 0);
    // Each filter numbers its own cores, so a second mono filter also starts at 0.
    EXPECT_EQ (second.getCore (0).getChannelIndex(), 0);

    // A mono block runs core 0 with the left offsets.
    XpanderFilter mono (&builtInBank());
    mono.parameterChanged (XPANDER_FREQ_L_OFFSET, 1.0f);
    setUp (mono, 1000.0f, 0, 48000.0, 1);
    auto buffer = sine (2000.0, 48000.0, 24000, 0.1f, 1);
    processInBlocks (mono, buffer, 512);
    // The left offset puts the cutoff at 2000 Hz. The output RMS over the last 12000 samples is
    // divided by the input RMS, 0.1 / sqrt(2), and should give the four-stage 0.25.
    EXPECT_NEAR (rms (buffer, 0, 12000, 12000) / (0.1 / std::sqrt (2.0)), 0.25, 0.003);
}

TEST (XpanderFilterTest, BypassLeavesSamplesAndMemoryUnchanged)
{
    // Both filters run the same first sine, so their states match before one of them is bypassed.
    XpanderFilter bypassed (&builtInBank()), reference (&builtInBank());
    for (auto* f : { &bypassed, &reference })
        setUp (*f, 800.0f, 0, 48000.0);

    auto first = sine (500.0, 48000.0, 1024, 0.5f);
    auto firstCopy = first;
    processInBlocks (bypassed, first, 512);
    processInBlocks (reference, firstCopy, 512);

    auto passedThrough = sine (3000.0, 48000.0, 1024, 0.5f);
    const auto original = passedThrough;
    // The last argument turns bypass on for this pass: every sample must come out equal to its
    // input.
    processInBlocks (bypassed, passedThrough, 512, true);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (passedThrough.getSample (0, i), original.getSample (0, i));

    // The memory continues where it was left: silence rings out identically.
    auto tailA = constant (0.0f, 512);
    auto tailB = constant (0.0f, 512);
    // If the bypassed pass had changed the state, the tails would differ. The peak check makes
    // sure the tails actually ring.
    processInBlocks (bypassed, tailA, 512);
    processInBlocks (reference, tailB, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (tailA.getSample (0, i), tailB.getSample (0, i));
    EXPECT_GT (peak (tailA, 0, 512), 0.0f);
}

TEST (XpanderFilterTest, ModulationMovesTheStereoOffsets)
{
    RoutedModulation modulation ({ { XPANDER_FREQ, linearRange (20.0f, 20000.0f) },
                                   { XPANDER_RES, linearRange (0.0f, 1.0f) },
                                   { XPANDER_DRIVE, linearRange (1.0f, 10.0f) },
                                   { XPANDER_KEYTRACK, linearRange (0.0f, 2.0f) },
                                   { XPANDER_FREQ_L_OFFSET, linearRange (-5.0f, 5.0f) },
                                   { XPANDER_FREQ_R_OFFSET, linearRange (-5.0f, 5.0f) },
                                   { XPANDER_RES_L_OFFSET, linearRange (-1.0f, 1.0f) },
                                   { XPANDER_RES_R_OFFSET, linearRange (-1.0f, 1.0f) } });
    XpanderFilter filter (&builtInBank());
    modulation.attach (filter);

    // Every parameter must have a modulation target.
    for (int p = 0; p < XpanderFilter::numParameters; ++p)
        EXPECT_GE (filter.getTargetIndex (static_cast<XpanderFilter::Parameter> (p)), 0) << p;

    // +0.1 of a 10-octave span: one octave up on the left only.
    modulation.connect (XPANDER_FREQ_L_OFFSET, 0.1f);
    modulation.setSource (1.0f);
    filter.prepare (specAt (48000.0));
    processSilence (filter, 512);
    EXPECT_NEAR (filter.getParams().leftCutoff[0], 2000.0f, 0.5f);
    EXPECT_EQ (filter.getParams().rightCutoff[0], 1000.0f);
}

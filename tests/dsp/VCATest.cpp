/*
 * Tests the amplifier's per-sample gains. computeGains (n) fills the first n entries of gains, and
 * in the cases here it returns false only when the block is exactly silent. The cases cover the
 * default state, the length of the level ramp at several sample rates, the decibel mapping of
 * level and sustain, how velocity scales the envelope, a negative envelope amount, envelope
 * settings changed during a note, and a check that values reached through modulation give the same
 * gains as the same values set directly.
 */
#include "dsp/VCA.h"
#include "parameters/ParameterConstants.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The gains buffer can be longer than the block, so only the first numSamples values are copied.
std::vector<float> gainsOf (VEKVCA& vca, int numSamples)
{
    vca.computeGains (numSamples);
    return { vca.gains.begin(), vca.gains.begin() + numSamples };
}

// These are the targets registered for RoutedModulation. ADSR_AMOUNT spans -1..1, a width of 2,
// which the modulation test below relies on.
std::vector<std::pair<juce::String, juce::NormalisableRange<float>>> vcaTargets()
{
    using filtertest::linearRange;
    return { { VCA_AMOUNT, linearRange (0.0f, 1.0f) },      { VCA_VEL_AMOUNT, linearRange (0.0f, 1.0f) },
             { ADSR_AMOUNT, linearRange (-1.0f, 1.0f) },    { ADSR_ATTACK, linearRange (0.001f, 20.0f) },
             { ADSR_DECAY, linearRange (0.001f, 20.0f) },   { ADSR_SUSTAIN, linearRange (0.0f, 1.0f) },
             { ADSR_RELEASE, linearRange (0.001f, 20.0f) }, { ENVELOPE_CURVES, linearRange (-1.0f, 1.0f) } };
}
} // namespace

TEST (VEKVCATest, DefaultsKeepTheAmplifierFullyOpenWithoutANote)
{
    VEKVCA vca;
    vca.prepare (filtertest::specAt (48000.0));

    EXPECT_TRUE (vca.computeGains (512));
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (vca.gains[i], 1.0f) << i;
}

TEST (VEKVCATest, LevelAndAmountRampsReachTheirValueAfterTheRampLengthExactly)
{
    struct Case
    {
        double sampleRate;
        int rampLength;
    };

    // Each ramp length is 3 ms at its rate. For example, 44100 × 0.003 = 132.3, which becomes 132,
    // and 48000 × 0.003 = 144.
    for (const auto& c : { Case { 32000.0, 96 },
                           Case { 44100.0, 132 },
                           Case { 48000.0, 144 },
                           Case { 96000.0, 288 },
                           Case { 192000.0, 576 } })
    {
        VEKVCA vca;
        vca.prepare (filtertest::specAt (c.sampleRate, 1024));
        vca.parameterChanged (VCA_AMOUNT, 0.0f);

        // A linear fall from 1: sample k holds 1 - (k + 1) / length, and zero from the last ramp step on.
        const auto gains = gainsOf (vca, 1024);
        // At 48 kHz the first sample is 1 - 1/144 ≈ 0.99306.
        EXPECT_NEAR (gains[0], 1.0f - 1.0f / c.rampLength, 1.0e-5f) << c.sampleRate;
        EXPECT_GT (gains[(size_t) c.rampLength - 2], 0.0f) << c.sampleRate;
        EXPECT_EQ (gains[(size_t) c.rampLength - 1], 0.0f) << c.sampleRate;

        // Level 0 with no envelope amount is exactly silent and says so.
        EXPECT_FALSE (vca.computeGains (512)) << c.sampleRate;
        EXPECT_EQ (*std::max_element (vca.gains.begin(), vca.gains.begin() + 512), 0.0f);
    }
}

TEST (VEKVCATest, LevelIsMappedInDecibels)
{
    struct Case
    {
        float level;
        float gain;
    };

    // The mapping is linear in decibels, 100 dB per unit of level. Level 0.8 is -20 dB (0.1),
    // level 0.4 is -60 dB (0.001), and level 0 is exactly 0 rather than -100 dB. For that last
    // case the tolerance c.gain × 1e-5 is 0, so the check is exact.
    for (const auto& c : { Case { 1.0f, 1.0f }, Case { 0.8f, 0.1f }, Case { 0.4f, 0.001f }, Case { 0.0f, 0.0f } })
        EXPECT_NEAR (VEKVCA::levelToGain (c.level), c.gain, c.gain * 1.0e-5f) << c.level;

    EXPECT_EQ (VEKVCA::levelToGain (1.0f), 1.0f);
    EXPECT_EQ (VEKVCA::levelToGain (0.0f), 0.0f);
    EXPECT_EQ (VEKVCA::sustainToLevel (0.0), 0.0);
    // Sustain uses the same scale: 0.5 is -50 dB, which is 10^-2.5 ≈ 0.0031623.
    EXPECT_NEAR (VEKVCA::sustainToLevel (0.5), 0.0031622776601683794, 1.0e-12);
}

TEST (VEKVCATest, VelocityAmountScalesOnlyTheEnvelopePart)
{
    struct Case
    {
        float velocityAmount;
        float velocity;
        float ratioToFullVelocity;
    };

    // The expected ratio is 1 - amount × (1 - velocity). Amount 0.5 at velocity 0.5 gives 0.75,
    // and amount 1 at velocity 0 gives 0. With amount 0, velocity has no effect.
    for (const auto& c : { Case { 0.0f, 0.5f, 1.0f },
                           Case { 1.0f, 0.5f, 0.5f },
                           Case { 0.5f, 0.5f, 0.75f },
                           Case { 1.0f, 0.0f, 0.0f } })
    {
        VEKVCA reference, scaled;
        for (auto* vca : { &reference, &scaled })
        {
            vca->parameterChanged (VCA_AMOUNT, 0.0f);
            vca->parameterChanged (ADSR_AMOUNT, 1.0f);
            vca->parameterChanged (VCA_VEL_AMOUNT, c.velocityAmount);
            vca->computeGains (1); // before prepare: the ramps jump to their targets
            vca->prepare (filtertest::specAt (48000.0));
        }

        reference.startNote (1.0f);
        scaled.startNote (c.velocity);
        const auto full = gainsOf (reference, 512);
        const auto partial = gainsOf (scaled, 512);

        // Only the last sample is compared, after 512 samples of the default attack. The EXPECT_GT
        // below makes sure that value is not simply zero on both sides.
        EXPECT_NEAR (partial[511], full[511] * c.ratioToFullVelocity, 1.0e-6f) << c.velocityAmount << " " << c.velocity;
        EXPECT_GT (full[511], 0.0f);
    }
}

TEST (VEKVCATest, NegativeEnvelopeAmountSubtractsTheEnvelopeButNeverGoesBelowZero)
{
    VEKVCA vca;
    vca.parameterChanged (ADSR_AMOUNT, -1.0f);
    vca.parameterChanged (ADSR_ATTACK, 0.001f);
    vca.parameterChanged (ADSR_SUSTAIN, 1.0f); // 0 dB: the envelope holds slightly above 1
    vca.computeGains (1);
    vca.prepare (filtertest::specAt (48000.0, 4800));

    vca.startNote (1.0f);
    const auto gains = gainsOf (vca, 4800);

    EXPECT_GT (gains[0], 0.9f); // level 1, envelope still near 0
    // With the envelope above 1, level 1 minus the envelope would go negative, so a minimum of
    // exactly 0 shows that the gain is clamped there.
    EXPECT_EQ (*std::min_element (gains.begin(), gains.end()), 0.0f);
    EXPECT_EQ (gains.back(), 0.0f);
}

TEST (VEKVCATest, EnvelopeSettingsTakeEffectAtTheNextSubBlock)
{
    VEKVCA vca;
    vca.parameterChanged (VCA_AMOUNT, 0.0f);
    vca.parameterChanged (ADSR_AMOUNT, 1.0f);
    vca.computeGains (1);
    vca.prepare (filtertest::specAt (48000.0, 4800));

    // Default attack 0.2 s: after 100 samples the envelope has barely started.
    vca.startNote (1.0f);
    EXPECT_LT (gainsOf (vca, 100).back(), 0.2f);

    // A 1 ms attack and decay towards a -50 dB sustain.
    vca.parameterChanged (ADSR_ATTACK, 0.001f);
    vca.parameterChanged (ADSR_DECAY, 0.001f);
    vca.parameterChanged (ADSR_SUSTAIN, 0.5f);
    vca.startNote (1.0f);
    const auto gains = gainsOf (vca, 4800);
    // The second startNote retriggers the same amplifier. With a 1 ms attack the gain passes 0.99
    // within 100 samples, then decays to the sustain.
    EXPECT_GT (*std::max_element (gains.begin(), gains.begin() + 100), 0.99f);
    // This is the -50 dB of sustainToLevel (0.5), reached well within the 4800 samples.
    EXPECT_NEAR (gains.back(), 0.0031622776f, 1.0e-6f);

    // The release takes the gain to exactly zero.
    vca.parameterChanged (ADSR_RELEASE, 0.001f);
    vca.releaseNote();
    EXPECT_EQ (gainsOf (vca, 4800).back(), 0.0f);
    // Once the release has reached zero, computeGains reports the block as silent.
    EXPECT_FALSE (vca.computeGains (512));
}

TEST (VEKVCATest, ModulatedPathMatchesThePlainPathForTheSameValues)
{
    filtertest::RoutedModulation modulation (vcaTargets(), 2048);

    // Envelope amount 0 moved to 1 by modulation (a linear range of span 2: 0.5 x 1.0 x 2).
    VEKVCA modulated;
    modulation.attach (modulated);
    // The amplifier's target index for its envelope amount has to match the index the routing
    // registered for ADSR_AMOUNT. Otherwise the modulation would land on another parameter.
    EXPECT_EQ (modulated.getTargetIndex (VEKVCA::envelopeAmountParameter), modulation.targetIndex (ADSR_AMOUNT));
    modulation.connect (ADSR_AMOUNT, 0.5f);
    modulation.setSource (1.0f);

    VEKVCA plain;
    plain.parameterChanged (ADSR_AMOUNT, 1.0f);

    for (auto* vca : { &modulated, &plain })
    {
        vca->parameterChanged (VCA_AMOUNT, 0.0f);
        vca->parameterChanged (ADSR_ATTACK, 0.01f);
        vca->prepare (filtertest::specAt (48000.0, 2048));
        vca->startNote (1.0f);
    }

    const auto a = gainsOf (modulated, 2048);
    const auto b = gainsOf (plain, 2048);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-6f) << i;

    // A value above 0.5 shows the envelope really opened, so the match is not between two silent
    // paths.
    EXPECT_GT (a.back(), 0.5f);
}

TEST (VEKVCATest, ModulatedEnvelopeTimesArePickedUpPerSample)
{
    filtertest::RoutedModulation modulation (vcaTargets(), 4800);
    VEKVCA vca;
    modulation.attach (vca);

    // Attack 0.2 s pulled to its minimum by an offset: the attack then ends within a few samples.
    modulation.connect (ADSR_ATTACK, 0.0f, -1.0f);
    vca.parameterChanged (VCA_AMOUNT, 0.0f);
    vca.parameterChanged (ADSR_AMOUNT, 1.0f);
    vca.parameterChanged (ADSR_SUSTAIN, 1.0f);
    vca.computeGains (1);
    vca.prepare (filtertest::specAt (48000.0, 4800));
    vca.startNote (1.0f);

    const auto gains = gainsOf (vca, 4800);
    // At 48 kHz, sample 200 is about 4 ms into the note. With the unmodulated 0.2 s attack the
    // gain would still be far from 0.99 there.
    EXPECT_GT (gains[200], 0.99f);
}

/*
 * Checks the noise oscillator sample by sample against a juce::Random seeded the same way. Each
 * output should be level times a draw mapped from [0, 1) to [-1, 1), drawn left then right for
 * every sample, so a change in draw order, seeding or gain breaks exact equality. Bypass and
 * per-sample modulation of the level are checked the same way.
 */
#include "dsp/NoiseOsc.h"
#include "dsp/OscillatorTestSupport.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

using osctest::StereoBlock;

TEST (NoiseOscTest, LevelScalesTwoInterleavedDrawsOfOneGenerator)
{
    for (float level : { 0.0f, 0.5f, 1.0f })
    {
        NoiseOsc osc;
        osc.parameterChanged (NOISE_LEVEL, level);
        osc.setRandomSeed (4242);
        juce::Random reference (4242);

        // The 7.0 fill shows that the oscillator overwrites the buffer rather than adding to it.
        StereoBlock block (1024, 7.0f);
        block.render (osc);

        for (int i = 0; i < block.size(); ++i)
        {
            // Left draws first.
            const float expectedLeft = level * (2.0f * reference.nextFloat() - 1.0f);
            const float expectedRight = level * (2.0f * reference.nextFloat() - 1.0f);
            ASSERT_EQ (block.left()[i], expectedLeft) << i;
            ASSERT_EQ (block.right()[i], expectedRight) << i;
            ASSERT_GE (block.left()[i], -level);
            // At level 0 every sample is zero, which a strict upper bound of 0 would reject, so
            // the bound is raised to 1e-30.
            ASSERT_LT (block.left()[i], level == 0.0f ? 1e-30f : level);
        }
    }
}

TEST (NoiseOscTest, BypassedBlockIsSilentAndDrawsNothing)
{
    NoiseOsc osc;
    osc.setRandomSeed (7);
    StereoBlock block (256, 7.0f);
    block.render (osc, true);

    for (int i = 0; i < block.size(); ++i)
        ASSERT_TRUE (block.left()[i] == 0.0f && block.right()[i] == 0.0f) << i;
    // The seed is unchanged after the block, which the test takes to mean that no draws were made.
    EXPECT_EQ (osc.getRandomSeed(), 7);
}

TEST (NoiseOscTest, ModulatedLevelIsReadPerSampleAndClamped)
{
    osctest::ScriptedModulationContext context ({ NOISE_LEVEL });
    context.script = [] (const juce::String&, float, int sample)
    {
        switch (sample % 3)
        {
            case 0:
                // Both -1 and 5 lie outside [0, 1], and the gains below expect them clamped to 0
                // and 1.
                return -1.0f; // silent
            case 1:
                return 5.0f; // full level
            default:
                return 0.25f;
        }
    };

    NoiseOsc osc;
    osctest::attach (osc, context);
    osc.setRandomSeed (31);
    juce::Random reference (31);

    StereoBlock block (300);
    block.render (osc);

    const float gains[] = { 0.0f, 1.0f, 0.25f };
    for (int i = 0; i < block.size(); ++i)
    {
        const float g = gains[i % 3];
        ASSERT_EQ (block.left()[i], g * (2.0f * reference.nextFloat() - 1.0f)) << i;
        ASSERT_EQ (block.right()[i], g * (2.0f * reference.nextFloat() - 1.0f)) << i;
    }
}

/*
 * Tests the output stage, a soft clip followed by a level in dB. The clip's expected values follow
 * the difference quotient (logCosh(x1) - logCosh(x0)) / (x1 - x0), falling back to tanh when
 * consecutive inputs match. Cases cover the step response, a table of levels, the on/off
 * threshold, very large and non-finite input, and how prepare resizes the per-channel states that
 * carry the previous input and antiderivative between blocks. makeStage sets the parameters before
 * prepare runs at 48 kHz.
 */
#include "dsp/OutStage.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

std::unique_ptr<OutStage> makeStage (bool clip, float levelDb, int channels = 2)
{
    auto stage = std::make_unique<OutStage>();
    auto& s = *stage;
    s.parameterChanged (OUT_SOFT_CLIP, clip ? 1.0f : 0.0f);
    s.parameterChanged (OUT_MAIN_LEVEL, levelDb);
    s.prepare (channels, 48000.0);
    return stage;
}
} // namespace

TEST (OutStage, SoftClipOfAStepAndOfAConstant)
{
    auto stagePtr = makeStage (true, 0.0f);
    auto& stage = *stagePtr;
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i < 4; ++i)
            buffer.setSample (c, i, 1.0f);

    stage.process (buffer, 0, 4);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (buffer.getSample (c, 0), 0.0f, 1e-6f);
        // Sample 1 steps from 0 to 1, so the expected value is (logCosh(1) - logCosh(0)) / (1 -
        // 0), which is log(cosh 1) because logCosh(0) is 0.
        EXPECT_NEAR (buffer.getSample (c, 1), std::log (std::cosh (1.0f)), 1e-5f); // 0.4338
        // From sample 2 on the input repeats and the difference quotient would be 0/0, so the
        // expected value is tanh of the input instead.
        EXPECT_NEAR (buffer.getSample (c, 2), std::tanh (1.0f), 1e-5f); // 0.7616
        EXPECT_NEAR (buffer.getSample (c, 3), std::tanh (1.0f), 1e-5f);
    }
}

TEST (OutStage, MainLevelTable)
{
    struct Case
    {
        float levelDb;
        bool clip;
        float input;
        float expected;
    };

    const Case cases[] = {
        { 0.0f, false, 0.3f, 0.3f },
        { -6.0f, false, 1.0f, std::pow (10.0f, -0.3f) },
        { -100.0f, false, 1.0f, 0.0f },
        { -120.0f, true, 1.0f, 0.0f },
        { 6.0f, true, 0.5f, std::tanh (0.5f) * std::pow (10.0f, 0.3f) },
    };

    for (const auto& c : cases)
    {
        auto stagePtr = makeStage (c.clip, c.levelDb);
        auto& stage = *stagePtr;
        auto buffer = constantBuffer (2, 8, c.input);
        stage.process (buffer, 0, 8);
        // Sample 7 of a constant input lies well past the start, so only the steady value is
        // checked.
        EXPECT_NEAR (buffer.getSample (1, 7), c.expected, 1e-5f) << c.levelDb << " dB";
    }
}

TEST (OutStage, HalfIsOffAndParametersMatchByContainment)
{
    OutStage stage;
    // Exactly 0.5 counts as off, and anything above it turns the clip on.
    stage.parameterChanged (OUT_SOFT_CLIP, 0.5f);
    EXPECT_FALSE (stage.isSoftClipOn());
    stage.parameterChanged (OUT_SOFT_CLIP, 0.51f);
    EXPECT_TRUE (stage.isSoftClipOn());
    // An unrelated parameter id leaves the clip setting as it was.
    stage.parameterChanged ("SOMETHING_ELSE", 0.0f);
    EXPECT_TRUE (stage.isSoftClipOn());
}

TEST (OutStage, HugeInputsStayFiniteAndDoNotPoisonTheState)
{
    auto stagePtr = makeStage (true, 0.0f, 1);
    auto& stage = *stagePtr;
    const float inputs[] = { 200.0f, -1.0e6f, 1.0e30f, 0.25f, 0.25f };
    juce::AudioBuffer<float> buffer (1, 5);
    for (int i = 0; i < 5; ++i)
        buffer.setSample (0, i, inputs[i]);

    stage.process (buffer, 0, 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
        EXPECT_LE (std::abs (buffer.getSample (0, i)), 1.0f + 1e-5f) << i;
    }
    // Samples 3 and 4 are both 0.25, so the last one is expected at tanh(0.25) once the huge
    // values have passed through the state.
    EXPECT_NEAR (buffer.getSample (0, 4), std::tanh (0.25f), 1e-5f);
    // cosh(100) is about 1.3e43, beyond the largest float (about 3.4e38), so logCosh cannot go
    // through cosh directly. For large x, log cosh x approaches x - log 2.
    EXPECT_NEAR (OutStage::logCosh (100.0f), 100.0f - std::log (2.0f), 1e-4f);
}

TEST (OutStage, NeverEmitsANonFiniteSampleWhateverReachesIt)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto huge = std::numeric_limits<float>::max();

    struct Case
    {
        const char* what;
        bool clip;
        float levelDb;
        std::vector<float> input;
    };
    const std::vector<Case> cases {
        { "NaN, clip off", false, 0.0f, { 0.5f, nan, -nan, 0.5f } },
        { "NaN, clip on", true, 0.0f, { 0.5f, nan, -nan, 0.5f } },
        { "infinities, clip off", false, 0.0f, { inf, -inf, 0.25f, 0.25f } },
        { "infinities, clip on", true, 0.0f, { inf, -inf, 0.25f, 0.25f } },
        { "the largest float raised 12 dB", false, 12.0f, { huge, -huge, 0.25f, 0.25f } },
        { "a level that is no number", false, nan, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "an infinite level", true, inf, { 0.5f, 0.0f, -0.5f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto stage = makeStage (c.clip, c.levelDb, 2);
        const auto length = (int) c.input.size();
        juce::AudioBuffer<float> buffer (2, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, c.input[(size_t) i]);

        // Twice, so that the second block shows what the first left in the clip's memory.
        for (int block = 0; block < 2; ++block)
        {
            stage->process (buffer, 0, length);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    EXPECT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << " sample " << i;
        }

        // Each channel state carries the previous input and its antiderivative into the next
        // block, so a non-finite value kept there would reach later samples.
        for (const auto& state : stage->getChannelStates())
            EXPECT_TRUE (std::isfinite (state.previousInput) && std::isfinite (state.previousAntiderivative));
    }

    // What follows a bad sample plays as it would have: the clip settles on a constant input again.
    auto stage = makeStage (true, 0.0f, 1);
    juce::AudioBuffer<float> buffer (1, 4);
    for (int i = 0; i < 4; ++i)
        buffer.setSample (0, i, i == 0 ? nan : 0.25f);
    stage->process (buffer, 0, 4);
    // The NaN sample is expected to come out as exactly 0.
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_NEAR (buffer.getSample (0, 3), std::tanh (0.25f), 1e-5f);
}

TEST (OutStage, PreparationKeepsExistingStatesAndResizes)
{
    auto stagePtr = makeStage (true, 0.0f, 2);
    auto& stage = *stagePtr;
    auto buffer = constantBuffer (2, 4, 0.7f);
    stage.process (buffer, 0, 4);
    EXPECT_FLOAT_EQ (stage.getChannelStates()[1].previousInput, 0.7f);

    // Growing from two to three channels keeps channel 1's previous input of 0.7 and starts
    // channel 2 at zero.
    stage.prepare (3, 96000.0);
    ASSERT_EQ (stage.getChannelStates().size(), 3u);
    EXPECT_FLOAT_EQ (stage.getChannelStates()[1].previousInput, 0.7f);
    EXPECT_FLOAT_EQ (stage.getChannelStates()[2].previousInput, 0.0f);

    stage.prepare (1, 96000.0);
    EXPECT_EQ (stage.getChannelStates().size(), 1u);
}

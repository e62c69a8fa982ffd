/*
 * Tests the cascaded oversampler: its reported latency, its behaviour before initialisation,
 * block-size independence, and its passband and stopband. makeOverSampler builds one to three
 * polyphase IIR stages, and downsampleSine fills the top-rate buffer with a sine and collects
 * channel 0 of the host-rate output. The phase carries across blocks, so any split of the same
 * total length sees the same signal.
 */
#include "dsp/AudioBufferOverSampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using OverSampler = AudioBufferOverSamplerSampler<float>;

// The stage settings the processor uses: a steep first stage and gentler ones above it.
std::unique_ptr<OverSampler> makeOverSampler (int stages)
{
    auto sampler = std::make_unique<OverSampler>();
    for (int k = 1; k <= stages; ++k)
    {
        // Each stage above the first relaxes both attenuations by 10 dB per step. Stage 2 gets -80
        // and -65 dB, the same settings as secondAlone in the latency test.
        if (k == 1)
            sampler->addOversamplingStage (OverSampler::FilterType::polyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
        else
            sampler->addOversamplingStage (OverSampler::FilterType::polyphaseIIR,
                                           0.1f,
                                           -90.0f + 10.0f * float (k - 1),
                                           0.12f,
                                           -75.0f + 10.0f * float (k - 1));
    }
    return sampler;
}

void renderSine (juce::AudioBuffer<float>& top, int count, double& phase, double increment)
{
    for (int i = 0; i < count; ++i)
    {
        const auto value = float (std::sin (phase));
        for (int c = 0; c < top.getNumChannels(); ++c)
            top.setSample (c, i, value);
        phase += increment;
    }
}

std::vector<float> downsampleSine (OverSampler& sampler, const std::vector<int>& blockSizes, double hostFrequency)
{
    // Each stage doubles the rate, so two stages give a factor of 4.
    const auto factor = (int) sampler.getOversamplingFactor();
    std::vector<float> result;
    double phase = 0.0;
    // hostFrequency is in cycles per host sample, and the sine is drawn at the top rate, hence the
    // division by the factor. For example, 1000 / 48000 ≈ 0.0208 host cycles becomes ≈ 0.0052
    // cycles per top sample with a factor of 4.
    const auto increment = juce::MathConstants<double>::twoPi * hostFrequency / factor;

    for (const auto n : blockSizes)
    {
        // n host samples need n × factor top-rate samples, all written before processSamplesDown
        // reads them.
        renderSine (*sampler.getTopStageBuffer(), n * factor, phase, increment);
        juce::AudioBuffer<float> output (2, n);
        sampler.processSamplesDown (output);
        for (int i = 0; i < n; ++i)
            result.push_back (output.getSample (0, i));
    }
    return result;
}
} // namespace

TEST (AudioBufferOverSampler, LatencyIsTheSumOfStageLatenciesAtTheHostRate)
{
    const auto one = makeOverSampler (1);
    const auto two = makeOverSampler (2);
    const auto secondAlone = std::make_unique<Oversampling2TimesPolyphaseIIR<float>> (2, 0.1f, -80.0f, 0.12f, -65.0f);

    EXPECT_EQ (two->getOversamplingFactor(), 4u);
    EXPECT_GT (one->getLatencyInSamples(), 0.0f);
    // The lone second stage's latency is divided by 4, the total factor, to express it at the host
    // rate before it is added to the first stage's.
    EXPECT_NEAR (
        two->getLatencyInSamples(), one->getLatencyInSamples() + secondAlone->getLatencyInSamples() / 4.0f, 1e-4f);
}

TEST (AudioBufferOverSampler, DownSamplingBeforeInitialisationLeavesTheOutputAlone)
{
    auto sampler = makeOverSampler (2);
    juce::AudioBuffer<float> output (2, 16);
    output.clear();
    // A marked sample shows whether processSamplesDown wrote anything.
    output.setSample (0, 3, 0.5f);
    sampler->processSamplesDown (output);
    EXPECT_FALSE (sampler->isReady());
    EXPECT_EQ (output.getSample (0, 3), 0.5f);
}

TEST (AudioBufferOverSampler, ShortAndOddBlocksJoinExactlyAsOneLongBlock)
{
    for (const auto stages : { 1, 2, 3 })
    {
        auto whole = makeOverSampler (stages);
        whole->initProcessing (1024);
        auto split = makeOverSampler (stages);
        split->initProcessing (1024);

        // The frequency works out to 1000 / 48000. The pieces 1 + 7 + 512 + 3 + 477 add up to the
        // same 1000 samples as the single block, and none exceeds the 1024 given to
        // initProcessing.
        const auto reference = downsampleSine (*whole, { 1000 }, 1000.0 / 48000.0 * 2.0 * 0.5);
        const auto pieces = downsampleSine (*split, { 1, 7, 512, 3, 477 }, 1000.0 / 48000.0 * 2.0 * 0.5);

        ASSERT_EQ (reference.size(), pieces.size());
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_NEAR (reference[i], pieces[i], 1e-6f) << "stages " << stages << " sample " << i;
    }
}

TEST (AudioBufferOverSampler, PassbandSinePassesAndNearNyquistContentIsRemoved)
{
    // 1 kHz at 48 kHz host rate passes at unity; a tone just below the oversampled Nyquist is removed.
    auto pass = makeOverSampler (2);
    pass->initProcessing (4096);
    const auto passed = downsampleSine (*pass, { 4096 }, 1000.0 / 48000.0);

    auto stop = makeOverSampler (2);
    stop->initProcessing (4096);
    // 60000 / 48000 = 1.25 cycles per host sample: 60 kHz at the 192 kHz top rate, far above the
    // host's 24 kHz Nyquist.
    const auto stopped = downsampleSine (*stop, { 4096 }, 60000.0 / 48000.0);

    float passPeak = 0.0f, stopPeak = 0.0f;
    // Peaks are taken from sample 2048 on, past the filters' settling.
    for (size_t i = 2048; i < passed.size(); ++i)
    {
        passPeak = std::max (passPeak, std::abs (passed[i]));
        stopPeak = std::max (stopPeak, std::abs (stopped[i]));
    }
    EXPECT_NEAR (passPeak, 1.0f, 0.01f);
    EXPECT_LT (stopPeak, 0.001f);
}

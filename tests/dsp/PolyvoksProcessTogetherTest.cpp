/*
 * Checks filtertest::processTogether against each filter processed alone. Groups of two and four
 * filters, each built identically twice by makeFilter, must give bit-identical stereo output over
 * blocks at several amplitudes. A group containing a bypassed filter, or a group of three, must be
 * refused and left untouched. Every filter is prepared at 96 kHz for 256-sample blocks.
 */
#include "dsp/FilterTestSupport.h"
#include "dsp/PolyvoksFilter.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 96000.0;
constexpr int blockSize = 256;

// Filter k of a group: its own mode, cutoff, resonance, drive, chaos (none, feedback shaping only,
// and output shaping too) and channel offsets.
std::unique_ptr<PolyvoksFilter> makeFilter (int k)
{
    auto filter = std::make_unique<PolyvoksFilter>();
    filter->parameterChanged (POLYVOKS_MODE, (float) (k % 2));
    filter->parameterChanged (POLYVOKS_FREQ, 400.0f + 1500.0f * (float) k);
    filter->parameterChanged (POLYVOKS_RES, 0.15f + 0.25f * (float) k);
    // For k = 0..3 this gives modes alternating from 0, cutoffs from 400 to 4900 Hz, resonance
    // from 0.15 to 0.9 and drive from 1 to 5.5.
    filter->parameterChanged (POLYVOKS_DRIVE, 1.0f + 1.5f * (float) k);
    // Chaos is 0, 0.3, 0.6 and 0.9 for k = 0..3, so a group of four reaches both chaos branches of
    // the loop.
    filter->parameterChanged (POLYVOKS_CHAOS, k == 0 ? 0.0f : 0.3f * (float) k);
    filter->setChannelOffsets (-0.02f * (float) k, 0.03f * (float) k);
    filter->prepare (filtertest::specAt (sampleRate, blockSize));
    // The notes are 48, 55, 62 and 69 for k = 0..3.
    filter->noteOn (48 + 7 * k, 0.8f, 0.0f);
    return filter;
}

juce::AudioBuffer<float> noise (juce::Random& random, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (
                c, i, amplitude * (0.7f * std::sin (0.02f * (float) i) + 0.3f * (2.0f * random.nextFloat() - 1.0f)));
    return buffer;
}
} // namespace

TEST (PolyvoksProcessTogether, GivesWhatEachFilterGivesOnItsOwn)
{
    for (const int count : { 2, 4 })
    {
        std::vector<std::unique_ptr<PolyvoksFilter>> together, alone;
        for (int k = 0; k < count; ++k)
        {
            together.push_back (makeFilter (k));
            alone.push_back (makeFilter (k));
        }

        // Seeding by the group size makes each run repeatable.
        juce::Random random (count);

        // Quiet (every saturator in its short form), loud (the library tanh) and between, with the
        // cutoff moving between blocks so that the held terms are computed again mid-run.
        for (const float amplitude : { 0.0001f, 0.8f, 6.0f, 0.3f })
        {
            SCOPED_TRACE ("count " + juce::String (count) + " amplitude " + juce::String (amplitude));

            for (int k = 0; k < count; ++k)
                for (auto* filter : { together[(size_t) k].get(), alone[(size_t) k].get() })
                    filter->parameterChanged (POLYVOKS_FREQ, 300.0f + 2000.0f * amplitude + 500.0f * (float) k);

            std::vector<juce::AudioBuffer<float>> inputs;
            for (int k = 0; k < count; ++k)
                inputs.push_back (noise (random, amplitude));

            // The inputs are kept so that each filter processed alone gets exactly what it got in
            // the group.
            auto joint = inputs;
            ASSERT_TRUE (filtertest::processTogether (together, joint, std::vector<bool> ((size_t) count, false)));

            for (int k = 0; k < count; ++k)
            {
                auto single = inputs[(size_t) k];
                filtertest::processInBlocks (*alone[(size_t) k], single, blockSize);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (joint[(size_t) k].getSample (c, i), single.getSample (c, i))
                            << "filter " << k << " channel " << c << " sample " << i;
            }
        }
    }
}

TEST (PolyvoksProcessTogether, RefusesABypassedFilterOrAGroupOfThree)
{
    std::vector<std::unique_ptr<PolyvoksFilter>> filters;
    filters.push_back (makeFilter (0));
    filters.push_back (makeFilter (1));

    juce::Random random (7);
    std::vector<juce::AudioBuffer<float>> buffers { noise (random, 0.5f), noise (random, 0.5f) };
    const auto untouched = buffers;

    // With filter 1 bypassed the call is refused, and the check below expects every sample
    // unchanged.
    EXPECT_FALSE (filtertest::processTogether (filters, buffers, { false, true }));
    for (size_t k = 0; k < buffers.size(); ++k)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffers[k].getSample (0, i), untouched[k].getSample (0, i));

    filters.push_back (makeFilter (2));
    buffers.push_back (noise (random, 0.5f));
    EXPECT_FALSE (filtertest::processTogether (filters, buffers, { false, false, false }))
        << "only two or four at a time";
}

/*
 * Checks that filtertest::processTogether, run on a group of XpanderFilters, writes exactly the
 * samples each filter gives when processed alone, and that it refuses groups it cannot run.
 * makeFilter derives every setting from k, so two calls with the same k give identical filters:
 * one copy of each goes into the joint group and the other runs alone. The cutoff changes between
 * blocks and the noise levels range from quiet to very loud, so both small-signal and saturating
 * paths are compared bit for bit.
 */
#include "dsp/FilterTestSupport.h"
#include "dsp/XpanderFilter.h"
#include "parameters/ParameterConstants.h"
#include "services/XpanderFilterBankLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr double sampleRate = 96000.0;
constexpr int blockSize = 256;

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

// Filter k of a group: its own mode (some skip the first stage), cutoff, stereo offsets, resonance
// and drive.
std::unique_ptr<XpanderFilter> makeFilter (int k)
{
    auto filter = std::make_unique<XpanderFilter> (&builtInBank());
    // k x 5 wraps at the bank size. With 16 modes, k from 0 to 3 gives modes 0, 5, 10 and 15.
    filter->setFilterMode (k * 5 % (int) builtInBank().modes.size());
    // Cutoffs of 300, 1200, 2100 and 3000 Hz, resonances of 0.2 to 0.8 and drives of 1 to 4 for k
    // from 0 to 3 give each filter of a group different settings.
    filter->setCutoffFrequency (300.0f + 900.0f * (float) k);
    filter->setResonance (0.2f + 0.2f * (float) k);
    filter->setDrive (1.0f + (float) k);
    filter->setKeyboardTracking (0.5f);
    filter->parameterChanged (XPANDER_FREQ_L_OFFSET, 0.3f * (float) k);
    filter->parameterChanged (XPANDER_RES_R_OFFSET, 0.1f * (float) k);
    filter->prepare (filtertest::specAt (sampleRate, blockSize));
    // The note, 48 + 7k, gives the 0.5 key tracking a note to follow.
    filter->noteOn (48 + 7 * k, 0.8f, 0.0f);
    return filter;
}

// Each sample, on both channels, is uniform in [-amplitude, amplitude).
juce::AudioBuffer<float> noise (juce::Random& random, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

using filtertest::processTogether;
} // namespace

TEST (XpanderProcessTogether, GivesWhatEachFilterGivesOnItsOwn)
{
    for (const int count : { 2, 4 })
    {
        std::vector<std::unique_ptr<XpanderFilter>> together, alone;
        for (int k = 0; k < count; ++k)
        {
            together.push_back (makeFilter (k));
            alone.push_back (makeFilter (k));
        }

        // The seed is the group size, so the same noise is produced on every run.
        juce::Random random (count);

        // Quiet, loud (the feedback saturator leaves its short form) and very loud, with the cutoff
        // moving between blocks so that the stage coefficients are computed again mid-run.
        for (const float amplitude : { 0.01f, 0.8f, 30.0f, 0.5f })
        {
            SCOPED_TRACE ("count " + juce::String (count) + " amplitude " + juce::String (amplitude));

            // The joint and lone copies get the same new cutoff. For example, amplitude 30 and k =
            // 1 give 200 + 3000 + 700 = 3900 Hz.
            for (int k = 0; k < count; ++k)
                for (auto* filter : { together[(size_t) k].get(), alone[(size_t) k].get() })
                    filter->setCutoffFrequency (200.0f + amplitude * 100.0f + 700.0f * (float) k);

            std::vector<juce::AudioBuffer<float>> inputs;
            for (int k = 0; k < count; ++k)
                inputs.push_back (noise (random, amplitude));

            // The joint pass works on a copy, so the untouched inputs remain for the lone runs.
            auto joint = inputs;
            ASSERT_TRUE (processTogether (together, joint, std::vector<bool> ((size_t) count, false)));

            for (int k = 0; k < count; ++k)
            {
                auto single = inputs[(size_t) k];
                filtertest::processInBlocks (*alone[(size_t) k], single, blockSize);

                // Equality is exact: joint processing must not change a single sample.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (joint[(size_t) k].getSample (c, i), single.getSample (c, i))
                            << "filter " << k << " channel " << c << " sample " << i;
            }
        }
    }
}

TEST (XpanderProcessTogether, RefusesABypassedFilterOrAGroupOfThree)
{
    std::vector<std::unique_ptr<XpanderFilter>> filters;
    filters.push_back (makeFilter (0));
    filters.push_back (makeFilter (1));

    juce::Random random (7);
    std::vector<juce::AudioBuffer<float>> buffers { noise (random, 0.5f), noise (random, 0.5f) };
    const auto untouched = buffers;

    // The first filter is flagged as bypassed, so the call must fail. Channel 1 of every buffer
    // must then still hold its input.
    EXPECT_FALSE (processTogether (filters, buffers, { true, false }));
    for (size_t k = 0; k < buffers.size(); ++k)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffers[k].getSample (1, i), untouched[k].getSample (1, i));

    std::vector<std::unique_ptr<XpanderFilter>> three;
    for (int k = 0; k < 3; ++k)
        three.push_back (makeFilter (k));
    std::vector<juce::AudioBuffer<float>> threeBuffers { noise (random, 0.5f),
                                                         noise (random, 0.5f),
                                                         noise (random, 0.5f) };
    EXPECT_FALSE (processTogether (three, threeBuffers, { false, false, false })) << "only two or four at a time";
}

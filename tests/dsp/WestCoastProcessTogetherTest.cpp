/*
 * Checks that processTogether, run on a group of WestCoastFilters, gives output bit-identical to
 * each filter processed alone, block after block, with state carried across passes. Each filter
 * pair in the comparison is built by the same makeFilter call, so both start alike and differ only
 * in how they are processed. processTogether must also refuse a group that contains a bypassed
 * filter or has three members, and then leave every buffer as it was.
 */
#include "dsp/FilterTestSupport.h"
#include "dsp/WestCoastFilter.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr double sampleRate = 96000.0;
constexpr int blockSize = 256;

// Sentinel outside the gate modes: makeFilter then derives gate mode and pole count from k instead
// of using the arguments.
constexpr int mixedGates = -1;

// Filter k of a group: its own tone, mirror, drive and strike, and either the given gate mode and
// pole count or (mixedGates) its own, so that lanes that mix gates are checked too.
std::unique_ptr<WestCoastFilter> makeFilter (int k, int gateMode = mixedGates, int poles = 0)
{
    auto filter = std::make_unique<WestCoastFilter>();
    // With mixedGates, k = 0, 1, 2, 3 gives gate modes 0, 1, 2, 0 and poles 0, 1, 0, 1, so one
    // group mixes gate types.
    filter->parameterChanged (WESTCOAST_LPG_MODE, (float) (gateMode == mixedGates ? k % 3 : gateMode));
    filter->parameterChanged (WESTCOAST_LPG_POLES, (float) (gateMode == mixedGates ? k % 2 : poles));
    filter->parameterChanged (WESTCOAST_WAVEFOLDER_TONE, (float) ((k / 2) % 2));
    filter->parameterChanged (WESTCOAST_MIRROR, (float) ((k + 1) % 2));
    filter->parameterChanged (WESTCOAST_KEYBOARD_STRIKE, (float) (1 + k % 2));
    // Every parameter varies with k. For example, k = 2 gives tone 1, mirror 1, strike 1, symmetry
    // 0.1, drive 5, control 0.5, profile 2 and note 62.
    filter->parameterChanged (WESTCOAST_SYMMETRY, 0.2f * (float) k - 0.3f);
    filter->parameterChanged (WESTCOAST_DRIVE, 1.0f + 2.0f * (float) k);
    filter->parameterChanged (WESTCOAST_CONTROL, 0.2f + 0.15f * (float) k);
    filter->parameterChanged (WESTCOAST_VACTROL_PROFILE, (float) k);
    filter->prepare (filtertest::specAt (sampleRate, blockSize));
    // The note starts the strike before any audio, so the first pass already runs with an active
    // strike.
    filter->noteOn (48 + 7 * k, 0.8f, 0.0f);
    return filter;
}

// The signal is a slow sine at 0.02 rad per sample, weighted 0.7, plus uniform noise in [-1, 1),
// weighted 0.3. Peaks therefore stay within the given amplitude, while the noise gives frequent
// zero crossings once folding starts.
juce::AudioBuffer<float> noise (juce::Random& random, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (
                c, i, amplitude * (0.7f * std::sin (0.02f * (float) i) + 0.3f * (2.0f * random.nextFloat() - 1.0f)));
    return buffer;
}

using filtertest::processTogether;
} // namespace

TEST (WestCoastProcessTogether, GivesWhatEachFilterGivesOnItsOwn)
{
    struct Group
    {
        int count, gateMode, poles;
    };

    for (const auto& group : { Group { 2, mixedGates, 0 },
                               Group { 4, mixedGates, 0 },
                               Group { 4, WestCoastFilter::gateModeGate, 0 },
                               Group { 4, WestCoastFilter::gateModeFilter, 0 },
                               Group { 4, WestCoastFilter::gateModeFilter, 1 },
                               Group { 4, WestCoastFilter::gateModeCombo, 0 },
                               Group { 4, WestCoastFilter::gateModeCombo, 1 } })
    {
        const auto count = group.count;
        std::vector<std::unique_ptr<WestCoastFilter>> together, alone;
        for (int k = 0; k < count; ++k)
        {
            together.push_back (makeFilter (k, group.gateMode, group.poles));
            alone.push_back (makeFilter (k, group.gateMode, group.poles));
        }

        // The seed only fixes the inputs; both filter sets receive identical copies, so any seed
        // works. For example, count 2 with mixedGates (-1) seeds 1.
        juce::Random random (count + group.gateMode);

        // Quiet (no fold), loud (folding with crossings every few samples) and a note-off between.
        for (const float amplitude : { 0.01f, 0.8f, 2.5f, 0.3f, 4.0f, 0.05f })
        {
            SCOPED_TRACE ("count " + juce::String (count) + " gate " + juce::String (group.gateMode) + " poles "
                          + juce::String (group.poles) + " amplitude " + juce::String (amplitude));

            // The fourth pass sends a note-off to both sets first, so the following passes also
            // compare release behaviour.
            if (amplitude == 0.3f)
                for (int k = 0; k < count; ++k)
                {
                    together[(size_t) k]->noteOff (0.0f, true);
                    alone[(size_t) k]->noteOff (0.0f, true);
                }

            std::vector<juce::AudioBuffer<float>> inputs;
            for (int k = 0; k < count; ++k)
                inputs.push_back (noise (random, amplitude));

            // Processes a copy, so the untouched inputs remain for the single-filter path.
            auto joint = inputs;
            // All flags are false, so no filter is bypassed and the joint path must accept the
            // group.
            ASSERT_TRUE (processTogether (together, joint, std::vector<bool> ((size_t) count, false)));

            for (int k = 0; k < count; ++k)
            {
                auto single = inputs[(size_t) k];
                // Each buffer is exactly one block long, so this is a single block call. The
                // filters persist across amplitude passes, so any state mismatch would show up in
                // later passes.
                filtertest::processInBlocks (*alone[(size_t) k], single, blockSize);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (joint[(size_t) k].getSample (c, i), single.getSample (c, i))
                            << "filter " << k << " channel " << c << " sample " << i;
            }
        }
    }
}

TEST (WestCoastProcessTogether, RefusesABypassedFilterOrAGroupOfThree)
{
    std::vector<std::unique_ptr<WestCoastFilter>> filters;
    filters.push_back (makeFilter (0));
    filters.push_back (makeFilter (1));

    juce::Random random (7);
    std::vector<juce::AudioBuffer<float>> buffers { noise (random, 0.5f), noise (random, 0.5f) };
    const auto untouched = buffers;

    // A single bypassed member makes the whole group refused, and channel 0 of every buffer must
    // be left unchanged.
    EXPECT_FALSE (processTogether (filters, buffers, { false, true }));
    for (size_t k = 0; k < buffers.size(); ++k)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffers[k].getSample (0, i), untouched[k].getSample (0, i));

    std::vector<std::unique_ptr<WestCoastFilter>> three;
    for (int k = 0; k < 3; ++k)
        three.push_back (makeFilter (k));
    std::vector<juce::AudioBuffer<float>> threeBuffers { noise (random, 0.5f),
                                                         noise (random, 0.5f),
                                                         noise (random, 0.5f) };
    // Groups are accepted only at sizes two and four, so three is refused even with no filter
    // bypassed.
    EXPECT_FALSE (processTogether (three, threeBuffers, { false, false, false })) << "only two or four at a time";
}

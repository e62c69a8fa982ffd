/*
 * Checks Ladder::processTogether against ladders run on their own. Groups of two and four ladders,
 * each set up differently, must give bit-identical output to separate ladders fed the same noise,
 * block after block, as filter state carries over. A second test requires a group that contains a
 * bypassed ladder, or a group of three, to be refused, and a refused call to leave its buffers
 * unchanged.
 */
#include "dsp/FilterTestSupport.h"
#include "dsp/ladder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr double sampleRate = 96000.0;
constexpr int blockSize = 256;

std::unique_ptr<Ladder> makeLadder (int k)
{
    auto ladder = std::make_unique<Ladder>();
    // Each k gets its own cutoff, resonance, drive and note, so the members of a group differ. k =
    // 0 gives 300 Hz, resonance 0.2, drive 0.5 and note 48; k = 3 gives 3000 Hz, 0.8, 3.5 and note
    // 69.
    ladder->setCutoffFrequency (300.0f + 900.0f * (float) k);
    ladder->setResonance (0.2f + 0.2f * (float) k);
    ladder->setDrive (0.5f + (float) k);
    ladder->setKeyboardTracking (0.5f);
    ladder->prepare (filtertest::specAt (sampleRate, blockSize));
    ladder->noteOn (48 + 7 * k, 0.8f, 0.0f);
    return ladder;
}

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

TEST (LadderProcessTogether, GivesWhatEachLadderGivesOnItsOwn)
{
    for (const int count : { 2, 4 })
    {
        std::vector<std::unique_ptr<Ladder>> together, alone;
        for (int k = 0; k < count; ++k)
        {
            together.push_back (makeLadder (k));
            alone.push_back (makeLadder (k));
        }

        // Seeding with the group size makes each run draw the same noise.
        juce::Random random (count);

        // Quiet, loud (the saturators leave their short form) and very loud (past the approximant).
        for (const float amplitude : { 0.01f, 0.8f, 0.8f, 30.0f, 0.5f })
        {
            // The ladders keep their state across all five amplitudes, and 0.8 is repeated so that
            // one loud block also runs on the state another loud block left.
            SCOPED_TRACE ("count " + juce::String (count) + " amplitude " + juce::String (amplitude));
            std::vector<juce::AudioBuffer<float>> inputs;
            for (int k = 0; k < count; ++k)
                inputs.push_back (noise (random, amplitude));

            // Both paths start from copies of the same inputs, so alone[k] sees exactly the blocks
            // that together[k] sees.
            auto joint = inputs;
            ASSERT_TRUE (processTogether (together, joint, std::vector<bool> ((size_t) count, false)));

            for (int k = 0; k < count; ++k)
            {
                // Equality is exact rather than within a tolerance: grouping must not change a
                // single bit.
                auto single = inputs[(size_t) k];
                filtertest::processInBlocks (*alone[(size_t) k], single, blockSize);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (joint[(size_t) k].getSample (c, i), single.getSample (c, i))
                            << "ladder " << k << " channel " << c << " sample " << i;
            }
        }
    }
}

TEST (LadderProcessTogether, RefusesABypassedLadderOrAGroupOfThree)
{
    std::vector<std::unique_ptr<Ladder>> ladders;
    ladders.push_back (makeLadder (0));
    ladders.push_back (makeLadder (1));

    juce::Random random (7);
    std::vector<juce::AudioBuffer<float>> buffers { noise (random, 0.5f), noise (random, 0.5f) };
    // This copy is the reference: a refused call must not write into any buffer, which is checked
    // here on channel 0.
    const auto untouched = buffers;

    EXPECT_FALSE (processTogether (ladders, buffers, { false, true }));
    for (size_t k = 0; k < buffers.size(); ++k)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffers[k].getSample (0, i), untouched[k].getSample (0, i));

    // A group of three is refused even though none of its ladders is bypassed.
    std::vector<std::unique_ptr<Ladder>> three;
    for (int k = 0; k < 3; ++k)
        three.push_back (makeLadder (k));
    std::vector<juce::AudioBuffer<float>> threeBuffers { noise (random, 0.5f),
                                                         noise (random, 0.5f),
                                                         noise (random, 0.5f) };
    EXPECT_FALSE (processTogether (three, threeBuffers, { false, false, false })) << "only two or four at a time";
}

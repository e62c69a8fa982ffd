/*
 * Tests ModulationSource's shared behaviour through SteppingSource. It covers id formatting,
 * defaults for unprepared and zero-output sources, and the modulation rate cap. It also covers
 * sample-and-hold timing across blocks, display-write pacing and single-sample processing.
 */
#include "modulation/ModulationSource.h"
#include "modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using modtest::SteppingSource;

TEST (ModulationSource, IdentifiersAndAnUnregisteredModulator)
{
    SteppingSource lfo ("MLFO1@3", 2);
    EXPECT_EQ (lfo.getOutputId (1), "MLFO1@3#1");
    // The output index is formatted as given, even when negative.
    EXPECT_EQ (lfo.getOutputId (-2), "MLFO1@3#-2");
    EXPECT_EQ (lfo.getId(), "MLFO1@3");
    EXPECT_EQ (lfo.getOutputIndex(), -1);
    EXPECT_EQ (lfo.getBufferSize(), 512);
    EXPECT_NE (lfo.getOutputBuffer(), nullptr);
    EXPECT_EQ (lfo.getVoiceIndex(), -1);

    SteppingSource none ("NONE@0", 0);
    // A source with no outputs has no buffer and a size of 0, and processOneSample returns 0.
    EXPECT_EQ (none.getOutputBuffer(), nullptr);
    EXPECT_EQ (none.getOutputIndex(), -1);
    EXPECT_EQ (none.getBufferSize(), 0);
    EXPECT_EQ (none.processOneSample (0), 0.0f);
}

TEST (ModulationSource, ModulationRateIsAtMostATenthOfTheSampleRate)
{
    // The rate is capped at 512: 44100 / 10 = 4410 and 48000 / 10 = 4800 are both capped, while
    // 4000 / 10 = 400 stays below the cap.
    const std::initializer_list<std::pair<double, double>> cases { { 44100.0, 512.0 },
                                                                   { 48000.0, 512.0 },
                                                                   { 4000.0, 400.0 } };
    for (const auto& [sampleRate, expected] : cases)
    {
        SteppingSource source ("S@0", 1);
        source.prepare (128, sampleRate);
        EXPECT_DOUBLE_EQ (source.getModulationSampleRate(), expected) << sampleRate;
        EXPECT_EQ (source.getBufferSize(), 128);
    }
}

TEST (ModulationSource, SampleAndHoldTimingCarriesAcrossBlocks)
{
    SteppingSource source ("S@0", 2);
    source.prepare (64, 44100.0); // a ratio of 86.1328125 samples per update

    source.process (64);
    EXPECT_EQ (source.updates, 0);
    EXPECT_EQ (source.outputBuffers[0][63], 0.0f) << "holds its start value until the first update";

    source.process (64);
    // The first update falls at sample 86 overall, which is index 22 of the second 64-sample block
    // (86 - 64).
    ASSERT_EQ (source.updateSamples, std::vector<int> ({ 22 }));
    EXPECT_EQ (source.outputBuffers[0][21], 0.0f);
    EXPECT_EQ (source.outputBuffers[0][22], 1.0f);
    // The second output holds one more than the first output.
    EXPECT_EQ (source.outputBuffers[1][63], 2.0f);

    // The held value carries into the next block until the following update.
    source.value = 5.0f;
    source.process (64);
    // The next update is due at sample 172, index 44 of block three, so index 0 still holds the
    // earlier value and not 5.
    EXPECT_EQ (source.outputBuffers[0][0], 1.0f);

    for (int block = 3; block < 100; ++block)
        source.process (64);
    // 6400 samples / 86.1328125 = 74.3, which truncates to 74 updates.
    EXPECT_EQ (source.updates, (int) (100 * 64 / (44100.0 / 512.0)));
}

TEST (ModulationSource, NeverPreparedKeepsItsDefaults)
{
    SteppingSource source ("S@0", 1);
    source.process (512);

    EXPECT_EQ (source.getBufferSize(), 512);
    ASSERT_FALSE (source.updateSamples.empty());
    // Unprepared, the source uses a 512-sample buffer with the same 86-sample spacing as at 44100.
    // 512 / 86.13 = 5.9, so five updates fall in one block.
    EXPECT_EQ (source.updateSamples.front(), 86);
    EXPECT_EQ (source.updates, 5);
}

TEST (ModulationSource, DisplayWritesArePacedTo120PerSecond)
{
    for (const bool enabled : { true, false })
    {
        SteppingSource source ("S@0", 1);
        source.visualizationEnabled = enabled;
        // 400 samples at 48000 Hz is 1/120 s, so each block is due exactly one display write when
        // writes are enabled.
        source.prepare (400, 48000.0);
        for (int block = 0; block < 10; ++block)
            source.process (400);
        EXPECT_EQ (source.displayWrites, enabled ? 10 : 0);
    }
}

TEST (ModulationSource, ASampleRateOfZeroRunsAtFullRate)
{
    SteppingSource source ("S@0", 1);
    source.prepare (32, 0.0);
    source.process (32);
    // With no sample rate there is no hold interval, so every one of the 32 samples updates.
    EXPECT_EQ (source.updates, 32);
}

TEST (ModulationSource, ABlockLongerThanPreparedKeepsTimingAndStaysInItsBuffers)
{
    SteppingSource source ("S@0", 2);
    source.prepare (64, 44100.0);
    source.process (256);

    EXPECT_EQ (source.getBufferSize(), 64);
    // Updates at 86 and 172 keep their spacing over 256 samples, yet the prepared buffer size
    // stays at 64.
    EXPECT_EQ (source.updateSamples, std::vector<int> ({ 86, 172 }));
}

TEST (ModulationSource, SingleSampleModeHoldsBetweenUpdates)
{
    SteppingSource source ("S@0", 2);
    source.prepare (64, 44100.0);

    for (int i = 0; i < 200; ++i)
    {
        source.value = (float) i;
        source.processSingleSample (44100.0, i);
        // Values are held from the update at sample 86 or 172, so the value set at those samples
        // persists until the next update.
        const float expected = i < 86 ? 0.0f : (i < 172 ? 86.0f : 172.0f);
        ASSERT_EQ (source.currentValues[0], expected) << i;
        ASSERT_EQ (source.currentValues[1], expected == 0.0f ? 0.0f : expected + 1.0f) << i;
    }
}
} // namespace

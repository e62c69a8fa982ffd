/*
 * Tests how voice and synth modulation contexts own modulators, register their outputs in the
 * shared matrix and run them per block. They also cover how the routed values reach modulated
 * parameters. VoiceFixture registers two targets first and then a two-output SteppingSource, so
 * the source outputs take matrix indices 2 and 3. A context that has been prepared runs its
 * modulators per block. An unprepared context with a modulatable modulator runs them sample by
 * sample. Several tests run a routed modulator next to an unrouted SteppingSource twin given the
 * same values, and require the matrix buffers to equal the twin's buffers exactly.
 */
#include "modulation/ModulationContext.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationTestSupport.h"
#include "services/ThreadSafeLogger.h"

#include <gtest/gtest.h>

namespace
{
using modtest::ModulatableSteppingSource;
using modtest::SteppingSource;

// 44.1 kHz against a source rate of 512 gives an update about every 86.13 samples, which the
// expected update positions below rely on.
constexpr double sampleRate = 44100.0;

// A voice context with two targets registered before its modulators, as the processor registers them.
struct VoiceFixture
{
    // The targets are registered before the modulator, so they take indices 0 and 1 and the two
    // lfo outputs follow at 2 and 3.
    explicit VoiceFixture (int voice = 3)
        : context ("voice_" + juce::String (voice), voice)
    {
        auto& matrix = *context.getMatrix();
        matrix.registerTarget ("LADDER_FREQ@" + juce::String (voice), { 0.0f, 10.0f });
        matrix.registerTarget ("STEP_RATE@" + juce::String (voice), { 0.0f, 1.0f });

        // The raw pointer is taken before ownership moves into the context. It stays usable only
        // as long as the fixture's context lives.
        auto owned = std::make_unique<SteppingSource> ("MLFO1@" + juce::String (voice), 2);
        lfo = owned.get();
        context.addModulator (std::move (owned));
    }

    VoiceModulationContext context;
    SteppingSource* lfo = nullptr;
};

TEST (ModulationContext, AddingAModulatorRegistersItsOutputsAfterTheTargets)
{
    VoiceFixture voice;
    EXPECT_EQ (voice.lfo->getVoiceIndex(), 3);
    EXPECT_EQ (voice.lfo->getContext(), &voice.context);
    // The output indices come straight after the two targets. Each output is named after its
    // modulator with "#k" appended, as index 3 reads "MLFO1@3#1".
    EXPECT_EQ (voice.lfo->outputMatrixIndices, std::vector<int> ({ 2, 3 }));
    EXPECT_EQ (voice.context.getMatrix()->getName (3), "MLFO1@3#1");
    EXPECT_DOUBLE_EQ (voice.context.getMatrix()->getSourceRate (2), 512.0);
    ASSERT_EQ (voice.context.getModulators().size(), 1u);
}

TEST (ModulationContext, ModulatableModulatorsAreNamedAfterTheirContext)
{
    struct Case
    {
        const char* contextName;
        bool isVoice;
        int expectedVoice;
        const char* expectedModuleName;
        int expectedRateIndex;
    };

    // The voice case expects rate index 1, the slot that STEP_RATE@3 takes as the second
    // registered target. A synth context reports voice -1, no rate index, and "voice_" prefixed to
    // its own name.
    for (const auto& c : std::initializer_list<Case> { { "voice_3", true, 3, "voice_3", 1 },
                                                       { "synth", false, -1, "voice_synth", -1 } })
    {
        std::unique_ptr<ModulationContext> context;
        if (c.isVoice)
            context = std::make_unique<VoiceModulationContext> (c.contextName, 3);
        else
            context = std::make_unique<SynthModulationContext> (c.contextName);

        context->getMatrix()->registerTarget ("LADDER_FREQ@3", { 0.0f, 1.0f });
        context->getMatrix()->registerTarget ("STEP_RATE@3", { 0.0f, 1.0f });

        auto owned = std::make_unique<ModulatableSteppingSource> ("DSLOPE1@3", 4);
        auto* modulator = owned.get();
        context->addModulator (std::move (owned));

        EXPECT_EQ (modulator->getVoiceIndex(), c.expectedVoice) << c.contextName;
        EXPECT_EQ (modulator->moduleName, c.expectedModuleName);
        EXPECT_EQ (modulator->modulationContext, context.get());
        // Adding the modulator runs its setup exactly once.
        EXPECT_EQ (modulator->setupCalls, 1);
        EXPECT_EQ (modulator->rateIndex, c.expectedRateIndex) << c.contextName;
    }
}

TEST (ModulationContext, PreparedContextRunsEachModulatorOncePerBlock)
{
    VoiceFixture voice;
    auto second = std::make_unique<SteppingSource> ("MLFO2@3", 2);
    auto* lfo2 = second.get();
    voice.context.addModulator (std::move (second));

    voice.context.prepare (128, sampleRate);
    EXPECT_TRUE (voice.context.isPrepared());

    for (int block = 0; block < 4; ++block)
        voice.context.processLocalModulatorsOnly (128, sampleRate);

    EXPECT_EQ (voice.context.getBlockModulators().size(), 2u);
    EXPECT_TRUE (voice.context.getSampleModulators().empty());
    // At 44.1 kHz an update falls every 44100 / 512 ≈ 86.13 samples. Four blocks of 128 samples
    // (512 samples) therefore hold 5.94 update periods, and the cast truncates this to 5 updates.
    const int expectedUpdates = (int) (4 * 128 / (sampleRate / 512.0));
    EXPECT_EQ (voice.lfo->updates, expectedUpdates);
    EXPECT_EQ (lfo2->updates, expectedUpdates);

    // The modulator's samples reached the matrix.
    const auto* buffer = voice.context.getMatrix()->getSourceBuffer (voice.lfo->outputMatrixIndices[1]);
    ASSERT_NE (buffer, nullptr);
    // The second output ends the block at 2.0. The same value is readable both from the buffer's
    // last sample and as the current value.
    EXPECT_EQ (buffer->back(), 2.0f);
    EXPECT_EQ (voice.context.getMatrix()->getCurrentValue (voice.lfo->outputMatrixIndices[1]), 2.0f);
}

// A routed source hands the matrix its held runs (or, with more updates in a block than the matrix
// takes as runs, its filled buffers); either way the matrix holds what an unrouted twin fills itself,
// the samples a shorter block does not reach included.
TEST (ModulationContext, RoutedOutputsReachTheMatrixAsAnUnroutedTwinFillsItsBuffers)
{
    struct Case
    {
        double rate;
        int blockSize;
    };

    // The cases have about 86 samples between updates with 64-sample blocks (under one update per
    // block), about 12 updates per 1024-sample block, and about 33 updates per 256-sample block at
    // 4000 Hz, where an update falls every 7.8 samples.
    for (const auto& c : std::initializer_list<Case> { { 44100.0, 64 }, { 44100.0, 1024 }, { 4000.0, 256 } })
    {
        VoiceFixture voice;
        SteppingSource twin ("MLFO1@3", 2);
        voice.context.prepare (c.blockSize, c.rate);
        twin.prepare (c.blockSize, c.rate);
        const auto& matrix = *voice.context.getMatrix();

        for (int block = 0; block < 12; ++block)
        {
            // Blocks 2, 5, 8 and 11 are half length, so the tail of the buffer keeps samples from
            // an earlier block.
            const int numSamples = block % 3 == 2 ? c.blockSize / 2 : c.blockSize;
            // Routed source and twin always hold the same value, stepping by 0.5 each block.
            voice.lfo->value = twin.value = (float) block * 0.5f;
            voice.context.processLocalModulatorsOnly (numSamples, c.rate);
            twin.process (numSamples);

            // Buffers are compared only after blocks 3, 7 and 11, so several blocks of handing
            // over accumulate between checks.
            if (block % 4 != 3)
                continue;

            for (int k = 0; k < 2; ++k)
            {
                const auto* buffer = matrix.getSourceBuffer (voice.lfo->outputMatrixIndices[(size_t) k]);
                ASSERT_NE (buffer, nullptr);
                ASSERT_EQ (*buffer, twin.outputBuffers[(size_t) k])
                    << c.rate << " Hz, " << c.blockSize << " samples, block " << block << ", output " << k;
                // The current value is the last sample the block reached, numSamples - 1, not the
                // buffer's last slot.
                EXPECT_EQ (matrix.getCurrentValue (voice.lfo->outputMatrixIndices[(size_t) k]),
                           twin.outputBuffers[(size_t) k][(size_t) numSamples - 1]);
            }
        }
    }
}

// A source at rest hands its lone value over once; the matrix must still hold what an unrouted twin
// fills itself when the routing starts and stops reading it, the matrix is reset under it, a block
// is shorter, or the value moves on.
TEST (ModulationContext, ASourceAtRestKeepsTheMatrixAsItsTwinFillsItsBuffers)
{
    constexpr int blockSize = 256;
    VoiceFixture voice;
    SteppingSource twin ("MLFO1@3", 2);
    voice.context.prepare (blockSize, sampleRate);
    twin.prepare (blockSize, sampleRate);
    auto& matrix = *voice.context.getMatrix();
    // Only output 0 is ever routed, but both outputs are checked every block.
    const int output = voice.lfo->outputMatrixIndices[0];

    enum class Event
    {
        none,
        startReading,
        resetMatrix,
        shorterBlock,
        moveOn,
        stopReading
    };
    // One event per block. Every event is followed by a quiet block, so each change is checked
    // both when it happens and one block later.
    const Event events[] = { Event::none,        Event::none, Event::startReading, Event::none,
                             Event::resetMatrix, Event::none, Event::shorterBlock, Event::none,
                             Event::moveOn,      Event::none, Event::stopReading,  Event::none };

    voice.lfo->value = twin.value = 0.5f;
    for (size_t block = 0; block < std::size (events); ++block)
    {
        int numSamples = blockSize;
        switch (events[block])
        {
            case Event::startReading:
                matrix.addConnection (output, 0, 1.0f, 0.0f);
                // The connection is applied and adopted before the block runs, so that block
                // already reads the source through the routing.
                modtest::applyAndAdopt (matrix);
                break;
            case Event::resetMatrix:
                // Re-preparing the matrix resets its buffers under a source that would otherwise
                // hand over nothing new.
                matrix.prepare (blockSize, sampleRate);
                break;
            case Event::shorterBlock:
                numSamples = blockSize / 2;
                break;
            case Event::moveOn:
                voice.lfo->value = twin.value = 0.75f;
                break;
            case Event::stopReading:
                matrix.removeConnection (output, 0);
                modtest::applyAndAdopt (matrix);
                break;
            case Event::none:
                break;
        }

        voice.context.processLocalModulatorsOnly (numSamples, sampleRate);
        twin.process (numSamples);

        for (int k = 0; k < 2; ++k)
        {
            const int index = voice.lfo->outputMatrixIndices[(size_t) k];
            const auto* buffer = matrix.getSourceBuffer (index);
            ASSERT_NE (buffer, nullptr);
            ASSERT_EQ (*buffer, twin.outputBuffers[(size_t) k]) << "block " << block << ", output " << k;
            // Output k holds the source value plus k, so both outputs must track every change of
            // value.
            EXPECT_EQ (matrix.getCurrentValue (index), twin.value + (float) k) << "block " << block;
            // The display snapshot shows the first sample of the block.
            EXPECT_EQ (matrix.getDisplaySnapshot().read (index), twin.outputBuffers[(size_t) k][0])
                << "block " << block;
        }
    }
}

TEST (ModulationContext, UnpreparedContextRunsModulatorsSampleBySample)
{
    VoiceModulationContext context ("voice_0", 0);
    context.getMatrix()->registerTarget ("LADDER_FREQ@0", { 0.0f, 10.0f });
    auto owned = std::make_unique<ModulatableSteppingSource> ("MLFO1@0", 2);
    auto* lfo = owned.get();
    context.addModulator (std::move (owned));
    // LADDER_FREQ@0 is the only target registered here, so it sits at index 0.
    const int target = 0;
    const int source = lfo->outputMatrixIndices[0];

    context.getMatrix()->addConnection (source, target, 0.5f, 0.0f);
    // The queued connection is applied here; otherwise the block below would still see no routing.
    context.getMatrix()->handleAsyncUpdates();

    // 200 samples at 44.1 kHz: updates at samples 86 and 172, each held in between.
    context.processLocalModulatorsOnly (200, sampleRate);
    EXPECT_FALSE (context.isPrepared());
    // 44100 / 512 ≈ 86.13 samples between updates puts them at samples 86 and 172 (172.27
    // truncated) within the 200 samples.
    EXPECT_EQ (lfo->updateSamples, std::vector<int> ({ 86, 172 }));
    EXPECT_FLOAT_EQ (context.getModulatedParameterValue (target, 2.0f, 85), 2.0f);
    // From sample 86 on, output 0 holds 1, and 2 + 0.5 × 1 × 10 (the target's span) = 7. Before
    // that the source adds nothing, and the value is held until the next update.
    EXPECT_FLOAT_EQ (context.getModulatedParameterValue (target, 2.0f, 86), 7.0f);
    EXPECT_FLOAT_EQ (context.getModulatedParameterValue (target, 2.0f, 199), 7.0f);

    // A block longer than the buffers the context was registered with stays inside them.
    context.processLocalModulatorsOnly (2048, sampleRate);
    // The buffer stays at 512 samples although the block asks for 2048.
    EXPECT_EQ (context.getMatrix()->getSourceBufferSize (source), 512);
}

TEST (ModulationContext, AnUnpreparedContextWithoutModulatableModulatorsRunsPerBlock)
{
    VoiceFixture voice;
    // With no modulatable modulator, the unprepared context still places its updates at samples 86
    // and 172, leaving output 0 at 1.0.
    voice.context.processLocalModulatorsOnly (256, sampleRate);
    EXPECT_EQ (voice.lfo->updateSamples, std::vector<int> ({ 86, 172 }));
    EXPECT_EQ (voice.context.getMatrix()->getCurrentValue (voice.lfo->outputMatrixIndices[0]), 1.0f);
}

TEST (ModulationContext, ConnectionsReachModulatedValuesAtTheNextBlock)
{
    VoiceFixture voice;
    voice.context.prepare (128, sampleRate);
    auto& matrix = *voice.context.getMatrix();
    const int target = matrix.getIndex ("LADDER_FREQ@3");

    matrix.addConnection (voice.lfo->outputMatrixIndices[0], target, 0.5f, 0.0f);
    matrix.handleAsyncUpdates();
    // The connection is applied but no block has run yet, so the audio-side read still returns the
    // base value.
    EXPECT_FLOAT_EQ (voice.context.getModulatedParameterValue (target, 2.0f, 100), 2.0f);

    voice.context.processLocalModulatorsOnly (128, sampleRate);
    EXPECT_FLOAT_EQ (voice.context.getModulatedParameterValue (target, 2.0f, 85), 2.0f);
    // Sample 85 comes before the first update; at sample 100 the value is 2 + 0.5 × 1 × 10 = 7,
    // and the raw sum reads 0.5.
    EXPECT_FLOAT_EQ (voice.context.getModulatedParameterValue (target, 2.0f, 100), 7.0f);
    EXPECT_FLOAT_EQ (voice.context.getModulationValue (target, 100), 0.5f);
    EXPECT_FLOAT_EQ (voice.context.getModulationValue (target, 100), matrix.getModulationValue (target, 100));
    // An index of -1 is not a target, so the base value comes back unchanged.
    EXPECT_FLOAT_EQ (voice.context.getModulatedParameterValue (-1, 4.0f, 0), 4.0f);
}

TEST (ModulationContext, VoiceValuesIncludeTheEmptyGlobalContext)
{
    SynthModulationContext synth ("synth");
    VoiceFixture voice;
    synth.addChild (&voice.context);
    // Adding the same child twice keeps one entry.
    synth.addChild (&voice.context);
    ASSERT_EQ (synth.getChildren().size(), 1u);
    EXPECT_EQ (voice.context.getParent(), &synth);

    synth.prepare (64, sampleRate);
    EXPECT_TRUE (voice.context.isPrepared()) << "the global context prepares its children";

    auto& matrix = *voice.context.getMatrix();
    matrix.addConnection (voice.lfo->outputMatrixIndices[0], 0, 0.25f, 0.1f);
    matrix.handleAsyncUpdates();
    synth.processLocalModulatorsOnly (64, sampleRate);
    voice.context.processLocalModulatorsOnly (64, sampleRate);
    voice.context.processLocalModulatorsOnly (64, sampleRate);

    EXPECT_FLOAT_EQ (voice.context.getModulationValue (0, 63), matrix.getModulationValue (0, 63));
    // 0.25 × 1 + 0.1 offset = 0.35. The synth context has no connections, so it adds nothing to
    // the voice's own matrix sum.
    EXPECT_FLOAT_EQ (voice.context.getModulationValue (0, 63), 0.35f);

    synth.removeAllChildren();
    EXPECT_EQ (voice.context.getParent(), nullptr);

    // A child that goes first leaves its parent's list.
    {
        VoiceFixture shortLived (4);
        synth.addChild (&shortLived.context);
        EXPECT_EQ (synth.getChildren().size(), 1u);
    }
    EXPECT_TRUE (synth.getChildren().empty());
}

TEST (ModulationContext, DelayedValuesUseTheLatestSourceValues)
{
    VoiceFixture voice;
    voice.context.prepare (128, sampleRate);
    auto& matrix = *voice.context.getMatrix();
    const int target = matrix.getIndex ("LADDER_FREQ@3");
    const int out0 = voice.lfo->outputMatrixIndices[0];
    const int out1 = voice.lfo->outputMatrixIndices[1];

    voice.context.processLocalModulatorsOnly (128, sampleRate);
    // Without connections the delayed value is the base value exactly.
    EXPECT_EQ (voice.context.getDelayedModulatedParameterValue (target, 3.0f), 3.0f) << "no connections";

    // Output 0 holds 1 and output 1 holds 2: 0.5 x 1 - 0.25 x 2 sums to exactly 0.
    matrix.addConnection (out0, target, 0.5f, 0.0f);
    matrix.addConnection (out1, target, -0.25f, 0.0f);
    matrix.handleAsyncUpdates();
    voice.context.processLocalModulatorsOnly (128, sampleRate);
    // A sum of exactly zero must return the base bit for bit, not the base plus a rounded zero.
    EXPECT_EQ (voice.context.getDelayedModulatedParameterValue (target, 12.0f), 12.0f) << "a zero sum";

    matrix.removeConnection (out1, target);
    matrix.handleAsyncUpdates();
    voice.context.processLocalModulatorsOnly (128, sampleRate);
    // With only output 0 left: 2 + 0.5 × 1 × 10 = 7. The removed pair now reads 0.
    EXPECT_FLOAT_EQ (voice.context.getDelayedModulatedParameterValue (target, 2.0f), 7.0f);
    EXPECT_FLOAT_EQ (voice.context.getDelayedModulationValue (target), 0.5f);
    EXPECT_FLOAT_EQ (voice.context.getDelayedConnectionValue (out0, target), 0.5f);
    EXPECT_FLOAT_EQ (voice.context.getDelayedConnectionValue (out1, target), 0.0f);

    // A connection into another parameter counts there and leaves this one's sum alone.
    const int other = matrix.getIndex ("STEP_RATE@3");
    ASSERT_GE (other, 0);
    matrix.addConnection (out1, other, 0.125f, 0.0f);
    matrix.handleAsyncUpdates();
    voice.context.processLocalModulatorsOnly (128, sampleRate);
    EXPECT_FLOAT_EQ (voice.context.getDelayedModulatedParameterValue (target, 2.0f), 7.0f);
    // The connection into STEP_RATE@3 moves that parameter, while LADDER_FREQ@3 still reads 7.
    EXPECT_NE (voice.context.getDelayedModulatedParameterValue (other, 0.25f), 0.25f);

    matrix.setMuteBit (out0, true);
    // Muting the only remaining source takes effect without a block and leaves the base value
    // exactly.
    EXPECT_EQ (voice.context.getDelayedModulatedParameterValue (target, 2.0f), 2.0f);
}

TEST (ModulationContext, OutputsThatCannotReachTheMatrixAreReportedAtPrepare)
{
    SharedDataObject shared;
    ThreadSafeLogger logger; // not started: its messages stay pending
    shared.logger = &logger;

    VoiceFixture voice;
    voice.context.setSharedData (&shared);
    // Index -1 makes the second output unable to reach the matrix.
    voice.lfo->outputMatrixIndices[1] = -1;

    voice.context.prepare (64, sampleRate);
    // Prepare logs exactly one message for the unreachable output.
    EXPECT_EQ (logger.getNumPendingMessages(), 1u);

    // Blocks skip the output and log nothing on the audio thread.
    for (int block = 0; block < 8; ++block)
        voice.context.processLocalModulatorsOnly (64, sampleRate);
    EXPECT_EQ (logger.getNumPendingMessages(), 1u);
}
} // namespace

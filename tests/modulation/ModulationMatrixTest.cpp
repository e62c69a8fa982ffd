/*
 * Tests ModulationMatrix, which keeps targets and source outputs in one index space and queues
 * connection edits until an update step applies them. It serves the audio side through an adopted
 * routing, and the editor through a connection snapshot and a published display snapshot. Edits go
 * through addConnection and related calls. handleAsyncUpdates applies the batch and refreshes the
 * snapshot. adoptPublishedRouting hands the batch to audio-side reads. publishDisplaySnapshot
 * exposes block values to display readers. The later fixtures cover loading saved connection trees
 * into a voice matrix and reading display values across threads.
 */
#include "modulation/ModulationMatrix.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationTestSupport.h"
#include "services/ThreadSafeLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

using modtest::applyAndAdopt;
using modtest::fillSource;

namespace
{
// Also the block size the fixtures prepare with, so buffers hold 64 samples.
constexpr int blockSize = 64;

class ModulationMatrixTest : public ::testing::Test
{
protected:
    // The two targets take indices 0 and 1 before the outputs take 2 and 3. Source a is filled
    // with 1.0 and b with 0.5 for the whole block.
    ModulationMatrixTest()
    {
        matrix.registerTarget ("LIN@0", { 0.0f, 10.0f });
        // A 20 Hz to 20 kHz range with skew 0.3, so modulation moves it along its normalised
        // position rather than in hertz.
        matrix.registerTarget ("SKEW@0", { 20.0f, 20000.0f, 0.0f, 0.3f });
        a = matrix.registerSourceOutput (&source, 0, "SRC@0#0", 512.0);
        b = matrix.registerSourceOutput (&source, 1, "SRC@0#1", 512.0);
        matrix.prepare (blockSize, 48000.0);
        fillSource (matrix, a, 1.0f);
        fillSource (matrix, b, 0.5f);
    }

    float value (int target, float base, int sample = 0) const
    {
        return matrix.getModulatedParameterValue (target, base, sample);
    }

    modtest::SteppingSource source { "SRC@0", 2 };
    ModulationMatrix matrix;
    // These are fixed by registration order in the constructor.
    const int lin = 0;
    const int skew = 1;
    int a = -1;
    int b = -1;
};

TEST_F (ModulationMatrixTest, TargetsAndSourceOutputsShareOneIndexSpace)
{
    EXPECT_EQ (matrix.getIndex ("LIN@0"), 0);
    EXPECT_EQ (matrix.getIndex ("SKEW@0"), 1);
    EXPECT_EQ (a, 2);
    EXPECT_EQ (b, 3);
    EXPECT_EQ (matrix.getIndex ("lin@0"), -1) << "lookups are case-sensitive";
    EXPECT_EQ (matrix.getName (3), "SRC@0#1");
    EXPECT_EQ (matrix.getName (4), "");
    EXPECT_EQ (matrix.getName (-1), "");
    // One mute bit per index, sources and targets together.
    EXPECT_EQ (matrix.getNumMuteBits(), 4);

    // A second registration keeps the first index; a source output re-registered records its new rate.
    matrix.registerTarget ("LIN@0", { -5.0f, 5.0f });
    EXPECT_EQ (matrix.getNumIndices(), 4);
    // Re-registering an output returns its existing index but records the new rate of 1024.
    EXPECT_EQ (matrix.registerSourceOutput (&source, 0, "SRC@0#0", 1024.0), a);
    EXPECT_DOUBLE_EQ (matrix.getSourceRate (a), 1024.0);
    EXPECT_TRUE (matrix.isDecimatedSource (a));
}

TEST_F (ModulationMatrixTest, EditsTakeEffectOnlyAtTheUpdateStep)
{
    int changes = 0;
    // The callback counts applied batches.
    matrix.setChangeCallback ([&changes] { ++changes; });

    matrix.addConnection (a, lin, 0.5f, 0.0f);
    EXPECT_TRUE (matrix.hasQueuedEdits());
    EXPECT_FLOAT_EQ (value (lin, 2.0f), 2.0f) << "queued, not applied";
    EXPECT_FLOAT_EQ (matrix.getConnectionAmount (a, lin), 0.0f);
    EXPECT_EQ (changes, 0);

    matrix.handleAsyncUpdates();
    EXPECT_FALSE (matrix.hasQueuedEdits());
    EXPECT_EQ (changes, 1);
    // The editor reads the batch back at once ...
    EXPECT_FLOAT_EQ (matrix.getConnectionAmount (a, lin), 0.5f);
    // The editor path sees the applied batch at once: 2 + 0.5 × 1 × 10 = 7.
    EXPECT_FLOAT_EQ (matrix.getEditorModulatedParameterValue (lin, 2.0f, 0), 7.0f);
    // ... and the audio side takes it at its next block start.
    EXPECT_FLOAT_EQ (value (lin, 2.0f), 2.0f);
    // Adoption reports true only when a newer routing has been published since the last adoption.
    EXPECT_TRUE (matrix.adoptPublishedRouting());
    EXPECT_FLOAT_EQ (value (lin, 2.0f), 7.0f);
    EXPECT_FALSE (matrix.adoptPublishedRouting()) << "nothing newer published";

    // Applying with nothing queued is not a batch.
    matrix.handleAsyncUpdates();
    EXPECT_EQ (changes, 1);
}

TEST_F (ModulationMatrixTest, ABatchNobodyAppliesIsAppliedOnTheMessageThread)
{
    matrix.addConnection (a, lin, 0.5f, 0.0f);

    // The batch is left unapplied, and the message loop is pumped for up to ten seconds until the
    // matrix applies it itself.
    const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
    while (matrix.hasQueuedEdits() && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_FALSE (matrix.hasQueuedEdits());
    EXPECT_FLOAT_EQ (matrix.getConnectionAmount (a, lin), 0.5f);
}

TEST_F (ModulationMatrixTest, AddingAPairAgainReplacesIt)
{
    matrix.addConnection (a, lin, 0.3f, 0.0f);
    matrix.addConnection (a, lin, 0.7f, 0.0f);
    applyAndAdopt (matrix);

    ASSERT_EQ (matrix.copyConnectionSnapshot().size(), 1u);
    EXPECT_FLOAT_EQ (matrix.copyConnectionSnapshot()[0].amount, 0.7f);
    ASSERT_NE (matrix.getTarget (lin), nullptr);
    ASSERT_EQ (matrix.getTarget (lin)->sources.size(), 1u);
    EXPECT_FLOAT_EQ (matrix.getTarget (lin)->sources[0].amount, 0.7f);
    // Only the second amount counts: 1 + 0.7 × 1 × 10 = 8.
    EXPECT_FLOAT_EQ (value (lin, 1.0f), 8.0f);
}

TEST_F (ModulationMatrixTest, RemoveKeepsTheOffsetWhileClearResetsIt)
{
    struct Case
    {
        const char* name;
        std::function<void (ModulationMatrix&, int, int)> edit;
        size_t connectionsLeft;
        float offsetLeft;
    };

    // Each case removes a→lin differently. The b→skew connection survives the two removals (one
    // connection left) but not the full clear.
    const std::initializer_list<Case> cases {
        { "remove pair", [] (ModulationMatrix& m, int s, int t) { m.removeConnection (s, t); }, 1, 0.25f },
        { "remove source", [] (ModulationMatrix& m, int s, int) { m.removeSourceConnections (s); }, 1, 0.25f },
        { "clear all", [] (ModulationMatrix& m, int, int) { m.clearAllConnections(); }, 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Every case starts from an empty matrix, so offsets from an earlier case cannot leak into
        // it.
        matrix.clearAllConnections();
        matrix.addConnection (a, lin, 0.5f, 0.25f);
        matrix.addConnection (b, skew, 0.1f, 0.0f);
        applyAndAdopt (matrix);

        c.edit (matrix, a, lin);
        applyAndAdopt (matrix);

        EXPECT_EQ (matrix.copyConnectionSnapshot().size(), c.connectionsLeft) << c.name;
        ASSERT_NE (matrix.getTarget (lin), nullptr);
        EXPECT_TRUE (matrix.getTarget (lin)->sources.empty()) << c.name;
        EXPECT_FLOAT_EQ (matrix.getTarget (lin)->offset, c.offsetLeft) << c.name;
        // The remaining offset still moves the target: 2 + 10 x 0.25.
        EXPECT_FLOAT_EQ (value (lin, 2.0f), 2.0f + 10.0f * c.offsetLeft) << c.name;
    }
}

TEST_F (ModulationMatrixTest, ModulatedValuesFollowTheTargetsRange)
{
    struct Case
    {
        const char* name;
        int sourceValueIndex; // 0: source at 1.0, 1: source at 0.5
        float amount;
        float base;
        float expected;
    };

    // 2 + 0.5 × 10 = 7; 8 + 5 = 13 clamps to 10; 3 - 10 clamps to 0; 1 + 0.4 × 0.5 × 10 = 3.
    const std::initializer_list<Case> linearCases {
        { "linear half span", 0, 0.5f, 2.0f, 7.0f },
        { "clamped at the end", 0, 0.5f, 8.0f, 10.0f },
        { "negative amount clamps at the start", 0, -1.0f, 3.0f, 0.0f },
        { "source value scales the amount", 1, 0.4f, 1.0f, 3.0f },
    };

    for (const auto& c : linearCases)
    {
        matrix.clearAllConnections();
        matrix.addConnection (c.sourceValueIndex == 0 ? a : b, lin, c.amount, 0.0f);
        applyAndAdopt (matrix);
        EXPECT_NEAR (value (lin, c.base), c.expected, 1e-5f) << c.name;
    }

    // A skewed target moves along its normalised range: from its middle by a quarter of that range.
    const juce::NormalisableRange<float> skewRange { 20.0f, 20000.0f, 0.0f, 0.3f };
    const float middle = skewRange.convertFrom0to1 (0.5f);
    matrix.clearAllConnections();
    matrix.addConnection (a, skew, 0.25f, 0.0f);
    applyAndAdopt (matrix);
    EXPECT_NEAR (value (skew, middle), skewRange.convertFrom0to1 (0.75f), 0.05f);
    // 15000 Hz sits near 0.92 of the skewed range. Adding 0.25 passes 1, so the value clamps at
    // 20000.
    EXPECT_NEAR (value (skew, 15000.0f), 20000.0f, 1e-3f);
}

TEST_F (ModulationMatrixTest, UnmodulatedTargetReturnsTheBaseValueExactly)
{
    // Equality is exact: an unmodulated target returns its base bit for bit.
    for (const float base : { -3.0f, 0.0f, 4.2f, 55.0f })
    {
        EXPECT_EQ (value (lin, base), base);
        EXPECT_EQ (value (skew, base), base);
    }

    // Indices that are not targets give the base value, and no modulation sum.
    for (const int index : { -1, a, b, 99 })
    {
        EXPECT_EQ (value (index, 1.5f), 1.5f) << index;
        EXPECT_EQ (matrix.getModulationValue (index, 0), 0.0f) << index;
    }
}

TEST_F (ModulationMatrixTest, MutedSourcesKeepTheirOffsets)
{
    matrix.addConnection (a, lin, 0.5f, 0.1f);
    applyAndAdopt (matrix);

    // Sum = 0.5 × 1 + 0.1 offset = 0.6, so the target reads 2 + 10 × 0.6 = 8.
    EXPECT_NEAR (matrix.getModulationValue (lin, 0), 0.6f, 1e-6f);
    EXPECT_NEAR (value (lin, 2.0f), 8.0f, 1e-5f);

    matrix.setMuteBit (a, true);
    EXPECT_TRUE (matrix.isSourceMuted (a));
    // The target leaves the muted source out but keeps its own offset ...
    EXPECT_NEAR (value (lin, 2.0f), 3.0f, 1e-5f);
    // ... and the connection sum still adds the muted connection's offset.
    EXPECT_NEAR (matrix.getModulationValue (lin, 0), 0.1f, 1e-6f);

    matrix.setMuteBit (a, false);
    EXPECT_NEAR (value (lin, 2.0f), 8.0f, 1e-5f);
}

TEST_F (ModulationMatrixTest, ValuesAreReadPerSample)
{
    // ramp[i] = i / 64, so sample 31 reads 0.484 and the target 4.84.
    std::vector<float> ramp (blockSize);
    for (int i = 0; i < blockSize; ++i)
        ramp[(size_t) i] = (float) i / (float) blockSize;
    matrix.updateSourceBuffer (a, ramp.data(), blockSize, 0);

    matrix.addConnection (a, lin, 1.0f, 0.0f);
    applyAndAdopt (matrix);

    for (const int i : { 0, 1, 31, 63 })
    {
        EXPECT_NEAR (value (lin, 0.0f, i), 10.0f * ramp[(size_t) i], 1e-5f) << i;
        EXPECT_NEAR (matrix.getModulationValue (lin, i), ramp[(size_t) i], 1e-6f) << i;
    }
    // Past the buffer nothing is added.
    EXPECT_EQ (value (lin, 1.0f, blockSize), 1.0f);
    // The current value is the last sample written.
    EXPECT_EQ (matrix.getCurrentValue (a), ramp.back());
}

TEST_F (ModulationMatrixTest, BuffersNeverGrowPastThePreparedBlock)
{
    // These writes run over the buffer by length, by starting point and by count, and one of them
    // uses a negative count.
    std::vector<float> longBlock (4 * blockSize, 0.75f);
    matrix.updateSourceBuffer (a, longBlock.data(), (int) longBlock.size(), 0);
    matrix.updateSourceBuffer (a, longBlock.data(), 8, blockSize - 4);
    const float one = 0.5f;
    matrix.updateSourceBufferDecimated (a, &one, 10 * blockSize, 1, 48000.0);
    matrix.updateSourceBufferDecimated (a, &one, -1, 1, 48000.0);

    // Whatever was written, the buffer keeps the prepared 64 samples.
    EXPECT_EQ (matrix.getSourceBufferSize (a), blockSize);
    EXPECT_EQ ((*matrix.getSourceBuffer (a))[blockSize - 1], 0.75f);
}

// A source hands its block over as held runs; whether its samples are written at once (a connection
// reads them) or only when asked for, every reader must see exactly the samples a copy would give.
TEST_F (ModulationMatrixTest, HeldRunsReadExactlyAsCopiedSamples)
{
    // The expected buffer starts at 1.0 because the fixture filled source a with 1.0.
    std::vector<float> expected ((size_t) blockSize, 1.0f);
    // This mirrors the matrix's buffer. Run r covers its start up to the next start, or to
    // min(numSamples, 64), and samples past that keep their old value. For example, starts {0, 10,
    // 40} give 0.25 on 0–9, -0.5 on 10–39 and 0.75 on 40–63.
    const auto write = [this, &expected] (std::vector<int> starts, std::vector<float> values, int numSamples)
    {
        const int length = std::min (numSamples, blockSize);
        for (size_t r = 0; r < starts.size(); ++r)
        {
            const int end = r + 1 < starts.size() ? starts[r + 1] : length;
            for (int i = starts[r]; i < std::min (end, length); ++i)
                expected[(size_t) i] = values[r];
        }
        matrix.writeHeldRuns (a, starts.data(), values.data(), 1, (int) starts.size(), numSamples);
    };
    const auto bufferMatches = [this, &expected]
    {
        const auto* buffer = matrix.getSourceBuffer (a);
        // memcmp compares bits, so a -0 stored where +0 is expected fails.
        return buffer != nullptr && buffer->size() == expected.size()
               && std::memcmp (buffer->data(), expected.data(), expected.size() * sizeof (float)) == 0;
    };

    // Nothing reads the source: a block, then a shorter one that leaves the first one's tail.
    write ({ 0, 10, 40 }, { 0.25f, -0.5f, 0.75f }, blockSize);
    // A 20-sample block rewrites samples 0–19 only; samples 20–63 keep 0.75 from the previous
    // block.
    write ({ 0, 5 }, { 0.1f, 0.2f }, 20);
    // The current value is the last run's value; the display snapshot shows the first sample, 0.1.
    EXPECT_EQ (matrix.getCurrentValue (a), 0.2f);
    matrix.publishDisplaySnapshot();
    EXPECT_EQ (matrix.getDisplaySnapshot().read (a), 0.1f);
    EXPECT_TRUE (bufferMatches());

    // A connection that arrives after the block reads the block's samples.
    write ({ 0, 33 }, { 0.4f, 0.6f }, blockSize);
    matrix.addConnection (a, lin, 1.0f, 0.0f);
    applyAndAdopt (matrix);
    for (const int i : { 0, 32, 33, 63 })
        EXPECT_EQ (matrix.getModulationValue (lin, i), expected[(size_t) i]) << i;

    // Read at once: lone values, repeated or not, a -0 never taken for +0, runs past the buffer dropped.
    const std::initializer_list<std::pair<std::vector<int>, std::vector<float>>> blocks {
        { { 0 }, { 0.4f } },  { { 0 }, { 0.4f } },           { { 0, 20, 40 }, { 0.4f, 0.4f, 0.4f } },
        { { 0 }, { -0.0f } }, { { 0 }, { 0.0f } },           { { 0, 8 }, { 0.0f, 0.9f } },
        { { 0 }, { 0.0f } },  { { 0, 70 }, { 0.7f, 0.8f } },
    };
    for (const auto& [starts, values] : blocks)
    {
        // Most blocks span 64 samples. The block with a run at 70 spans 128 samples, so that run
        // lies past the buffer and only its 0.7 run is stored.
        write (starts, values, starts.back() < blockSize ? blockSize : 2 * blockSize);
        ASSERT_TRUE (bufferMatches()) << values.front();
        EXPECT_EQ (matrix.getModulationValue (lin, blockSize - 1), expected.back());
    }
    // 0.8 comes from the run that started at sample 70, outside the buffer.
    EXPECT_EQ (matrix.getCurrentValue (a), 0.8f) << "the last sample handed over, even past the buffer";
}

TEST_F (ModulationMatrixTest, InvalidOrNonFiniteConnectionsAreNotQueued)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        int source;
        int target;
        float amount;
        float offset;
    };

    // The rejected cases are negative, out-of-range or non-target indices (2→3 routes a into b),
    // and NaN or infinite amounts and offsets.
    for (const auto& c : std::initializer_list<Case> { { -1, 0, 0.5f, 0.0f },
                                                       { 2, -1, 0.5f, 0.0f },
                                                       { 99, 0, 0.5f, 0.0f },
                                                       { 2, 99, 0.5f, 0.0f },
                                                       { 2, 3, 0.5f, 0.0f },
                                                       { 2, 0, nan, 0.0f },
                                                       { 2, 0, inf, 0.0f },
                                                       { 2, 0, 0.5f, -inf },
                                                       { 2, 0, 0.5f, nan } })
    {
        matrix.addConnection (c.source, c.target, c.amount, c.offset);
        EXPECT_FALSE (matrix.hasQueuedEdits()) << c.source << " " << c.target << " " << c.amount << " " << c.offset;
    }
}

TEST_F (ModulationMatrixTest, NonFiniteSourceSamplesNeverReachTheDsp)
{
    matrix.addConnection (a, lin, 0.5f, 0.0f);
    applyAndAdopt (matrix);
    fillSource (matrix, a, std::numeric_limits<float>::quiet_NaN());

    // source a is NaN, yet the result stays finite and inside the target's 0 to 10 range.
    const float v = value (lin, 5.0f);
    EXPECT_TRUE (std::isfinite (v));
    EXPECT_GE (v, 0.0f);
    EXPECT_LE (v, 10.0f);
}

TEST_F (ModulationMatrixTest, ConnectionCapacityGrowsInStepsOfFifty)
{
    SharedDataObject shared;
    // Pending messages can be counted because the logger is never started.
    ThreadSafeLogger logger; // not started: its messages stay pending
    shared.logger = &logger;
    ModulationMatrix big;
    big.setSharedData (&shared);

    std::vector<int> targets;
    // Sixty targets take indices 0–59, so the source output s becomes 60.
    for (int i = 0; i < 60; ++i)
    {
        big.registerTarget ("T" + juce::String (i) + "@0", { 0.0f, 1.0f });
        targets.push_back (i);
    }
    const int s = big.registerSourceOutput (&source, 0, "SRC@0#0", 512.0);

    big.addConnection (s, targets[0], 0.1f, 0.0f);
    big.handleAsyncUpdates();
    // The first connection reserves room for 50.
    EXPECT_EQ (big.getConnectionCapacity(), 50u);
    // One reservation line and one "Added connection" line.
    EXPECT_EQ (logger.getNumPendingMessages(), 2u);

    // 49 more connections bring the total to exactly 50, which still fits.
    for (int i = 1; i < 50; ++i)
        big.addConnection (s, targets[(size_t) i], 0.1f, 0.0f);
    big.handleAsyncUpdates();
    EXPECT_EQ (big.getConnectionCapacity(), 50u);

    // The 51st connection grows the capacity by one more step of fifty, to 100.
    big.addConnection (s, targets[50], 0.1f, 0.0f);
    big.handleAsyncUpdates();
    EXPECT_EQ (big.getConnectionCapacity(), 100u);
    EXPECT_EQ (big.copyConnectionSnapshot().size(), 51u);
}

TEST_F (ModulationMatrixTest, SnapshotRefreshIsSkippedWhileTheEditorHoldsItsLock)
{
    int changes = 0;
    matrix.setChangeCallback ([&changes] { ++changes; });

    std::atomic<bool> locked { false };
    std::atomic<bool> release { false };
    // The editor thread holds the snapshot lock until released, or for about five seconds at most.
    std::thread editor (
        [&]
        {
            const juce::ScopedLock hold (matrix.snapshotLock);
            locked = true;
            for (int i = 0; i < 5000 && !release; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    // The batch below must be applied while the lock is held, so the test waits until the thread
    // has taken it.
    for (int i = 0; i < 5000 && !locked; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (locked);

    matrix.addConnection (a, lin, 0.5f, 0.0f);
    applyAndAdopt (matrix);
    EXPECT_EQ (changes, 1) << "the callback runs whether or not the snapshot was refreshed";
    EXPECT_FLOAT_EQ (value (lin, 2.0f), 7.0f) << "the audio side has the batch";

    release = true;
    editor.join();
    // The snapshot is still empty after the lock is released, which shows the refresh was skipped
    // rather than delayed.
    EXPECT_TRUE (matrix.copyConnectionSnapshot().empty()) << "the refresh was skipped, not waited for";

    // The next applied batch brings the snapshot up to date.
    matrix.addConnection (b, skew, 0.2f, 0.0f);
    matrix.handleAsyncUpdates();
    EXPECT_EQ (matrix.copyConnectionSnapshot().size(), 2u);
    EXPECT_FLOAT_EQ (matrix.getConnectionAmount (a, lin), 0.5f);
}

TEST_F (ModulationMatrixTest, StatsCountTheSnapshot)
{
    matrix.addConnection (a, lin, 0.5f, 0.0f);
    matrix.addConnection (a, skew, 0.5f, 0.0f);
    matrix.handleAsyncUpdates();

    const auto stats = matrix.getModulationStats();
    // Two connections on two targets, both active. Both outputs are counted as sources, but only a
    // is connected.
    EXPECT_EQ (stats.totalConnections, 2);
    EXPECT_EQ (stats.totalTargets, 2);
    EXPECT_EQ (stats.activeTargets, 2);
    EXPECT_EQ (stats.totalSources, 2);
    EXPECT_EQ (stats.activeSources, 1);
}

// ---------------------------------------------------------------------------------------------------------------------
// Saved connections

juce::ValueTree connectionTree (std::initializer_list<std::tuple<const char*, const char*, juce::var, juce::var>> rows)
{
    // Builds a saved-connection tree. A void amount or offset leaves that property out altogether.
    juce::ValueTree tree ("MODULATION_CONNECTIONS");
    for (const auto& [sourceId, targetId, amount, offset] : rows)
    {
        juce::ValueTree c ("CONNECTION");
        c.setProperty ("sourceId", sourceId, nullptr);
        c.setProperty ("targetId", targetId, nullptr);
        if (!amount.isVoid())
            c.setProperty ("amount", amount, nullptr);
        if (!offset.isVoid())
            c.setProperty ("offset", offset, nullptr);
        tree.appendChild (c, nullptr);
    }
    return tree;
}

class VoiceMatrixLoadTest : public ::testing::Test
{
protected:
    // A matrix for voice 3 whose outputs are output 6 of the MPE source and output 1 of the second
    // LFO.
    VoiceMatrixLoadTest()
    {
        matrix.registerTarget ("LADDER_RES@3", { 0.0f, 1.0f });
        matrix.registerTarget ("VPS_SPREAD_@3", { 0.0f, 1.0f });
        matrix.registerSourceOutput (&mpe, 6, "MPE@3#6", 512.0);
        matrix.registerSourceOutput (&lfo, 1, "MLFO2@3#1", 512.0);
        matrix.prepare (32, 44100.0);
    }

    int index (const char* id) const { return matrix.getIndex (id); }

    modtest::SteppingSource mpe { "MPE@3", 7 };
    modtest::SteppingSource lfo { "MLFO2@3", 2 };
    ModulationMatrix matrix;
};

TEST_F (VoiceMatrixLoadTest, SavedConnectionsAreTranslatedToTheMatrixVoice)
{
    // The rows are saved for voice 0 and land on voice 3. Of the nine rows only the first, second
    // and last load. The last keeps its amount of 5.0, and its missing offset loads as 0.
    matrix.loadConnectionsTree (connectionTree ({
        { "MPE@0#6", "VPS_SPREAD_@0", 0.712, 0.0 },
        { "MLFO2@0#1", "LADDER_RES@0", -0.3, 0.1 },
        { "MLFO2@0#1", "CONTOUR_AMOUNT@0", 0.5, 0.0 }, // not a target here
        { "PIM2@0#0", "LADDER_RES@0", 0.5, 0.0 }, // not a source here
        { "MPE@0#6", "LADDER_RES@0", 1e30, 0.0 },
        { "MPE@0#6", "LADDER_RES@0", -1e31, 0.0 },
        { "MPE@0#6", "LADDER_RES@0", 0.5, std::numeric_limits<double>::quiet_NaN() },
        { "MPE@0#6", "LADDER_RES@0", std::numeric_limits<double>::infinity(), 0.0 },
        { "MLFO2@0#1", "VPS_SPREAD_@0", 5.0, juce::var() },
    }));
    matrix.handleAsyncUpdates();

    const auto snapshot = matrix.copyConnectionSnapshot();
    ASSERT_EQ (snapshot.size(), 3u);
    EXPECT_EQ (snapshot[0].sourceIndex, index ("MPE@3#6"));
    EXPECT_EQ (snapshot[0].targetIndex, index ("VPS_SPREAD_@3"));
    EXPECT_FLOAT_EQ (snapshot[0].amount, 0.712f);
    EXPECT_EQ (snapshot[1].sourceIndex, index ("MLFO2@3#1"));
    EXPECT_FLOAT_EQ (snapshot[1].amount, -0.3f);
    EXPECT_FLOAT_EQ (snapshot[1].offset, 0.1f);
    EXPECT_FLOAT_EQ (snapshot[2].amount, 5.0f);
    EXPECT_FLOAT_EQ (snapshot[2].offset, 0.0f);
}

TEST_F (VoiceMatrixLoadTest, RepeatedPairsLoadTwiceButFeedTheTargetOnce)
{
    // Both rows of the same pair stay in the snapshot, but the target keeps a single source with
    // the later amount and offset.
    matrix.loadConnectionsTree (connectionTree ({
        { "MPE@0#6", "LADDER_RES@0", 0.2, 0.0 },
        { "MPE@0#6", "LADDER_RES@0", 0.6, 0.05 },
    }));
    applyAndAdopt (matrix);

    EXPECT_EQ (matrix.copyConnectionSnapshot().size(), 2u);
    const auto* target = matrix.getTarget (index ("LADDER_RES@3"));
    ASSERT_NE (target, nullptr);
    ASSERT_EQ (target->sources.size(), 1u);
    EXPECT_FLOAT_EQ (target->sources[0].amount, 0.6f);
    EXPECT_FLOAT_EQ (target->offset, 0.05f);
}

TEST_F (VoiceMatrixLoadTest, OnlyAConnectionsTreeReplacesTheConnections)
{
    matrix.addConnection (index ("MPE@3#6"), index ("LADDER_RES@3"), 0.4f, 0.0f);
    matrix.handleAsyncUpdates();

    // A tree of another type is ignored: nothing is queued and the existing connection stays.
    matrix.loadConnectionsTree (juce::ValueTree ("MODULATION_SYSTEM"));
    EXPECT_FALSE (matrix.hasQueuedEdits());
    EXPECT_EQ (matrix.copyConnectionSnapshot().size(), 1u);

    // An empty list is still a replacement, and it overrides edits queued before it.
    matrix.addConnection (index ("MLFO2@3#1"), index ("LADDER_RES@3"), 0.4f, 0.0f);
    // The empty connections tree replaces everything, including the MLFO2 edit queued just before
    // it.
    matrix.loadConnectionsTree (juce::ValueTree ("MODULATION_CONNECTIONS"));
    applyAndAdopt (matrix);
    EXPECT_TRUE (matrix.copyConnectionSnapshot().empty());
    EXPECT_TRUE (matrix.getTarget (index ("LADDER_RES@3"))->sources.empty());
}

TEST (ModulationMatrixIds, TranslateParameterIdToVoice)
{
    const ModulationMatrix matrix;
    // Per the cases, the digits after the first '@' are replaced up to '#', the next '@' or the
    // end. An empty voice is filled in, an id without '@' stays unchanged, and a voice of -1 is
    // written as it is.
    const std::initializer_list<std::tuple<const char*, int, const char*>> cases {
        { "LADDER_FREQ@0", 3, "LADDER_FREQ@3" },
        { "MLFO1@0#1", 5, "MLFO1@5#1" },
        { "X@#2", 1, "X@1#2" },
        { "VEKSC_CLIP_@12", 7, "VEKSC_CLIP_@7" },
        { "NO_VOICE", 4, "NO_VOICE" },
        { "MPE@0#6", -1, "MPE@-1#6" },
        { "A@1@2", 9, "A@9@2" },
    };

    for (const auto& [id, voice, expected] : cases)
        EXPECT_EQ (matrix.translateParameterIdToVoice (id, voice), expected) << id;
}
} // namespace

namespace
{
// Two sources feed one target at half strength each; every block both carry the same value, 0.1 or
// 0.3 in turn, so a display value from one block is 0.1 or 0.3 and a mix of two blocks is 0.2.
struct DisplayRig
{
    DisplayRig()
    {
        matrix.registerTarget ("LIN@0", { 0.0f, 1.0f });
        // Rate 0.0 here, unlike the 512 used elsewhere.
        a = matrix.registerSourceOutput (&source, 0, "SRC@0#0", 0.0);
        b = matrix.registerSourceOutput (&source, 1, "SRC@0#1", 0.0);
        matrix.prepare (blockSize, 48000.0);
        // Two half-strength connections into a 0 to 1 target, so the target moves by exactly the
        // value both sources carry.
        matrix.addConnection (a, 0, 0.5f, 0.0f);
        matrix.addConnection (b, 0, 0.5f, 0.0f);
        matrix.handleAsyncUpdates();
        // The routing is adopted so that audio-side and display reads see both connections from
        // the first block.
        matrix.adoptPublishedRouting();
    }

    void writeBlock (float value, bool publish)
    {
        std::vector<float> samples ((size_t) blockSize, value);
        matrix.updateSourceBuffer (a, samples.data(), blockSize, 0);
        matrix.updateSourceBuffer (b, samples.data(), blockSize, 0);
        if (publish)
            matrix.publishDisplaySnapshot();
    }

    // Zero is accepted too, as the reading before any block has been published.
    static bool isOneBlock (float v) { return v == 0.0f || std::abs (v - 0.1f) < 1e-6f || std::abs (v - 0.3f) < 1e-6f; }

    modtest::SteppingSource source { "SRC@0", 2 };
    ModulationMatrix matrix;
    int a = -1;
    int b = -1;
};
} // namespace

TEST (ModulationMatrixDisplay, TheEditorSeesABlockOnlyOnceItIsPublished)
{
    DisplayRig rig;
    rig.writeBlock (0.3f, true);
    // 0.5 × 0.3 + 0.5 × 0.3 = 0.3 on both the editor path and the render-thread path.
    EXPECT_NEAR (rig.matrix.getEditorModulatedParameterValue (0, 0.0f, 0), 0.3f, 1e-6f);
    EXPECT_NEAR (rig.matrix.getDisplayedModulatedValue (0, 0.0f), 0.3f, 1e-6f);

    // Written but not yet published: the displays keep the last block.
    rig.writeBlock (0.1f, false);
    EXPECT_NEAR (rig.matrix.getEditorModulatedParameterValue (0, 0.0f, 0), 0.3f, 1e-6f);
    EXPECT_NEAR (rig.matrix.getDisplayedModulatedValue (0, 0.0f), 0.3f, 1e-6f);

    // An applied edit shows at once on the editor path; the render-thread path follows with the block.
    rig.matrix.removeConnection (rig.b, 0);
    rig.matrix.handleAsyncUpdates();
    // The editor applies the edit to the last published block: 0.5 × 0.3 = 0.15. The render-thread
    // path still shows 0.3.
    EXPECT_NEAR (rig.matrix.getEditorModulatedParameterValue (0, 0.0f, 0), 0.15f, 1e-6f);
    EXPECT_NEAR (rig.matrix.getDisplayedModulatedValue (0, 0.0f), 0.3f, 1e-6f);
    rig.matrix.adoptPublishedRouting();
    rig.matrix.publishDisplaySnapshot();
    // Publishing after adoption shows the 0.1 block through the one remaining connection: 0.5 ×
    // 0.1 = 0.05.
    EXPECT_NEAR (rig.matrix.getDisplayedModulatedValue (0, 0.0f), 0.05f, 1e-6f);

    // Not a target: the base value.
    EXPECT_EQ (rig.matrix.getDisplayedModulatedValue (rig.a, 0.4f), 0.4f);
    EXPECT_EQ (rig.matrix.getDisplayedModulatedValue (99, 0.4f), 0.4f);
}

// Blocks between routing changes republish only what can move (sources and targets with sources);
// what they skip must still read right after the routing changes either way.
TEST (ModulationMatrixDisplay, EveryBlockShowsItsSourcesAndTheRoutingInForce)
{
    DisplayRig rig;
    const auto& snapshot = rig.matrix.getDisplaySnapshot();
    const auto reroute = [&rig] (const std::function<void()>& edit)
    {
        edit();
        applyAndAdopt (rig.matrix);
    };

    struct Step
    {
        std::function<void()> edit;
        float sourceValue;
        float expectedDisplay; // of target 0 at base 0.25
    };
    // At base 0.25: both connections add the source value (0.25 + 0.3 = 0.55); none adds nothing;
    // a alone adds half (0.25 + 0.05 = 0.3, then 0.25 + 0.15 = 0.4).
    const std::vector<Step> steps {
        { nullptr, 0.3f, 0.55f }, { [&rig] { rig.matrix.clearAllConnections(); }, 0.1f, 0.25f },
        { nullptr, 0.3f, 0.25f }, { [&rig] { rig.matrix.addConnection (rig.a, 0, 0.5f, 0.0f); }, 0.1f, 0.3f },
        { nullptr, 0.3f, 0.4f },  { [&rig] { rig.matrix.removeConnection (rig.a, 0); }, 0.1f, 0.25f },
    };

    for (size_t n = 0; n < steps.size(); ++n)
    {
        if (steps[n].edit)
            reroute (steps[n].edit);
        rig.writeBlock (steps[n].sourceValue, true);
        // Source values must update every block, whether or not the routing changed.
        EXPECT_EQ (snapshot.read (rig.a), steps[n].sourceValue) << "step " << n;
        EXPECT_EQ (snapshot.read (rig.b), steps[n].sourceValue) << "step " << n;
        EXPECT_NEAR (rig.matrix.getDisplayedModulatedValue (0, 0.25f), steps[n].expectedDisplay, 1e-6f) << "step " << n;
    }
}

TEST (ModulationMatrixDisplay, ReadersOnOtherThreadsAlwaysSeeOneWholeBlock)
{
    DisplayRig rig;
    std::atomic<bool> stop { false };

    std::thread audio (
        [&]
        {
            // The writer alternates 0.1 and 0.3 and publishes every block until told to stop.
            for (int block = 0; !stop.load(); ++block)
                rig.writeBlock (block % 2 == 0 ? 0.1f : 0.3f, true);
        });

    std::atomic<int> mixed { 0 };
    // Each reader takes 5000 values. Any value other than 0, 0.1 or 0.3 combines two blocks and is
    // counted as mixed.
    auto reader = [&] (bool renderThread)
    {
        for (int n = 0; n < 5000; ++n)
        {
            const float v = renderThread ? rig.matrix.getDisplayedModulatedValue (0, 0.0f)
                                         : rig.matrix.getEditorModulatedParameterValue (0, 0.0f, 0);
            if (!DisplayRig::isOneBlock (v))
                ++mixed;
        }
    };

    std::thread messageThread (reader, false);
    std::thread renderThread (reader, true);
    messageThread.join();
    renderThread.join();
    // The writer stops only after both readers finish, so every read overlaps live publishing.
    stop = true;
    audio.join();

    EXPECT_EQ (mixed.load(), 0);
}

/*
 * Races one audio thread, which renders two voice contexts and reads every modulated value,
 * against threads that edit the voice matrices through queued batches and read stats and
 * snapshots. Atomic counters collect blocks, batches and any torn batch or out-of-range value.
 * Once stopped and joined, each matrix is flushed and rendered once more, and its editor snapshot
 * must match the audio-side connections entry by entry.
 */
#include "modulation/ModulationContext.h"
#include "modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr int numTargets = 20;
// Every batch ends with exactly this many connections, and the audio thread's torn-batch check
// relies on that count.
constexpr int connectionsPerBatch = 10;
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

struct StressVoice
{
    explicit StressVoice (int voice)
        : context ("voice_" + juce::String (voice), voice)
    {
        for (int t = 0; t < numTargets; ++t)
            context.getMatrix()->registerTarget ("P" + juce::String (t) + "@" + juce::String (voice), { 0.0f, 1.0f });

        for (const auto* base : { "MLFO1", "MLFO2", "DSLOPE1" })
            context.addModulator (
                std::make_unique<modtest::SteppingSource> (base + juce::String ("@") + juce::String (voice), 2));

        context.prepare (blockSize, sampleRate);
        // Sources are indexed after the twenty targets. Three modulators with two outputs each
        // give indices 20..25, which is the range the editor draws with nextInt (6).
        firstSource = numTargets;
    }

    VoiceModulationContext context;
    int firstSource = 0;
};

// Builds ten connections of one amount, from MLFO2@0 outputs 0 and 1 in turn to targets P0..P9,
// shaped like a saved connection list.
juce::ValueTree savedBatch (float amount)
{
    juce::ValueTree tree ("MODULATION_CONNECTIONS");
    for (int k = 0; k < connectionsPerBatch; ++k)
    {
        juce::ValueTree c ("CONNECTION");
        c.setProperty ("sourceId", "MLFO2@0#" + juce::String (k % 2), nullptr);
        c.setProperty ("targetId", "P" + juce::String (k) + "@0", nullptr);
        c.setProperty ("amount", amount, nullptr);
        c.setProperty ("offset", 0.0, nullptr);
        tree.appendChild (c, nullptr);
    }
    return tree;
}

// Edits and reads from three threads while another renders blocks and reads every target at every
// sample. Each batch leaves exactly ten connections of one amount, so a half-applied batch would show
// as a routing with another count or mixed amounts.
TEST (ModulationStress, EditsWhileTheAudioThreadReads)
{
    std::vector<std::unique_ptr<StressVoice>> voices;
    for (int v = 0; v < 2; ++v)
        voices.push_back (std::make_unique<StressVoice> (v));

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> tornBatches { 0 };
    std::atomic<int> badValues { 0 };
    std::atomic<int> batches { 0 };

    std::thread audio (
        [&]
        {
            while (!stop.load())
            {
                for (auto& voice : voices)
                {
                    voice->context.processLocalModulatorsOnly (blockSize, sampleRate);

                    const auto& connections = voice->context.getMatrix()->getConnections();
                    if (!connections.empty())
                    {
                        // A batch counts as whole only with exactly ten connections that all share
                        // the first one's amount.
                        const bool whole =
                            connections.size() == (size_t) connectionsPerBatch
                            && std::all_of (connections.begin(),
                                            connections.end(),
                                            [&] (const auto& c) { return c.amount == connections.front().amount; });
                        if (!whole)
                            ++tornBatches;
                    }

                    for (int i = 0; i < blockSize; ++i)
                        for (int t = 0; t < numTargets; ++t)
                        {
                            const float v = voice->context.getModulatedParameterValue (t, 0.5f, i);
                            // Written as a negation so that NaN, which fails both comparisons,
                            // also counts as bad.
                            if (!(v >= 0.0f && v <= 1.0f))
                                ++badValues;
                        }

                    // Probes the raw modulation value and the delayed-parameter path, which the
                    // per-sample loop does not touch.
                    if (!std::isfinite (voice->context.getModulationValue (0, blockSize - 1))
                        || !std::isfinite (voice->context.getDelayedModulatedParameterValue (1, 0.5f)))
                        ++badValues;
                }
                ++blocks;
            }
        });

    // Voice 0: one thread queues a batch of eleven edits and applies it.
    std::thread editor (
        [&]
        {
            juce::Random random (1);
            auto& voice = *voices[0];
            auto& matrix = *voice.context.getMatrix();
            while (!stop.load())
            {
                // Each batch gets one amount in [-1, 1), so connections from a mixed batch would
                // show different amounts.
                const float amount = random.nextFloat() * 2.0f - 1.0f;
                matrix.clearAllConnections();
                for (int k = 0; k < connectionsPerBatch; ++k)
                    matrix.addConnection (voice.firstSource + random.nextInt (6), k, amount, 0.0f);
                matrix.handleAsyncUpdates();
                // The mute bit and the amount read fall outside the batch and change neither its
                // count nor its amounts.
                matrix.setMuteBit (voice.firstSource + random.nextInt (6), random.nextBool());
                juce::ignoreUnused (matrix.getConnectionAmount (voice.firstSource, 0));
                ++batches;
            }
        });

    // Voice 1: one thread queues whole saved lists (one edit each) while two threads apply them.
    std::thread loader (
        [&]
        {
            juce::Random random (2);
            auto& matrix = *voices[1]->context.getMatrix();
            while (!stop.load())
            {
                // Each saved list replaces voice 1's connections as one edit. The reader thread
                // also applies it, so two threads apply the same queue.
                matrix.loadConnectionsTree (savedBatch (random.nextFloat()));
                matrix.handleAsyncUpdates();
                ++batches;
            }
        });

    std::thread reader (
        [&]
        {
            while (!stop.load())
            {
                for (auto& voice : voices)
                {
                    auto& matrix = *voice->context.getMatrix();
                    juce::ignoreUnused (matrix.getModulationStats());
                    juce::ignoreUnused (matrix.getEditorModulatedParameterValue (0, 0.5f, 0));
                    juce::ignoreUnused (matrix.copyConnectionSnapshot());
                }
                voices[1]->context.getMatrix()->handleAsyncUpdates();
                // The short sleep keeps the reader from starving the other threads.
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    // The threads race for a second and a half and until each side has done some work: a loaded machine
    // only makes the race longer.
    const auto started = std::chrono::steady_clock::now();
    const auto raced = [&started] (std::chrono::milliseconds length)
    { return std::chrono::steady_clock::now() - started >= length; };
    // Waits at most 60 s. Before then it keeps going until 1.5 s have passed and both the block
    // and batch counters exceed ten.
    while (!raced (std::chrono::seconds (60))
           && (!raced (std::chrono::milliseconds (1500)) || blocks.load() <= 10 || batches.load() <= 10))
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    // All threads are joined before any check, so the counters are final and no thread is still
    // editing.
    stop = true;
    audio.join();
    editor.join();
    loader.join();
    reader.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (batches.load(), 10);
    EXPECT_EQ (tornBatches.load(), 0);
    EXPECT_EQ (badValues.load(), 0);

    // Once both sides are quiet, the audio side holds exactly what the editor's snapshot shows.
    for (auto& voice : voices)
    {
        auto& matrix = *voice->context.getMatrix();
        // Applies any queued edits, then renders one block so the audio side picks them up before
        // the comparison.
        matrix.handleAsyncUpdates();
        voice->context.processLocalModulatorsOnly (blockSize, sampleRate);
        const auto snapshot = matrix.copyConnectionSnapshot();
        ASSERT_EQ (snapshot.size(), matrix.getConnections().size());
        for (size_t i = 0; i < snapshot.size(); ++i)
            EXPECT_EQ (snapshot[i].amount, matrix.getConnections()[i].amount);
    }
}
} // namespace

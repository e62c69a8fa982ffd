/*
 * Renders one held note through the built bundle and judges it as a listener would, at every pair
 * of four sample rates and four block sizes, with two instances in one process, and again after
 * one of them is destroyed. It also reads the latency the plug-in reports at six rates, and runs
 * the host harness three times to check that a process creating an instance and leaving at once
 * exits with status zero. loadInstance keeps only the instance and records the loader's error as a
 * non-fatal failure.
 */
#include "processor/AudioAnalysis.h"
#include "vekhost/PluginHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
constexpr double noteOnSeconds = 0.2;
constexpr double noteOffSeconds = 0.9;
constexpr double tailSeconds = 1.4;
constexpr int noteNumber = 57; // A3
constexpr double noteFrequency = 220.0;
// 1.0e-5 is -100 dBFS.
constexpr float silence = 1.0e-5f;

std::unique_ptr<juce::AudioPluginInstance> loadInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = vekhost::loadPlugin (juce::File (VEK_VST3_BUNDLE), sampleRate, blockSize, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return std::move (plugin.instance);
}

juce::MidiMessageSequence oneNote()
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::noteOn (1, noteNumber, 0.8f), noteOnSeconds);
    sequence.addEvent (juce::MidiMessage::noteOff (1, noteNumber), noteOffSeconds);
    sequence.updateMatchedPairs();
    return sequence;
}

// What a listener would check of one rendered note: nothing before it, sound at its pitch while it
// is held, and silence once the release has passed.
void expectOneCleanNote (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    ASSERT_TRUE (audioanalysis::allFinite (audio));

    // At 44100 Hz the note-on falls on sample 8820 and the note-off on 39690; the onset must lie
    // from 8820 up to 9260, within 441 samples (10 ms).
    const auto noteOn = juce::roundToInt (noteOnSeconds * sampleRate);
    const auto noteOff = juce::roundToInt (noteOffSeconds * sampleRate);
    const auto onset = audioanalysis::firstSampleAbove (audio, 0.0f);
    ASSERT_GE (onset, noteOn) << "sound before the note-on sample";
    EXPECT_LT (onset, noteOn + (int) (0.01 * sampleRate));

    // The held peak must be audible and stay below full scale.
    const auto held = audioanalysis::peakBetween (audio, noteOn, noteOff);
    EXPECT_GT (held, 0.05f);
    EXPECT_LT (held, 1.0f);

    // The pitch is measured over a 0.1 s window that starts 0.3 s after the note-on, past the
    // attack: at 48000 Hz, 4800 samples from sample 24000. The allowed error is 0.5 %, that is 1.1
    // Hz at 220 Hz.
    const auto pitch = audioanalysis::estimatePitch (
        audio, sampleRate, noteFrequency, noteOn + (int) (0.3 * sampleRate), (int) (0.1 * sampleRate));
    EXPECT_NEAR (pitch.frequency, noteFrequency, noteFrequency * 0.005);
    EXPECT_GT (pitch.correlation, 0.8);

    // The silence check starts one second after the note-off, at 48000 Hz sample 91200, and runs
    // to the end of the rendered audio.
    const auto tailStart = noteOff + (int) (1.0 * sampleRate);
    EXPECT_LT (audioanalysis::peakBetween (audio, tailStart, audio.getNumSamples()), silence)
        << "sound after the release tail";
}
} // namespace

TEST (ProcessorPlayback, PlaysTheFactorySoundAtEveryRateAndBlockSize)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto block : { 1, 37, 512, 4096 })
        {
            // SCOPED_TRACE labels every failure with the rate and block size, since one test
            // covers all sixteen pairs.
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            auto instance = loadInstance (rate, block);
            ASSERT_NE (instance, nullptr);

            const auto result = vekhost::render (*instance, oneNote(), rate, block, tailSeconds);
            ASSERT_EQ (result.audio.getNumChannels(), 2);
            expectOneCleanNote (result.audio, rate);
        }
    }
}

TEST (ProcessorPlayback, ReportsTheLatencyOfItsOversamplingStages)
{
    std::map<double, int> latency;
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        auto instance = loadInstance (rate, 512);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (rate, 512);
        // The plug-in announces a changed latency through the host's message thread, as VST3 does.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        // The latency is read only after the dispatch loop has delivered any change announced
        // during prepareToPlay.
        latency[rate] = instance->getLatencySamples();
        instance->releaseResources();
    }

    // With the default settings: two 2x stages up to 50 kHz, one up to 100 kHz, none above.
    EXPECT_EQ (latency[44100.0], latency[48000.0]);
    EXPECT_EQ (latency[88200.0], latency[96000.0]);
    EXPECT_GT (latency[96000.0], 0);
    EXPECT_GT (latency[48000.0], latency[96000.0]);
    EXPECT_EQ (latency[176400.0], 0);
    EXPECT_EQ (latency[192000.0], 0);
}

TEST (ProcessorPlayback, SecondInstanceInTheSameProcessPlaysTheFactorySoundToo)
{
    auto first = loadInstance (48000.0, 256);
    auto second = loadInstance (48000.0, 256);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Both instances exist before either renders, so each note is played while the other instance
    // is alive.
    for (auto* instance : { first.get(), second.get() })
        expectOneCleanNote (vekhost::render (*instance, oneNote(), 48000.0, 256, tailSeconds).audio, 48000.0);

    // Destroying the first instance must leave the second playing the same clean note.
    first.reset();
    expectOneCleanNote (vekhost::render (*second, oneNote(), 48000.0, 256, tailSeconds).audio, 48000.0);
}

TEST (ProcessorPlayback, HostThatUnloadsRightAfterCreatingAnInstanceExitsCleanly)
{
    // Each run creates one instance and leaves at once, unloading the module at exit.
    for (int run = 0; run < 3; ++run)
    {
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (juce::StringArray { VEK_HOST_EXECUTABLE, "info", VEK_VST3_BUNDLE }));
        const auto output = process.readAllProcessOutput();
        // A process that does not finish in 60 seconds stops the loop through this assertion.
        ASSERT_TRUE (process.waitForProcessToFinish (60000));
        EXPECT_EQ (process.getExitCode(), 0u) << output;
    }
}

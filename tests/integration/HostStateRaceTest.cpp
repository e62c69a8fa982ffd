#include "integration/HostSession.h"
#include "processor/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace hostsession;

// A host that plays on its audio thread while its own UI thread moves parameters and saves and
// restores the plug-in's state without pause, as a host does when it autosaves or when the user flips
// between project versions. The plug-in's own JUCE message thread runs throughout: with no editor open,
// a JUCE plug-in on Linux services its messages on a thread of its own, which is a different thread
// from the host's. The test passes when the plug-in neither crashes nor plays anything that is not a
// number for the whole run.
//
// The run lasts VEK_STATE_RACE_SECONDS seconds (20 unless set): without serialised host calls the
// plug-in crashed well within that time, in the undo manager under its message thread's flush.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr juce::int64 seed = 0x57a7e2ace;

double raceSeconds()
{
    if (const auto* text = std::getenv ("VEK_STATE_RACE_SECONDS"))
        if (const auto seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return 20.0;
}

// Plays blocks without pause, a chord that changes every few blocks, with some parameters automated
// block by block, until told to stop.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& pluginInstance, std::vector<juce::AudioProcessorParameter*> automatedOnes)
        : instance (pluginInstance)
        , automated (std::move (automatedOnes))
        , thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        keepPlaying = false;
        if (thread.joinable())
            thread.join();
    }

    int blocksPlayed() const { return blocks.load(); }
    bool everythingWasFinite() const { return finite.load(); }

private:
    void run()
    {
        const auto channels = std::max (1, instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        int note = 48;

        while (keepPlaying)
        {
            midi.clear();
            if (blocks % 16 == 0)
            {
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                note = 48 + (note - 47) % 24;
                for (const auto offset : { 0, 7, 12 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note + offset, 0.8f), 1);
            }

            const auto sweep = (float) (blocks % 64) / 63.0f;
            for (size_t i = 0; i < automated.size(); ++i)
                automated[i]->setValue (i % 2 == 0 ? sweep : 1.0f - sweep);

            buffer.clear();
            instance.processBlock (buffer, midi);
            if (!audioanalysis::allFinite (buffer))
                finite = false;
            ++blocks;
        }
    }

    juce::AudioPluginInstance& instance;
    const std::vector<juce::AudioProcessorParameter*> automated;
    std::atomic<bool> keepPlaying { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};
} // namespace

TEST (HostStateRace, SavingAndRestoringWhileParametersMoveAndTheAudioPlays)
{
    SCOPED_TRACE ("random seed " + juce::String::toHexString (seed));
    juce::Random random (seed);

    auto instance = loadInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);

    const auto parameters = ownParameters (*instance);
    ASSERT_FALSE (parameters.empty());

    // Two states to flip between, so that every restore really changes the parameters.
    const auto first = hostState (*instance);
    randomise (parameters, random);
    const auto second = hostState (*instance);

    // A small project of its own, as from a session that touched a single control: restoring it costs
    // the plug-in little, so that the host can flip states many times a second.
    juce::XmlElement small ("PARAMETERS");
    small.setAttribute ("presetName", "Small");
    small.setAttribute ("Version", "1.2.6.4");
    auto* cutoff = small.createNewChildElement ("PARAM");
    cutoff->setAttribute ("id", "LADDER_FREQ");
    cutoff->setAttribute ("value", 500.0);
    const auto smallState = hostStateCarrying (pluginBlockFor (small));

    instance->prepareToPlay (rate, blockSize);

    // Host automation: the continuous parameters, which the plug-in's message thread then writes into
    // its parameter tree, through the undo manager, every few milliseconds.
    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* parameter : parameters)
        if (parameter->getNumSteps() == juce::AudioProcessor::getDefaultNumParameterSteps() && automated.size() < 64)
            automated.push_back (parameter);
    AudioThread audio (*instance, automated);

    const auto seconds = raceSeconds();
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    int rounds = 0;

    // The race also goes on until the audio thread has played, however late a loaded machine starts it.
    const auto giveUp = end + 60000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end
           || (audio.blocksPlayed() == 0 && juce::Time::getMillisecondCounterHiRes() < giveUp))
    {
        // Every parameter moves, so that the plug-in's message thread has as much to write into its
        // parameter tree, through the undo manager, as a busy session gives it.
        randomise (parameters, random);

        const auto saved = hostState (*instance);
        ASSERT_NE (xmlOfPluginBlock (pluginBlockOf (saved)), nullptr) << "round " << rounds;

        for (int i = 0; i < 8; ++i)
            restore (*instance, smallState);
        restore (*instance, rounds % 2 == 0 ? second : first);
        if (rounds % 8 == 0)
            restore (*instance, saved);
        if (rounds % 16 == 0)
            for (int program = 0; program < std::min (4, instance->getNumPrograms()); ++program)
                instance->getProgramName (program);

        ++rounds;
    }

    audio.stop();
    instance->releaseResources();

    std::cout << "state race: " << rounds << " rounds of saves and restores and " << audio.blocksPlayed()
              << " blocks in " << seconds << " s" << std::endl;
    EXPECT_GT (rounds, 0);
    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_TRUE (audio.everythingWasFinite());
}

#include "integration/HostSession.h"
#include "vekhost/EditorSnapshot.h"
#include "vekhost/X11Display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Plays the instance on a thread of its own, as a host's audio thread would, while the test opens
// and closes the editor on the message thread.
class AudioRunner
{
public:
    AudioRunner (juce::AudioPluginInstance& pluginInstance, int blockSize)
        : instance (pluginInstance)
        , buffer (2, blockSize)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioRunner()
    {
        keepRunning = false;
        thread.join();
    }

    int blocksRendered() const { return blocks.load(); }
    bool allFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::MidiBuffer midi;
        int counter = 0;
        while (keepRunning)
        {
            midi.clear();
            if (counter % 200 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (counter / 200) % 24, 0.8f), 0);
            if (counter % 200 == 150)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            ++counter;

            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> keepRunning { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

void pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

TEST (EditorSession, OpensAndClosesFiftyTimesWhileTheAudioKeepsRunning)
{
    auto instance = hostsession::loadInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    AudioRunner audio (*instance, 256);
    std::vector<double> openTimes;

    for (int round = 0; round < 50; ++round)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        openTimes.push_back (juce::Time::getMillisecondCounterHiRes() - started);

        // The plug-in's view reports its size through the VST3 interface: collapsed on every opening,
        // since nothing here expands it.
        EXPECT_EQ (editor->getWidth(), 1670) << round;
        EXPECT_EQ (editor->getHeight(), 537) << round;

        const auto blocksBefore = audio.blocksRendered();
        pumpUntil ([&] { return audio.blocksRendered() > blocksBefore; }, 5000);
        EXPECT_GT (audio.blocksRendered(), blocksBefore)
            << "the audio stopped while the editor was open, round " << round;

        editor->removeFromDesktop();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    const auto blocksAfterClosing = audio.blocksRendered();
    pumpUntil ([&] { return audio.blocksRendered() > blocksAfterClosing + 10; }, 5000);
    EXPECT_GT (audio.blocksRendered(), blocksAfterClosing + 10) << "the audio runs on after the last editor closed";
    EXPECT_TRUE (audio.allFinite());

    std::sort (openTimes.begin(), openTimes.end());
    const auto median = openTimes[openTimes.size() / 2];
    std::cout << "editor opening: median " << median << " ms, slowest " << openTimes.back() << " ms\n";
    // Generous against a loaded machine; the closing note gives the measured figures.
    EXPECT_LT (median, 1000.0);
}

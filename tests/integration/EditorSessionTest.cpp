#include "integration/HostSession.h"
#include "integration/UserSettings.h"
#include "vekhost/EditorSnapshot.h"
#include "vekhost/HarnessX11.h"
#include "x11display/X11Display.h"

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
        instance.prepareToPlay (48000.0, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioRunner()
    {
        keepRunning = false;
        thread.join();
        instance.releaseResources();
    }

    int blocksRendered() const { return blocks.load(); }
    bool allFinite() const { return finite.load(); }
    int firstNonFiniteBlock() const { return firstBadBlock.load(); }
    float peakLevel() const { return peak.load(); }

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

            buffer.clear(); // a host hands an instrument cleared buffers
            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto sample = buffer.getSample (ch, i);
                    if (!std::isfinite (sample) && finite.exchange (false))
                        firstBadBlock = blocks.load();
                    if (std::abs (sample) > peak.load())
                        peak = std::abs (sample);
                }
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> keepRunning { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::atomic<int> firstBadBlock { -1 };
    std::atomic<float> peak { 0.0f };
    std::thread thread;
};

void pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

const juce::File xvfbRun ("/usr/bin/xvfb-run");

// The editor is wider than the usual test display: the harness's snapshot command runs on a virtual
// display of its own. Answers the picture it wrote, or an invalid image (with the failure reported).
juce::Image harnessSnapshot (const juce::StringArray& extraArguments, const juce::String& screen = "1920x1200x24")
{
    const auto png = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("vek-editor-" + juce::Uuid().toString(), ".png");
    juce::StringArray command { xvfbRun.getFullPathName(),
                                "-a",
                                "-s",
                                "-screen 0 " + screen + " -noreset",
                                VEK_HOST_EXECUTABLE,
                                "snapshot",
                                VEK_VST3_BUNDLE,
                                png.getFullPathName() };
    command.addArray (extraArguments);

    juce::ChildProcess process;
    if (!process.start (command))
    {
        ADD_FAILURE() << "the harness did not start";
        return {};
    }
    const auto output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
    {
        ADD_FAILURE() << "the harness failed: " << output;
        return {};
    }
    const auto picture = juce::ImageFileFormat::loadFrom (png);
    png.deleteFile();
    return picture;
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
        auto editor = vekhost::openEditorWindow (*instance);
        ASSERT_NE (editor, nullptr);
        openTimes.push_back (juce::Time::getMillisecondCounterHiRes() - started);

        // The plug-in's view reports its size through the VST3 interface: collapsed on every opening,
        // since nothing here expands it.
        EXPECT_EQ (editor->getWidth(), 1670) << round;
        EXPECT_EQ (editor->getHeight(), 537) << round;

        const auto blocksBefore = audio.blocksRendered();
        pumpUntil ([&] { return audio.blocksRendered() > blocksBefore; }, 5000);
        EXPECT_GT (audio.blocksRendered(), blocksBefore)
            << "the audio stopped while the editor was open, round " << round;

        // The plug-in's view is detached before the window goes, as a DAW closes an editor.
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    const auto blocksAfterClosing = audio.blocksRendered();
    pumpUntil ([&] { return audio.blocksRendered() > blocksAfterClosing + 10; }, 5000);
    EXPECT_GT (audio.blocksRendered(), blocksAfterClosing + 10) << "the audio runs on after the last editor closed";
    EXPECT_TRUE (audio.allFinite()) << "first non-finite block " << audio.firstNonFiniteBlock() << " of "
                                    << audio.blocksRendered();

    EXPECT_GT (audio.peakLevel(), 0.01f) << "the notes sounded";

    std::sort (openTimes.begin(), openTimes.end());
    const auto median = openTimes[openTimes.size() / 2];
    // Reported only: how long an opening may take is the editor benchmark's budget, not this test's.
    std::cout << "editor opening: median " << median << " ms, slowest " << openTimes.back() << " ms\n";
}

// JUCE 7.0.5's hosting answers each change of the plug-in window's size with a call it posts holding a
// pointer to the window. A window closed while such a call waits must not leave it to run on the deleted
// window, a use of freed memory that the sanitized build reports.
TEST (EditorSession, ClosesRightAfterThePluginsWindowChangedSize)
{
    auto instance = hostsession::loadInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    auto editor = vekhost::openEditorWindow (*instance);
    ASSERT_NE (editor, nullptr);
    // Drawn, with every window event so far handed to the host: it has embedded the plug-in's window and
    // watches its size.
    pumpUntil (
        [&]
        {
            vekhost::handleWindowEventsSentSoFar();
            return editor->isShowing() && vekhost::hasDrawn (*editor);
        },
        10000);
    ASSERT_TRUE (vekhost::hasDrawn (*editor));

    const auto windows = x11display::mappedWindowsBelow ((unsigned long) editor->getWindowHandle());
    ASSERT_TRUE (windows.has_value() && !windows->empty()) << "the plug-in's window is embedded";
    for (const auto window : *windows)
        x11display::nudgeWindowWidth (window);
    vekhost::handleWindowEventsSentSoFar();

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

namespace
{
// The factory sound uses the vector-phase oscillator, so the logo strip is shown (918, 35, 162, 422 of the
// editor at 100 %). Turned on its side about the strip's centre, the logo lies within (950, 141, 97, 209):
// expects it there, and nothing else in the strip, in a picture of the editor at a screen scale.
void expectTheLogoOnItsSide (const juce::Image& picture, float scale)
{
    const auto scaled = [scale] (int length) { return juce::roundToInt ((float) length * scale); };
    const auto background = picture.getPixelAt (scaled (925), scaled (45));
    // Smoothed edges reach a pixel or two further at a scale.
    const auto logoArea =
        juce::Rectangle<int> (scaled (950), scaled (141), scaled (97), scaled (209)).expanded (scale == 1.0f ? 2 : 3);
    int logoPixels = 0, strayPixels = 0;
    for (int y = scaled (40); y < scaled (452); ++y)
        for (int x = scaled (922); x < scaled (1076); ++x)
            if (picture.getPixelAt (x, y) != background)
                ++(logoArea.contains (x, y) ? logoPixels : strayPixels);

    EXPECT_GT (logoPixels, scaled (scaled (500))) << "the logo is drawn";
    EXPECT_EQ (strayPixels, 0) << "nothing but the logo is drawn in the strip";
}
} // namespace

TEST (EditorSession, TheHarnessPicturesTheEditorWithTheLogoOnItsSide)
{
    if (!xvfbRun.existsAsFile())
        GTEST_SKIP() << "no xvfb-run";

    const auto picture = harnessSnapshot ({});
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1670);
    EXPECT_EQ (picture.getHeight(), 537);
    expectTheLogoOnItsSide (picture, 1.0f);
}

// At a screen scale other than 100 % the host's window and the editor in it are scaled alike: the editor
// is laid out at its own size, not at the window's size in pixels.
TEST (EditorSession, TheHarnessPicturesTheEditorWholeAtEveryScreenScale)
{
    if (!xvfbRun.existsAsFile())
        GTEST_SKIP() << "no xvfb-run";

    for (const float scale : { 0.5f, 0.75f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (juce::String ("screen scale ") + juce::String (scale));
        const usersettings::ScreenScaleSetting setting (scale);
        ASSERT_TRUE (setting.isWritten());
        const auto picture = harnessSnapshot ({}, "2600x1000x24");
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), juce::roundToInt (1670.0f * scale));
        EXPECT_NEAR (picture.getHeight(), 537.0f * scale, 1.0f);
        expectTheLogoOnItsSide (picture, scale);
    }
}

TEST (EditorSession, TheHarnessExpandsTheEditorWithItsCollapseButton)
{
    if (!xvfbRun.existsAsFile())
        GTEST_SKIP() << "no xvfb-run";

    const auto picture = harnessSnapshot ({ "--expand" });
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1670);
    EXPECT_EQ (picture.getHeight(), 960);

    // The modulator panels fill the new bottom row (0, 537, 1670, 423): it is no flat background.
    const auto corner = picture.getPixelAt (0, 959);
    int differing = 0;
    for (int y = 545; y < 955; y += 4)
        for (int x = 4; x < 1666; x += 4)
            if (picture.getPixelAt (x, y) != corner)
                ++differing;
    EXPECT_GT (differing, 5000) << "the modulator panels are drawn";
}

// The built plug-in's editor in a real window while a host changes the sound under it: type switches
// from the message thread and automated on a playing audio thread, automation of every parameter, and
// saved states restored from another thread, each followed by expose events. The editor's OpenGL views
// come and go with the oscillator panels; a view whose context outlives its place in the window leaves
// its X window on screen and a repaint listener that the next expose event calls after it is gone.
#include "integration/DesktopDriver.h"
#include "integration/HostSession.h"
#include "vekhost/EditorSnapshot.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace
{
void pumpFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

bool pumpUntil (const std::function<bool()>& done)
{
    return desktopdriver::pollUntil (done, 10000, [] { pumpFor (10); });
}

// A host's audio thread with its transport playing, as when a host plays automation back. Changes it
// is given are set on this thread just before a block, so JUCE's hosting passes them to the plug-in
// inside that block's process call. While the transport plays, the plug-in's controller leaves its
// processor alone when the hosting's timer hands it the same values on the message thread: the
// plug-in sees each change on this thread only.
class PlayingAudioThread : private juce::AudioPlayHead
{
public:
    using Changes = std::vector<std::pair<juce::AudioProcessorParameter*, float>>;

    PlayingAudioThread (juce::AudioPluginInstance& pluginInstance, double sampleRate, int blockSizeToPlay)
        : instance (pluginInstance)
        , blockSize (blockSizeToPlay)
        , blockPeriod (std::chrono::microseconds ((juce::int64) (1.0e6 * blockSizeToPlay / sampleRate)))
    {
        instance.prepareToPlay (sampleRate, blockSize);
        instance.setPlayHead (this);
        thread = std::thread ([this] { run(); });
    }

    ~PlayingAudioThread()
    {
        keepPlaying = false;
        thread.join();
        instance.setPlayHead (nullptr);
        instance.releaseResources();
    }

    // Queues changes for the next block. Answers a ticket that hasDelivered accepts once a block has
    // carried them to the plug-in.
    int automate (const Changes& changes)
    {
        const std::scoped_lock lock (pendingLock);
        pending.insert (pending.end(), changes.begin(), changes.end());
        return ++requested;
    }

    bool hasDelivered (int ticket) const { return delivered.load() >= ticket; }

private:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        return position;
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (std::max (1, instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        Changes changes;

        while (keepPlaying)
        {
            int ticket = 0;
            {
                const std::scoped_lock lock (pendingLock);
                changes.swap (pending);
                ticket = requested;
            }
            for (const auto& [parameter, value] : changes)
                parameter->setValue (value);
            changes.clear();

            buffer.clear();
            midi.clear();
            instance.processBlock (buffer, midi);
            delivered = ticket;

            // Blocks come at the pace a sound card asks for them, not as fast as they render.
            std::this_thread::sleep_for (blockPeriod);
        }
    }

    juce::AudioPluginInstance& instance;
    const int blockSize;
    const std::chrono::microseconds blockPeriod;
    std::mutex pendingLock;
    Changes pending;
    int requested = 0;
    std::atomic<int> delivered { 0 };
    std::atomic<bool> keepPlaying { true };
    std::thread thread;
};

class EditorUnderAutomation : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    void SetUp() override
    {
        instance = hostsession::loadInstance (sampleRate, blockSize);
        ASSERT_NE (instance, nullptr);
        oscType = hostsession::parameterWithId (*instance, "OSC_TYPE_");
        filterType = hostsession::parameterWithId (*instance, "FILTER_TYPE");
        ASSERT_NE (oscType, nullptr);
        ASSERT_NE (filterType, nullptr);

        setChoice (*oscType, 0);
        editor = vekhost::openEditorWindow (*instance);
        ASSERT_NE (editor, nullptr);

        // The collapsed editor shows one OpenGL view with either oscillator type (the chaos graph, or the
        // Lissajous view beside the VPS panel): every other window below the host's stays as it is.
        ASSERT_TRUE (pumpUntil ([this] { return windowsBelowEditor() > 1; }));
        otherWindows = windowsBelowEditor() - 1;
    }

    void TearDown() override
    {
        editor.reset();
        instance.reset();
    }

    static float choiceValue (const juce::AudioProcessorParameter& parameter, int index)
    {
        const auto steps = parameter.getNumSteps();
        return steps > 1 ? (float) index / (float) (steps - 1) : 0.0f;
    }

    static void setChoice (juce::AudioProcessorParameter& parameter, int index)
    {
        parameter.setValueNotifyingHost (choiceValue (parameter, index));
    }

    // The types a switch sets, for the audio thread to carry.
    PlayingAudioThread::Changes typeChanges (int osc, int filter) const
    {
        return { { oscType, choiceValue (*oscType, osc) }, { filterType, choiceValue (*filterType, filter) } };
    }

    int windowsBelowEditor() const
    {
        return x11display::countMappedWindowsBelow ((unsigned long) editor->getWindowHandle());
    }

    std::vector<unsigned long> mappedWindows() const
    {
        return x11display::mappedWindowsBelow ((unsigned long) editor->getWindowHandle())
            .value_or (std::vector<unsigned long>());
    }

    // An OpenGL view makes a new child window whenever it comes into the window, so a window not among
    // `before` shows that the plug-in has swapped its oscillator panels since.
    bool aViewCameInSince (const std::vector<unsigned long>& before)
    {
        return pumpUntil (
            [&]
            {
                for (const auto window : mappedWindows())
                    if (std::find (before.begin(), before.end(), window) == before.end())
                        return true;
                return false;
            });
    }

    int expectedWindows() const { return otherWindows + 1; }

    // The plug-in swaps panels on its message thread, at once or from a posted update.
    bool windowsMatchTheOscillator()
    {
        return pumpUntil ([this] { return windowsBelowEditor() == expectedWindows(); });
    }

    // What a window or menu that covered the editor leaves when it goes: expose events, which reach
    // every OpenGL repaint listener the window holds. The plug-in's window is a child of the host's,
    // and exposing a window does not expose its children: each window below gets its own. The plug-in
    // reads them on its own X connection, so nothing here tells when it has handled them; the short
    // pump only gives its loop a turn before the test goes on (later waits pump more).
    void forceExpose()
    {
        ASSERT_TRUE (x11display::exposeWindow ((unsigned long) editor->getWindowHandle()));
        for (const auto window : mappedWindows())
            x11display::exposeWindow (window);
        pumpFor (20);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    vekhost::EditorWindow editor;
    juce::AudioProcessorParameter* oscType = nullptr;
    juce::AudioProcessorParameter* filterType = nullptr;
    int otherWindows = 0;
};
} // namespace

TEST_F (EditorUnderAutomation, TypeSwitchesFromTheMessageThreadAndTheAudioThreadLeaveNoOpenGLWindowBehind)
{
    // First as a stopped host's own controls set them, on the message thread; then as a playing host
    // automates them, on its audio thread.
    std::optional<PlayingAudioThread> audio;

    for (int round = 0; round < 50; ++round)
    {
        // The parameters offer two oscillator types and three filter types; every round changes both.
        const auto osc = (round + 1) % 2;
        const auto filter = (round + 1) % 3;
        const auto windowsBefore = mappedWindows();

        if (round == 25)
            audio.emplace (*instance, sampleRate, blockSize);

        if (audio.has_value())
        {
            const auto ticket = audio->automate (typeChanges (osc, filter));
            ASSERT_TRUE (pumpUntil ([&] { return audio->hasDelivered (ticket); })) << "round " << round;
        }
        else
        {
            setChoice (*oscType, osc);
            setChoice (*filterType, filter);
        }

        ASSERT_TRUE (aViewCameInSince (windowsBefore)) << "round " << round << ": the panels were not swapped";
        ASSERT_TRUE (windowsMatchTheOscillator())
            << "round " << round << ": " << windowsBelowEditor() << " windows, " << expectedWindows() << " expected";
        forceExpose();
        ASSERT_TRUE (windowsMatchTheOscillator()) << "round " << round << " after the expose";
    }
}

TEST_F (EditorUnderAutomation, EveryParameterAutomatedOnAPlayingAudioThreadForTenSeconds)
{
    const auto parameters = hostsession::ownParameters (*instance);
    juce::Random random (40);
    PlayingAudioThread audio (*instance, sampleRate, blockSize);

    // Every parameter to a random value in one block, the oscillator type to the other one so that each
    // block swaps the panels, and the next block's changes once the editor has followed.
    int rounds = 0;
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    for (; juce::Time::getMillisecondCounter() < end; ++rounds)
    {
        PlayingAudioThread::Changes changes;
        for (auto* parameter : parameters)
            changes.emplace_back (parameter,
                                  parameter == oscType ? choiceValue (*oscType, (rounds + 1) % 2) : random.nextFloat());

        const auto windowsBefore = mappedWindows();
        const auto ticket = audio.automate (changes);
        ASSERT_TRUE (pumpUntil ([&] { return audio.hasDelivered (ticket); })) << "round " << rounds;
        ASSERT_TRUE (aViewCameInSince (windowsBefore)) << "round " << rounds << ": the panels were not swapped";
        ASSERT_TRUE (windowsMatchTheOscillator())
            << "round " << rounds << ": " << windowsBelowEditor() << " windows, " << expectedWindows() << " expected";
        forceExpose();
    }

    EXPECT_GT (rounds, 1);
    EXPECT_TRUE (windowsMatchTheOscillator())
        << windowsBelowEditor() << " windows, " << expectedWindows() << " expected";
}

TEST_F (EditorUnderAutomation, SavedStatesRestoredOnEitherThread)
{
    auto parameters = hostsession::ownParameters (*instance);
    juce::Random random (41);
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 12; ++i)
    {
        hostsession::randomise (parameters, random);
        setChoice (*oscType, i % 2);
        states.push_back (hostsession::hostState (*instance));
    }

    // On the message thread, as a host restoring a project while the editor is open.
    for (int i = 0; i < 24; ++i)
    {
        hostsession::restore (*instance, states[(size_t) i % states.size()]);
        forceExpose();
        ASSERT_TRUE (windowsMatchTheOscillator()) << "restore " << i;
    }

    // From another thread. JUCE's hosting holds the host's message thread for the call, so the plug-in
    // waits out its patience for its own before it goes ahead: a few restores are enough. The editor
    // shows the last state restored above (the second oscillator type); the last one restored here has
    // the first, so the panels must swap at least once after the restores begin.
    const auto windowsBefore = mappedWindows();
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            for (int i = 0; i < 3; ++i)
                hostsession::restore (*instance, states[(size_t) (5 * i + 2) % states.size()]);
            done = true;
        });

    while (!done)
        forceExpose();
    host.join();

    EXPECT_TRUE (aViewCameInSince (windowsBefore)) << "the panels were not swapped";
    EXPECT_TRUE (windowsMatchTheOscillator())
        << windowsBelowEditor() << " windows, " << expectedWindows() << " expected";
}

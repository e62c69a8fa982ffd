// The built plug-in's editor in a real window while a host changes the sound under it: type switches
// from the message thread and from another thread, automation of every parameter, and saved states
// restored from another thread, each followed by expose events. The editor's OpenGL views come and
// go with the oscillator panels; a view whose context outlives its place in the window leaves its X
// window on screen and a repaint listener that the next expose event calls after it is gone.
#include "integration/DesktopDriver.h"
#include "integration/HostSession.h"
#include "vekhost/EditorSnapshot.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
void pumpFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

bool pumpUntil (const std::function<bool()>& done)
{
    return desktopdriver::pollUntil (done, 10000, [] { pumpFor (10); });
}

class EditorUnderAutomation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = hostsession::loadInstance (48000.0, 256);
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

    static void setChoice (juce::AudioProcessorParameter& parameter, int index)
    {
        const auto steps = parameter.getNumSteps();
        parameter.setValueNotifyingHost (steps > 1 ? (float) index / (float) (steps - 1) : 0.0f);
    }

    int windowsBelowEditor() const
    {
        return x11display::countMappedWindowsBelow ((unsigned long) editor->getWindowHandle());
    }

    int expectedWindows() const { return otherWindows + 1; }

    // The plug-in swaps panels on its message thread, at once or from a posted update.
    bool windowsMatchTheOscillator()
    {
        return pumpUntil ([this] { return windowsBelowEditor() == expectedWindows(); });
    }

    // What a window or menu that covered the editor leaves when it goes: expose events, which reach
    // every OpenGL repaint listener the window holds.
    void forceExpose()
    {
        ASSERT_TRUE (x11display::exposeWindow ((unsigned long) editor->getWindowHandle()));
        pumpFor (20);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::AudioProcessorParameter* oscType = nullptr;
    juce::AudioProcessorParameter* filterType = nullptr;
    int otherWindows = 0;
};
} // namespace

TEST_F (EditorUnderAutomation, TypeSwitchesFromEitherThreadLeaveNoOpenGLWindowBehind)
{
    for (int round = 0; round < 50; ++round)
    {
        const auto switchTypes = [this, round]
        {
            // The parameters offer two oscillator types and three filter types.
            setChoice (*oscType, (round + 1) % 2);
            setChoice (*filterType, (round + 1) % 3);
        };

        if (round % 2 == 1)
            std::thread (switchTypes).join();
        else
            switchTypes();

        ASSERT_TRUE (windowsMatchTheOscillator())
            << "round " << round << ": " << windowsBelowEditor() << " windows, " << expectedWindows() << " expected";
        forceExpose();
        ASSERT_TRUE (windowsMatchTheOscillator()) << "round " << round << " after the expose";
    }
}

TEST_F (EditorUnderAutomation, EveryParameterAutomatedFromAnotherThreadForTenSeconds)
{
    auto parameters = hostsession::ownParameters (*instance);
    std::atomic<bool> done { false };
    std::atomic<int> steps { 0 };

    // As a host's automation thread: every parameter to a random value, every 10 ms.
    std::thread automation (
        [&]
        {
            juce::Random random (40);
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (juce::Time::getMillisecondCounter() < end)
            {
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost (random.nextFloat());
                ++steps;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
            done = true;
        });

    while (!done)
        forceExpose();
    automation.join();

    EXPECT_GT (steps.load(), 0);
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
    // waits out its patience for its own before it goes ahead: a few restores are enough.
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            for (int i = 0; i < 3; ++i)
                hostsession::restore (*instance, states[(size_t) (5 * i + 1) % states.size()]);
            done = true;
        });

    while (!done)
        forceExpose();
    host.join();

    EXPECT_TRUE (windowsMatchTheOscillator())
        << windowsBelowEditor() << " windows, " << expectedWindows() << " expected";
}

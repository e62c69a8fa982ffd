// A session with the built VST3 as a user has it in a DAW: the editor is opened in a window, a knob is
// dragged with the pointer, the drag is undone from the keyboard, a modulation connection is made with
// a drag on a knob's ring and undone, the state is saved, and the editor is
// closed, reopened and closed again. The input goes through the X server (xdotool), so it takes the
// same road as a user's.
#include "integration/DesktopDriver.h"
#include "integration/HostSession.h"
#include "integration/UserSettings.h"
#include "vekhost/EditorSnapshot.h"

#include <gtest/gtest.h>

namespace
{
using namespace desktopdriver;

void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

int countConnectionsIn (const juce::XmlElement& element)
{
    int count = 0;
    for (const auto* child : element.getChildIterator())
        count += (child->hasTagName ("CONNECTION") ? 1 : 0) + countConnectionsIn (*child);
    return count;
}

// The modulation connections the plug-in's saved state holds.
int countConnections (juce::AudioPluginInstance& instance)
{
    const auto xml = hostsession::pluginXml (instance);
    const auto* modulation = xml != nullptr ? xml->getChildByName ("MODULATION_SYSTEM") : nullptr;
    return modulation != nullptr ? countConnectionsIn (*modulation) : 0;
}

// Indices of the values that differ.
std::vector<size_t> changedIndices (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<size_t> changed;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            changed.push_back (i);
    return changed;
}
} // namespace

TEST (EditorScriptedRun, KnobDragUndoSaveReopenAndClose)
{
    if (!juce::File ("/usr/bin/xdotool").existsAsFile()
        || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs xdotool and a display";

    auto instance = hostsession::loadInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    const auto parameters = hostsession::ownParameters (*instance);

    auto editor = vekhost::openEditorWindow (*instance);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (pollUntil ([&] { return editor->isShowing(); }, 10000, pump));
    // Let the window settle on the display before the pointer goes to it.
    const ScreenReader screen;
    const juce::Rectangle<int> amplifier (1380, 35, 180, 422);
    std::vector<juce::uint32> previous;
    ASSERT_TRUE (pollUntil (
        [&]
        {
            const auto now = screen.grab (amplifier);
            const auto settled = !now.empty() && now == previous;
            previous = now;
            return settled;
        },
        20000,
        pump));

    // A click reaches the plug-in's window: the MPE button switches the mode in the settings file.
    const auto settings = usersettings::settingsFile();
    const auto mpeSetting = [&settings]
    {
        const auto xml = juce::XmlDocument::parse (settings);
        const auto* element = xml != nullptr ? xml->getChildByName ("MPE_Mode") : nullptr;
        return element != nullptr ? element->getStringAttribute ("value") : juce::String();
    };
    xdotool ("mousemove --sync 1585 17 click 1");
    EXPECT_TRUE (pollUntil ([&] { return mpeSetting() == "1"; }, 10000, pump)) << "a click reached the editor";
    xdotool ("key Return");
    xdotool ("mousemove --sync 1585 17 click 1");
    EXPECT_TRUE (pollUntil ([&] { return mpeSetting() == "0"; }, 10000, pump));

    const auto before = hostsession::valuesOf (parameters);
    screen.dump ("e2e-hosted");

    // The filter's cutoff knob: an upward drag from its centre.
    const juce::Point<int> knob (1229, 262);
    xdotool ("mousemove --sync " + juce::String (knob.x) + " " + juce::String (knob.y) + " mousedown 1");
    for (int step = 1; step <= 8; ++step)
        xdotool ("mousemove --sync " + juce::String (knob.x) + " " + juce::String (knob.y - 6 * step));
    xdotool ("mouseup 1");

    for (int i = 0; i < 20; ++i)
        pump();
    screen.dump ("e2e-hosted-dragged");
    std::vector<size_t> moved;
    EXPECT_TRUE (pollUntil (
        [&]
        {
            moved = changedIndices (before, hostsession::valuesOf (parameters));
            return !moved.empty();
        },
        10000,
        pump))
        << "the drag moved a knob";
    ASSERT_EQ (moved.size(), 1u) << "one knob, one parameter";
    const auto draggedValue = parameters[moved.front()]->getValue();
    // The parameter state writes moved values into its tree, where the undo history records them, on a
    // timer that a loaded machine may run only after the key press below; a host saving its project
    // writes them at once.
    hostsession::pluginXml (*instance);

    // Ctrl+Z with the pointer over the editor (the X server sends keys to the window under it).
    xdotool ("key ctrl+z");
    EXPECT_TRUE (pollUntil ([&] { return hostsession::valuesOf (parameters) == before; }, 10000, pump))
        << "the drag is undone";

    xdotool ("key ctrl+y");
    EXPECT_TRUE (pollUntil ([&] { return parameters[moved.front()]->getValue() == draggedValue; }, 10000, pump))
        << "and redone";

    // A modulation connection: LFO 1 chosen in the source selector, then an upward drag on the cutoff
    // knob's ring; undone from the keyboard.
    const auto connectionsBefore = countConnections (*instance);
    xdotool ("mousemove --sync 622 480 click 1");
    const juce::Point<int> ring (knob.x, knob.y - 38);
    xdotool ("mousemove --sync " + juce::String (ring.x) + " " + juce::String (ring.y) + " mousedown 1");
    for (int step = 1; step <= 8; ++step)
        xdotool ("mousemove --sync " + juce::String (ring.x) + " " + juce::String (ring.y - 6 * step));
    xdotool ("mouseup 1");
    EXPECT_TRUE (pollUntil ([&] { return countConnections (*instance) > connectionsBefore; }, 10000, pump))
        << "the ring drag made a connection";
    screen.dump ("e2e-hosted-ring");
    xdotool ("key ctrl+z");
    EXPECT_TRUE (pollUntil ([&] { return countConnections (*instance) == connectionsBefore; }, 10000, pump))
        << "and the undo key removed it";

    // Save and close.
    const auto saved = hostsession::hostState (*instance);
    editor.reset();
    pump();

    // Reopened over the same instance: the same values, the collapsed size, then closed again.
    editor = vekhost::openEditorWindow (*instance);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1670);
    EXPECT_EQ (editor->getHeight(), 537);
    EXPECT_EQ (parameters[moved.front()]->getValue(), draggedValue);
    pollUntil ([&] { return editor->isShowing(); }, 10000, pump);
    editor.reset();
    pump();

    // The saved state carries the dragged value into a fresh instance.
    auto second = hostsession::loadInstance (48000.0, 256);
    ASSERT_NE (second, nullptr);
    hostsession::restore (*second, saved);
    const auto restored = hostsession::ownParameters (*second);
    EXPECT_EQ (restored[moved.front()]->getValue(), draggedValue);
    EXPECT_EQ (countConnections (*second), connectionsBefore) << "the undone connection is not saved";
}

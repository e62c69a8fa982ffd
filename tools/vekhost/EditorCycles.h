#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Test tooling: opens and closes a hosted plug-in's editor again and again, using it a little each time
// as a player would, the way a DAW shows and hides a plug-in's window.
namespace vekhost
{
struct EditorCyclesOptions
{
    int cycles = 20;
    // For each step of a cycle to show on the screen.
    int stepTimeoutMs = 10000;
};

struct EditorCyclesResult
{
    int completed = 0;
    juce::String error;
};

// Each cycle opens the editor at the screen's top-left corner and waits until it is drawn, shows a
// knob's value bubble (the pointer rests on the knob), opens the knob's menu (a right-click) and closes
// it (a click beside it), expands or collapses the editor with its collapse button, then closes it.
// Clicks and moves go through the X server, as a user's mouse: run on a display of its own, larger than
// the expanded editor, with a window manager.
EditorCyclesResult cycleEditor (juce::AudioPluginInstance& instance, EditorCyclesOptions options);
} // namespace vekhost

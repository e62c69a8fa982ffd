#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Test tooling: what a hosted plug-in's editor costs the player, measured the way a DAW shows it:
// how long opening takes, how long the expanded layout takes after the click on the collapse button,
// and how much processor time the whole process spends while the editor, collapsed and then expanded,
// is left alone; with more than one instance of the plug-in in the process, while all their editors are.
namespace vekhost
{
struct EditorCostOptions
{
    int opens = 10;
    double idleSeconds = 10.0;
    int timeoutMs = 10000;
};

struct EditorCost
{
    // createEditorIfNeeded, add to the desktop, show, one pass of the message loop; one per open.
    std::vector<double> openMilliseconds;
    // From the start of an open until the screen shows the editor's picture; one per open.
    std::vector<double> firstPictureMilliseconds;
    // From the click on the (first) collapse button until the window has its expanded size.
    double expandMilliseconds = -1.0;
    // The same for the collapsed editor, before the click.
    double collapsedIdleCorePercent = -1.0;
    // The whole process's processor time while the expanded editors are left alone, in % of one core.
    double expandedIdleCorePercent = -1.0;
    juce::String threadBreakdown;
    juce::String error;

    static double median (std::vector<double> values);
};

// Opens and closes the first instance's editor `opens` times, then opens every instance's editor side
// by side, leaves them alone for `idleSeconds`, expands each and leaves them alone as long again.
// Needs a display wider than the expanded editors side by side.
EditorCost measureEditorCost (const std::vector<juce::AudioPluginInstance*>& instances, EditorCostOptions options);
} // namespace vekhost

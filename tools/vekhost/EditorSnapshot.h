#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Test tooling: shows a hosted plug-in's editor in a window of its own, as a DAW does, and writes a
// PNG of what the X server shows of it. Needs a display at least as large as the editor; on a bare
// virtual display it creates the window-manager atoms JUCE expects.
namespace vekhost
{
struct SnapshotResult
{
    bool written = false;
    juce::Rectangle<int> editorBounds;
    double openMilliseconds = 0.0;
    juce::String error;
};

// Opens the editor at the screen's top-left corner, waits (up to `timeoutMs`) until the picture has
// settled, writes it to `png` and closes the editor again.
SnapshotResult snapshotEditor (juce::AudioPluginInstance& instance, const juce::File& png, int timeoutMs = 10000);
} // namespace vekhost

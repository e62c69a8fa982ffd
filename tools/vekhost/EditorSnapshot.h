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

struct SnapshotOptions
{
    // Opens the modulation section first, as a user would: a click on the collapse button at the right
    // end of the selector strip, the last 80 px of the collapsed window.
    bool expand = false;
    int timeoutMs = 10000;
};

// Opens the editor at the screen's top-left corner, waits (up to the timeout) until the picture has
// settled, writes it to `png` and closes the editor again.
SnapshotResult
snapshotEditor (juce::AudioPluginInstance& instance, const juce::File& png, SnapshotOptions options = {});
} // namespace vekhost

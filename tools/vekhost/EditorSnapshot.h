#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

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

// Closes a hosted editor's window as a careful DAW does. JUCE 7.0.5's hosting answers each move or resize
// of the plug-in's window with a call it posts holding a raw pointer to the window, and does not take the
// call back when the window goes: the window goes only once it has held still and every such call has been
// made. Runs the message loop for a moment (bounded, should the window never hold still).
struct EditorWindowCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const;
};

using EditorWindow = std::unique_ptr<juce::AudioProcessorEditor, EditorWindowCloser>;

// Opens the plug-in's editor in a window of its own with its top-left corner at `topLeft` (by default
// the screen's), as a DAW does. Null when the plug-in has no editor.
EditorWindow openEditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft = {});

// Runs the message loop in steps of `stepMs` until the condition holds; false at the deadline
// (juce::Time::getMillisecondCounter).
bool runUntil (const std::function<bool()>& condition, juce::uint32 deadline, int stepMs = 20);

// The collapse button: the right end of the selector strip, which is the last 80 px of the collapsed
// window (5 px of margin around the buttons).
juce::Point<int> collapseButtonCentre (const juce::AudioProcessorEditor& editor);

// The plug-in has drawn its view: what the screen shows of the window is no longer one flat colour.
bool hasDrawn (const juce::AudioProcessorEditor& editor);

// Opens the editor at the screen's top-left corner, waits (up to the timeout) until the picture has
// settled, writes it to `png` and closes the editor again.
SnapshotResult
snapshotEditor (juce::AudioPluginInstance& instance, const juce::File& png, SnapshotOptions options = {});
} // namespace vekhost

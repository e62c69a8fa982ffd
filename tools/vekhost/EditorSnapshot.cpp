/*
 * Opens a hosted plug-in's editor as a native desktop window, can first click its collapse button
 * to expand it, and grabs the window's area of the screen every 100 ms until two grabs in a row
 * match and are not one flat colour. It then writes the last grab as a PNG. openEditorWindow
 * returns an EditorWindow whose deleter waits for the window to hold still before deleting it, so
 * each early return that resets the pointer passes through that wait. runUntil pumps the JUCE
 * message loop between checks of a condition, and hasDrawn grabs the window's rectangle. The
 * expand and settle waits share one deadline.
 */
#include "vekhost/EditorSnapshot.h"

#include "vekhost/HarnessX11.h"
#include "x11display/X11Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vekhost
{
namespace
{
// Pixels are read row by row at y * width + x, so the vector needs width * height entries (800 x
// 600 needs 480000). The alpha byte is forced to 0xff so every colour is opaque.
juce::Image toImage (const std::vector<std::uint32_t>& pixels, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * width + x)])));
    return image;
}

bool isUniform (const std::vector<std::uint32_t>& pixels)
{
    // Every pixel is compared with the first. Callers here check empty() first, because front()
    // needs at least one pixel.
    for (const auto pixel : pixels)
        if (pixel != pixels.front())
            return false;
    return true;
}

// One click on the collapse button once the view is drawn (and so takes pointer input); true when the
// window has grown by the deadline.
bool expandEditor (juce::AudioProcessorEditor& editor, juce::uint32 deadline)
{
    // The height is read before the click, so the growth test below compares against the collapsed
    // size.
    const auto collapsedHeight = editor.getHeight();
    // This wait uses the caller's deadline, so time spent here shortens the time left for the
    // picture to settle.
    if (!runUntil ([&] { return editor.isShowing() && hasDrawn (editor); }, deadline))
        return false;

    const auto target = collapseButtonCentre (editor);
    return x11display::clickAt (target.x, target.y)
           && runUntil ([&] { return editor.getHeight() > collapsedHeight; }, deadline);
}

// Three rounds in a row without a move or a resize, each handling every window event the server has sent so
// far and then delivering the calls JUCE posted for them.
void waitUntilStill (const juce::AudioProcessorEditor& editor)
{
    // This deadline is separate from the snapshot's timeout, so closing adds at most about 5 s.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    auto bounds = editor.getScreenBounds();
    for (int stillRounds = 0; stillRounds < 3 && juce::Time::getMillisecondCounter() < deadline;)
    {
        handleWindowEventsSentSoFar();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        const auto now = editor.getScreenBounds();
        // Any change resets the count, so a window that keeps moving only stops waiting at the 5 s
        // limit.
        stillRounds = now == bounds ? stillRounds + 1 : 0;
        bounds = now;
    }
}
} // namespace

// The condition is tested before the deadline. A condition that already holds returns true even
// after the deadline, and a false one past the deadline returns false without running the loop.
bool runUntil (const std::function<bool()>& condition, juce::uint32 deadline, int stepMs)
{
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
    }
    return true;
}

juce::Point<int> collapseButtonCentre (const juce::AudioProcessorEditor& editor)
{
    // For example, a 600 x 400 editor at (0, 0) gives (585, 360): 15 px in from the right and 40
    // px up, the middle of the last 80 px.
    return editor.getScreenPosition() + juce::Point<int> (editor.getWidth() - 15, editor.getHeight() - 40);
}

bool hasDrawn (const juce::AudioProcessorEditor& editor)
{
    const auto position = editor.getScreenPosition();
    // An empty grab (no display, or the rectangle off the screen) counts as not drawn.
    const auto pixels = x11display::grabScreenPixels (position.x, position.y, editor.getWidth(), editor.getHeight());
    return !pixels.empty() && !isUniform (pixels);
}

void EditorWindowCloser::operator() (juce::AudioProcessorEditor* editor) const
{
    waitUntilStill (*editor);
    delete editor;
}

EditorWindow openEditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
{
    // Wrapping the editor straight away means every return path closes it through
    // EditorWindowCloser.
    EditorWindow editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;

    editor->setTopLeftPosition (topLeft);
    // A zero style-flag set gives the editor its own native window with none of JUCE's window
    // decorations.
    editor->addToDesktop (0);
    editor->setVisible (true);
    return editor;
}

SnapshotResult snapshotEditor (juce::AudioPluginInstance& instance, const juce::File& png, SnapshotOptions options)
{
    SnapshotResult result;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    auto editor = openEditorWindow (instance);
    if (editor == nullptr)
    {
        result.error = "the plug-in has no editor";
        return result;
    }
    // This covers creating and showing the window only, not the plug-in's first drawing.
    result.openMilliseconds = juce::Time::getMillisecondCounterHiRes() - started;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) options.timeoutMs;

    if (options.expand && !expandEditor (*editor, deadline))
    {
        editor.reset();
        result.error = "the editor did not expand";
        return result;
    }

    result.editorBounds = editor->getBounds();
    const auto width = editor->getWidth();
    const auto height = editor->getHeight();

    // Settled: the plug-in has drawn something, and two grabs a moment apart agree.
    std::vector<std::uint32_t> previous, current;
    bool settled = false;
    // previous starts empty, so the first round can never settle; at least two 100 ms rounds are
    // needed.
    while (!settled && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        const auto screenPosition = editor->getScreenPosition();
        current = x11display::grabScreenPixels (screenPosition.x, screenPosition.y, width, height);
        // A flat grab never counts, even when two of them match, so an editor that never paints
        // loops until the deadline.
        settled = !current.empty() && !isUniform (current) && current == previous;
        previous = current;
    }

    // The plug-in's view is detached before the window goes, as a DAW closes an editor.
    editor.reset();
    // Lets the calls posted while the window closed run before the function returns.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // This is checked before settled, because an empty grab can never settle; an empty result
    // means the rectangle did not fit the screen.
    if (current.empty())
    {
        result.error = "the screen cannot show the editor (" + juce::String (width) + " x " + juce::String (height)
                       + "); run under a larger display";
        return result;
    }
    if (!settled)
    {
        result.error = "the editor's picture did not settle";
        return result;
    }

    // Deleting first means a failed write leaves no picture from an earlier run behind.
    png.deleteFile();
    if (juce::FileOutputStream stream (png); stream.openedOk())
        result.written = juce::PNGImageFormat().writeImageToStream (toImage (current, width, height), stream);

    if (!result.written)
        result.error = "could not write " + png.getFullPathName();
    return result;
}
} // namespace vekhost

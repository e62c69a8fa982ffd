#include "vekhost/EditorCost.h"

#include "vekhost/EditorSnapshot.h"
#include "vekhost/ThreadTimes.h"
#include "x11display/X11Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vekhost
{
namespace
{
double now() { return juce::Time::getMillisecondCounterHiRes(); }

juce::uint32 deadlineAfter (int milliseconds)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
}

// As a host opens a plug-in's window, then lets the message loop run once.
EditorWindow openEditor (juce::AudioPluginInstance& instance)
{
    auto editor = openEditorWindow (instance);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    return editor;
}

void closeEditor (EditorWindow& editor)
{
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

// A cheap look at the screen while timing: one row across the window's upper third, which crosses the
// menu bar's and the panels' pictures, is no longer one flat colour.
bool rowHasDrawn (const juce::AudioProcessorEditor& editor)
{
    const auto position = editor.getScreenPosition();
    const auto pixels =
        x11display::grabScreenPixels (position.x, position.y + editor.getHeight() / 3, editor.getWidth(), 1);
    return std::adjacent_find (pixels.begin(), pixels.end(), std::not_equal_to<>()) != pixels.end();
}

bool measureOpens (juce::AudioPluginInstance& instance, const EditorCostOptions& options, EditorCost& cost)
{
    for (int i = 0; i < options.opens; ++i)
    {
        const auto started = now();
        auto editor = openEditor (instance);
        if (editor == nullptr)
        {
            cost.error = "the plug-in has no editor";
            return false;
        }
        cost.openMilliseconds.push_back (now() - started);

        if (!runUntil ([&] { return rowHasDrawn (*editor); }, deadlineAfter (options.timeoutMs), 1))
        {
            cost.error = "the editor drew nothing on the screen";
            return false;
        }
        cost.firstPictureMilliseconds.push_back (now() - started);
        closeEditor (editor);
    }
    return true;
}

ThreadLoad measureRest (double seconds)
{
    const auto before = threadTimes();
    const auto started = now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    return threadLoad (before, threadTimes(), (now() - started) / 1000.0);
}

using Editors = std::vector<EditorWindow>;

// Every instance's editor in a window of its own, side by side from the screen's top-left corner, as a
// host shows the plug-ins of two tracks; true once each has drawn.
bool openSideBySide (const std::vector<juce::AudioPluginInstance*>& instances,
                     const EditorCostOptions& options,
                     Editors& editors,
                     EditorCost& cost)
{
    constexpr int gap = 10;
    int left = 0;
    for (auto* instance : instances)
    {
        auto editor = openEditorWindow (*instance, { left, 0 });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        if (editor == nullptr)
        {
            cost.error = "the plug-in has no editor";
            return false;
        }
        left += editor->getWidth() + gap;
        editors.push_back (std::move (editor));
    }

    for (auto& editor : editors)
        if (!runUntil ([&] { return hasDrawn (*editor); }, deadlineAfter (options.timeoutMs)))
        {
            cost.error = "the editor drew nothing on the screen";
            return false;
        }
    return true;
}

// At rest: the pointer away from the windows, nothing playing.
void movePointerAway (const Editors& editors)
{
    const auto& last = *editors.back();
    x11display::movePointerTo (last.getScreenX() + last.getWidth() + 50, 5);
}

// Clicks each editor's collapse button in turn; the time is the first editor's, from its click until
// its window has its expanded size.
bool expandAll (const Editors& editors, const EditorCostOptions& options, EditorCost& cost)
{
    for (const auto& editor : editors)
    {
        const auto collapsedHeight = editor->getHeight();
        const auto target = collapseButtonCentre (*editor);
        const auto clicked = now();
        if (!x11display::clickAt (target.x, target.y)
            || !runUntil ([&] { return editor->getHeight() > collapsedHeight; }, deadlineAfter (options.timeoutMs), 1))
        {
            cost.error = "the editor did not expand";
            return false;
        }
        if (cost.expandMilliseconds < 0.0)
            cost.expandMilliseconds = now() - clicked;
    }
    return true;
}

bool measureExpanded (const std::vector<juce::AudioPluginInstance*>& instances,
                      const EditorCostOptions& options,
                      EditorCost& cost)
{
    Editors editors;
    if (!openSideBySide (instances, options, editors, cost))
        return false;

    movePointerAway (editors);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    cost.collapsedIdleCorePercent = measureRest (options.idleSeconds).totalPercent;

    if (!expandAll (editors, options, cost))
        return false;

    movePointerAway (editors);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);

    const auto load = measureRest (options.idleSeconds);
    cost.expandedIdleCorePercent = load.totalPercent;
    cost.threadBreakdown = load.perThread;

    for (auto& editor : editors)
        closeEditor (editor);
    return true;
}
} // namespace

double EditorCost::median (std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

EditorCost measureEditorCost (const std::vector<juce::AudioPluginInstance*>& instances, EditorCostOptions options)
{
    EditorCost cost;
    if (instances.empty())
        cost.error = "no plug-in instance";
    else if (measureOpens (*instances.front(), options, cost))
        measureExpanded (instances, options, cost);
    return cost;
}
} // namespace vekhost

#include "vekhost/EditorCycles.h"

#include "vekhost/EditorSnapshot.h"
#include "x11display/X11Display.h"

namespace vekhost
{
namespace
{
// Places on the editor at 100 %: the envelope panel's Decay knob, a point of the value bubble it shows
// above itself, a point of the menu a right-click on it opens, an empty spot of the oscillator panel, and
// the collapse button at the right end of the selector strip, which stays where it is as the modulation
// section opens below the strip.
const juce::Point<int> decayKnob { 1509, 219 };
const juce::Point<int> onDecaysBubble { 1509, 143 };
const juce::Point<int> onDecaysMenu = decayKnob + juce::Point<int> (90, 40);
const juce::Point<int> emptySpot { 150, 200 };
const juce::Point<int> collapseButton { 1655, 497 };

class Cycle
{
public:
    Cycle (juce::AudioPluginInstance& instanceToShow, const EditorCyclesOptions& cycleOptions)
        : instance (instanceToShow)
        , options (cycleOptions)
    {
    }

    // Empty when every step showed on the screen.
    juce::String run()
    {
        editor = openEditorWindow (instance);
        if (editor == nullptr)
            return "the plug-in has no editor";
        if (!waitFor ([this] { return editor->isShowing() && hasDrawn (*editor); }))
            return "the editor was not drawn";

        x11display::movePointerTo (at (decayKnob).x, at (decayKnob).y);
        if (!waitFor ([this] { return covered (onDecaysBubble); }))
            return "no bubble showed over the knob";

        if (!openDecaysMenu())
            return "the knob's menu did not open";
        x11display::clickAt (at (emptySpot).x, at (emptySpot).y);
        if (!waitFor ([this] { return !covered (onDecaysMenu); }))
            return "the knob's menu did not close";

        const auto heightBefore = editor->getHeight();
        x11display::clickAt (at (collapseButton).x, at (collapseButton).y);
        if (!waitFor ([&] { return editor->getHeight() != heightBefore; }))
            return "the collapse button changed nothing";

        // The plug-in's view is detached before the window goes, as a DAW closes an editor.
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return {};
    }

private:
    // A right-click on the knob, and another should the first not open the menu, as a player would.
    bool openDecaysMenu() const
    {
        const auto knob = at (decayKnob);
        for (int click = 0; click < 3; ++click)
        {
            x11display::clickAt (knob.x, knob.y, 3);
            if (runUntil ([this] { return covered (onDecaysMenu); },
                          juce::Time::getMillisecondCounter() + (juce::uint32) options.stepTimeoutMs / 3))
                return true;
        }
        return false;
    }

    juce::Point<int> at (juce::Point<int> onEditor) const { return editor->getScreenPosition() + onEditor; }

    bool covered (juce::Point<int> onEditor) const
    {
        const auto p = at (onEditor);
        return x11display::overrideRedirectWindowCovers (p.x, p.y);
    }

    bool waitFor (const std::function<bool()>& condition) const
    {
        return runUntil (condition, juce::Time::getMillisecondCounter() + (juce::uint32) options.stepTimeoutMs);
    }

    juce::AudioPluginInstance& instance;
    const EditorCyclesOptions& options;
    EditorWindow editor;
};
} // namespace

EditorCyclesResult cycleEditor (juce::AudioPluginInstance& instance, EditorCyclesOptions options)
{
    EditorCyclesResult result;
    for (; result.completed < options.cycles; ++result.completed)
    {
        result.error = Cycle (instance, options).run();
        if (result.error.isNotEmpty())
        {
            result.error = "cycle " + juce::String (result.completed + 1) + ": " + result.error;
            break;
        }
    }
    return result;
}
} // namespace vekhost

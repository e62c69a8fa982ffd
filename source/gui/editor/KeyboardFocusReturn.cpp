/*
 * Decides where keyboard focus may rest in the editor and moves it there. mayHoldKeyboardFocus is
 * the rule. handKeyboardFocusBack walks up the parents to the nearest component the rule allows. A
 * traverser that offers nothing keeps JUCE from choosing a control. KeyboardFocusKeeper listens to
 * the whole editor and applies the rule after each mouse release.
 */
#include "gui/editor/KeyboardFocusReturn.h"

#include "gui/editor/PluginContainedModal.h"

bool mayHoldKeyboardFocus (const juce::Component& component)
{
    // These three kinds are allowed by type alone. A component of any other kind can still qualify
    // below as a modal's content.
    if (dynamic_cast<const juce::TextEditor*> (&component) != nullptr
        || dynamic_cast<const juce::AudioProcessorEditor*> (&component) != nullptr
        || dynamic_cast<const PluginContainedModal*> (&component) != nullptr)
        return true;

    // The content placed directly in an in-window modal counts too, so focus inside a modal can
    // stay there instead of climbing to the editor.
    const auto* modal = dynamic_cast<const PluginContainedModal*> (component.getParentComponent());
    return modal != nullptr && modal->getContent() == &component;
}

void handKeyboardFocusBack (juce::Component& from)
{
    if (!from.isShowing())
        return;

    // The walk starts at `from` itself, so a text field that wants focus keeps it. If no component
    // up the chain qualifies, the focus is left where it was.
    for (auto* candidate = &from; candidate != nullptr; candidate = candidate->getParentComponent())
    {
        if (candidate->getWantsKeyboardFocus() && mayHoldKeyboardFocus (*candidate))
        {
            candidate->grabKeyboardFocus();
            return;
        }
    }
}

namespace
{
class NoControlTraverser final : public juce::ComponentTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    juce::Component* getNextComponent (juce::Component*) override { return nullptr; }
    juce::Component* getPreviousComponent (juce::Component*) override { return nullptr; }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return {}; }
};
} // namespace

std::unique_ptr<juce::ComponentTraverser> createFocusTraverserOfferingNoControl()
{
    return std::make_unique<NoControlTraverser>();
}

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& editorToKeep)
    : editor (editorToKeep)
{
    // The second argument also subscribes to every descendant, so a release on any control inside
    // the editor reaches mouseUp.
    editor.addMouseListener (this, true);
}

// The editor is held by reference, so it must still exist when this keeper is destroyed.
KeyboardFocusKeeper::~KeyboardFocusKeeper() { editor.removeMouseListener (this); }

void KeyboardFocusKeeper::keepFocusOffControls (const juce::MouseEvent& event)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
    {
        // A text field gives the focus away on a press outside it, so that its edit ends.
        const auto* peer = editor.getPeer();
        if (peer != nullptr && peer->isFocused())
            handKeyboardFocusBack (event.eventComponent->isShowing() ? *event.eventComponent : editor);
        return;
    }

    // Focus outside this editor is never moved. A permitted holder keeps it.
    if ((focused == &editor || editor.isParentOf (focused)) && !mayHoldKeyboardFocus (*focused))
        handKeyboardFocusBack (*focused);
}

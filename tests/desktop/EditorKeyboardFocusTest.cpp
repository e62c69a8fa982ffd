// Where the keyboard focus goes when the player clicks anything in the editor. JUCE gives a clicked component
// that wants the focus the focus, and hands a click on one that does not to its parent's first focusable
// child: either way a control could end up holding the keys, and Return would then press it. Only the
// editor (whose key listener answers the undo keys), a text field, or an in-window modal that answers its
// own keys may hold the focus after a click. Every component that takes clicks is clicked, controls added
// later included.
#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/PluginContainedModal.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

namespace
{
juce::String describe (const juce::Component* component)
{
    if (component == nullptr)
        return "nobody";
    int status = 0;
    auto* name = abi::__cxa_demangle (typeid (*component).name(), nullptr, nullptr, &status);
    juce::String text = status == 0 ? juce::String (name) : juce::String (typeid (*component).name());
    std::free (name);
    if (component->getName().isNotEmpty())
        text << " \"" << component->getName() << "\"";
    return text;
}

bool isInside (const juce::Component* component, const std::function<bool (const juce::Component*)>& kind)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (kind (c))
            return true;
    return false;
}

// The editor, a text field, an in-window modal (or what it shows), or a window of its own that the click
// opened (a menu, a notice), which answers its own keys.
bool mayHoldTheKeys (const juce::Component* focused, const juce::Component& editor)
{
    return focused == &editor || dynamic_cast<const juce::TextEditor*> (focused) != nullptr
           || isInside (focused, [] (auto* c) { return dynamic_cast<const PluginContainedModal*> (c) != nullptr; })
           || (focused != nullptr && focused->getTopLevelComponent() != &editor);
}

void collectClickable (juce::Component& component, std::vector<juce::Component::SafePointer<juce::Component>>& found)
{
    bool clicksOnThis = false, clicksOnChildren = false;
    component.getInterceptsMouseClicks (clicksOnThis, clicksOnChildren);
    if (!component.isShowing())
        return;
    if (clicksOnThis)
        found.emplace_back (&component);
    // A component that takes clicks passes them on to its children; one that ignores them does only when
    // it lets its children have them.
    if (clicksOnThis || clicksOnChildren)
        for (auto* child : component.getChildren())
            collectClickable (*child, found);
}

// Closes what a click opened: menus, lists, notices, the preset explorer, the settings page.
void closeWhatTheClickOpened (PluginEditorContent& content)
{
    CustomPopupMenu::dismissAllOpenMenus();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    content.menu.presetManagerUI.closeExplorer();
    for (auto* child : content.getChildren())
        if (auto* modal = dynamic_cast<PluginContainedModal*> (child))
            modal->dismiss();
    if (content.settingsMenu != nullptr && content.settingsMenu->isVisible())
        content.settingsMenu->cancelButton.triggerClick();
    guitest::handlePostedMessages();
}
} // namespace

TEST (EditorKeyboardFocus, AClickAnywhereLeavesTheKeysWithTheEditorATextFieldOrAModal)
{
    VEKAudioProcessor processor;
    auto editor = std::make_unique<VEKAudioProcessorEditor> (processor, processor.getEditorContext());
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    editor->grabKeyboardFocus();
    ASSERT_TRUE (guitest::pumpUntil ([&] { return editor->getPeer()->isFocused(); })) << "the window has the keyboard";
    auto& content = *editor->getContent();

    std::vector<juce::Component::SafePointer<juce::Component>> clickable;
    collectClickable (*editor, clickable);
    ASSERT_GT (clickable.size(), 100u);

    int clicked = 0;
    juce::StringArray wrong;
    for (auto& component : clickable)
    {
        if (component == nullptr || !component->isShowing() || component == editor.get())
            continue;
        // A spot of the component's own that a press reaches (not covered by a child or a sibling).
        const auto centre = editor->getLocalPoint (component, component->getLocalBounds().getCentre());
        if (editor->getComponentAt (centre) != component.getComponent())
            continue;

        // Pressed and released through the window's peer, as the windowing system delivers a click.
        auto* peer = editor->getPeer();
        const auto at = centre.toFloat();
        const auto time = juce::Time::currentTimeMillis();
        const auto click = [&]
        {
            peer->handleMouseEvent (
                juce::MouseInputSource::InputSourceType::mouse, at, guitest::leftButton, 1.0f, 0.0f, time);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, time + 10);
            guitest::handlePostedMessages();
        };
        // Should another program's window take the keyboard from this one, the focus is left with nobody:
        // such a click tells nothing, and is made again.
        const auto keyboardTakenByAnotherWindow = []
        { return juce::Component::getCurrentlyFocusedComponent() == nullptr; };
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            editor->toFront (true);
            ASSERT_TRUE (guitest::pumpUntil ([&] { return peer->isFocused(); })) << "the window has the keyboard";
            editor->grabKeyboardFocus();
            ASSERT_TRUE (editor->hasKeyboardFocus (false));
            click();
            if (!keyboardTakenByAnotherWindow() || peer->isFocused())
                break;
            closeWhatTheClickOpened (content);
        }
        ++clicked;

        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (!mayHoldTheKeys (focused, *editor))
            wrong.add ("a click on " + describe (component) + " at " + centre.toString() + " left the keys with "
                       + describe (focused));
        closeWhatTheClickOpened (content);
        // Back where it was, for the next component.
        peer->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, { -10.0f, -10.0f }, {}, 1.0f, 0.0f, time + 20);
    }
    EXPECT_GT (clicked, 100);
    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " of " << clicked << " clicks:\n" << wrong.joinIntoString ("\n");
    closeWhatTheClickOpened (content);
}

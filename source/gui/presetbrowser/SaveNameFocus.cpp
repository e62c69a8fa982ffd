/*
 * Keeps the keyboard in a modal JUCE file chooser's name field and lets that field's Escape reach
 * the dialog's Escape-registered button. forModalFileChooser goes from the current modal component
 * to its file browser and then to the browser's first direct text editor. The constructor
 * registers a desktop focus listener, grabs focus and installs the field's onEscapeKey handler.
 * globalFocusChanged hands the focus back to the field whenever the field's top-level window takes
 * it. The destructor removes both the listener and the handler.
 */
#include "gui/presetbrowser/SaveNameFocus.h"

namespace
{
// The first of the descendants of that type that the test accepts, in depth-first order.
template <typename Type>
Type* findDescendant (juce::Component& parent, const std::function<bool (const Type&)>& accepts = {})
{
    for (auto* child : parent.getChildren())
    {
        // A match is returned before its own children are searched, so a matching component wins
        // over any match nested inside it.
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (!accepts || accepts (*found)))
            return found;
        if (auto* found = findDescendant<Type> (*child, accepts))
            return found;
    }
    return nullptr;
}

juce::Button* escapeButtonOf (juce::Component& parent)
{
    // Finds the dialog's button that has Escape registered as its shortcut, which is the button
    // the field's Escape handler clicks.
    return findDescendant<juce::Button> (
        parent,
        [] (const juce::Button& button)
        { return button.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)); });
}

} // namespace

// The browser's file name box is its only direct text-editor child.
juce::TextEditor* SaveNameFocus::nameFieldOf (juce::FileBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;
    return nullptr;
}

SaveNameFocus::SaveNameFocus (juce::TextEditor& nameField)
    : field (&nameField)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // The click is posted, so the dialog closes after the field has finished with the key.
    nameField.onEscapeKey = [safeField = field]
    {
        // The captured SafePointer becomes null once the field is deleted, so a handler that
        // outlives the field does nothing.
        if (safeField != nullptr)
            if (auto* cancel = escapeButtonOf (*safeField->getTopLevelComponent()))
                cancel->triggerClick();
    };
    nameField.grabKeyboardFocus();
}

SaveNameFocus::~SaveNameFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // The field can be deleted before this object, so the handler is cleared only while the field
    // still exists.
    if (field != nullptr)
        field->onEscapeKey = nullptr;
}

std::unique_ptr<SaveNameFocus> SaveNameFocus::forModalFileChooser()
{
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    if (dialog == nullptr)
        return {};

    auto* browser = findDescendant<juce::FileBrowserComponent> (*dialog);
    auto* nameField = browser != nullptr ? nameFieldOf (*browser) : nullptr;
    // The result is empty when no file browser is found, or when the browser has no text-editor
    // child.
    return nameField != nullptr ? std::make_unique<SaveNameFocus> (*nameField) : nullptr;
}

void SaveNameFocus::globalFocusChanged (juce::Component* focusedComponent)
{
    // Only focus that lands on the window itself is redirected; focus moving to the dialog's
    // buttons or file list is left where it is.
    if (field != nullptr && focusedComponent != nullptr && focusedComponent == field->getTopLevelComponent())
        field->grabKeyboardFocus();
}

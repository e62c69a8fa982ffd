#pragma once

#include <JuceHeader.h>

#include <memory>

// Keeps the keyboard in the name field of the program's own save dialog (the one used where the
// desktop offers no dialog of its own), so the player can type the preset's name at once. The dialog
// window takes the focus itself whenever it opens or is activated; this hands it on to the field.
// The field keeps Escape (and Return, which saves) to itself, so the dialog's Cancel button would never
// hear its Escape shortcut: the field's Escape clicks that button instead. Message thread only.
class SaveNameFocus final : public juce::FocusChangeListener
{
public:
    explicit SaveNameFocus (juce::TextEditor& nameField);
    ~SaveNameFocus() override;

    // For the file chooser dialog that is modal now; empty when none is (a desktop dialog is in use).
    static std::unique_ptr<SaveNameFocus> forModalFileChooser();
    // The name field of JUCE's own file browser.
    static juce::TextEditor* nameFieldOf (juce::FileBrowserComponent& browser);

    void globalFocusChanged (juce::Component* focusedComponent) override;

private:
    juce::Component::SafePointer<juce::TextEditor> field;

    JUCE_DECLARE_NON_COPYABLE (SaveNameFocus)
};

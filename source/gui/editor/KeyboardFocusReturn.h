#pragma once

#include <JuceHeader.h>

#include <memory>

// Where the keyboard focus may rest inside the editor. A player never sees which control holds the
// focus, and JUCE would let a focused button or list answer Return or Space: a key pressed after a
// click would then operate a control the player never aimed at. So only these may hold it: a text
// field, which shows its caret and types; the editor, whose key listener answers the undo keys and
// lets every other key go on to the host; and an in-window modal with its content, which answers its
// own Escape.
bool mayHoldKeyboardFocus (const juce::Component& component);

// For a view that closes while it holds the keyboard focus, and for a control that took the focus with
// a click: the nearest of `from` and its parents that wants the focus and may hold it takes it. Inside
// the editor that is the editor itself or the modal around `from`; a focus given away to nowhere would
// send every key to the window around the editor until the user clicked into it again. Does nothing
// while `from` is not on the screen.
void handKeyboardFocusBack (juce::Component& from);

// The editor's focus traverser: it offers no component. A click on a component that takes no focus
// (a knob, a panel) then leaves the focus with the nearest parent that wants it, the editor, instead of
// JUCE's default of the first control the parent holds; a control shown with the focus takes none; and
// Tab moves the focus to no control.
std::unique_ptr<juce::ComponentTraverser> createFocusTraverserOfferingNoControl();

// Keeps the keyboard focus off the controls of the editor it is made for: when a click or a drag in the
// editor ends, the focus that a control took with the press goes to where it may rest (see above), and a
// click that left the focus with nobody while the window has the keyboard gives it back there. Not on
// the press itself: a button that loses the focus while held asks where the pointer is, which JUCE
// misplaces in a host's window, and the button would then forget its press and never click.
// Message thread only.
class KeyboardFocusKeeper final : private juce::MouseListener
{
public:
    explicit KeyboardFocusKeeper (juce::Component& editor);
    ~KeyboardFocusKeeper() override;

private:
    void mouseUp (const juce::MouseEvent& event) override { keepFocusOffControls (event); }

    void keepFocusOffControls (const juce::MouseEvent& event);

    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusKeeper)
};

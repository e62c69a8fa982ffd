#pragma once

#include <JuceHeader.h>

// For a view that closes while it holds the keyboard focus: the nearest of `from` and its parents that
// wants the focus takes it. Inside the editor that is the editor itself, whose key listener answers the
// undo and redo keys; a focus given away to nowhere would send every key to the window around the editor
// until the user clicked into it again. Does nothing while `from` is not on the screen.
void handKeyboardFocusBack (juce::Component& from);

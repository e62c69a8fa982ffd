#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the tests ask of JUCE's own connection to the X display, kept apart from Xlib's headers, whose
// names clash with JUCE's and gtest's.
namespace jucesx
{
// JUCE's connection (an Xlib Display*), opening it if need be; null without a display.
void* display();

// The X window of a component on the desktop; 0 when it has none.
unsigned long nativeWindowOf (const juce::Component& component);

// Walks up from a window to the root with one request after another, as JUCE's focus check does from the
// window that has the focus; then waits until the server has answered every request, so that an error
// the requests met has been reported by the time this returns.
void askForTheParentsOf (unsigned long window);

// Asks the server to attach a shared-memory segment that does not exist, as a renderer does to learn
// whether the display can share memory with it; then waits until the server has answered.
void attachMissingSharedMemory();
} // namespace jucesx

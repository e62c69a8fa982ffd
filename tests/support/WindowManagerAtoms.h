#pragma once

namespace vektest
{
// A bare virtual display has no window manager, so the window-manager atoms JUCE looks up (without
// creating them) when it connects do not exist, and the first desktop window it opens fails with an
// X BadAtom error. Create one before JUCE connects: it interns those atoms on a connection of its
// own, held open until JUCE has its own so that the server does not reset, and gives the tests the
// display a real desktop has. Does nothing without a display. Parallel test processes share one
// display: run it with -noreset, or the server may reset between two processes and forget the atoms.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* display = nullptr;
};
} // namespace vektest

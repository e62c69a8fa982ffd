#pragma once

#include <cstdint>
#include <vector>

// The X11 pieces the snapshot command needs, kept apart from JUCE's headers, whose names clash with
// Xlib's.
namespace vekhost::x11
{
// Interns the window-manager atoms JUCE looks up (without creating them) when it connects, so that a
// bare virtual display without a window manager does not fail the first window with BadAtom. The
// connection stays open while the object lives, so that the server does not reset and forget them.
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

// The 0xRRGGBB pixels the X server shows in a rectangle of the default screen, row by row; empty
// when there is no display or the rectangle is off the screen.
std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height);

// Moves the pointer to a point of the screen and clicks the left button there, through the X server's
// test extension, as a user's mouse would. False when there is no display or no test extension.
bool clickAt (int x, int y);
} // namespace vekhost::x11

#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

// The few X11 calls the host harness, the tests and the benchmarks make themselves, kept apart from
// JUCE's headers, whose names clash with Xlib's.
namespace x11display
{
// A bare virtual display has no window manager, so the window-manager atoms JUCE looks up (without
// creating them) when it connects do not exist, and the first desktop window it opens fails with an
// X BadAtom error. Create one before JUCE connects: it interns those atoms on a connection of its
// own, held open while the object lives so that the server does not reset and forget them. Does
// nothing without a display. Parallel processes share one display: run it with -noreset, or the
// server may reset between two processes and forget the atoms.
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
// when there is no display or the rectangle is not wholly on the screen.
std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height);

// Moves the pointer to a point of the screen and clicks a button there (1 the left, 3 the right), through
// the X server's test extension, as a user's mouse would; the move, the press and the release reach the
// server at once. False when there is no display or no test extension.
bool clickAt (int x, int y, unsigned int button = 1);

// How many windows below `window` (its children, theirs and so on) are mapped: an OpenGL view on Linux
// draws into a child window of the window it is shown in. -1 when there is no display or no such window.
int countMappedWindowsBelow (unsigned long window);

// The mapped windows below `window`, as countMappedWindowsBelow counts them: a view's context makes a
// new child window each time it attaches, so a window not seen before shows that a view came in.
// Nothing when there is no display or no such window.
std::optional<std::vector<unsigned long>> mappedWindowsBelow (unsigned long window);

// Asks the X server to send `window` expose events for its whole area, as when a window or menu that
// covered it goes away. False when there is no display.
bool exposeWindow (unsigned long window);

// Makes `window` one pixel wider and then gives it its width back, as a program settling its window's size
// does: every client watching the window's structure hears of both changes. Returns once the server has
// made both. False when there is no display or no such window.
bool nudgeWindowWidth (unsigned long window);

// Sends `window` a left-button press and release at a point of its own, straight to it, as the X server
// would deliver a click there, and waits until the server has passed both on. Unlike clickAt, neither
// the pointer nor another window on the display takes part. False when there is no display.
bool sendClickTo (unsigned long window, int x, int y);

// How many rectangles make up the input region of `window`, the part of it that takes the pointer (the
// Shape extension's input shape): 0 for a window the pointer passes through. -1 when there is no
// display, no such window or no Shape extension.
int inputRegionRectangles (unsigned long window);

// Where a window is on the screen, in the server's pixels: its top-left corner in root coordinates, its width
// and its height (the border left out). Nothing when there is no display or no such window.
struct ScreenArea
{
    int x, y, width, height;
};
std::optional<ScreenArea> windowAreaOnScreen (unsigned long window);

// Moves the pointer to a point of the screen without clicking. False without a display or test extension.
bool movePointerTo (int x, int y);

// Whether a window that the window manager leaves alone (override-redirect, as menus and tooltips are)
// is mapped over a point of the screen. False without a display.
bool overrideRedirectWindowCovers (int x, int y);

// Another X client that keeps taking the keyboard focus, from construction to destruction, with windows
// that live for a few milliseconds each, every 10 to 40 ms: a window takes the focus and goes at once. A
// program whose window loses the focus so asks the server about a window that may be gone by the time the
// server answers, as it happens on a busy desktop. Does nothing without a display.
class FocusThief
{
public:
    FocusThief();
    ~FocusThief();

    FocusThief (const FocusThief&) = delete;
    FocusThief& operator= (const FocusThief&) = delete;

    // How many windows have taken the focus so far.
    int windowsShown() const { return shown.load(); }

private:
    void run (void* display);

    std::atomic<bool> keepGoing { true };
    std::atomic<int> shown { 0 };
    std::thread thread;
};
} // namespace x11display

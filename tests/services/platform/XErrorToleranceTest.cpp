// The test binary shares its display with other processes: a request naming another program's window
// that has just gone must not end it, while an error about one of its own windows is still seen.
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Last: Xlib's macros clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace
{
struct Connection
{
    Connection()
        : display (XOpenDisplay (nullptr))
    {
    }
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Window destroyedWindow() const
    {
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (display, window);
        XSync (display, False);
        return window;
    }

    // Asks, as JUCE's focus check does, for the parent of a window that may be gone.
    void queryTree (Window window) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
            XFree (children);
        XSync (display, False);
    }

    Display* const display;
};
} // namespace

TEST (XErrorTolerance, AnotherProgramsGoneWindowIsIgnoredAndOneOfOurOwnIsRecorded)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const Connection ours, anotherProgram;
    ASSERT_NE (ours.display, nullptr);
    ASSERT_NE (anotherProgram.display, nullptr);

    ours.queryTree (anotherProgram.destroyedWindow());
    EXPECT_TRUE (vektest::takeXErrorsAboutOwnResources().empty());

    const auto window = ours.destroyedWindow();
    ours.queryTree (window);
    const auto errors = vektest::takeXErrorsAboutOwnResources();
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_EQ (errors[0].code, BadWindow);
    EXPECT_EQ (errors[0].request, X_QueryTree);
    EXPECT_EQ (errors[0].resource, window);
}

#pragma once

// Drives windows on the test display as a user would, through the X server: pointer moves, clicks and
// keys with xdotool (XTEST), and what the screen shows read back with Xlib.
#include <juce_audio_processors/juce_audio_processors.h>

// Before Xlib, whose macros (None, Bool) break the test framework's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace desktopdriver
{
inline juce::String run (juce::StringArray command)
{
    juce::ChildProcess process;
    if (!process.start (command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}

// The arguments are split at spaces; use the StringArray form for an argument that holds one.
inline juce::String xdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    return run (arguments);
}

inline juce::String xdotool (const juce::String& arguments)
{
    return xdotool (juce::StringArray::fromTokens (arguments, false));
}

// Polls until done() holds or the time is up; answers done(). Between polls it sleeps, or runs the given
// step (a test that hosts the editor in its own process pumps its message loop there).
inline bool pollUntil (const std::function<bool()>& done, int timeoutMs = 20000, const std::function<void()>& step = {})
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return done();
        if (step)
            step();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (25));
    }
    return true;
}

// Pixels of the root window.
class ScreenReader
{
public:
    ScreenReader()
        : display (XOpenDisplay (nullptr))
    {
    }
    ~ScreenReader()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    std::vector<juce::uint32> grab (juce::Rectangle<int> area) const
    {
        std::vector<juce::uint32> pixels;
        if (display == nullptr)
            return pixels;
        // Only what lies on the screen can be read (the editor may be wider than the test display).
        const juce::Rectangle<int> root (
            0, 0, DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)));
        area = area.getIntersection (root);
        if (area.isEmpty())
            return pixels;
        auto* image = XGetImage (display,
                                 DefaultRootWindow (display),
                                 area.getX(),
                                 area.getY(),
                                 (unsigned) area.getWidth(),
                                 (unsigned) area.getHeight(),
                                 AllPlanes,
                                 ZPixmap);
        if (image == nullptr)
            return pixels;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back ((juce::uint32) XGetPixel (image, x, y) & 0xffffffu);
        XDestroyImage (image);
        return pixels;
    }

    // Writes what the screen shows to a PNG in the folder VEK_E2E_SCREENSHOTS names, when it is set: a
    // picture of a failing step.
    void dump (const juce::String& name) const
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("VEK_E2E_SCREENSHOTS", {});
        if (folder.isEmpty() || display == nullptr)
            return;
        const auto width = DisplayWidth (display, DefaultScreen (display));
        const auto height = DisplayHeight (display, DefaultScreen (display));
        const auto pixels = grab ({ 0, 0, width, height });
        juce::Image image (juce::Image::RGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) pixels[(size_t) (y * width + x)] | 0xff000000u));
        juce::FileOutputStream out (juce::File (folder).getChildFile (name + ".png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

private:
    Display* display;
};

// Pixels that differ by more than the tolerance in a channel (a partial repaint may round an edge by one).
inline int differingPixels (const std::vector<juce::uint32>& a, const std::vector<juce::uint32>& b, int tolerance = 0)
{
    if (a.size() != b.size())
        return (int) juce::jmax (a.size(), b.size());
    const auto differs = [tolerance] (juce::uint32 p, juce::uint32 q)
    {
        for (const int shift : { 0, 8, 16 })
            if (std::abs ((int) ((p >> shift) & 0xff) - (int) ((q >> shift) & 0xff)) > tolerance)
                return true;
        return false;
    };
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += differs (a[i], b[i]) ? 1 : 0;
    return count;
}
} // namespace desktopdriver

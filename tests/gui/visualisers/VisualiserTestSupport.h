/*
 * Helpers for visualiser tests. Two RAII guards put back the global view settings and the
 * process's standard error when they are destroyed. Ring builders push OscillatorFrame values in
 * order. Pixel helpers compare colours on red, green and blue only, ignoring alpha, to count
 * matches or find drawn ink. pumpFor runs the JUCE message loop for a fixed time, and savePicture
 * dumps PNGs for people to inspect.
 */
#pragma once

#include "feed/CircularBuffer.h"
#include "gui/controls/GuiTestSupport.h"
#include "services/VEKSingleton.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace vistest
{
// Keeps the shared settings the views read and puts them back at the end of the test.
class ScopedViewSettings
{
public:
    // Reads the five values once at construction. The config reference stays bound, so the
    // destructor writes them back into the same object whatever the test changed.
    ScopedViewSettings()
        : config (VEKSingleton::get()->config)
        , openGL (config.openGLEnabled.load())
        , arraySize (config.chaosGraphArraySize.load())
        , refreshRate (config.chaosGraphRefreshRate.load())
        , alpha (config.chaosGraphAlpha.load())
        , points (config.chaosGraphPseudoOscilloscopePoints.load())
    {
    }

    ~ScopedViewSettings()
    {
        config.openGLEnabled = openGL;
        config.chaosGraphArraySize = arraySize;
        config.chaosGraphRefreshRate = refreshRate;
        config.chaosGraphAlpha = alpha;
        config.chaosGraphPseudoOscilloscopePoints = points;
    }

    // Public so a test can change settings through the guard; only the five saved fields are
    // restored.
    ConfigLoader& config;

private:
    bool openGL;
    int arraySize, refreshRate;
    float alpha;
    int points;
};

// A display ring of `size` frames holding `frames` (pushed oldest first).
inline std::unique_ptr<CircularBuffer<OscillatorFrame>> makeRing (int size,
                                                                  std::initializer_list<OscillatorFrame> frames = {})
{
    auto ring = std::make_unique<CircularBuffer<OscillatorFrame>> (size);
    for (const auto& f : frames)
        ring->push (f);
    return ring;
}

inline void fillRing (CircularBuffer<OscillatorFrame>& ring, const OscillatorFrame& frame, int count)
{
    for (int i = 0; i < count; ++i)
        ring.push (frame);
}

// Collects what the process writes to standard error while it lives.
class StderrCapture
{
public:
    StderrCapture()
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("vek-stderr-" + juce::Uuid().toString(), ".txt"))
    {
        // Flushes stdio's buffer first so text written before the capture doesn't end up in the
        // file.
        std::fflush (stderr);
        // Keeps a duplicate of the real stderr descriptor for restore. After dup2, descriptor 2
        // points at the temp file and the freshly opened fd can be closed.
        saved = ::dup (STDERR_FILENO);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, STDERR_FILENO);
        ::close (fd);
    }

    ~StderrCapture()
    {
        restore();
        file.deleteFile();
    }

    void restore()
    {
        // saved is -1 after a restore, so a second call, including the destructor's after an
        // explicit restore, does nothing.
        if (saved < 0)
            return;
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
    }

    juce::StringArray lines() const
    {
        // Flushes so output still in the stdio buffer reaches the file before it is read; blank
        // lines are then dropped.
        std::fflush (stderr);
        juce::StringArray result;
        result.addLines (file.loadFileAsString());
        result.removeEmptyStrings();
        return result;
    }

private:
    juce::File file;
    int saved = -1;
};

using guitest::pumpUntil;

inline void pumpFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Writes a picture for a person to look at; tests never depend on it.
inline void savePicture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File ("/tmp/vek-views");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // Deleted first because FileOutputStream appends to an existing file instead of replacing it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Number of pixels in `area` whose colour is close to `colour`.
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2)
{
    int count = 0;
    // Clipping to the image keeps getPixelAt in range; an area wholly outside the image counts 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

// Bounding box of the pixels that differ from `background` by more than the tolerance.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background, int tolerance = 40)
{
    // Starts with an inverted box so the first differing pixel sets all four edges. If no pixel
    // differs, right stays -1 and an empty rectangle comes back. With ink only at (3, 4) and (5,
    // 4), the result is (3, 4, 3, 1).
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!near (image.getPixelAt (x, y), background, tolerance))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}
} // namespace vistest

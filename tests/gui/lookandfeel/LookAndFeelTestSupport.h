#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <array>

namespace laftest
{
// The modules a theme colours, in the order the editor makes their look-and-feels ("" is the default).
inline constexpr std::array<const char*, 19> moduleNames { "",
                                                           "VEKsc",
                                                           "VoiceSelector",
                                                           "Ladder",
                                                           "XpanderFilter",
                                                           "WestCoastFilter",
                                                           "Out",
                                                           "VPS",
                                                           "VCA",
                                                           "MPEInput",
                                                           "LFO",
                                                           "PIM2",
                                                           "PresetExplorer",
                                                           "DualSlope",
                                                           "SyncTempoDrawer",
                                                           "Spacer",
                                                           "MenuBar",
                                                           "PresetManagerUI",
                                                           "Settings" };

// Expects the pixel to match colour within tolerance per channel (alpha included).
inline ::testing::AssertionResult
pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2)
{
    const auto actual = image.getPixelAt (x, y);
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= tolerance; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

// Writes the image as a PNG into the folder named by VEK_LOOK_SNAPSHOTS, when that is set, so that
// a developer can look at what the tests draw; ordinary runs write nothing.
inline void saveSnapshot (const juce::Image& image, const juce::String& name, int scale = 1)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VEK_LOOK_SNAPSHOTS", {});
    if (folder.isEmpty() || !juce::File::isAbsolutePath (folder))
        return;

    const juce::File directory (folder);
    directory.createDirectory();
    const auto scaled =
        image.rescaled (image.getWidth() * scale, image.getHeight() * scale, juce::Graphics::lowResamplingQuality);
    juce::FileOutputStream stream (directory.getChildFile (name + ".png"));
    if (stream.openedOk())
    {
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (scaled, stream);
    }
}

// A component that paints its background the way every module panel does.
struct ModuleBackground final : juce::Component
{
    void paint (juce::Graphics& g) override;
};
} // namespace laftest

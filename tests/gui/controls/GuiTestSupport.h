#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace guitest
{
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Writes the picture to $VEK_LOOK_SNAPSHOTS/<name>.png when that variable is set, so a person can look
// at what the tests draw; does nothing otherwise.
inline void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VEK_LOOK_SNAPSHOTS", {});

    if (folder.isEmpty() || !juce::File::isAbsolutePath (folder))
        return;

    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (juce::FileOutputStream stream (file); stream.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, stream);
}

inline bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
           && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

#define EXPECT_COLOUR_NEAR(actual, expected)                                                                           \
    EXPECT_TRUE (guitest::coloursMatch ((actual), (expected)))                                                         \
        << "got " << (actual).toString() << ", expected " << (expected).toString()

inline void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

inline juce::MouseEvent
mouseEventAt (juce::Component& component, juce::Point<float> localPosition, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             localPosition,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             localPosition,
             now,
             1,
             false };
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
} // namespace guitest

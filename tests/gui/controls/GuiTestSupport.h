#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>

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

// Runs the message loop until done() holds or the limit passes; answers done(). The limit is generous:
// a loaded machine only makes a test slower, never makes it fail.
template <typename Condition>
bool pumpUntil (Condition done, int limitMilliseconds = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMilliseconds;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return done();
        pump (5);
    }
    return true;
}

// Runs the message loop until every message posted before the call (a button's click, an async update,
// a callAsync) has been handled: the queue is first in, first out, so a marker posted now arrives after
// them. Answers whether the marker arrived within the limit.
inline bool handlePostedMessages (int limitMilliseconds = 10000)
{
    const auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    return pumpUntil ([&arrived] { return *arrived; }, limitMilliseconds);
}

// Waits until the parameter tree has copied each parameter's value into its state, which it does on a
// timer of its own: that is when a change reaches the undo manager, inside whatever transaction is
// open then.
inline bool treeHolds (const juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIds)
{
    return pumpUntil (
        [&]
        {
            for (const auto& id : parameterIds)
            {
                const auto stored = tree.state.getChildWithProperty ("id", id).getProperty ("value");
                if (stored.isVoid()
                    || std::abs ((double) stored - (double) tree.getRawParameterValue (id)->load()) > 1.0e-6)
                    return false;
            }
            return true;
        });
}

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

#include "support/TestEnvironment.h"
#include "support/XErrors.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>

int main (int argc, char** argv)
{
    const auto home = vektest::isolateHome();
    ::testing::InitGoogleTest (&argc, argv);
    const vektest::XErrorTolerance xErrors; // before any connection to the display, until the last is closed

    int result = 0;
    {
        // Before JUCE connects to the display: the editor tests open hosted editors in windows.
        const x11display::WindowManagerAtoms atoms;
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}

#include "services/platform/XErrorIsolation.h"
#include "support/TestEnvironment.h"
#include "support/XErrors.h"
#include "x11display/X11Display.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <filesystem>

int main (int argc, char** argv)
{
    const auto home = vektest::isolateHome();
    ::testing::InitGoogleTest (&argc, argv);
    const vektest::XErrorTolerance xErrors; // before any connection to the display, until the last is closed
    // JUCE's connection keeps its errors from the handler once an editor has opened: those about the
    // test's own windows still count against the test.
    platform::observeXErrorsAboutOwnResources (
        [] (const platform::OwnResourceXError& error) {
            vektest::recordXErrorAboutOwnResource ({ error.code, error.request, error.resource });
        });
    const x11display::WindowManagerAtoms windowManagerAtoms; // before JUCE connects to the display

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}

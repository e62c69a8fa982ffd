// A GTK host ends its process on any X error that reaches the handler it installed for the whole process.
// The plug-in's own connection meets such errors through no fault of its own on a busy desktop: when its
// window loses the keyboard focus, JUCE asks the server about the window that took it, which may be gone
// by the time the server answers. Through the built bundle in the host harness, with the handler a GTK
// host installs, the editor is opened, used and closed again and again while another client keeps taking
// the focus with windows that last a few milliseconds: the harness must never end by an X error.
#include "integration/StandaloneApp.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>

TEST (HostXErrors, AGtkHostOutlivesTheEditorOpenedAndClosedWhileAnotherClientTakesTheFocus)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()
        || !juce::File ("/usr/bin/openbox").existsAsFile())
        GTEST_SKIP() << "needs openbox and a display";
    const standalone::WindowManager windowManager;
    const x11display::FocusThief focusThief;

    constexpr int cycles = 25;
    juce::ChildProcess harness;
    // The output is read to its end: a harness that hung would hold the test until its time limit.
    ASSERT_TRUE (harness.start (juce::StringArray { "timeout",
                                                    "--kill-after=10",
                                                    "240",
                                                    VEK_HOST_EXECUTABLE,
                                                    "editor-cycles",
                                                    VEK_VST3_BUNDLE,
                                                    "--cycles",
                                                    juce::String (cycles) }));
    const auto output = harness.readAllProcessOutput();
    ASSERT_TRUE (harness.waitForProcessToFinish (30000)) << output;

    EXPECT_FALSE (output.contains ("X Window System error")) << output;
    EXPECT_TRUE (output.contains ("editor cycles completed: " + juce::String (cycles) + " of " + juce::String (cycles)))
        << output;
    EXPECT_EQ (harness.getExitCode(), 0u) << output;
    EXPECT_GT (focusThief.windowsShown(), cycles) << "the other client took the focus all along";
}

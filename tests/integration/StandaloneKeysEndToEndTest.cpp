// The keys of the Standalone program after the user has clicked or dragged in the editor: Return and Space
// operate nothing there (no control is left holding the keyboard), and the undo keys answer at once.
// Driven through the X server as a user would; each case on a program of its own, started afresh.
#include "integration/StandaloneApp.h"

#include <gtest/gtest.h>

#include <optional>

using namespace standalone;

namespace
{
int windowHeight (const juce::String& windowId) { return StandaloneApp::windowBounds (windowId).getHeight(); }

// Pixels that differ by more than 2 in a channel: a partial repaint may round an edge by one.
int visiblyDifferingPixels (const std::vector<juce::uint32>& a, const std::vector<juce::uint32>& b)
{
    return differingPixels (a, b, 2);
}

// The smallest rectangle of the region that holds every pixel differing between two pictures of it.
juce::Rectangle<int>
differingArea (const std::vector<juce::uint32>& a, const std::vector<juce::uint32>& b, juce::Rectangle<int> region)
{
    juce::Rectangle<int> found;
    if (a.size() != b.size() || a.size() != (size_t) (region.getWidth() * region.getHeight()))
        return region;
    for (int i = 0; i < (int) a.size(); ++i)
        if (a[(size_t) i] != b[(size_t) i])
        {
            const juce::Rectangle<int> pixel {
                region.getX() + i % region.getWidth(), region.getY() + i / region.getWidth(), 1, 1
            };
            found = found.isEmpty() ? pixel : found.getUnion (pixel);
        }
    return found;
}

bool anyProgramWindowShown() { return xdotool ("search --onlyvisible --name ^VEK$").trim().isNotEmpty(); }

juce::String settingsText() { return settingsFile().loadFileAsString(); }

// Where things are in the editor: the Ladder filter's Cutoff knob and its Active switch, the VPS panel's
// Tuning knob and AA switch, the preset bar's delete button, the collapse button at the right end of the
// source selector's row, and the output panel's Level knob.
const juce::Point<int> cutoffKnob { 1229, 257 };
const juce::Point<int> tuningKnob { 349, 277 };
const juce::Point<int> aaSwitch { 349, 403 };
const juce::Point<int> deleteButton { 666, 17 };
const juce::Point<int> collapseButton { 1600, 497 };
const juce::Point<int> noButton { 969, 17 };
} // namespace

TEST (StandaloneEndToEnd, ReturnAndSpaceOperateNoControlAfterAClickOrADrag)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";
    if (!juce::File ("/usr/bin/openbox").existsAsFile())
        GTEST_SKIP() << "needs openbox";

    // A preset of the user's own, listed from the start.
    const auto preset = settingsFile().getSiblingFile ("Presets").getChildFile ("User/Drive.noodle");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (VEK_TEST_FIXTURES "/presets/drive_1_2_6_2.noodle").copyFileTo (preset));
    const juce::ScopeGuard removePreset { [&preset] { preset.deleteFile(); } };

    // A window manager gives the program's window the keyboard, as on a desktop.
    const WindowManager windowManager;
    ASSERT_TRUE (WindowManager::isRunning());

    struct Case
    {
        const char* what;
        // Knob dragged: after the keys, Ctrl+Z must undo the drag and Ctrl+Y redo it.
        std::optional<juce::Point<int>> draggedKnob;
        // A click and what it must have done before the keys are pressed.
        std::function<void (StandaloneApp&)> click;
    };

    // Clicks a point of the editor and waits until the region shows something else.
    const auto clickAndSeeChange = [] (StandaloneApp& app, juce::Point<int> target, juce::Rectangle<int> region)
    {
        app.moveTo (app.at (emptyBarSpot.x, emptyBarSpot.y));
        const auto before = app.settledGrab (region);
        app.click (target);
        app.moveTo (app.at (emptyBarSpot.x, emptyBarSpot.y));
        return pollUntil ([&] { return differingPixels (app.screen.grab (region), before) > 20; });
    };

    const std::vector<Case> cases {
        // The filter's Active switch is the panel's first control that takes the keyboard.
        { "a drag of the Ladder filter's Cutoff", cutoffKnob, {} },
        // The output panel's Soft Clip switch.
        { "a drag of the output panel's Drive", driveKnob, {} },
        // The VPS panel's Retrig list.
        { "a drag of the VPS panel's Tuning", tuningKnob, {} },
        { "a click on the AA switch",
          {},
          [&] (StandaloneApp& app)
          {
              ASSERT_TRUE (clickAndSeeChange (
                  app, app.at (aaSwitch.x, aaSwitch.y), app.area (aaSwitch.x - 15, aaSwitch.y - 8, 30, 16)))
                  << "the switch flipped";
          } },
        { "a click on the MPE button",
          {},
          [&] (StandaloneApp& app)
          {
              app.click (app.at (mpeButton.x, mpeButton.y));
              // The notice shown the first time is closed with its OK, which answers Return in its own window.
              ASSERT_TRUE (pollUntil ([&] { return app.showsWindowNamed ("MPE Mode Enabled"); })) << "the notice opens";
              ASSERT_TRUE (app.pressKeyIn (app.windowNamed ("MPE Mode Enabled"), "Return"));
              ASSERT_TRUE (pollUntil ([&] { return !app.showsWindowNamed ("MPE Mode Enabled"); }))
                  << "the notice closes";
              ASSERT_TRUE (pollUntil ([] { return savedSetting ("MPE_Mode") == "1"; })) << "the mode is on";
          } },
        { "a click on the collapse button",
          {},
          [&] (StandaloneApp& app)
          {
              const auto collapsed = windowHeight (app.windowId());
              app.click (app.at (collapseButton.x, collapseButton.y));
              ASSERT_TRUE (pollUntil ([&] { return windowHeight (app.windowId()) > collapsed; }))
                  << "the layout expanded";
          } },
        { "the delete button's prompt answered No",
          {},
          [&] (StandaloneApp& app)
          {
              // A preset of the user's own, which the delete button offers to delete: loaded from the browser,
              // which opens from the preset's name and closes with Escape.
              const auto presetBar = app.area (640, 2, 320, 31);
              app.moveTo (app.at (emptyBarSpot.x, emptyBarSpot.y));
              const auto factoryBar = app.settledGrab (presetBar);
              const auto browserArea = app.area (200, 60, 100, 40);
              ASSERT_TRUE (clickAndSeeChange (app, app.at (834, 17), browserArea)) << "the browser opened";
              app.click (app.at (239, 78));
              app.settledGrab (app.area (0, 0, 800, 200));
              const auto withBrowser = app.screen.grab (browserArea);
              ASSERT_TRUE (app.pressKeyIn (app.windowId(), "Escape"));
              ASSERT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (presetBar), factoryBar) > 20; }))
                  << "the user's preset is loaded";
              // The bar's picture to come back to is the one without the browser over the editor: on a
              // busy machine the preset can show in the bar before the browser has closed.
              ASSERT_TRUE (
                  pollUntil ([&] { return differingPixels (app.screen.grab (browserArea), withBrowser) > 20; }))
                  << "the browser closed";
              const auto bar = app.settledGrab (presetBar);
              ASSERT_TRUE (clickAndSeeChange (app, app.at (deleteButton.x, deleteButton.y), presetBar))
                  << "the prompt opened";
              app.screen.dump ("e2e-keys-prompt");
              app.click (app.at (noButton.x, noButton.y));
              app.moveTo (app.at (emptyBarSpot.x, emptyBarSpot.y));
              ASSERT_TRUE (pollUntil ([&] { return app.screen.grab (presetBar) == bar; })) << "the prompt closed";
          } },
    };

    // The part of the editor on the screen, which is narrower than the editor.
    const auto screenArea = []
    {
        auto* display = XOpenDisplay (nullptr);
        const juce::Rectangle<int> area {
            0, 0, DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display))
        };
        XCloseDisplay (display);
        return area;
    }();

    int caseNumber = 0;
    for (const auto& testCase : cases)
    {
        // The window of the program before, closed, has left the screen.
        ASSERT_TRUE (pollUntil ([] { return !anyProgramWindowShown(); }));
        SCOPED_TRACE (juce::String ("after ") + testCase.what);
        const auto name = "e2e-keys-" + juce::String (++caseNumber);
        StandaloneApp app;
        ASSERT_TRUE (app.isRunning());
        app.waitUntilSettled();
        const auto& window = app.windowId();
        const auto bar = app.at (emptyBarSpot.x, emptyBarSpot.y);
        const auto editor = app.area (0, 0, editorWidth, editorHeight).getIntersection (screenArea);
        // With the pointer on an empty spot, so that no hover or shown value is part of the picture.
        const auto settledEditor = [&]
        {
            app.moveTo (bar);
            pollUntil ([&] { return !app.showsAnyPopup(); });
            return app.settledGrab (editor);
        };

        // A knob shows its value while the pointer is over it.
        const auto hoverOverDrive = [&]
        {
            app.moveTo (app.at (driveKnob.x, driveKnob.y));
            const auto shown = pollUntil ([&] { return app.showsAnyPopup(); });
            app.moveTo (bar);
            return shown;
        };
        juce::Rectangle<int> face;
        std::vector<juce::uint32> faceBefore;
        if (testCase.draggedKnob)
        {
            const auto knob = *testCase.draggedKnob;
            face = app.area (knob.x - 22, knob.y - 22, 44, 44);
            settledEditor();
            faceBefore = app.screen.grab (face);
            app.dragVertically (app.at (knob.x, knob.y), -50);
        }
        else
        {
            testCase.click (app);
            // What the later hover (below) leaves behind is in both pictures.
            hoverOverDrive();
        }
        const auto acted = settledEditor();
        if (testCase.draggedKnob)
        {
            ASSERT_GT (differingPixels (app.screen.grab (face), faceBefore), 30) << "the drag turned the knob";
        }
        EXPECT_FALSE (app.showsAnyPopup()) << "nothing is open before the keys";
        const auto faceDragged = app.screen.grab (face);
        const auto settings = settingsText();
        const auto height = windowHeight (window);
        app.screen.dump (name + "-acted");

        // Space first: in a list that Return has opened, Space would choose the row and close it.
        ASSERT_TRUE (app.pressKeyIn (window, "space"));
        ASSERT_TRUE (app.pressKeyIn (window, "Return"));
        // A later input that the editor answers: by then it has handled the keys.
        if (testCase.draggedKnob)
        {
            ASSERT_TRUE (app.pressKeyIn (window, "ctrl+z"));
            EXPECT_TRUE (pollUntil ([&] { return visiblyDifferingPixels (app.screen.grab (face), faceBefore) == 0; }))
                << "Ctrl+Z undid the drag at once";
            app.screen.dump (name + "-undone");
            ASSERT_TRUE (app.pressKeyIn (window, "ctrl+y"));
            EXPECT_TRUE (pollUntil ([&] { return visiblyDifferingPixels (app.screen.grab (face), faceDragged) == 0; }))
                << "Ctrl+Y redid it";
        }
        else
        {
            EXPECT_TRUE (hoverOverDrive()) << "the editor answers the pointer";
        }
        app.screen.dump (name + "-keys");
        const auto after = settledEditor();
        app.screen.dump (name + "-after");
        EXPECT_EQ (visiblyDifferingPixels (after, acted), 0)
            << "Return and Space operated no control; the picture changed in "
            << (differingArea (after, acted, editor) - app.at (0, 0)).toString() << " (editor coordinates)";
        EXPECT_FALSE (app.showsAnyPopup()) << "no list or window opened";
        EXPECT_TRUE (settingsText() == settings)
            << "no setting written (MPE_Mode is " << savedSetting ("MPE_Mode") << ")";
        EXPECT_EQ (windowHeight (window), height) << "the layout stayed";

        // Put back what the next program would start with: the mode off, the layout collapsed.
        if (savedSetting ("MPE_Mode") != "0")
        {
            app.click (app.at (mpeButton.x, mpeButton.y));
            EXPECT_TRUE (pollUntil ([] { return savedSetting ("MPE_Mode") == "0"; })) << "the mode is off again";
        }
        if (windowHeight (window) > editorHeight + 100)
        {
            app.click (app.at (collapseButton.x, collapseButton.y));
            EXPECT_TRUE (pollUntil ([&] { return windowHeight (window) < editorHeight + 100; })) << "collapsed again";
        }
    }
}

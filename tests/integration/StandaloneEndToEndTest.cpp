// Drives the built standalone application as a user would: real pointer moves, clicks and keys through
// the X server (xdotool), observed from outside through the screen and the settings file.
#include "integration/StandaloneApp.h"

#include <gtest/gtest.h>

using namespace standalone;

TEST (StandaloneEndToEnd, TheMpeNoticeShowsOnceAndTheSettingsFileGainsTheMode)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";

    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    ASSERT_TRUE (pollUntil ([] { return settingsFile().existsAsFile(); }));
    EXPECT_EQ (savedSetting ("MPE_Mode"), "0");

    // A drawn bar does not yet show that the program takes input: the bar's menu opening does.
    app.openMenuAt (app.at (emptyBarSpot.x, emptyBarSpot.y));
    app.dismissMenuAt (app.at (emptyBarSpot.x, emptyBarSpot.y));

    app.screen.dump ("e2e-started");
    app.click (app.at (mpeButton.x, mpeButton.y));
    const auto noticeIsOpen = [&app] { return app.showsWindowNamed ("MPE Mode Enabled"); };
    EXPECT_TRUE (pollUntil (noticeIsOpen)) << "the notice opens";
    app.screen.dump ("e2e-notice");
    EXPECT_TRUE (pollUntil ([] { return savedSetting ("MPE_Mode") == "1"; })) << "the file gains the mode";

    // "OK" answers the Return key, pressed once, in the notice.
    ASSERT_TRUE (app.pressKeyIn (app.windowNamed ("MPE Mode Enabled"), "Return")) << "the notice takes the keyboard";
    EXPECT_TRUE (pollUntil ([&] { return !noticeIsOpen(); })) << "the notice closes";

    app.click (app.at (mpeButton.x, mpeButton.y));
    EXPECT_TRUE (pollUntil ([] { return savedSetting ("MPE_Mode") == "0"; }));
    app.click (app.at (mpeButton.x, mpeButton.y));
    EXPECT_TRUE (pollUntil ([] { return savedSetting ("MPE_Mode") == "1"; }));

    // The editor has handled the clicks once it answers a later one: its menu opens.
    app.openMenuAt (app.at (emptyBarSpot.x, emptyBarSpot.y));
    app.dismissMenuAt (app.at (emptyBarSpot.x, emptyBarSpot.y));
    EXPECT_FALSE (noticeIsOpen()) << "shown once per editor";

    // Off again, so that a later program started with these settings shows no notice.
    app.click (app.at (mpeButton.x, mpeButton.y));
    EXPECT_TRUE (pollUntil ([] { return savedSetting ("MPE_Mode") == "0"; }));
}

TEST (StandaloneEndToEnd, TheBarsMenuLocksEverythingAndLockedValuesSurviveRandomizeAll)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";

    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    // The amplifier panel: knobs and nothing animated.
    const auto amplifier = app.area (1385, 40, 170, 410);
    const auto bar = app.at (emptyBarSpot.x, emptyBarSpot.y);

    // Lock All: every knob shows its lock (waited for, as a loaded machine may take its time to repaint).
    const auto beforeLocking = app.settledGrab (amplifier);
    app.openMenuAt (bar);
    app.chooseRow (bar, rowCentre (1));
    EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (amplifier), beforeLocking) > 100; }))
        << "the locks are shown";
    const auto locked = app.settledGrab (amplifier);
    app.screen.dump ("e2e-locked");

    // With everything locked, Randomize All is disabled: clicking it changes nothing and leaves the
    // menu open.
    app.openMenuAt (bar);
    app.click ({ bar.x + 40, bar.y + rowCentre (0) });
    app.dismissMenuAt (bar);
    EXPECT_EQ (differingPixels (app.settledGrab (amplifier), locked), 0) << "locked values kept";

    // Unlock All, then Randomize All moves the knobs.
    app.openMenuAt (bar);
    app.chooseRow (bar, rowCentre (2));
    EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (amplifier), locked) > 100; }))
        << "the locks are gone";
    const auto unlocked = app.settledGrab (amplifier);
    app.screen.dump ("e2e-unlocked");
    app.openMenuAt (bar);
    app.screen.dump ("e2e-menu-open");
    app.chooseRow (bar, rowCentre (0));
    EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (amplifier), unlocked) > 100; }))
        << "the unlocked knobs were randomised";
    app.screen.dump ("e2e-randomised");
}

TEST (StandaloneEndToEnd, TheOscillatorMenuSwapsTheVpsPanelsForTheMainOscillator)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";

    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    // The factory sound starts on the VPS oscillator, so the logo strip is shown.
    const auto strip = app.area (922, 40, 154, 410);
    const auto before = app.settledGrab (strip);

    // The panel's menu: three module rows, a separator, then the type submenu.
    const auto origin = app.at (vpsTitle.x, vpsTitle.y);
    app.openMenuAt (origin);
    const auto typeRowY = origin.y + rowCentre (3, 1);
    app.click ({ origin.x + 30, typeRowY });

    // The submenu opens beside the row, as a window of its own: asked of the display server, so that
    // nothing repainting below the menu can pass for it.
    juce::Rectangle<int> submenu;
    pollUntil (
        [&]
        {
            submenu = app.popupBeside ({ origin.x + 30, typeRowY });
            return !submenu.isEmpty();
        });
    ASSERT_FALSE (submenu.isEmpty()) << "the type submenu opened";
    const int submenuLeft = submenu.getX();

    // Along the row into the submenu, then its first entry, the main oscillator.
    app.moveTo ({ submenuLeft + 20, typeRowY });
    app.click ({ submenuLeft + 30, typeRowY });
    EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (strip), before) > 1000; }))
        << "the main oscillator's panel covers the logo strip";
}

TEST (StandaloneEndToEnd, TheUndoKeysWorkAtOnceWhenTheBrowserOrTheSettingsPageCloses)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";

    // A preset of the user's own, whose fields the browser lets the user edit; listed from the start.
    const auto preset = settingsFile().getSiblingFile ("Presets").getChildFile ("User/Drive.noodle");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (VEK_TEST_FIXTURES "/presets/drive_1_2_6_2.noodle").copyFileTo (preset));
    const juce::ScopeGuard removePreset { [&preset] { preset.deleteFile(); } };
    const auto savedGenre = [&preset]
    {
        const auto xml = juce::XmlDocument::parse (preset);
        return xml != nullptr ? xml->getStringAttribute ("Genre") : juce::String();
    };

    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    const auto& window = app.windowId();
    const auto bar = app.at (emptyBarSpot.x, emptyBarSpot.y);
    // The output panel's Level knob, drawn the same for the same value: what it shows tells its value.
    const juce::Point<int> levelKnob { 1614, 393 };
    const auto level = app.at (levelKnob.x, levelKnob.y);
    const auto face = app.area (levelKnob.x - 22, levelKnob.y - 22, 44, 44);
    const auto faceAt = [&app, &face, &bar]
    {
        app.moveTo (bar);
        return app.settledGrab (face);
    };

    // Opens a view over the editor, and waits until it covers the knob.
    const auto openOver = [&] (const std::function<void()>& open)
    {
        const auto shown = faceAt();
        open();
        ASSERT_TRUE (pollUntil ([&] { return app.screen.grab (face) != shown; })) << "the view covers the editor";
        app.settledGrab (face);
    };
    // The browser opens from the preset name; clicking the preset's row loads it and shows its fields.
    const auto openBrowser = [&] { openOver ([&] { app.click (app.at (834, 17)); }); };
    openBrowser();
    app.click (app.at (239, 78));
    const auto loaded = app.settledGrab (face);
    ASSERT_TRUE (app.pressKeyIn (window, "Escape"));
    ASSERT_TRUE (pollUntil ([&] { return app.screen.grab (face) != loaded; })) << "the browser closed";

    const std::vector<std::pair<const char*, std::function<void()>>> closings {
        { "the browser closed with Escape",
          [&]
          {
              openBrowser();
              ASSERT_TRUE (app.pressKeyIn (window, "Escape"));
          } },
        { "the browser closed with Escape while a field of its side panel was being edited",
          [&]
          {
              openBrowser();
              app.click (app.at (1335, 185)); // the Genre field
              xdotool (juce::StringArray { "type", "--delay", "20", "Ambient" });
              ASSERT_TRUE (app.pressKeyIn (window, "Escape"));
              EXPECT_TRUE (pollUntil ([&] { return savedGenre() == "Ambient"; })) << "the edit is kept";
          } },
        { "the settings page closed with its Cancel button",
          [&]
          {
              openOver (
                  [&]
                  {
                      app.openMenuAt (bar);
                      app.chooseRow (bar, rowCentre (3, 1));
                  });
              // The page scrolls; its Cancel button lies at the bottom.
              app.moveTo (app.at (835, 300));
              for (int i = 0; i < 15; ++i)
                  xdotool ("click 5");
              const auto cancel = app.at (885, 417);
              app.settledGrab (app.area (cancel.x - 100, cancel.y - 50, 200, 100));
              app.click (cancel);
          } },
    };

    // The preset bar's arrows, which a prompt covers when the bar's delete button is pressed.
    const auto arrows = app.area (690, 5, 26, 25);
    int dragDirection = 1;
    for (const auto& [closing, close] : closings)
    {
        SCOPED_TRACE (closing);
        const auto before = faceAt();
        const auto arrowsBefore = app.settledGrab (arrows);
        app.dragVertically (level, 50 * dragDirection);
        dragDirection = -dragDirection;
        const auto dragged = faceAt();
        ASSERT_GT (differingPixels (dragged, before), 30) << "the drag turned the knob";

        close();
        ASSERT_TRUE (pollUntil ([&] { return app.screen.grab (face) == dragged; })) << "the editor is shown again";

        // Return first: had a control of the editor kept the focus, Return would press it (the preset bar's
        // delete button opens its prompt over the bar).
        ASSERT_TRUE (app.pressKeyIn (window, "Return"));
        ASSERT_TRUE (app.pressKeyIn (window, "ctrl+z"));
        EXPECT_TRUE (pollUntil ([&] { return faceAt() == before; })) << "the undo key undid the drag";
        EXPECT_EQ (differingPixels (app.settledGrab (arrows), arrowsBefore), 0)
            << "Return pressed no control of the editor";
        ASSERT_TRUE (app.pressKeyIn (window, "ctrl+y"));
        EXPECT_TRUE (pollUntil ([&] { return faceAt() == dragged; })) << "and the redo key redid it";
    }
}

TEST (StandaloneEndToEnd, AMenuClosedOnAPressLeavesTheMouseReadyForTheNextPress)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";

    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    const auto bar = app.at (emptyBarSpot.x, emptyBarSpot.y);
    const auto envelope = app.at (envelopeTitle.x, envelopeTitle.y);
    const auto menuShownAt = [&app] (juce::Point<int> origin)
    { return app.showsPopupAt (origin + juce::Point<int> (4, 4)); };

    // Quick-clicks a row of the menu opened at a point, wherever the screen's edge has moved the menu, and
    // waits until the menu has gone.
    const auto chooseQuickly = [&app] (juce::Point<int> origin, int rowCentreY)
    {
        const auto menu = app.popupAt (origin + juce::Point<int> (4, 4));
        ASSERT_FALSE (menu.isEmpty()) << "the menu is open";
        ASSERT_TRUE (app.quickClick ({ menu.getX() + 30, menu.getY() + rowCentreY }));
        app.waitForMenuToClose (origin);
    };

    // Opens the envelope panel's menu, quick-clicks a point of the editor beside it and waits until the menu
    // has gone; the pointer is then moved away, so that what the point shows is not a hover.
    const auto pressBesideTheMenu = [&] (juce::Point<int> target)
    {
        app.openMenuAt (envelope);
        ASSERT_FALSE (app.showsPopupAt (target)) << "the menu leaves the point uncovered";
        ASSERT_TRUE (app.quickClick (target));
        app.waitForMenuToClose (envelope);
        app.moveTo (bar);
    };

    // Presses the modulation source button of the bottom row that is not selected (a press on the selected
    // one would unselect it) and expects it to become the selected source.
    int selectedSource = 0;
    const auto selectAnotherSource = [&] (const std::function<void (juce::Point<int>)>& press)
    {
        const auto source = selectedSource == 1 ? secondLfoSource : firstLfoSource;
        const auto face = app.area (source.x - 30, source.y - 8, 60, 16);
        app.moveTo (bar);
        const auto before = app.settledGrab (face);
        press (app.at (source.x, source.y));
        app.moveTo (bar);
        EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (face), before) > 100; }))
            << "the source is selected";
        selectedSource = selectedSource == 1 ? 2 : 1;
    };

    // Drags on the Drive knob go up, then down the next time, so that they never run into an end.
    int dragDirection = 1;

    // Each way of closing a menu on a press, mostly with a quick click; each waits until the menu has gone.
    int filterType = 0; // Ladder, the factory sound's; the type submenu offers the others
    const std::vector<std::pair<const char*, std::function<void()>>> closings {
        { "Randomize Module from the envelope panel's menu",
          [&]
          {
              app.openMenuAt (envelope);
              chooseQuickly (envelope, rowCentre (0));
          } },
        { "another type from the filter panel's type submenu",
          [&]
          {
              const auto origin = app.at (filterTitle.x, filterTitle.y);
              app.openMenuAt (origin);
              const auto menu = app.popupAt (origin + juce::Point<int> (4, 4));
              ASSERT_FALSE (menu.isEmpty()) << "the menu is open";
              const auto typeRowY = menu.getY() + rowCentre (3, 1);
              app.click ({ menu.getX() + 30, typeRowY });
              juce::Rectangle<int> submenu;
              ASSERT_TRUE (pollUntil (
                  [&]
                  {
                      submenu = app.popupBeside ({ menu.getX() + 30, typeRowY });
                      return !submenu.isEmpty();
                  }))
                  << "the type submenu opened";
              // Along the row into the submenu, then the first type offered (Ladder and Xpander take turns).
              app.moveTo ({ submenu.getX() + 20, typeRowY });
              const auto row = filterType == 0 ? 1 : 0;
              ASSERT_TRUE (app.quickClick ({ submenu.getX() + 30, submenu.getY() + rowCentre (row) }));
              filterType = row;
              app.waitForMenuToClose (origin);
              pollUntil ([&] { return !app.showsPopupAt (submenu.getCentre()); });
          } },
        { "Randomize from a knob's menu",
          [&]
          {
              const auto knob = app.at (balanceKnob.x, balanceKnob.y);
              app.openMenuAt (knob);
              chooseQuickly (knob, rowCentre (0));
          } },
        { "Randomize Module pressed on the envelope panel's menu and released outside the program's windows",
          [&]
          {
              app.openMenuAt (envelope);
              const auto menu = app.popupAt (envelope + juce::Point<int> (4, 4));
              ASSERT_FALSE (menu.isEmpty()) << "the menu is open";
              app.moveTo ({ menu.getX() + 30, menu.getY() + rowCentre (0) });
              xdotool ("mousedown 1");
              app.waitForMenuToClose (envelope);
              // Below the editor, on the bare screen: the release reaches none of the program's windows.
              app.moveTo (app.at (emptyBarSpot.x, editorHeight + 100));
              xdotool ("mouseup 1");
              // Back over a knob, which shows its value once the program follows the pointer again. A press
              // that reached the program together with the pointer's return would meet the release
              // unheard: the program learns of a release outside its windows by asking the display.
              app.moveTo (app.at (driveKnob.x, driveKnob.y));
              pollUntil ([&] { return app.showsAnyPopup(); });
          } },
        { "a press beside the menu, which dismisses it",
          [&]
          {
              // The press lands in the editor's window, which stays, so its release is not lost: the
              // closing that must keep working as it did.
              app.openMenuAt (envelope);
              ASSERT_TRUE (app.quickClick (bar));
              app.waitForMenuToClose (envelope);
          } },
        { "a press beside the menu on the Soft Clip switch, which flips it",
          [&]
          {
              // Lit when on; a switch that heard only a press shows itself held down, neither on nor off.
              const auto isLit = [&app]
              {
                  const auto centre = app.screen.grab (app.area (softClipSwitch.x, softClipSwitch.y, 1, 1));
                  return !centre.empty() && ((centre[0] >> 16) & 0xff) > 200 && ((centre[0] >> 8) & 0xff) < 170;
              };
              const auto face = app.area (softClipSwitch.x - 15, softClipSwitch.y - 8, 30, 16);
              app.settledGrab (face);
              const auto wasLit = isLit();
              pressBesideTheMenu (app.at (softClipSwitch.x, softClipSwitch.y));
              app.settledGrab (face);
              EXPECT_NE (isLit(), wasLit) << "the switch flipped";
          } },
        { "a press beside the menu on a modulation source button, which selects it",
          [&] { selectAnotherSource ([&] (juce::Point<int> source) { pressBesideTheMenu (source); }); } },
        { "a press beside the menu on the Drive knob's ring, which leaves no drag in progress",
          [&]
          {
              // With a source selected, a press on a knob's ring starts a modulation drag, which keeps the
              // knob's value shown until it ends.
              selectAnotherSource ([&] (juce::Point<int> source) { app.click (source); });
              const auto knob = app.at (driveKnob.x, driveKnob.y);
              const auto face = app.area (driveKnob.x - 22, driveKnob.y - 22, 44, 44);
              const auto before = app.settledGrab (face);
              pressBesideTheMenu (knob + juce::Point<int> (0, 20));
              EXPECT_TRUE (pollUntil ([&] { return !app.showsAnyPopup(); })) << "the drag ended with the click";
              // Past the double-click time, so that the drag's press starts a drag of its own.
              std::this_thread::sleep_for (std::chrono::milliseconds (500));
              app.dragVertically (knob, 50 * dragDirection);
              dragDirection = -dragDirection;
              app.moveTo (bar);
              EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (face), before) > 30; }))
                  << "a following drag turns the knob from where it was";
          } },
    };

    // What the next presses must still do: a right-click on a panel's title opens its menu, and a drag
    // on a knob turns it.
    const std::vector<std::pair<const char*, std::function<void()>>> followUps {
        { "a right-click on the envelope panel's title opens its menu",
          [&]
          {
              app.click (envelope, 3);
              EXPECT_TRUE (pollUntil ([&] { return menuShownAt (envelope); }));
          } },
        { "a drag on the amplifier's Drive knob turns it",
          [&]
          {
              const auto knob = app.at (driveKnob.x, driveKnob.y);
              const auto face = app.area (driveKnob.x - 22, driveKnob.y - 22, 44, 44);
              app.moveTo (bar);
              const auto before = app.settledGrab (face);
              app.dragVertically (knob, 50 * dragDirection);
              dragDirection = -dragDirection;
              app.moveTo (bar);
              EXPECT_TRUE (pollUntil ([&] { return differingPixels (app.screen.grab (face), before) > 30; }));
          } },
    };

    for (const auto& [closing, close] : closings)
    {
        for (const auto& [followUp, check] : followUps)
        {
            SCOPED_TRACE (juce::String (closing) + ", then " + followUp);
            close();
            check();
            app.screen.dump ("e2e-quick-click");
            // A plain click on the bar closes a menu the check opened and, should the program still count
            // a button as held, ends that press, so that the next case starts afresh.
            app.click (bar);
            app.waitForMenuToClose (envelope);
        }
    }
}

namespace
{
// Where a window is, and the least and the most size its size hints give the window manager (zero
// when not given).
struct WindowSizes
{
    juce::Rectangle<int> bounds;
    juce::Point<int> least, most;

    bool held() const
    {
        const juce::Point<int> size { bounds.getWidth(), bounds.getHeight() };
        return !bounds.isEmpty() && least == size && most == size;
    }
    juce::String describe() const
    {
        return "bounds " + bounds.toString() + ", least " + least.toString() + ", most " + most.toString();
    }
};

WindowSizes sizesOf (const juce::String& windowId)
{
    WindowSizes sizes;
    const auto window = (Window) windowId.getLargeIntValue();
    if (const auto area = x11display::windowAreaOnScreen (window))
        sizes.bounds = { area->x, area->y, area->width, area->height };
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return sizes;
    XSizeHints hints {};
    long supplied = 0;
    if (XGetWMNormalHints (display, window, &hints, &supplied) != 0)
    {
        if ((hints.flags & PMinSize) != 0)
            sizes.least = { hints.min_width, hints.min_height };
        if ((hints.flags & PMaxSize) != 0)
            sizes.most = { hints.max_width, hints.max_height };
    }
    XCloseDisplay (display);
    return sizes;
}
} // namespace

TEST (StandaloneEndToEnd, TheWindowManagerIsToldTheWindowsOneSizeCollapsedAndExpanded)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";
    if (!juce::File ("/usr/bin/openbox").existsAsFile())
        GTEST_SKIP() << "needs openbox";

    const WindowManager windowManager;
    ASSERT_TRUE (WindowManager::isRunning());
    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();
    const auto& window = app.windowId();
    const auto collapsedHeight = sizesOf (window).bounds.getHeight();
    // The collapse button, at the right end of the source selector's row, wherever the manager has put
    // the window. The editor fills the window below its title bar.
    const auto border = (sizesOf (window).bounds.getWidth() - editorWidth) / 2;
    const juce::Point<int> collapseButtonInWindow { border + 1600, collapsedHeight - border - editorHeight + 497 };
    const auto clickCollapseButton = [&]
    { app.click (sizesOf (window).bounds.getPosition() + collapseButtonInWindow); };

    const auto expectHeldAt = [&] (int height, const char* layout)
    {
        SCOPED_TRACE (layout);
        EXPECT_TRUE (pollUntil ([&] { return sizesOf (window).bounds.getHeight() == height; }))
            << sizesOf (window).describe();
        EXPECT_TRUE (pollUntil ([&] { return sizesOf (window).held(); })) << sizesOf (window).describe();
        app.screen.dump (juce::String ("e2e-one-size-") + layout);
    };

    expectHeldAt (collapsedHeight, "opened");
    clickCollapseButton();
    expectHeldAt (collapsedHeight + 960 - editorHeight, "expanded");
    clickCollapseButton();
    expectHeldAt (collapsedHeight, "collapsed");

    // The manager keeps the window at that size when asked for another. It answers requests in turn:
    // once the move asked after the resize is seen, the resize has been answered.
    const auto before = sizesOf (window).bounds;
    xdotool ("windowsize " + window + " 800 400");
    xdotool ("windowmove " + window + " 10 20");
    ASSERT_TRUE (pollUntil ([&] { return sizesOf (window).bounds.getPosition() != before.getPosition(); }))
        << "the window moved";
    EXPECT_EQ (sizesOf (window).bounds.withZeroOrigin().toString(), before.withZeroOrigin().toString());
}

#pragma once

// The built Standalone program driven as a user would: real pointer moves, clicks and keys through the X
// server (xdotool), observed from outside through the screen and the settings file. Shared by the
// end-to-end tests of the Standalone program.
#include "integration/DesktopDriver.h"
#include "integration/UserSettings.h"
#include "x11display/X11Display.h"

namespace standalone
{
using namespace desktopdriver;
using namespace usersettings;

inline constexpr int editorWidth = 1670;
inline constexpr int editorHeight = 537;

// The standalone application in a window of its own, with the editor in it, at the screen scale its
// settings give (see ScreenScaleSetting): the points and areas the tests name are those of the editor
// at 100 %.
class StandaloneApp
{
public:
    explicit StandaloneApp (float screenScale = 1.0f)
        : scale (screenScale)
    {
        if (!process.start (juce::StringArray { VEK_STANDALONE_EXECUTABLE }, 0))
            return;

        pollUntil ([this] { return findWindow(); });
    }

    ~StandaloneApp() { process.kill(); }

    bool isRunning() const { return window.isNotEmpty(); }
    const juce::String& windowId() const { return window; }

    // The window of this program with that title, if one is shown. The search is limited to this
    // program's windows once its process id is known.
    juce::String windowNamed (const juce::String& title) const
    {
        // The options come before the pattern: xdotool reads what follows it as its next command, and
        // answers with an error text that would look like a found window.
        juce::StringArray search { "search", "--all", "--onlyvisible" };
        if (processId().isNotEmpty())
            search.addArray (juce::StringArray { "--pid", processId() });
        search.addArray (juce::StringArray { "--name", title });
        const auto found = juce::StringArray::fromLines (xdotool (search).trim())[0].trim();
        return isWindowId (found) ? found : juce::String();
    }

    // Whether a window of this program other than the editor's covers the point: a pop-up menu opened
    // there. Asked of the display server, so a repaint beneath the menu cannot pass for it.
    bool showsPopupAt (juce::Point<int> p) const { return !popupAt (p).isEmpty(); }

    // The bounds of the window of this program, other than the editor's, that covers the point; empty
    // while there is none.
    juce::Rectangle<int> popupAt (juce::Point<int> p) const
    {
        if (processId().isEmpty())
            return {};
        for (const auto& line :
             juce::StringArray::fromLines (xdotool ("search --all --onlyvisible --pid " + processId())))
            if (const auto id = line.trim(); isWindowId (id) && id != window)
                if (const auto bounds = windowBounds (id); bounds.contains (p))
                    return bounds;
        return {};
    }

    // Whether any window of this program other than the editor's is shown: a menu, or a knob's value.
    bool showsAnyPopup() const { return !popupBeside ({ -1, -1 }).isEmpty(); }

    // The bounds of a window of this program, other than the editor's, that does not cover the point:
    // a submenu opened beside the menu that covers it. Empty while there is none.
    juce::Rectangle<int> popupBeside (juce::Point<int> p) const
    {
        if (processId().isEmpty())
            return {};
        for (const auto& line :
             juce::StringArray::fromLines (xdotool ("search --all --onlyvisible --pid " + processId())))
            if (const auto id = line.trim(); isWindowId (id) && id != window)
                if (const auto bounds = windowBounds (id); !bounds.isEmpty() && !bounds.contains (p))
                    return bounds;
        return {};
    }

    // Where a window is on the screen.
    static juce::Rectangle<int> windowBounds (const juce::String& id)
    {
        const auto geometry = juce::StringArray::fromLines (xdotool ("getwindowgeometry --shell " + id));
        const auto value = [&geometry] (const char* key)
        {
            for (const auto& line : geometry)
                if (line.startsWith (juce::String (key) + "="))
                    return line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
            return 0;
        };
        return { value ("X"), value ("Y"), value ("WIDTH"), value ("HEIGHT") };
    }

    bool showsWindowNamed (const juce::String& title) const { return windowNamed (title).isNotEmpty(); }

    // Presses a key in a window of this program once it has the keyboard, as a window manager gives it
    // to a window the user clicks: the key cannot land in another window, however late the program
    // would take the focus itself.
    bool pressKeyIn (const juce::String& windowId, const juce::String& key) const
    {
        if (windowId.isEmpty())
            return false;
        xdotool ("windowfocus --sync " + windowId);
        if (!pollUntil ([&] { return xdotool ("getwindowfocus -f").trim() == windowId; }))
            return false;
        xdotool ("key " + key);
        return true;
    }

    // Waits until the editor's top bar has been drawn and stays still: the program has started.
    void waitUntilSettled() const { settledGrab (area (0, 0, 1500, 35)); }

    // A length or an offset of the editor at 100 %, in pixels of the screen.
    int scaled (int length) const { return juce::roundToInt ((float) length * scale); }
    juce::Point<int> scaled (juce::Point<int> p) const { return { scaled (p.x), scaled (p.y) }; }

    // A point of the editor in screen coordinates.
    juce::Point<int> at (int x, int y) const { return editorOrigin + scaled (juce::Point<int> (x, y)); }
    juce::Rectangle<int> area (int x, int y, int w, int h) const
    {
        return { at (x, y).x, at (x, y).y, scaled (w), scaled (h) };
    }

    // Moves the pointer, waits until it is there, and clicks. A pointer already there is not moved:
    // xdotool would wait for it to arrive until its own patience ran out, some twenty seconds.
    void click (juce::Point<int> p, int button = 1) const
    {
        const auto move = pointerPosition() != p
                              ? "mousemove --sync " + juce::String (p.x) + " " + juce::String (p.y) + " "
                              : juce::String();
        xdotool (move + "click " + juce::String (button));
    }

    // Clicks with the press and the release passed to the display server at once, so that both reach
    // the program together, as a touchpad tap or a remote desktop's click can.
    bool quickClick (juce::Point<int> p) const { return x11display::clickAt (p.x, p.y); }

    // Presses the left button, moves the pointer up by a distance of the editor at 100 % (a negative one:
    // down) and releases it.
    void dragVertically (juce::Point<int> from, int editorDistance) const
    {
        const auto distance = scaled (editorDistance);
        moveTo (from);
        juce::StringArray steps { "mousedown", "1" };
        for (int step = 1; step <= 5; ++step)
            steps.addArray (
                { "mousemove", "--sync", juce::String (from.x), juce::String (from.y - distance * step / 5) });
        steps.addArray ({ "mouseup", "1" });
        xdotool (steps);
    }

    void moveTo (juce::Point<int> p) const
    {
        if (pointerPosition() != p)
            xdotool ("mousemove --sync " + juce::String (p.x) + " " + juce::String (p.y));
    }

    static juce::Point<int> pointerPosition()
    {
        juce::Point<int> position { -1, -1 };
        for (const auto& line : juce::StringArray::fromLines (xdotool ("getmouselocation --shell")))
        {
            if (line.startsWith ("X="))
                position.x = line.substring (2).getIntValue();
            else if (line.startsWith ("Y="))
                position.y = line.substring (2).getIntValue();
        }
        return position;
    }

    // Waits until the region has stayed the same for a while (what was clicked has been handled and
    // repainted).
    std::vector<juce::uint32> settledGrab (juce::Rectangle<int> region) const
    {
        auto previous = screen.grab (region);
        int unchanged = 0;
        pollUntil (
            [&]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
                const auto current = screen.grab (region);
                unchanged = current == previous ? unchanged + 1 : 0;
                previous = current;
                return unchanged >= 6;
            });
        return previous;
    }

    // Right-clicks a point and waits for the pop-up menu that opens at the pointer.
    void openMenuAt (juce::Point<int> p) const
    {
        click (p, 3);
        pollUntil ([&] { return showsPopupAt (menuPoint (p)); });
        settledGrab (menuProbe (p));
        screen.dump ("e2e-menu-" + juce::String (++menusOpened));
    }

    // Clicks a row of the menu opened at a point and waits until the menu has left the screen (a
    // press on the spot where it was would otherwise still reach it).
    void chooseRow (juce::Point<int> menuOrigin, int rowCentreY) const
    {
        click ({ menuOrigin.x + 40, menuOrigin.y + rowCentreY });
        waitForMenuToClose (menuOrigin);
    }

    // Closes the menu opened at a point with a click beside it, on the bar.
    void dismissMenuAt (juce::Point<int> menuOrigin) const
    {
        click ({ menuOrigin.x - 30, menuOrigin.y });
        waitForMenuToClose (menuOrigin);
    }

    void waitForMenuToClose (juce::Point<int> menuOrigin) const
    {
        pollUntil ([&] { return !showsPopupAt (menuPoint (menuOrigin)); });
    }

    const ScreenReader screen;

private:
    bool findWindow()
    {
        const auto ids = juce::StringArray::fromLines (xdotool ("search --onlyvisible --name ^VEK$").trim());
        if (ids.isEmpty() || ids[0].isEmpty())
            return false;

        const auto geometry = xdotool ("getwindowgeometry --shell " + ids[0]);
        const auto value = [&geometry] (const char* key)
        {
            for (const auto& line : juce::StringArray::fromLines (geometry))
                if (line.startsWith (juce::String (key) + "="))
                    return line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
            return -1;
        };
        const auto width = value ("WIDTH"), height = value ("HEIGHT");
        const auto scaledWidth = scaled (editorWidth), scaledHeight = scaled (editorHeight);
        if (width < scaledWidth || height < scaledHeight)
            return false;

        // The editor fills the window below its title bar; the frame, if any, is as wide on every side.
        const auto border = (width - scaledWidth) / 2;
        editorOrigin = { value ("X") + border, value ("Y") + height - border - scaledHeight };
        window = ids[0];
        return true;
    }

    const float scale;
    juce::ChildProcess process;
    static juce::Rectangle<int> menuProbe (juce::Point<int> p) { return { p.x + 4, p.y + 4, 100, 60 }; }
    static juce::Point<int> menuPoint (juce::Point<int> p) { return p + juce::Point<int> (4, 4); }

    static bool isWindowId (const juce::String& text) { return text.isNotEmpty() && text.containsOnly ("0123456789"); }

    const juce::String& processId() const
    {
        if (pid.isEmpty())
            if (const auto answer = xdotool ("getwindowpid " + window).trim(); isWindowId (answer))
                pid = answer;
        return pid;
    }

    mutable int menusOpened = 0;
    juce::String window;
    mutable juce::String pid;
    juce::Point<int> editorOrigin;
};

inline juce::String savedSetting (const juce::String& key)
{
    const auto xml = juce::XmlDocument::parse (settingsFile());
    const auto* element = xml != nullptr ? xml->getChildByName (key) : nullptr;
    return element != nullptr ? element->getStringAttribute ("value") : juce::String();
}

// Where things are in the editor (1670 x 537): an empty spot of the top bar between the version text
// and the preset bar, the MPE button, the amplifier panel, the VPS panel's title and the logo strip.
inline const juce::Point<int> emptyBarSpot { 560, 17 };
inline const juce::Point<int> mpeButton { 1585, 17 };
inline const juce::Point<int> vpsTitle { 70, 64 };

// The envelope panel's title, the filter panel's title, and the amplifier panel's Drive and Balance knobs.
inline const juce::Point<int> envelopeTitle { 1469, 64 };
inline const juce::Point<int> filterTitle { 1229, 64 };
inline const juce::Point<int> driveKnob { 1614, 129 };
inline const juce::Point<int> balanceKnob { 1614, 204 };

// The amplifier panel's Soft Clip switch, and two modulation source buttons of the bottom row: LFO 1 and 2
// of the modulation section.
inline const juce::Point<int> softClipSwitch { 1615, 295 };
inline const juce::Point<int> firstLfoSource { 624, 468 };
inline const juce::Point<int> secondLfoSource { 790, 468 };

// Rows of the pop-up menus, from the menu's top: 4 pixels of margin, 22 per row, 8 per separator.
inline int rowCentre (int row, int separatorsAbove = 0) { return 4 + 22 * row + 8 * separatorsAbove + 11; }

inline bool canRun()
{
    return juce::File (VEK_STANDALONE_EXECUTABLE).existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile()
           && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// A window manager on the test's display, for as long as the object lives; one already running is kept.
class WindowManager
{
public:
    WindowManager()
    {
        if (!isRunning() && process.start (juce::StringArray { "openbox", "--sm-disable" }, 0))
            pollUntil (isRunning);
    }
    ~WindowManager() { process.kill(); }

    static bool isRunning() { return run ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); }

private:
    juce::ChildProcess process;
};
} // namespace standalone

// The preset bar's save dialog of the built standalone application, driven through the X server: the
// program's own dialog, which is shown where the desktop offers none of its own.
#include "integration/StandaloneApp.h"

#include <gtest/gtest.h>

using namespace standalone;

namespace
{
// Whether JUCE would show the desktop's own dialog instead: it uses zenity or kdialog when it finds one.
bool desktopDialogAvailable()
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        for (const auto* program : { "zenity", "kdialog" })
            if (folder.isNotEmpty() && juce::File (folder).getChildFile (program).existsAsFile())
                return true;
    return false;
}

// The keys that type a name of letters, for xdotool's key command.
juce::String keysFor (const juce::String& name)
{
    juce::StringArray keys;
    for (const auto character : name)
        keys.add (juce::String::charToString (character));
    return keys.joinIntoString (" ");
}

// Where the preset bar's save button is, in the editor, and the dialog's Cancel button from the
// dialog's bottom right corner.
const juce::Point<int> saveButton { 1002, 17 };
const juce::Point<int> cancelFromBottomRight { 145, 25 };
const juce::String dialogTitle { "Please enter the name of the preset to save" };
} // namespace

TEST (StandaloneEndToEnd, EscapeClosesTheSaveDialogWithoutSavingAndReturnSaves)
{
    if (!canRun())
        GTEST_SKIP() << "needs the standalone build, xdotool and a display";
    if (desktopDialogAvailable())
        GTEST_SKIP() << "the desktop's own save dialog would be shown";

    const auto userPresets = settingsFile().getSiblingFile ("Presets").getChildFile ("User");
    const auto presetNamed = [&userPresets] (const juce::String& name)
    { return userPresets.getChildFile (name + ".noodle"); };
    const juce::StringArray names { "VekEscapedSave", "VekEscapedSaveElsewhere", "VekReturnedSave" };
    const auto removePresets = [&]
    {
        for (const auto& name : names)
            presetNamed (name).deleteFile();
    };
    removePresets();
    const juce::ScopeGuard cleanUp { removePresets };

    StandaloneApp app;
    ASSERT_TRUE (app.isRunning());
    app.waitUntilSettled();

    // Opens the dialog from the bar's button and types a name into it; answers the dialog's window.
    const auto openAndType = [&] (const juce::String& name)
    {
        // Onto the button from beside it, as a hand would come to it, rather than pressing where a
        // closed dialog has just left the pointer.
        app.moveTo (app.at (emptyBarSpot.x, emptyBarSpot.y));
        app.click (app.at (saveButton.x, saveButton.y));
        juce::String dialog;
        pollUntil ([&] { return (dialog = app.windowNamed (dialogTitle)).isNotEmpty(); });
        if (dialog.isNotEmpty())
            app.pressKeyIn (dialog, keysFor (name));
        else
            app.screen.dump ("e2e-save-dialog-missing-" + name);
        return dialog;
    };
    const auto dialogClosed = [&] { return pollUntil ([&] { return !app.showsWindowNamed (dialogTitle); }); };
    // A dialog that Escape left open is closed with its Cancel button, for the next step.
    const auto closeLeftOpenDialog = [&]
    {
        if (const auto open = app.windowNamed (dialogTitle); open.isNotEmpty())
            app.click (StandaloneApp::windowBounds (open).getBottomRight() - cancelFromBottomRight);
        return dialogClosed();
    };

    // Escape with the keyboard in the name field.
    auto dialog = openAndType (names[0]);
    ASSERT_TRUE (dialog.isNotEmpty()) << "the dialog opens";
    app.screen.dump ("e2e-save-dialog");
    ASSERT_TRUE (app.pressKeyIn (dialog, "Escape"));
    EXPECT_TRUE (dialogClosed()) << "Escape in the name field closes the dialog";
    app.screen.dump ("e2e-save-dialog-escaped");
    ASSERT_TRUE (closeLeftOpenDialog());

    // Escape after a click has moved the keyboard to the dialog's list of presets.
    dialog = openAndType (names[1]);
    ASSERT_TRUE (dialog.isNotEmpty()) << "the dialog opens again";
    const auto dialogBounds = StandaloneApp::windowBounds (dialog);
    app.click (dialogBounds.getCentre().translated (0, -50)); // the empty list of the User folder
    app.screen.dump ("e2e-save-dialog-list-clicked");
    ASSERT_TRUE (app.pressKeyIn (dialog, "Escape"));
    EXPECT_TRUE (dialogClosed()) << "Escape with the keyboard in the list closes the dialog";
    ASSERT_TRUE (closeLeftOpenDialog());

    // Return saves under the typed name.
    dialog = openAndType (names[2]);
    ASSERT_TRUE (dialog.isNotEmpty()) << "the dialog opens again";
    ASSERT_TRUE (app.pressKeyIn (dialog, "Return"));
    EXPECT_TRUE (dialogClosed()) << "Return closes the dialog";
    EXPECT_TRUE (pollUntil ([&] { return presetNamed (names[2]).existsAsFile(); })) << "Return saves the preset";

    // Saved after the cancelled dialogs had closed: anything they were to write would be there by now.
    EXPECT_FALSE (presetNamed (names[0]).exists()) << "Escape saves nothing";
    EXPECT_FALSE (presetNamed (names[1]).exists()) << "Escape saves nothing";
}

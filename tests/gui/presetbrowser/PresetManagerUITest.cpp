/*
 * Tests the preset bar: its layout, the name it shows with a star while the sound differs, saving
 * through a dialog, deleting behind a yes/no prompt, stepping through the rows, and opening the
 * explorer as a modal over the editor. PresetBarTest extends the explorer fixture with the bar's
 * look-and-feel and a bar whose requestSaveFile hook counts each request and answers at once with
 * dialogAnswer. Its helpers make the bar recompute its name text and delete state before reading
 * them. The last three tests drive the program's own file dialog, and they skip themselves
 * wherever the desktop's dialog is used instead.
 */
#include "gui/presetbrowser/PresetManagerUI.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/presetbrowser/ExplorerTestSupport.h"
#include "gui/presetbrowser/SaveNameFocus.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

namespace
{
// The explorer fixture's library plus the preset bar's own look-and-feel, and a bar whose save
// dialog is answered by the test.
class PresetBarTest : public explorertest::ExplorerTest
{
protected:
    // The base SetUp runs first, so the services and the other look-and-feels exist before the
    // bar's look-and-feel is added.
    void SetUp() override
    {
        ExplorerTest::SetUp();
        VEKSingleton::get()->presetManagerUILookAndFeel = new PresetManagerUILookAndFeel();
    }

    void TearDown() override
    {
        // The bar is destroyed before the base TearDown frees the look-and-feels it draws with.
        bar.reset();
        ExplorerTest::TearDown();
    }

    PresetManagerUI& makeBar()
    {
        bar = std::make_unique<PresetManagerUI> (*rig.manager);
        bar->setSize (375, 35);
        // Takes the place of the dialog: each request counts one dialog and reports dialogAnswer
        // straight away. An empty File is the answer the cancel test passes.
        bar->requestSaveFile = [this] (std::function<void (const juce::File&)> onChosen)
        {
            ++dialogsShown;
            onChosen (dialogAnswer);
        };
        guitest::handlePostedMessages(); // the explorer inside sorts and fills its table asynchronously
        return *bar;
    }

    // The parameter tree takes a parameter change asynchronously, so the marker may need a moment.
    bool showsEventually (const juce::String& expected)
    {
        // Gives up after 5000 ms, pumping the message loop in 20 ms steps in between.
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (shownName() != expected && juce::Time::getMillisecondCounter() < deadline)
            pump (20);
        return shownName() == expected;
    }

    juce::String shownName()
    {
        // setComboBoxText recomputes the text from the manager's state, so the helper reads a
        // current value and does not wait for the bar's poll.
        bar->setComboBoxText();
        return bar->presetNameButton.getButtonText();
    }

    bool deleteEnabled()
    {
        // The delete button is switched off by refusing mouse clicks, so the refreshed intercept
        // flag for the button itself is the enabled state.
        bar->updateDeleteButtonClickableState();
        bool self = false, children = false;
        bar->deleteButton.getInterceptsMouseClicks (self, children);
        return self;
    }

    juce::ValueTree& state() { return rig.state.state; }

    std::unique_ptr<PresetManagerUI> bar;
    juce::File dialogAnswer;
    int dialogsShown = 0;
};
// The browser inside the program's own save dialog, while that dialog is the modal window.
juce::FileBrowserComponent* modalSaveBrowser()
{
    // Only a FileChooserDialogBox that is currently modal counts; any other modal component, or
    // none, gives null.
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    if (dialog == nullptr)
        return nullptr;

    // A depth-first walk through the dialog's children that returns the first FileBrowserComponent
    // it meets.
    std::vector<juce::Component*> pending { dialog };
    while (!pending.empty())
    {
        auto* component = pending.back();
        pending.pop_back();
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (component))
            return browser;
        for (auto* child : component->getChildren())
            pending.push_back (child);
    }
    return nullptr;
}
} // namespace

TEST_F (PresetBarTest, LaysOutItsFiveButtonsAtTheBarSize)
{
    auto& presetBar = makeBar();
    // From left to right at 375 by 35: delete at x 5, then previous, name, next and save, with
    // gaps of about 12 px. Save ends at 369. Delete and the name are 25 tall at y 5, the arrows 21
    // tall at y 7, and save 23 tall at y 6.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &presetBar.deleteButton, { 5, 5, 27, 25 } },       { &presetBar.prevButton, { 44, 7, 23, 21 } },
        { &presetBar.presetNameButton, { 79, 5, 217, 25 } }, { &presetBar.nextButton, { 308, 7, 23, 21 } },
        { &presetBar.saveButton, { 344, 6, 25, 23 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (presetBar.saveButton.getName(), "saveButton");
    EXPECT_EQ (presetBar.deleteButton.getName(), "deleteButton");
    // The explorer belongs to the bar but has no parent until it is opened.
    EXPECT_EQ (presetBar.presetsExplorer.getParentComponent(), nullptr);

    // Tiny bars never give a component a negative size.
    presetBar.setSize (20, 8);
    // At 20 by 8 the layout must shrink every child to zero at most, never below.
    for (auto* child : presetBar.getChildren())
        EXPECT_GE (child->getWidth(), 0);

    presetBar.setSize (375, 35);
    guitest::writeSnapshot (guitest::snapshot (presetBar), "preset-bar");
}

TEST_F (PresetBarTest, ShowsTheTrimmedNameWithAStarWhileTheSoundDiffers)
{
    makeBar();
    // An empty name is shown as "(EMPTY)".
    rig.manager->presetNameValue = juce::String();
    EXPECT_EQ (shownName(), "(EMPTY)");

    // No baseline yet: any pending check counts as a change.
    rig.manager->checkPending = true;
    EXPECT_EQ (shownName(), "(EMPTY)*");

    const auto file = PresetManager::defaultDirectoryUser().getChildFile ("Pad.noodle");
    // Saving under a padded name shows it trimmed, and saving sets the baseline, so no star is
    // shown.
    rig.manager->savePreset ("  Pad  ", file, false);
    EXPECT_EQ (shownName(), "Pad");

    const auto before = rig.value (OUT_MAIN_LEVEL);
    // A level 6 below the baseline shows the star. Restoring the old value removes it again, so
    // the star reflects a comparison with the baseline and is not a one-way flag.
    rig.setValue (OUT_MAIN_LEVEL, before - 6.0f);
    EXPECT_TRUE (showsEventually ("Pad*")) << shownName();

    rig.setValue (OUT_MAIN_LEVEL, before);
    EXPECT_TRUE (showsEventually ("Pad")) << shownName();

    // The 100 ms poll picks a new name up by itself.
    rig.manager->presetNameValue = "Lead";
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // startsWith is used because a star may follow the name.
    while (!bar->presetNameButton.getButtonText().startsWith ("Lead") && juce::Time::getMillisecondCounter() < deadline)
        pump (20);
    EXPECT_TRUE (bar->presetNameButton.getButtonText().startsWith ("Lead"));
}

TEST_F (PresetBarTest, SavesOnlyUnderTheChosenNameIntoTheUserFolder)
{
    makeBar();
    // The state is marked protected before saving; both the saved file and the state must come out
    // unprotected.
    state().setProperty ("Protected", true, nullptr);

    const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vek-elsewhere");
    // The answer points into another folder and has a space before its extension. The file is
    // saved as MyPatch.noodle in the User folder, while presetName keeps "MyPatch " with its
    // space, and nothing is written where the answer pointed.
    dialogAnswer = elsewhere.getChildFile ("MyPatch .noodle");
    bar->saveButton.triggerClick();
    guitest::handlePostedMessages();

    const auto saved = PresetManager::defaultDirectoryUser().getChildFile ("MyPatch.noodle");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (elsewhere.getChildFile ("MyPatch .noodle").exists());
    const auto xml = juce::XmlDocument::parse (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "MyPatch ");
    EXPECT_FALSE (xml->getBoolAttribute ("Protected", true));
    EXPECT_FALSE ((bool) state().getProperty ("Protected"));
    EXPECT_EQ (rig.manager->currentPresetPath, saved.getFullPathName());
    // The list is flagged for a rescan, and the new unprotected user preset can be deleted.
    EXPECT_TRUE (rig.manager->programListDirty);
    EXPECT_TRUE (deleteEnabled());
}

TEST_F (PresetBarTest, HoldsTheVoicesOnSaveAndReleasesThemWhenTheDialogIsCancelled)
{
    // The bar only hands voices on to the manager's hooks; stand-ins for the eight voices are never
    // dereferenced.
    std::array<int, 8> standIns {};
    // Each hook call is recorded as a pair of the voice's index in the array and the hold flag.
    std::vector<std::pair<int, bool>> calls;
    for (size_t i = 0; i < standIns.size(); ++i)
        rig.manager->voices[i] = reinterpret_cast<VEKVoice*> (&standIns[i]);
    rig.manager->holdQuaternionState = [&] (VEKVoice* voice, bool hold)
    { calls.emplace_back ((int) (reinterpret_cast<int*> (voice) - standIns.data()), hold); };
    makeBar();

    bar->requestSaveFile = [&] (std::function<void (const juce::File&)> onChosen)
    {
        EXPECT_EQ (calls.size(), 8u); // held before the dialog opens
        ++dialogsShown;
        onChosen ({});
    };
    // savePreset goes through requestSaveFile. The empty answer saves no file, yet all eight
    // voices are released again afterwards.
    bar->savePreset (false);

    ASSERT_EQ (calls.size(), 16u);
    for (int i = 0; i < 8; ++i)
    {
        // All eight voices are held in order 0 to 7, then released in the same order.
        EXPECT_EQ (calls[(size_t) i], std::make_pair (i, true));
        EXPECT_EQ (calls[(size_t) i + 8], std::make_pair (i, false));
    }
    EXPECT_EQ (PresetManager::defaultDirectoryUser().getNumberOfChildFiles (juce::File::findFiles, "*.noodle"), 0);
    // The voices are emptied so that nothing after the test keeps pointers into the local array.
    rig.manager->voices = {};
}

TEST_F (PresetBarTest, SoftSaveFromTheRightClickMenuSavesLikeAClick)
{
    makeBar();
    dialogAnswer = PresetManager::defaultDirectoryUser().getChildFile ("Soft.noodle");

    // Menu result 0 does nothing. Result 1 opens the dialog once and saves to its answer, as a
    // click on save does.
    bar->handleSaveMenuResult (0);
    EXPECT_EQ (dialogsShown, 0);
    bar->handleSaveMenuResult (1);
    EXPECT_EQ (dialogsShown, 1);
    EXPECT_TRUE (dialogAnswer.existsAsFile());
}

TEST_F (PresetBarTest, DeletesOnlyAnUnprotectedListedPresetInsideThePresetsFolder)
{
    buildLibrary ({ { "User", "Mine", "me", "Pad" }, { "Factory", "Theirs", "them", "Pad", true } });
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Host.noodle");
    outside.replaceWithText ("<PRESET/>");

    struct Case
    {
        juce::String path;
        bool fileGoes, rowGoes;
    };
    // For each current path: whether the file and its row go. Only the unprotected library file
    // inside the Presets folder is removed.
    const Case cases[] = {
        { files[1].getFullPathName(), false, false }, // protected
        { outside.getFullPathName(), false, false }, // named by a host project, not in the library
        { {}, false, false },
        { files[0].getFullPathName(), true, true },
    };

    makeBar();
    for (const auto& c : cases)
    {
        rig.manager->currentPresetPath = c.path;
        rig.manager->presetNameValue = "Name";
        // The row count is taken before each case, so the check measures only what this delete
        // removed.
        const int rowsBefore = rig.manager->presetsData.getNumChildElements();

        bar->deleteButton.triggerClick();
        guitest::handlePostedMessages();
        // The prompt carries the path as its payload and covers the bar with a 2 px margin: 375 -
        // 4 = 371 and 35 - 4 = 31.
        ASSERT_NE (bar->deletePrompt, nullptr);
        EXPECT_EQ (bar->deletePrompt->payload, c.path);
        EXPECT_EQ (bar->deletePrompt->getBounds(), juce::Rectangle<int> (2, 2, 371, 31));
        if (c.path == files[0].getFullPathName())
            guitest::writeSnapshot (guitest::snapshot (*bar), "preset-bar-delete-prompt");

        // Yes always removes the prompt, even in the cases where nothing is deleted.
        bar->deletePrompt->yesButton.onClick();
        EXPECT_EQ (bar->deletePrompt, nullptr);

        EXPECT_EQ (rig.manager->presetsData.getNumChildElements(), rowsBefore - (c.rowGoes ? 1 : 0)) << c.path;
        // The shown name is emptied only when the file goes; currentPresetPath is left as it was
        // in every case.
        EXPECT_EQ (rig.manager->presetNameValue.toString(), c.fileGoes ? "" : "Name") << c.path;
        EXPECT_EQ (rig.manager->currentPresetPath, c.path);
    }

    EXPECT_FALSE (files[0].exists());
    EXPECT_TRUE (files[1].existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
    outside.deleteFile();

    // "No" deletes nothing.
    rig.manager->currentPresetPath = files[1].getFullPathName();
    bar->deleteButton.triggerClick();
    guitest::handlePostedMessages();
    bar->deletePrompt->noButton.onClick();
    EXPECT_EQ (bar->deletePrompt, nullptr);
    EXPECT_TRUE (files[1].existsAsFile());
}

TEST_F (PresetBarTest, ARowWhoseFileLiesOutsideThePresetsFolderLosesOnlyItsRow)
{
    makeBar();
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Stray.noodle");
    outside.replaceWithText ("<PRESET/>");
    auto* row = rig.manager->presetsData.createNewChildElement ("ITEM");
    row->setAttribute ("Path", outside.getFullPathName());
    row->setAttribute ("Protected", false);
    rig.manager->presetNameValue = "Stray";

    // Called directly, with no prompt. The row for a file outside the Presets folder is dropped,
    // but the file and the shown name stay.
    bar->deletePresetAt (outside.getFullPathName());

    EXPECT_EQ (rig.manager->presetsData.getNumChildElements(), 0);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (rig.manager->presetNameValue.toString(), "Stray");
    outside.deleteFile();
}

TEST_F (PresetBarTest, DeleteIsOfferedOnlyForTheUsersOwnPresets)
{
    makeBar();
    struct Case
    {
        juce::var protectedFlag; // void: the state has no such property
        juce::String path, name;
        bool enabled;
    };
    // Protected true disables delete. False enables it only with a path. With no Protected
    // property the name decides: "Mine" enables it, while "Factory " and an empty name do not.
    const Case cases[] = {
        { true, "/p/User/A.noodle", "A", false },
        { false, "/p/User/A.noodle", "A", true },
        { false, "", "A", false },
        { {}, "", "Factory ", false },
        { {}, "", "Mine", true },
        { {}, "", "", false },
    };

    for (const auto& c : cases)
    {
        if (c.protectedFlag.isVoid())
            state().removeProperty ("Protected", nullptr);
        else
            state().setProperty ("Protected", c.protectedFlag, nullptr);
        rig.manager->currentPresetPath = c.path;
        rig.manager->presetNameValue = c.name;

        EXPECT_EQ (deleteEnabled(), c.enabled) << c.name << " " << c.path;
        const auto& lookAndFeel = bar->getLookAndFeel();
        const auto expected =
            lookAndFeel.findColour (c.enabled ? CustomLookAndFeel::buttonNormal : CustomLookAndFeel::buttonInactive);
        // The icon's most opaque pixel carries its colour.
        const auto image = guitest::snapshot (bar->deleteButton);
        juce::Colour icon;
        // The scan keeps the pixel with the highest alpha, which is compared with the colour the
        // button's state calls for.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > icon.getAlpha())
                    icon = image.getPixelAt (x, y);
        EXPECT_COLOUR_NEAR (icon, expected);
    }
}

TEST_F (PresetBarTest, PreviousAndNextStepThroughTheRowsWithoutWrapping)
{
    buildLibrary ({ { "User", "A", "me", "Pad" }, { "User", "B", "me", "Pad" }, { "User", "C", "me", "Pad" } });
    makeBar();
    auto& explorerRef = bar->presetsExplorer;
    const auto pathOfRow = [&] (int row) { return explorerRef.presets[(size_t) row].path; };

    // With nothing selected, previous picks the first row instead of doing nothing.
    bar->prevButton.triggerClick(); // nothing selected: the first row
    guitest::handlePostedMessages();
    EXPECT_EQ (explorerRef.selectedRow, 0);
    EXPECT_EQ (rig.manager->currentPresetPath, pathOfRow (0));

    bar->stepPreset (1);
    bar->stepPreset (1);
    EXPECT_EQ (explorerRef.selectedRow, 2);
    EXPECT_EQ (rig.manager->currentPresetPath, pathOfRow (2));

    // restoreCount counts state loads. It stays the same at the last row, showing that stepping
    // past the end neither wraps to row 0 nor reloads.
    const int loads = rig.restoreCount;
    bar->stepPreset (1); // at the last row: nothing changes, nothing reloads
    EXPECT_EQ (explorerRef.selectedRow, 2);
    EXPECT_EQ (rig.restoreCount, loads);

    bar->stepPreset (-1);
    EXPECT_EQ (explorerRef.selectedRow, 1);
    EXPECT_EQ (rig.manager->currentPresetPath, pathOfRow (1));
}

TEST_F (PresetBarTest, PreviousAndNextWithAnEmptyListSelectNothing)
{
    makeBar();
    // With an empty list, both directions leave the selection at -1.
    bar->stepPreset (1);
    EXPECT_EQ (bar->presetsExplorer.selectedRow, -1);
    bar->stepPreset (-1);
    EXPECT_EQ (bar->presetsExplorer.selectedRow, -1);
}

TEST_F (PresetBarTest, TheExplorerOpensDimmedInTheEditorAndClosesOnEscapeOrAClickOutside)
{
    buildLibrary (
        { { "User", "Alpha", "me", "Pad", false, "A warm pad." }, { "Factory", "Bass", "them", "Bass", true } });

    juce::Component window;
    window.setSize (1000, 600);
    window.setOpaque (true);
    makeBar();
    window.addAndMakeVisible (*bar);
    // The bar is centred in the 1000 px window: (1000 - 375) / 2 rounds down to 312.
    bar->setBounds (312, 0, 375, 35);

    std::vector<bool> told;
    // Both hooks are told true when the explorer opens and false when it closes, so each round
    // expects true, true and then false, false.
    bar->setPim2ModalOpen = [&told] (bool open) { told.push_back (open); };
    bar->setLissajouModalOpen = [&told] (bool open) { told.push_back (open); };

    for (int round = 0; round < 2; ++round)
    {
        told.clear();
        bar->presetNameButton.triggerClick();
        guitest::handlePostedMessages();
        ASSERT_NE (bar->explorerModal, nullptr);
        auto* modal = bar->explorerModal.get();
        EXPECT_EQ (modal->getParentComponent(), &window);
        // The modal covers the whole window, and the 800 by 510 frame is centred in it: (1000 -
        // 800) / 2 = 100 and (600 - 510) / 2 = 45.
        EXPECT_EQ (modal->getBounds(), window.getLocalBounds());
        auto* frame = modal->getContent();
        EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (100, 45, 800, 510));
        // While it is open, the explorer is moved into the frame; after closing it has no parent
        // again.
        EXPECT_EQ (bar->presetsExplorer.getParentComponent(), frame);
        EXPECT_EQ (told, (std::vector<bool> { true, true }));

        // A second click on the name leaves the open modal alone.
        bar->presetNameButton.triggerClick();
        guitest::handlePostedMessages();
        EXPECT_EQ (bar->explorerModal.get(), modal);

        if (round == 0)
        {
            guitest::writeSnapshot (guitest::snapshot (window), "explorer-modal");
            modal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        else
        {
            // A press and release at x 20 lies left of the frame, which starts at x 100, so the
            // modal counts it as a click outside.
            modal->mouseDown (guitest::mouseEventAt (*modal, { 20.0f, 300.0f }, guitest::leftButton));
            modal->mouseUp (guitest::mouseEventAt (*modal, { 20.0f, 300.0f }, {}));
        }

        EXPECT_EQ (bar->explorerModal, nullptr);
        // After closing, only the bar is left in the window.
        EXPECT_EQ (window.getNumChildComponents(), 1);
        EXPECT_EQ (bar->presetsExplorer.getParentComponent(), nullptr);
        EXPECT_EQ (told, (std::vector<bool> { true, true, false, false }));
    }
}

TEST_F (PresetBarTest, ASmallWindowStillGetsAnExplorerOfAtLeast400By300)
{
    juce::Component window;
    window.setSize (300, 200);
    makeBar();
    window.addAndMakeVisible (*bar);

    bar->openExplorer();
    ASSERT_NE (bar->explorerModal, nullptr);
    // In a 300 by 200 window the frame takes the window's whole area.
    EXPECT_EQ (bar->explorerModal->getContent()->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    bar->explorerModal->dismiss();
    EXPECT_EQ (bar->explorerModal, nullptr);

    // Destroying the bar with the explorer open removes the modal without calling back.
    bar->openExplorer();
    // Destroying the bar with the explorer open takes the modal out of the window.
    bar.reset();
    EXPECT_EQ (window.getNumChildComponents(), 0);
}

TEST_F (PresetBarTest, TheSaveDialogOpensWithTheKeyboardInItsNameField)
{
    // Only the dialog drawn by JUCE can be searched and driven from the test.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own dialog is used here";

    // The bar is built without makeBar, so its own requestSaveFile opens the program's save
    // dialog.
    bar = std::make_unique<PresetManagerUI> (*rig.manager);
    bar->setSize (375, 35);
    bar->saveButton.triggerClick();

    const auto focusedNameField = []
    {
        auto* focused = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        // The focused component must be a TextEditor inside a FileBrowserComponent, which is the
        // dialog's name field.
        return focused != nullptr && focused->findParentComponentOfClass<juce::FileBrowserComponent>() != nullptr;
    };
    EXPECT_TRUE (pumpUntil (focusedNameField))
        << "focus is on "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                ? typeid (*juce::Component::getCurrentlyFocusedComponent()).name()
                : "nothing");

    // Resetting the file chooser closes the dialog before the fixture tears down.
    bar->fileChooser.reset();
}

TEST_F (PresetBarTest, TheSaveDialogListsTheSavedPresetsAndAClickOnOneFillsTheName)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own dialog is used here";

    const auto saved = PresetManager::defaultDirectoryUser().getChildFile ("Kept." + PresetManager::extension);
    rig.manager->savePreset ("Kept", saved, false);
    ASSERT_TRUE (saved.existsAsFile());

    bar = std::make_unique<PresetManagerUI> (*rig.manager);
    bar->setSize (375, 35);
    bar->saveButton.triggerClick();

    juce::FileBrowserComponent* browser = nullptr;
    // The lambda stores the browser as it finds it, so the pointer is set once the pump succeeds.
    ASSERT_TRUE (guitest::pumpUntil ([&] { return (browser = modalSaveBrowser()) != nullptr; }));
    auto* list = dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent());
    ASSERT_NE (list, nullptr);

    // The folder is read on the browser's own thread; wait for the preset's row to be on screen.
    juce::Component* row = nullptr;
    const auto savedRowShown = [&]
    {
        // Repeated on each pump. getComponentForRowNumber may return null until the row is on
        // screen, so the loop keeps trying.
        for (int i = 0; i < list->directoryContentsList.getNumFiles(); ++i)
            if (list->directoryContentsList.getFile (i) == saved)
                row = list->getComponentForRowNumber (i);
        return row != nullptr;
    };
    ASSERT_TRUE (guitest::pumpUntil (savedRowShown)) << "the dialog lists no " << saved.getFileName();

    const auto centre = row->getLocalBounds().getCentre().toFloat();
    row->mouseDown (guitest::mouseEventAt (*row, centre, guitest::leftButton));
    row->mouseUp (guitest::mouseEventAt (*row, centre, {}));

    auto* nameBox = SaveNameFocus::nameFieldOf (*browser);
    ASSERT_NE (nameBox, nullptr);
    // A click on the file's row fills the name field with the full file name, extension included.
    EXPECT_EQ (nameBox->getText(), saved.getFileName());
    guitest::writeSnapshot (guitest::snapshot (*browser->getTopLevelComponent()), "save-dialog");

    bar->fileChooser.reset();
}

TEST_F (PresetBarTest, EscapeInTheSaveDialogsNameFieldCancelsAndReturnSaves)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own dialog is used here";

    bar = std::make_unique<PresetManagerUI> (*rig.manager);
    bar->setSize (375, 35);
    std::vector<juce::File> answers;
    // Wraps the bar's own hook: the real dialog still opens, but each answer is recorded before it
    // is passed on.
    bar->requestSaveFile = [&answers, show = bar->requestSaveFile] (std::function<void (const juce::File&)> onChosen)
    {
        show (
            [&answers, onChosen] (const juce::File& chosen)
            {
                answers.push_back (chosen);
                onChosen (chosen);
            });
    };

    const struct
    {
        int key;
        const char* name;
        bool saves;
    } cases[] = { { juce::KeyPress::escapeKey, "Escaped", false }, { juce::KeyPress::returnKey, "Returned", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        answers.clear();
        bar->saveButton.triggerClick();

        juce::TextEditor* nameField = nullptr;
        const auto nameFieldFocused = [&]
        {
            auto* browser = modalSaveBrowser();
            nameField = browser != nullptr ? SaveNameFocus::nameFieldOf (*browser) : nullptr;
            return nameField != nullptr && nameField->hasKeyboardFocus (false);
        };
        ASSERT_TRUE (pumpUntil (nameFieldFocused));
        nameField->setText (c.name);
        ASSERT_NE (nameField->getPeer(), nullptr);
        // The key goes through the field's peer, as a real key press would.
        nameField->getPeer()->handleKeyPress (juce::KeyPress (c.key));

        EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }))
            << "the dialog is still open";
        ASSERT_TRUE (pumpUntil ([&] { return !answers.empty(); }));
        EXPECT_EQ (answers.size(), 1u);
        // Escape answers with an empty File and saves nothing; Return answers with the typed name
        // and saves it.
        EXPECT_EQ (answers[0].getFileNameWithoutExtension(), c.saves ? c.name : "");
        EXPECT_EQ (PresetManager::defaultDirectoryUser()
                       .getChildFile (juce::String (c.name) + "." + PresetManager::extension)
                       .existsAsFile(),
                   c.saves);
        bar->fileChooser.reset();
    }
    // Only the preset saved with Return is left in the User folder.
    EXPECT_EQ (PresetManager::defaultDirectoryUser().getNumberOfChildFiles (juce::File::findFiles, "*.noodle"), 1);
}

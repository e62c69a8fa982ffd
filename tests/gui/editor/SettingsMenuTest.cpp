/*
 * Checks the settings page against a ConfigLoader that each SettingsRig keeps in a fresh temporary
 * folder. The page is built lazily, so a test first writes values into the config and then reads
 * how the combos, toggles and sliders show them. Saving runs through the save button's handler,
 * and its effects are checked both in the in-memory config and in a second ConfigLoader that
 * rereads the folder. Other tests cover the status text and colour after good and failed saves,
 * the layout of the groups as optional rows appear, and cancelling.
 */
#include "gui/editor/SettingsMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

namespace
{
// A settings file of its own in a temporary folder.
struct SettingsRig
{
    // Each rig makes its own folder and deletes it with all its contents, so no test reads
    // settings another test wrote.
    SettingsRig() { folder.createDirectory(); }
    ~SettingsRig() { folder.deleteRecursively(); }

    // Built on first use, after a test has had the chance to fill the config; the bounds stand in
    // for the editor's full expanded size.
    SettingsMenu& page()
    {
        if (menu == nullptr)
        {
            menu = std::make_unique<SettingsMenu> (config);
            menu->setBounds (0, 0, 1670, 960);
            guitest::handlePostedMessages(); // the loaded selections notify asynchronously
        }
        return *menu;
    }

    // Declared before config because members are built in declaration order and the loader is
    // built over this folder.
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vek-settings-" + juce::Uuid().toString(), "", false) };
    ConfigLoader config { folder };
    std::unique_ptr<SettingsMenu> menu;
};

juce::String status (SettingsMenu& page) { return page.statusLabel.getText(); }
} // namespace

TEST (SettingsMenu, LoadsEveryControlFromTheSettings)
{
    struct Case
    {
        const char* what;
        std::function<void (ConfigLoader&)> store;
        std::function<int (SettingsMenu&)> shown;
        int expectedId;
    };
    // Turns a pointer to a combo member into a reader of its selected ID. myCombo does the same
    // for MyComboBox members, whose type differs.
    const auto combo = [] (std::unique_ptr<juce::ComboBox> SettingsMenu::*member)
    { return [member] (SettingsMenu& p) { return (p.*member)->getSelectedId(); }; };
    const auto myCombo = [] (std::unique_ptr<MyComboBox> SettingsMenu::*member)
    { return [member] (SettingsMenu& p) { return (p.*member)->getSelectedId(); }; };

    // Stored values and the IDs that show them. Quality n shows ID n + 1 and −1 shows the manual
    // ID, 6. Oversampling 3 shows ID 4. Slide mode 2 shows ID 3. Rates not in the list land on a
    // listed entry: 300 on ID 2, which stands for 512.
    const std::vector<Case> cases {
        { "quality manual",
          [] (ConfigLoader& c) { c.chaosGraphPresetQuality = -1; },
          combo (&SettingsMenu::qualityCombo),
          6 },
        { "quality 2",
          [] (ConfigLoader& c) { c.chaosGraphPresetQuality = 2; },
          combo (&SettingsMenu::qualityCombo),
          3 },
        { "scale 0.6", [] (ConfigLoader& c) { c.screenScale = 0.6f; }, combo (&SettingsMenu::screenScaleCombo), 2 },
        { "scale 2.0", [] (ConfigLoader& c) { c.screenScale = 2.0f; }, combo (&SettingsMenu::screenScaleCombo), 5 },
        { "rate 300",
          [] (ConfigLoader& c) { c.modulationSampleRate = 300; },
          combo (&SettingsMenu::modulationSampleRateCombo),
          2 },
        { "rate 4096",
          [] (ConfigLoader& c) { c.modulationSampleRate = 4096; },
          combo (&SettingsMenu::modulationSampleRateCombo),
          4 },
        { "oversampling 3",
          [] (ConfigLoader& c) { c.generalOversamplingFactor = 3; },
          combo (&SettingsMenu::oversamplingCombo),
          4 },
        { "classic bend 5",
          [] (ConfigLoader& c) { c.classicMidiPitchBendRange = 5; },
          myCombo (&SettingsMenu::classicPitchBendCombo),
          3 },
        { "classic bend 13",
          [] (ConfigLoader& c) { c.classicMidiPitchBendRange = 13; },
          myCombo (&SettingsMenu::classicPitchBendCombo),
          5 },
        { "mpe bend 30",
          [] (ConfigLoader& c) { c.mpePitchBendRange = 30; },
          myCombo (&SettingsMenu::mpePitchBendCombo),
          3 },
        { "mpe bend 13",
          [] (ConfigLoader& c) { c.mpePitchBendRange = 13; },
          myCombo (&SettingsMenu::mpePitchBendCombo),
          2 },
        { "slide 2", [] (ConfigLoader& c) { c.slideMode = 2; }, myCombo (&SettingsMenu::slideModeCombo), 3 },
    };

    for (const auto& c : cases)
    {
        SettingsRig rig;
        c.store (rig.config);
        EXPECT_EQ (c.shown (rig.page()), c.expectedId) << c.what;
    }

    SettingsRig rig;
    rig.config.username = "ada";
    rig.config.showDemoBanks = true;
    rig.config.godMode = true;
    auto& page = rig.page();
    EXPECT_EQ (page.usernameEditor->getText(), "ada");
    EXPECT_TRUE (page.showDemoBanksToggle->getToggleState());
    // godMode is loaded but its toggle stays hidden.
    EXPECT_FALSE (page.godModeToggle->isVisible()) << "never shown";
    EXPECT_FALSE (page.isVisible()) << "built hidden";
    // The theme combo follows the ThemeManager singleton and not this rig's config.
    EXPECT_EQ (page.themeCombo->getText(), ThemeManager::getInstance().getCurrentTheme().name);
}

TEST (SettingsMenu, SavesEveryGroupThroughItsTableAndWritesTheFile)
{
    SettingsRig rig;
    rig.config.godMode = true;
    rig.config.sparksAndGlitter = true;
    auto& page = rig.page();
    int savedCalls = 0;
    page.onSettingsSaved = [&savedCalls] { ++savedCalls; };

    // sendNotificationSync runs the quality combo's handler now, which shows the manual group and
    // sets the slider limits before the sliders are written.
    page.qualityCombo->setSelectedId (SettingsMenu::manualQualityId, juce::sendNotificationSync);
    page.manualSliders[0]->setValue (2000.0);
    page.manualSliders[1]->setValue (60.0);
    page.manualSliders[2]->setValue (0.5);
    page.manualSliders[3]->setValue (900.0); // capped at the array size shown when Manual was chosen
    // Most other controls are set without a notification, since only the save reads them.
    page.oversamplingCombo->setSelectedId (1);
    page.aggressiveBypassToggle->setToggleState (true, juce::dontSendNotification);
    page.openGLToggle->setToggleState (false, juce::dontSendNotification);
    page.usernameEditor->setText ("grace");
    page.showDemoBanksToggle->setToggleState (true, juce::dontSendNotification);
    page.screenScaleCombo->setSelectedId (4);
    page.modulationSampleRateCombo->setSelectedId (3);
    page.classicPitchBendCombo->setSelectedId (3);
    page.mpePitchBendCombo->setSelectedId (2);
    page.slideModeCombo->setSelectedId (2, juce::sendNotificationSync);
    page.dynamicFullRangeToggle->setToggleState (true, juce::dontSendNotification);
    // The click handler is called directly, so the button does not need to be shown or clickable.
    page.saveButton.onClick();
    guitest::handlePostedMessages();

    EXPECT_EQ (savedCalls, 1);
    // A second loader reading the same folder shows what reached the file, while rig.config shows
    // what the save put in memory.
    ConfigLoader reread (rig.folder);
    for (auto* c : { &rig.config, &reread })
    {
        EXPECT_EQ (c->chaosGraphPresetQuality.load(), -1);
        EXPECT_EQ (c->chaosGraphArraySize.load(), 2000);
        EXPECT_EQ (c->chaosGraphRefreshRate.load(), 60);
        EXPECT_FLOAT_EQ (c->chaosGraphAlpha.load(), 0.5f);
        EXPECT_EQ (c->chaosGraphPseudoOscilloscopePoints.load(), 900);
        // Worked ID mapping: oversampling ID 1 stores 0, scale ID 4 stores 1.25, rate ID 3 stores
        // 1024, classic bend ID 3 stores 7, MPE bend ID 2 stores 24 and slide ID 2 stores mode 1.
        EXPECT_EQ (c->generalOversamplingFactor.load(), 0);
        EXPECT_TRUE (c->aggressiveOscillatorsBypass.load());
        EXPECT_FALSE (c->sparksAndGlitter.load()) << "every save turns it off";
        EXPECT_FALSE (c->openGLEnabled.load());
        EXPECT_EQ (c->username, "grace");
        EXPECT_TRUE (c->godMode.load()) << "written back as loaded";
        EXPECT_TRUE (c->showDemoBanks.load());
        EXPECT_FLOAT_EQ (c->screenScale.load(), 1.25f);
        EXPECT_EQ (c->modulationSampleRate.load(), 1024);
        EXPECT_EQ (c->classicMidiPitchBendRange.load(), 7);
        EXPECT_EQ (c->mpePitchBendRange.load(), 24);
        EXPECT_EQ (c->slideMode.load(), 1);
        EXPECT_TRUE (c->slideDynamicFullRange.load());
    }

    // A preset quality stores only its number; the manual values stay as they are.
    page.qualityCombo->setSelectedId (2, juce::sendNotificationSync);
    page.manualSliders[0]->setValue (5000.0);
    page.saveButton.onClick();
    // Preset ID 2 stores quality 1, and the array size keeps the 2000 saved before, ignoring the
    // slider's later 5000.
    EXPECT_EQ (rig.config.chaosGraphPresetQuality.load(), 1);
    EXPECT_EQ (rig.config.chaosGraphArraySize.load(), 2000);
}

TEST (SettingsMenu, ReportsTheRestartNoteForValuesChangedSinceThePageWasBuilt)
{
    SettingsRig rig;
    // The first save turns 300 into 512 and reports a rate change, because it compares against the
    // value the page was built with.
    rig.config.modulationSampleRate = 300; // shows 512, which a save stores
    rig.config.generalOversamplingFactor = 2;
    auto& page = rig.page();

    page.saveButton.onClick();
    EXPECT_EQ (status (page), "Settings saved! Modulation sample rate change requires restart.");
    EXPECT_EQ (rig.config.modulationSampleRate.load(), 512);

    struct Step
    {
        int rateId, oversamplingId;
        const char* expected;
    };
    // The page is built with 300 Hz, so every rate choice now differs from what it was built with.
    rig.menu.reset();
    rig.config.modulationSampleRate = 512;
    auto& fresh = rig.page();
    // Each save compares the chosen rate and oversampling with those in the config when this page
    // was built, 512 and 2 (IDs 2 and 3), not with the last save. Saving the same choice twice
    // repeats the note, and going back to IDs 2 and 3 clears it.
    for (const auto& step :
         { Step { 2, 3, "Settings saved!" },
           Step { 2, 4, "Settings saved! Oversampling change requires restart." },
           Step { 4, 4, "Settings saved! Modulation sample rate and oversampling changes require restart." },
           Step { 4, 3, "Settings saved! Modulation sample rate change requires restart." },
           Step { 4, 3, "Settings saved! Modulation sample rate change requires restart." },
           Step { 2, 3, "Settings saved!" } })
    {
        fresh.modulationSampleRateCombo->setSelectedId (step.rateId);
        fresh.oversamplingCombo->setSelectedId (step.oversamplingId);
        fresh.saveButton.onClick();
        EXPECT_EQ (status (fresh), step.expected) << step.rateId << " " << step.oversamplingId;
    }
}

TEST (SettingsMenu, AFailedSaveReportsInRedAndTheNextGoodSaveReportsSuccess)
{
    SettingsRig rig;
    auto& page = rig.page();
    int savedCalls = 0;
    page.onSettingsSaved = [&savedCalls] { ++savedCalls; };

    // A settings folder that is a file cannot take the settings file.
    const auto goodFolder = rig.config.configDirectory;
    const auto blocker = rig.folder.getChildFile ("not-a-folder");
    blocker.replaceWithText ("x");
    // The directory is redirected to a plain file, so writing the settings file there fails.
    rig.config.configDirectory = blocker;
    page.modulationSampleRateCombo->setSelectedId (4);
    page.saveButton.onClick();

    EXPECT_EQ (status (page), "Error: Failed to save settings to file.");
    EXPECT_EQ (page.statusLabel.findColour (juce::Label::textColourId), juce::Colours::red);
    EXPECT_EQ (savedCalls, 0);
    // ID 4 on the rate combo stands for 2048; the value reaches the in-memory config even though
    // writing the file failed.
    EXPECT_EQ (rig.config.modulationSampleRate.load(), 2048) << "kept in memory for the running plug-in";

    // Restoring the folder shows that the status colour and the saved callback recover on the next
    // save.
    rig.config.configDirectory = goodFolder;
    page.modulationSampleRateCombo->setSelectedId (2);
    page.saveButton.onClick();
    EXPECT_EQ (status (page), "Settings saved!");
    EXPECT_EQ (page.statusLabel.findColour (juce::Label::textColourId), juce::Colours::orange)
        << "a success is not shown in the error's colour";
    EXPECT_EQ (savedCalls, 1);
}

TEST (SettingsMenu, LaysOutTheGroupsAndMovesThemWithTheOptionalRows)
{
    SettingsRig rig;
    rig.config.chaosGraphPresetQuality = 4;
    rig.config.slideMode = 0;
    auto& page = rig.page();

    // Viewport 1670 wide: m = 797, c = 1610, w = 665, a = 677.
    EXPECT_EQ (page.viewport.getBounds(), juce::Rectangle<int> (0, 40, 1670, 920));
    EXPECT_EQ (page.uiQualityGroup->getBounds(), juce::Rectangle<int> (20, 75, 797, 120));
    EXPECT_EQ (page.performanceGroup->getBounds(), juce::Rectangle<int> (832, 75, 797, 120));
    EXPECT_EQ (page.qualityCombo->getBounds(), juce::Rectangle<int> (135, 25, 652, 25));
    EXPECT_FALSE (page.manualQualityGroup->isVisible());
    EXPECT_EQ (page.userSettingsGroup->getBounds(), juce::Rectangle<int> (20, 210, 797, 120));
    EXPECT_EQ (page.appearanceGroup->getBounds(), juce::Rectangle<int> (832, 210, 797, 120));
    EXPECT_EQ (page.midiGroup->getBounds(), juce::Rectangle<int> (20, 345, 1610, 120));
    EXPECT_EQ (page.mpePitchBendCombo->getBounds(), juce::Rectangle<int> (935, 25, 665, 25));
    EXPECT_EQ (page.dynamicFullRangeToggle->getBounds(), juce::Rectangle<int> (810, 58, 790, 25));
    // The buttons sit 45 below the MIDI group (345 + 120 + 45 = 510) and meet around the centre,
    // 697 + 120 = 817 and 832.
    EXPECT_EQ (page.saveButton.getBounds(), juce::Rectangle<int> (697, 510, 120, 30));
    EXPECT_EQ (page.cancelButton.getBounds(), juce::Rectangle<int> (832, 510, 120, 30));
    EXPECT_EQ (page.statusLabel.getBounds(), juce::Rectangle<int> (20, 550, 1610, 25));
    const auto contentHeight = page.content.getHeight();
    EXPECT_EQ (page.content.getBounds().getWidth(), 1650);

    page.qualityCombo->setSelectedId (SettingsMenu::manualQualityId, juce::sendNotificationSync);
    EXPECT_TRUE (page.manualQualityGroup->isVisible());
    // The manual group takes the row the user settings held, and the rows below move down by its
    // height plus a gap of 10: 210 + 190 = 400, and the content grows by the same 190.
    EXPECT_EQ (page.manualQualityGroup->getBounds(), juce::Rectangle<int> (20, 210, 1610, 180));
    EXPECT_EQ (page.manualSliders[2]->getBounds(), juce::Rectangle<int> (810, 95, 790, 20));
    EXPECT_EQ (page.userSettingsGroup->getY(), 400);
    EXPECT_EQ (page.content.getHeight(), contentHeight + 190);

    // Slide mode ID 3 shows a note label that adds 30 to the MIDI group's height; ID 1 hides it
    // again.
    page.slideModeCombo->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (page.slideModeNoteLabel->isVisible());
    EXPECT_EQ (page.midiGroup->getHeight(), 150);
    EXPECT_EQ (page.saveButton.getY(), 400 + 150 + 180);
    page.slideModeCombo->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (page.slideModeNoteLabel->isVisible());
    EXPECT_EQ (page.midiGroup->getHeight(), 120);

    // Choosing Manual caps the points at the array size, once.
    page.qualityCombo->setSelectedId (1, juce::sendNotificationSync);
    page.manualSliders[0]->setValue (500.0);
    page.manualSliders[3]->setValue (2000.0);
    page.qualityCombo->setSelectedId (SettingsMenu::manualQualityId, juce::sendNotificationSync);
    guitest::handlePostedMessages(); // the capped value reaches the slider asynchronously
    // The points are capped at the array size of 500 and the slider's range shrinks to match.
    EXPECT_EQ (page.manualSliders[3]->getValue(), 500.0);
    EXPECT_EQ (page.manualSliders[3]->getMaximum(), 500.0);

    page.setVisible (true);
    guitest::writeSnapshot (guitest::snapshot (page), "settings-page");
}

TEST (SettingsMenu, CancelHidesThePageAndKeepsTheEdits)
{
    SettingsRig rig;
    auto& page = rig.page();
    int closes = 0;
    // onClose is counted to check that cancelling calls it exactly once.
    page.onClose = [&closes] { ++closes; };
    page.setVisible (true);

    page.usernameEditor->setText ("unsaved");
    page.cancelButton.onClick();
    guitest::handlePostedMessages();

    EXPECT_FALSE (page.isVisible());
    EXPECT_EQ (closes, 1);
    // Cancel only hides the page: the typed text stays in the editor and never reaches the config.
    EXPECT_EQ (page.usernameEditor->getText(), "unsaved");
    EXPECT_EQ (rig.config.username, juce::String()) << "nothing saved";
}

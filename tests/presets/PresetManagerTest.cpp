/*
 * Tests PresetManager through PresetRig. The tests cover how the author name is chosen, what a
 * fresh installation leaves behind, and which state changes raise checkPending. They also check
 * how bank and path properties come from a file's folder, how replacing the state re-reads the
 * current preset file as the baseline for modification checks, and that handing back the state of
 * a just-loaded preset is not reported as modified. SetUp empties the presets folder so every test
 * starts as a fresh installation, and TearDown clears the username on the shared singleton config.
 */
#include "presets/PresetManager.h"
#include "presets/PresetTestRig.h"
#include "services/VEKSingleton.h"
#include "services/platform/PlatformFolders.h"

#include <gtest/gtest.h>

using presettest::PresetRig;

namespace
{
class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { presettest::clearPresetsFolder(); }
    // The config lives in the process-wide singleton and outlives each test, so a username set by
    // one test would otherwise become the next test's author name.
    void TearDown() override { VEKSingleton::get()->config.username = {}; }
};

// Reads the targetId of each connection child of MODULATION_CONNECTIONS in tree order. A tree
// without that child iterates nothing and gives an empty array.
juce::StringArray connectionIds (const juce::ValueTree& modulation)
{
    juce::StringArray ids;
    for (const auto& c : modulation.getChildWithName ("MODULATION_CONNECTIONS"))
        ids.add (c.getProperty ("targetId").toString());
    return ids;
}
} // namespace

TEST_F (PresetManagerTest, AuthorIsTheSettingElseTheLoginNameElseUser)
{
    struct Case
    {
        const char* setting;
        const char* login;
        const char* expected;
    };
    // The rule is setting, else login, else "User": with no setting, "ann" is used, and with
    // neither, "User". A single space counts as a setting and is kept as is, not trimmed away.
    const Case cases[] = { { "Ann", "ann", "Ann" }, { "", "ann", "ann" }, { "", "", "User" }, { " ", "ann", " " } };
    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::chooseAuthorName (c.setting, c.login), c.expected);

    // The manager takes authorName when it is built, so the setting must be changed before the rig
    // is constructed.
    VEKSingleton::get()->config.username = "Ann";
    EXPECT_EQ (PresetRig().manager->authorName, "Ann");

    VEKSingleton::get()->config.username = {};
    // With no setting, a real rig must agree with the pure rule applied to the platform's login
    // name.
    EXPECT_EQ (PresetRig().manager->authorName, PresetManager::chooseAuthorName ({}, platform::loginName()));
}

TEST_F (PresetManagerTest, FreshInstallationGetsItsBankFoldersAfterTheFirstScan)
{
    // This holds only because SetUp cleared the presets folder, so nothing exists before the first
    // rig.
    ASSERT_FALSE (PresetManager::defaultDirectoryList().exists());
    PresetRig rig;
    auto& manager = *rig.manager;

    EXPECT_EQ (PresetManager::defaultDirectoryList(), platform::sharedVekFolder().getChildFile ("Presets"));
    EXPECT_TRUE (PresetManager::defaultDirectoryFactory().isDirectory());
    EXPECT_TRUE (PresetManager::defaultDirectoryUser().isDirectory());
    // The scan runs before the Factory and User folders are created, so a first run finds no banks
    // even though both folders exist afterwards.
    EXPECT_TRUE (manager.banks.empty());
    EXPECT_EQ (manager.presetsData.getNumChildElements(), 0);
    // The eight column headers are built even when there is nothing to scan.
    EXPECT_EQ (manager.columnHeaders.getNumChildElements(), 8);
    EXPECT_TRUE (manager.programListDirty);
    EXPECT_FALSE (manager.checkPending);
    EXPECT_FALSE (manager.isModified);
    EXPECT_FALSE (manager.loadedState.isValid());
    EXPECT_TRUE (manager.currentPresetPath.isEmpty());
    EXPECT_EQ (PresetManager::extension, "noodle");
    EXPECT_EQ (PresetManager::listExtension, "bowl");

    // The presets a second instance finds are listed under their bank.
    presettest::installFixture ("bright_pad_1_2_6_3.noodle", "Pads");
    // Only a later rig scans again, so the fixture installed into a Pads folder shows up in the
    // second manager, not the first.
    PresetRig second;
    ASSERT_EQ (second.manager->presetsData.getNumChildElements(), 1);
    EXPECT_EQ (second.manager->presetsData.getChildElement (0)->getStringAttribute ("Bank"), "Pads");
}

TEST_F (PresetManagerTest, EveryChangeOfTheStateAsksForACheck)
{
    PresetRig rig;
    auto& manager = *rig.manager;

    rig.state.state.getChildWithProperty ("id", "LADDER_FREQ").setProperty ("value", 800.0, nullptr);
    // exchange(false) reads the flag and clears it at once, so each following step tests only its
    // own change.
    EXPECT_TRUE (manager.checkPending.exchange (false));

    // A host-side parameter change reaches the tree when the parameter state writes it.
    rig.setValue ("LADDER_RES", 0.7f);
    // setValue alone does not touch the tree; only copyState writes the parameter into it, and
    // that write is what raises the flag.
    rig.state.copyState();
    EXPECT_TRUE (manager.checkPending.exchange (false));

    // presetNameValue is bound to the state's presetName property, so assigning it writes the tree
    // and thereby also asks for a check.
    manager.presetNameValue = "Renamed";
    EXPECT_TRUE (manager.checkPending.exchange (false));
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Renamed");
}

// Bank is the name of the file's immediate parent folder, not the first folder under Presets. A
// file two levels down gives "Warm", and a file lying in the Presets folder itself gives
// "Presets".
TEST_F (PresetManagerTest, FolderPropertiesComeFromTheFilesImmediateFolder)
{
    const auto presets = PresetManager::defaultDirectoryList();
    struct Case
    {
        juce::File file;
        const char* bank;
    };
    const Case cases[] = { { presets.getChildFile ("Pads/Warm/x.noodle"), "Warm" },
                           { presets.getChildFile ("x.noodle"), "Presets" },
                           { presets.getChildFile ("User/A.noodle"), "User" } };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("PARAMETERS");
        PresetManager::SetTreeFolderProperties (tree, c.file);
        // Bank must be the first property set on the tree, before Path.
        EXPECT_EQ (tree.getPropertyName (0).toString(), "Bank");
        EXPECT_EQ (tree.getProperty ("Bank").toString(), c.bank);
        EXPECT_EQ (tree.getProperty ("Path").toString(), c.file.getFullPathName());
    }
}

TEST_F (PresetManagerTest, ReplacingTheStateRereadsTheBaselineFromTheCurrentPreset)
{
    PresetRig rig;
    auto& manager = *rig.manager;

    // A current-layout file: its parameters with the metadata and folder, upgraded.
    const auto current = presettest::installFixture ("bright_pad_1_2_6_3.noodle");
    manager.currentPresetPath = current.getFullPathName();
    // Handing back a copy of the current state changes no parameter but still triggers the re-read
    // of the file named by currentPresetPath.
    rig.state.replaceState (rig.state.copyState());

    EXPECT_TRUE (manager.checkPending);
    EXPECT_EQ (manager.loadedState.getProperty ("presetName").toString(), "Bright Pad");
    EXPECT_EQ (manager.loadedState.getProperty ("Genre").toString(), "Synth");
    // Bank comes from the folder the fixture was installed into, following the folder rule checked
    // in the previous test.
    EXPECT_EQ (manager.loadedState.getProperty ("Bank").toString(), "User");
    EXPECT_EQ (manager.loadedState.getProperty ("Path").toString(), current.getFullPathName());
    EXPECT_EQ (manager.loadedState.getProperty ("Version").toString(), "1.2.6.4");
    EXPECT_DOUBLE_EQ ((double) manager.loadedState.getChildWithProperty ("id", "LADDER_FREQ").getProperty ("value"),
                      2000.0);
    // The modulation baseline is read from the file alongside the parameters, giving exactly these
    // two targets.
    EXPECT_EQ (connectionIds (manager.loadedModulation), juce::StringArray ({ "LADDER_FREQ@0", "LADDER_RES@0" }));

    // The name is bound to the new state.
    manager.presetNameValue = "Bound";
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Bound");

    // An old-layout file: its modulation child is the modulation baseline, not part of the state.
    const auto old = presettest::installFixture ("old_layout_1_1_0_5.noodle");
    // The same re-read on an older file must move its modulation child out of loadedState and into
    // loadedModulation.
    manager.currentPresetPath = old.getFullPathName();
    rig.state.replaceState (rig.state.copyState());
    EXPECT_FALSE (manager.loadedState.getChildWithName ("MODULATION_SYSTEM").isValid());
    EXPECT_EQ (manager.loadedState.getProperty ("presetName").toString(), "Warm Pad");
    EXPECT_EQ (manager.loadedState.getProperty ("Bank").toString(), "User");
    EXPECT_EQ (connectionIds (manager.loadedModulation), juce::StringArray ({ "LADDER_KEYTRACK@0", "OUT_LEVEL@0" }));

    // Missing, unreadable, a folder or no path at all: no baseline properties, empty modulation.
    const juce::String paths[] = {
        PresetManager::defaultDirectoryUser().getChildFile ("Deleted.noodle").getFullPathName(),
        presettest::fixture ("truncated.noodle").getFullPathName(),
        presettest::fixture ("not_xml.noodle").getFullPathName(),
        PresetManager::defaultDirectoryUser().getFullPathName(),
        "relative/Path.noodle",
        {}
    };
    for (const auto& path : paths)
    {
        // Each path starts from a valid baseline with the flag cleared, so the expectations prove
        // that the failed read replaced the baseline and still asked for a check.
        manager.loadedState = rig.state.copyState();
        manager.checkPending = false;
        manager.currentPresetPath = path;
        rig.state.replaceState (rig.state.copyState());

        EXPECT_TRUE (manager.checkPending) << path;
        // A failed read drops every property, yet the baseline keeps child entries, and the
        // modulation becomes an empty MODULATION_SYSTEM rather than an invalid tree.
        EXPECT_EQ (manager.loadedState.getNumProperties(), 0) << path;
        EXPECT_GT (manager.loadedState.getNumChildren(), 0) << path;
        EXPECT_TRUE (manager.loadedModulation.hasType ("MODULATION_SYSTEM")) << path;
        EXPECT_EQ (manager.loadedModulation.getNumChildren(), 0) << path;
        EXPECT_EQ (manager.loadedModulation.getNumProperties(), 0) << path;
    }

    // A root of another kind leaves the baseline as it was, only refiled.
    const auto foreign = PresetManager::defaultDirectoryUser().getChildFile ("Foreign.noodle");
    // The file parses as XML but its root is neither preset layout.
    foreign.replaceWithText ("<THEME name=\"x\"/>");
    manager.loadedState = rig.state.copyState();
    manager.loadedState.setProperty ("presetName", "Before", nullptr);
    manager.loadedModulation = presettest::modulationTree ({ presettest::connection ("MPE@0#0", "LADDER_RES@0", 0.1) });
    manager.currentPresetPath = foreign.getFullPathName();
    rig.state.replaceState (rig.state.copyState());
    // presetName stays "Before" while Path moves to the foreign file, and the single connection
    // set just above survives.
    EXPECT_EQ (manager.loadedState.getProperty ("presetName").toString(), "Before");
    EXPECT_EQ (manager.loadedState.getProperty ("Path").toString(), foreign.getFullPathName());
    EXPECT_EQ (connectionIds (manager.loadedModulation), juce::StringArray ({ "LADDER_RES@0" }));
}

TEST_F (PresetManagerTest, RestoredStateOfTheLoadedPresetIsNotModified)
{
    PresetRig rig;
    auto& manager = *rig.manager;
    const auto file = PresetManager::defaultDirectoryUser().getChildFile ("Full.noodle");
    rig.setValue ("LADDER_FREQ", 1234.0f);
    // Saving and then loading the same file makes it both the current preset and the baseline, so
    // isModified starts false.
    ASSERT_TRUE (manager.savePreset ("Full", file, false).saved);
    ASSERT_TRUE (manager.loadPresetFile (file));
    ASSERT_FALSE (manager.isModified);

    // As a host state restore does it: the same state handed back, the baseline re-read from the file.
    const auto saved = rig.state.copyState();
    // A separate copy with equal content is not reported as modified, so the check compares
    // values, not tree identity.
    rig.state.replaceState (saved.createCopy());
    EXPECT_FALSE (manager.checkIfModified());

    // Changing one parameter in the live tree is enough to make the same check report a
    // modification.
    rig.state.state.getChildWithProperty ("id", "OUT_DRIVE").setProperty ("value", 4.0, nullptr);
    EXPECT_TRUE (manager.checkIfModified());
}

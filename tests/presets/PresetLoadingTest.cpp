/*
 * Tests how PresetManager loads presets into a PresetRig, which holds parameter state, a
 * modulation tree, lock flags and a count of modulation restores. Each test starts from an emptied
 * presets folder. It then sets values, locks or connections, saves a file or installs a fixture,
 * and loads it. The checks cover parameter values, that each id has exactly one PARAM entry, the
 * state's name, bank and path properties, the modulation connections, the loaded baseline and
 * isModified. Other tests cover old layouts and modulation upgraded to version 1.1, a file
 * rewritten only once, and input that is not a preset and must change nothing.
 */
#include "presets/PresetManager.h"
#include "presets/PresetTestRig.h"

#include <gtest/gtest.h>

#include <vector>

using presettest::connection;
using presettest::modulationTree;
using presettest::PresetRig;

namespace
{
class PresetLoading : public ::testing::Test
{
protected:
    // Emptying the folder before each test keeps files saved or installed by one test from showing
    // up in another's bank or path checks.
    void SetUp() override { presettest::clearPresetsFolder(); }
};

// Six decimals, without trailing zeros.
juce::String amountText (double amount)
{
    auto text = juce::String (amount, 6);
    // Trailing zeros go first and the dot only after, so 0.125 gives "0.125000", then "0.125", and
    // 3.0 gives "3.000000", then "3.", then "3". The zero trim always stops at the dot, so 10.0
    // ends as "10" and not "1". Zero ends as "0".
    text = text.trimCharactersAtEnd ("0");
    return text.trimCharactersAtEnd (".");
}

// The connections of a modulation tree as "source->target=amount" lines, in order.
juce::StringArray connectionsOf (const juce::ValueTree& modulation)
{
    juce::StringArray lines;
    // A tree with no MODULATION_CONNECTIONS child gives an invalid child, so the loop adds nothing
    // and the result is empty. Lines keep child order, so comparing two results without sorting
    // also checks order.
    for (const auto& c : modulation.getChildWithName ("MODULATION_CONNECTIONS"))
        lines.add (c.getProperty ("sourceId").toString() + "->" + c.getProperty ("targetId").toString() + "="
                   + amountText ((double) c.getProperty ("amount")));
    return lines;
}

juce::ValueTree paramOf (const juce::ValueTree& tree, const juce::String& id)
{
    // Finds the first child whose "id" property matches. An invalid tree comes back when no child
    // has that id.
    return tree.getChildWithProperty ("id", id);
}

// Returns the manager's success flag, which is false for any file the manager rejects.
bool loadFile (PresetRig& rig, const juce::File& file) { return rig.manager->loadPresetFile (file); }
} // namespace

TEST_F (PresetLoading, SavedPresetLoadsBackWithItsParametersLocksAndConnections)
{
    PresetRig rig;
    rig.setValue ("LADDER_FREQ", 1234.5f);
    rig.setValue ("OUT_DRIVE", -3.25f);
    rig.setValue ("OSC_TYPE_", 1.0f);
    rig.setValue ("LFO1_BEAT_DIVISION", 9.0f);
    // The lock comes before the value, and the same 0.3 is set again after saving, so the locked
    // value equals the saved one and the loop below can check every saved parameter alike.
    rig.lock ("VCA_AMOUNT");
    rig.setValue ("VCA_AMOUNT", 0.3f);
    const auto saved = modulationTree ({ connection ("MPE@0#0", "LADDER_FREQ@0", 0.3),
                                         connection ("MLFO1@0#1", "VCA_AMOUNT@0", -0.2),
                                         connection ("DSLOPE1@0#0", "OUT_DRIVE@0", 0.125) });
    rig.modulation = saved.createCopy();

    // The snapshot is taken after every value is set, so it holds exactly what the file will
    // store.
    const auto savedValues = rig.state.copyState();
    const auto file = PresetManager::defaultDirectoryUser().getChildFile ("Round Trip.noodle");
    ASSERT_TRUE (rig.manager->savePreset ("Round Trip", file, false).saved);

    // Everything changes, the lock stays.
    rig.setValue ("LADDER_FREQ", 300.0f);
    rig.setValue ("OUT_DRIVE", 5.0f);
    rig.setValue ("OSC_TYPE_", 0.0f);
    rig.setValue ("VCA_AMOUNT", 0.3f);
    // The connection to the locked target is the current one, and stays.
    rig.modulation = modulationTree (
        { connection ("MLFO2@0#0", "LADDER_RES@0", 0.5), connection ("MLFO1@0#1", "VCA_AMOUNT@0", -0.2) });
    // The name is changed so that the name checks after loading prove the load set it.
    rig.manager->presetNameValue = "Something else";

    ASSERT_TRUE (loadFile (rig, file));

    for (const auto& expected : savedValues)
    {
        const auto id = expected.getProperty ("id").toString();
        EXPECT_NEAR (rig.value (id), (float) expected.getProperty ("value"), 1e-4f) << id;
        // A single entry per id shows the load replaced PARAM children and did not add duplicates.
        EXPECT_EQ (rig.entriesOf (id), 1) << id;
    }
    // The cast to a reference throws std::bad_cast if the parameter is not lockable, which fails
    // the test.
    EXPECT_TRUE (dynamic_cast<LockableRangeAudioParameter&> (rig.parameter ("VCA_AMOUNT")).isUserLocked());
    auto restored = connectionsOf (rig.modulation);
    auto expected = connectionsOf (saved);
    // Kept connections to locked targets come after the preset's own, so both lists are sorted
    // before comparing.
    restored.sort (false);
    expected.sort (false);
    EXPECT_EQ (restored, expected);
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Round Trip");
    EXPECT_EQ (rig.state.state.getProperty ("Bank").toString(), "User");
    EXPECT_EQ (rig.state.state.getProperty ("Path").toString(), file.getFullPathName());
    EXPECT_EQ (rig.manager->currentPresetPath, file.getFullPathName());
    EXPECT_FALSE (rig.manager->isModified);
    EXPECT_EQ (rig.manager->getDisplayedPresetName(), "Round Trip");
}

TEST_F (PresetLoading, CurrentLayoutPresetBecomesTheStateAndTheBaseline)
{
    PresetRig rig;
    // The fixture is installed under the "Pads" bank folder, which is where the Bank property
    // checked below comes from.
    const auto file = presettest::installFixture ("bright_pad_1_2_6_3.noodle", "Pads");
    const auto before = file.loadFileAsString();

    ASSERT_TRUE (loadFile (rig, file));

    EXPECT_FLOAT_EQ (rig.value ("LADDER_FREQ"), 2000.0f);
    EXPECT_FLOAT_EQ (rig.value ("OUT_DRIVE"), -3.0f);
    EXPECT_FLOAT_EQ (rig.value ("OSC_TYPE_"), 1.0f);
    EXPECT_EQ (rig.entriesOf ("OUT_DRIVE"), 1);

    const auto& state = rig.state.state;
    EXPECT_EQ (state.getProperty ("presetName").toString(), "Bright Pad");
    EXPECT_EQ (state.getProperty ("Version").toString(), "1.2.6.4");
    EXPECT_EQ (state.getProperty ("Author").toString(), "Factory");
    EXPECT_EQ (state.getProperty ("Genre").toString(), "Synth");
    EXPECT_EQ (state.getProperty ("Bank").toString(), "Pads");
    EXPECT_EQ (state.getProperty ("Path").toString(), file.getFullPathName());

    EXPECT_EQ (connectionsOf (rig.modulation),
               juce::StringArray ({ "MPE@0#0->LADDER_FREQ@0=0.3", "DSLOPE1@0#0->LADDER_RES@0=0.2" }));
    // The baseline modulation and state equal what was loaded, which is why isModified starts
    // false.
    EXPECT_EQ (connectionsOf (rig.manager->loadedModulation), connectionsOf (rig.modulation));
    EXPECT_TRUE (rig.manager->loadedState.isEquivalentTo (state));
    EXPECT_FALSE (rig.manager->isModified);
    EXPECT_FALSE (rig.manager->checkPending);

    // A version 1.1 preset is not rewritten.
    EXPECT_EQ (file.loadFileAsString(), before);

    // An edit after the load marks the preset modified.
    paramOf (rig.state.state, "LADDER_FREQ").setProperty ("value", 500.0, nullptr);
    EXPECT_EQ (rig.manager->getDisplayedPresetName(), "Bright Pad*");
}

TEST_F (PresetLoading, LockedParametersKeepTheirValuesAndConnections)
{
    PresetRig rig;
    rig.setValue ("LADDER_FREQ", 500.0f);
    rig.lock ("LADDER_FREQ");
    rig.setValue ("LFO1_RATE", 7.0f);
    rig.lock ("LFO1_RATE"); // locked and missing from the preset
    rig.modulation = modulationTree ({ connection ("MLFO2@0#0", "LADDER_FREQ@0", 0.1),
                                       connection ("MLFO1@0#0", "LADDER_RES@0", 0.4),
                                       connection ("MPE@0#2", "LFO1_RATE@0", 0.05) });

    const auto file = presettest::installFixture ("bright_pad_1_2_6_3.noodle");
    ASSERT_TRUE (loadFile (rig, file));

    // Both the parameter and its PARAM tree entry keep 500, so the locked value survives in the
    // state and the audio parameter alike.
    EXPECT_FLOAT_EQ (rig.value ("LADDER_FREQ"), 500.0f);
    EXPECT_DOUBLE_EQ ((double) paramOf (rig.state.state, "LADDER_FREQ").getProperty ("value"), 500.0);
    EXPECT_NEAR (rig.value ("LFO1_RATE"), 7.0f, 1e-4f);
    EXPECT_EQ (rig.entriesOf ("LFO1_RATE"), 1);
    // LADDER_RES is not locked and takes the preset's value.
    EXPECT_FLOAT_EQ (rig.value ("LADDER_RES"), 0.25f);

    // The preset's connections to unlocked targets, then the current ones to locked targets.
    EXPECT_EQ (connectionsOf (rig.modulation),
               juce::StringArray (
                   { "DSLOPE1@0#0->LADDER_RES@0=0.2", "MLFO2@0#0->LADDER_FREQ@0=0.1", "MPE@0#2->LFO1_RATE@0=0.05" }));
    // numConnections is kept in step with the merged list: two from the preset plus one kept
    // connection to a locked target.
    EXPECT_EQ ((int) rig.modulation.getChildWithName ("MODULATION_CONNECTIONS").getProperty ("numConnections"), 3);

    // The baseline is the preset's own modulation, so the kept connections show as a change.
    EXPECT_EQ (connectionsOf (rig.manager->loadedModulation).size(), 2);
    EXPECT_TRUE (rig.manager->isModified);

    // Without the lock callback the preset's modulation is restored as it is.
    rig.manager->isParameterLocked = nullptr;
    ASSERT_TRUE (loadFile (rig, file));
    // Without the callback every preset connection is restored and the kept connection from the
    // previous load is gone.
    EXPECT_EQ (connectionsOf (rig.modulation).size(), 2);

    // Without the restore callback the modulation is left alone.
    rig.manager->restoreModulation = nullptr;
    // The modulation is emptied first, so a count of 0 after the load shows the load did not touch
    // it.
    rig.modulation = modulationTree ({});
    ASSERT_TRUE (loadFile (rig, file));
    EXPECT_EQ (connectionsOf (rig.modulation).size(), 0);
}

TEST_F (PresetLoading, RenamedParameterKeepsItsValueAcrossReloads)
{
    PresetRig rig;
    const auto file = presettest::installFixture ("drive_1_2_6_2.noodle");

    ASSERT_TRUE (loadFile (rig, file));
    EXPECT_FLOAT_EQ (rig.value ("OUT_DRIVE"), -6.0f);
    EXPECT_EQ (rig.entriesOf ("OUT_DRIVE"), 1);
    // The file's old id must not survive as an entry of its own next to OUT_DRIVE.
    EXPECT_EQ (rig.entriesOf ("OUT_LEVEL"), 0);
    EXPECT_FALSE (rig.manager->isModified);

    // Saved and loaded again, and the state handed back as a host would.
    const auto again = PresetManager::defaultDirectoryUser().getChildFile ("Again.noodle");
    ASSERT_TRUE (rig.manager->savePreset ("Again", again, false).saved);
    // The value is reset so that reading -6 again after the reload proves it came from the saved
    // file.
    rig.setValue ("OUT_DRIVE", 0.0f);
    ASSERT_TRUE (loadFile (rig, again));
    EXPECT_FLOAT_EQ (rig.value ("OUT_DRIVE"), -6.0f);

    // Handing the state's own copy back mimics a host restore, which must neither duplicate the
    // entry nor drop the value.
    rig.state.replaceState (rig.state.copyState());
    EXPECT_FLOAT_EQ (rig.value ("OUT_DRIVE"), -6.0f);
    EXPECT_EQ (rig.entriesOf ("OUT_DRIVE"), 1);

    // Upgraded only after the parameter state has taken the old tree (which appends a default entry
    // for the parameter it misses), the old value still wins and stays the only entry.
    auto oldState = juce::ValueTree::fromXml (*juce::parseXML (file)).getChildWithName ("PARAMETERS").createCopy();
    oldState.setProperty ("Version", "1.2.6.2", nullptr);
    rig.state.replaceState (oldState);
    EXPECT_EQ (rig.entriesOf ("OUT_DRIVE"), 1);
    // UpdateTree is static and upgrades the live state tree in place.
    PresetManager::UpdateTree (rig.state.state);
    EXPECT_FLOAT_EQ (rig.value ("OUT_DRIVE"), -6.0f);
    EXPECT_EQ (rig.entriesOf ("OUT_DRIVE"), 1);
    rig.state.replaceState (rig.state.copyState());
    EXPECT_FLOAT_EQ (rig.value ("OUT_DRIVE"), -6.0f);
}

TEST_F (PresetLoading, OldModulationIsConvertedAndTheFileRewrittenOnce)
{
    PresetRig rig;
    const auto file = presettest::installFixture ("unversioned_modulation.noodle");
    // The first child's XML text is captured so that the rewrite can be checked to leave the
    // parameters untouched.
    const auto parametersBefore = juce::parseXML (file)->getChildElement (0)->toString();

    ASSERT_TRUE (loadFile (rig, file));

    // The OUT_DRIVE and OUT_MAIN_LEVEL amounts of 10 become 10/116, as in the conversion table
    // below. amountText rounds them to six decimals, so both sides compare as equal strings.
    const juce::StringArray converted { "MLFO1@0#0->OUT_DRIVE@0=" + amountText (10.0 / 116.0),
                                        "MLFO2@0#0->LADDER_KEYTRACK@0=0.25",
                                        "MPE@0#0->OUT_MAIN_LEVEL@0=" + amountText (10.0 / 116.0) };
    EXPECT_EQ (connectionsOf (rig.modulation), converted);
    EXPECT_FALSE (rig.manager->isModified);

    const auto onDisk = juce::ValueTree::fromXml (*juce::parseXML (file));
    const auto modulation = onDisk.getChildWithName ("MODULATION_SYSTEM");
    // The rewritten file stamps version "1.1" and a timestamp on the modulation system and on its
    // first child.
    EXPECT_EQ (modulation.getProperty ("version").toString(), "1.1");
    EXPECT_TRUE (modulation.hasProperty ("timestamp"));
    EXPECT_EQ (modulation.getChild (0).getProperty ("version").toString(), "1.1");
    EXPECT_TRUE (modulation.getChild (0).hasProperty ("timestamp"));
    EXPECT_EQ (connectionsOf (modulation), converted);
    EXPECT_EQ (juce::parseXML (file)->getChildElement (0)->toString(), parametersBefore);
    // The rewritten file uses CRLF line endings.
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    // The next load finds version 1.1 and leaves the file alone.
    const auto afterFirst = file.loadFileAsString();
    ASSERT_TRUE (loadFile (rig, file));
    EXPECT_EQ (connectionsOf (rig.modulation), converted);
    // An unchanged file text shows the second load wrote nothing.
    EXPECT_EQ (file.loadFileAsString(), afterFirst);
}

TEST_F (PresetLoading, OldLayoutFileIsUpgradedAndRewrittenIntoTheCurrentLayout)
{
    PresetRig rig;
    const auto file = presettest::installFixture ("old_layout_1_1_0_5.noodle", "Old Bank");
    ASSERT_TRUE (loadFile (rig, file));

    const auto& state = rig.state.state;
    EXPECT_EQ (state.getProperty ("presetName").toString(), "Warm Pad");
    // Old root properties such as Protected and Author are carried into the loaded state.
    EXPECT_EQ (state.getProperty ("Protected").toString(), "1");
    EXPECT_EQ (state.getProperty ("Author").toString(), "Ann");
    EXPECT_EQ (state.getProperty ("Version").toString(), "1.2.6.4");
    EXPECT_EQ (state.getProperty ("Bank").toString(), "Old Bank");
    EXPECT_EQ (state.getProperty ("Path").toString(), file.getFullPathName());
    EXPECT_FLOAT_EQ (rig.value ("OUT_DRIVE"), -6.0f);
    EXPECT_FLOAT_EQ (rig.value ("LADDER_FREQ"), 1000.0f);
    EXPECT_FLOAT_EQ (rig.value ("LFO1_BEAT_DIVISION"), 6.0f);
    EXPECT_EQ (rig.entriesOf ("OUT_DRIVE"), 1);
    // The loaded modulation lives in the rig's modulation tree, not as a child of the parameter
    // state.
    EXPECT_FALSE (state.getChildWithName ("MODULATION_SYSTEM").isValid());

    // A connection to a parameter that no longer exists keeps its amount.
    EXPECT_EQ (connectionsOf (rig.modulation),
               juce::StringArray ({ "MLFO1@0#0->LADDER_KEYTRACK@0=0.25", "MPE@0#1->OUT_LEVEL@0=3" }));

    // On disk: a PRESET root with every old property, the old PARAMETERS (properties and children,
    // the old modulation among them) and the converted modulation after it.
    const auto onDisk = juce::ValueTree::fromXml (*juce::parseXML (file));
    ASSERT_TRUE (onDisk.hasType ("PRESET"));
    // The file keeps the old name with its trailing space, while the loaded state holds "Warm Pad"
    // without it.
    EXPECT_EQ (onDisk.getProperty ("presetName").toString(), "Warm Pad ");
    EXPECT_EQ (onDisk.getProperty ("Version").toString(), "1.1.0.5");
    EXPECT_EQ (onDisk.getProperty ("Bank").toString(), "Old Bank");
    // Two children: the old PARAMETERS left as it was, then the converted MODULATION_SYSTEM.
    ASSERT_EQ (onDisk.getNumChildren(), 2);
    const auto parameters = onDisk.getChild (0);
    EXPECT_TRUE (parameters.hasType ("PARAMETERS"));
    EXPECT_EQ (parameters.getProperty ("presetName").toString(), "Warm Pad ");
    EXPECT_EQ (parameters.getNumChildren(), 5);
    // The fifth child of the old PARAMETERS is the old modulation, left unconverted without a
    // version.
    EXPECT_FALSE (parameters.getChild (4).getChild (0).hasProperty ("version"));
    EXPECT_EQ (connectionsOf (parameters.getChild (4)).size(), 2);
    EXPECT_EQ (onDisk.getChild (1).getProperty ("version").toString(), "1.1");
    EXPECT_EQ (connectionsOf (onDisk.getChild (1)), connectionsOf (rig.modulation));
}

TEST_F (PresetLoading, EmbeddedPresetWithoutFileIsFiledUnderFactory)
{
    PresetRig rig;
    auto preset = juce::ValueTree::fromXml (*juce::parseXML (presettest::fixture ("unversioned_modulation.noodle")));
    const auto path = PresetManager::defaultDirectoryFactory().getChildFile ("IdiomNeutral.noodle").getFullPathName();
    // The current path is set to the factory file first. The load files the preset under "Factory"
    // even though no such file exists.
    rig.manager->currentPresetPath = path;

    // The call returns nullptr here just as for the rejected trees below, so the outcome is judged
    // from the state.
    EXPECT_EQ (rig.manager->loadPresetFromValueTree (preset, path, juce::File()), nullptr);

    EXPECT_EQ (rig.state.state.getProperty ("Bank").toString(), "Factory");
    EXPECT_EQ (rig.state.state.getProperty ("Path").toString(), path);
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Unversioned");
    // Without a file nothing is converted or written.
    EXPECT_EQ (connectionsOf (rig.modulation)[0], "MLFO1@0#0->OUT_DRIVE@0=10");
    EXPECT_FALSE (juce::File (path).exists());
    EXPECT_FALSE (rig.manager->isModified);
}

TEST_F (PresetLoading, TreesThatAreNotPresetsChangeNothing)
{
    PresetRig rig;
    rig.setValue ("LADDER_FREQ", 750.0f);
    rig.manager->presetNameValue = "Kept";
    rig.manager->currentPresetPath = "/kept/Kept.noodle";
    rig.modulation = modulationTree ({ connection ("MPE@0#0", "LADDER_FREQ@0", 0.5) });

    juce::ValueTree presetWithoutParameters ("PRESET");
    presetWithoutParameters.setProperty ("presetName", "Broken", nullptr);
    juce::ValueTree otherRoot ("SOMETHING");
    otherRoot.appendChild (juce::ValueTree ("PARAMETERS"), nullptr);
    juce::ValueTree invalid;

    // The three trees are a PRESET without PARAMETERS, a PARAMETERS under another root, and an
    // invalid tree. Each must be rejected.
    for (auto* tree : { &presetWithoutParameters, &otherRoot, &invalid })
    {
        EXPECT_EQ (rig.manager->loadPresetFromValueTree (*tree, "/x/Broken.noodle", juce::File ("/x/Broken.noodle")),
                   nullptr);
        // A restoreCount of zero shows the modulation restore callback never ran.
        EXPECT_EQ (rig.restoreCount, 0);
        EXPECT_FALSE (rig.manager->loadedState.isValid());
    }

    const auto user = PresetManager::defaultDirectoryUser();
    // The files are an empty one, a truncated one, one that is not XML, a missing one, a directory
    // and a default File. Every one must fail to load.
    const std::vector<juce::File> files { presettest::fixture ("empty.noodle"),
                                          presettest::fixture ("truncated.noodle"),
                                          presettest::fixture ("not_xml.noodle"),
                                          user.getChildFile ("Missing.noodle"),
                                          user,
                                          juce::File() };
    for (const auto& file : files)
        EXPECT_FALSE (loadFile (rig, file)) << file.getFullPathName();

    EXPECT_EQ (rig.restoreCount, 0);
    // After every rejected load, the path, name, value and connections are still those set at the
    // start.
    EXPECT_EQ (rig.manager->currentPresetPath, "/kept/Kept.noodle");
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Kept");
    EXPECT_NEAR (rig.value ("LADDER_FREQ"), 750.0f, 0.01f);
    EXPECT_EQ (connectionsOf (rig.modulation).size(), 1);
}

TEST_F (PresetLoading, ConversionTable)
{
    PresetRig rig;
    // The manager is const here, yet the conversion still edits the tree passed to it.
    const auto& manager = *rig.manager;

    juce::ValueTree parameters ("PARAMETERS");
    const auto addParam = [&parameters] (const char* id, const juce::var& value)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", juce::String (id), nullptr);
        if (!value.isVoid())
            param.setProperty ("value", value, nullptr);
        parameters.appendChild (param, nullptr);
    };
    addParam ("OUT_DRIVE", -12.0);
    addParam ("LADDER_KEYTRACK", "1.5");
    addParam ("OUT_BALANCE", juce::var()); // no value: the range start
    addParam ("LADDER_FREQ", 800.0);

    // The range is used to compute the LADDER_FREQ case, whose amount is in plain units and
    // becomes a difference of normalised positions: convertTo0to1(800 + 1000) minus
    // convertTo0to1(800).
    const auto ladder = rig.parameter ("LADDER_FREQ").getNormalisableRange();

    struct Case
    {
        const char* target;
        double amount;
        double expected;
    };
    // From OUT_DRIVE's value of -12, an amount of -200 is clipped to -88 and divided by the same
    // 116 as the plain case. A target with no matching parameter keeps its amount. NOT_A_PARAMETER
    // keeps it only at single precision, while "@OUT_DRIVE" keeps 10 exactly.
    const Case cases[] = {
        { "OUT_DRIVE@0", 10.0, 10.0 / 116.0 },
        { "OUT_DRIVE@3", -200.0, -88.0 / 116.0 }, // clipped at the start
        { "LADDER_KEYTRACK@0", 2.0, 0.25 }, // clipped at the end
        { "OUT_BALANCE@0", 0.5, 0.25 }, // no value: base -1
        { "OUT_MAIN_LEVEL@0", 10.0, 10.0 / 116.0 }, // not in the tree: base -100
        { "OUT_DRIVE", 10.0, 10.0 / 116.0 }, // no voice part
        { "@OUT_DRIVE", 10.0, 10.0 }, // the sign first: no such parameter
        { "NOT_A_PARAMETER@0", 0.1, (double) 0.1f }, // kept, at single precision
        { "OUT_DRIVE@0", 0.0, 0.0 }, // zero: untouched
        { "", 5.0, 5.0 }, // no target: untouched
        { "LADDER_FREQ@0", 1000.0, (double) (ladder.convertTo0to1 (1800.0f) - ladder.convertTo0to1 (800.0f)) },
    };

    juce::ValueTree connections ("MODULATION_CONNECTIONS");
    for (const auto& c : cases)
        connections.appendChild (connection ("MLFO1@0#0", c.target, c.amount, 0.7), nullptr);
    // A child that is not a connection keeps its amount of 3, so only connection entries are
    // converted.
    juce::ValueTree other ("NOTE");
    other.setProperty ("amount", 3.0, nullptr);
    connections.appendChild (other, nullptr);
    juce::ValueTree modulation ("MODULATION_SYSTEM");
    modulation.appendChild (connections, nullptr);

    // The call returns true when it changed the tree.
    ASSERT_TRUE (manager.convertModulationTreeToV11 (modulation, parameters));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto converted = connections.getChild (i);
        EXPECT_NEAR ((double) converted.getProperty ("amount"), cases[i].expected, 1e-6) << cases[i].target;
        EXPECT_DOUBLE_EQ ((double) converted.getProperty ("offset"), 0.7);
    }
    EXPECT_DOUBLE_EQ ((double) other.getProperty ("amount"), 3.0);
    EXPECT_EQ (connections.getProperty ("version").toString(), "1.1");
    EXPECT_EQ (modulation.getProperty ("version").toString(), "1.1");
    // An existing list gets a version but no numConnections property, unlike the list created for
    // a bare tree below.
    EXPECT_FALSE (connections.hasProperty ("numConnections"));

    // Already converted: nothing to do.
    const auto copy = modulation.createCopy();
    // Once the version is 1.1 the call returns false and the tree stays equivalent to its copy.
    EXPECT_FALSE (manager.convertModulationTreeToV11 (modulation, parameters));
    EXPECT_TRUE (modulation.isEquivalentTo (copy));

    // No connection list: an empty one of the new version.
    juce::ValueTree bare ("MODULATION_SYSTEM");
    EXPECT_TRUE (manager.convertModulationTreeToV11 (bare, parameters));
    const auto added = bare.getChildWithName ("MODULATION_CONNECTIONS");
    ASSERT_TRUE (added.isValid());
    // The created list's first property is its version, set to "1.1", followed by a numConnections
    // of "0" and a timestamp.
    EXPECT_EQ (added.getPropertyName (0).toString(), "version");
    EXPECT_EQ (added.getProperty ("version").toString(), "1.1");
    EXPECT_EQ (added.getProperty ("numConnections").toString(), "0");
    EXPECT_TRUE (added.hasProperty ("timestamp"));
    EXPECT_EQ (bare.getProperty ("version").toString(), "1.1");

    juce::ValueTree invalid;
    // An invalid tree is not converted and gives false.
    EXPECT_FALSE (manager.convertModulationTreeToV11 (invalid, parameters));
}

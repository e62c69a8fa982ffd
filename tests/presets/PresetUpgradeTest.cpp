/*
 * Checks the static upgrade chain of PresetManager: version comparison, the version-gated steps
 * UpdateTree runs over a PARAMETERS tree, and the helpers that write PARAM children. Most tests
 * build a bare tree with stateTree, run UpdateTree on it, and read the result back through
 * entryOf, savedText and countOf. The expectations pin two things. One is what each gate writes.
 * The other is that a gate runs only when the tree's Version is older than the gate, after which
 * the tree is stamped with the current version. Only the layout test needs a PresetRig, and it
 * uses the rig just to look ids up in a live parameter state.
 */
#include "presets/PresetManager.h"
#include "presets/PresetTestRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One seeded PARAM. The value is a var, so a case can pass a double, an int, a bool or a string
// and see how the chain reads each.
struct Entry
{
    const char* id;
    juce::var value;
};

// Children follow the order of the entries. An empty version leaves the Version property off
// entirely, which is how a tree with no version is made.
juce::ValueTree stateTree (const juce::String& version, std::initializer_list<Entry> entries = {})
{
    juce::ValueTree tree ("PARAMETERS");
    if (version.isNotEmpty())
        tree.setProperty ("Version", version, nullptr);
    for (const auto& entry : entries)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", juce::String (entry.id), nullptr);
        param.setProperty ("value", entry.value, nullptr);
        tree.appendChild (param, nullptr);
    }
    return tree;
}

// The match is on the id property alone, whatever the child's type, and only the first match is
// returned. An invalid tree comes back when nothing matches, so isValid() on the result tests for
// presence.
juce::ValueTree entryOf (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id);
}

// The value as a saved file would show it.
juce::String savedText (const juce::ValueTree& tree, const juce::String& id)
{
    // For a double stored from a float constant, this text carries the widened double's digits.
    // For example, 0.05f shows as 0.05000000074505806.
    return entryOf (tree, id).getProperty ("value").toString();
}

// Counts every child with the id, so duplicates that entryOf would hide become visible.
int countOf (const juce::ValueTree& tree, const juce::String& id)
{
    int count = 0;
    for (const auto& child : tree)
        count += child.getProperty ("id").toString() == id ? 1 : 0;
    return count;
}
} // namespace

// Each case is checked in both orders, so swapping the operands must negate the result.
TEST (PresetUpgrade, ComparesVersionsComponentByComponent)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        { "1.2", "1.2.0.0", 0 },     { "1.2.0.10", "1.2.0.9", 1 }, { "", "0.0", 0 },
        { "1..2", "1.0.2", 0 },      { "1.10", "1.9", 1 },         { "1.2.6.3", "1.2.6.4", -1 },
        { "1.2.6.4", "1.2.6.4", 0 }, { "abc", "0.0.0.1", -1 },     { "1.2.", "1.2", 0 },
        { " 2", "1.9", 1 },          { "-1.0", "0", -1 },          { "1.2.0.0x", "1.2.0.0", 0 },
        { "99999999999", "1", 1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetManager::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (PresetManager::compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (PresetUpgrade, TreeWithoutVersionGainsEveryParameterOfTheLayoutItNamesWithTheGateTypes)
{
    // UpdateTree is static and takes no state. The rig is here only so the written ids can be
    // checked against the live layout.
    presettest::PresetRig rig;
    // The empty braces give an empty String, so the tree has no Version property and counts as
    // older than every gate.
    auto tree = stateTree ({});

    // The call reports a change, and the tree ends stamped with the rig's current version string.
    EXPECT_TRUE (PresetManager::UpdateTree (tree));
    EXPECT_EQ (tree.getProperty ("Version").toString(), "1.2.6.4");

    // Every identifier the chain writes is a parameter the layout still has, except those of features
    // that were dropped again (the parameter state ignores them).
    juce::StringArray unknown;
    // The ids are collected in tree order, so the expected string also pins the order in which the
    // dropped parameters are written.
    for (const auto& child : tree)
        if (rig.state.getParameter (child.getProperty ("id").toString()) == nullptr)
            unknown.add (child.getProperty ("id").toString());
    EXPECT_EQ (unknown.joinIntoString (" "),
               "PITCH_COMPENSATION_ENABLE PITCH_COMPENSATION_BIAS VOICE_OCTAVE_SWITCH_0 VOICE_OCTAVE_SWITCH_1 "
               "VOICE_OCTAVE_SWITCH_2 VOICE_OCTAVE_SWITCH_3 VOICE_OCTAVE_SWITCH_4 VOICE_OCTAVE_SWITCH_5 "
               "VOICE_OCTAVE_SWITCH_6 VOICE_OCTAVE_SWITCH_7 MPE_ENABLED");

    // 8 + 3 + 1 + 1 + 9 + 4 + 2 + 1 + 1 + 17 + 1 + 77 + 9 + 1 + 1 + 20 + 1 + 2 + 1, and OUT_MAIN_LEVEL
    EXPECT_EQ (tree.getNumChildren(), 161);

    struct Expected
    {
        const char* id;
        const char* text;
    };
    // The saved text pins both the value and its stored type. An int or bool shows as "1" or "0",
    // while a double shows with a decimal point, as in "10000.0".
    const Expected values[] = {
        { "VOICES_ENABLED_NUM_7", "1" },
        { "LADDER_FREQ", "10000.0" },
        { "LADDER_RES", "0.05000000074505806" },
        { "OUT_DRIVE", "-12.0" },
        { "OUT_SOFT_CLIP", "0" },
        { "ENVELOPE_CURVES", "0.800000011920929" },
        { "OSC_TYPE_", "0" },
        { "VPS_RETRIG_MODE_", "2" },
        { "MPE_ENV_ATTACK", "0.009999999776482582" },

        { "PIM2_DIR_Y", "-0.5" },
        // Written by update1200 after the renumbering gate's range, so never moved.
        { "LFO1_BEAT_DIVISION", "6.0" },
        { "DSLOPE1_ENV2_BEAT_DIVISION", "7.0" },
        { "FILTER_TYPE", "0" },

        { "WESTCOAST_MIRROR", "0" },
        { "NOISE_LEVEL_", "0.5" },
        { "OUT_MAIN_LEVEL", "0.0" },
    };
    for (const auto& expected : values)
        EXPECT_EQ (savedText (tree, expected.id), expected.text) << expected.id;

    // Float constants are stored as their widened doubles; the saved text reads back to the same float.
    for (const auto* id : { "MPE_BEND_SMOOTH", "CONTOUR_ADSR_ATTACK", "XPANDER_RES", "LADDER_RES", "ENVELOPE_CURVES" })
    {
        // Every listed float constant must be stored as a double, and its text must parse back to
        // the same float.
        const auto stored = entryOf (tree, id).getProperty ("value");
        EXPECT_TRUE (stored.isDouble()) << id;
        EXPECT_EQ ((float) savedText (tree, id).getDoubleValue(), (float) (double) stored) << id;
    }
    // The comparison is against the widened 0.1f, not the literal 0.1, so a value written as the
    // double literal would fail here.
    EXPECT_EQ ((double) entryOf (tree, "MPE_BEND_SMOOTH").getProperty ("value"), (double) 0.1f);
    EXPECT_EQ ((double) entryOf (tree, "CONTOUR_ADSR_ATTACK").getProperty ("value"), (double) 0.2f);

    // The metadata gates: no trailing space, so not protected.
    EXPECT_EQ (tree.getProperty ("Protected").toString(), "0");
    // Only the type of these metadata properties is pinned here. A versionless tree has no old
    // text to clear or keep.
    EXPECT_TRUE (tree.getProperty ("Description").isString());
    EXPECT_TRUE (tree.getProperty ("Genre").isString());

    // Children come in gate order: 1.1.1.3 before the 1.2.0.0 modulators.
    EXPECT_LT (tree.indexOf (entryOf (tree, "VPS_SUB_MODE_")), tree.indexOf (entryOf (tree, "LFO1_RATE")));
    EXPECT_EQ (tree.indexOf (entryOf (tree, "OUT_MAIN_LEVEL")), tree.getNumChildren() - 1);
}

TEST (PresetUpgrade, DoubleWidenedFloatsKeepTheirDoubleDigits)
{
    // The saved text of a float constant is that of the widened double, not of the float.
    auto tree = stateTree ("1.2.3.0");
    PresetManager::UpdateTree (tree);
    // The text "24.0" shows a double was stored. An int 24 would read "24".
    EXPECT_EQ (entryOf (tree, "VEKSC_BITDEPTH_").getProperty ("value").toString(), "24.0");
    EXPECT_DOUBLE_EQ ((double) entryOf (tree, "VEKSC_BITDEPTH_").getProperty ("value"), 24.0);

    // The older tree runs more gates. XPANDER_RES must carry the widened 0.1f, not 0.1.
    auto old = stateTree ("1.0.1.9");
    PresetManager::UpdateTree (old);
    EXPECT_EQ ((double) entryOf (old, "XPANDER_RES").getProperty ("value"), (double) 0.1f);
}

TEST (PresetUpgrade, EveryGateRunsExactlyForTreesOlderThanIt)
{
    struct Case
    {
        const char* gate;
        const char* justBefore;
        const char* marker; // a PARAM id, or a property name
    };
    const Case cases[] = {
        { "1.0.0.1", "1.0.0.0", "VOICES_ENABLED_NUM_0" },
        { "1.0.1.0", "1.0.0.9", "LADDER_FREQ" },
        { "1.0.1.1", "1.0.1.0", "LADDER_ENABLED" },
        { "1.0.1.2", "1.0.1.1", "LADDER_KEYTRACK" },
        { "1.0.1.3", "1.0.1.2", "CONTOUR_AMOUNT" },
        { "1.0.1.4", "1.0.1.3", "VCA_AMOUNT" },
        { "1.0.1.5", "1.0.1.4", "PITCH_COMPENSATION_ENABLE" },
        { "1.0.1.6", "1.0.1.5", "VOICES_SHUFFLE" },
        { "1.0.1.7", "1.0.1.6", "ENVELOPE_CURVES" },
        { "1.1.0.0", "1.0.99", "OSC_TYPE_" },
        { "1.1.1.0", "1.1.0.9", "Protected" },
        { "1.1.1.1", "1.1.1.0", "Genre" },
        { "1.1.1.3", "1.1.1.2", "VPS_SUB_MODE_" },
        { "1.2.0.0", "1.1.9", "LFO1_RATE" },
        { "1.2.0.1", "1.2", "MPE_ENABLED" },
        { "1.2.0.2", "1.2.0.1", "PIM2_CONTRAST" },
        { "1.2.0.5", "1.2.0.4", "OUT_BALANCE" },
        { "1.2.3.0", "1.2.2.9", "FILTER_TYPE" },
        { "1.2.3.1", "1.2.3.0", "VEKSC_BITDEPTH_" },
        { "1.2.4.0", "1.2.3.9", "WESTCOAST_VACTROL_PROFILE" },
        { "1.2.5.0", "1.2.4.9", "NOISE_LEVEL_" },
        { "1.2.6.3", "1.2.6.2", "OUT_MAIN_LEVEL" },
    };

    // A marker is a property of the tree itself for the metadata gates (Protected, Genre) and a
    // PARAM id for the others, so both places are searched.
    const auto hasMarker = [] (const juce::ValueTree& tree, const char* marker)
    { return tree.hasProperty (marker) || entryOf (tree, marker).isValid(); };

    for (const auto& c : cases)
    {
        // The older tree must gain the marker and the tree at the gate must not. Both trees end up
        // at the current version.
        auto older = stateTree (c.justBefore);
        PresetManager::UpdateTree (older);
        EXPECT_TRUE (hasMarker (older, c.marker)) << c.justBefore << " " << c.marker;

        auto atGate = stateTree (c.gate);
        PresetManager::UpdateTree (atGate);
        EXPECT_FALSE (hasMarker (atGate, c.marker)) << c.gate << " " << c.marker;
        EXPECT_EQ (atGate.getProperty ("Version").toString(), "1.2.6.4");
    }

    // The renumbering gate, 1.2.0.3, shows in the values it moves.
    for (const auto& [version, expected] : { std::pair { "1.2.0.2", 4.0 }, std::pair { "1.2.0.3", 0.0 } })
    {
        auto tree = stateTree (version, { { "DSLOPE1_ENV2_BEAT_DIVISION", 0.0 } });
        PresetManager::UpdateTree (tree);
        EXPECT_DOUBLE_EQ ((double) entryOf (tree, "DSLOPE1_ENV2_BEAT_DIVISION").getProperty ("value"), expected);
    }
}

TEST (PresetUpgrade, GatesRunOnlyForOlderTreesAndOverwriteWhatTheyAdd)
{
    struct Case
    {
        const char* version;
        std::vector<Entry> before;
        const char* id;
        double expected;
    };
    const std::vector<Case> cases = {
        // A gate that runs overwrites an existing value; one that does not leaves it alone.
        { "1.0.0.9", { { "LADDER_FREQ", 500.0 } }, "LADDER_FREQ", 10000.0 },
        { "1.0.1.3", { { "LADDER_FREQ", 500.0 } }, "LADDER_FREQ", 500.0 },
        { "1.0.1.3", {}, "VCA_AMOUNT", 1.0 },
        // Beat divisions inserted at the front move the old 0 to 5 up by four.
        { "1.2.0.2", { { "LFO1_BEAT_DIVISION", 3.0 } }, "LFO1_BEAT_DIVISION", 7.0 },
        { "1.2.0.2", { { "LFO2_BEAT_DIVISION", 5.9 } }, "LFO2_BEAT_DIVISION", 9.0 },
        { "1.2.0.2", { { "DSLOPE1_ENV1_BEAT_DIVISION", 6.0 } }, "DSLOPE1_ENV1_BEAT_DIVISION", 6.0 },
        { "1.2.0.2", { { "DSLOPE1_ENV2_BEAT_DIVISION", -1.0 } }, "DSLOPE1_ENV2_BEAT_DIVISION", -1.0 },
        { "1.2.0.2", { { "LFO1_BEAT_DIVISION", -0.5 } }, "LFO1_BEAT_DIVISION", 4.0 },
        { "1.2.0.2", { { "LFO1_BEAT_DIVISION", "2" } }, "LFO1_BEAT_DIVISION", 6.0 },
        { "1.2.0.2", { { "LFO1_BEAT_DIVISION", 1.0e30 } }, "LFO1_BEAT_DIVISION", 1.0e30 },
        { "1.2.0.3", { { "LFO1_BEAT_DIVISION", 3.0 } }, "LFO1_BEAT_DIVISION", 3.0 },
        // The output drive's old name.
        { "1.2.6.2", { { "OUT_LEVEL", -6.0 } }, "OUT_DRIVE", -6.0 },
        { "1.2.6.2", { { "OUT_MAIN_LEVEL", -3.0 } }, "OUT_MAIN_LEVEL", -3.0 },
        { "1.2.6.2", {}, "OUT_MAIN_LEVEL", 0.0 },
        { "1.2.6.3", { { "OUT_MAIN_LEVEL", -3.0 } }, "OUT_MAIN_LEVEL", -3.0 },
    };

    for (const auto& c : cases)
    {
        auto tree = stateTree (c.version);
        // Seeding goes through addNewValueToParameter, the same writer the chain uses, so no
        // duplicates are built here.
        for (const auto& entry : c.before)
            PresetManager::addNewValueToParameter (tree, juce::String (entry.id), entry.value);

        // Every case is older than the current version, so at least the stamp changes and the call
        // must report a change.
        EXPECT_TRUE (PresetManager::UpdateTree (tree)) << c.version;
        EXPECT_DOUBLE_EQ ((double) entryOf (tree, c.id).getProperty ("value"), c.expected) << c.version << " " << c.id;
        EXPECT_EQ (tree.getProperty ("Version").toString(), "1.2.6.4");
    }
}

TEST (PresetUpgrade, RenamedOutputDriveKeepsItsPlaceAndValueAndIsNeverDoubled)
{
    // VCA_AMOUNT is placed first so that OUT_LEVEL sits at index 1. The rename must replace the
    // entry in place rather than remove it and append a new one.
    auto tree = stateTree ("1.2.6.2", { { "VCA_AMOUNT", 1.0 }, { "OUT_LEVEL", -6.0 }, { "OUT_BALANCE", 0.0 } });
    PresetManager::UpdateTree (tree);

    EXPECT_EQ (tree.getChild (1).getProperty ("id").toString(), "OUT_DRIVE");
    EXPECT_DOUBLE_EQ ((double) tree.getChild (1).getProperty ("value"), -6.0);
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1).getProperty ("id").toString(), "OUT_MAIN_LEVEL");

    // A tree that already carries an OUT_DRIVE beside the old name (a default the parameter state
    // appended, or the placeholder of the 1.0.1.4 gate) ends with one entry holding the old value.
    struct Case
    {
        const char* version;
        std::vector<Entry> entries;
    };
    // The cases are OUT_DRIVE after the old name, OUT_DRIVE before it, an old tree whose gates add
    // OUT_DRIVE themselves, and the old name twice. In the last case the first entry's -6 must win
    // over the 3.
    const std::vector<Case> doubled = {
        { "1.2.6.2", { { "OUT_LEVEL", -6.0 }, { "OUT_DRIVE", -12.0 } } },
        { "1.2.6.2", { { "OUT_DRIVE", -12.0 }, { "OUT_LEVEL", -6.0 } } },
        { "1.0.1.0", { { "OUT_LEVEL", -6.0 } } },
        { "1.2.6.2", { { "OUT_LEVEL", -6.0 }, { "OUT_LEVEL", 3.0 } } },
    };
    for (const auto& c : doubled)
    {
        auto old = stateTree (c.version);
        for (const auto& entry : c.entries)
        {
            // Entries are appended directly because addNewValueToParameter replaces the first
            // match and so could never build the duplicates these cases need.
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", juce::String (entry.id), nullptr);
            param.setProperty ("value", entry.value, nullptr);
            old.appendChild (param, nullptr);
        }

        PresetManager::UpdateTree (old);
        EXPECT_EQ (countOf (old, "OUT_DRIVE"), 1) << c.version;
        EXPECT_EQ (countOf (old, "OUT_LEVEL"), 0) << c.version;
        EXPECT_DOUBLE_EQ ((double) entryOf (old, "OUT_DRIVE").getProperty ("value"), -6.0) << c.version;
    }
}

TEST (PresetUpgrade, MetadataOfOldPresetsMarksFactoryPresetsByTheTrailingSpace)
{
    struct Case
    {
        const char* name;
        const char* expectedName;
        const char* expectedProtected;
    };
    // Spaces are trimmed from both ends, and any trailing space marks the preset as protected, so
    // " Warm Pad  " becomes "Warm Pad" with "1". A trailing tab is neither trimmed nor a mark, so
    // only the space character counts.
    const Case cases[] = { { "Warm Pad ", "Warm Pad", "1" },
                           { "Warm Pad", "Warm Pad", "0" },
                           { " Warm Pad  ", "Warm Pad", "1" },
                           { "Warm Pad\t", "Warm Pad\t", "0" } };

    for (const auto& c : cases)
    {
        auto tree = stateTree ("1.1.0.5");
        tree.setProperty ("presetName", c.name, nullptr);
        tree.setProperty ("Description", "old text", nullptr);
        PresetManager::UpdateTree (tree);

        EXPECT_EQ (tree.getProperty ("presetName").toString(), c.expectedName);
        EXPECT_EQ (tree.getProperty ("Protected").toString(), c.expectedProtected);
        EXPECT_EQ (tree.getProperty ("Description").toString(), "");
        EXPECT_EQ (tree.getProperty ("Genre").toString(), "");
    }

    // From 1.1.1.0 on the flag is the file's own.
    auto tree = stateTree ("1.1.1.0");
    tree.setProperty ("presetName", "Kept ", nullptr);
    PresetManager::UpdateTree (tree);
    EXPECT_EQ (tree.getProperty ("presetName").toString(), "Kept ");
    EXPECT_FALSE (tree.hasProperty ("Protected"));
    EXPECT_TRUE (tree.hasProperty ("Genre"));
}

TEST (PresetUpgrade, ReportsWhetherAnythingChanged)
{
    // A tree already at the current version with nothing stray must report no change and keep its
    // one child.
    auto current = stateTree ("1.2.6.4", { { "OUT_DRIVE", -3.0 } });
    EXPECT_FALSE (PresetManager::UpdateTree (current));
    EXPECT_EQ (current.getNumChildren(), 1);

    // Stray MODULATION_SYSTEM children are removed even at the current version, which counts as a
    // change. The second call finds nothing left to do.
    current.appendChild (juce::ValueTree ("MODULATION_SYSTEM"), nullptr);
    current.appendChild (juce::ValueTree ("MODULATION_SYSTEM"), nullptr);
    EXPECT_TRUE (PresetManager::UpdateTree (current));
    EXPECT_EQ (current.getNumChildren(), 1);
    EXPECT_FALSE (PresetManager::UpdateTree (current));

    // A newer version runs no gate but is stamped with this one.
    auto newer = stateTree ("1.3.0.0", { { "OUT_LEVEL", -6.0 } });
    // No gate runs, so OUT_LEVEL is not renamed. The Version is still rewritten down to the
    // current one, which counts as a change.
    EXPECT_TRUE (PresetManager::UpdateTree (newer));
    EXPECT_EQ (newer.getProperty ("Version").toString(), "1.2.6.4");
    EXPECT_EQ (newer.getNumChildren(), 1);
    EXPECT_EQ (newer.getChild (0).getProperty ("id").toString(), "OUT_LEVEL");

    // A version without digits counts as 0 and runs every gate.
    auto garbage = stateTree ("garbage");
    // "garbage" yields the same 161 children as a tree with no Version at all.
    EXPECT_TRUE (PresetManager::UpdateTree (garbage));
    EXPECT_EQ (garbage.getNumChildren(), 161);

    juce::ValueTree invalid;
    // An invalid tree is reported as changed and stays invalid.
    EXPECT_TRUE (PresetManager::UpdateTree (invalid));
    EXPECT_FALSE (invalid.isValid());
}

TEST (PresetUpgrade, AddNewValueReplacesTheFirstMatchOfAnyTypeOrAppendsAParam)
{
    // There are two A entries, and only the first is replaced. The second keeps 2.0.
    auto tree = stateTree ("1.2.6.4", { { "A", 1.0 }, { "A", 2.0 } });
    juce::ValueTree other ("OTHER");
    other.setProperty ("id", "B", nullptr);
    // The OTHER child is matched by id even though it is not a PARAM. The true written to it reads
    // back as "1".
    tree.appendChild (other, nullptr);

    PresetManager::addNewValueToParameter (tree, "A", 5.0);
    PresetManager::addNewValueToParameter (tree, "B", true);
    // C matches nothing, so a new PARAM is appended with id set before value. The property-order
    // checks below depend on that order.
    PresetManager::addNewValueToParameter (tree, "C", 3);

    EXPECT_DOUBLE_EQ ((double) tree.getChild (0).getProperty ("value"), 5.0);
    EXPECT_DOUBLE_EQ ((double) tree.getChild (1).getProperty ("value"), 2.0);
    EXPECT_EQ (tree.getChild (2).getType().toString(), "OTHER");
    EXPECT_EQ (tree.getChild (2).getProperty ("value").toString(), "1");
    EXPECT_EQ (tree.getChild (3).getType().toString(), "PARAM");
    EXPECT_EQ (tree.getChild (3).getPropertyName (0).toString(), "id");
    EXPECT_EQ (tree.getChild (3).getPropertyName (1).toString(), "value");
}

TEST (PresetUpgrade, Update1200AddsItsParametersInOrder)
{
    auto tree = stateTree ("1.2.6.4");
    // update1200 is called directly and appends its 77 children even though the tree is already at
    // the current version, so this step does not check the version itself.
    PresetManager::update1200 (tree);

    // The indices pin where each group of parameters begins. Inserting or removing an entry in
    // update1200 shifts them.
    ASSERT_EQ (tree.getNumChildren(), 77);
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "LFO1_RATE");
    EXPECT_EQ (tree.getChild (12).getProperty ("id").toString(), "LFO2_RATE");
    EXPECT_EQ (tree.getChild (24).getProperty ("id").toString(), "PIM2_POS1_X");
    EXPECT_EQ (tree.getChild (46).getProperty ("id").toString(), "MPE_ENV_ATTACK");
    EXPECT_EQ (tree.getChild (52).getProperty ("id").toString(), "VOICE_STEALING_MODE");
    EXPECT_EQ (tree.getChild (54).getProperty ("id").toString(), "DSLOPE1_ENV1_ATTACK");
    EXPECT_EQ (tree.getChild (61).getProperty ("id").toString(), "DSLOPE1_ENV2_ATTACK");
    EXPECT_EQ (tree.getChild (76).getProperty ("id").toString(), "DSLOPE1_ENV2_KEYBOARD_ENABLED");
}

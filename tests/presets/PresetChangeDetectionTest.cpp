/*
 * Checks how PresetManager decides whether the live state differs from the loaded preset.
 * areCoreParametersEquivalent walks the current tree's PARAM entries and properties, snapping and
 * clamping each value through the layout's ranges and allowing about one float step.
 * compareModulationTreesSmart gives the same answer in either order, treats zero-amount
 * connections as absent, treats an offset difference as equal and reads a legacy per-voice layout
 * through voice zero. checkIfModified only recomputes while checkPending is set, and
 * getDisplayedPresetName adds a * marker when the state is modified. Each test builds a fresh
 * PresetRig over comparisonLayout, so the ranges below drive every expectation.
 */
#include "presets/PresetManager.h"
#include "presets/PresetTestRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Parameters with the range shapes the comparison must handle.
juce::AudioProcessorValueTreeState::ParameterLayout comparisonLayout()
{
    // Each range shape backs test cases: STEPS has interval 1 so values snap, FREQ's lower bound
    // 20 makes clamping and the missing-value reading visible, UNIT, BIG and NEG sit near 0.25,
    // 1000 and -12 so the float-step tolerance scales with magnitude, and the trigger ID is one
    // the comparison never counts.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Every parameter gets version hint 1 and uses its ID as its display name.
    const auto add = [&layout] (const char* id, juce::NormalisableRange<float> range, float defaultValue) {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, range, defaultValue));
    };

    add ("STEPS", { 0.0f, 10.0f, 1.0f }, 0.0f);
    add ("FREQ", { 20.0f, 20000.0f }, 440.0f);
    add ("UNIT", { 0.0f, 1.0f }, 0.0f);
    add ("BIG", { 0.0f, 2000.0f }, 0.0f);
    add ("NEG", { -100.0f, 16.0f }, -12.0f);
    add ("LFO1_RETRIG_TRIGGER", { 0.0f, 1.0f }, 0.0f);
    return layout;
}

// Builds the PARAMETERS/PARAM layout the comparison reads, one child per pair in the given order,
// with the value stored as a double property so doubles that no float can hold reach the
// comparison unchanged.
juce::ValueTree parameterTree (std::initializer_list<std::pair<const char*, double>> values)
{
    juce::ValueTree tree ("PARAMETERS");
    for (const auto& [id, value] : values)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", juce::String (id), nullptr);
        param.setProperty ("value", value, nullptr);
        tree.appendChild (param, nullptr);
    }
    return tree;
}

// Like parameterTree, but the single PARAM has an id and no value property, for checking how an
// absent value is read.
juce::ValueTree withoutValue (const char* id)
{
    juce::ValueTree tree ("PARAMETERS");
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", juce::String (id), nullptr);
    tree.appendChild (param, nullptr);
    return tree;
}
} // namespace

TEST (PresetChangeDetection, ParameterToleranceTable)
{
    presettest::PresetRig rig (comparisonLayout());
    const auto& manager = *rig.manager;

    // One row per comparison: the same ID gets the current and the baseline value, and equal is
    // the expected verdict.
    struct Case
    {
        const char* id;
        double current;
        double baseline;
        bool equal;
    };
    // Worked: STEPS 3.4 snaps to 3 and matches 3.0, while 3.6 snaps to 4. Float spacing near 0.25
    // is about 3e-8, so 0.25000003 matches and 0.2500001 does not; near 1000 it is about 6.1e-5,
    // so 1000.00006 matches and 1000.0001 does not; near 12 it is about 9.5e-7, so -12.000001
    // still matches but -12.00001 is about ten steps away.
    const Case cases[] = {
        // Stepped values compare by the step they snap to.
        { "STEPS", 3.4, 3.0, true },
        { "STEPS", 3.6, 3.0, false },
        // Values outside the range compare by their clamped value.
        { "STEPS", 12.0, 10.0, true },
        { "FREQ", 10.0, 20.0, true },
        // About one float step, not an absolute margin.
        { "UNIT", 0.25, 0.25000003, true },
        { "UNIT", 0.25, 0.2500001, false },
        { "BIG", 1000.0, 1000.0001, false },
        { "BIG", 1000.0, 1000.00006, true },
        { "NEG", -12.0, -12.000001, true },
        { "NEG", -12.0, -12.00001, false },
        // The values as a file holds them: doubles of floats.
        { "UNIT", (double) 0.3f, 0.3, true },
        // Momentary triggers never count.
        { "LFO1_RETRIG_TRIGGER", 1.0, 0.0, true },
        // Entries that name no parameter never count.
        { "UNKNOWN", 1.0, 0.0, true },
        { "FREQ@0", 1000.0, 20.0, true },
    };

    // Each case builds two one-entry trees, so only that entry's ID and values decide the verdict;
    // the streamed text names the failing row.
    for (const auto& c : cases)
    {
        const auto current = parameterTree ({ { c.id, c.current } });
        const auto baseline = parameterTree ({ { c.id, c.baseline } });
        EXPECT_EQ (manager.areCoreParametersEquivalent (current, baseline), c.equal)
            << c.id << " " << c.current << " vs " << c.baseline;
    }
}

TEST (PresetChangeDetection, MissingEntriesAndValuesReadAsZeroAndTheComparisonRunsOneWay)
{
    presettest::PresetRig rig (comparisonLayout());
    const auto& manager = *rig.manager;
    // An empty PARAMETERS tree stands for a baseline with no entries at all.
    const juce::ValueTree empty ("PARAMETERS");

    // A parameter the baseline lacks compares with snap(0): 20 on 20..20000.
    EXPECT_TRUE (manager.areCoreParametersEquivalent (parameterTree ({ { "FREQ", 20.0 } }), empty));
    // 440 against the implied baseline of 20 is a real difference.
    EXPECT_FALSE (manager.areCoreParametersEquivalent (parameterTree ({ { "FREQ", 440.0 } }), empty));
    // The current PARAM has no value, so it reads as 0, clamps to 20 on FREQ's range and matches
    // the baseline's 20.
    EXPECT_TRUE (manager.areCoreParametersEquivalent (withoutValue ("FREQ"), parameterTree ({ { "FREQ", 20.0 } })));

    // What only the baseline holds is not looked at.
    EXPECT_TRUE (manager.areCoreParametersEquivalent (empty, parameterTree ({ { "FREQ", 440.0 } })));
    // An invalid current tree gives the same answer as the empty one: nothing on the current side
    // differs.
    EXPECT_TRUE (manager.areCoreParametersEquivalent (juce::ValueTree(), parameterTree ({ { "FREQ", 440.0 } })));

    // Properties: the current tree's decide; a missing one reads as empty, zero or false.
    auto current = parameterTree ({});
    auto baseline = parameterTree ({});
    // Properties on the PARAMETERS tree itself are compared, not only its PARAM children.
    current.setProperty ("presetName", "A", nullptr);
    baseline.setProperty ("presetName", "B", nullptr);
    EXPECT_FALSE (manager.areCoreParametersEquivalent (current, baseline));
    baseline.setProperty ("presetName", "A", nullptr);
    EXPECT_TRUE (manager.areCoreParametersEquivalent (current, baseline));
    // An empty Description matches the baseline's missing one, which reads as empty.
    current.setProperty ("Description", "", nullptr);
    EXPECT_TRUE (manager.areCoreParametersEquivalent (current, baseline));
    // Genre Pad against a missing Genre, read as empty, is a difference.
    current.setProperty ("Genre", "Pad", nullptr);
    EXPECT_FALSE (manager.areCoreParametersEquivalent (current, baseline));
}

TEST (PresetChangeDetection, ModulationToleranceTable)
{
    presettest::PresetRig rig (comparisonLayout());
    const auto& manager = *rig.manager;
    using presettest::connection;
    using presettest::modulationTree;

    // Two connections with different sources, targets and amounts; the fourth argument, used in
    // the offset case, sets an offset.
    const auto a = connection ("MLFO1@0#0", "FREQ@0", 0.25);
    const auto b = connection ("MPE@0#1", "UNIT@0", 0.5);

    struct Case
    {
        const char* what;
        juce::ValueTree first;
        juce::ValueTree second;
        bool equal;
    };
    // Connection order does not matter, an extra connection with amount 0 counts as absent, and an
    // invalid tree matches one with no connections; 0.01 is far above any float step, so that
    // extra connection counts.
    const std::vector<Case> cases = {
        { "same", modulationTree ({ a, b }), modulationTree ({ b, a }), true },
        { "one float step",
          modulationTree ({ a }),
          modulationTree ({ connection ("MLFO1@0#0", "FREQ@0", 0.25000003) }),
          true },
        { "more than a step",
          modulationTree ({ a }),
          modulationTree ({ connection ("MLFO1@0#0", "FREQ@0", 0.2500001) }),
          false },
        { "extra zero amount",
          modulationTree ({ a }),
          modulationTree ({ a, connection ("MPE@0#0", "UNIT@0", 0.0) }),
          true },
        { "extra small amount",
          modulationTree ({ a }),
          modulationTree ({ a, connection ("MPE@0#0", "UNIT@0", 0.01) }),
          false },
        { "offset differs",
          modulationTree ({ a }),
          modulationTree ({ connection ("MLFO1@0#0", "FREQ@0", 0.25, 0.3) }),
          true },
        { "other source",
          modulationTree ({ a }),
          modulationTree ({ connection ("MLFO2@0#0", "FREQ@0", 0.25) }),
          false },
        { "only zeros against empty",
          modulationTree ({ connection ("MPE@0#0", "UNIT@0", 0.0) }),
          juce::ValueTree(),
          true },
        { "invalid against empty", juce::ValueTree(), manager.createEmptyModulationTree(), true },
        { "invalid against bare system", juce::ValueTree(), juce::ValueTree ("MODULATION_SYSTEM"), true },
        { "connections against invalid", modulationTree ({ a }), juce::ValueTree(), false },
    };

    // Each case runs in both orders, so every row here also asserts that the comparison is
    // symmetric.
    for (const auto& c : cases)
    {
        EXPECT_EQ (manager.compareModulationTreesSmart (c.first, c.second), c.equal) << c.what;
        EXPECT_EQ (manager.compareModulationTreesSmart (c.second, c.first), c.equal) << c.what << " (swapped)";
    }
}

TEST (PresetChangeDetection, LegacyPerVoiceLayoutComparesByVoiceZero)
{
    presettest::PresetRig rig (comparisonLayout());
    const auto& manager = *rig.manager;
    using presettest::connection;
    using presettest::modulationTree;

    // The reference: one connection in the single-list layout.
    const auto current = modulationTree ({ connection ("MLFO1@0#0", "FREQ@0", 0.25) });

    // Builds a legacy VOICE child holding a copy of a connection list; a negative index leaves
    // voiceIndex unset and an invalid list leaves the voice with no children.
    const auto legacyVoice = [] (int index, const juce::ValueTree& connections)
    {
        juce::ValueTree voice ("VOICE");
        if (index >= 0)
            voice.setProperty ("voiceIndex", index, nullptr);
        if (connections.isValid())
            voice.appendChild (connections.createCopy(), nullptr);
        return voice;
    };

    juce::ValueTree legacy ("MODULATION_SYSTEM");
    // Voice 1 is empty and comes before voice 0, so a match shows the comparison picks voice 0 by
    // its voiceIndex, not by position.
    legacy.appendChild (legacyVoice (1, modulationTree ({}).getChild (0)), nullptr);
    legacy.appendChild (legacyVoice (0, current.getChild (0)), nullptr);
    EXPECT_TRUE (manager.compareModulationTreesSmart (legacy, current));

    // A voice with no voiceIndex is not read as voice 0: the tree compares like one with no
    // connections.
    juce::ValueTree unindexed ("MODULATION_SYSTEM");
    unindexed.appendChild (legacyVoice (-1, current.getChild (0)), nullptr);
    EXPECT_TRUE (manager.compareModulationTreesSmart (unindexed, manager.createEmptyModulationTree()));
    EXPECT_FALSE (manager.compareModulationTreesSmart (unindexed, current));

    juce::ValueTree voiceWithoutList ("MODULATION_SYSTEM");
    voiceWithoutList.appendChild (legacyVoice (0, {}), nullptr);
    // Normalising a voice 0 that has no list yields a version 1.0 connection list with no
    // connections.
    const auto normalised = manager.normalizeModulationTree (voiceWithoutList);
    EXPECT_EQ (normalised.getChild (0).getProperty ("version").toString(), "1.0");
    EXPECT_EQ (normalised.getChild (0).getNumChildren(), 0);
}

TEST (PresetChangeDetection, EmptyModulationTreesAreSeparateAndFixed)
{
    presettest::PresetRig rig (comparisonLayout());
    auto first = rig.manager->createEmptyModulationTree();
    const auto second = rig.manager->createEmptyModulationTree();

    // Two calls give equal trees.
    EXPECT_TRUE (first.isEquivalentTo (second));
    // Changing one tree leaves the other as it was, so each call returns a tree of its own rather
    // than a shared one.
    first.getChild (0).setProperty ("numConnections", 3, nullptr);
    EXPECT_FALSE (first.isEquivalentTo (second));

    // Pins the exact shape: one MODULATION_SYSTEM holding one MODULATION_CONNECTIONS with version
    // 1.0 and numConnections 0.
    const auto xml = second.createXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MODULATION_SYSTEM><MODULATION_CONNECTIONS version=\"1.0\" numConnections=\"0\"/></MODULATION_SYSTEM>");
}

TEST (PresetChangeDetection, ModifiedCheckRunsOnlyWhenAChangeIsPending)
{
    presettest::PresetRig rig (comparisonLayout());
    auto& manager = *rig.manager;

    // No baseline yet: modified.
    manager.checkPending = true;
    // With no loadedState to compare against, the check reports modified and clears the pending
    // flag.
    EXPECT_TRUE (manager.checkIfModified());
    EXPECT_FALSE (manager.checkPending);

    // The baseline is set to copies of the live state, so the next check finds no difference.
    manager.loadedState = rig.state.copyState();
    manager.loadedModulation = rig.modulation.createCopy();
    manager.checkPending = true;
    EXPECT_FALSE (manager.checkIfModified());

    // A parameter change flags a check; without the flag the last answer stands.
    rig.modulation = presettest::modulationTree ({ presettest::connection ("MPE@0#0", "UNIT@0", 0.5) });
    // checkPending was cleared by the previous call, so this modulation change goes unseen and the
    // cached false stands.
    EXPECT_FALSE (manager.checkIfModified());
    // Editing a parameter value in the live state sets checkPending by itself, with no call from
    // the test.
    rig.state.state.getChildWithProperty ("id", "FREQ").setProperty ("value", 1000.0, nullptr);
    EXPECT_TRUE (manager.checkPending);
    EXPECT_TRUE (manager.checkIfModified());

    // Back to the baseline's values, but the modulation still differs.
    rig.state.state.getChildWithProperty ("id", "FREQ").setProperty ("value", 440.0, nullptr);
    // The FREQ edit sets checkPending again, and the modulation changed earlier still differs from
    // loadedModulation.
    EXPECT_TRUE (manager.checkIfModified());
    // Restoring the modulation tree raises no flag, so the test sets checkPending itself.
    rig.modulation = manager.loadedModulation.createCopy();
    manager.checkPending = true;
    EXPECT_FALSE (manager.checkIfModified());

    // Without the modulation callback only the parameters count.
    rig.modulation = presettest::modulationTree ({ presettest::connection ("MPE@0#0", "UNIT@0", 0.5) });
    // With getModulationState cleared, the modulation that still differs from the baseline is
    // never read.
    manager.getModulationState = nullptr;
    manager.checkPending = true;
    EXPECT_FALSE (manager.checkIfModified());
}

TEST (PresetChangeDetection, PresetBarTextShowsTheNameTrimmedWithTheMarker)
{
    presettest::PresetRig rig (comparisonLayout());
    auto& manager = *rig.manager;

    // Nothing loaded yet: whatever the state holds counts as modified.
    manager.checkPending = true;
    // With no baseline the shown text falls back to (EMPTY) and takes the * marker.
    EXPECT_EQ (manager.getDisplayedPresetName(), "(EMPTY)*");

    // Surrounding spaces are trimmed from the shown name.
    manager.presetNameValue = "  Warm Pad ";
    manager.loadedState = rig.state.copyState();
    manager.loadedModulation = rig.modulation.createCopy();
    manager.checkPending = true;
    EXPECT_EQ (manager.getDisplayedPresetName(), "Warm Pad");

    // A change of the name alone is a change.
    manager.presetNameValue = "Other";
    EXPECT_EQ (manager.getDisplayedPresetName(), "Other*");
}

// The upgrade chain. Each gate names the version that introduced something and what a tree written
// before that version gets: the parameters that did not exist yet (with the values that reproduce the
// old sound), renumbered beat divisions, a renamed output parameter and the preset metadata. The gates
// are stored knowledge about old files: their identifiers, values and value types never change.

#include "presets/PresetFileIO.h"
#include "presets/PresetIdentifiers.h"
#include "presets/PresetManager.h"

#include <array>
#include <initializer_list>

namespace
{
// One entry a gate writes: a parameter id and its value. The var keeps the type it was built with
// (int, double, bool or a widened float), and that type is what lands in the tree.
struct NewValue
{
    juce::String id;
    juce::var value;
};

// Values that earlier versions wrote as 32-bit float constants keep the digits of the widened double.
juce::var widened (float value) { return juce::var (static_cast<double> (value)); }

// Each pair goes through addNewValueToParameter in list order. An id already in the tree has its
// value replaced, so a gate never adds a second entry for it. A missing id is appended at the end.
void addAll (juce::ValueTree& tree, std::initializer_list<NewValue> values)
{
    for (const auto& newValue : values)
        PresetManager::addNewValueToParameter (tree, newValue.id, newValue.value);
}

// Builds ids by appending 0 to 7 to the prefix, for example "VOICES_ENABLED_NUM_0" through
// "VOICES_ENABLED_NUM_7", and gives all eight the same value.
void addPerVoice (juce::ValueTree& tree, const juce::String& prefix, const juce::var& value)
{
    for (int voice = 0; voice < 8; ++voice)
        PresetManager::addNewValueToParameter (tree, prefix + juce::String (voice), value);
}

void addVoiceSwitches (juce::ValueTree& tree) { addPerVoice (tree, "VOICES_ENABLED_NUM_", true); }

void addLadder (juce::ValueTree& tree)
{
    // widened (0.05f) stores the double nearest to the float 0.05, not the double 0.05. That keeps
    // the digits that float constant produced.
    addAll (tree, { { "LADDER_FREQ", 10000.0 }, { "LADDER_RES", widened (0.05f) }, { "LADDER_DRIVE", 1.0 } });
}

void addLadderSwitch (juce::ValueTree& tree) { addAll (tree, { { "LADDER_ENABLED", true } }); }

void addLadderKeytrack (juce::ValueTree& tree) { addAll (tree, { { "LADDER_KEYTRACK", 0.0 } }); }

void addEnvelopes (juce::ValueTree& tree)
{
    addAll (tree,
            { { "CONTOUR_AMOUNT", 0.0 },
              { "CONTOUR_ADSR_ATTACK", widened (0.2f) },
              { "CONTOUR_ADSR_DECAY", 0.5 },
              { "CONTOUR_ADSR_SUSTAIN", 0.0 },
              { "ADSR_AMOUNT", 0.0 },
              { "ADSR_ATTACK", widened (0.2f) },
              { "ADSR_DECAY", 0.5 },
              { "ADSR_SUSTAIN", 0.0 },
              { "ADSR_RELEASE", 0.5 } });
}

void addAmplifierAndOutput (juce::ValueTree& tree)
{
    addAll (tree,
            { { "VCA_AMOUNT", 1.0 }, { "VCA_VEL_AMOUNT", 0.0 }, { "OUT_DRIVE", -12.0 }, { "OUT_SOFT_CLIP", false } });
}

void addPitchCompensation (juce::ValueTree& tree)
{
    addAll (tree, { { "PITCH_COMPENSATION_ENABLE", false }, { "PITCH_COMPENSATION_BIAS", 0.0 } });
}

void addVoiceShuffle (juce::ValueTree& tree) { addAll (tree, { { "VOICES_SHUFFLE", true } }); }

void addEnvelopeCurves (juce::ValueTree& tree) { addAll (tree, { { "ENVELOPE_CURVES", widened (0.8f) } }); }

// Ids ending in an underscore, such as "OSC_TYPE_", are written exactly as listed. No voice index
// is appended here, unlike addPerVoice.
void addVpsAndLissajous (juce::ValueTree& tree)
{
    addAll (tree,
            { { "OSC_TYPE_", 0 },
              { "VPS_D_VALUE_", 0.5 },
              { "VPS_V_VALUE_", 0.5 },
              { "VPS_FREQ", 440.0 },
              { "VPS_SIZE_", 0.0 },
              { "VPS_SPREAD_", 0.0 },
              { "VPS_MIX_", 0.0 },
              { "VPS_AA_ENABLED_", true },
              { "VPS_MOD_D_", 0.0 },
              { "VPS_MOD_V_", 0.0 },
              { "VPS_RETRIG_MODE_", 2 },
              { "LISSAJOU_FREQ_", 440.0 },
              { "LISSAJOU_RATIO_", 1.0 },
              { "LISSAJOU_PHASE_", 0.0 },
              { "LISSAJOU_LFO_", true },
              { "LISSAJOU_KEYTRACK_", 0.0 },
              { "LISSAJOU_RETRIG_", false } });
}

void addVpsSubMode (juce::ValueTree& tree) { addAll (tree, { { "VPS_SUB_MODE_", 0.0 } }); }

// Before 1.1.1.0 a factory preset was marked by a trailing space in its name.
void addProtectionAndDescription (juce::ValueTree& tree)
{
    // A missing name property reads as an empty string, which has no trailing space and so counts
    // as a user preset.
    const auto name = tree.getProperty (presetids::presetName).toString();
    const bool isFactoryPreset = name.endsWithChar (' ');

    // trim also removes leading whitespace, so " Pad " becomes "Pad", not " Pad".
    if (isFactoryPreset)
        tree.setProperty (presetids::presetName, name.trim(), nullptr);

    // Every tree that reaches this gate gets the flag, false for user presets, and an empty
    // description replaces any existing one.
    tree.setProperty (presetids::protectedFlag, isFactoryPreset, nullptr);
    tree.setProperty (presetids::description, juce::String(), nullptr);
}

void addGenre (juce::ValueTree& tree) { tree.setProperty (presetids::genre, juce::String(), nullptr); }

// The defaults live in the public update1200, and this gate only calls it.
void addModulators (juce::ValueTree& tree) { PresetManager::update1200 (tree); }

void addOctaveSwitchesAndMpe (juce::ValueTree& tree)
{
    addPerVoice (tree, "VOICE_OCTAVE_SWITCH_", 0.0);
    addAll (tree, { { "MPE_ENABLED", false } });
}

void addNoiseContrast (juce::ValueTree& tree) { addAll (tree, { { "PIM2_CONTRAST", 1.0 } }); }

// Four divisions were inserted at the start of the beat-division list.
void renumberBeatDivisions (juce::ValueTree& tree)
{
    // Each of the four ids is matched against every child's id property. Children without a value
    // property are left untouched.
    for (const auto* id :
         { "LFO1_BEAT_DIVISION", "LFO2_BEAT_DIVISION", "DSLOPE1_ENV1_BEAT_DIVISION", "DSLOPE1_ENV2_BEAT_DIVISION" })
    {
        for (auto child : tree)
        {
            if (child.getProperty (presetids::id) != juce::var (juce::String (id))
                || !child.hasProperty (presetids::value))
                continue;

            // Truncated toward zero, the old numbers 0 to 5 are the values above -1 and below 6.
            const auto number = static_cast<float> (child.getProperty (presetids::value));
            // For example, 2.0 becomes 6.0, 5.9 truncates to 5 and becomes 9.0, and -0.5 truncates
            // to 0 and becomes 4.0. A value of 6.0 or more is left as it is, so the 6.0 and 7.0
            // defaults from update1200 survive when both gates run on one tree.
            if (number > -1.0f && number < 6.0f)
                child.setProperty (presetids::value, static_cast<double> (static_cast<int> (number) + 4), nullptr);
        }
    }
}

void addOutputBalance (juce::ValueTree& tree) { addAll (tree, { { "OUT_BALANCE", 0.0 } }); }

void addFilters (juce::ValueTree& tree)
{
    addAll (tree,
            { { "FILTER_TYPE", 0 },
              { "XPANDER_ENABLED", true },
              { "XPANDER_FREQ", 1000.0 },
              { "XPANDER_RES", widened (0.1f) },
              { "XPANDER_DRIVE", 1.0 },
              { "XPANDER_KEYTRACK", 0.0 },
              { "XPANDER_MODE", 0.0 },
              { "XPANDER_FREQ_L_OFFSET", 0.0 },
              { "XPANDER_FREQ_R_OFFSET", 0.0 },
              { "XPANDER_RES_L_OFFSET", 0.0 },
              { "XPANDER_RES_R_OFFSET", 0.0 },
              { "WESTCOAST_ENABLED", true },
              { "WESTCOAST_DRIVE", 1.0 },
              { "WESTCOAST_SYMMETRY", 0.0 },
              { "WESTCOAST_LPG_MODE", 2.0 },
              { "WESTCOAST_CONTROL", 0.5 },
              { "WESTCOAST_SPAN", 5.0 },
              { "WESTCOAST_KEYBOARD_STRIKE", 1.0 },
              { "WESTCOAST_LPG_POLES", 1.0 },
              { "WESTCOAST_MIRROR", false } });
}

void addBitDepth (juce::ValueTree& tree) { addAll (tree, { { "VEKSC_BITDEPTH_", 24.0 } }); }

void addVactrolAndDownsample (juce::ValueTree& tree)
{
    addAll (tree, { { "WESTCOAST_VACTROL_PROFILE", 1.0 }, { "VEKSC_DOWNSAMPLE_", 1.0 } });
}

void addNoiseLevel (juce::ValueTree& tree) { addAll (tree, { { "NOISE_LEVEL_", 0.5 } }); }

// Both the param type and the id must match, so a child of another type that carries the id
// "OUT_LEVEL" is neither renamed nor removed.
bool isOldOutputLevel (const juce::ValueTree& child)
{
    return child.hasType (presetids::param) && child.getProperty (presetids::id).toString() == "OUT_LEVEL";
}

// The output drive used to be called "OUT_LEVEL", and "OUT_MAIN_LEVEL" did not exist. The old entry
// keeps its place and value under the new name. Any other "OUT_DRIVE" entry goes: one left beside it
// (a default appended by the parameter state, or a gate's placeholder) would make the tree carry the
// parameter twice, and the parameter state binds the last one it meets, losing the user's value.
void renameOutputLevel (juce::ValueTree& tree)
{
    // This runs whether or not an "OUT_LEVEL" entry exists, so every tree that reaches the gate
    // ends up with "OUT_MAIN_LEVEL".
    if (!tree.getChildWithProperty (presetids::id, "OUT_MAIN_LEVEL").isValid())
        PresetManager::addNewValueToParameter (tree, "OUT_MAIN_LEVEL", 0.0);

    // The first matching child in child order is the one that keeps the value and the position.
    juce::ValueTree renamed;
    for (const auto& child : tree)
        if (isOldOutputLevel (child))
        {
            renamed = child;
            break;
        }

    // With no old entry there is nothing to rename, and any "OUT_DRIVE" entries stay as they are.
    if (!renamed.isValid())
        return;

    // Walking from the last index down means a removal never shifts a child that is still to be
    // visited. Later "OUT_LEVEL" duplicates are removed here as well.
    for (int index = tree.getNumChildren(); --index >= 0;)
    {
        const auto child = tree.getChild (index);
        const auto id = child.getProperty (presetids::id).toString();

        if (child != renamed && (id == "OUT_DRIVE" || isOldOutputLevel (child)))
            tree.removeChild (index, nullptr);
    }

    // renamed is a JUCE ValueTree handle to the child that stayed in the tree, so this rename
    // changes that child in place at its original position.
    renamed.setProperty (presetids::id, "OUT_DRIVE", nullptr);
}

// A gate runs only for a tree whose original version compares lower than the gate's version
// string. A tree at exactly that version is skipped.
struct Gate
{
    const char* version;
    void (*upgrade) (juce::ValueTree&);
};

// Every gate compares the tree's original version, so the order below only decides the order in
// which new children are appended (1.1.1.3 stands before 1.1.1.0 for that reason).
const std::array<Gate, 23> gates { { { "1.0.0.1", addVoiceSwitches },
                                     { "1.0.1.0", addLadder },
                                     { "1.0.1.1", addLadderSwitch },
                                     { "1.0.1.2", addLadderKeytrack },
                                     { "1.0.1.3", addEnvelopes },
                                     { "1.0.1.4", addAmplifierAndOutput },
                                     { "1.0.1.5", addPitchCompensation },
                                     { "1.0.1.6", addVoiceShuffle },
                                     { "1.0.1.7", addEnvelopeCurves },
                                     { "1.1.0.0", addVpsAndLissajous },
                                     { "1.1.1.3", addVpsSubMode },
                                     { "1.1.1.0", addProtectionAndDescription },
                                     { "1.1.1.1", addGenre },
                                     { "1.2.0.0", addModulators },
                                     { "1.2.0.1", addOctaveSwitchesAndMpe },
                                     { "1.2.0.2", addNoiseContrast },
                                     { "1.2.0.3", renumberBeatDivisions },
                                     { "1.2.0.5", addOutputBalance },
                                     { "1.2.3.0", addFilters },
                                     { "1.2.3.1", addBitDepth },
                                     { "1.2.4.0", addVactrolAndDownsample },
                                     { "1.2.5.0", addNoiseLevel },
                                     { "1.2.6.3", renameOutputLevel } } };

// Removes every modulationSystem child, whatever the tree's version. It walks backwards for the
// same reason as renameOutputLevel, and it reports whether anything went so the caller can count
// it as a change.
bool removeModulationChildren (juce::ValueTree& tree)
{
    bool removed = false;
    for (int index = tree.getNumChildren(); --index >= 0;)
        if (tree.getChild (index).hasType (presetids::modulationSystem))
        {
            tree.removeChild (index, nullptr);
            removed = true;
        }

    return removed;
}
} // namespace

// Changes reach the caller's tree because a JUCE ValueTree passed by value still refers to the
// same data. Returns true whenever anything was set, added or removed, and false only for a valid
// tree already at the current version that needed nothing.
bool PresetManager::UpdateTree (juce::ValueTree tree)
{
    // An invalid tree cannot be changed; it still counts as upgraded, as a tree without a version would.
    if (!tree.isValid())
        return true;

    bool changed = false;

    if (!tree.hasProperty (presetids::version))
    {
        tree.setProperty (presetids::version, "0.1.0.0", nullptr);
        changed = true;
    }

    // The version is read once, before any gate runs. Every comparison below uses this original
    // value.
    const auto version = tree.getProperty (presetids::version).toString();

    if (removeModulationChildren (tree))
        changed = true;

    for (const auto& gate : gates)
    {
        if (compareVersions (version, gate.version) < 0)
        {
            gate.upgrade (tree);
            changed = true;
        }
    }

    // Any version other than the current one is overwritten, including one that compares higher. A
    // tree from a later version is therefore stamped with the current version.
    if (version != presetids::currentVersion)
    {
        tree.setProperty (presetids::version, presetids::currentVersion, nullptr);
        changed = true;
    }

    return changed;
}

int PresetManager::compareVersions (const juce::String& a, const juce::String& b)
{
    juce::StringArray componentsA, componentsB;
    componentsA.addTokens (a, ".", "");
    componentsB.addTokens (b, ".", "");

    const auto count = juce::jmax (componentsA.size(), componentsB.size());
    for (int i = 0; i < count; ++i)
    {
        // A missing component reads as an empty text, which counts as 0 like any non-numeric one.
        const auto x = presetio::leadingInteger (componentsA[i]);
        const auto y = presetio::leadingInteger (componentsB[i]);

        if (x < y)
            return -1;
        if (x > y)
            return 1;
    }

    return 0;
}

// Looks up the first child of any type whose id property equals id. If one exists, its value is
// replaced by the given default, overwriting whatever the tree held. Otherwise a new param child
// with both properties is appended as the last child.
void PresetManager::addNewValueToParameter (juce::ValueTree tree, const juce::var& id, const juce::var& value)
{
    if (auto existing = tree.getChildWithProperty (presetids::id, id); existing.isValid())
    {
        existing.setProperty (presetids::value, value, nullptr);
        return;
    }

    juce::ValueTree parameter (presetids::param);
    parameter.setProperty (presetids::id, id, nullptr);
    parameter.setProperty (presetids::value, value, nullptr);
    tree.appendChild (parameter, nullptr);
}

// Each LFO gets twelve entries. Every value goes through addAll, so an id the tree already has
// keeps its position but takes the default value.
void PresetManager::update1200 (juce::ValueTree tree)
{
    // The loop variable is a juce::String, so appending the suffix builds the id, for example
    // "LFO1_RATE" with 2.0.
    for (const juce::String lfo : { "LFO1", "LFO2" })
    {
        addAll (tree,
                { { lfo + "_RATE", 2.0 },
                  { lfo + "_DEPTH", 1.0 },
                  { lfo + "_MORPH", 1.0 },
                  { lfo + "_SYMMETRY", 0.5 },
                  { lfo + "_SPICES", 0.0 },
                  { lfo + "_BIPOLAR", true },
                  { lfo + "_OUTPUT_2_PHI", 90.0 },
                  { lfo + "_DEPTH_2", 1.0 },
                  { lfo + "_TEMPO_SYNC", false },
                  { lfo + "_KEYBOARD_ENABLED", false },
                  { lfo + "_BEAT_DIVISION", 6.0 },
                  { lfo + "_SYNC_MODE", 0.0 } });
    }

    // These four corner positions lie at 0.25 and 0.75 on each axis, with all four amplitudes at
    // 1.0.
    addAll (tree,
            { { "PIM2_POS1_X", 0.25 },   { "PIM2_POS1_Y", 0.25 },  { "PIM2_POS2_X", 0.75 },   { "PIM2_POS2_Y", 0.25 },
              { "PIM2_POS3_X", 0.25 },   { "PIM2_POS3_Y", 0.75 },  { "PIM2_POS4_X", 0.75 },   { "PIM2_POS4_Y", 0.75 },
              { "PIM2_AMP1", 1.0 },      { "PIM2_AMP2", 1.0 },     { "PIM2_AMP3", 1.0 },      { "PIM2_AMP4", 1.0 },
              { "PIM2_SPEED", 1.0 },     { "PIM2_DIR_X", 0.5 },    { "PIM2_DIR_Y", -0.5 },    { "PIM2_SCALE", 1.0 },
              { "PIM2_OCTAVES", 2.0 },   { "PIM2_RESEED", false }, { "PIM2_BIPOLAR1", true }, { "PIM2_BIPOLAR2", true },
              { "PIM2_BIPOLAR3", true }, { "PIM2_BIPOLAR4", true } });

    // The MPE smoothing times are float constants widened to double, the same as the other widened
    // values.
    addAll (tree,
            { { "MPE_ENV_ATTACK", widened (0.01f) },
              { "MPE_ENV_RELEASE", widened (0.01f) },
              { "MPE_PRESSURE_SMOOTH", widened (0.1f) },
              { "MPE_BEND_SMOOTH", widened (0.1f) },
              { "MPE_SLIDE_SMOOTH", widened (0.1f) },
              { "MPE_MODWHEEL_SMOOTH", widened (0.1f) } });

    addAll (tree, { { "VOICE_STEALING_MODE", 0.0 }, { "PORTAMENTO_TIME", 0.0 } });

    for (const juce::String envelope : { "DSLOPE1_ENV1", "DSLOPE1_ENV2" })
    {
        addAll (tree,
                { { envelope + "_ATTACK", widened (0.2f) },
                  { envelope + "_HOLD", 0.0 },
                  { envelope + "_RELEASE", 0.5 },
                  { envelope + "_LEVEL", 1.0 },
                  { envelope + "_CURVE", 0.0 },
                  { envelope + "_LOOP", false },
                  { envelope + "_MODE", false } });
    }

    // ENV1 and ENV2 start on different beat divisions, 6.0 and 7.0. Both lie at or above 6, so
    // renumberBeatDivisions leaves them unchanged.
    addAll (tree,
            { { "DSLOPE1_ENV1_TEMPO_SYNC", false },
              { "DSLOPE1_ENV1_BEAT_DIVISION", 6.0 },
              { "DSLOPE1_ENV1_SYNC_MODE", 0.0 },
              { "DSLOPE1_ENV2_TEMPO_SYNC", false },
              { "DSLOPE1_ENV2_BEAT_DIVISION", 7.0 },
              { "DSLOPE1_ENV2_SYNC_MODE", 0.0 },
              { "DSLOPE1_QUADRATURE", false },
              { "DSLOPE1_ENV1_KEYBOARD_ENABLED", true },
              { "DSLOPE1_ENV2_KEYBOARD_ENABLED", true } });
}

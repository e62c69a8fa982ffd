/*
 * Builds the full list of host parameters for the synthesizer as a JUCE
 * AudioProcessorValueTreeState parameter layout. createParameterLayout passes one layout object
 * through a fixed sequence of append functions, and each function adds one section's parameters.
 * Small helpers choose the parameter class: lockable float, choice and bool parameters for most
 * controls, and plain or non-automatable ones for per-voice state and a few switches. Ranges come
 * from two NormalisableRange builders that use the skew constants at the top, and most choice
 * lists lose a trailing placeholder before use. The Xpander mode list is read from the shared
 * services singleton, so it offers user modes only when that singleton and its filter bank exist
 * when the layout is built.
 */
#include "parameters/VEKParameters.h"

#include "parameters/LockableParameters.h"
#include "parameters/NonAutomatableParameters.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Skews that put a chosen centre at the middle of a knob's travel: ln 0.5 / ln ((centre - start) / (end - start)),
// in single precision. Frequencies and rates are centred on the geometric mean of their range.
constexpr float bitDepthSkew = 0.4f;
// Worked: a knob at half travel gives 0.5^(1/0.3017624) ≈ 0.1006 of the span, and 25 + 0.1006 ×
// 1975 ≈ 223.6 Hz. The VPS frequency reuses this constant with VPS_FREQ_MIN and VPS_FREQ_MAX, so
// its middle lands at this centre only if those bounds are also 25..2000.
constexpr float oscillatorFrequencySkew = 0.3017624f; // centre sqrt (25 * 2000) on 25..2000 Hz
constexpr float ladderFrequencySkew = 0.22767024f; // centre 800 on 40..16000 Hz
// Same value as ladderFrequencySkew because both centres sit at the same fraction of their span:
// (800 - 40) / 15960 and (1 - 0.05) / 19.95 both come to about 0.0476.
constexpr float lissajousRatioSkew = 0.22767024f; // centre 1 on 0.05..20
constexpr float ladderDriveSkew = 0.5f; // centre 2.5 on 0..10
// Used only with symmetricRange, where the skew applies outward from the middle on each side. The
// knob centre gives 0, and a knob at 0.75 gives -1 + 1 × (1 + 0.5^(1/0.21997)) ≈ 0.043, so most of
// the travel near the centre covers small amounts.
constexpr float contourAmountSkew = 0.21997309f; // symmetric around 0 on -1..1
// Shared by every envelope time in the file. On the contour's 0.001..20 range, a knob at half
// travel gives 0.001 + 19.999 × 0.5^(1/0.37) ≈ 3.07.
constexpr float envelopeTimeSkew = 0.37f;
constexpr float filterFrequencySkew = 0.19889383f; // centre sqrt (20 * 20000) on 20..20000 Hz
// One skew serves both ranges because each centre is the same fraction of its span, about 0.0219.
// It is used for the Lissajous frequency and both LFO rates.
constexpr float rateSkew = 0.18133035f; // centre sqrt (1 * 2000) on 1..2000, sqrt (0.01 * 20) on 0.01..20
constexpr float noiseSpeedSkew = 0.40781304f; // centre sqrt (1 * 20) on 1..20
constexpr float noiseScaleSkew = 0.28906482f; // centre 1 on 0.1..10
constexpr float mpeEnvelopeSkew = 0.7f;
constexpr float portamentoSkew = 0.3f;

// Version hint 0 for every parameter: the set has never changed since the first release.
juce::ParameterID idOf (const juce::String& identifier) { return { identifier, 0 }; }

// The final false makes the skew run from the start of the range. A normalised position p maps to
// start + (end - start) × p^(1/skew), and the result is snapped to the interval. A skew of 1, the
// default, keeps the mapping linear.
juce::NormalisableRange<float> range (float start, float end, float interval, float skew = 1.0f)
{
    return { start, end, interval, skew, false };
}

// Mirrors the skew around the midpoint, so equal distances from the knob centre give equal
// distances from the range centre in either direction.
juce::NormalisableRange<float> symmetricRange (float start, float end, float interval, float skew)
{
    return { start, end, interval, skew, true };
}

// The shared choice lists end in a placeholder that no parameter offers unless it says so.
juce::StringArray withoutPlaceholder (juce::StringArray choices)
{
    // An empty list comes back empty. Otherwise exactly one trailing entry is dropped, so a list
    // of five offers four, and indices 0..3 keep their positions.
    if (!choices.isEmpty())
        choices.remove (choices.size() - 1);

    return choices;
}

// Some module kinds exist but are not offered by the type switches.
juce::StringArray withoutItem (juce::StringArray choices, int index)
{
    // An index at or past the end leaves the list unchanged. Entries after the removed one shift
    // down by one: removing index 2 from a, b, c, d gives a, b, d, and stored index 2 then names
    // d.
    if (choices.size() > index)
        choices.remove (index);

    return choices;
}

// The built-in modes followed by the user's filter-bank modes, as the shared filter bank loaded them.
juce::StringArray xpanderModeChoices()
{
    // The names are read once, when the layout is built, and passed to the choice parameter at
    // that point. Modes added to the bank later are not part of this call's result.
    const auto* services = VEKSingleton::get();

    // A missing services object or a missing filter bank falls back to the built-in list. Both
    // paths drop the final entry, so the bank's list is treated as ending in the same placeholder.
    if (services != nullptr && services->xpanderFilterBank != nullptr)
        return withoutPlaceholder (services->xpanderFilterBank->getAllModeNames());

    return withoutPlaceholder (XPANDER_MODE_CHOICES);
}

void addFloat (Layout& layout,
               const juce::String& identifier,
               const juce::String& name,
               const juce::NormalisableRange<float>& valueRange,
               float defaultValue)
{
    // Every parameter made by these helpers carries version hint 0 through idOf. Passing the same
    // identifier twice would give the value tree state two parameters with one ID, which JUCE
    // asserts against.
    layout.add (std::make_unique<LockableFloatParameter> (idOf (identifier), name, valueRange, defaultValue));
}

void addChoice (Layout& layout,
                const juce::String& identifier,
                const juce::String& name,
                const juce::StringArray& choices,
                int defaultIndex)
{
    // The default index counts positions in the list as passed, after any trimming. It must stay
    // below that size; a default of 2 needs at least three entries left.
    layout.add (std::make_unique<LockableAudioParameterChoice> (idOf (identifier), name, choices, defaultIndex));
}

void addSwitch (Layout& layout, const juce::String& identifier, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<LockableAudioParameterBool> (idOf (identifier), name, defaultValue));
}

void addNonAutomatableSwitch (Layout& layout,
                              const juce::String& identifier,
                              const juce::String& name,
                              bool defaultValue)
{
    // The only helper that makes the non-automatable bool, and only the voice-shuffle switch calls
    // it.
    layout.add (std::make_unique<NonAutomatableBoolParameter> (idOf (identifier), name, defaultValue));
}

// Per voice: the quaternion oscillator's state, saved with the host state but never automated, and the
// voice's on switch. Only voice 0 starts switched on.
void appendVoices (Layout& layout)
{
    // Each ID is the prefix plus the voice number as text, so voice 3 gets VEKSC_QUAT_L + "3". The
    // loop covers voices 0 to numVoices - 1.
    for (int voice = 0; voice < VEKParameters::numVoices; ++voice)
    {
        const juce::String suffix (voice);
        // Captures layout and suffix by reference. It is only called within the same loop pass, so
        // suffix always holds the current voice.
        const auto addStateValue = [&] (const juce::String& prefix, const juce::String& name)
        {
            // The four state values get the same display names for every voice, and only their IDs
            // carry the voice number. Each spans -1000..1000 in 0.01 steps and starts at 0.
            layout.add (std::make_unique<NonAutomatableFloatParameter> (
                idOf (prefix + suffix), name, range (-1000.0f, 1000.0f, 0.01f), 0.0f));
        };

        addStateValue (VEKSC_QUAT_L, "QL");
        addStateValue (VEKSC_QUAT_I, "QI");
        addStateValue (VEKSC_QUAT_J, "QJ");
        addStateValue (VEKSC_QUAT_K, "QK");
        // This is a plain AudioParameterBool rather than the lockable kind that addSwitch makes.
        // Its name carries the voice number, for example "Voice Active 1".
        layout.add (std::make_unique<juce::AudioParameterBool> (
            idOf (VOICES_ENABLED + suffix), "Voice Active " + suffix, voice == 0));
    }
}

// The VEK oscillator's shape, crusher and tuning.
void appendOscillatorShape (Layout& layout)
{
    // The six shape coordinates share a linear 0..1 range with 0.001 steps, giving 1001 legal
    // values each.
    addFloat (layout, VEKSC_IP, "IP-y1", range (0.0f, 1.0f, 0.001f), VEKSC_IP_DEF);
    addFloat (layout, VEKSC_IM, "IM-x1", range (0.0f, 1.0f, 0.001f), VEKSC_IM_DEF);
    addFloat (layout, VEKSC_JP, "JP-y2", range (0.0f, 1.0f, 0.001f), VEKSC_JP_DEF);
    addFloat (layout, VEKSC_JM, "JM-x2", range (0.0f, 1.0f, 0.001f), VEKSC_JM_DEF);
    addFloat (layout, VEKSC_KP, "KP-y3", range (0.0f, 1.0f, 0.001f), VEKSC_KP_DEF);
    addFloat (layout, VEKSC_KM, "KM-x3", range (0.0f, 1.0f, 0.001f), VEKSC_KM_DEF);
    // Unlike its neighbours, the clip default is the literal 1 rather than a _DEF constant.
    addFloat (layout,
              VEKSC_CLIP,
              juce::String (VEKSC_CLIP_DISPLAYED_NAME),
              range (VEKSC_CLIP_MIN, VEKSC_CLIP_MAX, 0.01f),
              1.0f);
    addFloat (layout,
              VEKSC_BITDEPTH,
              juce::String (VEKSC_BITDEPTH_DISPLAYED_NAME),
              range (VEKSC_BITDEPTH_MIN, VEKSC_BITDEPTH_MAX, 0.01f, bitDepthSkew),
              VEKSC_BITDEPTH_DEF);
    addFloat (layout,
              VEKSC_DOWNSAMPLE,
              juce::String (VEKSC_DOWNSAMPLE_DISPLAYED_NAME),
              range (VEKSC_DOWNSAMPLE_MIN, VEKSC_DOWNSAMPLE_MAX, 0.001f),
              VEKSC_DOWNSAMPLE_DEF);
    // The retrigger and bucket lists lose their placeholder and both default to index 2 of what
    // remains, so each needs at least three real entries.
    addChoice (
        layout, VEKSC_RETRIG_MODE, VEKC_RETRIG_MODE_DISPLAYED_NAME, withoutPlaceholder (VEKSC_RETRIG_MODE_CHOICES), 2);
    addChoice (layout, VEKSC_BUCKET, VEKSC_BUCKET_DISPLAYED_NAME, withoutPlaceholder (VEKSC_BUCKET_CHOICES), 2);
    addFloat (layout,
              VEKSC_FREQ,
              juce::String (VEKSC_FREQ_DISPLAYED_NAME),
              range (VEKSC_FREQ_MIN, VEKSC_FREQ_MAX, 0.01f, oscillatorFrequencySkew),
              VEKSC_FREQ_DEF);
}

// The ladder filter with its contour, the Xpander filter, the west coast channel and the Polyvoks filter.
void appendFilters (Layout& layout)
{
    // The ladder, Xpander and west coast sections each get an on switch that starts on. The
    // Polyvoks filter has no such switch in this layout.
    addSwitch (layout, LADDER_ENABLED, "Filter Active", true);
    addFloat (layout,
              LADDER_FREQ,
              LADDER_FREQ_DISPLAYED_NAME,
              range (LADDER_FREQ_MIN, LADDER_FREQ_MAX, 0.01f, ladderFrequencySkew),
              LADDER_FREQ_DEF);
    addFloat (layout,
              LADDER_DRIVE,
              LADDER_DRIVE_DISPLAYED_NAME,
              range (0.0f, 10.0f, 0.01f, ladderDriveSkew),
              LADDER_DRIVE_DEF);
    addFloat (layout, LADDER_RES, LADDER_RES_DISPLAYED_NAME, range (0.0f, 1.0f, 0.001f), LADDER_RES_DEF);
    addFloat (layout,
              LADDER_KEYTRACK,
              LADDER_KEYTRACK_DISPLAYED_NAME,
              range (LADDER_KEYTRACK_MIN, LADDER_KEYTRACK_MAX, 0.005f),
              LADDER_KEYTRACK_DEF);
    // With a 0.0002 step there are 10000 steps across -1..1, so values near 0 can still be set
    // finely despite the strong skew.
    addFloat (layout,
              CONTOUR_AMOUNT,
              CONTOUR_AMOUNT_DISPLAYED_NAME,
              symmetricRange (-1.0f, 1.0f, 0.0002f, contourAmountSkew),
              CONTOUR_AMOUNT_DEF);
    // The contour's attack, decay and sustain reuse the amplifier envelope's ADSR_*_DEF defaults,
    // so changing those also changes the contour's starting values.
    addFloat (layout,
              CONTOUR_ATTACK,
              CONTOUR_ATTACK_DISPLAYED_NAME,
              range (0.001f, 20.0f, 0.001f, envelopeTimeSkew),
              ADSR_ATTACK_DEF);
    addFloat (layout,
              CONTOUR_DECAY,
              CONTOUR_DECAY_DISPLAYED_NAME,
              range (0.001f, 20.0f, 0.001f, envelopeTimeSkew),
              ADSR_DECAY_DEF);
    addFloat (layout, CONTOUR_SUSTAIN, CONTOUR_SUSTAIN_DISPLAYED_NAME, range (0.0f, 1.0f, 0.005f), ADSR_SUSTAIN_DEF);
    addSwitch (layout, XPANDER_ENABLED, "Xpander Filter Active", true);
    // The Xpander and Polyvoks cutoffs share 20..20000 and filterFrequencySkew, so half travel
    // gives sqrt(20 × 20000) ≈ 632 Hz on both.
    addFloat (layout,
              XPANDER_FREQ,
              XPANDER_FREQ_DISPLAYED_NAME,
              range (20.0f, 20000.0f, 0.01f, filterFrequencySkew),
              XPANDER_FREQ_DEF);
    addFloat (layout, XPANDER_RES, XPANDER_RES_DISPLAYED_NAME, range (0.0f, 1.0f, 0.001f), XPANDER_RES_DEF);
    // This drive starts at 1 and is linear, while the ladder and west coast drives start at 0.
    addFloat (layout, XPANDER_DRIVE, XPANDER_DRIVE_DISPLAYED_NAME, range (1.0f, 10.0f, 0.01f), XPANDER_DRIVE_DEF);
    addFloat (layout,
              XPANDER_KEYTRACK,
              XPANDER_KEYTRACK_DISPLAYED_NAME,
              range (XPANDER_KEYTRACK_MIN, XPANDER_KEYTRACK_MAX, 0.005f),
              XPANDER_KEYTRACK_DEF);
    // Default 0 is the first entry of whichever list xpanderModeChoices returned.
    addChoice (layout, XPANDER_MODE, XPANDER_MODE_DISPLAYED_NAME, xpanderModeChoices(), 0);
    // The four stereo offsets are linear. Frequency offsets step by 0.1 and resonance offsets by
    // 0.001, each within its own MIN and MAX pair.
    addFloat (layout,
              XPANDER_FREQ_L_OFFSET,
              XPANDER_FREQ_L_OFFSET_DISPLAYED_NAME,
              range (XPANDER_FREQ_L_OFFSET_MIN, XPANDER_FREQ_L_OFFSET_MAX, 0.1f),
              XPANDER_FREQ_L_OFFSET_DEF);
    addFloat (layout,
              XPANDER_FREQ_R_OFFSET,
              XPANDER_FREQ_R_OFFSET_DISPLAYED_NAME,
              range (XPANDER_FREQ_R_OFFSET_MIN, XPANDER_FREQ_R_OFFSET_MAX, 0.1f),
              XPANDER_FREQ_R_OFFSET_DEF);
    addFloat (layout,
              XPANDER_RES_L_OFFSET,
              XPANDER_RES_L_OFFSET_DISPLAYED_NAME,
              range (XPANDER_RES_L_OFFSET_MIN, XPANDER_RES_L_OFFSET_MAX, 0.001f),
              XPANDER_RES_L_OFFSET_DEF);
    addFloat (layout,
              XPANDER_RES_R_OFFSET,
              XPANDER_RES_R_OFFSET_DISPLAYED_NAME,
              range (XPANDER_RES_R_OFFSET_MIN, XPANDER_RES_R_OFFSET_MAX, 0.001f),
              XPANDER_RES_R_OFFSET_DEF);
    addSwitch (layout, WESTCOAST_ENABLED, "West Coast Filter Active", true);
    addFloat (layout, WESTCOAST_DRIVE, WESTCOAST_DRIVE_DISPLAYED_NAME, range (0.0f, 10.0f, 0.01f), WESTCOAST_DRIVE_DEF);
    addFloat (layout,
              WESTCOAST_SYMMETRY,
              WESTCOAST_SYMMETRY_DISPLAYED_NAME,
              range (-1.0f, 1.0f, 0.01f),
              WESTCOAST_SYMMETRY_DEF);
    // Defaults to index 2 of the trimmed list, while the keyboard-strike choice below defaults to
    // 1.
    addChoice (layout,
               WESTCOAST_LPG_MODE,
               WESTCOAST_LPG_MODE_DISPLAYED_NAME,
               withoutPlaceholder (WESTCOAST_LPG_MODE_CHOICES),
               2);
    addFloat (
        layout, WESTCOAST_CONTROL, WESTCOAST_CONTROL_DISPLAYED_NAME, range (0.0f, 1.0f, 0.01f), WESTCOAST_CONTROL_DEF);
    // This is a float, but a step of 1 on 0..4 leaves only five legal values, 0 through 4.
    addFloat (layout,
              WESTCOAST_VACTROL_PROFILE,
              WESTCOAST_VACTROL_PROFILE_DISPLAYED_NAME,
              range (0.0f, 4.0f, 1.0f),
              WESTCOAST_VACTROL_PROFILE_DEF);
    addFloat (layout, WESTCOAST_SPAN, WESTCOAST_SPAN_DISPLAYED_NAME, range (0.5f, 6.0f, 0.01f), WESTCOAST_SPAN_DEF);
    addChoice (layout,
               WESTCOAST_KEYBOARD_STRIKE,
               WESTCOAST_KEYBOARD_STRIKE_DISPLAYED_NAME,
               withoutPlaceholder (WESTCOAST_KEYBOARD_STRIKE_CHOICES),
               1);
    // The pole and wavefolder-tone lists skip withoutPlaceholder, so every entry of those lists is
    // offered.
    addChoice (layout, WESTCOAST_LPG_POLES, WESTCOAST_LPG_POLES_DISPLAYED_NAME, WESTCOAST_LPG_POLES_CHOICES, 1);
    addSwitch (layout, WESTCOAST_MIRROR, WESTCOAST_MIRROR_DISPLAYED_NAME, false);
    addChoice (layout,
               WESTCOAST_WAVEFOLDER_TONE,
               WESTCOAST_WAVEFOLDER_TONE_DISPLAYED_NAME,
               WESTCOAST_WAVEFOLDER_TONE_CHOICES,
               0);
    addFloat (layout,
              POLYVOKS_FREQ,
              POLYVOKS_FREQ_DISPLAYED_NAME,
              range (20.0f, 20000.0f, 0.01f, filterFrequencySkew),
              POLYVOKS_FREQ_DEF);
    addFloat (layout,
              POLYVOKS_RES,
              POLYVOKS_RES_DISPLAYED_NAME,
              range (POLYVOKS_RES_MIN, POLYVOKS_RES_MAX, 0.01f),
              POLYVOKS_RES_DEF);
    addFloat (layout,
              POLYVOKS_CHAOS,
              POLYVOKS_CHAOS_DISPLAYED_NAME,
              range (POLYVOKS_CHAOS_MIN, POLYVOKS_CHAOS_MAX, 0.01f),
              POLYVOKS_CHAOS_DEF);
    addFloat (layout,
              POLYVOKS_DRIVE,
              POLYVOKS_DRIVE_DISPLAYED_NAME,
              range (POLYVOKS_DRIVE_MIN, POLYVOKS_DRIVE_MAX, 0.01f),
              POLYVOKS_DRIVE_DEF);
    addChoice (layout,
               POLYVOKS_MODE,
               POLYVOKS_MODE_DISPLAYED_NAME,
               withoutPlaceholder (POLYVOKS_MODE_CHOICES),
               POLYVOKS_MODE_DEF);
    addFloat (layout,
              POLYVOKS_KEYTRACK,
              POLYVOKS_KEYTRACK_DISPLAYED_NAME,
              range (POLYVOKS_KEYTRACK_MIN, POLYVOKS_KEYTRACK_MAX, 0.01f),
              POLYVOKS_KEYTRACK_DEF);
    // The type list loses its placeholder and then its entry at index 3. Later types move down
    // one, so the fifth entry of the trimmed list is offered as index 3.
    addChoice (layout,
               FILTER_TYPE,
               FILTER_TYPE_DISPLAYED_NAME,
               withoutItem (withoutPlaceholder (FILTER_TYPE_CHOICES), 3),
               FILTER_TYPE_DEF);
}

// The amplifier envelope, the output stage and the voice shuffle.
void appendAmplifierAndOutput (Layout& layout)
{
    // The amplifier envelope takes its bounds from named _MIN and _MAX constants. Only attack,
    // decay and release add envelopeTimeSkew; curves, amount and sustain stay linear.
    addFloat (layout,
              ENVELOPE_CURVES,
              ENVELOPE_CURVES_DISPLAYED_NAME,
              range (ENVELOPE_CURVES_MIN, ENVELOPE_CURVES_MAX, 0.005f),
              ENVELOPE_CURVES_DEF);
    addFloat (layout,
              ADSR_AMOUNT,
              ADSR_AMOUNT_DISPLAYED_NAME,
              range (ADSR_AMOUNT_MIN, ADSR_AMOUNT_MAX, 0.005f),
              ADSR_AMOUNT_DEF);
    addFloat (layout,
              ADSR_ATTACK,
              ADSR_ATTACK_DISPLAYED_NAME,
              range (ADSR_ATTACK_MIN, ADSR_ATTACK_MAX, 0.001f, envelopeTimeSkew),
              ADSR_ATTACK_DEF);
    addFloat (layout,
              ADSR_DECAY,
              ADSR_DECAY_DISPLAYED_NAME,
              range (ADSR_DECAY_MIN, ADSR_DECAY_MAX, 0.001f, envelopeTimeSkew),
              ADSR_DECAY_DEF);
    addFloat (layout,
              ADSR_SUSTAIN,
              ADSR_SUSTAIN_DISPLAYED_NAME,
              range (ADSR_SUSTAIN_MIN, ADSR_SUSTAIN_MAX, 0.005f),
              ADSR_SUSTAIN_DEF);
    addFloat (layout,
              ADSR_RELEASE,
              ADSR_RELEASE_DISPLAYED_NAME,
              range (ADSR_RELEASE_MIN, ADSR_RELEASE_MAX, 0.001f, envelopeTimeSkew),
              ADSR_RELEASE_DEF);
    addFloat (
        layout, VCA_AMOUNT, VCA_AMOUNT_DISPLAYED_NAME, range (VCA_AMOUNT_MIN, VCA_AMOUNT_MAX, 0.005f), VCA_AMOUNT_DEF);
    addFloat (layout,
              VCA_VEL_AMOUNT,
              VCA_VEL_AMOUNT_DISPLAYED_NAME,
              range (VCA_VEL_AMOUNT_MIN, VCA_VEL_AMOUNT_MAX, 0.005f),
              VCA_VEL_AMOUNT_DEF);
    // Drive and main level share a linear -100..16 range, so half travel sits at -100 + 116 × 0.5
    // = -42.
    addFloat (layout, OUT_DRIVE, OUT_DRIVE_DISPLAYED_NAME, range (-100.0f, 16.0f, 0.01f), OUT_DRIVE_DEF);
    addFloat (layout, OUT_MAIN_LEVEL, OUT_MAIN_LEVEL_DISPLAYED_NAME, range (-100.0f, 16.0f, 0.01f), OUT_MAIN_LEVEL_DEF);
    addFloat (layout,
              OUT_BALANCE,
              OUT_BALANCE_DISPLAYED_NAME,
              range (OUT_BALANCE_MIN, OUT_BALANCE_MAX, 0.01f),
              OUT_BALANCE_DEF);
    addSwitch (layout, OUT_SOFT_CLIP, OUT_SOFT_CLIP_DSIPLAYED_NAME, false);
    addNonAutomatableSwitch (layout, VOICES_SELECTOR_SHUFFLE, VOICES_SELETOR_SHUFFLE_TEXT, true);
}

// The oscillator type, the VPS oscillator, the noise level and the Lissajous modulator.
void appendOscillators (Layout& layout)
{
    // The type list drops its placeholder and then its entry at index 2. The entry stored as index
    // 2 is therefore the fourth entry of the trimmed list.
    addChoice (layout, OSC_TYPE, OSC_TYPE_DISPLAYED_NAME, withoutItem (withoutPlaceholder (OSC_TYPE_CHOICES), 2), 0);
    addFloat (layout,
              VPS_FREQ,
              juce::String (VPS_FREQ_DISPLAYED_NAME),
              range (VPS_FREQ_MIN, VPS_FREQ_MAX, 0.01f, oscillatorFrequencySkew),
              VPS_FREQ_DEF);
    addFloat (
        layout, VPS_SPREAD, VPS_SPREAD_DISPLAYED_NAME, range (VPS_SPREAD_MIN, VPS_SPREAD_MAX, 0.001f), VPS_SPREAD_DEF);
    addFloat (layout,
              VPS_SPREAD_INTENSITY,
              VPS_SPREAD_INTENSITY_DISPLAYED_NAME,
              range (0.0f, 1.0f, 0.001f),
              VPS_SPREAD_INTENSITY_DEF);
    addFloat (layout, VPS_SIZE, VPS_SIZE_DISPLAYED_NAME, range (VPS_SIZE_MIN, VPS_SIZE_MAX, 0.001f), VPS_SIZE_DEF);
    addFloat (layout, VPS_D_VAL, VPS_D_VAL_DISPLAYED_NAME, range (VPS_D_VAL_MIN, VPS_D_VAL_MAX, 0.001f), VPS_D_VAL_DEF);
    addFloat (layout, VPS_V_VAL, VPS_V_VAL_DISPLAYED_NAME, range (VPS_V_VAL_MIN, VPS_V_VAL_MAX, 0.001f), VPS_V_VAL_DEF);
    addChoice (
        layout, VPS_RETRIG_MODE, VPS_RETRIG_MODE_DISPLAYED_NAME, withoutPlaceholder (VPS_RETRIG_MODE_CHOICES), 2);
    addSwitch (layout, VPS_AA, VPS_AA_DISPLAYED_TEXT, true);
    addFloat (layout, VPS_MOD_V, VPS_MOD_V_DISPLAYED_NAME, range (VPS_MOD_V_MIN, VPS_MOD_V_MAX, 0.001f), VPS_MOD_V_DEF);
    addFloat (layout, VPS_MOD_D, VPS_MOD_D_DISPLAYED_NAME, range (VPS_MOD_D_MIN, VPS_MOD_D_MAX, 0.001f), VPS_MOD_D_DEF);
    // Like the vactrol profile, the sub mode is a float stepped by 1, so it only takes whole
    // values between its MIN and MAX.
    addFloat (layout,
              VPS_SUB_MODE,
              VPS_SUB_MODE_DISPLAYED_NAME,
              range (VPS_SUB_MODE_MIN, VPS_SUB_MODE_MAX, 1.0f),
              VPS_SUB_MODE_DEF);
    addFloat (layout, NOISE_LEVEL, NOISE_LEVEL_DISPLAYED_NAME, range (0.0f, 1.0f, 0.001f), NOISE_LEVEL_DEF);
    addFloat (layout,
              LISSAJOU_FREQ,
              juce::String (LISSAJOU_FREQ_DISPLAYED_NAME),
              range (LISSAJOU_FREQ_MIN, LISSAJOU_FREQ_MAX, 0.01f, rateSkew),
              LISSAJOU_FREQ_DEF);
    // The literal default 1 is the centre that lissajousRatioSkew places at the knob's middle.
    addFloat (layout,
              LISSAJOU_RATIO,
              juce::String (LISSAJOU_RATIO_DISPLAYED_NAME),
              range (LISSAJOU_RATIO_MIN, LISSAJOU_RATIO_MAX, 0.001f, lissajousRatioSkew),
              1.0f);
    addFloat (layout,
              LISSAJOU_PHASE,
              juce::String (LISSAJOU_PHASE_DISPLAYED_NAME),
              range (LISSAJOU_PHASE_MIN, LISSAJOU_PHASE_MAX, 0.001f),
              LISSAJOU_PHASE_DEF);
    addFloat (layout,
              LISSAJOU_KEYTRACK,
              LISSAJOU_KEYTRACK_DISPLAYED_NAME,
              range (LISSAJOU_KEYTRACK_MIN, LISSAJOU_KEYTRACK_MAX, 0.001f),
              LISSAJOU_KEYTRACK_DEF);
    addSwitch (layout, LISSAJOU_RETRIG, LISSAJOU_RETRIG_DISPLAYED_TEXT, false);
    addSwitch (layout, LISSAJOU_LFO, LISSAJOU_LFO_DISPLAYED_TEXT, true);
}

// The two morphing LFOs.
void appendLfos (Layout& layout)
{
    // LFO1 and LFO2 add the same controls in the same order, with each rate on rateSkew. Their
    // beat-division and sync-mode choices use the DSLOPE1 lists that the dual-slope envelopes also
    // use, so editing one list changes all four.
    addFloat (layout,
              LFO1_RATE,
              LFO1_RATE_DISPLAYED_NAME,
              range (LFO1_RATE_MIN, LFO1_RATE_MAX, 0.01f, rateSkew),
              LFO1_RATE_DEF);
    addFloat (
        layout, LFO1_DEPTH, LFO1_DEPTH_DISPLAYED_NAME, range (LFO1_DEPTH_MIN, LFO1_DEPTH_MAX, 0.01f), LFO1_DEPTH_DEF);
    addFloat (
        layout, LFO1_MORPH, LFO1_MORPH_DISPLAYED_NAME, range (LFO1_MORPH_MIN, LFO1_MORPH_MAX, 0.01f), LFO1_MORPH_DEF);
    addFloat (layout,
              LFO1_SYMMETRY,
              LFO1_SYMMETRY_DISPLAYED_NAME,
              range (LFO1_SYMMETRY_MIN, LFO1_SYMMETRY_MAX, 0.001f),
              LFO1_SYMMETRY_DEF);
    addFloat (layout,
              LFO1_SPICES,
              LFO1_SPICES_DISPLAYED_NAME,
              range (LFO1_SPICES_MIN, LFO1_SPICES_MAX, 0.01f),
              LFO1_SPICES_DEF);
    addSwitch (layout, LFO1_BIPOLAR, LFO1_BIPOLAR_DISPLAYED_NAME, LFO1_BIPOLAR_DEF);
    addFloat (layout,
              LFO1_OUTPUT_2_PHI,
              juce::String (LFO1_OUTPUT_2_PHI_DISPLAYED_NAME),
              range (LFO1_OUTPUT_2_PHI_MIN, LFO1_OUTPUT_2_PHI_MAX, 0.1f),
              LFO1_OUTPUT_2_PHI_DEF);
    addFloat (layout,
              LFO1_DEPTH_2,
              juce::String (LFO1_DEPTH_2_DISPLAYED_NAME),
              range (LFO1_DEPTH_2_MIN, LFO1_DEPTH_2_MAX, 0.01f),
              LFO1_DEPTH_2_DEF);
    addSwitch (layout, LFO1_TEMPO_SYNC, LFO1_TEMPO_SYNC_DISPLAYED_NAME, LFO1_TEMPO_SYNC_DEF);
    addSwitch (layout, LFO1_KEYBOARD_ENABLED, LFO1_KEYBOARD_ENABLED_DISPLAYED_NAME, LFO1_KEYBOARD_ENABLED_DEF);
    addChoice (layout,
               LFO1_BEAT_DIVISION,
               LFO1_BEAT_DIVISION_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_BEAT_DIVISION_CHOICES),
               LFO1_BEAT_DIVISION_DEF);
    addChoice (layout,
               LFO1_SYNC_MODE,
               LFO1_SYNC_MODE_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_SYNC_MODE_CHOICES),
               LFO1_SYNC_MODE_DEF);
    addFloat (layout,
              LFO2_RATE,
              LFO2_RATE_DISPLAYED_NAME,
              range (LFO2_RATE_MIN, LFO2_RATE_MAX, 0.01f, rateSkew),
              LFO2_RATE_DEF);
    addFloat (
        layout, LFO2_DEPTH, LFO2_DEPTH_DISPLAYED_NAME, range (LFO2_DEPTH_MIN, LFO2_DEPTH_MAX, 0.01f), LFO2_DEPTH_DEF);
    addFloat (
        layout, LFO2_MORPH, LFO2_MORPH_DISPLAYED_NAME, range (LFO2_MORPH_MIN, LFO2_MORPH_MAX, 0.01f), LFO2_MORPH_DEF);
    addFloat (layout,
              LFO2_SYMMETRY,
              LFO2_SYMMETRY_DISPLAYED_NAME,
              range (LFO2_SYMMETRY_MIN, LFO2_SYMMETRY_MAX, 0.001f),
              LFO2_SYMMETRY_DEF);
    addFloat (layout,
              LFO2_SPICES,
              LFO2_SPICES_DISPLAYED_NAME,
              range (LFO2_SPICES_MIN, LFO2_SPICES_MAX, 0.01f),
              LFO2_SPICES_DEF);
    addSwitch (layout, LFO2_BIPOLAR, LFO2_BIPOLAR_DISPLAYED_NAME, LFO2_BIPOLAR_DEF);
    addFloat (layout,
              LFO2_OUTPUT_2_PHI,
              juce::String (LFO1_OUTPUT_2_PHI_DISPLAYED_NAME),
              range (LFO2_OUTPUT_2_PHI_MIN, LFO2_OUTPUT_2_PHI_MAX, 0.1f),
              LFO2_OUTPUT_2_PHI_DEF);
    addFloat (layout,
              LFO2_DEPTH_2,
              juce::String (LFO1_DEPTH_2_DISPLAYED_NAME),
              range (LFO2_DEPTH_2_MIN, LFO2_DEPTH_2_MAX, 0.01f),
              LFO2_DEPTH_2_DEF);
    addSwitch (layout, LFO2_TEMPO_SYNC, LFO2_TEMPO_SYNC_DISPLAYED_NAME, LFO2_TEMPO_SYNC_DEF);
    addSwitch (layout, LFO2_KEYBOARD_ENABLED, LFO2_KEYBOARD_ENABLED_DISPLAYED_NAME, LFO2_KEYBOARD_ENABLED_DEF);
    addChoice (layout,
               LFO2_BEAT_DIVISION,
               LFO2_BEAT_DIVISION_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_BEAT_DIVISION_CHOICES),
               LFO2_BEAT_DIVISION_DEF);
    addChoice (layout,
               LFO2_SYNC_MODE,
               LFO2_SYNC_MODE_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_SYNC_MODE_CHOICES),
               LFO2_SYNC_MODE_DEF);
    // Both LFO retrigger switches come after all of LFO2's controls rather than beside their own
    // LFO.
    addSwitch (layout, LFO1_RETRIG_TRIGGER, LFO1_RETRIG_TRIGGER_DISPLAYED_NAME, LFO1_RETRIG_TRIGGER_DEF);
    addSwitch (layout, LFO2_RETRIG_TRIGGER, LFO2_RETRIG_TRIGGER_DISPLAYED_NAME, LFO2_RETRIG_TRIGGER_DEF);
}

// The noise-field modulator's probes and terrain.
void appendNoiseField (Layout& layout)
{
    // The eight probe coordinates share PIM2_POS_MIN..MAX in 0.001 steps. The four amplitudes
    // below share one range and one default, PIM2_AMP_DEF.
    addFloat (
        layout, PIM2_POS1_X, PIM2_POS1_X_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS1_X_DEF);
    addFloat (
        layout, PIM2_POS1_Y, PIM2_POS1_Y_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS1_Y_DEF);
    addFloat (
        layout, PIM2_POS2_X, PIM2_POS2_X_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS2_X_DEF);
    addFloat (
        layout, PIM2_POS2_Y, PIM2_POS2_Y_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS2_Y_DEF);
    addFloat (
        layout, PIM2_POS3_X, PIM2_POS3_X_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS3_X_DEF);
    addFloat (
        layout, PIM2_POS3_Y, PIM2_POS3_Y_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS3_Y_DEF);
    addFloat (
        layout, PIM2_POS4_X, PIM2_POS4_X_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS4_X_DEF);
    addFloat (
        layout, PIM2_POS4_Y, PIM2_POS4_Y_DISPLAYED_NAME, range (PIM2_POS_MIN, PIM2_POS_MAX, 0.001f), PIM2_POS4_Y_DEF);
    addFloat (layout,
              PIM2_AMP1,
              juce::String (PIM2_AMP1_DISPLAYED_NAME),
              range (PIM2_AMP_MIN, PIM2_AMP_MAX, 0.01f),
              PIM2_AMP_DEF);
    addFloat (layout,
              PIM2_AMP2,
              juce::String (PIM2_AMP2_DISPLAYED_NAME),
              range (PIM2_AMP_MIN, PIM2_AMP_MAX, 0.01f),
              PIM2_AMP_DEF);
    addFloat (layout,
              PIM2_AMP3,
              juce::String (PIM2_AMP3_DISPLAYED_NAME),
              range (PIM2_AMP_MIN, PIM2_AMP_MAX, 0.01f),
              PIM2_AMP_DEF);
    addFloat (layout,
              PIM2_AMP4,
              juce::String (PIM2_AMP4_DISPLAYED_NAME),
              range (PIM2_AMP_MIN, PIM2_AMP_MAX, 0.01f),
              PIM2_AMP_DEF);
    // Speed and scale use the skews from the top of the file. Direction, contrast and the
    // amplitudes stay linear.
    addFloat (layout,
              PIM2_SPEED,
              PIM2_SPEED_DISPLAYED_NAME,
              range (PIM2_SPEED_MIN, PIM2_SPEED_MAX, 0.01f, noiseSpeedSkew),
              PIM2_SPEED_DEF);
    addFloat (layout, PIM2_DIR_X, PIM2_DIR_X_DISPLAYED_NAME, range (PIM2_DIR_MIN, PIM2_DIR_MAX, 0.01f), PIM2_DIR_X_DEF);
    addFloat (layout, PIM2_DIR_Y, PIM2_DIR_Y_DISPLAYED_NAME, range (PIM2_DIR_MIN, PIM2_DIR_MAX, 0.01f), PIM2_DIR_Y_DEF);
    addFloat (layout,
              PIM2_SCALE,
              PIM2_SCALE_DISPLAYED_NAME,
              range (PIM2_SCALE_MIN, PIM2_SCALE_MAX, 0.01f, noiseScaleSkew),
              PIM2_SCALE_DEF);
    addFloat (layout,
              PIM2_CONTRAST,
              PIM2_CONTRAST_DISPLAYED_NAME,
              range (PIM2_CONTRAST_MIN, PIM2_CONTRAST_MAX, 0.01f),
              PIM2_CONTRAST_DEF);
    // A float stepped by 1 on 1..3, so only 1, 2 and 3 are legal. The cast makes PIM2_OCTAVES_DEF
    // match the helper's float argument.
    addFloat (layout,
              PIM2_OCTAVES,
              PIM2_OCTAVES_DISPLAYED_NAME,
              range (1.0f, 3.0f, 1.0f),
              static_cast<float> (PIM2_OCTAVES_DEF));
    addSwitch (layout, PIM2_RESEED, PIM2_RESEED_DISPLAYED_NAME, PIM2_RESEED_DEF);
    // All four bipolar switches start on, set by the literal true rather than a _DEF constant.
    addSwitch (layout, PIM2_BIPOLAR1, juce::String (PIM2_BIPOLAR1_DISPLAYED_NAME), true);
    addSwitch (layout, PIM2_BIPOLAR2, juce::String (PIM2_BIPOLAR2_DISPLAYED_NAME), true);
    addSwitch (layout, PIM2_BIPOLAR3, juce::String (PIM2_BIPOLAR3_DISPLAYED_NAME), true);
    addSwitch (layout, PIM2_BIPOLAR4, juce::String (PIM2_BIPOLAR4_DISPLAYED_NAME), true);
}

// MPE smoothing, voice stealing and portamento.
void appendMpeAndVoicing (Layout& layout)
{
    addFloat (layout,
              MPE_ENV_ATTACK,
              MPE_ENV_ATTACK_DISPLAYED_NAME,
              range (MPE_ENV_ATTACK_MIN, MPE_ENV_ATTACK_MAX, 0.001f, mpeEnvelopeSkew),
              MPE_ENV_ATTACK_DEF);
    // Attack takes its bounds from constants, but release is fixed here at 0.001..5. Both use
    // mpeEnvelopeSkew.
    addFloat (layout,
              MPE_ENV_RELEASE,
              MPE_ENV_RELEASE_DISPLAYED_NAME,
              range (0.001f, 5.0f, 0.001f, mpeEnvelopeSkew),
              MPE_ENV_RELEASE_DEF);
    addFloat (layout,
              MPE_PRESSURE_SMOOTH,
              MPE_PRESSURE_SMOOTH_DISPLAYED_NAME,
              range (MPE_PRESSURE_SMOOTH_MIN, MPE_PRESSURE_SMOOTH_MAX, 0.001f),
              MPE_PRESSURE_SMOOTH_DEF);
    addFloat (layout, MPE_BEND_SMOOTH, MPE_BEND_SMOOTH_DISPLAYED_NAME, range (0.0f, 1.0f, 0.001f), MPE_BEND_SMOOTH_DEF);
    addFloat (layout,
              MPE_SLIDE_SMOOTH,
              MPE_SLIDE_SMOOTH_DISPLAYED_NAME,
              range (MPE_SLIDE_SMOOTH_MIN, MPE_SLIDE_SMOOTH_MAX, 0.001f),
              MPE_SLIDE_SMOOTH_DEF);
    addFloat (layout,
              MPE_MODWHEEL_SMOOTH,
              MPE_MODWHEEL_SMOOTH_DISPLAYED_NAME,
              range (MPE_MODWHEEL_SMOOTH_MIN, MPE_MODWHEEL_SMOOTH_MAX, 0.001f),
              MPE_MODWHEEL_SMOOTH_DEF);
    // The default index counts into the list after its placeholder is removed.
    addChoice (layout,
               VOICE_STEALING_MODE,
               VOICE_STEALING_MODE_DISPLAYED_NAME,
               withoutPlaceholder (VOICE_STEALING_CHOICES),
               VOICE_STEALING_MODE_DEF);
    // With portamentoSkew on 0..2, half travel gives 2 × 0.5^(1/0.3) ≈ 0.2, so the lower times get
    // most of the knob.
    addFloat (layout,
              PORTAMENTO_TIME,
              PORTAMENTO_TIME_DISPLAYED_NAME,
              range (0.0f, 2.0f, 0.001f, portamentoSkew),
              PORTAMENTO_TIME_DEF);
}

// The dual-slope modulator, then the octave switch that closes the list.
void appendDualSlope (Layout& layout)
{
    // The two dual-slope envelopes mirror each other: attack, hold, release, level and curve, then
    // loop and mode switches. The three times use envelopeTimeSkew.
    addFloat (layout,
              DSLOPE1_ENV1_ATTACK,
              DSLOPE1_ENV1_ATTACK_DISPLAYED_NAME,
              range (DSLOPE1_ENV1_ATTACK_MIN, DSLOPE1_ENV1_ATTACK_MAX, 0.001f, envelopeTimeSkew),
              DSLOPE1_ENV1_ATTACK_DEF);
    addFloat (layout,
              DSLOPE1_ENV1_HOLD,
              DSLOPE1_ENV1_HOLD_DISPLAYED_NAME,
              range (DSLOPE1_ENV1_HOLD_MIN, DSLOPE1_ENV1_HOLD_MAX, 0.001f, envelopeTimeSkew),
              DSLOPE1_ENV1_HOLD_DEF);
    addFloat (layout,
              DSLOPE1_ENV1_RELEASE,
              DSLOPE1_ENV1_RELEASE_DISPLAYED_NAME,
              range (DSLOPE1_ENV1_RELEASE_MIN, DSLOPE1_ENV1_RELEASE_MAX, 0.001f, envelopeTimeSkew),
              DSLOPE1_ENV1_RELEASE_DEF);
    addFloat (layout,
              DSLOPE1_ENV1_LEVEL,
              DSLOPE1_ENV1_LEVEL_DISPLAYED_NAME,
              range (DSLOPE1_ENV1_LEVEL_MIN, DSLOPE1_ENV1_LEVEL_MAX, 0.01f),
              DSLOPE1_ENV1_LEVEL_DEF);
    addFloat (layout,
              DSLOPE1_ENV1_CURVE,
              DSLOPE1_ENV1_CURVE_DISPLAYED_NAME,
              range (DSLOPE1_ENV1_CURVE_MIN, DSLOPE1_ENV1_CURVE_MAX, 0.01f),
              DSLOPE1_ENV1_CURVE_DEF);
    addSwitch (layout, DSLOPE1_ENV1_LOOP, DSLOPE1_ENV1_LOOP_DISPLAYED_NAME, DSLOPE1_ENV1_LOOP_DEF);
    addSwitch (layout, DSLOPE1_ENV1_MODE, DSLOPE1_ENV1_MODE_DISPLAYED_NAME, DSLOPE1_ENV1_MODE_DEF);
    addFloat (layout,
              DSLOPE1_ENV2_ATTACK,
              DSLOPE1_ENV2_ATTACK_DISPLAYED_NAME,
              range (DSLOPE1_ENV2_ATTACK_MIN, DSLOPE1_ENV2_ATTACK_MAX, 0.001f, envelopeTimeSkew),
              DSLOPE1_ENV2_ATTACK_DEF);
    addFloat (layout,
              DSLOPE1_ENV2_HOLD,
              DSLOPE1_ENV2_HOLD_DISPLAYED_NAME,
              range (DSLOPE1_ENV2_HOLD_MIN, DSLOPE1_ENV2_HOLD_MAX, 0.001f, envelopeTimeSkew),
              DSLOPE1_ENV2_HOLD_DEF);
    addFloat (layout,
              DSLOPE1_ENV2_RELEASE,
              DSLOPE1_ENV2_RELEASE_DISPLAYED_NAME,
              range (DSLOPE1_ENV2_RELEASE_MIN, DSLOPE1_ENV2_RELEASE_MAX, 0.001f, envelopeTimeSkew),
              DSLOPE1_ENV2_RELEASE_DEF);
    addFloat (layout,
              DSLOPE1_ENV2_LEVEL,
              DSLOPE1_ENV2_LEVEL_DISPLAYED_NAME,
              range (DSLOPE1_ENV2_LEVEL_MIN, DSLOPE1_ENV2_LEVEL_MAX, 0.01f),
              DSLOPE1_ENV2_LEVEL_DEF);
    addFloat (layout,
              DSLOPE1_ENV2_CURVE,
              DSLOPE1_ENV2_CURVE_DISPLAYED_NAME,
              range (DSLOPE1_ENV2_CURVE_MIN, DSLOPE1_ENV2_CURVE_MAX, 0.01f),
              DSLOPE1_ENV2_CURVE_DEF);
    addSwitch (layout, DSLOPE1_ENV2_LOOP, DSLOPE1_ENV2_LOOP_DISPLAYED_NAME, DSLOPE1_ENV2_LOOP_DEF);
    addSwitch (layout, DSLOPE1_ENV2_MODE, DSLOPE1_ENV2_MODE_DISPLAYED_NAME, DSLOPE1_ENV2_MODE_DEF);
    // Tempo sync, beat division and sync mode for each envelope come after both envelopes' main
    // controls rather than beside them.
    addSwitch (layout, DSLOPE1_ENV1_TEMPO_SYNC, DSLOPE1_ENV1_TEMPO_SYNC_DISPLAYED_NAME, DSLOPE1_ENV1_TEMPO_SYNC_DEF);
    addChoice (layout,
               DSLOPE1_ENV1_BEAT_DIVISION,
               DSLOPE1_ENV1_BEAT_DIVISION_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_BEAT_DIVISION_CHOICES),
               DSLOPE1_ENV1_BEAT_DIVISION_DEF);
    addChoice (layout,
               DSLOPE1_ENV1_SYNC_MODE,
               DSLOPE1_ENV1_SYNC_MODE_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_SYNC_MODE_CHOICES),
               DSLOPE1_ENV1_SYNC_MODE_DEF);
    addSwitch (layout, DSLOPE1_ENV2_TEMPO_SYNC, DSLOPE1_ENV2_TEMPO_SYNC_DISPLAYED_NAME, DSLOPE1_ENV2_TEMPO_SYNC_DEF);
    addChoice (layout,
               DSLOPE1_ENV2_BEAT_DIVISION,
               DSLOPE1_ENV2_BEAT_DIVISION_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_BEAT_DIVISION_CHOICES),
               DSLOPE1_ENV2_BEAT_DIVISION_DEF);
    addChoice (layout,
               DSLOPE1_ENV2_SYNC_MODE,
               DSLOPE1_ENV2_SYNC_MODE_DISPLAYED_NAME,
               withoutPlaceholder (DSLOPE1_SYNC_MODE_CHOICES),
               DSLOPE1_ENV2_SYNC_MODE_DEF);
    // Quadrature, the keyboard switches and the retrigger switches follow, and each takes its
    // default from its own _DEF constant.
    addSwitch (layout, DSLOPE1_QUADRATURE, DSLOPE1_QUADRATURE_DISPLAYED_NAME, DSLOPE1_QUADRATURE_DEF);
    addSwitch (layout,
               DSLOPE1_ENV1_KEYBOARD_ENABLED,
               DSLOPE1_ENV1_KEYBOARD_ENABLED_DISPLAYED_NAME,
               DSLOPE1_ENV1_KEYBOARD_ENABLED_DEF);
    addSwitch (layout,
               DSLOPE1_ENV2_KEYBOARD_ENABLED,
               DSLOPE1_ENV2_KEYBOARD_ENABLED_DISPLAYED_NAME,
               DSLOPE1_ENV2_KEYBOARD_ENABLED_DEF);
    addSwitch (layout,
               DSLOPE1_ENV1_RETRIG_TRIGGER,
               DSLOPE1_ENV1_RETRIG_TRIGGER_DISPLAYED_NAME,
               DSLOPE1_ENV1_RETRIG_TRIGGER_DEF);
    addSwitch (layout,
               DSLOPE1_ENV2_RETRIG_TRIGGER,
               DSLOPE1_ENV2_RETRIG_TRIGGER_DISPLAYED_NAME,
               DSLOPE1_ENV2_RETRIG_TRIGGER_DEF);
    addSwitch (
        layout, DSLOPE1_RETRIG_ALL_TRIGGER, DSLOPE1_RETRIG_ALL_TRIGGER_DISPLAYED_NAME, DSLOPE1_RETRIG_ALL_TRIGGER_DEF);
    // Appended last in the whole layout. As a float stepped by 1 on -2..2, it takes the five
    // values -2 to 2.
    addFloat (layout,
              VOICE_OCTAVE_SWITCH,
              VOICE_OCTAVE_SWITCH_DISPLAYED_NAME,
              range (-2.0f, 2.0f, 1.0f),
              static_cast<float> (VOICE_OCTAVE_SWITCH_DEF));
}
} // namespace

// The sections are added in this order, with oscillator shape before the per-voice parameters even
// though the file defines them the other way round. Moving a call moves its whole block of
// parameters within the layout.
juce::AudioProcessorValueTreeState::ParameterLayout VEKParameters::createParameterLayout()
{
    Layout layout;
    appendOscillatorShape (layout);
    appendVoices (layout);
    appendFilters (layout);
    appendAmplifierAndOutput (layout);
    appendOscillators (layout);
    appendLfos (layout);
    appendNoiseField (layout);
    appendMpeAndVoicing (layout);
    appendDualSlope (layout);
    return layout;
}

/*
 * Builds the modulation wiring of one instance. RegisterModulations turns the static table of
 * getModulatableParameters into target ranges and gives each synthesiser voice a wiring record.
 * That record creates the five per-voice modulators, attaches them to the voice and subscribes
 * them to their parameters. Source descriptors with theme colours, display names and list order
 * are built here and passed to the registration steps of the modulation system, together with
 * callbacks that link the UI manager and the preset manager. The subscription lists serve both the
 * listener registration and getModulatorParameterIds, so the two always name the same parameters.
 */
#include "processor/PluginProcessor.h"

#include "gui/lookandfeel/ThemeManager.h"
#include "modulation/DualSlopeModulator.h"
#include "modulation/LFOModulator.h"
#include "modulation/MPEModulator.h"
#include "modulation/ModulationRegistration.h"
#include "modulation/ModulationUIManager.h"
#include "modulation/PerlimModulator.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <array>

namespace
{
using Row = VEKAudioProcessor::ModulatableParam;

// juce::String's plain char-pointer constructor treats the text as ASCII, so any literal
// containing multi-byte characters must go through this UTF-8 wrapper.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// ---- Source descriptors ---------------------------------------------------------------------------------------

// The nineteen source outputs are coloured from the theme's list by one running number:
// MPE 0-6, MLFO1 7-8, MLFO2 9-10, PIM2 11-14, DSLOPE1 15-18.
struct SourceLayout
{
    // Must equal the id the registration passes to registerSource; makeDescriptor finds its layout
    // by this exact string.
    const char* baseId;
    // Running colour index of the source's first output; output n of the source uses firstColour +
    // n.
    int firstColour;
    // Position of the source in the editor's source list.
    int order;
};

// Each firstColour is the previous one plus that source's output count: MPE has 7 outputs, so
// MLFO1 starts at 7; 7 + 2 = 9 for MLFO2, 9 + 2 = 11 for PIM2, and 11 + 4 = 15 for DSLOPE1. If a
// source gains an output, every later entry must shift.
constexpr std::array<SourceLayout, 5> sourceLayouts { {
    { "MPE", 0, 0 },
    { "MLFO1", 7, 1 },
    { "MLFO2", 9, 2 },
    { "PIM2", 11, 3 },
    { "DSLOPE1", 15, 4 },
} };

juce::Colour themeColour (const juce::Array<juce::Colour>& colours, int globalOutput)
{
    // Wraps around a short theme list: with 8 theme colours, DSLOPE1's first output (running
    // number 15) takes colour 15 % 8 = 7. A theme with no colours gives magenta for every output
    // instead of indexing an empty array.
    return colours.isEmpty() ? juce::Colours::magenta : colours[globalOutput % colours.size()];
}

juce::String mpeOutputName (int output)
{
    static const std::array<const char*, 7> names { "Gate Env",   "Note On Vel", "Release Vel", "Pressure",
                                                    "Pitch Bend", "Slide",       "Mod Wheel" };
    // Indices outside the seven known outputs get a generic 1-based name, e.g. output 7 becomes
    // "MPE Output 8".
    if (output >= 0 && output < (int) names.size())
        return names[(size_t) output];
    return "MPE Output " + juce::String (output + 1);
}

juce::String lfoOutputName (const juce::String& name, int output)
{
    // Only the second LFO output (index 1) gets a suffix after the source id; every other index
    // shows the bare id.
    return output == 1 ? name + utf8 (" + \xcf\x86") : name;
}

juce::String noiseFieldOutputName (int output)
{
    static const std::array<juce::String, 4> probes { juce::String (PIM2_PROBE_ALPHA_NAME),
                                                      juce::String (PIM2_PROBE_BETA_NAME),
                                                      juce::String (PIM2_PROBE_GAMMA_NAME),
                                                      juce::String (PIM2_PROBE_OMEGA_NAME) };
    // An index outside the four probes leaves the probe part empty, so the name is the title
    // followed by a trailing space.
    const auto probe = output >= 0 && output < (int) probes.size() ? probes[(size_t) output] : juce::String();
    return juce::String (PIM2_TITLE) + " " + probe;
}

juce::String dualSlopeOutputName (int output)
{
    static const std::array<const char*, 4> names { "DSlope1", "DSlope2", "DSlope Sum", "DSlope Mult" };
    if (output >= 0 && output < (int) names.size())
        return names[(size_t) output];
    // Same 1-based fallback as the MPE names: output 4 becomes "Output 5".
    return "Output " + juce::String (output + 1);
}

// Builds everything the modulation system shows about one source: per-output colours, a display
// name, a name callback per output, the list position, and for MPE a custom output order. The
// getter that supplies the source's buffers is passed through untouched.
ModulationSystem::SourceDescriptor makeDescriptor (const juce::String& baseId,
                                                   int numOutputs,
                                                   ModulationSystem::BufferGetter bufferGetter,
                                                   const juce::Array<juce::Colour>& themeColours)
{
    // No break: a later match would overwrite an earlier one. The base ids in sourceLayouts are
    // distinct, so at most one matches.
    const SourceLayout* layout = nullptr;
    for (const auto& candidate : sourceLayouts)
        if (baseId == candidate.baseId)
            layout = &candidate;
    jassert (layout != nullptr);

    // One colour per output, taken from consecutive running numbers starting at the layout's
    // firstColour.
    std::vector<juce::Colour> outputColours;
    for (int output = 0; output < numOutputs; ++output)
        outputColours.push_back (themeColour (themeColours, layout->firstColour + output));

    // Defaults used when no branch below applies: the id as its own name, the colour of output 0,
    // no output-name callback and an empty display order.
    juce::String displayName = baseId;
    auto colour = themeColour (themeColours, layout->firstColour);
    ModulationSystem::OutputNameGetter outputName;
    std::vector<int> displayOrder;

    if (baseId == "MPE")
    {
        displayName = "MPE Controls";
        // MPE keeps magenta whatever the theme, while its individual outputs still use theme
        // colours 0-6.
        colour = juce::Colours::magenta;
        outputName = mpeOutputName;
        // Gate Env, Mod Wheel and Pitch Bend lead the list.
        displayOrder = { 0, 3, 4, 5, 2, 6, 1 };
    }
    else if (baseId == "MLFO1" || baseId == "MLFO2")
    {
        // baseId is captured by value, because the descriptor, and this callback with it, outlive
        // the caller's string.
        outputName = [baseId] (int output) { return lfoOutputName (baseId, output); };
    }
    else if (baseId == "PIM2")
    {
        displayName = juce::String (PIM2_TITLE);
        outputName = noiseFieldOutputName;
    }
    else if (baseId == "DSLOPE1")
    {
        displayName = DSLOPE1_TITLE;
        outputName = dualSlopeOutputName;
    }

    // The brace list fills the descriptor's fields in declaration order, so this argument order
    // must follow SourceDescriptor exactly.
    return { baseId,
             numOutputs,
             true,
             displayName,
             colour,
             std::move (bufferGetter),
             std::move (outputColours),
             std::move (outputName),
             layout->order,
             std::move (displayOrder) };
}

// ---- Modulator subscriptions ----------------------------------------------------------------------------------

std::vector<juce::String> lfoSubscriptions (bool secondLfo)
{
    // Thirteen ids per LFO. The two lists match entry for entry, so the same position refers to
    // the same setting on either LFO.
    if (!secondLfo)
        return { LFO1_RATE,          LFO1_DEPTH,        LFO1_MORPH,         LFO1_SYMMETRY,   LFO1_SPICES,
                 LFO1_BIPOLAR,       LFO1_OUTPUT_2_PHI, LFO1_DEPTH_2,       LFO1_TEMPO_SYNC, LFO1_KEYBOARD_ENABLED,
                 LFO1_BEAT_DIVISION, LFO1_SYNC_MODE,    LFO1_RETRIG_TRIGGER };

    return { LFO2_RATE,          LFO2_DEPTH,        LFO2_MORPH,         LFO2_SYMMETRY,   LFO2_SPICES,
             LFO2_BIPOLAR,       LFO2_OUTPUT_2_PHI, LFO2_DEPTH_2,       LFO2_TEMPO_SYNC, LFO2_KEYBOARD_ENABLED,
             LFO2_BEAT_DIVISION, LFO2_SYNC_MODE,    LFO2_RETRIG_TRIGGER };
}

// The four probe positions and amounts, the field's motion and shape settings, and the reseed
// trigger: 23 ids in all.
std::vector<juce::String> noiseFieldSubscriptions()
{
    return { PIM2_POS1_X,   PIM2_POS1_Y,   PIM2_POS2_X,   PIM2_POS2_Y,   PIM2_POS3_X, PIM2_POS3_Y,
             PIM2_POS4_X,   PIM2_POS4_Y,   PIM2_AMP1,     PIM2_AMP2,     PIM2_AMP3,   PIM2_AMP4,
             PIM2_BIPOLAR1, PIM2_BIPOLAR2, PIM2_BIPOLAR3, PIM2_BIPOLAR4, PIM2_SPEED,  PIM2_DIR_X,
             PIM2_DIR_Y,    PIM2_SCALE,    PIM2_OCTAVES,  PIM2_CONTRAST, PIM2_RESEED };
}

std::vector<juce::String> mpeSubscriptions()
{
    return { MPE_ENV_ATTACK,  MPE_ENV_RELEASE,  MPE_PRESSURE_SMOOTH,
             MPE_BEND_SMOOTH, MPE_SLIDE_SMOOTH, MPE_MODWHEEL_SMOOTH };
}

std::vector<juce::String> dualSlopeSubscriptions()
{
    return { DSLOPE1_ENV1_ATTACK,
             DSLOPE1_ENV1_HOLD,
             DSLOPE1_ENV1_RELEASE,
             DSLOPE1_ENV1_LEVEL,
             DSLOPE1_ENV1_CURVE,
             DSLOPE1_ENV1_LOOP,
             DSLOPE1_ENV1_MODE,
             DSLOPE1_ENV2_ATTACK,
             DSLOPE1_ENV2_HOLD,
             DSLOPE1_ENV2_RELEASE,
             DSLOPE1_ENV2_LEVEL,
             DSLOPE1_ENV2_CURVE,
             DSLOPE1_ENV2_LOOP,
             DSLOPE1_ENV2_MODE,
             DSLOPE1_QUADRATURE,
             DSLOPE1_ENV1_TEMPO_SYNC,
             DSLOPE1_ENV1_BEAT_DIVISION,
             DSLOPE1_ENV1_SYNC_MODE,
             DSLOPE1_ENV1_KEYBOARD_ENABLED,
             DSLOPE1_ENV2_TEMPO_SYNC,
             DSLOPE1_ENV2_BEAT_DIVISION,
             DSLOPE1_ENV2_SYNC_MODE,
             DSLOPE1_ENV2_KEYBOARD_ENABLED,
             DSLOPE1_ENV1_RETRIG_TRIGGER,
             DSLOPE1_ENV2_RETRIG_TRIGGER,
             DSLOPE1_RETRIG_ALL_TRIGGER };
}

// Registers one listener for every id. A modulator that was never attached (null) is skipped, so a
// voice lacking one simply receives no updates for it.
void subscribe (juce::AudioProcessorValueTreeState& parameters,
                juce::AudioProcessorValueTreeState::Listener* listener,
                const std::vector<juce::String>& ids)
{
    if (listener == nullptr)
        return;

    for (const auto& id : ids)
        parameters.addParameterListener (id, listener);
}

// Maps a base id to its modulator class. An id that none of the four branches knows yields
// nullptr, which the registration has to accept.
std::unique_ptr<ModulationSource> createModulator (const juce::String& baseId, const juce::String& modulatorId)
{
    if (baseId == "MPE")
        return std::make_unique<MPEModulator> (modulatorId);
    if (baseId == "MLFO1" || baseId == "MLFO2")
        return std::make_unique<LFOModulator> (modulatorId);
    if (baseId == "PIM2")
        return std::make_unique<PerlimModulator> (modulatorId);
    if (baseId == "DSLOPE1")
        return std::make_unique<DualSlopeModulator> (modulatorId);
    return nullptr;
}

// ---- Targets --------------------------------------------------------------------------------------------------

juce::NormalisableRange<float> targetRange (const Row& row, const juce::RangedAudioParameter& parameter)
{
    // The parameter's own range is the default, so any modulation depth is applied across the full
    // span the parameter itself allows. The row's min and max are not used here.
    auto range = parameter.getNormalisableRange();
    // A zero override counts as "not set". An override of exactly 0.0 therefore cannot be
    // expressed and falls back to the parameter's bound.
    if (row.rangeStartOverride == 0.0f && row.rangeEndOverride == 0.0f)
        return range;

    // Each end can be overridden alone. For a parameter ranging 20..20000 with only
    // rangeEndOverride = 5000, the result is 20..5000 with the same interval and skew.
    const auto start = row.rangeStartOverride != 0.0f ? row.rangeStartOverride : range.start;
    const auto end = row.rangeEndOverride != 0.0f ? row.rangeEndOverride : range.end;
    // An overridden range is a plain range: the parameter's own mapping no longer fits it.
    return { start, end, range.interval, range.skew, range.symmetricSkew };
}
} // namespace

// Reuses the same lists that drive subscribe, so the ids reported for a modulator and the ids it
// listens to cannot drift apart.
std::vector<juce::String> VEKAudioProcessor::getModulatorParameterIds (const juce::String& baseId)
{
    if (baseId == "MLFO1" || baseId == "MLFO2")
        return lfoSubscriptions (baseId == "MLFO2");
    if (baseId == "PIM2")
        return noiseFieldSubscriptions();
    if (baseId == "MPE")
        return mpeSubscriptions();
    if (baseId == "DSLOPE1")
        return dualSlopeSubscriptions();
    return {};
}

// ---- The table ------------------------------------------------------------------------------------------------

std::vector<VEKAudioProcessor::ModulatableParam> VEKAudioProcessor::getModulatableParameters() const
{
    // The position of a row is its target index, so inserting or reordering rows shifts the index
    // of every later target. The module tag groups rows by the voice section they belong to.
    return {
        // ladder
        { LADDER_FREQ, "ladder", "Filter Cutoff", 40.0f, 16000.0f },
        { LADDER_RES, "ladder", "Filter Resonance", 0.0f, 1.0f },
        { LADDER_DRIVE, "ladder", "Filter Drive", 0.0f, 10.0f },
        { LADDER_KEYTRACK, "ladder", "Filter Keytrack", 0.0f, 2.0f },
        { CONTOUR_AMOUNT, "ladder", "Contour Amount", -1.0f, 1.0f },
        { CONTOUR_ATTACK, "ladder", "Contour Attack", 0.001f, 20.0f },
        { CONTOUR_DECAY, "ladder", "Contour Decay", 0.001f, 20.0f },
        { CONTOUR_SUSTAIN, "ladder", "Contour Sustain", 0.0f, 1.0f },
        // xpander
        { XPANDER_FREQ, "xpander", "Xpander Filter Cutoff", 20.0f, 20000.0f },
        { XPANDER_RES, "xpander", "Xpander Filter Resonance", 0.0f, 1.0f },
        { XPANDER_DRIVE, "xpander", "Xpander Filter Drive", 1.0f, 10.0f },
        { XPANDER_KEYTRACK, "xpander", "Xpander Filter Keytrack", 0.0f, 2.0f },
        { XPANDER_MODE, "xpander", "Xpander Filter Mode", 0.0f, 255.0f },
        { XPANDER_FREQ_L_OFFSET, "xpander", "Xpander Filter L Freq Offset", -5.0f, 5.0f },
        { XPANDER_FREQ_R_OFFSET, "xpander", "Xpander Filter R Freq Offset", -5.0f, 5.0f },
        { XPANDER_RES_L_OFFSET, "xpander", "Xpander Filter L Res Offset", -1.0f, 1.0f },
        { XPANDER_RES_R_OFFSET, "xpander", "Xpander Filter R Res Offset", -1.0f, 1.0f },
        // westcoast
        { WESTCOAST_DRIVE, "westcoast", "West Coast Drive", 0.0f, 10.0f },
        { WESTCOAST_SYMMETRY, "westcoast", "West Coast Symmetry", -1.0f, 1.0f },
        { WESTCOAST_CONTROL, "westcoast", "West Coast Control", 0.0f, 1.0f },
        { WESTCOAST_VACTROL_PROFILE, "westcoast", "West Coast Vactrol Profile", 0.0f, 4.0f },
        { WESTCOAST_SPAN, "westcoast", "West Coast Span", 0.5f, 6.0f },
        // polyvoks
        { POLYVOKS_FREQ, "polyvoks", "Polyvoks Cutoff", 20.0f, 20000.0f },
        { POLYVOKS_RES, "polyvoks", "Polyvoks Resonance", 0.0f, 1.0f },
        { POLYVOKS_CHAOS, "polyvoks", "Polyvoks Chaos", 0.0f, 1.0f },
        { POLYVOKS_DRIVE, "polyvoks", "Polyvoks Drive", 0.0f, 10.0f },
        { POLYVOKS_KEYTRACK, "polyvoks", "Polyvoks Keytrack", 0.0f, 2.0f },
        // vca
        { ADSR_ATTACK, "vca", "VCA Attack", 0.001f, 20.0f },
        { ADSR_DECAY, "vca", "VCA Decay", 0.001f, 20.0f },
        { ADSR_SUSTAIN, "vca", "VCA Sustain", 0.0f, 1.0f },
        { ADSR_RELEASE, "vca", "VCA Release", 0.001f, 20.0f },
        { VCA_AMOUNT, "vca", "VCA Amount", 0.0f, 1.0f },
        { VCA_VEL_AMOUNT, "vca", "VCA Velocity", 0.0f, 1.0f },
        { ADSR_AMOUNT, "vca", "VCA Envelope Amount", -1.0f, 1.0f },
        { ENVELOPE_CURVES, "vca", "Envelope Curves", -1.0f, 1.0f },
        // vek
        { VEKSC_CLIP, "vek", "VEK Clip", 0.0f, 100.0f },
        { VEKSC_BITDEPTH, "vek", "VEK Bit Depth", 1.0f, 24.0f },
        { VEKSC_DOWNSAMPLE, "vek", "VEK Downsample", 0.0f, 1.0f },
        { VEKSC_IP, "vek", "VEK IP", 0.0f, 1.0f },
        { VEKSC_IM, "vek", "VEK IM", 0.0f, 1.0f },
        { VEKSC_JP, "vek", "VEK JP", 0.0f, 1.0f },
        { VEKSC_JM, "vek", "VEK JM", 0.0f, 1.0f },
        { VEKSC_KP, "vek", "VEK KP", 0.0f, 1.0f },
        { VEKSC_KM, "vek", "VEK KM", 0.0f, 1.0f },
        { VEKSC_FREQ, "vek", "VEK Frequency", 25.0f, 2000.0f },
        // vps
        { VPS_D_VAL, "vps", "VPS U Value", 0.0f, 1.0f },
        { VPS_V_VAL, "vps", "VPS V Value", 0.0f, 10.0f },
        { VPS_SPREAD, "vps", "VPS Spread", 0.0f, 1.0f },
        { VPS_SPREAD_INTENSITY, "vps", "VPS Mix", 0.0f, 1.0f },
        { VPS_SIZE, "vps", "VPS Size", 0.0f, 1.0f },
        { VPS_FREQ, "vps", "VPS Tuning", 25.0f, 2000.0f },
        { VPS_MOD_D, "vps", "VPS U Modulation", 0.0f, 1.0f },
        { VPS_MOD_V, "vps", "VPS V Modulation", 0.0f, 1.0f },
        { VPS_SUB_MODE, "vps", "VPS Sub Mode", 0.0f, 8.0f },
        // noise
        { NOISE_LEVEL, "noise", "Noise Level", 0.0f, 1.0f },
        // output
        { OUT_DRIVE, "output", "Voice Drive", -100.0f, 16.0f },
        { OUT_BALANCE, "output", "Voice Balance", -1.0f, 1.0f },
        // voice
        { PORTAMENTO_TIME, "voice", "Portamento Time", 0.0f, 2.0f },
        { VOICE_OCTAVE_SWITCH, "voice", "Voice Octave Switch", -2.0f, 2.0f },
        // lissajou
        { LISSAJOU_FREQ, "lissajou", "Lissajous Frequency", 1.0f, 2000.0f },
        { LISSAJOU_RATIO, "lissajou", "Lissajous Ratio", 0.05f, 20.0f },
        { LISSAJOU_PHASE, "lissajou", "Lissajous Phase", 0.0f, 1.0f },
        { LISSAJOU_KEYTRACK, "lissajou", "Lissajous Keytrack", 0.0f, 2.0f },
        // lfo
        { LFO1_RATE, "lfo", "LFO1 Rate", 0.01f, 20.0f },
        { LFO1_DEPTH, "lfo", "LFO1 Depth", -1.0f, 1.0f },
        { LFO1_MORPH, "lfo", "LFO1 Morph", 0.0f, 2.0f },
        { LFO1_SYMMETRY, "lfo", "LFO1 Symmetry", 0.001f, 0.999f },
        { LFO1_SPICES, "lfo", "LFO1 Spices", 0.0f, 1.0f },
        { LFO1_OUTPUT_2_PHI, "lfo", "LFO1 Phase Offset", -180.0f, 180.0f },
        { LFO1_DEPTH_2, "lfo", "LFO1 Depth 2", -1.0f, 1.0f },
        { LFO2_RATE, "lfo", "LFO2 Rate", 0.01f, 20.0f },
        { LFO2_DEPTH, "lfo", "LFO2 Depth", -1.0f, 1.0f },
        { LFO2_MORPH, "lfo", "LFO2 Morph", 0.0f, 2.0f },
        { LFO2_SYMMETRY, "lfo", "LFO2 Symmetry", 0.001f, 0.999f },
        { LFO2_SPICES, "lfo", "LFO2 Spices", 0.0f, 1.0f },
        { LFO2_OUTPUT_2_PHI, "lfo", "LFO2 Phase Offset", -180.0f, 180.0f },
        { LFO2_DEPTH_2, "lfo", "LFO2 Depth 2", -1.0f, 1.0f },
        // pim2
        { PIM2_SPEED, "pim2", utf8 ("PIM\xc2\xb2 Speed"), 1.0f, 20.0f },
        { PIM2_SCALE, "pim2", utf8 ("PIM\xc2\xb2 Scale"), 0.1f, 10.0f },
        { PIM2_CONTRAST, "pim2", utf8 ("PIM\xc2\xb2 Contrast"), 0.0f, 10.0f },
        { PIM2_OCTAVES, "pim2", utf8 ("PIM\xc2\xb2 Octaves"), 1.0f, 3.0f },
        { PIM2_DIR_X, "pim2", utf8 ("PIM\xc2\xb2 Direction X"), -1.0f, 1.0f },
        { PIM2_DIR_Y, "pim2", utf8 ("PIM\xc2\xb2 Direction Y"), -1.0f, 1.0f },
        { PIM2_POS1_X, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb1 X"), 0.0f, 1.0f },
        { PIM2_POS1_Y, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb1 Y"), 0.0f, 1.0f },
        { PIM2_POS2_X, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb2 X"), 0.0f, 1.0f },
        { PIM2_POS2_Y, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb2 Y"), 0.0f, 1.0f },
        { PIM2_POS3_X, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb3 X"), 0.0f, 1.0f },
        { PIM2_POS3_Y, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb3 Y"), 0.0f, 1.0f },
        { PIM2_POS4_X, "pim2", utf8 ("PIM\xc2\xb2 \xcf\x89 X"), 0.0f, 1.0f },
        { PIM2_POS4_Y, "pim2", utf8 ("PIM\xc2\xb2 \xcf\x89 Y"), 0.0f, 1.0f },
        { PIM2_AMP1, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb1 Amount"), -1.0f, 1.0f },
        { PIM2_AMP2, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb2 Amount"), -1.0f, 1.0f },
        { PIM2_AMP3, "pim2", utf8 ("PIM\xc2\xb2 \xce\xb3 Amount"), -1.0f, 1.0f },
        { PIM2_AMP4, "pim2", utf8 ("PIM\xc2\xb2 \xcf\x89 Amount"), -1.0f, 1.0f },
        // dslope
        { DSLOPE1_ENV1_ATTACK, "dslope", "DSlope1 Env1 Attack", 0.001f, 20.0f },
        { DSLOPE1_ENV1_HOLD, "dslope", "DSlope1 Env1 Hold", 0.0f, 20.0f },
        { DSLOPE1_ENV1_RELEASE, "dslope", "DSlope1 Env1 Release", 0.001f, 20.0f },
        { DSLOPE1_ENV1_LEVEL, "dslope", "DSlope1 Env1 Level", -1.0f, 1.0f },
        { DSLOPE1_ENV1_CURVE, "dslope", "DSlope1 Env1 Curve", -1.0f, 1.0f },
        { DSLOPE1_ENV2_ATTACK, "dslope", "DSlope1 Env2 Attack", 0.001f, 20.0f },
        { DSLOPE1_ENV2_HOLD, "dslope", "DSlope1 Env2 Hold", 0.0f, 20.0f },
        { DSLOPE1_ENV2_RELEASE, "dslope", "DSlope1 Env2 Release", 0.001f, 20.0f },
        { DSLOPE1_ENV2_LEVEL, "dslope", "DSlope1 Env2 Level", -1.0f, 1.0f },
        { DSLOPE1_ENV2_CURVE, "dslope", "DSlope1 Env2 Curve", -1.0f, 1.0f },
        // mpe
        { MPE_ENV_ATTACK, "mpe", "MPE Gate Attack", 0.001f, 5.0f },
        { MPE_ENV_RELEASE, "mpe", "MPE Gate Release", 0.001f, 5.0f },
        { MPE_PRESSURE_SMOOTH, "mpe", "MPE Pressure Smoothing", 0.0f, 1.0f },
        { MPE_BEND_SMOOTH, "mpe", "MPE Bend Smoothing", 0.0f, 1.0f },
        { MPE_SLIDE_SMOOTH, "mpe", "MPE Slide Smoothing", 0.0f, 1.0f },
        { MPE_MODWHEEL_SMOOTH, "mpe", "MPE ModWheel Smoothing", 0.0f, 1.0f },
    };
}

// ---- Registration ---------------------------------------------------------------------------------------------

void VEKAudioProcessor::RegisterModulations()
{
    // Without a modulation system there is nothing to register into, and the voices are left
    // unwired.
    if (modulationSystem == nullptr)
        return;

    // Touches the shared services before the theme manager is queried; the returned object is not
    // used here.
    VEKSingleton::get();
    // Copied once. The registerSource step captures this local by reference, so that step may only
    // run while this function is still executing.
    const auto themeColours = ThemeManager::getInstance().getCurrentTheme().modulationOutputColors;

    // Rows marked not modulatable are skipped, and rows whose id names no parameter in the tree
    // are dropped without a warning. Targets keep the table's order, minus whatever is skipped.
    std::vector<modulation_registration::TargetDefinition> targets;
    for (const auto& row : getModulatableParameters())
    {
        if (!row.modulatable)
            continue;
        if (const auto* parameter = parameters.getParameter (row.id))
            targets.push_back ({ row.id, targetRange (row, *parameter) });
    }

    // One wiring per voice slot. A null voice simply gets no wiring, so the number of wirings can
    // be smaller than getNumVoices.
    std::vector<modulation_registration::VoiceWiring> wirings;
    for (int position = 0; position < synth.getNumVoices(); ++position)
    {
        VEKVoice* voice = nullptr;
        {
            // The voice lock is held only to fetch the pointer. Wiring and preparation then run
            // without it, so the audio thread is never blocked behind them.
            const juce::ScopedLock lock (synth.getVoicesLock());
            voice = synth.getVoice (position);
        }
        if (voice == nullptr)
            continue;

        // The wiring uses the voice's own index rather than its slot position, because the two can
        // differ.
        modulation_registration::VoiceWiring wiring;
        wiring.voiceIndex = voice->getVoiceIndex();
        wiring.modules = voice->getModulatableModules();
        // The third argument of the creator is ignored: a modulator depends only on its base id
        // and its modulator id.
        wiring.createModulator = [] (const juce::String& baseId, const juce::String& modulatorId, int)
        { return createModulator (baseId, modulatorId); };
        // The voice pointer is captured raw, which assumes the synthesiser keeps the same voice
        // object for as long as the registration can call back.
        wiring.modulatorAdded = [this, voice] (const juce::String& baseId, ModulationSource& modulator)
        {
            // Every modulator is attached as it arrives, but parameter subscription waits until
            // the whole set exists.
            voice->attachModulator (baseId, modulator);

            // Subscriptions follow once the last of the five modulators is in place.
            if (baseId != modulation_registration::perVoiceModulators.back().baseId)
                return;

            // By now all five modulator pointers on the voice are set, so each one subscribes to
            // its own parameter list exactly once per voice.
            subscribe (parameters, voice->lfo1, lfoSubscriptions (false));
            subscribe (parameters, voice->lfo2, lfoSubscriptions (true));
            subscribe (parameters, voice->noiseField, noiseFieldSubscriptions());
            subscribe (parameters, voice->mpeModulator, mpeSubscriptions());
            subscribe (parameters, voice->dualSlope, dualSlopeSubscriptions());

            // The first voice's oscillator is the one the editor shows until a note moves the focus.
            if (voice->getVoiceIndex() == 0)
            {
                // Only voice 0 gets focus here. The focused-voice index stored in the shared data
                // is set with release ordering, so a reader using acquire sees the focus already
                // applied.
                if (auto* oscillator = voice->getCurrentOsc())
                    oscillator->setFocus (true);
                if (voice->getSharedData() != nullptr)
                    voice->getSharedData()->focusedVoice.store (0, std::memory_order_release);
            }
        };
        wirings.push_back (std::move (wiring));
    }

    // The raw system pointer stays valid for these steps because the modulation system outlives
    // the registration call.
    auto* system = modulationSystem.get();
    modulation_registration::Steps steps;
    steps.registerSource = [system, &themeColours] (
                               const juce::String& baseId, int numOutputs, modulation_registration::BufferGetter getter)
    { system->registerSource (makeDescriptor (baseId, numOutputs, std::move (getter), themeColours)); };
    steps.addVoiceContext = [system] (std::unique_ptr<VoiceModulationContext> context)
    { return system->addVoiceContext (std::move (context)); };
    // The UI manager is optional; without one, both attaching and refreshing the source list do
    // nothing.
    steps.attachUiManager = [this, system]
    {
        if (sharedData.uiManager != nullptr)
            sharedData.uiManager->attach (system, &sharedData);
    };
    // Hands the shared data to the system, so its buffers and the editor feed can reach each
    // other.
    steps.initialise = [this, system] { system->initialize (&sharedData); };
    steps.refreshAvailableSources = [this]
    {
        if (sharedData.uiManager != nullptr)
            sharedData.uiManager->refreshAvailableSources();
    };
    // The matrix-change hook is installed only when a preset manager exists. It ignores the index
    // it receives and merely raises checkPending, leaving the preset manager to act on it later.
    if (auto* presets = presetManager.get())
        steps.matrixChangeCallback = [presets] (int)
        { return std::function<void()> ([presets] { presets->checkPending.store (true); }); };

    // Runs the registration with the targets, wirings and steps built above, all of which are
    // local to this call.
    modulation_registration::registerModulations (targets, wirings, &sharedData, steps);
}

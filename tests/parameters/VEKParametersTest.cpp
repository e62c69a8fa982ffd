/*
 * Checks the synthesiser's parameter layout as VEKParameters::createParameterLayout builds it
 * inside a juce::AudioProcessorValueTreeState on a NullProcessor. A hand-written table,
 * globalRows, is expanded by expectedLayout into the exact host order and compared row by row for
 * identifier, name, class, range and default. Further tests count the classes, check automation
 * and lock flags, skew centres and choice items, compare the Xpander modes with the shared filter
 * bank and with a user bank file, and build two trees to show the layout is the same each time.
 * Kind and kindOf map each parameter to its concrete class so a row can name the one expected.
 */
#include "parameters/VEKParameters.h"
#include "parameters/LockableParameters.h"
#include "parameters/NonAutomatableParameters.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>
#include "support/NullProcessor.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
using ParameterHost = vektest::NullProcessor;

// A processor with the synthesiser's parameter tree, built the way the plug-in builds it.
struct ParameterTree
{
    ParameterHost host;
    // Declared after host because members are built in order and the state adds its parameters to
    // host as it is constructed.
    juce::AudioProcessorValueTreeState state { host, nullptr, "PARAMETERS", VEKParameters::createParameterLayout() };

    // The host's flat list, in the order the layout added the parameters, which is the order
    // expectedLayout returns.
    const juce::Array<juce::AudioProcessorParameter*>& parameters() const { return host.getParameters(); }

    juce::RangedAudioParameter& operator[] (const juce::String& identifier) const
    {
        auto* parameter = state.getParameter (identifier);
        // Throws rather than returning null, so a misspelt identifier fails the test at once with
        // its name.
        if (parameter == nullptr)
            throw std::runtime_error (("no parameter " + identifier).toStdString());
        return *parameter;
    }
};

juce::String identifierOf (const juce::AudioProcessorParameter* parameter)
{
    // Reads the identifier through juce::AudioProcessorParameterWithID, the base class that
    // carries it.
    return dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
}

enum class Kind
{
    lockableFloat,
    lockableChoice,
    lockableSwitch,
    nonAutomatableFloat,
    nonAutomatableSwitch,
    plainSwitch
};

Kind kindOf (const juce::AudioProcessorParameter* parameter)
{
    // The lockable and non-automatable classes are tried before juce::AudioParameterBool, so one
    // that derives from it still gets its own kind.
    if (dynamic_cast<const LockableFloatParameter*> (parameter) != nullptr)
        return Kind::lockableFloat;
    if (dynamic_cast<const LockableAudioParameterChoice*> (parameter) != nullptr)
        return Kind::lockableChoice;
    if (dynamic_cast<const LockableAudioParameterBool*> (parameter) != nullptr)
        return Kind::lockableSwitch;
    if (dynamic_cast<const NonAutomatableFloatParameter*> (parameter) != nullptr)
        return Kind::nonAutomatableFloat;
    if (dynamic_cast<const NonAutomatableBoolParameter*> (parameter) != nullptr)
        return Kind::nonAutomatableSwitch;
    if (dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr)
        return Kind::plainSwitch;
    // Any other class throws, so an unexpected class fails the test rather than being counted.
    throw std::runtime_error ("unexpected parameter class");
}

// One row of the layout. Range fields apply to floats only; the default is in plain units, an item index
// for a choice and 1 or 0 for a switch.
struct Row
{
    std::string identifier;
    Kind kind;
    std::string name; // UTF-8
    // start, end, interval and skew are compared only for float kinds; other rows carry zeros and
    // a skew of 1.
    float start;
    float end;
    float interval;
    float skew;
    float defaultValue;
};

// Every row except the per-voice block, in the host's order: the voices' 40 rows follow the first 12.
const std::vector<Row> globalRows {
    { "VEKSC_IP_", Kind::lockableFloat, "IP-y1", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VEKSC_IM_", Kind::lockableFloat, "IM-x1", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VEKSC_JP_", Kind::lockableFloat, "JP-y2", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VEKSC_JM_", Kind::lockableFloat, "JM-x2", 0.0f, 1.0f, 0.001f, 1.0f, 0.01f },
    { "VEKSC_KP_", Kind::lockableFloat, "KP-y3", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f },
    { "VEKSC_KM_", Kind::lockableFloat, "KM-x3", 0.0f, 1.0f, 0.001f, 1.0f, 0.1f },
    { "VEKSC_CLIP_", Kind::lockableFloat, "アヒル", 0.0f, 100.0f, 0.01f, 1.0f, 1.0f },
    { "VEKSC_BITDEPTH_", Kind::lockableFloat, "ビットクラッシャー", 1.0f, 24.0f, 0.01f, 0.4f, 24.0f },
    { "VEKSC_DOWNSAMPLE_", Kind::lockableFloat, "ダウンサンプル", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f },
    { "VEKSC_RETRIG_MODE_", Kind::lockableChoice, "再トリガー", 0.0f, 0.0f, 0.0f, 1.0f, 2.0f },
    { "VEKSC_BUCKET", Kind::lockableChoice, "バケツ", 0.0f, 0.0f, 0.0f, 1.0f, 2.0f },
    { "VEKSC_FREQ", Kind::lockableFloat, "周波数", 25.0f, 2000.0f, 0.01f, 0.3017624f, 440.0f },
    { "LADDER_ENABLED", Kind::lockableSwitch, "Filter Active", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "LADDER_FREQ", Kind::lockableFloat, "Cutoff", 40.0f, 16000.0f, 0.01f, 0.22767024f, 10000.0f },
    { "LADDER_DRIVE", Kind::lockableFloat, "Drive", 0.0f, 10.0f, 0.01f, 0.5f, 1.0f },
    { "LADDER_RES", Kind::lockableFloat, "Emphasis", 0.0f, 1.0f, 0.001f, 1.0f, 0.05f },
    { "LADDER_KEYTRACK", Kind::lockableFloat, "Tracking", 0.0f, 2.0f, 0.005f, 1.0f, 0.0f },
    { "CONTOUR_AMOUNT", Kind::lockableFloat, "Amount of\nContour", -1.0f, 1.0f, 0.0002f, 0.21997309f, 0.0f },
    { "CONTOUR_ADSR_ATTACK", Kind::lockableFloat, "Attack", 0.001f, 20.0f, 0.001f, 0.37f, 0.2f },
    { "CONTOUR_ADSR_DECAY", Kind::lockableFloat, "Decay", 0.001f, 20.0f, 0.001f, 0.37f, 0.5f },
    { "CONTOUR_ADSR_SUSTAIN", Kind::lockableFloat, "Sustain", 0.0f, 1.0f, 0.005f, 1.0f, 0.0f },
    { "XPANDER_ENABLED", Kind::lockableSwitch, "Xpander Filter Active", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "XPANDER_FREQ", Kind::lockableFloat, "Cutoff", 20.0f, 20000.0f, 0.01f, 0.19889383f, 1000.0f },
    { "XPANDER_RES", Kind::lockableFloat, "Resonance", 0.0f, 1.0f, 0.001f, 1.0f, 0.1f },
    { "XPANDER_DRIVE", Kind::lockableFloat, "Drive", 1.0f, 10.0f, 0.01f, 1.0f, 1.0f },
    { "XPANDER_KEYTRACK", Kind::lockableFloat, "Tracking", 0.0f, 2.0f, 0.005f, 1.0f, 0.0f },
    { "XPANDER_MODE", Kind::lockableChoice, "Mode", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "XPANDER_FREQ_L_OFFSET", Kind::lockableFloat, "L Freq Offset", -5.0f, 5.0f, 0.1f, 1.0f, 0.0f },
    { "XPANDER_FREQ_R_OFFSET", Kind::lockableFloat, "R Freq Offset", -5.0f, 5.0f, 0.1f, 1.0f, 0.0f },
    { "XPANDER_RES_L_OFFSET", Kind::lockableFloat, "L Res Offset", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "XPANDER_RES_R_OFFSET", Kind::lockableFloat, "R Res Offset", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "WESTCOAST_ENABLED", Kind::lockableSwitch, "West Coast Filter Active", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "WESTCOAST_DRIVE", Kind::lockableFloat, "Fold", 0.0f, 10.0f, 0.01f, 1.0f, 1.0f },
    { "WESTCOAST_SYMMETRY", Kind::lockableFloat, "Symmetry", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "WESTCOAST_LPG_MODE", Kind::lockableChoice, "LPG Mode", 0.0f, 0.0f, 0.0f, 1.0f, 2.0f },
    { "WESTCOAST_CONTROL", Kind::lockableFloat, "Control", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { "WESTCOAST_VACTROL_PROFILE", Kind::lockableFloat, "Vactrol", 0.0f, 4.0f, 1.0f, 1.0f, 1.0f },
    { "WESTCOAST_SPAN", Kind::lockableFloat, "Span", 0.5f, 6.0f, 0.01f, 1.0f, 5.0f },
    { "WESTCOAST_KEYBOARD_STRIKE", Kind::lockableChoice, "Key Strike", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "WESTCOAST_LPG_POLES", Kind::lockableChoice, "Poles", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "WESTCOAST_MIRROR", Kind::lockableSwitch, "Mirror", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "WESTCOAST_WAVEFOLDER_TONE", Kind::lockableChoice, "Tone", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "POLYVOKS_FREQ", Kind::lockableFloat, "Cutoff", 20.0f, 20000.0f, 0.01f, 0.19889383f, 1000.0f },
    { "POLYVOKS_RES", Kind::lockableFloat, "Resonance", 0.0f, 1.0f, 0.01f, 1.0f, 0.1f },
    { "POLYVOKS_CHAOS", Kind::lockableFloat, "Chaos", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "POLYVOKS_DRIVE", Kind::lockableFloat, "Drive", 0.0f, 10.0f, 0.01f, 1.0f, 1.0f },
    { "POLYVOKS_MODE", Kind::lockableChoice, "Mode", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "POLYVOKS_KEYTRACK", Kind::lockableFloat, "Key Track", 0.0f, 2.0f, 0.01f, 1.0f, 0.0f },
    { "FILTER_TYPE", Kind::lockableChoice, "Filter Type", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "ENVELOPE_CURVES", Kind::lockableFloat, "Env Curve", -1.0f, 1.0f, 0.005f, 1.0f, 0.8f },
    { "ADSR_AMOUNT", Kind::lockableFloat, "Env Amount", -1.0f, 1.0f, 0.005f, 1.0f, 0.0f },
    { "ADSR_ATTACK", Kind::lockableFloat, "Attack", 0.001f, 20.0f, 0.001f, 0.37f, 0.2f },
    { "ADSR_DECAY", Kind::lockableFloat, "Decay", 0.001f, 20.0f, 0.001f, 0.37f, 0.5f },
    { "ADSR_SUSTAIN", Kind::lockableFloat, "Sustain", 0.0f, 1.0f, 0.005f, 1.0f, 0.0f },
    { "ADSR_RELEASE", Kind::lockableFloat, "Release", 0.001f, 20.0f, 0.001f, 0.37f, 0.5f },
    { "VCA_AMOUNT", Kind::lockableFloat, "VCA Offset", 0.0f, 1.0f, 0.005f, 1.0f, 1.0f },
    { "VCA_VEL_AMOUNT", Kind::lockableFloat, "Vel Amount", 0.0f, 1.0f, 0.005f, 1.0f, 0.0f },
    { "OUT_DRIVE", Kind::lockableFloat, "Drive", -100.0f, 16.0f, 0.01f, 1.0f, -12.0f },
    { "OUT_MAIN_LEVEL", Kind::lockableFloat, "Level", -100.0f, 16.0f, 0.01f, 1.0f, 0.0f },
    { "OUT_BALANCE", Kind::lockableFloat, "Balance", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "OUT_SOFT_CLIP", Kind::lockableSwitch, "Soft Clip", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "VOICES_SHUFFLE", Kind::nonAutomatableSwitch, "Voices Shuffle", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "OSC_TYPE_", Kind::lockableChoice, "Oscillator Type", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "VPS_FREQ", Kind::lockableFloat, "Tuning", 25.0f, 2000.0f, 0.01f, 0.3017624f, 440.0f },
    { "VPS_SPREAD_", Kind::lockableFloat, "Spread", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VPS_MIX_", Kind::lockableFloat, "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VPS_SIZE_", Kind::lockableFloat, "Size", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VPS_D_VALUE_", Kind::lockableFloat, "U", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f },
    { "VPS_V_VALUE_", Kind::lockableFloat, "V", 0.0f, 10.0f, 0.001f, 1.0f, 0.5f },
    { "VPS_RETRIG_MODE_", Kind::lockableChoice, "Retrig", 0.0f, 0.0f, 0.0f, 1.0f, 2.0f },
    { "VPS_AA_ENABLED_", Kind::lockableSwitch, "AA", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "VPS_MOD_V_", Kind::lockableFloat, "Mod V", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VPS_MOD_D_", Kind::lockableFloat, "Mod U", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "VPS_SUB_MODE_", Kind::lockableFloat, "Sub Mode", 0.0f, 8.0f, 1.0f, 1.0f, 0.0f },
    { "NOISE_LEVEL_", Kind::lockableFloat, "Level", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f },
    { "LISSAJOU_FREQ_", Kind::lockableFloat, "φ", 1.0f, 2000.0f, 0.01f, 0.18133035f, 440.0f },
    { "LISSAJOU_RATIO_", Kind::lockableFloat, "ρ", 0.05f, 20.0f, 0.001f, 0.22767024f, 1.0f },
    { "LISSAJOU_PHASE_", Kind::lockableFloat, "δ", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "LISSAJOU_KEYTRACK_", Kind::lockableFloat, "Tracking", 0.0f, 2.0f, 0.001f, 1.0f, 0.0f },
    { "LISSAJOU_RETRIG_", Kind::lockableSwitch, "Retrig", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LISSAJOU_LFO_", Kind::lockableSwitch, "LFO", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "LFO1_RATE", Kind::lockableFloat, "Rate", 0.01f, 20.0f, 0.01f, 0.18133035f, 2.0f },
    { "LFO1_DEPTH", Kind::lockableFloat, "Depth", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "LFO1_MORPH", Kind::lockableFloat, "Morph", 0.0f, 2.0f, 0.01f, 1.0f, 1.0f },
    { "LFO1_SYMMETRY", Kind::lockableFloat, "Symmetry", 0.001f, 0.999f, 0.001f, 1.0f, 0.5f },
    { "LFO1_SPICES", Kind::lockableFloat, "Spices", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "LFO1_BIPOLAR", Kind::lockableSwitch, "Bipolar", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "LFO1_OUTPUT_2_PHI", Kind::lockableFloat, "Output 2 φ", -180.0f, 180.0f, 0.1f, 1.0f, 90.0f },
    { "LFO1_DEPTH_2", Kind::lockableFloat, "Depth + φ", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "LFO1_TEMPO_SYNC", Kind::lockableSwitch, "LFO1 Tempo Sync", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LFO1_KEYBOARD_ENABLED", Kind::lockableSwitch, "LFO1 Kbd Trigger", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LFO1_BEAT_DIVISION", Kind::lockableChoice, "LFO1 Beat Division", 0.0f, 0.0f, 0.0f, 1.0f, 6.0f },
    { "LFO1_SYNC_MODE", Kind::lockableChoice, "LFO1 Sync Mode", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LFO2_RATE", Kind::lockableFloat, "Rate", 0.01f, 20.0f, 0.01f, 0.18133035f, 2.0f },
    { "LFO2_DEPTH", Kind::lockableFloat, "Depth", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "LFO2_MORPH", Kind::lockableFloat, "Morph", 0.0f, 2.0f, 0.01f, 1.0f, 1.0f },
    { "LFO2_SYMMETRY", Kind::lockableFloat, "Symmetry", 0.001f, 0.999f, 0.001f, 1.0f, 0.5f },
    { "LFO2_SPICES", Kind::lockableFloat, "Spices", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "LFO2_BIPOLAR", Kind::lockableSwitch, "Bipolar", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "LFO2_OUTPUT_2_PHI", Kind::lockableFloat, "Output 2 φ", -180.0f, 180.0f, 0.1f, 1.0f, 90.0f },
    { "LFO2_DEPTH_2", Kind::lockableFloat, "Depth + φ", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "LFO2_TEMPO_SYNC", Kind::lockableSwitch, "LFO2 Tempo Sync", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LFO2_KEYBOARD_ENABLED", Kind::lockableSwitch, "LFO2 Kbd Trigger", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LFO2_BEAT_DIVISION", Kind::lockableChoice, "LFO2 Beat Division", 0.0f, 0.0f, 0.0f, 1.0f, 6.0f },
    { "LFO2_SYNC_MODE", Kind::lockableChoice, "LFO2 Sync Mode", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LFO1_RETRIG_TRIGGER", Kind::lockableSwitch, "LFO1 Retrigger", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "LFO2_RETRIG_TRIGGER", Kind::lockableSwitch, "LFO2 Retrigger", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "PIM2_POS1_X", Kind::lockableFloat, "Pos1 X", 0.0f, 1.0f, 0.001f, 1.0f, 0.25f },
    { "PIM2_POS1_Y", Kind::lockableFloat, "Pos1 Y", 0.0f, 1.0f, 0.001f, 1.0f, 0.25f },
    { "PIM2_POS2_X", Kind::lockableFloat, "Pos2 X", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f },
    { "PIM2_POS2_Y", Kind::lockableFloat, "Pos2 Y", 0.0f, 1.0f, 0.001f, 1.0f, 0.25f },
    { "PIM2_POS3_X", Kind::lockableFloat, "Pos3 X", 0.0f, 1.0f, 0.001f, 1.0f, 0.25f },
    { "PIM2_POS3_Y", Kind::lockableFloat, "Pos3 Y", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f },
    { "PIM2_POS4_X", Kind::lockableFloat, "Pos4 X", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f },
    { "PIM2_POS4_Y", Kind::lockableFloat, "Pos4 Y", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f },
    { "PIM2_AMP1", Kind::lockableFloat, "α Gain", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "PIM2_AMP2", Kind::lockableFloat, "β Gain", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "PIM2_AMP3", Kind::lockableFloat, "γ Gain", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "PIM2_AMP4", Kind::lockableFloat, "ω Gain", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "PIM2_SPEED", Kind::lockableFloat, "Speed", 1.0f, 20.0f, 0.01f, 0.40781304f, 1.0f },
    { "PIM2_DIR_X", Kind::lockableFloat, "Dir X", -1.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { "PIM2_DIR_Y", Kind::lockableFloat, "Dir Y", -1.0f, 1.0f, 0.01f, 1.0f, -0.5f },
    { "PIM2_SCALE", Kind::lockableFloat, "Altitude", 0.1f, 10.0f, 0.01f, 0.28906482f, 1.0f },
    { "PIM2_CONTRAST", Kind::lockableFloat, "Contrast", 0.0f, 10.0f, 0.01f, 1.0f, 1.0f },
    { "PIM2_OCTAVES", Kind::lockableFloat, "Resolution", 1.0f, 3.0f, 1.0f, 1.0f, 2.0f },
    { "PIM2_RESEED", Kind::lockableSwitch, "New Survey", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "PIM2_BIPOLAR1", Kind::lockableSwitch, "α Bipolar", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "PIM2_BIPOLAR2", Kind::lockableSwitch, "β Bipolar", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "PIM2_BIPOLAR3", Kind::lockableSwitch, "γ Bipolar", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "PIM2_BIPOLAR4", Kind::lockableSwitch, "ω Bipolar", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "MPE_ENV_ATTACK", Kind::lockableFloat, "Attack", 0.001f, 5.0f, 0.001f, 0.7f, 0.01f },
    { "MPE_ENV_RELEASE", Kind::lockableFloat, "Release", 0.001f, 5.0f, 0.001f, 0.7f, 0.01f },
    { "MPE_PRESSURE_SMOOTH", Kind::lockableFloat, "Pres Smooth", 0.0f, 1.0f, 0.001f, 1.0f, 0.1f },
    { "MPE_BEND_SMOOTH", Kind::lockableFloat, "Bend Smooth", 0.0f, 1.0f, 0.001f, 1.0f, 0.1f },
    { "MPE_SLIDE_SMOOTH", Kind::lockableFloat, "Slide Smooth", 0.0f, 1.0f, 0.001f, 1.0f, 0.1f },
    { "MPE_MODWHEEL_SMOOTH", Kind::lockableFloat, "Mod Smooth", 0.0f, 1.0f, 0.001f, 1.0f, 0.1f },
    { "VOICE_STEALING_MODE", Kind::lockableChoice, "Voice Stealing", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "PORTAMENTO_TIME", Kind::lockableFloat, "Portamento", 0.0f, 2.0f, 0.001f, 0.3f, 0.0f },
    { "DSLOPE1_ENV1_ATTACK", Kind::lockableFloat, "Rise", 0.001f, 20.0f, 0.001f, 0.37f, 0.2f },
    { "DSLOPE1_ENV1_HOLD", Kind::lockableFloat, "Hold", 0.0f, 20.0f, 0.001f, 0.37f, 0.0f },
    { "DSLOPE1_ENV1_RELEASE", Kind::lockableFloat, "Fall", 0.001f, 20.0f, 0.001f, 0.37f, 0.5f },
    { "DSLOPE1_ENV1_LEVEL", Kind::lockableFloat, "Level", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "DSLOPE1_ENV1_CURVE", Kind::lockableFloat, "Curve", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "DSLOPE1_ENV1_LOOP", Kind::lockableSwitch, "Loop", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV1_MODE", Kind::lockableSwitch, "Hold", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV2_ATTACK", Kind::lockableFloat, "Rise", 0.001f, 20.0f, 0.001f, 0.37f, 0.2f },
    { "DSLOPE1_ENV2_HOLD", Kind::lockableFloat, "Hold", 0.0f, 20.0f, 0.001f, 0.37f, 0.0f },
    { "DSLOPE1_ENV2_RELEASE", Kind::lockableFloat, "Fall", 0.001f, 20.0f, 0.001f, 0.37f, 0.5f },
    { "DSLOPE1_ENV2_LEVEL", Kind::lockableFloat, "Level", -1.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "DSLOPE1_ENV2_CURVE", Kind::lockableFloat, "Curve", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "DSLOPE1_ENV2_LOOP", Kind::lockableSwitch, "Loop", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV2_MODE", Kind::lockableSwitch, "Hold", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV1_TEMPO_SYNC", Kind::lockableSwitch, "Tempo Sync", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV1_BEAT_DIVISION", Kind::lockableChoice, "Beat Division", 0.0f, 0.0f, 0.0f, 1.0f, 6.0f },
    { "DSLOPE1_ENV1_SYNC_MODE", Kind::lockableChoice, "Sync Mode", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV2_TEMPO_SYNC", Kind::lockableSwitch, "Tempo Sync", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV2_BEAT_DIVISION", Kind::lockableChoice, "Beat Division", 0.0f, 0.0f, 0.0f, 1.0f, 7.0f },
    { "DSLOPE1_ENV2_SYNC_MODE", Kind::lockableChoice, "Sync Mode", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_QUADRATURE", Kind::lockableSwitch, "Quadrature", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV1_KEYBOARD_ENABLED", Kind::lockableSwitch, "Kbd Trigger", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "DSLOPE1_ENV2_KEYBOARD_ENABLED", Kind::lockableSwitch, "Kbd Trigger", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { "DSLOPE1_ENV1_RETRIG_TRIGGER", Kind::lockableSwitch, "Slope 1 Retrigger", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_ENV2_RETRIG_TRIGGER", Kind::lockableSwitch, "Slope 2 Retrigger", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "DSLOPE1_RETRIG_ALL_TRIGGER", Kind::lockableSwitch, "Retrigger All", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "VOICE_OCTAVE_SWITCH_", Kind::lockableFloat, "Octave", -2.0f, 2.0f, 1.0f, 1.0f, 0.0f },
};

std::vector<Row> expectedLayout()
{
    // The first 12 global rows come first, up to VEKSC_FREQ.
    std::vector<Row> rows (globalRows.begin(), globalRows.begin() + 12);

    for (int voice = 0; voice < 8; ++voice)
    {
        // Voice digits 0 to 7 are appended to each per-voice identifier and to the switch's name.
        const auto v = std::to_string (voice);
        // Four non-automatable quaternion floats per voice, each from -1000 to 1000 with default
        // 0.
        rows.push_back ({ "VEKSC_QUAT_L_" + v, Kind::nonAutomatableFloat, "QL", -1000.0f, 1000.0f, 0.01f, 1.0f, 0.0f });
        rows.push_back ({ "VEKSC_QUAT_I_" + v, Kind::nonAutomatableFloat, "QI", -1000.0f, 1000.0f, 0.01f, 1.0f, 0.0f });
        rows.push_back ({ "VEKSC_QUAT_J_" + v, Kind::nonAutomatableFloat, "QJ", -1000.0f, 1000.0f, 0.01f, 1.0f, 0.0f });
        rows.push_back ({ "VEKSC_QUAT_K_" + v, Kind::nonAutomatableFloat, "QK", -1000.0f, 1000.0f, 0.01f, 1.0f, 0.0f });
        rows.push_back ({ "VOICES_ENABLED_NUM_" + v,
                          Kind::plainSwitch,
                          "Voice Active " + v,
                          0.0f,
                          0.0f,
                          0.0f,
                          1.0f,
                          voice == 0 ? 1.0f : 0.0f });
    }

    // The remaining global rows follow the 40 voice rows, so LADDER_ENABLED lands at index 12 + 40
    // = 52.
    rows.insert (rows.end(), globalRows.begin() + 12, globalRows.end());
    return rows;
}

// Only float kinds have a range worth comparing; choices and switches are checked through their
// defaults.
bool isFloatKind (Kind kind) { return kind == Kind::lockableFloat || kind == Kind::nonAutomatableFloat; }

} // namespace

TEST (VEKParameters, LayoutHoldsEveryRowInOrderWithItsClassNameRangeAndDefault)
{
    const ParameterTree tree;
    const auto expected = expectedLayout();
    const auto& parameters = tree.parameters();

    // Both lengths are checked first, so the index loop cannot run past the table.
    ASSERT_EQ (expected.size(), static_cast<size_t> (VEKParameters::numParameters));
    ASSERT_EQ (parameters.size(), VEKParameters::numParameters);

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& row = expected[static_cast<size_t> (index)];
        // Each parameter must be a RangedAudioParameter to reach its identifier and range; a null
        // cast fails this test.
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        // Labels every failure below with the index and identifier.
        SCOPED_TRACE ("parameter " + std::to_string (index) + " " + row.identifier);

        EXPECT_EQ (parameter->getParameterID(), juce::String (row.identifier));
        // Every parameter is expected to be created with version hint 0.
        EXPECT_EQ (parameter->getVersionHint(), 0);
        // getName (1000) asks for up to 1000 characters, so whole names, including multi-byte
        // ones, are compared.
        EXPECT_EQ (parameter->getName (1000), juce::String::fromUTF8 (row.name.c_str()));
        EXPECT_EQ (kindOf (parameter), row.kind);
        // No parameter carries a unit label.
        EXPECT_TRUE (parameter->getLabel().isEmpty());

        const auto& range = parameter->getNormalisableRange();

        if (isFloatKind (row.kind))
        {
            EXPECT_FLOAT_EQ (range.start, row.start);
            EXPECT_FLOAT_EQ (range.end, row.end);
            EXPECT_FLOAT_EQ (range.interval, row.interval);
            EXPECT_FLOAT_EQ (range.skew, row.skew);
            // CONTOUR_AMOUNT is the only range with a symmetric skew.
            EXPECT_EQ (range.symmetricSkew, row.identifier == "CONTOUR_AMOUNT");

            // Converting back also proves the default lies inside the range.
            const auto plainDefault = parameter->convertFrom0to1 (parameter->getDefaultValue());
            // The tolerance is relative above magnitude 1 and absolute below: LADDER_FREQ's 10000
            // allows 0.1, a default of 0.05 allows 1e-5.
            EXPECT_NEAR (plainDefault, row.defaultValue, 1.0e-5f * std::max (1.0f, std::abs (row.defaultValue)));
        }
        else if (row.kind == Kind::lockableChoice)
        {
            // A choice's default is normalised; converting it back must give the item index, e.g.
            // 6 for LFO1_BEAT_DIVISION, which is "1/4".
            EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        }
        else
        {
            // A switch's normalised default already is 0 or 1.
            EXPECT_FLOAT_EQ (parameter->getDefaultValue(), row.defaultValue);
        }

        // A fresh tree starts every parameter at its default.
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
    }
}

TEST (VEKParameters, ClassCountsAndIdentifiersAreDistinct)
{
    const ParameterTree tree;
    // std::map default-initialises a missing count to 0, so a kind that never appears reads as 0
    // below.
    std::map<Kind, int> counts;
    std::set<juce::String> identifiers;

    for (const auto* parameter : tree.parameters())
    {
        ++counts[kindOf (parameter)];
        identifiers.insert (identifierOf (parameter));
    }

    // 205 distinct identifiers, matching 111 + 20 + 33 + 32 + 1 + 8 across the classes; 32 is 8
    // voices × 4 quaternion floats and 8 is the voice switches.
    EXPECT_EQ (identifiers.size(), 205u);
    EXPECT_EQ (counts[Kind::lockableFloat], 111);
    EXPECT_EQ (counts[Kind::lockableChoice], 20);
    EXPECT_EQ (counts[Kind::lockableSwitch], 33);
    EXPECT_EQ (counts[Kind::nonAutomatableFloat], 32);
    EXPECT_EQ (counts[Kind::nonAutomatableSwitch], 1);
    EXPECT_EQ (counts[Kind::plainSwitch], 8);

    // Only the per-voice identifiers carry a voice index; these are complete as they stand.
    for (const auto* identifier : { "OSC_TYPE_", "VPS_MIX_", "VOICE_OCTAVE_SWITCH_", "VOICES_SHUFFLE" })
        EXPECT_EQ (identifiers.count (identifier), 1u) << identifier;

    // The same names with a voice digit, or a longer shuffle name, must not exist.
    for (const auto* identifier : { "OSC_TYPE_0", "VPS_MIX_0", "VOICE_OCTAVE_SWITCH_0", "VOICES_SELECTOR_SHUFFLE" })
        EXPECT_EQ (identifiers.count (identifier), 0u) << identifier;
}

TEST (VEKParameters, OnlyInternalStateIsHiddenFromAutomationAndOnlyVoiceSwitchesCannotBeLocked)
{
    const ParameterTree tree;

    for (const auto* parameter : tree.parameters())
    {
        const auto identifier = identifierOf (parameter);
        const bool isQuaternion = identifier.startsWith ("VEKSC_QUAT_");
        const bool isVoiceSwitch = identifier.startsWith ("VOICES_ENABLED_NUM_");
        const bool isShuffle = identifier == "VOICES_SHUFFLE";
        // LockableRangeAudioParameter is the base the test treats as lockable.
        const bool isLockable = dynamic_cast<const LockableRangeAudioParameter*> (parameter) != nullptr;

        EXPECT_EQ (parameter->isAutomatable(), !(isQuaternion || isShuffle)) << identifier;
        // Voice switches stay automatable yet cannot be locked, while the quaternions and the
        // shuffle switch are neither automatable nor lockable.
        EXPECT_EQ (isLockable, !(isQuaternion || isShuffle || isVoiceSwitch)) << identifier;
        EXPECT_FALSE (parameter->isMetaParameter()) << identifier;
        // Every parameter uses the generic category and none is a meta parameter.
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter) << identifier;
    }
}

TEST (VEKParameters, SkewedRangesPutTheirCentreAtHalfTravel)
{
    struct Case
    {
        const char* identifier;
        float centre;
    };

    // From convertFrom0to1 (0.5) = start + (end − start) × 0.5^(1/skew), most centres are the
    // geometric mean of the range ends: VEKSC_FREQ gives 25 + 1975 × 0.5^(1/0.3017624) ≈ 223.6 =
    // √(25 × 2000). LADDER_DRIVE, 0 to 10 with skew 0.5, gives 10 × 0.25 = 2.5, and the symmetric
    // CONTOUR_AMOUNT centres on 0.
    const std::vector<Case> cases {
        { "VEKSC_FREQ", 223.6068f },   { "VPS_FREQ", 223.6068f },      { "LADDER_FREQ", 800.0f },
        { "LISSAJOU_RATIO_", 1.0f },   { "LADDER_DRIVE", 2.5f },       { "CONTOUR_AMOUNT", 0.0f },
        { "XPANDER_FREQ", 632.4555f }, { "POLYVOKS_FREQ", 632.4555f }, { "LISSAJOU_FREQ_", 44.72136f },
        { "LFO1_RATE", 0.4472136f },   { "LFO2_RATE", 0.4472136f },    { "PIM2_SPEED", 4.472136f },
        { "PIM2_SCALE", 1.0f },
    };

    const ParameterTree tree;

    for (const auto& c : cases)
    {
        // Looked up by identifier, so the check does not depend on each parameter's position.
        const auto& range = tree[c.identifier].getNormalisableRange();
        // The tolerance is 1e-4 relative for centres above 1 and absolute below.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centre, 1.0e-4f * std::max (1.0f, c.centre)) << c.identifier;
    }

    // The symmetric contour amount mirrors around its centre.
    const auto& contour = tree["CONTOUR_AMOUNT"].getNormalisableRange();
    // With a symmetric skew, a quarter and three quarters of travel give values of equal size and
    // opposite sign.
    EXPECT_NEAR (contour.convertFrom0to1 (0.25f), -contour.convertFrom0to1 (0.75f), 1.0e-6f);
}

TEST (VEKParameters, ChoiceListsOfferOnlyTheirRealItems)
{
    struct Case
    {
        const char* identifier;
        std::vector<const char*> items; // UTF-8
    };

    // Same positions as TempoSyncManager's divisions: index 6 "1/4" is Div1_4 = 6 with factor 4,
    // index 0 "16/1" has factor 1/16, and index 35 "1/31" is Div1_31.
    const std::vector<const char*> beatDivisions {
        "16/1",  "8/1",   "4/1",   "2/1",    "1/1",    "1/2",  "1/4",   "1/8",   "1/16",  "1/32",  "1/64",   "1/3T",
        "1/6T",  "1/12T", "1/24T", "1/48T",  "1/96T",  "1/5Q", "1/10Q", "1/20Q", "1/40Q", "1/80Q", "1/160Q", "1/7S",
        "1/14S", "1/28S", "1/56S", "1/112S", "1/224S", "1/11", "1/13",  "1/17",  "1/19",  "1/23",  "1/29",   "1/31",
    };
    const std::vector<const char*> syncModes { "Beat Trigger", "Lock" };

    // Items are compared in order and in full, so an extra, missing or reordered item fails.
    const std::vector<Case> cases {
        { "VEKSC_RETRIG_MODE_", { "なし", "再トリガー", "ランダム" } },
        { "VEKSC_BUCKET", { "北 - 南", "東 - 西", "東西 - 北南" } },
        { "WESTCOAST_LPG_MODE", { "Gate", "Filter", "Combo" } },
        { "WESTCOAST_KEYBOARD_STRIKE", { "No Strike", "Strike", "Hold" } },
        { "WESTCOAST_LPG_POLES", { "1P", "2P", "Dummy" } },
        { "WESTCOAST_WAVEFOLDER_TONE", { "Classic", "Bright", "Dummy" } },
        { "POLYVOKS_MODE", { "LP", "BP" } },
        { "FILTER_TYPE", { "Ladder", "Xpander", "West Coast" } },
        { "OSC_TYPE_", { "VEK", "VPS" } },
        { "VPS_RETRIG_MODE_", { "None", "Reset", "Rand" } },
        { "VOICE_STEALING_MODE", { "Oldest", "Lowest", "Highest", "Oldest Not High/Low", "None" } },
        { "LFO1_BEAT_DIVISION", beatDivisions },
        { "LFO1_SYNC_MODE", syncModes },
        { "LFO2_BEAT_DIVISION", beatDivisions },
        { "LFO2_SYNC_MODE", syncModes },
        { "DSLOPE1_ENV1_BEAT_DIVISION", beatDivisions },
        { "DSLOPE1_ENV1_SYNC_MODE", syncModes },
        { "DSLOPE1_ENV2_BEAT_DIVISION", beatDivisions },
        { "DSLOPE1_ENV2_SYNC_MODE", syncModes },
    };

    const ParameterTree tree;

    for (const auto& c : cases)
    {
        // Each of these must be a LockableAudioParameterChoice; its choices member holds the
        // items.
        const auto* choice = dynamic_cast<const LockableAudioParameterChoice*> (&tree[c.identifier]);
        ASSERT_NE (choice, nullptr) << c.identifier;

        juce::StringArray expected;
        for (const auto* item : c.items)
            expected.add (juce::String::fromUTF8 (item));

        EXPECT_EQ (choice->choices, expected) << c.identifier;
        // getNumSteps must equal the item count.
        EXPECT_EQ (choice->getNumSteps(), expected.size()) << c.identifier;
    }

    // The last item of a list that keeps its placeholder can be selected like any other.
    auto& poles = tree["WESTCOAST_LPG_POLES"];
    // Normalised 1.0 selects the last item, index 2 of 3.
    poles.setValueNotifyingHost (1.0f);
    EXPECT_EQ (poles.getCurrentValueAsText(), "Dummy");
}

TEST (VEKParameters, XpanderModesAreTheSharedFilterBanksModeNames)
{
    const ParameterTree tree;
    const auto* modes = dynamic_cast<const LockableAudioParameterChoice*> (&tree["XPANDER_MODE"]);
    ASSERT_NE (modes, nullptr);

    // XPANDER_MODE_CHOICES without its last item must leave 16 names, which must be the
    // parameter's first 16.
    auto builtIn = XPANDER_MODE_CHOICES;
    builtIn.remove (builtIn.size() - 1);
    ASSERT_EQ (builtIn.size(), 16);
    ASSERT_GE (modes->choices.size(), 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (modes->choices[i], builtIn[i]);

    EXPECT_FALSE (modes->choices.contains ("Dummy"));
    // The default selects item 0.
    EXPECT_EQ (modes->getIndex(), 0);

    // VEKSingleton holds the shared filter bank whose mode names are read here.
    const auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    ASSERT_NE (services->xpanderFilterBank, nullptr);
    auto bankNames = services->xpanderFilterBank->getAllModeNames();
    bankNames.remove (bankNames.size() - 1);
    // The bank's names without the last one must equal the parameter's choices exactly.
    EXPECT_EQ (modes->choices, bankNames);
}

TEST (VEKParameters, UserFilterBankModesFollowTheBuiltInModes)
{
    const auto folder = VEKSingleton::getFilterBanksFolder();
    // The folder must exist before a bank file can be written into it.
    ASSERT_TRUE (folder.createDirectory());

    // Start from a bank read from the folder as it is now, so files other tests left behind count as before.
    VEKSingleton::deleteInstance();
    // A temporary ParameterTree reads XPANDER_MODE's items from a freshly built singleton, as the
    // folder holds them now.
    const auto before = dynamic_cast<const LockableAudioParameterChoice&> (ParameterTree()["XPANDER_MODE"]).choices;

    const auto bankFile = folder.getChildFile ("layout_test_bank.json");
    // Three modes: a five-coefficient one with a new name, a four-coefficient one, and a
    // five-coefficient one named like a built-in mode with an added kTrim.
    ASSERT_TRUE (bankFile.replaceWithText (R"({
        "bankName": "Layout Test",
        "modes": [
            { "name": "Second Order Sweep", "coeffs": [0, 0, 1, 0, 0] },
            { "name": "Lonely Pole", "coeffs": [0, 1, 0, 0] },
            { "name": "24dB LP", "coeffs": [0, 0, 0, 0, 1], "kTrim": 0.5 }
        ]
    })"));

    // Deleting the singleton again makes the next tree rebuild it, now reading the new file.
    VEKSingleton::deleteInstance();
    const auto after = dynamic_cast<const LockableAudioParameterChoice&> (ParameterTree()["XPANDER_MODE"]).choices;

    // The file is removed and the singleton dropped before any assertion, so an early return below
    // leaves neither behind for other tests.
    bankFile.deleteFile();
    VEKSingleton::deleteInstance();

    // Only two of the three modes are added; the four-coefficient one is left out.
    ASSERT_EQ (after.size(), before.size() + 2);
    // The 16 built-in names keep their positions.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (after[i], before[i]);

    // The two valid modes, with a name that repeats a built-in one kept beside it.
    EXPECT_TRUE (after.contains ("Second Order Sweep"));
    EXPECT_FALSE (after.contains ("Lonely Pole"));
    // Searching from index 1 skips the built-in "24dB LP" at index 0 and must find the user's copy
    // right after "Second Order Sweep".
    EXPECT_EQ (after.indexOf ("Second Order Sweep") + 1, after.indexOf ("24dB LP", false, 1));
    EXPECT_EQ (after.indexOf ("24dB LP"), 0);
}

TEST (VEKParameters, SecondLayoutInTheSameProcessIsIdentical)
{
    // Two trees built one after the other in the same process.
    const ParameterTree first;
    const ParameterTree second;

    ASSERT_EQ (first.parameters().size(), second.parameters().size());

    for (int index = 0; index < first.parameters().size(); ++index)
    {
        const auto* a = dynamic_cast<const juce::RangedAudioParameter*> (first.parameters()[index]);
        const auto* b = dynamic_cast<const juce::RangedAudioParameter*> (second.parameters()[index]);
        SCOPED_TRACE (a->getParameterID().toStdString());

        EXPECT_EQ (a->getParameterID(), b->getParameterID());
        EXPECT_EQ (a->getName (1000), b->getName (1000));
        EXPECT_EQ (a->getDefaultValue(), b->getDefaultValue());
        EXPECT_EQ (a->getNumSteps(), b->getNumSteps());
        EXPECT_EQ (a->getNormalisableRange().start, b->getNormalisableRange().start);
        EXPECT_EQ (a->getNormalisableRange().end, b->getNormalisableRange().end);
        EXPECT_EQ (a->getNormalisableRange().skew, b->getNormalisableRange().skew);
        // getAllValueStrings also compares every choice item's text.
        EXPECT_EQ (a->getAllValueStrings(), b->getAllValueStrings());
    }
}

TEST (VEKParameters, ChoiceValuesAreItemIndices)
{
    const ParameterTree tree;
    auto& division = tree["LFO1_BEAT_DIVISION"];

    // Presets store a choice as its index: 2.0 is "4/1".
    division.setValueNotifyingHost (division.convertTo0to1 (2.0f));
    EXPECT_EQ (tree.state.getRawParameterValue ("LFO1_BEAT_DIVISION")->load(), 2.0f);
    // Index 2 of the beat-division list is "4/1".
    EXPECT_EQ (division.getCurrentValueAsText(), "4/1");

    // An index beyond the list lands on its last item.
    auto& mode = tree["XPANDER_MODE"];
    // 1000 lies far beyond XPANDER_MODE's items; convertTo0to1 clamps it, so the raw value ends at
    // the range end, the last index.
    mode.setValueNotifyingHost (mode.convertTo0to1 (1000.0f));
    EXPECT_EQ (tree.state.getRawParameterValue ("XPANDER_MODE")->load(), mode.getNormalisableRange().end);
}

/*
 * Declares, at namespace scope, every text, choice list and numeric limit or default that the
 * synthesiser's modules are built and shown with, one banner section per module. Each section
 * follows one pattern: an identifier text, a caption beside it, then MIN, MAX and DEF constants
 * where this header keeps a range. A choice parameter's value is a position in its list, so the
 * order of items is part of the stored data. The oscillator and filter type lists follow the order
 * of eOscType and eFilterType. Every object is declared inline, so each translation unit that
 * includes the header shares one instance of each constant.
 */
#pragma once

#include <JuceHeader.h>

// The synthesiser's vocabulary: every parameter identifier with its display text and choice list, the
// captions of the module panels, and the limits and defaults the parameter layout builds from.
//
// The identifier texts are stored data: the host state, preset files and modulation targets ("VPS_MIX_@0")
// name parameters by them. Where a text differs from its constant's name (a trailing "_", "VPS_MIX_",
// "VOICES_SHUFFLE", "PITCH_COMPENSATION_ENABLE") the text is the one that counts, so never "fix" one.
//
// Texts with non-ASCII characters are kept as UTF-8; convert a juce::CharPointer_UTF8 constant with
// juce::String's UTF-8 constructor where a string is needed. Every choice list except
// MPE_SLIDE_MODE_CHOICES ends in a placeholder item that the parameter layout decides whether to offer.

// ---- Voices ----------------------------------------------------------------------------------------------
inline const juce::String VOICES_ENABLED ("VOICES_ENABLED_NUM_");
inline const juce::String VOICES_SELECTOR_SHUFFLE ("VOICES_SHUFFLE");
inline const juce::String VOICES_SELETOR_SHUFFLE_TEXT ("Voices Shuffle");
inline const juce::String VOICES_TITLE ("Voices");

// ---- Oscillator type -------------------------------------------------------------------------------------
inline const juce::String OSC_TYPE ("OSC_TYPE_");
inline const juce::String OSC_TYPE_DISPLAYED_NAME ("Oscillator Type");
// "VEK", "VPS" and "Noise" sit at indices 0, 1 and 2, the values of OscTypeVEKsc, OscTypeVPS and
// OscTypeNoise, so an item's index equals its eOscType value. Inserting an item before "Noise"
// would shift every later index and break that match. The placeholder at index 3 has no enum
// member.
inline const juce::StringArray OSC_TYPE_CHOICES { "VEK", "VPS", "Noise", "Dummy" };

// ---- VEK oscillator --------------------------------------------------------------------------------------
inline const juce::String VEKSC_IP ("VEKSC_IP_");
inline const juce::String VEKSC_IM ("VEKSC_IM_");
inline const juce::String VEKSC_JP ("VEKSC_JP_");
inline const juce::String VEKSC_JM ("VEKSC_JM_");
inline const juce::String VEKSC_KP ("VEKSC_KP_");
inline const juce::String VEKSC_KM ("VEKSC_KM_");
inline const juce::String VEKSC_CLIP ("VEKSC_CLIP_");
inline const juce::CharPointer_UTF8 VEKSC_CLIP_DISPLAYED_NAME ("アヒル");
inline const juce::String VEKSC_BITDEPTH ("VEKSC_BITDEPTH_");
inline const juce::CharPointer_UTF8 VEKSC_BITDEPTH_DISPLAYED_NAME ("ビットクラッシャー");
inline const juce::String VEKSC_DOWNSAMPLE ("VEKSC_DOWNSAMPLE_");
inline const juce::CharPointer_UTF8 VEKSC_DOWNSAMPLE_DISPLAYED_NAME ("ダウンサンプル");
// This identifier has no trailing underscore, while the VEKSC_ controls above it do. A search or
// pattern over texts that end in "_" will not match it, and neither will VPS_FREQ, so look such
// identifiers up by their exact text.
inline const juce::String VEKSC_FREQ ("VEKSC_FREQ");
inline const juce::CharPointer_UTF8 VEKSC_FREQ_DISPLAYED_NAME ("周波数");
// These four texts store the oscillator's quaternion state as four separate parameters, L first
// and then I, J and K. None of them has a caption, limit or default in this header.
inline const juce::String VEKSC_QUAT_L ("VEKSC_QUAT_L_");
inline const juce::String VEKSC_QUAT_I ("VEKSC_QUAT_I_");
inline const juce::String VEKSC_QUAT_J ("VEKSC_QUAT_J_");
inline const juce::String VEKSC_QUAT_K ("VEKSC_QUAT_K_");
inline const juce::String VEK_SYNTH_NAME ("VEK");
// A newline follows each of the five characters, including the last one, so the caption is drawn
// as a column one character wide. VEKSC_MENU_TITLE below holds the same five characters on a
// single line.
inline const juce::CharPointer_UTF8 VEKSC_TITLE ("発\n振\n器\nさ\nん\n");
inline const juce::CharPointer_UTF8 VEKSC_MENU_TITLE ("発振器さん");
inline const juce::String VEKSC_QUAT ("VEKSC_QUAT");
// These are the defaults of the six controls IP to KM. All of them are zero except JM at 0.01, KP
// at 1 and KM at 0.1. This header keeps no limits for any of the six.
inline constexpr float VEKSC_IP_DEF = 0.0f;
inline constexpr float VEKSC_IM_DEF = 0.0f;
inline constexpr float VEKSC_JP_DEF = 0.0f;
inline constexpr float VEKSC_JM_DEF = 0.01f;
inline constexpr float VEKSC_KP_DEF = 1.0f;
inline constexpr float VEKSC_KM_DEF = 0.1f;
// The clip control runs from 0 to 100. No default constant is kept for it here, so its default is
// set wherever the parameter is built.
inline constexpr float VEKSC_CLIP_MIN = 0.0f;
inline constexpr float VEKSC_CLIP_MAX = 100.0f;
// Bit depth runs from 1 to 24 and defaults to its maximum, 24. Downsample, just below, also
// defaults to its maximum, which is 1 on a range of 0 to 1.
inline constexpr float VEKSC_BITDEPTH_MIN = 1.0f;
inline constexpr float VEKSC_BITDEPTH_MAX = 24.0f;
inline constexpr float VEKSC_BITDEPTH_DEF = 24.0f;
inline constexpr float VEKSC_DOWNSAMPLE_MIN = 0.0f;
inline constexpr float VEKSC_DOWNSAMPLE_MAX = 1.0f;
inline constexpr float VEKSC_DOWNSAMPLE_DEF = 1.0f;
// VEK tuning and VPS tuning share a range of 25 to 2000 and a default of 440. They are separate
// constants, though, so changing one set leaves the other as it is.
inline constexpr float VEKSC_FREQ_MIN = 25.0f;
inline constexpr float VEKSC_FREQ_MAX = 2000.0f;
inline constexpr float VEKSC_FREQ_DEF = 440.0f;

// ---- VPS oscillator --------------------------------------------------------------------------------------
inline const juce::String VPS_D_VAL ("VPS_D_VALUE_");
// Both D-named parameters, VPS_D_VAL and VPS_MOD_D, are captioned with the letter U ("U" and "Mod
// U"). The letter the user sees therefore differs from the letter in the identifier and in the
// constant name.
inline const juce::String VPS_D_VAL_DISPLAYED_NAME ("U");
inline const juce::String VPS_V_VAL ("VPS_V_VALUE_");
inline const juce::String VPS_V_VAL_DISPLAYED_NAME ("V");
inline const juce::String VPS_SPREAD ("VPS_SPREAD_");
inline const juce::String VPS_SPREAD_DISPLAYED_NAME ("Spread");
inline const juce::String VPS_SPREAD_INTENSITY ("VPS_MIX_");
inline const juce::String VPS_SPREAD_INTENSITY_DISPLAYED_NAME ("Mix");
inline const juce::String VPS_SIZE ("VPS_SIZE_");
inline const juce::String VPS_SIZE_DISPLAYED_NAME ("Size");
inline const juce::String VPS_FREQ ("VPS_FREQ");
inline const juce::CharPointer_UTF8 VPS_FREQ_DISPLAYED_NAME ("Tuning");
inline const juce::String VPS_RETRIG_MODE ("VPS_RETRIG_MODE_");
inline const juce::String VPS_RETRIG_MODE_DISPLAYED_NAME ("Retrig");
// The identifier text contains "_ENABLED_", which the constant name leaves out. Search for the
// text, not the name.
inline const juce::String VPS_AA ("VPS_AA_ENABLED_");
inline const juce::String VPS_AA_DISPLAYED_TEXT ("AA");
inline const juce::String VPS_MOD_D ("VPS_MOD_D_");
inline const juce::String VPS_MOD_D_DISPLAYED_NAME ("Mod U");
inline const juce::String VPS_MOD_V ("VPS_MOD_V_");
inline const juce::String VPS_MOD_V_DISPLAYED_NAME ("Mod V");
inline const juce::String VPS_SUB_MODE ("VPS_SUB_MODE_");
inline const juce::String VPS_SUB_MODE_DISPLAYED_NAME ("Sub Mode");
// There are three modes, None, Reset and Rand, at indices 0 to 2, with the placeholder at index 3.
// No default index for this list is kept in this header.
inline const juce::StringArray VPS_RETRIG_MODE_CHOICES { "None", "Reset", "Rand", "Dummy" };
inline const juce::String VPS_TITLE ("VPS Oscillator");
// The U control runs from 0 to 1 and defaults to its midpoint, 0.5. V, below, runs from 0 to 10
// and defaults to the same 0.5, which is only a twentieth of its range.
inline constexpr float VPS_D_VAL_MIN = 0.0f;
inline constexpr float VPS_D_VAL_MAX = 1.0f;
inline constexpr float VPS_D_VAL_DEF = 0.5f;
inline constexpr float VPS_V_VAL_MIN = 0.0f;
inline constexpr float VPS_V_VAL_MAX = 10.0f;
inline constexpr float VPS_V_VAL_DEF = 0.5f;
// Spread and size both run from 0 to 1 and start at 0.
inline constexpr float VPS_SPREAD_MIN = 0.0f;
inline constexpr float VPS_SPREAD_MAX = 1.0f;
inline constexpr float VPS_SPREAD_DEF = 0.0f;
// Only a default is kept for the mix control, the one stored under "VPS_MIX_". This header defines
// no limits for it.
inline constexpr float VPS_SPREAD_INTENSITY_DEF = 0.0f;
inline constexpr float VPS_SIZE_MIN = 0.0f;
inline constexpr float VPS_SIZE_MAX = 1.0f;
inline constexpr float VPS_SIZE_DEF = 0.0f;
inline constexpr float VPS_FREQ_MIN = 25.0f;
inline constexpr float VPS_FREQ_MAX = 2000.0f;
inline constexpr float VPS_FREQ_DEF = 440.0f;
// Both modulation depths run from 0 to 1 and start at 0.
inline constexpr float VPS_MOD_D_MIN = 0.0f;
inline constexpr float VPS_MOD_D_MAX = 1.0f;
inline constexpr float VPS_MOD_D_DEF = 0.0f;
inline constexpr float VPS_MOD_V_MIN = 0.0f;
inline constexpr float VPS_MOD_V_MAX = 1.0f;
inline constexpr float VPS_MOD_V_DEF = 0.0f;
// Sub mode is held as a float range from 0 to 8 with a default of 0, not as a choice list, and no
// item names for it are declared here.
inline constexpr float VPS_SUB_MODE_MIN = 0.0f;
inline constexpr float VPS_SUB_MODE_MAX = 8.0f;
inline constexpr float VPS_SUB_MODE_DEF = 0.0f;

// ---- Noise oscillator ------------------------------------------------------------------------------------
inline const juce::String NOISE_LEVEL ("NOISE_LEVEL_");
inline const juce::String NOISE_LEVEL_DISPLAYED_NAME ("Level");
inline const juce::String NOISE_TITLE ("Noise Oscillator");
// The noise level has a default of 0.5 but no limits in this header.
inline constexpr float NOISE_LEVEL_DEF = 0.5f;

// ---- Lissajous modulator ---------------------------------------------------------------------------------
inline const juce::String LISSAJOU_FREQ ("LISSAJOU_FREQ_");
// The three Greek captions, φ, ρ and δ, are the symbols LISSAJOU_EQ uses for frequency, ratio and
// phase. Changing a caption here needs the same change in that equation text, or the two will no
// longer agree.
inline const juce::CharPointer_UTF8 LISSAJOU_FREQ_DISPLAYED_NAME ("φ");
inline const juce::String LISSAJOU_RATIO ("LISSAJOU_RATIO_");
inline const juce::CharPointer_UTF8 LISSAJOU_RATIO_DISPLAYED_NAME ("ρ");
inline const juce::String LISSAJOU_PHASE ("LISSAJOU_PHASE_");
inline const juce::CharPointer_UTF8 LISSAJOU_PHASE_DISPLAYED_NAME ("δ");
inline const juce::String LISSAJOU_LFO ("LISSAJOU_LFO_");
inline const juce::String LISSAJOU_LFO_DISPLAYED_TEXT ("LFO");
inline const juce::String LISSAJOU_KEYTRACK ("LISSAJOU_KEYTRACK_");
inline const juce::String LISSAJOU_KEYTRACK_DISPLAYED_NAME ("Tracking");
inline const juce::String LISSAJOU_RETRIG ("LISSAJOU_RETRIG_");
inline const juce::String LISSAJOU_RETRIG_DISPLAYED_TEXT ("Retrig");
// Each "\n" splits the text into three equations. With the default φ of 440, θ completes a full
// turn every 1/440 of a second. With ρ = 2 and δ = 0, y = cos(2θ), so y runs through two cycles
// for each cycle of x.
inline const juce::CharPointer_UTF8 LISSAJOU_EQ ("θ = 2πφt\nx = cos(θ)\ny = cos(ρθ + δ)");
inline const juce::String LISSAJOU_TITLE ("Lissajou Modulator");
// The modulator's frequency floor is 1, much lower than the oscillators' floor of 25. Its ceiling
// of 2000 and its default of 440 match the oscillators.
inline constexpr float LISSAJOU_FREQ_MIN = 1.0f;
inline constexpr float LISSAJOU_FREQ_MAX = 2000.0f;
inline constexpr float LISSAJOU_FREQ_DEF = 440.0f;
// The lower limit, 0.05, is 1/20, so the ratio reaches a factor of 20 on either side of 1. No
// default ratio is kept in this header.
inline constexpr float LISSAJOU_RATIO_MIN = 0.05f;
inline constexpr float LISSAJOU_RATIO_MAX = 20.0f;
// Phase runs from 0 to 1 and starts at 0, so the default equation has δ = 0.
inline constexpr float LISSAJOU_PHASE_MIN = 0.0f;
inline constexpr float LISSAJOU_PHASE_MAX = 1.0f;
inline constexpr float LISSAJOU_PHASE_DEF = 0.0f;
// Keytracking for this modulator runs from 0 to 2 and starts at 0, the same range and default used
// by the ladder, Xpander and Polyvoks keytrack constants.
inline constexpr float LISSAJOU_KEYTRACK_MIN = 0.0f;
inline constexpr float LISSAJOU_KEYTRACK_MAX = 2.0f;
inline constexpr float LISSAJOU_KEYTRACK_DEF = 0.0f;

// ---- Ladder filter ---------------------------------------------------------------------------------------
inline const juce::String LADDER_ENABLED ("LADDER_ENABLED");
// The ladder, Xpander and West Coast sections each declare their own enable switch captioned
// "Active". The Polyvoks section declares no enable switch.
inline const juce::String LADDER_ENABLED_DISPLAYED_TEXT ("Active");
inline const juce::String LADDER_FREQ ("LADDER_FREQ");
inline const juce::String LADDER_FREQ_DISPLAYED_NAME ("Cutoff");
inline const juce::String LADDER_RES ("LADDER_RES");
inline const juce::String LADDER_RES_DISPLAYED_NAME ("Emphasis");
inline const juce::String LADDER_DRIVE ("LADDER_DRIVE");
inline const juce::String LADDER_DRIVE_DISPLAYED_NAME ("Drive");
inline const juce::String LADDER_KEYTRACK ("LADDER_KEYTRACK");
inline const juce::String LADDER_KEYTRACK_DISPLAYED_NAME ("Tracking");
inline const juce::String LADDER_TITLE ("Ladder Filter");
// Ladder cutoff runs from 40 to 16000 with a default of 10000, high in its range. Xpander and
// Polyvoks cutoffs have defaults of 1000 but no limits in this header.
inline constexpr float LADDER_FREQ_MIN = 40.0f;
inline constexpr float LADDER_FREQ_MAX = 16000.0f;
inline constexpr float LADDER_FREQ_DEF = 10000.0f;
// Resonance, captioned "Emphasis", defaults to 0.05 and drive defaults to 1. This header defines
// limits for neither.
inline constexpr float LADDER_RES_DEF = 0.05f;
inline constexpr float LADDER_DRIVE_DEF = 1.0f;
inline constexpr float LADDER_KEYTRACK_MIN = 0.0f;
inline constexpr float LADDER_KEYTRACK_MAX = 2.0f;
inline constexpr float LADDER_KEYTRACK_DEF = 0.0f;

// ---- Xpander filter --------------------------------------------------------------------------------------
inline const juce::String XPANDER_ENABLED ("XPANDER_ENABLED");
inline const juce::String XPANDER_ENABLED_DISPLAYED_TEXT ("Active");
inline const juce::String XPANDER_FREQ ("XPANDER_FREQ");
inline const juce::String XPANDER_FREQ_DISPLAYED_NAME ("Cutoff");
inline const juce::String XPANDER_RES ("XPANDER_RES");
inline const juce::String XPANDER_RES_DISPLAYED_NAME ("Resonance");
inline const juce::String XPANDER_DRIVE ("XPANDER_DRIVE");
inline const juce::String XPANDER_DRIVE_DISPLAYED_NAME ("Drive");
inline const juce::String XPANDER_KEYTRACK ("XPANDER_KEYTRACK");
inline const juce::String XPANDER_KEYTRACK_DISPLAYED_NAME ("Tracking");
inline const juce::String XPANDER_MODE ("XPANDER_MODE");
inline const juce::String XPANDER_MODE_DISPLAYED_NAME ("Mode");
inline const juce::String XPANDER_FREQ_L_OFFSET ("XPANDER_FREQ_L_OFFSET");
inline const juce::String XPANDER_FREQ_L_OFFSET_DISPLAYED_NAME ("L Freq Offset");
inline const juce::String XPANDER_FREQ_R_OFFSET ("XPANDER_FREQ_R_OFFSET");
inline const juce::String XPANDER_FREQ_R_OFFSET_DISPLAYED_NAME ("R Freq Offset");
inline const juce::String XPANDER_RES_L_OFFSET ("XPANDER_RES_L_OFFSET");
inline const juce::String XPANDER_RES_L_OFFSET_DISPLAYED_NAME ("L Res Offset");
inline const juce::String XPANDER_RES_R_OFFSET ("XPANDER_RES_R_OFFSET");
inline const juce::String XPANDER_RES_R_OFFSET_DISPLAYED_NAME ("R Res Offset");
// There are sixteen modes at indices 0 to 15, then the placeholder at 16. Indices 0 to 3 are the
// low-pass slopes and 4 to 7 the high-pass slopes, each running from 24dB down to 6dB. Indices 8
// and 9 are band-pass, 10 is the notch, 11 is the allpass, and 12 to 15 are the combined modes. No
// default mode index is kept here.
inline const juce::StringArray XPANDER_MODE_CHOICES { "24dB LP",
                                                      "18dB LP",
                                                      "12dB LP",
                                                      "6dB LP",
                                                      "24dB HP",
                                                      "18dB HP",
                                                      "12dB HP",
                                                      "6dB HP",
                                                      "24dB BP",
                                                      "12dB BP",
                                                      "12dB Notch",
                                                      "18dB Allpass",
                                                      "6dBLP + 18dB HP",
                                                      "6dBLP + 12dB HP",
                                                      "6dB LP + 12dB Notch",
                                                      "18dB Allpass + 6dB LP",
                                                      "Dummy" };
inline const juce::String XPANDER_TITLE ("Xpander Filter");
// The Xpander's cutoff, resonance and drive have defaults of 1000, 0.1 and 1, with no limits here.
inline constexpr float XPANDER_FREQ_DEF = 1000.0f;
inline constexpr float XPANDER_RES_DEF = 0.1f;
inline constexpr float XPANDER_DRIVE_DEF = 1.0f;
inline constexpr float XPANDER_KEYTRACK_MIN = 0.0f;
inline constexpr float XPANDER_KEYTRACK_MAX = 2.0f;
inline constexpr float XPANDER_KEYTRACK_DEF = 0.0f;
// Frequency offsets span -5 to 5 and resonance offsets span -1 to 1. Each has a default of 0, the
// centre of its range, so the L and R settings start equal.
inline constexpr float XPANDER_FREQ_L_OFFSET_MIN = -5.0f;
inline constexpr float XPANDER_FREQ_L_OFFSET_MAX = 5.0f;
inline constexpr float XPANDER_FREQ_L_OFFSET_DEF = 0.0f;
inline constexpr float XPANDER_FREQ_R_OFFSET_MIN = -5.0f;
inline constexpr float XPANDER_FREQ_R_OFFSET_MAX = 5.0f;
inline constexpr float XPANDER_FREQ_R_OFFSET_DEF = 0.0f;
inline constexpr float XPANDER_RES_L_OFFSET_MIN = -1.0f;
inline constexpr float XPANDER_RES_L_OFFSET_MAX = 1.0f;
inline constexpr float XPANDER_RES_L_OFFSET_DEF = 0.0f;
inline constexpr float XPANDER_RES_R_OFFSET_MIN = -1.0f;
inline constexpr float XPANDER_RES_R_OFFSET_MAX = 1.0f;
inline constexpr float XPANDER_RES_R_OFFSET_DEF = 0.0f;

// ---- West coast channel ----------------------------------------------------------------------------------
inline const juce::String WESTCOAST_ENABLED ("WESTCOAST_ENABLED");
inline const juce::String WESTCOAST_ENABLED_DISPLAYED_TEXT ("Active");
inline const juce::String WESTCOAST_DRIVE ("WESTCOAST_DRIVE");
inline const juce::String WESTCOAST_DRIVE_DISPLAYED_NAME ("Fold");
inline const juce::String WESTCOAST_SYMMETRY ("WESTCOAST_SYMMETRY");
inline const juce::String WESTCOAST_SYMMETRY_DISPLAYED_NAME ("Symmetry");
inline const juce::String WESTCOAST_LPG_MODE ("WESTCOAST_LPG_MODE");
inline const juce::String WESTCOAST_LPG_MODE_DISPLAYED_NAME ("LPG Mode");
inline const juce::String WESTCOAST_CONTROL ("WESTCOAST_CONTROL");
inline const juce::String WESTCOAST_CONTROL_DISPLAYED_NAME ("Control");
inline const juce::String WESTCOAST_VACTROL_PROFILE ("WESTCOAST_VACTROL_PROFILE");
inline const juce::String WESTCOAST_VACTROL_PROFILE_DISPLAYED_NAME ("Vactrol");
inline const juce::String WESTCOAST_SPAN ("WESTCOAST_SPAN");
inline const juce::String WESTCOAST_SPAN_DISPLAYED_NAME ("Span");
inline const juce::String WESTCOAST_KEYBOARD_STRIKE ("WESTCOAST_KEYBOARD_STRIKE");
inline const juce::String WESTCOAST_KEYBOARD_STRIKE_DISPLAYED_NAME ("Key Strike");
inline const juce::String WESTCOAST_LPG_POLES ("WESTCOAST_LPG_POLES");
inline const juce::String WESTCOAST_LPG_POLES_DISPLAYED_NAME ("Poles");
inline const juce::String WESTCOAST_MIRROR ("WESTCOAST_MIRROR");
inline const juce::String WESTCOAST_MIRROR_DISPLAYED_NAME ("Mirror");
inline const juce::String WESTCOAST_WAVEFOLDER_TONE ("WESTCOAST_WAVEFOLDER_TONE");
inline const juce::String WESTCOAST_WAVEFOLDER_TONE_DISPLAYED_NAME ("Tone");
// Gate, Filter and Combo sit at indices 0 to 2, with the placeholder at 3.
inline const juce::StringArray WESTCOAST_LPG_MODE_CHOICES { "Gate", "Filter", "Combo", "Dummy" };
// Five vactrol profiles sit at indices 0 to 4, with the placeholder at 5. The index stored for a
// profile depends on this order.
inline const juce::StringArray WESTCOAST_VACTROL_PROFILE_CHOICES { "NSL-32SR3 Plucky", "VTL5C3 Classic",
                                                                   "NSL-32SR2 Snappy", "VTL5C4 Creamy",
                                                                   "VTL5C3/2 Deep",    "Dummy" };
// No Strike, Strike and Hold sit at indices 0 to 2, with the placeholder at 3.
inline const juce::StringArray WESTCOAST_KEYBOARD_STRIKE_CHOICES { "No Strike", "Strike", "Hold", "Dummy" };
// The pole count has two real entries, 1P at index 0 and 2P at index 1, then the placeholder at 2.
inline const juce::StringArray WESTCOAST_LPG_POLES_CHOICES { "1P", "2P", "Dummy" };
// Classic and Bright sit at indices 0 and 1, with the placeholder at 2.
inline const juce::StringArray WESTCOAST_WAVEFOLDER_TONE_CHOICES { "Classic", "Bright", "Dummy" };
inline const juce::String WESTCOAST_TITLE ("West Coast Channel");
inline constexpr float WESTCOAST_DRIVE_DEF = 1.0f;
inline constexpr float WESTCOAST_SYMMETRY_DEF = 0.0f;
inline constexpr float WESTCOAST_CONTROL_DEF = 0.5f;
// This default is held as a float even though the profile is chosen from a list. Read as an index
// into WESTCOAST_VACTROL_PROFILE_CHOICES, 1 selects "VTL5C3 Classic", the second entry.
inline constexpr float WESTCOAST_VACTROL_PROFILE_DEF = 1.0f;
inline constexpr float WESTCOAST_SPAN_DEF = 5.0f;

// ---- Polyvoks filter -------------------------------------------------------------------------------------
inline const juce::String POLYVOKS_FREQ ("POLYVOKS_FREQ");
inline const juce::String POLYVOKS_FREQ_DISPLAYED_NAME ("Cutoff");
inline const juce::String POLYVOKS_RES ("POLYVOKS_RES");
inline const juce::String POLYVOKS_RES_DISPLAYED_NAME ("Resonance");
inline const juce::String POLYVOKS_CHAOS ("POLYVOKS_CHAOS");
inline const juce::String POLYVOKS_CHAOS_DISPLAYED_NAME ("Chaos");
inline const juce::String POLYVOKS_DRIVE ("POLYVOKS_DRIVE");
inline const juce::String POLYVOKS_DRIVE_DISPLAYED_NAME ("Drive");
inline const juce::String POLYVOKS_MODE ("POLYVOKS_MODE");
inline const juce::String POLYVOKS_MODE_DISPLAYED_NAME ("Mode");
inline const juce::String POLYVOKS_KEYTRACK ("POLYVOKS_KEYTRACK");
inline const juce::String POLYVOKS_KEYTRACK_DISPLAYED_NAME ("Key Track");
// LP is at index 0 and BP at index 1, with the placeholder at 2. POLYVOKS_MODE_DEF, which is 0,
// selects LP.
inline const juce::StringArray POLYVOKS_MODE_CHOICES { "LP", "BP", "Dummy" };
inline constexpr float POLYVOKS_FREQ_DEF = 1000.0f;
// Resonance and chaos both run from 0 to 1, starting at 0.1 and 0 respectively. Drive runs from 0
// to 10 and starts at 1.
inline constexpr float POLYVOKS_RES_MIN = 0.0f;
inline constexpr float POLYVOKS_RES_MAX = 1.0f;
inline constexpr float POLYVOKS_RES_DEF = 0.1f;
inline constexpr float POLYVOKS_CHAOS_MIN = 0.0f;
inline constexpr float POLYVOKS_CHAOS_MAX = 1.0f;
inline constexpr float POLYVOKS_CHAOS_DEF = 0.0f;
inline constexpr float POLYVOKS_DRIVE_MIN = 0.0f;
inline constexpr float POLYVOKS_DRIVE_MAX = 10.0f;
inline constexpr float POLYVOKS_DRIVE_DEF = 1.0f;
inline constexpr int POLYVOKS_MODE_DEF = 0;
inline constexpr float POLYVOKS_KEYTRACK_MIN = 0.0f;
inline constexpr float POLYVOKS_KEYTRACK_MAX = 2.0f;
inline constexpr float POLYVOKS_KEYTRACK_DEF = 0.0f;

// ---- Filter type -----------------------------------------------------------------------------------------
inline const juce::String FILTER_TYPE ("FILTER_TYPE");
inline const juce::String FILTER_TYPE_DISPLAYED_NAME ("Filter Type");
// The first four items follow eFilterType in order: Ladder 0, Xpander 1, West Coast 2, Polyvoks 3.
// The placeholder is at 4. FILTER_TYPE_DEF, which is 0, selects Ladder.
inline const juce::StringArray FILTER_TYPE_CHOICES { "Ladder", "Xpander", "West Coast", "Polyvoks", "Dummy" };
inline constexpr int FILTER_TYPE_DEF = 0;

// ---- Contour ---------------------------------------------------------------------------------------------
inline const juce::String CONTOUR_AMOUNT ("CONTOUR_AMOUNT");
// The newline splits this caption over two lines.
inline const juce::String CONTOUR_AMOUNT_DISPLAYED_NAME ("Amount of\nContour");
// The identifier texts in this section contain "ADSR_", which their constant names leave out.
// Because of that prefix they stay distinct from the amplifier's "ADSR_ATTACK" and the related
// texts further down.
inline const juce::String CONTOUR_ATTACK ("CONTOUR_ADSR_ATTACK");
inline const juce::String CONTOUR_ATTACK_DISPLAYED_NAME ("Attack");
inline const juce::String CONTOUR_DECAY ("CONTOUR_ADSR_DECAY");
inline const juce::String CONTOUR_DECAY_DISPLAYED_NAME ("Decay");
inline const juce::String CONTOUR_SUSTAIN ("CONTOUR_ADSR_SUSTAIN");
inline const juce::String CONTOUR_SUSTAIN_DISPLAYED_NAME ("Sustain");
// Amount is the only contour control with a default here. Attack, decay and sustain have no limits
// or defaults in this header, and the section declares no release.
inline constexpr float CONTOUR_AMOUNT_DEF = 0.0f;

// ---- Amplifier and envelope ------------------------------------------------------------------------------
inline const juce::String VCA_AMOUNT ("VCA_AMOUNT");
// The amount identifier is captioned "VCA Offset", so the panel and the identifier use different
// words for the same control.
inline const juce::String VCA_AMOUNT_DISPLAYED_NAME ("VCA Offset");
inline const juce::String VCA_VEL_AMOUNT ("VCA_VEL_AMOUNT");
inline const juce::String VCA_VEL_AMOUNT_DISPLAYED_NAME ("Vel Amount");
inline const juce::String ENVELOPE_CURVES ("ENVELOPE_CURVES");
inline const juce::String ENVELOPE_CURVES_DISPLAYED_NAME ("Env Curve");
inline const juce::String ADSR_AMOUNT ("ADSR_AMOUNT");
inline const juce::String ADSR_AMOUNT_DISPLAYED_NAME ("Env Amount");
inline const juce::String ADSR_ATTACK ("ADSR_ATTACK");
inline const juce::String ADSR_ATTACK_DISPLAYED_NAME ("Attack");
inline const juce::String ADSR_DECAY ("ADSR_DECAY");
inline const juce::String ADSR_DECAY_DISPLAYED_NAME ("Decay");
inline const juce::String ADSR_SUSTAIN ("ADSR_SUSTAIN");
inline const juce::String ADSR_SUSTAIN_DISPLAYED_NAME ("Sustain");
inline const juce::String ADSR_RELEASE ("ADSR_RELEASE");
inline const juce::String ADSR_RELEASE_DISPLAYED_NAME ("Release");
inline const juce::String VCA_TITLE ("Envelope");
// Hold is declared after the section's title and has no caption-matched limits or default here,
// unlike the four ADSR stages around it.
inline const juce::String ADSR_HOLD ("ADSR_HOLD");
inline const juce::String ADSR_HOLD_DISPLAYED_NAME ("Hold");
// The VCA amount runs from 0 to 1 and starts at its maximum, 1. The velocity amount has the same
// range but starts at 0.
inline constexpr float VCA_AMOUNT_MIN = 0.0f;
inline constexpr float VCA_AMOUNT_MAX = 1.0f;
inline constexpr float VCA_AMOUNT_DEF = 1.0f;
inline constexpr float VCA_VEL_AMOUNT_MIN = 0.0f;
inline constexpr float VCA_VEL_AMOUNT_MAX = 1.0f;
inline constexpr float VCA_VEL_AMOUNT_DEF = 0.0f;
// The curve runs from -1 to 1 and defaults to 0.8, well off the centre.
inline constexpr float ENVELOPE_CURVES_MIN = -1.0f;
inline constexpr float ENVELOPE_CURVES_MAX = 1.0f;
inline constexpr float ENVELOPE_CURVES_DEF = 0.8f;
// The envelope amount is bipolar, from -1 to 1, and starts at 0.
inline constexpr float ADSR_AMOUNT_MIN = -1.0f;
inline constexpr float ADSR_AMOUNT_MAX = 1.0f;
inline constexpr float ADSR_AMOUNT_DEF = 0.0f;
// Attack, decay and release share a floor of 0.001, never 0, and a ceiling of 20. Their defaults
// are 0.2, 0.5 and 0.5.
inline constexpr float ADSR_ATTACK_MIN = 0.001f;
inline constexpr float ADSR_ATTACK_MAX = 20.0f;
inline constexpr float ADSR_ATTACK_DEF = 0.2f;
inline constexpr float ADSR_DECAY_MIN = 0.001f;
inline constexpr float ADSR_DECAY_MAX = 20.0f;
inline constexpr float ADSR_DECAY_DEF = 0.5f;
// Sustain is a level from 0 to 1, not a time, and defaults to 0.
inline constexpr float ADSR_SUSTAIN_MIN = 0.0f;
inline constexpr float ADSR_SUSTAIN_MAX = 1.0f;
inline constexpr float ADSR_SUSTAIN_DEF = 0.0f;
inline constexpr float ADSR_RELEASE_MIN = 0.001f;
inline constexpr float ADSR_RELEASE_MAX = 20.0f;
inline constexpr float ADSR_RELEASE_DEF = 0.5f;

// ---- Output ----------------------------------------------------------------------------------------------
inline const juce::String OUT_SOFT_CLIP ("OUT_SOFT_CLIP");
inline const juce::String OUT_SOFT_CLIP_DSIPLAYED_NAME ("Soft Clip");
inline const juce::String OUT_DRIVE ("OUT_DRIVE");
inline const juce::String OUT_DRIVE_DISPLAYED_NAME ("Drive");
inline const juce::String OUT_MAIN_LEVEL ("OUT_MAIN_LEVEL");
inline const juce::String OUT_MAIN_LEVEL_DISPLAYED_NAME ("Level");
inline const juce::String OUT_BALANCE ("OUT_BALANCE");
inline const juce::String OUT_BALANCE_DISPLAYED_NAME ("Balance");
inline const juce::String OUT_TITLE ("Out");
// The drive default is negative, -12, so any range it is built with must reach below zero. Level
// defaults to 0. Neither has limits in this header.
inline constexpr float OUT_DRIVE_DEF = -12.0f;
inline constexpr float OUT_MAIN_LEVEL_DEF = 0.0f;
// Balance runs from -1 to 1 and starts centred at 0.
inline constexpr float OUT_BALANCE_MIN = -1.0f;
inline constexpr float OUT_BALANCE_MAX = 1.0f;
inline constexpr float OUT_BALANCE_DEF = 0.0f;

// ---- Pitch compensation ----------------------------------------------------------------------------------
inline const juce::String PITCH_COMPENSATION_ENABLED ("PITCH_COMPENSATION_ENABLE");
// This caption is already a juce::String built from UTF-8. The CharPointer_UTF8 captions elsewhere
// still need converting before they can be used as strings.
inline const juce::String PITCH_COMPENSATION_ENABLED_DISPLAYED_NAME (juce::CharPointer_UTF8 ("ピッチ補正"));
// The bias identifier has no caption, limit or default in this header.
inline const juce::String PITCH_COMPENSATION_BIAS ("PITCH_COMPENSATION_BIAS");

// ---- VEK oscillator modes --------------------------------------------------------------------------------
inline const juce::String VEKSC_RETRIG_MODE ("VEKSC_RETRIG_MODE_");
inline const juce::String VEKC_RETRIG_MODE_DISPLAYED_NAME (juce::CharPointer_UTF8 ("再トリガー"));
inline const juce::String VEKSC_BUCKET ("VEKSC_BUCKET");
inline const juce::String VEKSC_BUCKET_DISPLAYED_NAME (juce::CharPointer_UTF8 ("バケツ"));
// Three real modes come first and the emoji item is last. The emoji is this list's placeholder in
// place of the "Dummy" text the other lists use, so find the placeholder by its position, not its
// text.
inline const juce::StringArray VEKSC_RETRIG_MODE_CHOICES { juce::String (juce::CharPointer_UTF8 ("なし")),
                                                           juce::String (juce::CharPointer_UTF8 ("再トリガー")),
                                                           juce::String (juce::CharPointer_UTF8 ("ランダム")),
                                                           juce::String (juce::CharPointer_UTF8 ("😺")) };
// This list also has three real items and ends with the emoji item as its placeholder. No default
// index for it is kept here.
inline const juce::StringArray VEKSC_BUCKET_CHOICES { juce::String (juce::CharPointer_UTF8 ("北 - 南")),
                                                      juce::String (juce::CharPointer_UTF8 ("東 - 西")),
                                                      juce::String (juce::CharPointer_UTF8 ("東西 - 北南")),
                                                      juce::String (juce::CharPointer_UTF8 ("😺")) };
inline const juce::String CHAOS_GRAPH_TEXT (juce::CharPointer_UTF8 ("カオス"));

// ---- LFO 1 -----------------------------------------------------------------------------------------------
inline const juce::String LFO1_RATE ("LFO1_RATE");
inline const juce::String LFO1_RATE_DISPLAYED_NAME ("Rate");
inline const juce::String LFO1_DEPTH ("LFO1_DEPTH");
inline const juce::String LFO1_DEPTH_DISPLAYED_NAME ("Depth");
inline const juce::String LFO1_MORPH ("LFO1_MORPH");
inline const juce::String LFO1_MORPH_DISPLAYED_NAME ("Morph");
inline const juce::String LFO1_SYMMETRY ("LFO1_SYMMETRY");
inline const juce::String LFO1_SYMMETRY_DISPLAYED_NAME ("Symmetry");
inline const juce::String LFO1_SPICES ("LFO1_SPICES");
inline const juce::String LFO1_SPICES_DISPLAYED_NAME ("Spices");
inline const juce::String LFO1_OUTPUT_2_PHI ("LFO1_OUTPUT_2_PHI");
inline const juce::CharPointer_UTF8 LFO1_OUTPUT_2_PHI_DISPLAYED_NAME ("Output 2 φ");
inline const juce::String LFO1_DEPTH_2 ("LFO1_DEPTH_2");
inline const juce::CharPointer_UTF8 LFO1_DEPTH_2_DISPLAYED_NAME ("Depth + φ");
inline const juce::String LFO1_TEMPO_SYNC ("LFO1_TEMPO_SYNC");
inline const juce::String LFO1_TEMPO_SYNC_DISPLAYED_NAME ("LFO1 Tempo Sync");
inline const juce::String LFO1_KEYBOARD_ENABLED ("LFO1_KEYBOARD_ENABLED");
inline const juce::String LFO1_KEYBOARD_ENABLED_DISPLAYED_NAME ("LFO1 Kbd Trigger");
inline const juce::String LFO1_BEAT_DIVISION ("LFO1_BEAT_DIVISION");
inline const juce::String LFO1_BEAT_DIVISION_DISPLAYED_NAME ("LFO1 Beat Division");
inline const juce::String LFO1_SYNC_MODE ("LFO1_SYNC_MODE");
inline const juce::String LFO1_SYNC_MODE_DISPLAYED_NAME ("LFO1 Sync Mode");
inline const juce::String LFO1_BIPOLAR ("LFO1_BIPOLAR");
inline const juce::String LFO1_BIPOLAR_DISPLAYED_NAME ("Bipolar");
// There are thirty-six divisions, then the placeholder at index 36. Indices 0 to 10 halve from
// 16/1 down to 1/64. The T set (11 to 16), the Q set (17 to 22) and the S set (23 to 28) each
// double their denominator: 3 to 96, 5 to 160 and 7 to 224. Indices 29 to 35 put a prime from 11
// to 31 under 1.
inline const juce::StringArray DSLOPE1_BEAT_DIVISION_CHOICES {
    "16/1",  "8/1",   "4/1",    "2/1",   "1/1",   "1/2",   "1/4",   "1/8",    "1/16",   "1/32",
    "1/64",  "1/3T",  "1/6T",   "1/12T", "1/24T", "1/48T", "1/96T", "1/5Q",   "1/10Q",  "1/20Q",
    "1/40Q", "1/80Q", "1/160Q", "1/7S",  "1/14S", "1/28S", "1/56S", "1/112S", "1/224S", "1/11",
    "1/13",  "1/17",  "1/19",   "1/23",  "1/29",  "1/31",  "Dummy"
};
// Beat Trigger is at index 0 and Lock at index 1, with the placeholder at 2. A sync-mode default
// of 0 therefore selects Beat Trigger.
inline const juce::StringArray DSLOPE1_SYNC_MODE_CHOICES { "Beat Trigger", "Lock", "Dummy" };
inline const juce::String LFO1_TITLE ("Morphing LFO");
// The rate runs from 0.01 to 20 and starts at 2.
inline constexpr float LFO1_RATE_MIN = 0.01f;
inline constexpr float LFO1_RATE_MAX = 20.0f;
inline constexpr float LFO1_RATE_DEF = 2.0f;
// Depth is bipolar, from -1 to 1, and starts at its maximum, 1. Depth + φ below has the same range
// and default.
inline constexpr float LFO1_DEPTH_MIN = -1.0f;
inline constexpr float LFO1_DEPTH_MAX = 1.0f;
inline constexpr float LFO1_DEPTH_DEF = 1.0f;
// Morph runs from 0 to 2 and starts at its midpoint, 1.
inline constexpr float LFO1_MORPH_MIN = 0.0f;
inline constexpr float LFO1_MORPH_MAX = 2.0f;
inline constexpr float LFO1_MORPH_DEF = 1.0f;
// Symmetry stops 0.001 short of each end, so neither 0 nor 1 can be reached. It starts at the
// midpoint, 0.5.
inline constexpr float LFO1_SYMMETRY_MIN = 0.001f;
inline constexpr float LFO1_SYMMETRY_MAX = 0.999f;
inline constexpr float LFO1_SYMMETRY_DEF = 0.5f;
inline constexpr float LFO1_SPICES_MIN = 0.0f;
inline constexpr float LFO1_SPICES_MAX = 1.0f;
inline constexpr float LFO1_SPICES_DEF = 0.0f;
// The second output's offset spans -180 to 180, a width of 360, and starts at 90, a quarter of
// that width.
inline constexpr float LFO1_OUTPUT_2_PHI_MIN = -180.0f;
inline constexpr float LFO1_OUTPUT_2_PHI_MAX = 180.0f;
inline constexpr float LFO1_OUTPUT_2_PHI_DEF = 90.0f;
inline constexpr float LFO1_DEPTH_2_MIN = -1.0f;
inline constexpr float LFO1_DEPTH_2_MAX = 1.0f;
inline constexpr float LFO1_DEPTH_2_DEF = 1.0f;
inline constexpr bool LFO1_TEMPO_SYNC_DEF = false;
inline constexpr bool LFO1_KEYBOARD_ENABLED_DEF = false;
// Read against DSLOPE1_BEAT_DIVISION_CHOICES, index 6 is "1/4".
inline constexpr int LFO1_BEAT_DIVISION_DEF = 6;
inline constexpr int LFO1_SYNC_MODE_DEF = 0;
// Unlike the Boolean defaults just above it, which are off, bipolar output starts on.
inline constexpr bool LFO1_BIPOLAR_DEF = true;

// ---- LFO 2 -----------------------------------------------------------------------------------------------
inline const juce::String LFO2_RATE ("LFO2_RATE");
// Each LFO 2 constant below repeats the value of its LFO 1 counterpart. They are separate
// constants, though, so editing one LFO's limits leaves the other's unchanged.
inline const juce::String LFO2_RATE_DISPLAYED_NAME ("Rate");
inline const juce::String LFO2_DEPTH ("LFO2_DEPTH");
inline const juce::String LFO2_DEPTH_DISPLAYED_NAME ("Depth");
inline const juce::String LFO2_MORPH ("LFO2_MORPH");
inline const juce::String LFO2_MORPH_DISPLAYED_NAME ("Morph");
inline const juce::String LFO2_SYMMETRY ("LFO2_SYMMETRY");
inline const juce::String LFO2_SYMMETRY_DISPLAYED_NAME ("Symmetry");
inline const juce::String LFO2_SPICES ("LFO2_SPICES");
inline const juce::String LFO2_SPICES_DISPLAYED_NAME ("Spices");
inline const juce::String LFO2_OUTPUT_2_PHI ("LFO2_OUTPUT_2_PHI");
inline const juce::CharPointer_UTF8 LFO2_OUTPUT_2_PHI_DISPLAYED_NAME ("Output 2 φ");
inline const juce::String LFO2_DEPTH_2 ("LFO2_DEPTH_2");
inline const juce::CharPointer_UTF8 LFO2_DEPTH_2_DISPLAYED_NAME ("Depth + φ");
inline const juce::String LFO2_TEMPO_SYNC ("LFO2_TEMPO_SYNC");
inline const juce::String LFO2_TEMPO_SYNC_DISPLAYED_NAME ("LFO2 Tempo Sync");
inline const juce::String LFO2_KEYBOARD_ENABLED ("LFO2_KEYBOARD_ENABLED");
inline const juce::String LFO2_KEYBOARD_ENABLED_DISPLAYED_NAME ("LFO2 Kbd Trigger");
inline const juce::String LFO2_BEAT_DIVISION ("LFO2_BEAT_DIVISION");
inline const juce::String LFO2_BEAT_DIVISION_DISPLAYED_NAME ("LFO2 Beat Division");
inline const juce::String LFO2_SYNC_MODE ("LFO2_SYNC_MODE");
inline const juce::String LFO2_SYNC_MODE_DISPLAYED_NAME ("LFO2 Sync Mode");
inline const juce::String LFO2_BIPOLAR ("LFO2_BIPOLAR");
inline const juce::String LFO2_BIPOLAR_DISPLAYED_NAME ("Bipolar");
inline const juce::String LFO2_TITLE ("Morphing LFO 2");
inline constexpr float LFO2_RATE_MIN = 0.01f;
inline constexpr float LFO2_RATE_MAX = 20.0f;
inline constexpr float LFO2_RATE_DEF = 2.0f;
inline constexpr float LFO2_DEPTH_MIN = -1.0f;
inline constexpr float LFO2_DEPTH_MAX = 1.0f;
inline constexpr float LFO2_DEPTH_DEF = 1.0f;
inline constexpr float LFO2_MORPH_MIN = 0.0f;
inline constexpr float LFO2_MORPH_MAX = 2.0f;
inline constexpr float LFO2_MORPH_DEF = 1.0f;
inline constexpr float LFO2_SYMMETRY_MIN = 0.001f;
inline constexpr float LFO2_SYMMETRY_MAX = 0.999f;
inline constexpr float LFO2_SYMMETRY_DEF = 0.5f;
inline constexpr float LFO2_SPICES_MIN = 0.0f;
inline constexpr float LFO2_SPICES_MAX = 1.0f;
inline constexpr float LFO2_SPICES_DEF = 0.0f;
inline constexpr float LFO2_OUTPUT_2_PHI_MIN = -180.0f;
inline constexpr float LFO2_OUTPUT_2_PHI_MAX = 180.0f;
inline constexpr float LFO2_OUTPUT_2_PHI_DEF = 90.0f;
inline constexpr float LFO2_DEPTH_2_MIN = -1.0f;
inline constexpr float LFO2_DEPTH_2_MAX = 1.0f;
inline constexpr float LFO2_DEPTH_2_DEF = 1.0f;
inline constexpr bool LFO2_TEMPO_SYNC_DEF = false;
inline constexpr bool LFO2_KEYBOARD_ENABLED_DEF = false;
inline constexpr int LFO2_BEAT_DIVISION_DEF = 6;
inline constexpr int LFO2_SYNC_MODE_DEF = 0;
inline constexpr bool LFO2_BIPOLAR_DEF = true;

// ---- LFO retrigger ---------------------------------------------------------------------------------------
inline const juce::String LFO1_RETRIG_TRIGGER ("LFO1_RETRIG_TRIGGER");
inline const juce::String LFO1_RETRIG_TRIGGER_DISPLAYED_NAME ("LFO1 Retrigger");
inline const juce::String LFO2_RETRIG_TRIGGER ("LFO2_RETRIG_TRIGGER");
inline const juce::String LFO2_RETRIG_TRIGGER_DISPLAYED_NAME ("LFO2 Retrigger");
// Both retrigger switches start off.
inline constexpr bool LFO1_RETRIG_TRIGGER_DEF = false;
inline constexpr bool LFO2_RETRIG_TRIGGER_DEF = false;

// ---- Noise-field modulator -------------------------------------------------------------------------------
inline const juce::String PIM2_POS1_X ("PIM2_POS1_X");
inline const juce::String PIM2_POS1_X_DISPLAYED_NAME ("Pos1 X");
inline const juce::String PIM2_POS1_Y ("PIM2_POS1_Y");
inline const juce::String PIM2_POS1_Y_DISPLAYED_NAME ("Pos1 Y");
inline const juce::String PIM2_POS2_X ("PIM2_POS2_X");
inline const juce::String PIM2_POS2_X_DISPLAYED_NAME ("Pos2 X");
inline const juce::String PIM2_POS2_Y ("PIM2_POS2_Y");
inline const juce::String PIM2_POS2_Y_DISPLAYED_NAME ("Pos2 Y");
inline const juce::String PIM2_POS3_X ("PIM2_POS3_X");
inline const juce::String PIM2_POS3_X_DISPLAYED_NAME ("Pos3 X");
inline const juce::String PIM2_POS3_Y ("PIM2_POS3_Y");
inline const juce::String PIM2_POS3_Y_DISPLAYED_NAME ("Pos3 Y");
inline const juce::String PIM2_POS4_X ("PIM2_POS4_X");
inline const juce::String PIM2_POS4_X_DISPLAYED_NAME ("Pos4 X");
inline const juce::String PIM2_POS4_Y ("PIM2_POS4_Y");
inline const juce::String PIM2_POS4_Y_DISPLAYED_NAME ("Pos4 Y");
inline const juce::String PIM2_AMP1 ("PIM2_AMP1");
// Each probe's symbol (α, β, γ, ω) appears in its gain and bipolar captions and in its PIM2_PROBE_
// NAME, FULL, TRANSMISSION and INDICATOR texts. Changing a symbol means changing all six places
// for that probe.
inline const juce::CharPointer_UTF8 PIM2_AMP1_DISPLAYED_NAME ("α Gain");
inline const juce::String PIM2_AMP2 ("PIM2_AMP2");
inline const juce::CharPointer_UTF8 PIM2_AMP2_DISPLAYED_NAME ("β Gain");
inline const juce::String PIM2_AMP3 ("PIM2_AMP3");
inline const juce::CharPointer_UTF8 PIM2_AMP3_DISPLAYED_NAME ("γ Gain");
inline const juce::String PIM2_AMP4 ("PIM2_AMP4");
inline const juce::CharPointer_UTF8 PIM2_AMP4_DISPLAYED_NAME ("ω Gain");
inline const juce::String PIM2_BIPOLAR1 ("PIM2_BIPOLAR1");
inline const juce::CharPointer_UTF8 PIM2_BIPOLAR1_DISPLAYED_NAME ("α Bipolar");
inline const juce::String PIM2_BIPOLAR2 ("PIM2_BIPOLAR2");
inline const juce::CharPointer_UTF8 PIM2_BIPOLAR2_DISPLAYED_NAME ("β Bipolar");
inline const juce::String PIM2_BIPOLAR3 ("PIM2_BIPOLAR3");
inline const juce::CharPointer_UTF8 PIM2_BIPOLAR3_DISPLAYED_NAME ("γ Bipolar");
inline const juce::String PIM2_BIPOLAR4 ("PIM2_BIPOLAR4");
inline const juce::CharPointer_UTF8 PIM2_BIPOLAR4_DISPLAYED_NAME ("ω Bipolar");
inline const juce::String PIM2_SPEED ("PIM2_SPEED");
inline const juce::String PIM2_SPEED_DISPLAYED_NAME ("Speed");
inline const juce::String PIM2_DIR_X ("PIM2_DIR_X");
inline const juce::String PIM2_DIR_X_DISPLAYED_NAME ("Dir X");
inline const juce::String PIM2_DIR_Y ("PIM2_DIR_Y");
inline const juce::String PIM2_DIR_Y_DISPLAYED_NAME ("Dir Y");
inline const juce::String PIM2_SCALE ("PIM2_SCALE");
// Scale, octaves and reseed are captioned "Altitude", "Resolution" and "New Survey", so the panel
// words differ from the identifiers.
inline const juce::String PIM2_SCALE_DISPLAYED_NAME ("Altitude");
inline const juce::String PIM2_OCTAVES ("PIM2_OCTAVES");
inline const juce::String PIM2_OCTAVES_DISPLAYED_NAME ("Resolution");
inline const juce::String PIM2_CONTRAST ("PIM2_CONTRAST");
inline const juce::String PIM2_CONTRAST_DISPLAYED_NAME ("Contrast");
inline const juce::String PIM2_RESEED ("PIM2_RESEED");
inline const juce::String PIM2_RESEED_DISPLAYED_NAME ("New Survey");
inline const juce::CharPointer_UTF8 PIM2_TITLE ("PIM²");
inline const juce::CharPointer_UTF8 PIM2_SUB_TITLE ("Topographic Surface Surveyor");
// These probe symbols appear on their own here; the FULL, TRANSMISSION and INDICATOR texts below
// each embed the same symbol.
inline const juce::CharPointer_UTF8 PIM2_PROBE_ALPHA_NAME ("α");
inline const juce::CharPointer_UTF8 PIM2_PROBE_BETA_NAME ("β");
inline const juce::CharPointer_UTF8 PIM2_PROBE_GAMMA_NAME ("γ");
inline const juce::CharPointer_UTF8 PIM2_PROBE_OMEGA_NAME ("ω");
inline const juce::CharPointer_UTF8 PIM2_PROBE_ALPHA_FULL ("Probe α");
inline const juce::CharPointer_UTF8 PIM2_PROBE_BETA_FULL ("Probe β");
inline const juce::CharPointer_UTF8 PIM2_PROBE_GAMMA_FULL ("Probe γ");
inline const juce::CharPointer_UTF8 PIM2_PROBE_OMEGA_FULL ("Probe ω");
inline const juce::CharPointer_UTF8 PIM2_PROBE_ALPHA_TRANSMISSION ("Probe α Transmission");
inline const juce::CharPointer_UTF8 PIM2_PROBE_BETA_TRANSMISSION ("Probe β Transmission");
inline const juce::CharPointer_UTF8 PIM2_PROBE_GAMMA_TRANSMISSION ("Probe γ Transmission");
inline const juce::CharPointer_UTF8 PIM2_PROBE_OMEGA_TRANSMISSION ("Probe ω Transmission");
inline const juce::CharPointer_UTF8 PIM2_PROBE_ALPHA_INDICATOR ("pα");
inline const juce::CharPointer_UTF8 PIM2_PROBE_BETA_INDICATOR ("pβ");
inline const juce::CharPointer_UTF8 PIM2_PROBE_GAMMA_INDICATOR ("pγ");
inline const juce::CharPointer_UTF8 PIM2_PROBE_OMEGA_INDICATOR ("pω");
// The defaults put the four probes at the corners of a square inside the 0 to 1 field: α at (0.25,
// 0.25), β at (0.75, 0.25), γ at (0.25, 0.75) and ω at (0.75, 0.75).
inline constexpr float PIM2_POS1_X_DEF = 0.25f;
inline constexpr float PIM2_POS1_Y_DEF = 0.25f;
inline constexpr float PIM2_POS2_X_DEF = 0.75f;
inline constexpr float PIM2_POS2_Y_DEF = 0.25f;
inline constexpr float PIM2_POS3_X_DEF = 0.25f;
inline constexpr float PIM2_POS3_Y_DEF = 0.75f;
inline constexpr float PIM2_POS4_X_DEF = 0.75f;
inline constexpr float PIM2_POS4_Y_DEF = 0.75f;
// Speed runs from 1 to 20 and starts at its minimum, 1.
inline constexpr float PIM2_SPEED_MIN = 1.0f;
inline constexpr float PIM2_SPEED_MAX = 20.0f;
inline constexpr float PIM2_SPEED_DEF = 1.0f;
// The default direction is (0.5, -0.5): the two components have equal size and opposite signs,
// both well inside the -1 to 1 limits below.
inline constexpr float PIM2_DIR_X_DEF = 0.5f;
inline constexpr float PIM2_DIR_Y_DEF = -0.5f;
// Scale runs from 0.1 to 10. Its default of 1 sits at the geometric middle, a factor of ten from
// either end.
inline constexpr float PIM2_SCALE_MIN = 0.1f;
inline constexpr float PIM2_SCALE_MAX = 10.0f;
inline constexpr float PIM2_SCALE_DEF = 1.0f;
// Octaves default to 2 and are held as an int, with no limits in this header.
inline constexpr int PIM2_OCTAVES_DEF = 2;
inline constexpr float PIM2_CONTRAST_MIN = 0.0f;
inline constexpr float PIM2_CONTRAST_MAX = 10.0f;
inline constexpr float PIM2_CONTRAST_DEF = 1.0f;
inline constexpr bool PIM2_RESEED_DEF = false;
// Shared by the eight probe coordinates, the two direction components and the four probe gains.
inline constexpr float PIM2_POS_MIN = 0.0f;
inline constexpr float PIM2_POS_MAX = 1.0f;
inline constexpr float PIM2_DIR_MIN = -1.0f;
inline constexpr float PIM2_DIR_MAX = 1.0f;
inline constexpr float PIM2_AMP_MIN = -1.0f;
inline constexpr float PIM2_AMP_MAX = 1.0f;
// All four probe gains share this one default, their maximum of 1.
inline constexpr float PIM2_AMP_DEF = 1.0f;

// ---- Portamento and MPE ----------------------------------------------------------------------------------
inline const juce::String PORTAMENTO_TIME ("PORTAMENTO_TIME");
inline const juce::String PORTAMENTO_TIME_DISPLAYED_NAME ("Portamento");
inline const juce::String MPE_ENV_ATTACK ("MPE_ENV_ATTACK");
inline const juce::String MPE_ENV_ATTACK_DISPLAYED_NAME ("Attack");
inline const juce::String MPE_ENV_RELEASE ("MPE_ENV_RELEASE");
inline const juce::String MPE_ENV_RELEASE_DISPLAYED_NAME ("Release");
inline const juce::String MPE_PRESSURE_SMOOTH ("MPE_PRESSURE_SMOOTH");
inline const juce::String MPE_PRESSURE_SMOOTH_DISPLAYED_NAME ("Pres Smooth");
inline const juce::String MPE_BEND_SMOOTH ("MPE_BEND_SMOOTH");
inline const juce::String MPE_BEND_SMOOTH_DISPLAYED_NAME ("Bend Smooth");
inline const juce::String MPE_SLIDE_SMOOTH ("MPE_SLIDE_SMOOTH");
inline const juce::String MPE_SLIDE_SMOOTH_DISPLAYED_NAME ("Slide Smooth");
inline const juce::String MPE_MODWHEEL_SMOOTH ("MPE_MODWHEEL_SMOOTH");
inline const juce::String MPE_MODWHEEL_SMOOTH_DISPLAYED_NAME ("Mod Smooth");
// Absolute is at index 0, Relative Bipolar at 1 and Relative Unipolar at 2.
inline const juce::StringArray MPE_SLIDE_MODE_CHOICES { "Absolute", "Relative Bipolar", "Relative Unipolar" };
inline constexpr float PORTAMENTO_TIME_DEF = 0.0f;
// The MPE attack runs from 0.001 to 5 and starts at 0.01. Release also defaults to 0.01 but has no
// limits here.
inline constexpr float MPE_ENV_ATTACK_MIN = 0.001f;
inline constexpr float MPE_ENV_ATTACK_MAX = 5.0f;
inline constexpr float MPE_ENV_ATTACK_DEF = 0.01f;
inline constexpr float MPE_ENV_RELEASE_DEF = 0.01f;
// Pressure, slide and mod-wheel smoothing run from 0 to 1, each starting at 0.1. Bend smoothing
// shares that default of 0.1 but has no limits in this header.
inline constexpr float MPE_PRESSURE_SMOOTH_MIN = 0.0f;
inline constexpr float MPE_PRESSURE_SMOOTH_MAX = 1.0f;
inline constexpr float MPE_PRESSURE_SMOOTH_DEF = 0.1f;
inline constexpr float MPE_BEND_SMOOTH_DEF = 0.1f;
inline constexpr float MPE_SLIDE_SMOOTH_MIN = 0.0f;
inline constexpr float MPE_SLIDE_SMOOTH_MAX = 1.0f;
inline constexpr float MPE_SLIDE_SMOOTH_DEF = 0.1f;
inline constexpr float MPE_MODWHEEL_SMOOTH_MIN = 0.0f;
inline constexpr float MPE_MODWHEEL_SMOOTH_MAX = 1.0f;
inline constexpr float MPE_MODWHEEL_SMOOTH_DEF = 0.1f;

// ---- Voice stealing --------------------------------------------------------------------------------------
inline const juce::String VOICE_STEALING_MODE ("VOICE_STEALING_MODE");
inline const juce::String VOICE_STEALING_MODE_DISPLAYED_NAME ("Voice Stealing");
// Five strategies sit at indices 0 to 4, with "None" last among them at 4 and the placeholder at
// 5.
inline const juce::StringArray VOICE_STEALING_CHOICES { "Oldest", "Lowest", "Highest", "Oldest Not High/Low",
                                                        "None",   "Dummy" };
// Index 0 selects "Oldest".
inline constexpr int VOICE_STEALING_MODE_DEF = 0;

// ---- Dual slope ------------------------------------------------------------------------------------------
inline const juce::String DSLOPE1_ENV1_ATTACK ("DSLOPE1_ENV1_ATTACK");
// Attack and release are captioned "Rise" and "Fall" in both slopes, so the panel words differ
// from the identifiers.
inline const juce::String DSLOPE1_ENV1_ATTACK_DISPLAYED_NAME ("Rise");
inline const juce::String DSLOPE1_ENV1_HOLD ("DSLOPE1_ENV1_HOLD");
inline const juce::String DSLOPE1_ENV1_HOLD_DISPLAYED_NAME ("Hold");
inline const juce::String DSLOPE1_ENV1_RELEASE ("DSLOPE1_ENV1_RELEASE");
inline const juce::String DSLOPE1_ENV1_RELEASE_DISPLAYED_NAME ("Fall");
inline const juce::String DSLOPE1_ENV1_LEVEL ("DSLOPE1_ENV1_LEVEL");
inline const juce::String DSLOPE1_ENV1_LEVEL_DISPLAYED_NAME ("Level");
inline const juce::String DSLOPE1_ENV1_CURVE ("DSLOPE1_ENV1_CURVE");
inline const juce::String DSLOPE1_ENV1_CURVE_DISPLAYED_NAME ("Curve");
inline const juce::String DSLOPE1_ENV1_LOOP ("DSLOPE1_ENV1_LOOP");
inline const juce::String DSLOPE1_ENV1_LOOP_DISPLAYED_NAME ("Loop");
inline const juce::String DSLOPE1_ENV1_MODE ("DSLOPE1_ENV1_MODE");
// The mode switch shares the caption "Hold" with DSLOPE1_ENV1_HOLD, and slope 2 repeats the same
// pairing, so only the identifiers tell the two controls apart.
inline const juce::String DSLOPE1_ENV1_MODE_DISPLAYED_NAME ("Hold");
inline const juce::String DSLOPE1_ENV2_ATTACK ("DSLOPE1_ENV2_ATTACK");
inline const juce::String DSLOPE1_ENV2_ATTACK_DISPLAYED_NAME ("Rise");
inline const juce::String DSLOPE1_ENV2_HOLD ("DSLOPE1_ENV2_HOLD");
inline const juce::String DSLOPE1_ENV2_HOLD_DISPLAYED_NAME ("Hold");
inline const juce::String DSLOPE1_ENV2_RELEASE ("DSLOPE1_ENV2_RELEASE");
inline const juce::String DSLOPE1_ENV2_RELEASE_DISPLAYED_NAME ("Fall");
inline const juce::String DSLOPE1_ENV2_LEVEL ("DSLOPE1_ENV2_LEVEL");
inline const juce::String DSLOPE1_ENV2_LEVEL_DISPLAYED_NAME ("Level");
inline const juce::String DSLOPE1_ENV2_CURVE ("DSLOPE1_ENV2_CURVE");
inline const juce::String DSLOPE1_ENV2_CURVE_DISPLAYED_NAME ("Curve");
inline const juce::String DSLOPE1_ENV2_LOOP ("DSLOPE1_ENV2_LOOP");
inline const juce::String DSLOPE1_ENV2_LOOP_DISPLAYED_NAME ("Loop");
inline const juce::String DSLOPE1_ENV2_MODE ("DSLOPE1_ENV2_MODE");
inline const juce::String DSLOPE1_ENV2_MODE_DISPLAYED_NAME ("Hold");
inline const juce::String DSLOPE1_QUADRATURE ("DSLOPE1_QUADRATURE");
inline const juce::String DSLOPE1_QUADRATURE_DISPLAYED_NAME ("Quadrature");
inline const juce::String DSLOPE1_ENV1_TEMPO_SYNC ("DSLOPE1_ENV1_TEMPO_SYNC");
inline const juce::String DSLOPE1_ENV1_TEMPO_SYNC_DISPLAYED_NAME ("Tempo Sync");
inline const juce::String DSLOPE1_ENV1_BEAT_DIVISION ("DSLOPE1_ENV1_BEAT_DIVISION");
inline const juce::String DSLOPE1_ENV1_BEAT_DIVISION_DISPLAYED_NAME ("Beat Division");
inline const juce::String DSLOPE1_ENV1_SYNC_MODE ("DSLOPE1_ENV1_SYNC_MODE");
inline const juce::String DSLOPE1_ENV1_SYNC_MODE_DISPLAYED_NAME ("Sync Mode");
inline const juce::String DSLOPE1_ENV2_TEMPO_SYNC ("DSLOPE1_ENV2_TEMPO_SYNC");
inline const juce::String DSLOPE1_ENV2_TEMPO_SYNC_DISPLAYED_NAME ("Tempo Sync");
inline const juce::String DSLOPE1_ENV2_BEAT_DIVISION ("DSLOPE1_ENV2_BEAT_DIVISION");
inline const juce::String DSLOPE1_ENV2_BEAT_DIVISION_DISPLAYED_NAME ("Beat Division");
inline const juce::String DSLOPE1_ENV2_SYNC_MODE ("DSLOPE1_ENV2_SYNC_MODE");
inline const juce::String DSLOPE1_ENV2_SYNC_MODE_DISPLAYED_NAME ("Sync Mode");
inline const juce::String DSLOPE1_ENV1_KEYBOARD_ENABLED ("DSLOPE1_ENV1_KEYBOARD_ENABLED");
inline const juce::String DSLOPE1_ENV1_KEYBOARD_ENABLED_DISPLAYED_NAME ("Kbd Trigger");
inline const juce::String DSLOPE1_ENV2_KEYBOARD_ENABLED ("DSLOPE1_ENV2_KEYBOARD_ENABLED");
inline const juce::String DSLOPE1_ENV2_KEYBOARD_ENABLED_DISPLAYED_NAME ("Kbd Trigger");
inline const juce::String DSLOPE1_ENV1_RETRIG_TRIGGER ("DSLOPE1_ENV1_RETRIG_TRIGGER");
inline const juce::String DSLOPE1_ENV1_RETRIG_TRIGGER_DISPLAYED_NAME ("Slope 1 Retrigger");
inline const juce::String DSLOPE1_ENV2_RETRIG_TRIGGER ("DSLOPE1_ENV2_RETRIG_TRIGGER");
inline const juce::String DSLOPE1_ENV2_RETRIG_TRIGGER_DISPLAYED_NAME ("Slope 2 Retrigger");
inline const juce::String DSLOPE1_RETRIG_ALL_TRIGGER ("DSLOPE1_RETRIG_ALL_TRIGGER");
inline const juce::String DSLOPE1_RETRIG_ALL_TRIGGER_DISPLAYED_NAME ("Retrigger All");
inline const juce::String DSLOPE1_TITLE ("Dual Slope");
// Rise and fall have a floor of 0.001, but hold can be 0. All three stop at 20, and both slopes
// start at 0.2, 0 and 0.5.
inline constexpr float DSLOPE1_ENV1_ATTACK_MIN = 0.001f;
inline constexpr float DSLOPE1_ENV1_ATTACK_MAX = 20.0f;
inline constexpr float DSLOPE1_ENV1_ATTACK_DEF = 0.2f;
inline constexpr float DSLOPE1_ENV1_HOLD_MIN = 0.0f;
inline constexpr float DSLOPE1_ENV1_HOLD_MAX = 20.0f;
inline constexpr float DSLOPE1_ENV1_HOLD_DEF = 0.0f;
inline constexpr float DSLOPE1_ENV1_RELEASE_MIN = 0.001f;
inline constexpr float DSLOPE1_ENV1_RELEASE_MAX = 20.0f;
inline constexpr float DSLOPE1_ENV1_RELEASE_DEF = 0.5f;
// Level and curve run from -1 to 1 in each slope. Level starts at 1 and curve at 0.
inline constexpr float DSLOPE1_ENV1_LEVEL_MIN = -1.0f;
inline constexpr float DSLOPE1_ENV1_LEVEL_MAX = 1.0f;
inline constexpr float DSLOPE1_ENV1_LEVEL_DEF = 1.0f;
inline constexpr float DSLOPE1_ENV1_CURVE_MIN = -1.0f;
inline constexpr float DSLOPE1_ENV1_CURVE_MAX = 1.0f;
inline constexpr float DSLOPE1_ENV1_CURVE_DEF = 0.0f;
inline constexpr bool DSLOPE1_ENV1_LOOP_DEF = false;
inline constexpr bool DSLOPE1_ENV1_MODE_DEF = false;
inline constexpr float DSLOPE1_ENV2_ATTACK_MIN = 0.001f;
inline constexpr float DSLOPE1_ENV2_ATTACK_MAX = 20.0f;
inline constexpr float DSLOPE1_ENV2_ATTACK_DEF = 0.2f;
inline constexpr float DSLOPE1_ENV2_HOLD_MIN = 0.0f;
inline constexpr float DSLOPE1_ENV2_HOLD_MAX = 20.0f;
inline constexpr float DSLOPE1_ENV2_HOLD_DEF = 0.0f;
inline constexpr float DSLOPE1_ENV2_RELEASE_MIN = 0.001f;
inline constexpr float DSLOPE1_ENV2_RELEASE_MAX = 20.0f;
inline constexpr float DSLOPE1_ENV2_RELEASE_DEF = 0.5f;
inline constexpr float DSLOPE1_ENV2_LEVEL_MIN = -1.0f;
inline constexpr float DSLOPE1_ENV2_LEVEL_MAX = 1.0f;
inline constexpr float DSLOPE1_ENV2_LEVEL_DEF = 1.0f;
inline constexpr float DSLOPE1_ENV2_CURVE_MIN = -1.0f;
inline constexpr float DSLOPE1_ENV2_CURVE_MAX = 1.0f;
inline constexpr float DSLOPE1_ENV2_CURVE_DEF = 0.0f;
inline constexpr bool DSLOPE1_ENV2_LOOP_DEF = false;
inline constexpr bool DSLOPE1_ENV2_MODE_DEF = false;
inline constexpr bool DSLOPE1_QUADRATURE_DEF = false;
inline constexpr bool DSLOPE1_ENV1_TEMPO_SYNC_DEF = false;
// Read against DSLOPE1_BEAT_DIVISION_CHOICES, slope 1 starts at index 6, "1/4", and slope 2 at
// index 7, "1/8", so the two slopes start on different divisions.
inline constexpr int DSLOPE1_ENV1_BEAT_DIVISION_DEF = 6;
inline constexpr int DSLOPE1_ENV1_SYNC_MODE_DEF = 0;
inline constexpr bool DSLOPE1_ENV2_TEMPO_SYNC_DEF = false;
inline constexpr int DSLOPE1_ENV2_BEAT_DIVISION_DEF = 7;
inline constexpr int DSLOPE1_ENV2_SYNC_MODE_DEF = 0;
// Keyboard triggering starts on for both slopes, while both LFO keyboard switches start off.
inline constexpr bool DSLOPE1_ENV1_KEYBOARD_ENABLED_DEF = true;
inline constexpr bool DSLOPE1_ENV2_KEYBOARD_ENABLED_DEF = true;
inline constexpr bool DSLOPE1_ENV1_RETRIG_TRIGGER_DEF = false;
inline constexpr bool DSLOPE1_ENV2_RETRIG_TRIGGER_DEF = false;
inline constexpr bool DSLOPE1_RETRIG_ALL_TRIGGER_DEF = false;

// ---- Dual-slope sync status ------------------------------------------------------------------------------
inline const juce::String DSLOPE1_SYNC_STATUS_INACTIVE ("0");
inline const juce::String DSLOPE1_SYNC_STATUS_ACTIVE ("0");
inline const juce::String DSLOPE1_SYNC_STATUS_WAITING ("0");
inline const juce::String DSLOPE1_ENV1_TEMPO_SYNC_GROUP ("ENV1_TEMPO_SYNC");
inline const juce::String DSLOPE1_ENV2_TEMPO_SYNC_GROUP ("ENV2_TEMPO_SYNC");

// ---- Voice octave ----------------------------------------------------------------------------------------
inline const juce::String VOICE_OCTAVE_SWITCH ("VOICE_OCTAVE_SWITCH_");
inline const juce::String VOICE_OCTAVE_SWITCH_DISPLAYED_NAME ("Octave");
// The octave switch defaults to 0 and has no limits in this header.
inline constexpr int VOICE_OCTAVE_SWITCH_DEF = 0;

// ---- MPE switch ------------------------------------------------------------------------------------------
inline const juce::String MPE_ENABLED ("MPE_ENABLED");
inline const juce::String MPE_ENABLED_DISPLAYED_NAME ("MPE");

namespace PIM2Colors
{
// Each colour is given as a 32-bit ARGB value whose top byte is 0xFF, so all six are fully opaque.
inline const juce::Colour ORANGE { 0xFFEE9A31u };
inline const juce::Colour BLUE { 0xFF63B8DDu };
inline const juce::Colour GREEN { 0xFF2BA65Bu };
inline const juce::Colour YELLOW { 0xFFF3D82Fu };
inline const juce::Colour RED { 0xFFEF3773u };
inline const juce::Colour PURPLE { 0xFFBD6CCFu };
} // namespace PIM2Colors

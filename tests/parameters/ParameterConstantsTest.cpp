/*
 * Tests fix the exact text of parameter IDs and display names, the length and UTF-8 encoding of
 * non-ASCII texts, and the size and last entry of each choice list. They also fix shared numeric
 * limits, the types of some defaults and two colours. IDs are compared character for character
 * against the stored spellings, some of which differ from their constant's name.
 */
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST (ParameterConstants, StoredTextsKeepTheirHistoricalSpelling)
{
    struct Case
    {
        // Held by reference, so each case compares the constant object itself rather than a copy.
        const juce::String& constant;
        const char* stored;
    };

    const std::vector<Case> cases {
        { PITCH_COMPENSATION_ENABLED, "PITCH_COMPENSATION_ENABLE" },
        { VOICES_SELECTOR_SHUFFLE, "VOICES_SHUFFLE" },
        { VPS_SPREAD_INTENSITY, "VPS_MIX_" },
        { VPS_D_VAL, "VPS_D_VALUE_" },
        { VPS_V_VAL, "VPS_V_VALUE_" },
        { VPS_AA, "VPS_AA_ENABLED_" },
        { CONTOUR_ATTACK, "CONTOUR_ADSR_ATTACK" },
        { CONTOUR_DECAY, "CONTOUR_ADSR_DECAY" },
        { CONTOUR_SUSTAIN, "CONTOUR_ADSR_SUSTAIN" },
        { VOICES_ENABLED, "VOICES_ENABLED_NUM_" },
        { OSC_TYPE, "OSC_TYPE_" },
        { VOICE_OCTAVE_SWITCH, "VOICE_OCTAVE_SWITCH_" },
        { VEKSC_RETRIG_MODE, "VEKSC_RETRIG_MODE_" },
        { VEKSC_BUCKET, "VEKSC_BUCKET" },
        { VEKSC_FREQ, "VEKSC_FREQ" },
        { VPS_FREQ, "VPS_FREQ" },
        { LISSAJOU_FREQ, "LISSAJOU_FREQ_" },
        { VEKSC_QUAT_K, "VEKSC_QUAT_K_" },
        { PITCH_COMPENSATION_BIAS, "PITCH_COMPENSATION_BIAS" },
        { MPE_ENABLED, "MPE_ENABLED" },
        { DSLOPE1_SYNC_STATUS_INACTIVE, "0" },
        { DSLOPE1_SYNC_STATUS_ACTIVE, "0" },
        { DSLOPE1_SYNC_STATUS_WAITING, "0" },
        { VPS_D_VAL_DISPLAYED_NAME, "U" },
        { OUT_SOFT_CLIP_DSIPLAYED_NAME, "Soft Clip" },
        { VOICES_SELETOR_SHUFFLE_TEXT, "Voices Shuffle" },
        { CONTOUR_AMOUNT_DISPLAYED_NAME, "Amount of\nContour" },
        { LISSAJOU_TITLE, "Lissajou Modulator" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.constant, juce::String (c.stored)) << c.stored;

    // A length of 25 is exactly "PITCH_COMPENSATION_ENABLE", so a trailing character added to the
    // stored text would fail here as well.
    EXPECT_EQ (PITCH_COMPENSATION_ENABLED.length(), 25);
}

TEST (ParameterConstants, NonAsciiTextsSurviveAsUtf8)
{
    struct Case
    {
        juce::String text;
        int characters;
        size_t utf8Bytes;
    };

    // Character and byte counts together show the encoding. 3 characters in 9 bytes means three
    // bytes each, and the placeholder is a single character of four bytes.
    const std::vector<Case> cases {
        { juce::String (VEKSC_FREQ_DISPLAYED_NAME), 3, 9 },
        { VEKSC_RETRIG_MODE_CHOICES[3], 1, 4 }, // the cat-face placeholder
        { VEKSC_BUCKET_CHOICES[3], 1, 4 },
        { juce::String (PIM2_TITLE), 4, 5 },
        { juce::String (VEKSC_TITLE), 10, 20 },
        { juce::String (VEKSC_MENU_TITLE), 5, 15 },
        { juce::String (LISSAJOU_PHASE_DISPLAYED_NAME), 1, 2 },
        { juce::String (PIM2_PROBE_OMEGA_INDICATOR), 2, 3 },
        { juce::String (PIM2_PROBE_ALPHA_TRANSMISSION), 20, 21 },
        { PITCH_COMPENSATION_ENABLED_DISPLAYED_NAME, 5, 15 },
        { VEKC_RETRIG_MODE_DISPLAYED_NAME, 5, 15 },
        { CHAOS_GRAPH_TEXT, 3, 9 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.text.length(), c.characters) << c.text;
        EXPECT_EQ (std::strlen (c.text.toRawUTF8()), c.utf8Bytes) << c.text;
    }

    EXPECT_EQ (juce::String (VEKSC_FREQ_DISPLAYED_NAME), juce::String::fromUTF8 ("周波数"));
    EXPECT_EQ (VEKSC_RETRIG_MODE_CHOICES[3], juce::String::fromUTF8 ("😺"));
    EXPECT_TRUE (juce::String (VEKSC_TITLE).endsWithChar ('\n'));
    // VEKSC_TITLE has 10 characters in 20 bytes and the menu title has 5 in 15. So the title is
    // the menu title's five characters with five one-byte newlines among them, the last at the
    // end.
    EXPECT_EQ (juce::String (VEKSC_TITLE).removeCharacters ("\n"), juce::String (VEKSC_MENU_TITLE));
    EXPECT_EQ (juce::String (LISSAJOU_EQ), juce::String::fromUTF8 ("θ = 2πφt\nx = cos(θ)\ny = cos(ρθ + δ)"));
}

TEST (ParameterConstants, ChoiceListsKeepTheirPlaceholder)
{
    struct Case
    {
        const juce::StringArray& list;
        int size;
        const char* last; // UTF-8
    };

    // Each size counts the trailing placeholder, so a list of size 4 offers three real items.
    const std::vector<Case> cases {
        { OSC_TYPE_CHOICES, 4, "Dummy" },
        { VPS_RETRIG_MODE_CHOICES, 4, "Dummy" },
        { XPANDER_MODE_CHOICES, 17, "Dummy" },
        { WESTCOAST_LPG_MODE_CHOICES, 4, "Dummy" },
        { WESTCOAST_VACTROL_PROFILE_CHOICES, 6, "Dummy" },
        { WESTCOAST_KEYBOARD_STRIKE_CHOICES, 4, "Dummy" },
        { WESTCOAST_LPG_POLES_CHOICES, 3, "Dummy" },
        { WESTCOAST_WAVEFOLDER_TONE_CHOICES, 3, "Dummy" },
        { POLYVOKS_MODE_CHOICES, 3, "Dummy" },
        { FILTER_TYPE_CHOICES, 5, "Dummy" },
        { VEKSC_RETRIG_MODE_CHOICES, 4, "😺" },
        { VEKSC_BUCKET_CHOICES, 4, "😺" },
        { MPE_SLIDE_MODE_CHOICES, 3, "Relative Unipolar" },
        { VOICE_STEALING_CHOICES, 6, "Dummy" },
        { DSLOPE1_BEAT_DIVISION_CHOICES, 37, "Dummy" },
        { DSLOPE1_SYNC_MODE_CHOICES, 3, "Dummy" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.list.size(), c.size) << c.list.joinIntoString (",");
        // The last entry is read at size - 1 and compared after decoding the expected text from
        // UTF-8, so non-ASCII placeholders compare correctly.
        EXPECT_EQ (c.list[c.list.size() - 1], juce::String::fromUTF8 (c.last));
    }

    // The slide-mode list is the only one here that ends on a real item rather than a placeholder.
    EXPECT_FALSE (MPE_SLIDE_MODE_CHOICES.contains ("Dummy"));
    // Spot checks at 0, 22 and 35 fix the order of the 37 beat divisions, whose last entry, at
    // index 36, is the placeholder.
    EXPECT_EQ (DSLOPE1_BEAT_DIVISION_CHOICES[0], "16/1");
    EXPECT_EQ (DSLOPE1_BEAT_DIVISION_CHOICES[22], "1/160Q");
    EXPECT_EQ (DSLOPE1_BEAT_DIVISION_CHOICES[35], "1/31");
}

TEST (ParameterConstants, SharedLimitsAndColours)
{
    EXPECT_EQ (PIM2_POS_MIN, 0.0f);
    EXPECT_EQ (PIM2_POS_MAX, 1.0f);
    EXPECT_EQ (PIM2_DIR_MIN, -1.0f);
    EXPECT_EQ (PIM2_DIR_MAX, 1.0f);
    EXPECT_EQ (PIM2_AMP_MIN, -1.0f);
    EXPECT_EQ (PIM2_AMP_MAX, 1.0f);
    EXPECT_EQ (PIM2_AMP_DEF, 1.0f);
    // These checks run at compile time, so a default that changes type, say from int to float,
    // stops the build.
    static_assert (std::is_same_v<decltype (PIM2_OCTAVES_DEF), const int>);
    static_assert (std::is_same_v<decltype (VOICE_OCTAVE_SWITCH_DEF), const int>);
    static_assert (std::is_same_v<decltype (LFO1_BEAT_DIVISION_DEF), const int>);
    static_assert (std::is_same_v<decltype (LFO1_BIPOLAR_DEF), const bool>);

    // The colours are compared as exact 32-bit ARGB words.
    EXPECT_EQ (PIM2Colors::ORANGE.getARGB(), 0xFFEE9A31u);
    EXPECT_EQ (PIM2Colors::PURPLE.getARGB(), 0xFFBD6CCFu);
}

/*
 * Checks that the Japanese font helpers name IPAGothic when it is installed and the default
 * sans-serif font when it is not, that the font they make keeps the asked height and draws real
 * glyph outlines, and that withJapaneseGlyphs swaps only the typeface, and only for the texts the
 * cases mark as Japanese.
 */
#include "services/platform/JapaneseFont.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

TEST (JapaneseFont, PicksTheInstalledIpaGothicAndDrawsKatakana)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    // Without IPAGothic the expected name is the default sans-serif one; the skip ends the test
    // there, since every check below assumes the IPA name.
    if (!installed.contains ("IPAGothic"))
    {
        EXPECT_EQ (platform::japaneseTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        GTEST_SKIP() << "IPA Gothic is not installed (scripts/install-deps installs it)";
    }

    EXPECT_EQ (platform::japaneseTypefaceName(), "IPAGothic");

    const auto font = platform::japaneseFont (40.0f);
    EXPECT_EQ (font.getTypefaceName(), "IPAGothic");
    EXPECT_FLOAT_EQ (font.getHeight(), 40.0f);

    juce::Path outline;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, CHAOS_GRAPH_TEXT, 0.0f, 0.0f);
    glyphs.createPath (outline);
    // createPath merges every glyph into one path, so a width above 60 at a height of 40 shows the
    // glyphs came out as outlines.
    EXPECT_GT (outline.getBounds().getWidth(), 60.0f) << "three katakana drawn with real outlines";
}

TEST (JapaneseFont, SwitchesTypefaceOnlyForTextsWithJapaneseCharacters)
{
    const juce::Font plain (15.0f);
    const std::pair<juce::String, bool> cases[] = {
        { "VPS Oscillator", false },
        { "", false },
        { juce::String (VEKSC_MENU_TITLE), true },
        { juce::String (juce::CharPointer_UTF8 ("\xe5\x8c\x97 - \xe5\x8d\x97")), true },
        { juce::String (juce::CharPointer_UTF8 ("\xce\xb8 = 2\xcf\x80")), false }
    };

    // Each case checks both the typeface choice and that the height stays 15; the empty text
    // counts as not Japanese.
    for (const auto& [text, japanese] : cases)
    {
        const auto font = platform::withJapaneseGlyphs (plain, text);
        EXPECT_EQ (font.getTypefaceName(), japanese ? platform::japaneseTypefaceName() : plain.getTypefaceName())
            << text;
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f) << text;
    }
}

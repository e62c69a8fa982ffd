#include "services/platform/JapaneseFont.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

TEST (JapaneseFont, PicksTheInstalledIpaGothicAndDrawsKatakana)
{
    const auto installed = juce::Font::findAllTypefaceNames();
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
    EXPECT_GT (outline.getBounds().getWidth(), 60.0f) << "three katakana drawn with real outlines";
}

#include "services/platform/JapaneseFont.h"

namespace platform
{
namespace
{
juce::String findJapaneseTypefaceName()
{
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const auto* preferred : { "IPAGothic", "IPAPGothic" })
        if (installed.contains (preferred))
            return preferred;

    return juce::Font::getDefaultSansSerifFontName();
}
} // namespace

juce::String japaneseTypefaceName()
{
    // Listing the system fonts is slow; the answer does not change while the program runs.
    static const juce::String name = findJapaneseTypefaceName();
    return name;
}

juce::Font japaneseFont (float height) { return juce::Font (japaneseTypefaceName(), height, juce::Font::plain); }

juce::Font withJapaneseGlyphs (const juce::Font& font, const juce::String& text)
{
    // CJK punctuation, kana, ideographs and full-width forms.
    const auto isJapanese = [] (juce::juce_wchar c)
    { return (c >= 0x3000 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xffef); };

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (isJapanese (p.getAndAdvance()))
            return japaneseFont (font.getHeight());

    return font;
}
} // namespace platform

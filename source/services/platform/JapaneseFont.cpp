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
} // namespace platform

#pragma once

#include <JuceHeader.h>

namespace presetbrowser
{
// The families the browser's text falls back to for characters the default font lacks. IPA Gothic is
// the Linux counterpart of MS Gothic (Debian's default Japanese font), tried when none of the others is
// installed.
inline const juce::StringArray fallbackFamilies { "Arial Unicode MS", "MS Gothic", "Noto Sans CJK JP", "IPAGothic" };

// JUCE 7 on Linux draws a string with one typeface and does not fall back per character. Text that is
// plain Latin keeps the default font; other text (preset names in Japanese, say) takes the first
// installed fallback family, else the default font.
inline juce::Font fontFor (const juce::String& text, float height, int style = juce::Font::plain)
{
    static const juce::String installedFallback = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (const auto& family : fallbackFamilies)
            if (installed.contains (family))
                return family;
        return juce::String();
    }();

    const auto needsFallback = [&text]
    {
        for (auto p = text.getCharPointer(); !p.isEmpty();)
            if (p.getAndAdvance() > 0x24f)
                return true;
        return false;
    };

    if (installedFallback.isNotEmpty() && needsFallback())
        return juce::Font (installedFallback, height, style);
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, style);
}
} // namespace presetbrowser

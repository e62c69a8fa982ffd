#pragma once

#include <JuceHeader.h>

// Japanese texts (captions, preset names) need a typeface with CJK glyphs, which the default
// sans-serif on Linux lacks. The install script provides IPA Gothic.
namespace platform
{
// The name of the installed IPA Gothic typeface, or the default sans-serif name when it is missing.
juce::String japaneseTypefaceName();

// A plain font of the given height in that typeface.
juce::Font japaneseFont (float height);

// The font as it is when the text has no Japanese characters; else the same height in the Japanese
// typeface, so that texts such as "発振器さん" show in a font that has their glyphs.
juce::Font withJapaneseGlyphs (const juce::Font& font, const juce::String& text);
} // namespace platform

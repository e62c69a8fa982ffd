#pragma once

#include <JuceHeader.h>

namespace safefile
{
// Writes the text (UTF-8, no byte-order mark, line ends exactly as given) to a temporary file beside
// the target and moves it over the target in one step, creating the parent folder when missing.
// Returns false, leaving any existing target untouched, when any step fails.
bool replaceWithText (const juce::File& target, const juce::String& text);

// The same for an XML document, written in JUCE's default text form (declaration, line wrap 60,
// CR LF line ends).
bool replaceWithXml (const juce::File& target, const juce::XmlElement& xml);
} // namespace safefile

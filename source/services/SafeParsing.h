#pragma once

#include <JuceHeader.h>

#include <memory>

// Readers for XML and JSON that come from outside (settings, themes, filter banks). JUCE's parsers
// recurse once per nesting level, so a hostile file nested tens of thousands of levels deep would
// exhaust the stack; these treat such a file like one that does not parse.
namespace safeparse
{
// Real files of this program are a few levels deep; anything deeper than this is refused.
inline constexpr int deepestAcceptedNesting = 1000;

// As juce::XmlDocument::parse, or null when the text does not parse or nests too deep.
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file);

// As juce::JSON::parse, or a void var when the text does not parse or nests too deep.
juce::var parseJson (const juce::String& text);

// Whether the text nests deeper than the limit, erring towards deeper.
bool xmlNestsDeeperThan (const juce::String& text, int limit);
bool jsonNestsDeeperThan (const juce::String& text, int limit);
} // namespace safeparse

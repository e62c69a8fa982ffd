#pragma once

#include <JuceHeader.h>

#include <memory>

// Reading the small XML files that users write by hand and drop into the preset folders (bank
// descriptors, folder metadata). Such files may be empty, truncated, enormous, deeply nested or point
// elsewhere through a document type declaration; the reader answers "nothing" for all of that and
// never reads any file but the one it is given.
namespace handxml
{
// Larger files are not descriptors anyone wrote by hand; refusing them keeps a scan fast and bounded.
inline constexpr juce::int64 maximumFileSize = 1024 * 1024;

// The document element of the file, or null when the file is not a regular file lying in its own
// folder (a symbolic link leading out of it does not count), is larger than maximumFileSize, nests
// too deep for the parser or does not parse. A document type declaration is dropped before
// parsing, so external entities are never fetched.
std::unique_ptr<juce::XmlElement> readFile (const juce::File& file);

// The same for text already in memory.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

// The first child whose tag equals the name ignoring case; null when there is none or parent is null.
const juce::XmlElement* firstChildNamed (const juce::XmlElement* parent, const juce::String& tag);

// All text inside the element with white space trimmed at both ends; empty for null.
juce::String trimmedText (const juce::XmlElement* element);
} // namespace handxml

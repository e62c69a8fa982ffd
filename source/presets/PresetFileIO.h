#pragma once

#include <JuceHeader.h>

// Small file helpers shared by the preset library. Preset files come from users and other machines,
// so every reader here answers "nothing" instead of failing.
namespace presetio
{
// The root element of a preset file: null when the file is not a plain file, is empty, cannot be read,
// does not parse, or was cut off before its end.
std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);

// What the preset browser reads of a preset file: the outline of presetoutline::read (root element,
// its first PARAMETERS child and the entries with the wanted ids) when the file is in the plain form
// files are written in, else the whole document as readDocument gives it. Null exactly when
// readDocument would give null. Tells the file's modification time when asked.
std::unique_ptr<juce::XmlElement>
readOutline (const juce::File& file, const juce::StringArray& wantedParameterIds, juce::Time* modified = nullptr);

// Whether XML text runs to its end: the last thing in a complete document is the ">" of the root's end
// tag (or of a comment or processing instruction after it). JUCE's reader hands back the root of a
// document cut off inside the root's start tag, an attribute included, without reporting an error.
bool isCompleteDocumentText (const juce::String& text);

// The tree of readDocument: invalid when there is none.
juce::ValueTree readTree (const juce::File& file);

// Writes the tree as an XML document in JUCE's default text form (declaration, two-space indentation,
// attributes wrapped after 60 columns, CR LF line ends) through a temporary file that then replaces
// the target. False, with any old file left as it was, when any step fails.
bool writeTree (const juce::File& file, const juce::ValueTree& tree);

// The file a stored full path names; an invalid file for empty or relative text, which must never be
// resolved against the working folder.
juce::File fileFromFullPath (const juce::String& path);

// The leading integer of a text the way C's atoi reads it (white space, optional sign, digits; no
// digits give 0), limited to the int range.
int leadingInteger (const juce::String& text);

// The parameter identifier of a modulation target identifier: the text before the first "@".
juce::String parameterIdOfTarget (const juce::String& targetId);
} // namespace presetio

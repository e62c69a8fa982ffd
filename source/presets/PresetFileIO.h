#pragma once

#include <JuceHeader.h>

// Small file helpers shared by the preset library. Preset files come from users and other machines,
// so every reader here answers "nothing" instead of failing.
namespace presetio
{
// The tree of an XML file: invalid when the file is missing, is a folder, is empty, cannot be read or
// does not parse.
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

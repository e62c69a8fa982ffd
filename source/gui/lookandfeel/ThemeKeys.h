#pragma once

#include <JuceHeader.h>

// The keys under which theme files set colours and knob-geometry values. Keys match exactly,
// letter case included.
namespace themekeys
{
// The colour id a key sets (a JUCE colour id or one of the program's own ids 5462 to 5488), or -1.
int colourIdForKey (const juce::String& key);

// The knob-geometry id (0 to 6) a key sets, or -1.
int floatIdForKey (const juce::String& key);
} // namespace themekeys

#pragma once

#include <JuceHeader.h>

// The four icons of the preset bar, drawn on a 24 × 24 grid and filled with the even-odd rule, so
// each is an outline with its inner areas cut out.
namespace presetbaricons
{
juce::Path save(); // a floppy disk: body with a shutter at the top and a label area below
juce::Path remove(); // a rubbish bin: lid with a handle, body with three slots
juce::Path next(); // a thick chevron pointing right
juce::Path previous(); // the same chevron pointing left
} // namespace presetbaricons

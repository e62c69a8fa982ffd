#pragma once

#include <JuceHeader.h>

class VEKSingleton;

// The mode box's choice list, with its trailing placeholder: the modes of the shared filter bank (the
// built-in ones, then the user's), or the built-in names when the services hold no bank. The mode
// parameter's choices come from the same bank, so item i of the box is mode i.
juce::StringArray xpanderModeChoices (const VEKSingleton* services);

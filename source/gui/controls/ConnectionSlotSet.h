#pragma once

#include <JuceHeader.h>

#include <vector>

// Where modulation cables attach to a control: points on its top, right, bottom and left edge, in the
// coordinates of the control's getComponentForSlots().
struct ConnectionSlotSet
{
    std::vector<juce::Point<float>> top;
    std::vector<juce::Point<float>> right;
    std::vector<juce::Point<float>> bottom;
    std::vector<juce::Point<float>> left;
};

#pragma once

#include <JuceHeader.h>

#include <array>
#include <vector>

// One Xpander filter mode: how the four-pole core's input and pole outputs are mixed into the output.
struct XpanderModeData
{
    juce::String name;
    // Weights of: the first pole's input (driven input minus feedback), then poles 1, 2, 3 and 4.
    std::array<float, 5> coeffs { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float makeupGain = 1.0f;
    bool bypassFirstStage = false;
    // Scales the resonance feedback taken from the fourth pole.
    float kTrim = 1.0f;
};

// The Xpander filter's mode table: the built-in modes first, then the user's filter-bank modes. It is
// filled once while the shared services object is built and only read afterwards, from any thread.
class XpanderFilterBank
{
public:
    // Every mode name in bank order, followed by the placeholder item "Dummy" that choice lists drop.
    juce::StringArray getAllModeNames() const;

    std::vector<XpanderModeData> modes;
};

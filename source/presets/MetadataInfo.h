#pragma once

#include <JuceHeader.h>

#include <map>

// The author and genre colours that the folder metadata files ".metadata.miso" give.
struct MetadataInfo
{
    std::map<juce::String, juce::String> authorColours;
    std::map<juce::String, juce::String> genreColours;
};

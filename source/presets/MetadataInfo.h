#pragma once

#include <JuceHeader.h>

#include <map>

// The author and genre colours that the folder metadata files ".metadata.miso" give. Names are
// compared case-sensitively; colours are kept as written (the browser parses them).
struct MetadataInfo
{
    std::map<juce::String, juce::String> authorColours;
    std::map<juce::String, juce::String> genreColours;

    static inline const juce::String fileName { ".metadata.miso" };

    // The colours of one metadata file; empty when it is missing, unreadable, malformed or not a
    // "Metadata" document.
    static MetadataInfo fromFile (const juce::File& file);

    // The colours of the Presets folder's own file and then of each direct subfolder's file, in folder
    // name order ignoring case; a later file's colour wins. Subfolders whose real location lies outside
    // the Presets folder are not read.
    static MetadataInfo scanFolder (const juce::File& presetsFolder);

    // Takes every entry of other; other's colour wins for a name both hold.
    void merge (const MetadataInfo& other);
};

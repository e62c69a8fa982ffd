#pragma once

#include <JuceHeader.h>

// One bank: a direct subfolder of the Presets folder, described by its optional ".bankinfo.bowl".
struct BankInfo
{
    juce::String folderPath;
    juce::String folderName;
    juce::String displayName;
    juce::String description;
    juce::StringArray tags;
    juce::StringArray authors;
    int order = 999;
    juce::String minPluginVersion;
    juce::String maxPluginVersion;
    juce::String createdDate;
    juce::String modifiedDate;
    juce::String color;
    juce::String icon;
};

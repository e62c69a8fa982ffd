#pragma once

#include <JuceHeader.h>

// Which kinds of tagged banks the user's settings show.
struct BankVisibility
{
    bool showDemo = false;
    bool showDev = false;
    bool showBeta = false;

    // The settings Show_Demo_Banks, Show_Dev_Banks and Show_Beta_Banks as they are now; all off when
    // the shared services cannot be reached.
    static BankVisibility fromSettings();
};

// One bank: a direct subfolder of the Presets folder, described by its optional ".bankinfo.bowl".
// A plain value; only tags, the display name and the folder fields are interpreted by the library,
// the rest is carried for the preset browser.
struct BankInfo
{
    juce::String folderPath;
    juce::String folderName;
    juce::String displayName;
    juce::String description;
    juce::StringArray tags;
    juce::StringArray authors;
    int order = defaultOrder;
    juce::String minPluginVersion;
    juce::String maxPluginVersion;
    juce::String createdDate;
    juce::String modifiedDate;
    juce::String color;
    juce::String icon;

    static constexpr int defaultOrder = 999;
    static inline const juce::String descriptorFileName { ".bankinfo.bowl" };

    // The bank of a folder: its descriptor when the folder holds a readable one, else the folder's
    // name and nothing more.
    static BankInfo fromFolder (const juce::File& folder);

    // Fills the descriptor fields from a document whose root is "BankInfo" (ignoring case); false, with
    // nothing changed, for any other document.
    bool readDescriptor (const juce::XmlElement& root);

    bool isDemo() const;
    bool isDev() const;
    bool isBeta() const;

    // Hidden when any of its kinds is one the settings do not show.
    bool isVisible (const BankVisibility& visibility) const;
};

#pragma once

#include <JuceHeader.h>

#include <map>
#include <vector>

// Per-module overrides of a theme: colours, knob-geometry values and the module's background gradient.
struct ModuleThemeData
{
    struct GradientData
    {
        bool gradientEnable = false;
        juce::Colour color1;
        juce::Colour color2;
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 1.0f;
        bool isRadial = false;
        // Tells a gradient the file set (enabled or not) from one it left out: only a missing one is inherited.
        bool isPresent = false;
    };

    std::map<int, juce::Colour> colors;
    std::map<int, float> floatValues;
    GradientData backgroundGradient;
};

// One named set of visual values for the whole editor. A plain value: copies share nothing.
struct ThemeData
{
    struct FontData
    {
        // One family, or several candidates separated by "|"; "default" is the default sans-serif font.
        juce::String family { "default" };
        float size = 14.0f;
        // Bits of juce::Font's style flags: bold 1, italic 2.
        int style = 0;
    };

    juce::String name;
    juce::File sourceFile;
    bool isBuiltIn = false;
    bool hidden = false;
    juce::StringArray inheritsFrom;
    std::map<int, juce::Colour> colors;
    std::map<int, float> floatValues;
    std::map<juce::String, ModuleThemeData> modules;
    std::map<juce::String, FontData> fonts;
    juce::Array<juce::Colour> modulationOutputColors;
    juce::Array<juce::Colour> texturePadColors;
    juce::Colour selectorRowBackground { 0xFF4C4D51 };
    // 0 draws the skeuomorphic lock icon, anything else the flat one.
    int lockStyle = 1;

    // The font entry for key, or family "default", size 14, plain when the theme has none.
    FontData getFont (const juce::String& key) const;

    // The colours of one modulation source's outputs, in output order, taken from modulationOutputColors.
    std::vector<juce::Colour> getModulationColorsForSource (const juce::String& sourceId) const;
};

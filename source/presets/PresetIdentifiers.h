#pragma once

#include <JuceHeader.h>

#include <array>

// Tags and property names of the preset files, the parameter state and the modulation subtree as
// the preset library reads and writes them. They are stored data: never rename them.
namespace presetids
{
inline const juce::Identifier preset ("PRESET");
inline const juce::Identifier parameters ("PARAMETERS");
inline const juce::Identifier param ("PARAM");
inline const juce::Identifier modulationSystem ("MODULATION_SYSTEM");
inline const juce::Identifier modulationConnections ("MODULATION_CONNECTIONS");
inline const juce::Identifier connection ("CONNECTION");
inline const juce::Identifier voice ("VOICE");
inline const juce::Identifier item ("ITEM");

inline const juce::Identifier id ("id");
inline const juce::Identifier value ("value");

inline const juce::Identifier presetName ("presetName");
inline const juce::Identifier version ("Version");
inline const juce::Identifier author ("Author");
inline const juce::Identifier protectedFlag ("Protected");
inline const juce::Identifier description ("Description");
inline const juce::Identifier genre ("Genre");
inline const juce::Identifier bank ("Bank");
inline const juce::Identifier path ("Path");

// The metadata a preset file keeps on its PRESET root, in the order the file carries them.
inline const std::array<juce::Identifier, 6> metadataProperties { presetName,    version,     author,
                                                                  protectedFlag, description, genre };

inline const juce::Identifier modulationVersion ("version");
inline const juce::Identifier numConnections ("numConnections");
inline const juce::Identifier timestamp ("timestamp");
inline const juce::Identifier sourceId ("sourceId");
inline const juce::Identifier targetId ("targetId");
inline const juce::Identifier amount ("amount");
inline const juce::Identifier offset ("offset");
inline const juce::Identifier voiceIndex ("voiceIndex");

// The program version stamped into presets and upgraded trees.
inline constexpr const char* currentVersion = "1.2.6.4";
} // namespace presetids

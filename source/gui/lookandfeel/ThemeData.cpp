/*
 * Looks up font entries and modulation-output colours from a ThemeData; every source's outputs
 * take their colours from one shared list by running position.
 */
#include "gui/lookandfeel/ThemeData.h"

#include <array>

namespace
{
// Returned wherever a modulation colour cannot be taken from the list.
const juce::Colour missingColour { 0xFFFF00FF };

struct SourceOutputPositions
{
    const char* sourceId;
    int firstPosition;
    int outputCount;
};

// Positions run on across the sources, so a list of 19 colours gives every output its own colour.
constexpr std::array<SourceOutputPositions, 5> outputPositions { {
    { "MPE", 0, 7 },
    { "MLFO1", 7, 2 },
    { "MLFO2", 9, 2 },
    { "PIM2", 11, 4 },
    { "DSLOPE1", 15, 4 },
} };
} // namespace

ThemeData::FontData ThemeData::getFont (const juce::String& key) const
{
    if (const auto found = fonts.find (key); found != fonts.end())
        return found->second;

    // A missing key gives the FontData defaults.
    return {};
}

std::vector<juce::Colour> ThemeData::getModulationColorsForSource (const juce::String& sourceId) const
{
    for (const auto& source : outputPositions)
    {
        if (sourceId != source.sourceId)
            continue;

        std::vector<juce::Colour> result;
        result.reserve (static_cast<size_t> (source.outputCount));
        const auto listSize = modulationOutputColors.size();

        for (int output = 0; output < source.outputCount; ++output)
        {
            const auto position = source.firstPosition + output;
            // An empty list gives the missing colour for every output instead of dividing by zero.
            result.push_back (listSize == 0 ? missingColour
                                            : modulationOutputColors.getReference (position % listSize));
        }

        return result;
    }

    // An unknown source gets a single missing colour, whatever its output count.
    return { missingColour };
}

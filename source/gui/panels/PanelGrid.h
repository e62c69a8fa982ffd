#pragma once

#include <JuceHeader.h>

#include <vector>

// The cells of a juce::Grid laid out over an area, for panels that place their knobs and toggles in
// grid cells and then apply the panel layout rule to each cell.
namespace PanelGrid
{
// Columns of 1 fr and rows of the given fractions, no gaps, filled row by row with one item per
// margin; each cell is the smallest integer rectangle holding the item's grid bounds.
inline std::vector<juce::Rectangle<int>> cells (juce::Rectangle<int> area,
                                                int columns,
                                                const std::vector<int>& rowFractions,
                                                const std::vector<juce::GridItem::Margin>& margins)
{
    juce::Grid grid;
    for (int c = 0; c < columns; ++c)
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    for (const int fraction : rowFractions)
        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Fr (fraction)));
    grid.autoFlow = juce::Grid::AutoFlow::row;
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;

    for (const auto& margin : margins)
        grid.items.add (juce::GridItem().withMargin (margin));

    grid.performLayout (area);

    std::vector<juce::Rectangle<int>> result;
    for (const auto& item : grid.items)
        result.push_back (item.currentBounds.getSmallestIntegerContainer());
    return result;
}
} // namespace PanelGrid

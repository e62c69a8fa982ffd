/*
 * Shared layout steps for the filter panels, meant to run in order. placeTitle returns the area
 * under the title, layOutGrid fills that area with a 3 × 3 grid, and keepClearOfTitle then moves
 * and widens the placed controls using the title's bottom edge.
 */
#include "gui/panels/FilterPanelLayout.h"

#include "gui/panels/PanelSetup.h"

namespace FilterPanelLayout
{
juce::Rectangle<int> placeTitle (juce::Rectangle<int> panelBounds, juce::Label& title)
{
    auto area = panelBounds.reduced (10);
    // jmin caps the gap at the inner height. A 300 px panel has a 280 px inner height and gets an
    // 8 px gap (8.4 truncated).
    area.removeFromTop (juce::jmin (area.getHeight(), (int) ((float) area.getHeight() * 0.03f)));
    title.setBounds (area.removeFromTop ((int) title.getFont().getHeight()));
    return area;
}

void layOutGrid (juce::Rectangle<int> area,
                 std::initializer_list<juce::Component*> items,
                 const juce::Component* unmargined)
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    grid.templateColumns = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.templateRows = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };

    for (auto* item : items)
    {
        // An empty GridItem still takes up a cell, so the items after it keep their row positions.
        if (item == nullptr)
        {
            grid.items.add (juce::GridItem());
            continue;
        }

        const auto side = item == unmargined ? 0 : itemSideMargin;
        grid.items.add (juce::GridItem (*item).withMargin (juce::GridItem::Margin (0, side, 0, side)));
    }

    grid.performLayout (area);
}

void keepClearOfTitle (std::initializer_list<Extender*> controls, int titleBottom)
{
    for (auto* control : controls)
        if (auto* component = control->getComponent())
            PanelSetup::placeInCell (*control, component->getBounds(), 0, titleBottom);
}
} // namespace FilterPanelLayout

#pragma once

#include "gui/controls/ControlInterfaces.h"

#include <JuceHeader.h>

#include <initializer_list>

// The layout the filter panels share: a title under a small top gap, then a three-by-three grid of
// equal cells whose knobs and toggles are kept clear of the title.
namespace FilterPanelLayout
{
// The caption height of knobs that keep the knob's own caption font.
inline constexpr float plainCaptionHeight = 10.0f;
// The side margin of every grid item but the cutoff knob, which gets its whole cell.
inline constexpr int itemSideMargin = 13;

// Gives the title its strip below a gap of 3 % of the inner height and answers what is left below it.
// Panels smaller than the 10 px inset on a side give zero sizes there instead of failing.
juce::Rectangle<int> placeTitle (juce::Rectangle<int> panelBounds, juce::Label& title);

// Lays out nine items (null for an empty cell) in row order in a 3 × 3 grid of equal cells, each with
// the side margin except `unmargined`.
void layOutGrid (juce::Rectangle<int> area,
                 std::initializer_list<juce::Component*> items,
                 const juce::Component* unmargined);

// Moves each control's grid bounds down to 10 px below the title when they start higher (keeping
// their size), then widens them by the control's Extender margins.
void keepClearOfTitle (std::initializer_list<Extender*> controls, int titleBottom);
} // namespace FilterPanelLayout

#pragma once

#include <JuceHeader.h>

// The structure the west-coast panel draws over its background: a frame around the wavefolder column,
// an outline that joins the low-pass-gate boxes in the middle column to the gate's knobs in the right
// column, and two headers joined by an arrow that shows the signal flowing from one stage to the next.
namespace WestCoastArtwork
{
// Where the structure goes, computed from the panel's size and the title font's height.
struct Geometry
{
    int top = 0; // gap above the title
    int title = 0; // title height
    int rest = 0; // height below the title
    int column = 0; // width of one of the three columns
};

Geometry geometryFor (int width, int height, float titleFontHeight);

// The frame around the wavefolder column: from a quarter of the space below the title to the bottom.
juce::Rectangle<float> wavefolderFrame (const Geometry& geometry);

// The outline around the low-pass-gate controls. modeBox is the first of the middle-column boxes,
// boxesBottom the bottom of the last; controlCell the grid cell of the gate's first knob (without
// its margins); frame the wavefolder frame, whose top and bottom the outline shares.
juce::Path lowPassGateOutline (juce::Rectangle<int> modeBox,
                               int boxesBottom,
                               juce::Rectangle<int> controlCell,
                               juce::Rectangle<float> frame);

struct Headers
{
    juce::Rectangle<float> wavefolder, lowPassGate;
    juce::Point<float> arrowStart, arrowTip;
};

Headers headers (const Geometry& geometry);

// Draws the frame, the outline, the two headers and the arrow in one colour.
void paint (juce::Graphics& g,
            juce::Colour colour,
            juce::Rectangle<float> frame,
            const juce::Path& outline,
            const Headers& headers);
} // namespace WestCoastArtwork

// The vactrol knob's value text: the profile's name for a whole value that names one, else the value
// rounded to a whole number.
juce::String vactrolProfileText (double value);

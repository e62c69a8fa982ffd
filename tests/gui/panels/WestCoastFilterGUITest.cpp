/*
 * Checks the pure geometry helpers behind the west-coast filter panel's artwork, and the text its
 * vactrol control shows for a value. geometryFor turns a panel size and a scale into one geometry
 * value, which wavefolderFrame, headers and lowPassGateOutline all read. The tests pin exact
 * rectangles at one example size and empty results for tiny sizes. The gate outline is checked by
 * how far chosen points lie from its path and by which points it contains. The vactrol cases pin
 * how a value is rounded before it picks a name.
 */
#include "gui/panels/WestCoastFilterGUI.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
// Path::getNearestPoint gives the closest point on the outline, so a point that lies on an edge
// has a distance near zero; callers accept anything under 0.05 px of float error.
float distanceToPath (const juce::Path& path, juce::Point<float> point)
{
    juce::Point<float> nearest;
    path.getNearestPoint (point, nearest);
    return nearest.getDistanceFrom (point);
}

TEST (WestCoastArtwork, StructureAtTheExampleSize)
{
    const auto geometry = WestCoastArtwork::geometryFor (320, 260, 16.0f);
    const auto frame = WestCoastArtwork::wavefolderFrame (geometry);
    EXPECT_EQ (frame, juce::Rectangle<float> (14.0f, 81.0f, 92.0f, 165.0f));

    const auto headers = WestCoastArtwork::headers (geometry);
    EXPECT_EQ (headers.wavefolder, juce::Rectangle<float> (10.0f, 45.0f, 100.0f, 30.0f));
    EXPECT_EQ (headers.lowPassGate, juce::Rectangle<float> (210.0f, 45.0f, 100.0f, 30.0f));
    EXPECT_EQ (headers.arrowStart, juce::Point<float> (120.0f, 60.0f));
    EXPECT_EQ (headers.arrowTip, juce::Point<float> (200.0f, 60.0f));

    // Middle boxes at x 116, width 88, from y 121 to 204; the gate's first knob cell in the right column.
    const auto outline = WestCoastArtwork::lowPassGateOutline ({ 116, 121, 88, 25 }, 204, { 223, 76, 74, 58 }, frame);

    // Around the boxes: 6 px left of them, 8 px above and below; around the knobs: as tall as the frame.
    EXPECT_EQ (outline.getBounds(), juce::Rectangle<float> (110.0f, 81.0f, 193.0f, 165.0f));

    // Each point must lie on an edge: y 113 is 8 px above the boxes' top of 121, y 212 is 8 px
    // below their bottom of 204, x 110 is 6 px left of x 116, x 303 is the bounds' right side (110
    // + 193), and y 81 and 246 are the frame's top and that top plus its height of 165.
    for (const auto onEdge : { juce::Point<float> (118.0f, 113.0f),
                               juce::Point<float> (160.0f, 113.0f),
                               juce::Point<float> (110.0f, 160.0f),
                               juce::Point<float> (130.0f, 212.0f),
                               juce::Point<float> (303.0f, 160.0f),
                               juce::Point<float> (260.0f, 81.0f),
                               juce::Point<float> (260.0f, 246.0f) })
        EXPECT_LT (distanceToPath (outline, onEdge), 0.05f) << onEdge.toString();

    EXPECT_TRUE (outline.contains (160.0f, 160.0f));
    EXPECT_TRUE (outline.contains (260.0f, 160.0f));
    EXPECT_FALSE (outline.contains (130.0f, 100.0f)) << "above the boxes, left of the slant";
    EXPECT_FALSE (outline.contains (130.0f, 230.0f)) << "below the boxes, left of the slant";
}

TEST (WestCoastArtwork, TinyPanelsGiveEmptyStructure)
{
    // Each size has a side of 19 px or less. Each must give zero title and rest heights, and the
    // frame built from that geometry must still not have a negative width.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (15, 12), juce::Point<int> (300, 19) })
    {
        const auto geometry = WestCoastArtwork::geometryFor (size.x, size.y, 16.0f);
        EXPECT_EQ (geometry.title, 0);
        EXPECT_EQ (geometry.rest, 0);
        EXPECT_GE (WestCoastArtwork::wavefolderFrame (geometry).getWidth(), 0.0f);
    }
}

TEST (WestCoastArtwork, VactrolValueText)
{
    // The value is rounded to a whole number before a name is chosen: 1.4 reads like 1.0 and -0.4
    // like 0.0, while -0.5 goes to -1. Values that round outside the named range (4.6 to 5, -0.5
    // to -1) show the number itself.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "NSL-32SR3 Plucky" },
        { 1.0, "VTL5C3 Classic" },
        { 1.4, "VTL5C3 Classic" },
        { 2.5, "VTL5C4 Creamy" },
        { 4.0, "VTL5C3/2 Deep" },
        { 4.6, "5" },
        { -0.5, "-1" },
        { -0.4, "NSL-32SR3 Plucky" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (vactrolProfileText (value), juce::String (text)) << value;
}
} // namespace

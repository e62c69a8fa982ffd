/*
 * Checks that ViewColourSnapshot and ViewGeometry read fresh values from a component on each
 * capture call. Colours fall back to fixed defaults when the look-and-feel lacks them. Geometry
 * uses the parent's height and the view's transformed position once a parent exists.
 */
#include "gui/visualisers/ViewColours.h"

#include <gtest/gtest.h>

TEST (ViewColours, GraphColoursFallBackToTheirDefaultsWhenTheLookAndFeelLacksThem)
{
    juce::Component view;
    juce::LookAndFeel_V4 plain;
    view.setLookAndFeel (&plain);

    ViewColourSnapshot colours;
    colours.capture (view);
    EXPECT_EQ (colours.graph.get(), juce::Colours::cyan);
    EXPECT_EQ (colours.background.get(), juce::Colours::black);
    EXPECT_EQ (colours.xAxis.get(), juce::Colours::darkgrey);

    // Without a module gradient both gradient colours are the window background.
    const auto window = plain.findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ (colours.windowBackground.get(), window);
    EXPECT_EQ (colours.gradient1.get(), window);
    EXPECT_EQ (colours.gradient2.get(), window);
    EXPECT_FALSE (colours.hasGradient.load());

    // The x-axis colour is set on the look-and-feel and the graph colour on the component itself,
    // so the second capture shows that both places are read.
    plain.setColour (view_colours::graphXAxisId, juce::Colours::pink);
    view.setColour (view_colours::graphColourId, juce::Colours::green);
    colours.capture (view);
    EXPECT_EQ (colours.xAxis.get(), juce::Colours::pink);
    EXPECT_EQ (colours.graph.get(), juce::Colours::green);
    // Detaches the look-and-feel before the local LookAndFeel_V4 is destroyed at the end of the
    // scope.
    view.setLookAndFeel (nullptr);
}

TEST (ViewColours, GeometryWithoutAParentUsesTheViewsOwnHeight)
{
    juce::Component parent, view;
    view.setBounds (10, 40, 200, 100);

    ViewGeometry geometry;
    geometry.capture (view);
    EXPECT_EQ (geometry.yInParent.load(), 0.0f);
    EXPECT_EQ (geometry.parentHeight.load(), 100.0f);

    parent.setSize (300, 500);
    parent.addChildComponent (view);
    geometry.capture (view);
    EXPECT_EQ (geometry.yInParent.load(), 40.0f);
    EXPECT_EQ (geometry.parentHeight.load(), 500.0f);

    // The view's y of 40 from its bounds plus the 25 translation gives 65, so the transform counts
    // toward the position.
    view.setTransform (juce::AffineTransform::translation (0.0f, 25.0f));
    geometry.capture (view);
    EXPECT_EQ (geometry.yInParent.load(), 65.0f);
}

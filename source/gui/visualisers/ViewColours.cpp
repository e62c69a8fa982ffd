/*
 * Resolves the graph colours and the theme's module gradient for a component and copies them,
 * along with its size and its place in the parent, into atomics. The capture calls run on the
 * message thread; the render thread only reads the stored values.
 */
#include "gui/visualisers/ViewColours.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"

namespace view_colours
{
juce::Colour find (const juce::Component& component, int colourId, juce::Colour fallback)
{
    // The component's own colour comes first, then its look-and-feel's, then the fallback.
    if (component.isColourSpecified (colourId))
        return component.findColour (colourId);

    auto& lookAndFeel = component.getLookAndFeel();
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : fallback;
}

ModuleGradient moduleGradientOf (const juce::LookAndFeel& lookAndFeel)
{
    // Any other kind of look-and-feel, a disabled gradient, a null gradient or one without colours
    // all give a disabled result. A gradient with one colour gives that colour at both ends.
    if (auto* custom = dynamic_cast<const CustomLookAndFeel*> (&lookAndFeel))
        if (custom->moduleGradientEnabled && custom->moduleGradient != nullptr
            && custom->moduleGradient->getNumColours() > 0)
            return { true,
                     custom->moduleGradient->getColourAtPosition (0.0),
                     custom->moduleGradient->getColourAtPosition (1.0) };
    return {};
}
} // namespace view_colours

void ViewColourSnapshot::capture (const juce::Component& component)
{
    using namespace view_colours;
    graph.set (find (component, graphColourId, defaultGraphColour));
    background.set (find (component, graphBackgroundId, defaultGraphBackground));
    xAxis.set (find (component, graphXAxisId, defaultGraphXAxis));
    windowBackground.set (find (component, juce::ResizableWindow::backgroundColourId, juce::Colours::black));
    track.set (find (component, juce::Slider::trackColourId, juce::Colours::black));

    const auto gradient = moduleGradientOf (component.getLookAndFeel());
    // Without a gradient both ends take the window background, so the shader draws a flat colour.
    gradient1.set (gradient.enabled ? gradient.colour1 : windowBackground.get());
    gradient2.set (gradient.enabled ? gradient.colour2 : windowBackground.get());
    hasGradient.store (gradient.enabled, std::memory_order_relaxed);
}

void ViewGeometry::capture (const juce::Component& component)
{
    width.store (component.getWidth(), std::memory_order_relaxed);
    height.store (component.getHeight(), std::memory_order_relaxed);

    const auto* parent = component.getParentComponent();
    const auto bounds = component.getBoundsInParent();
    // Without a parent, the view sits at 0 and counts as its own parent height, so it spans the
    // whole gradient.
    yInParent.store (parent != nullptr ? (float) bounds.getY() : 0.0f, std::memory_order_relaxed);
    parentHeight.store (parent != nullptr ? (float) parent->getHeight() : (float) component.getHeight(),
                        std::memory_order_relaxed);
}

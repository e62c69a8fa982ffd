#pragma once

#include <JuceHeader.h>

#include <atomic>

namespace view_colours
{
// The program's own colour ids the graphs draw with.
constexpr int graphColourId = 5473;
constexpr int graphBackgroundId = 5474;
constexpr int graphXAxisId = 5475;

const juce::Colour defaultGraphColour { juce::Colours::cyan };
const juce::Colour defaultGraphBackground { juce::Colours::black };
const juce::Colour defaultGraphXAxis { juce::Colours::darkgrey };

// The colour as the component sees it: its own, else its look-and-feel's, else `fallback` (a
// look-and-feel that does not know the id must not answer black for the graph colours).
juce::Colour find (const juce::Component& component, int colourId, juce::Colour fallback);

struct ModuleGradient
{
    bool enabled = false;
    juce::Colour colour1, colour2;
};

// The two colours of the module background gradient a theme gave the look-and-feel; any
// look-and-feel without one counts as having none.
ModuleGradient moduleGradientOf (const juce::LookAndFeel& lookAndFeel);
} // namespace view_colours

// A colour that one thread stores and another reads.
class AtomicColour
{
public:
    void set (juce::Colour c) noexcept { argb.store (c.getARGB(), std::memory_order_relaxed); }
    juce::Colour get() const noexcept { return juce::Colour (argb.load (std::memory_order_relaxed)); }

private:
    std::atomic<juce::uint32> argb { 0xff000000 };
};

// The colours an OpenGL view's render thread draws with, copied on the message thread whenever the
// look-and-feel changes, so that the render thread never reads a look-and-feel a theme change may
// be deleting.
struct ViewColourSnapshot
{
    AtomicColour graph, background, xAxis, windowBackground, track, gradient1, gradient2;
    std::atomic<bool> hasGradient { false };

    void capture (const juce::Component& component);
};

// Where a view sits in its parent, for the shader's background gradient; written on the message
// thread, read on the render thread.
struct ViewGeometry
{
    std::atomic<int> width { 0 }, height { 0 };
    std::atomic<float> yInParent { 0.0f }, parentHeight { 0.0f };

    void capture (const juce::Component& component);
};

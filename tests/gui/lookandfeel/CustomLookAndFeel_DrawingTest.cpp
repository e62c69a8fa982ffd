/*
 * Renders CustomLookAndFeel's drawing methods into offscreen images and probes chosen pixels:
 * rotary knob geometry and colours, the combo box arrow, padlock and label layout, tooltip
 * placement, the call-out box, module backgrounds, the filter icon, popup menus and Japanese text.
 * Most tests apply a small ThemeData with far-apart colours so each probed pixel identifies the
 * part that painted it. They then either call a draw method on a Graphics over a black-filled
 * image or snapshot a component whose look-and-feel is set only while painting and reset to
 * nullptr afterwards. The Japanese-text tests compare whole renders against references drawn in a
 * known typeface instead of fixed pixels.
 */
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/LookAndFeelTestSupport.h"
#include "services/platform/JapaneseFont.h"

#include <gtest/gtest.h>

using laftest::pixelNear;
using LAF = CustomLookAndFeel;

// Forwards to BackgroundPaint, so a snapshot of the panel shows exactly what that function draws
// with the panel's look-and-feel.
void laftest::ModuleBackground::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

namespace
{
// Colours far apart from one another, so pixelNear can attribute each probe to one knob part.
const juce::Colour black { 0xFF000000 };
const juce::Colour white { 0xFFFFFFFF };
const juce::Colour body { 0xFF0000C0 };
const juce::Colour border { 0xFF00C000 };
const juce::Colour pointer { 0xFFC00000 };
const juce::Colour emptyRing { 0xFF808000 };
const juce::Colour valueArc { 0xFF00C0C0 };
const juce::Colour tick { 0xFFC000C0 };

// A 270-degree sweep from -135 to +135 degrees around twelve o'clock, leaving the bottom quarter
// of the ring open.
constexpr float startAngle = -juce::MathConstants<float>::pi * 0.75f;
constexpr float endAngle = juce::MathConstants<float>::pi * 0.75f;

ThemeData knobTheme()
{
    ThemeData theme;
    theme.colors[juce::Slider::rotarySliderFillColourId] = body;
    theme.colors[juce::Slider::rotarySliderOutlineColourId] = border;
    theme.colors[juce::Slider::thumbColourId] = pointer;
    theme.colors[juce::Slider::backgroundColourId] = emptyRing;
    theme.colors[juce::Slider::trackColourId] = valueArc;
    theme.colors[LAF::SliderTickId] = tick;
    return theme;
}

// A 100 x 60 knob, the example size: knob size 60, centre (50, 30), body ring 15..21, track ring
// 23.7..26.7 around radius 25.2, pointer from radius 5.4 to 23.1.
juce::Image paintKnob (LAF& lookAndFeel, float sliderPos, bool nonModulatable = false)
{
    // NoTextBox leaves the whole area to the knob; the isNonModulatable property is what the tests
    // rely on to switch the knob to its non-modulatable colours.
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.getProperties().set ("isNonModulatable", nonModulatable);

    // A cleared ARGB image filled black, so any pixel the knob leaves undrawn probes as black.
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    juce::Graphics g (image);
    g.fillAll (black);
    lookAndFeel.drawRotarySlider (g, 0, 0, 100, 60, sliderPos, startAngle, endAngle, slider);
    return image;
}

// One expected pixel, with a label printed when the check fails.
struct Probe
{
    int x;
    int y;
    juce::Colour colour;
    const char* what;
};

void expectProbes (const juce::Image& image, std::initializer_list<Probe> probes)
{
    for (const auto& probe : probes)
        EXPECT_TRUE (pixelNear (image, probe.x, probe.y, probe.colour)) << probe.what;
}
} // namespace

TEST (CustomLookAndFeelDrawing, RotaryKnobHasTheExampleGeometry)
{
    LAF lookAndFeel ("VPS");
    lookAndFeel.applyThemeData (knobTheme());

    // A value of 0.5 puts the pointer and tick at twelve o'clock and the value arc over the left
    // half of the ring.
    const auto middle = paintKnob (lookAndFeel, 0.5f);
    laftest::saveSnapshot (middle, "knob-100x60", 4);
    // Radii in the labels run from the centre (50, 30) to the pixel centre: (32, 30) lies 50 -
    // 32.5 = 17.5 away, inside the 15..21 border ring, and (27, 30) lies 22.5 away, in the gap
    // before the track.
    expectProbes (middle,
                  {
                      { 59, 30, body, "body disc, radius 9.5" },
                      { 32, 30, border, "border ring, radius 17.5" },
                      { 27, 30, black, "gap between border and track, radius 22.5" },
                      { 24, 30, valueArc, "value arc at nine o'clock" },
                      { 75, 30, emptyRing, "empty ring at three o'clock" },
                      { 49, 4, tick, "tick at twelve o'clock, radius 25.5" },
                      { 49, 16, pointer, "pointer, radius 13.5" },
                      { 49, 30, body, "pointer starts at radius 5.4" },
                      { 49, 1, black, "outside the ring" },
                      { 49, 55, black, "the ring's open bottom" },
                      { 52, 4, emptyRing, "tick is 3 px thick" },
                  });

    // At 0 the tick sits at the start angle, lower left: pixel centre (32.5, 47.5) is 17.5 px left
    // of and below the centre, about 24.7 px out, on the track ring.
    const auto start = paintKnob (lookAndFeel, 0.0f);
    expectProbes (start,
                  {
                      { 32, 47, tick, "tick at the start angle" },
                      { 24, 30, emptyRing, "no value arc at 0" },
                      { 75, 30, emptyRing, "ring empty to the end" },
                  });

    // At 1 the arc covers the whole sweep and the tick mirrors to (67, 47) at the end angle.
    const auto end = paintKnob (lookAndFeel, 1.0f);
    expectProbes (end,
                  {
                      { 67, 47, tick, "tick at the end angle" },
                      { 24, 30, valueArc, "value arc from the start" },
                      { 75, 30, valueArc, "value arc to the end" },
                  });
}

TEST (CustomLookAndFeelDrawing, KnobThemeValuesChangeTheDrawing)
{
    {
        auto theme = knobTheme();
        // A tick size of 0.2 widens the tick to 6 px, so pixel 52, which showed the empty ring in
        // the default drawing, now falls inside the tick.
        theme.floatValues[LAF::knobTickSizeId] = 0.2f;
        LAF lookAndFeel ("VPS");
        lookAndFeel.applyThemeData (theme);
        EXPECT_TRUE (pixelNear (paintKnob (lookAndFeel, 0.5f), 52, 4, tick)) << "tick 2 x t = 6 px thick";
    }
    {
        // Non-modulatable without theme colours: body and border colours swapped, pointer in the body colour.
        LAF lookAndFeel ("VPS");
        lookAndFeel.applyThemeData (knobTheme());
        const auto image = paintKnob (lookAndFeel, 0.5f, true);
        expectProbes (image, { { 59, 30, border, "body" }, { 32, 30, body, "border" }, { 49, 16, body, "pointer" } });
    }
    {
        // Explicit non-modulatable theme colours replace the swap for all three parts.
        auto theme = knobTheme();
        theme.colors[LAF::nonModulatableRotarySliderFillColourId] = juce::Colour (0xFF102030);
        theme.colors[LAF::nonModulatableRotarySliderOutlineColourId] = juce::Colour (0xFF405060);
        theme.colors[LAF::nonModulatableThumbColourId] = juce::Colour (0xFF708090);
        LAF lookAndFeel ("VPS");
        lookAndFeel.applyThemeData (theme);
        const auto image = paintKnob (lookAndFeel, 0.5f, true);
        expectProbes (image,
                      { { 59, 30, juce::Colour (0xFF102030), "body" },
                        { 32, 30, juce::Colour (0xFF405060), "border" },
                        { 49, 16, juce::Colour (0xFF708090), "pointer" } });
    }
}

TEST (CustomLookAndFeelDrawing, KnobWithoutFilledTracksDrawsTheWholeEmptyRing)
{
    LAF lookAndFeel ("VPS");
    lookAndFeel.applyThemeData (knobTheme());
    // A plain slider without the isNonModulatable property.
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (image);
        g.fillAll (black);
        // Draws only the knob and the empty ring; the test then adds a value arc and a ghost tick
        // itself, at the same centre (50, 30), thickness 3 and radius 25.2 as the knob geometry.
        lookAndFeel.drawRotarySliderWithoutFilledTracks (
            g, { 50.0f, 30.0f }, 60.0f, 0.5f, startAngle, endAngle, slider);
        // An arc from startAngle to 0 (twelve o'clock) covers nine o'clock, the only probe it
        // should colour.
        LAF::drawRotarySliderKnobFilledTrack (g, { 50.0f, 30.0f }, 3.0f, 25.2f, startAngle, 0.0f, valueArc);
        // A ghost tick at halfPi, three o'clock; the probe expects white at alpha 0x66 over the
        // empty ring.
        lookAndFeel.drawRotarySliderKnobGhostTick (
            g, { 50.0f, 30.0f }, 3.0f, 25.2f, juce::MathConstants<float>::halfPi, white);
    }
    expectProbes (
        image,
        {

            { 24, 30, valueArc, "the control's own value arc" },
            { 51, 4, emptyRing, "no tick" },
            { 75, 30, emptyRing.overlaidWith (white.withAlpha (juce::uint8 (0x66))), "ghost tick at three o'clock" },
        });
}

namespace
{
ThemeData comboTheme()
{
    ThemeData theme;
    theme.colors[juce::ComboBox::backgroundColourId] = juce::Colour (0xFF303030);
    theme.colors[juce::ComboBox::outlineColourId] = juce::Colour (0xFF8080FF);
    theme.colors[juce::ComboBox::arrowColourId] = white;
    return theme;
}

// Sets the properties the combo box drawing reads: LOCKED turns the padlock on, and LOCK_WIDTH and
// LOCK_HEIGHT give its image size.
void setLock (juce::ComboBox& box, int width, int height)
{
    box.getProperties().set ("LOCKED", true);
    box.getProperties().set ("LOCK_WIDTH", width);
    box.getProperties().set ("LOCK_HEIGHT", height);
}

// Paints the component through its look-and-feel into a new image covering its own bounds.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds());
}
} // namespace

TEST (CustomLookAndFeelDrawing, ComboBoxDrawsArrowOrPadlock)
{
    LAF lookAndFeel ("LFO");
    lookAndFeel.applyThemeData (comboTheme());
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 200, 40);

    const auto background = juce::Colour (0xFF303030);
    // The arrow is expected as white at alpha 0xE6 over the face; a disabled box lowers that to
    // 0x33.
    const auto arrow = background.overlaidWith (white.withAlpha (juce::uint8 (0xE6)));
    const auto plain = snapshot (box);
    laftest::saveSnapshot (plain, "combo-200x40", 3);
    // (179, 22) lies just inside the arrow tip at (180, 23); (179, 16), above the arrow, stays the
    // face colour.
    expectProbes (plain,
                  { { 100, 20, background, "face" },
                    { 100, 0, juce::Colour (0xFF8080FF), "outline" },
                    { 179, 22, arrow, "arrow tip at (180, 23)" },
                    { 179, 16, background, "above the arrow" } });

    box.setEnabled (false);
    EXPECT_TRUE (pixelNear (snapshot (box), 179, 22, background.overlaidWith (white.withAlpha (juce::uint8 (0x33)))));
    box.setEnabled (true);

    // Locking replaces the arrow with a 20 x 30 padlock, and drawing it builds lockImage at that
    // size.
    setLock (box, 20, 30);
    const auto locked = snapshot (box);
    laftest::saveSnapshot (locked, "combo-200x40-locked", 3);
    ASSERT_EQ (lookAndFeel.lockImage.getWidth(), 20);
    ASSERT_EQ (lookAndFeel.lockImage.getHeight(), 30);
    // The padlock sits at (170, 5), centred vertically because (40 - 30) / 2 = 5, so its body
    // pixel (4, 22) lands at (174, 27).
    expectProbes (locked,
                  { { 174, 27, juce::Colour (0xFFE5E7E9), "padlock body at (170, 5) + (4, 22)" },
                    { 168, 20, background, "left of the padlock" } });

    box.getProperties().set ("HIDE_ARROW", true);
    box.getProperties().set ("LOCKED", false);
    EXPECT_TRUE (pixelNear (snapshot (box), 179, 22, background)) << "hidden arrow, no padlock";

    box.setLookAndFeel (nullptr);
}

TEST (CustomLookAndFeelDrawing, PadlockRegeneratesWhenItsSizeChanges)
{
    LAF lookAndFeel ("LFO");
    juce::ComboBox first;
    juce::ComboBox second;
    for (auto* box : { &first, &second })
    {
        box->setLookAndFeel (&lookAndFeel);
        box->setBounds (0, 0, 200, 40);
        setLock (*box, 20, 30);
    }

    // Painting the first box generates the shared lockImage; the second box has the same 20 x 30
    // size and must reuse that pixel data.
    snapshot (first);
    const auto original = lookAndFeel.lockImage;
    snapshot (second);
    EXPECT_EQ (lookAndFeel.lockImage.getPixelData(), original.getPixelData()) << "same size: reused";

    // A size change on one box rebuilds the shared image at that box's size, and painting the
    // other box rebuilds it back to 20.
    first.getProperties().set ("LOCK_WIDTH", 16);
    snapshot (first);
    EXPECT_EQ (lookAndFeel.lockImage.getWidth(), 16);

    snapshot (second);
    EXPECT_EQ (lookAndFeel.lockImage.getWidth(), 20) << "one shared image follows the box being painted";

    // A locked box without a size draws no padlock and keeps the shared image.
    first.getProperties().remove ("LOCK_WIDTH");
    snapshot (first);
    EXPECT_EQ (lookAndFeel.lockImage.getWidth(), 20);

    first.setLookAndFeel (nullptr);
    second.setLookAndFeel (nullptr);
}

TEST (CustomLookAndFeelDrawing, ComboBoxTextAreaMakesRoomForArrowOrPadlock)
{
    struct Case
    {
        bool locked;
        bool hideArrow;
        int expectedWidth;
    };

    LAF lookAndFeel ("LFO");
    // Expected label widths for a 200 x 40 box whose label starts at x 6: 164 leaves room for the
    // arrow, 188 is used when the arrow is hidden, and 168 whenever the box is locked with a 16 px
    // padlock, where the hidden-arrow flag makes no difference.
    for (const auto& c :
         { Case { false, false, 164 }, Case { false, true, 188 }, Case { true, false, 168 }, Case { true, true, 168 } })
    {
        juce::ComboBox box;
        box.setLookAndFeel (&lookAndFeel);
        if (c.locked)
            setLock (box, 16, 24);
        box.getProperties().set ("HIDE_ARROW", c.hideArrow);
        box.setBounds (0, 0, 200, 40);
        box.resized();

        // Child 0 is the box's text label.
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (6, 1, c.expectedWidth, 38))
            << "locked " << c.locked << ", hidden arrow " << c.hideArrow;
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);
        EXPECT_FLOAT_EQ (label->getMinimumHorizontalScale(), 1.0f);
        box.setLookAndFeel (nullptr);
    }
}

TEST (CustomLookAndFeelDrawing, TooltipOpensBesideThePointerAndFlipsAtTheEdges)
{
    LAF lookAndFeel ("");
    const juce::Rectangle<int> parent (0, 0, 800, 600);
    // A short tip with the pointer well inside the parent fixes the size; its width and height are
    // reused for every placement case.
    const auto reference = lookAndFeel.getTooltipBounds ("Cutoff", { 100, 300 }, parent);
    const auto w = reference.getWidth();
    const auto h = reference.getHeight();
    // Loose bounds on the size keep the test independent of exact font metrics.
    EXPECT_GT (w, 24 + 20);
    EXPECT_LT (w, 24 + 80);
    EXPECT_GE (h, 12 + 13);
    EXPECT_LE (h, 12 + 20);

    struct Case
    {
        juce::Point<int> pointer;
        juce::Rectangle<int> parent;
        juce::Rectangle<int> expected;
        const char* what;
    };

    // The tooltip is placed 15 px right of the pointer and centred on it vertically; when it would
    // pass the right edge it flips to end 5 px left of the pointer, and y is clamped into the
    // parent while x is not. For example, with the pointer at (790, 300), 805 + w exceeds 800, so
    // x = 790 - w - 5.
    const Case cases[] = {
        { { 100, 300 }, parent, { 115, 300 - h / 2, w, h }, "right of the pointer, centred on it" },
        { { 790, 300 }, parent, { 790 - w - 5, 300 - h / 2, w, h }, "near the right edge: left of the pointer" },
        { { 100, 2 }, parent, { 115, 0, w, h }, "near the top: pushed down to the top" },
        { { 100, 598 }, parent, { 115, 600 - h, w, h }, "near the bottom: pushed up" },
        { { 150, 105 }, { 100, 100, 400, 300 }, { 165, 100, w, h }, "a parent area away from the origin" },
        { { 5, 300 }, { 0, 0, 40, 600 }, { 5 - w - 5, 300 - h / 2, w, h }, "x is not clamped further" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.getTooltipBounds ("Cutoff", c.pointer, c.parent), c.expected) << c.what;

    // Repeating a word 120 times makes one long tip: its width stays near 400 plus padding, and
    // wrapping makes it more than twice the one-line height.
    const auto longTip =
        lookAndFeel.getTooltipBounds (juce::String ("word ").repeatedString ("word ", 120), { 100, 300 }, parent);
    EXPECT_LE (longTip.getWidth(), 400 + 24) << "long tips wrap at 400 px";
    EXPECT_GT (longTip.getHeight(), 2 * h);
}

TEST (CustomLookAndFeelDrawing, CallOutBoxIsARoundedBoxBelowTheArrowRoom)
{
    ThemeData theme;
    const juce::Colour face (0xFF4080C0);
    theme.colors[juce::ComboBox::backgroundColourId] = face;
    theme.colors[LAF::popUpOutline] = juce::Colour (0xFFFF0000);
    LAF lookAndFeel ("");
    lookAndFeel.applyThemeData (theme);

    juce::Component content;
    content.setSize (150, 80);
    juce::Component parent;
    parent.setBounds (0, 0, 400, 400);
    juce::CallOutBox box (content, { 100, 100, 10, 10 }, &parent);
    box.setBounds (0, 0, 200, 160);

    // The outline starts at (10, 10) and is 180 x 116 with corner radius 9; the probe at y 15
    // expects the strip above y 26 to stay white.
    juce::Path outline;
    outline.addRoundedRectangle (10.0f, 10.0f, 180.0f, 116.0f, 9.0f);
    // An empty image the shadow is cached in; passing the same image again must not recompute the
    // shadow.
    juce::Image cached;
    juce::Image image (juce::Image::ARGB, 200, 160, true);
    {
        juce::Graphics g (image);
        g.fillAll (white);
        lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    }
    laftest::saveSnapshot (image, "callout-200x160", 2);

    ASSERT_TRUE (cached.isValid()) << "the shadow is cached in the box's image";
    // The shadow over white is black at alpha 0xB2, and the face is drawn over it at alpha 0xCC.
    const auto shadowed = white.overlaidWith (black.withAlpha (juce::uint8 (0xB2)));
    EXPECT_TRUE (pixelNear (image, 100, 76, shadowed.overlaidWith (face.withAlpha (juce::uint8 (0xCC))))) << "face";
    EXPECT_TRUE (pixelNear (image, 100, 15, white)) << "the top 16 px of the outline's bounds stay clear";
    // (10, 76) is on the outline's left edge; red exceeding green by more than 60 shows
    // popUpOutline drew it.
    const auto edge = image.getPixelAt (10, 76);
    EXPECT_GT (edge.getRed(), edge.getGreen() + 60) << "outline in popUpOutline";

    const auto cachedData = cached.getPixelData();
    juce::Graphics g (image);
    lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    EXPECT_EQ (cached.getPixelData(), cachedData) << "the shadow is computed once per box";
}

TEST (CustomLookAndFeelDrawing, ModuleBackgroundUsesTheGradientScaledToTheComponent)
{
    ModuleThemeData::GradientData vertical;
    vertical.gradientEnable = true;
    vertical.color1 = juce::Colour (0xFFFF0000);
    vertical.color2 = juce::Colour (0xFF0000FF);
    vertical.x1 = 0.0f;
    vertical.y1 = 0.0f;
    vertical.x2 = 0.0f;
    vertical.y2 = 1.0f;

    ThemeData theme;
    theme.colors[LAF::moduleBorderColor] = juce::Colour (0xFF00FF00);
    theme.modules["VCA"].backgroundGradient = vertical;
    LAF lookAndFeel ("VCA");
    lookAndFeel.applyThemeData (theme);

    // The gradient's relative 0..1 points, scaled to the component: row y is expected at position
    // (y + 0.5) / h, so with h 200 and y 100 the position is 0.5025, just past halfway.
    const juce::ColourGradient scaled (vertical.color1, 0.0f, 0.0f, vertical.color2, 0.0f, 1.0f, false);
    // Two different aspect ratios, so a gradient tied to one size would fail the other.
    for (const auto& [w, h] : { std::pair { 300, 200 }, std::pair { 100, 400 } })
    {
        laftest::ModuleBackground panel;
        panel.setLookAndFeel (&lookAndFeel);
        panel.setSize (w, h);
        const auto image = snapshot (panel);
        laftest::saveSnapshot (image, "module-background-" + juce::String (w) + "x" + juce::String (h), 2);

        const auto at = [&] (int y) { return scaled.getColourAtPosition ((y + 0.5) / h); };
        EXPECT_TRUE (pixelNear (image, w / 2, 0, at (0), 3)) << w << "x" << h;
        EXPECT_TRUE (pixelNear (image, w / 2, h / 2, at (h / 2), 3));
        EXPECT_TRUE (pixelNear (image, w / 2, h - 1, at (h - 1), 3));
        // The border line is centred on the edge, so the outermost column shows a half-and-half
        // blend of the gradient and the border colour.
        const auto borderBlend = at (h / 2).interpolatedWith (juce::Colour (0xFF00FF00), 0.5f);
        EXPECT_TRUE (pixelNear (image, 0, h / 2, borderBlend, 3)) << "left border line, half inside";
        EXPECT_TRUE (pixelNear (image, w - 1, h / 2, borderBlend, 3)) << "right border line, half inside";
        panel.setLookAndFeel (nullptr);
    }
}

TEST (CustomLookAndFeelDrawing, PlainBackgroundUsesTheWindowColourAndBlackBorders)
{
    struct Case
    {
        // Holds either the themed CustomLookAndFeel or a stock LookAndFeel_V4, each paired with
        // the border colour it should draw.
        std::unique_ptr<juce::LookAndFeel> lookAndFeel;
        juce::Colour border;
    };

    ThemeData theme;
    theme.colors[juce::ResizableWindow::backgroundColourId] = juce::Colour (0xFF282A36);
    theme.colors[LAF::moduleBorderColor] = juce::Colour (0xFFFFFFFF);
    auto custom = std::make_unique<LAF> ("Out");
    custom->applyThemeData (theme);

    Case cases[2];
    cases[0] = { std::move (custom), juce::Colour (0xFFFFFFFF) };
    // The stock look-and-feel, painted through the same panel, is expected to draw black borders.
    cases[1] = { std::make_unique<juce::LookAndFeel_V4>(), black };

    for (auto& c : cases)
    {
        laftest::ModuleBackground panel;
        panel.setLookAndFeel (c.lookAndFeel.get());
        panel.setSize (120, 80);
        const auto image = snapshot (panel);
        // The window colour is read back from each look-and-feel, so the centre must show that
        // look's own colour.
        const auto window = c.lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId);
        EXPECT_TRUE (pixelNear (image, 60, 40, window));
        EXPECT_TRUE (pixelNear (image, 0, 40, window.interpolatedWith (c.border, 0.5f), 3));
        EXPECT_TRUE (pixelNear (image, 119, 40, window.interpolatedWith (c.border, 0.5f), 3));
        panel.setLookAndFeel (nullptr);
    }
}

TEST (CustomLookAndFeelDrawing, FilterIconIsAFunnel)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.fillAll (black);
        // As the preset browser calls it for a 40 px high component: x 8, y H/4, size H/2.
        LAF::DrawFilterIcon (g, 8.0f, 10.0f, 20.0f, 20.0f, white);
    }
    // Probes down the centre column x 17 find paint at the top and along the stem; x 12 beside the
    // stem and the rows just inside the 10..30 square stay black.
    expectProbes (image,
                  { { 17, 13, white, "the wide top" },
                    { 17, 25, white, "the stem" },
                    { 12, 20, black, "beside the stem" },
                    { 17, 10, black, "above the top inset" },
                    { 17, 29, black, "below the bottom inset" } });
}

TEST (CustomLookAndFeelDrawing, PopupMenuBackgroundAndBubblePlacement)
{
    ThemeData theme;
    theme.colors[juce::PopupMenu::backgroundColourId] = juce::Colour (0xFF123456);
    LAF lookAndFeel ("");
    lookAndFeel.applyThemeData (theme);

    juce::Image image (juce::Image::ARGB, 30, 30, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 30, 30);
    }
    EXPECT_TRUE (pixelNear (image, 15, 15, juce::Colour (0xFF123456)));

    juce::Slider slider;
    // Without a BubblePos property the placement is 15; with one, its value (here 2) is returned
    // as it stands.
    EXPECT_EQ (lookAndFeel.getSliderPopupPlacement (slider), 15);
    slider.getProperties().set ("BubblePos", 2);
    EXPECT_EQ (lookAndFeel.getSliderPopupPlacement (slider), 2);
}

namespace
{
// A menu item painted white on black through a look-and-feel, at the size a combo box's list gives it.
juce::Image paintMenuItem (juce::LookAndFeel& lookAndFeel, const juce::String& text)
{
    // Sets the text colour on the passed look-and-feel, so every look under comparison draws white
    // text.
    lookAndFeel.setColour (juce::PopupMenu::textColourId, white);
    juce::Image image (juce::Image::ARGB, 160, 24, true);
    juce::Graphics g (image);
    g.fillAll (black);
    // Draws an active item that is not a separator, highlighted, ticked or a submenu, and has no
    // shortcut text, icon or colour.
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 160, 24 }, false, true, false, false, false, text, {}, nullptr, nullptr);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Counts the pixels of a that pixelNear, given 8, does not match to the same pixel of b; a
    // sets the size walked, so b must be at least as large.
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!pixelNear (a, x, y, b.getPixelAt (x, y), 8))
                ++count;
    return count;
}

// What the item looks like when drawn in the typeface that has the Japanese glyphs.
struct JapaneseMenuLook final : juce::LookAndFeel_V4
{
    juce::Font getPopupMenuFont() override
    {
        // Keeps the stock menu font height and changes only the typeface, so the two renders
        // differ only where glyphs are missing.
        return platform::japaneseFont (juce::LookAndFeel_V4::getPopupMenuFont().getHeight());
    }
};
} // namespace

// JUCE draws a character the typeface lacks as an empty box, and the default sans-serif typeface
// here has no Japanese glyphs: a drop-down list of Japanese choices must use the fallback typeface,
// and a Latin one keeps the usual font.
TEST (CustomLookAndFeelDrawing, PopupMenuItemsShowJapaneseGlyphs)
{
    // When the fallback typeface name equals the default sans-serif, no separate Japanese typeface
    // exists and the reference renders could not differ.
    if (platform::japaneseTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        GTEST_SKIP() << "no typeface with Japanese glyphs is installed";

    LAF lookAndFeel ("VEKsc");
    JapaneseMenuLook withGlyphs;
    juce::LookAndFeel_V4 plain;

    const juce::String japanese (juce::CharPointer_UTF8 ("再トリガー"));
    // Three renders: the custom look, a look with the Japanese typeface forced, and the stock
    // look, which shows empty boxes for the missing glyphs.
    const auto drawn = paintMenuItem (lookAndFeel, japanese);
    const auto glyphs = paintMenuItem (withGlyphs, japanese);
    const auto boxes = paintMenuItem (plain, japanese);
    laftest::saveSnapshot (drawn, "popup-menu-item-japanese", 4);
    laftest::saveSnapshot (boxes, "popup-menu-item-japanese-default-font", 4);

    // The first check proves the comparison can tell boxes from glyphs; the second requires the
    // custom render to match the glyph reference.
    EXPECT_GT (differingPixels (boxes, glyphs), 40) << "the probe cannot tell boxes from glyphs";
    EXPECT_EQ (differingPixels (drawn, glyphs), 0);

    int width = 0, height = 0;
    lookAndFeel.getIdealPopupMenuItemSize (japanese, false, 24, width, height);
    // The ideal item width is the text width in the Japanese font plus 48, so a sized list fits
    // the glyph text.
    EXPECT_EQ (width, withGlyphs.getPopupMenuFont().getStringWidth (japanese) + 48);

    // Latin text must keep the stock rendering and the stock menu typeface.
    EXPECT_EQ (differingPixels (paintMenuItem (lookAndFeel, "Random"), paintMenuItem (plain, "Random")), 0);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceName(), plain.getPopupMenuFont().getTypefaceName());
}

namespace
{
// A closed combo box showing `item`, painted through a look-and-feel as the panels show it.
juce::Image paintClosedComboBox (juce::LookAndFeel& lookAndFeel, const juce::String& item)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    // Colours are set on the box itself, so every look under comparison paints the same background
    // and text.
    box.setColour (juce::ComboBox::backgroundColourId, black);
    box.setColour (juce::ComboBox::textColourId, white);
    box.addItem (item, 1);
    box.setSelectedId (1, juce::dontSendNotification);
    // The same 160 x 24 size as a menu item.
    box.setBounds (0, 0, 160, 24);
    auto image = box.createComponentSnapshot (box.getLocalBounds());
    box.setLookAndFeel (nullptr);
    return image;
}

// The same look with the label font forced, to tell glyphs from boxes.
struct LabelFontLook final : CustomLookAndFeel
{
    explicit LabelFontLook (bool japanese)
        : CustomLookAndFeel ("VEKsc")
        , useJapanese (japanese)
    {
    }

    // Forces the Japanese typeface at the label font's height, or returns the label's font
    // unchanged.
    juce::Font getLabelFont (juce::Label& label) override
    {
        const auto font = label.getFont();
        return useJapanese ? platform::japaneseFont (font.getHeight()) : font;
    }

    // Chooses between the two branches of getLabelFont.
    bool useJapanese;
};
} // namespace

// The closed box shows the chosen item through a label: Japanese items need the fallback typeface
// there as well as in the list, while Latin ones keep the label's own font.
TEST (CustomLookAndFeelDrawing, ClosedComboBoxShowsJapaneseGlyphs)
{
    if (platform::japaneseTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        GTEST_SKIP() << "no typeface with Japanese glyphs is installed";

    LAF lookAndFeel ("VEKsc");
    // Both references use the same custom look and differ only in the label font, so any pixel
    // difference comes from the glyphs.
    LabelFontLook withGlyphs (true), withBoxes (false);

    const juce::String japanese (juce::CharPointer_UTF8 ("ビットクラッシャー"));
    const auto drawn = paintClosedComboBox (lookAndFeel, japanese);
    const auto glyphs = paintClosedComboBox (withGlyphs, japanese);
    const auto boxes = paintClosedComboBox (withBoxes, japanese);
    laftest::saveSnapshot (drawn, "combo-box-closed-japanese", 4);
    laftest::saveSnapshot (boxes, "combo-box-closed-japanese-default-font", 4);

    EXPECT_GT (differingPixels (boxes, glyphs), 40) << "the probe cannot tell boxes from glyphs";
    EXPECT_EQ (differingPixels (drawn, glyphs), 0);
    // A Latin item must look exactly as it does with the label's own font.
    EXPECT_EQ (differingPixels (paintClosedComboBox (lookAndFeel, "Saw"), paintClosedComboBox (withBoxes, "Saw")), 0);
}

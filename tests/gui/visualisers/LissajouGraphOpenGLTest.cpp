/*
 * Tests the Lissajou view with OpenGL switched off, drawing into software snapshots. A click
 * inside the view toggles between the equations and the figure, and the tests check the colours
 * used for each. They pin the dot colour and alpha formulas with tables of worked values. They
 * check that figure frames land inside a 5 % margin and that values out of range clamp to its
 * edges. They also check the frame budget drawn from the refresh-rate setting, and that no GL
 * context is attached or logged while OpenGL is off.
 */
#include "gui/visualisers/LissajouGraphOpenGL.h"
#include "gui/visualisers/VisualiserTestSupport.h"

#include <gtest/gtest.h>

using namespace vistest;

namespace
{
// Every expected pixel position below is derived from this 200 by 200 size.
constexpr int W = 200, H = 200;

// Builds a single left click with c as both event and original component, then calls mouseDown
// directly. This skips desktop hit testing, so the view's own bounds check decides whether the
// click counts.
void clickAt (juce::Component& c, int x, int y)
{
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(),
                                  { (float) x, (float) y },
                                  {},
                                  juce::MouseInputSource::defaultPressure,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  &c,
                                  &c,
                                  juce::Time::getCurrentTime(),
                                  { (float) x, (float) y },
                                  juce::Time::getCurrentTime(),
                                  1,
                                  false);
    c.mouseDown (event);
}

// The scene without the shader: the view built with OpenGL off.
struct SoftwareView
{
    // openGLEnabled must be cleared before the view is built, because the view reads the setting
    // when it is constructed.
    explicit SoftwareView (CircularBuffer<OscillatorFrame>* ring)
    {
        settings.config.openGLEnabled = false;
        view = std::make_unique<LissajouGraphOpenGL> (FrameRingReader (ring), &lookAndFeel);
        view->setSize (W, H);
    }

    // Uses scale 1 and clips to the view's bounds, so image pixels match view coordinates one to
    // one.
    juce::Image snapshot() { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    // Declaration order matters: the view is destroyed first, then the look-and-feel it points to,
    // then the settings scope.
    ScopedViewSettings settings;
    juce::LookAndFeel_V4 lookAndFeel;
    std::unique_ptr<LissajouGraphOpenGL> view;
};
} // namespace

TEST (LissajouGraphOpenGL, ClicksInsideToggleBetweenEquationsAndFigure)
{
    SoftwareView v (nullptr);
    EXPECT_FALSE (v.view->isShowingFigure());
    // x == W lies one past the last column, so this click is outside the view and must not toggle.
    clickAt (*v.view, W, 5);
    EXPECT_FALSE (v.view->isShowingFigure());
    clickAt (*v.view, 0, 0);
    EXPECT_TRUE (v.view->isShowingFigure());
    clickAt (*v.view, W - 1, H - 1);
    EXPECT_FALSE (v.view->isShowingFigure());
}

TEST (LissajouGraphOpenGL, EquationsAreDrawnInTheTrackColourOverTheGraphBackground)
{
    SoftwareView v (nullptr);
    v.lookAndFeel.setColour (juce::Slider::trackColourId, juce::Colours::yellow);
    v.lookAndFeel.setColour (view_colours::graphBackgroundId, juce::Colours::darkblue);
    v.view->sendLookAndFeelChange();

    const auto image = v.snapshot();
    savePicture (image, "lissajou-equations");
    // (1,1) is background. The ink is whatever differs from it, and it must hold yellow text
    // centred within 6 px across and 20 px down.
    EXPECT_TRUE (near (image.getPixelAt (1, 1), juce::Colours::darkblue));
    const auto ink = inkBounds (image, juce::Colours::darkblue);
    EXPECT_GT (countPixels (image, ink, juce::Colours::yellow, 30), 30);
    EXPECT_GT (ink.getWidth(), 40);
    EXPECT_NEAR (ink.getCentreX(), W / 2, 6);
    EXPECT_NEAR (ink.getCentreY(), H / 2, 20);
}

TEST (LissajouGraphOpenGL, DotsAreTheGraphColourLightenedTowardsWhite)
{
    const struct
    {
        // Each channel moves towards 255: 0 becomes 72, 255 stays, and (100, 200, 10) becomes
        // (144, 215, 80).
        juce::Colour in, out;
    } table[] = {
        { juce::Colour (0, 255, 255), juce::Colour (72, 255, 255) },
        { juce::Colour (0, 0, 0), juce::Colour (72, 72, 72) },
        { juce::Colour (255, 255, 255), juce::Colour (255, 255, 255) },
        { juce::Colour (100, 200, 10), juce::Colour (144, 215, 80) },
    };
    for (const auto& row : table)
        EXPECT_EQ (LissajouGraphOpenGL::dotColourFor (row.in).getARGB(), row.out.getARGB()) << row.in.toString();
}

// Setting 0.3 gives about 0.45 of 255. Settings of 0.6 and above cap at 0.9, which is 229. Index
// 0, a zero or negative weight, or n = 0 all give 0, and a weight of 10 saturates at 255.
TEST (LissajouGraphOpenGL, DotAlphaFadesFromTheOldestFrameAndStaysUnderNinetyPercent)
{
    const struct
    {
        int i, n;
        float weight, setting;
        int alpha;
    } table[] = {
        { 999, 1000, 1.0f, 0.3f, 115 }, // close to 0.45
        { 999, 1000, 1.0f, 0.6f, 229 }, // close to 0.9
        { 999, 1000, 1.0f, 5.0f, 229 },  { 0, 1000, 1.0f, 1.0f, 0 }, // the oldest is transparent
        { 500, 1000, 0.0f, 1.0f, 0 },    { 500, 1000, -2.0f, 1.0f, 0 },
        { 500, 1000, 10.0f, 1.0f, 255 }, { 3, 0, 1.0f, 1.0f, 0 },
    };
    for (const auto& row : table)
        EXPECT_NEAR (LissajouGraphOpenGL::dotAlpha (row.i, row.n, row.weight, row.setting), row.alpha, 1)
            << row.i << "/" << row.n << " w " << row.weight << " a " << row.setting;
}

TEST (LissajouGraphOpenGL, FigurePlacesFramesInsideAFivePercentMargin)
{
    // Two frames so that the newer one is drawn with alpha (1/2)^0.6 * 0.9.
    auto ring = makeRing (2, { { 0.0f, 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.0f } });
    SoftwareView v (ring.get());
    // Both ring frames are drawn, and alpha 1.0 is already past the 0.9 cap.
    v.settings.config.chaosGraphArraySize = 2;
    v.settings.config.chaosGraphAlpha = 1.0f;
    clickAt (*v.view, 10, 10);

    auto image = v.snapshot();
    // Top-left corner at (0.5 W - 0.9, 0.5 H - 0.9): the dot covers 99.1 .. 103.1.
    const auto centre = image.getPixelAt (101, 101);
    // The dot colour is blended over black, so each channel is its lightened value scaled by the
    // alpha: 255 for green and 72 for red.
    EXPECT_NEAR (centre.getGreen(), juce::roundToInt (255 * 0.9 * std::pow (0.5, 0.6)), 6);
    EXPECT_NEAR (centre.getRed(), juce::roundToInt (72 * 0.9 * std::pow (0.5, 0.6)), 6);
    EXPECT_TRUE (near (image.getPixelAt (97, 97), juce::Colours::black));
    EXPECT_TRUE (near (image.getPixelAt (105, 105), juce::Colours::black));

    // Out-of-range frames pile up on the margin's edges.
    ring->push ({ 3.0f, -3.0f, 1.0f, 0.0f });
    ring->push ({ 3.0f, -3.0f, 1.0f, 0.0f });
    image = v.snapshot();
    EXPECT_GT (image.getPixelAt (juce::roundToInt (0.95 * W - 1.8 + 2 - 0.5), juce::roundToInt (0.05 * H + 2 - 0.5))
                   .getGreen(),
               100);
}

TEST (LissajouGraphOpenGL, FigureWithoutARingShowsOnlyTheBackground)
{
    SoftwareView v (nullptr);
    clickAt (*v.view, 10, 10);
    const auto image = v.snapshot();
    // With no ring the figure draws nothing, so every one of the W * H pixels stays black.
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colours::black), W * H);
}

TEST (LissajouGraphOpenGL, BudgetIsTheSameForRefreshRates22And240)
{
    ScopedViewSettings settings;
    settings.config.openGLEnabled = false;
    double budgets[2] {};
    int i = 0;
    for (int rate : { 22, 240 })
    {
        settings.config.chaosGraphRefreshRate = rate;
        // Built without a look-and-feel and without a ring, only to read the budget that the
        // refresh-rate setting produces.
        budgets[i++] = LissajouGraphOpenGL (FrameRingReader (nullptr)).getFrameBudgetMs();
    }
    EXPECT_DOUBLE_EQ (budgets[0], 50.0);
    EXPECT_DOUBLE_EQ (budgets[1], 50.0);

    settings.config.chaosGraphRefreshRate = 1;
    // A rate of 1 gives 1000 ms, the same floor the pacer applies to low and non-positive rates.
    EXPECT_DOUBLE_EQ (LissajouGraphOpenGL (FrameRingReader (nullptr)).getFrameBudgetMs(), 1000.0);
}

TEST (LissajouGraphOpenGL, FigureTrailFadesFromTheOldestToTheNewestFrame)
{
    auto ring = makeRing (1000);
    for (int i = 0; i < 1000; ++i)
    {
        // θ runs through two full turns over 1000 frames, so the curve x = 0.5 cos θ, y = 0.5
        // cos(3θ + 0.6) is traced twice.
        const float theta = juce::MathConstants<float>::twoPi * (float) i / 500.0f;
        ring->push ({ 0.5f * std::cos (theta), 0.5f * std::cos (3.0f * theta + 0.6f), 1.0f, 0.0f });
    }
    SoftwareView v (ring.get());
    v.settings.config.chaosGraphArraySize = 1000;
    v.settings.config.chaosGraphAlpha = 0.6f;
    clickAt (*v.view, 10, 10);

    const auto image = v.snapshot();
    savePicture (image, "lissajou-figure");
    const auto ink = inkBounds (image, juce::Colours::black, 10);
    // x and y of ±0.5 reach the 5 % margins.
    EXPECT_NEAR (ink.getX(), 0.05 * W, 2);
    // The extra 2.2 px on the right and bottom allow for a dot's width beyond its corner.
    EXPECT_NEAR (ink.getRight(), 0.95 * W + 2.2, 3);
    EXPECT_NEAR (ink.getY(), 0.05 * H, 2);
    EXPECT_NEAR (ink.getBottom(), 0.95 * H + 2.2, 3);

    int brightest = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            brightest = std::max (brightest, (int) image.getPixelAt (x, y).getGreen());
    // A single dot reaches at most 0.9 of 255, so green above 200 needs the bright newest dots to
    // overlap.
    EXPECT_GT (brightest, 200) << "the newest dots overlap towards full colour";
}

TEST (LissajouGraphOpenGL, WithOpenGLOffNoContextIsAttachedAndNothingIsLogged)
{
    ScopedViewSettings settings;
    settings.config.openGLEnabled = false;
    // Captures stderr so that any GL setup message would fail the test.
    StderrCapture log;
    {
        LissajouGraphOpenGL view (FrameRingReader (nullptr));
        view.setBounds (100, 500, W, H);
        view.addToDesktop (0);
        view.setVisible (true);
        // Showing the view on the desktop and pumping messages gives any attach attempt time to
        // happen.
        pumpFor (300);
        EXPECT_FALSE (view.usesOpenGL());
        EXPECT_FALSE (view.getOpenGLContext().isAttached());
        EXPECT_EQ (view.getOpenGLContext().getTargetComponent(), nullptr);
    }
    // Restored only after the inner scope, so output from destroying the view is captured too.
    log.restore();
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

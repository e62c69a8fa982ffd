/*
 * Tests for ChaosGraph, which draws four-float oscillator frames from a ring buffer in seven modes
 * that a click cycles through: four scatter modes (0 to 3), a quadrant mode (4), an oscilloscope
 * (5) and a level-scaled caption (6). Every graph renders on the software path because OpenGL is
 * turned off in ScopedViewSettings first. Tests snapshot the component and check pixels against
 * the cyan graph colour and black background with countPixels, inkBounds and near. SoftwareGraph
 * holds the settings, the level atomic and the graph together and clicks until the wanted mode is
 * reached. Config values are changed after construction and still affect the next snapshot, so
 * they are read when the graph draws.
 */
#include "gui/visualisers/ChaosGraph.h"
#include "gui/visualisers/VisualiserTestSupport.h"

#include <gtest/gtest.h>

using namespace vistest;

namespace
{
// The graph's size in pixels; the expected positions below are derived from it.
constexpr int W = 400, H = 300;
// These are the colours used when the look and feel sets no graph colours.
const auto cyan = juce::Colours::cyan;
const auto black = juce::Colours::black;

// A software-path graph (OpenGL off) over a fixture ring, sized W x H, in the given mode.
struct SoftwareGraph
{
    // mode must be between 0 and 6, or the click loop below never ends.
    explicit SoftwareGraph (CircularBuffer<OscillatorFrame>* ring, int mode = ChaosGraph::captionMode)
    {
        // OpenGL is turned off before the graph is built, so the graph renders with the software
        // renderer and snapshots can read its pixels.
        settings.config.openGLEnabled = false;
        graph = std::make_unique<ChaosGraph> (FrameRingReader (ring), &level);
        graph->setSize (W, H);
        // Each click inside the graph advances the mode by one and wraps from 6 back to 0.
        while (graph->getMode() != mode)
            click (W / 2, H / 2);
    }

    void click (int x, int y)
    {
        // The event is built by hand so mouseDown can be called directly, with no desktop window.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(),
                                      { (float) x, (float) y },
                                      {},
                                      juce::MouseInputSource::defaultPressure,
                                      0.0f,
                                      0.0f,
                                      0.0f,
                                      0.0f,
                                      graph.get(),
                                      graph.get(),
                                      juce::Time::getCurrentTime(),
                                      { (float) x, (float) y },
                                      juce::Time::getCurrentTime(),
                                      1,
                                      false);
        graph->mouseDown (event);
    }

    // The snapshot covers the graph's local bounds at scale 1, so pixel coordinates match W x H.
    juce::Image snapshot() { return graph->createComponentSnapshot (graph->getLocalBounds(), true, 1.0f); }

    ScopedViewSettings settings;
    std::atomic<float> level { 0.0f };
    std::unique_ptr<ChaosGraph> graph;
};

// The brightest channel separates faint grey dashes from the black background.
int brightness (juce::Colour c) { return std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() }); }
} // namespace

TEST (ChaosGraph, StartsOnTheCaptionAndClicksInsideCycleTheSevenModes)
{
    SoftwareGraph g (nullptr);
    EXPECT_EQ (g.graph->getMode(), 6);

    // (W, H / 2) is one pixel past the right edge, and (-1, 10) is one pixel past the left edge;
    // neither changes the mode.
    g.click (W, H / 2); // just outside the right edge
    g.click (-1, 10);
    EXPECT_EQ (g.graph->getMode(), 6);

    // (W - 1, H - 1) is the last pixel inside the graph; seven clicks there run from mode 0 round
    // to the caption again.
    for (int expected : { 0, 1, 2, 3, 4, 5, 6 })
    {
        g.click (W - 1, H - 1);
        EXPECT_EQ (g.graph->getMode(), expected);
    }
}

TEST (ChaosGraph, CaptionGrowsWithTheLevelAndIsDrawnCentred)
{
    // The caption height is 108.8 plus 12.8 times the level clamped to 0..1. For example, a level
    // of 0.5 gives 108.8 + 6.4 = 115.2, and levels below 0 or above 1 stay at the ends.
    const struct
    {
        float level;
        float height;
    } table[] = { { -1.0f, 108.8f }, { 0.0f, 108.8f }, { 0.5f, 115.2f }, { 1.0f, 121.6f }, { 3.0f, 121.6f } };
    for (const auto& row : table)
        EXPECT_NEAR (ChaosGraph::captionHeightForLevel (row.level), row.height, 1.0e-4f) << row.level;

    SoftwareGraph g (nullptr);
    const auto quiet = g.snapshot();
    g.level = 1.0f;
    const auto loud = g.snapshot();
    savePicture (quiet, "chaos-caption-level0");
    savePicture (loud, "chaos-caption-level1");

    // inkBounds gives the box of pixels that differ from black.
    const auto quietInk = inkBounds (quiet, black), loudInk = inkBounds (loud, black);
    ASSERT_GT (quietInk.getWidth(), 150) << "the Japanese caption needs its CJK typeface";
    // Both ink dimensions scale by the height ratio, 121.6 / 108.8, which is about 1.118.
    EXPECT_NEAR ((double) loudInk.getHeight() / quietInk.getHeight(), 121.6 / 108.8, 0.04);
    EXPECT_NEAR ((double) loudInk.getWidth() / quietInk.getWidth(), 121.6 / 108.8, 0.04);
    EXPECT_NEAR (quietInk.getCentreX(), W / 2, 4);
    EXPECT_NEAR (quietInk.getCentreY(), H / 2, 12);
    EXPECT_GT (countPixels (quiet, quietInk, cyan, 2), 500) << "caption in the graph colour";
}

TEST (ChaosGraph, ScatterDotsSpanTheGraphWithSizeFromTheThirdComponent)
{
    // A one-frame ring: the draw starts at the oldest frame, which is then the newest too.
    auto ring = makeRing (1);
    SoftwareGraph g (ring.get(), 0);
    g.settings.config.chaosGraphAlpha = 1.0f;
    g.settings.config.chaosGraphArraySize = 1;

    ring->push ({ 1.0f, 1.0f, 1.0f, 1.0f }); // 12 x 12 at (W - 6, H - 6)
    // The dot is drawn in full cyan near its centre and with softer edges, so the pixel nearer the
    // dot's edge is matched with a wider tolerance.
    auto image = g.snapshot();
    EXPECT_TRUE (near (image.getPixelAt (W - 2, H - 2), cyan));
    EXPECT_TRUE (near (image.getPixelAt (W - 4, H - 4), cyan, 30));
    EXPECT_TRUE (near (image.getPixelAt (W - 9, H - 9), black));

    // In a one-frame ring the new frame replaces the old one, so the corner dot disappears. The
    // third component of -1 gives the smallest, 1-pixel dot.
    ring->push ({ -1.0f, -1.0f, -1.0f, -1.0f }); // 1 x 1 at (0, 0)
    image = g.snapshot();
    EXPECT_GT (image.getPixelAt (0, 0).getGreen(), 100);
    EXPECT_TRUE (near (image.getPixelAt (2, 2), black));
    EXPECT_TRUE (near (image.getPixelAt (W - 2, H - 2), black));
}

TEST (ChaosGraph, ScatterModesPickTheirComponentsAndClampThem)
{
    // Mode m plots component m against m + 3 with the size from m + 2; a value past 1 is clamped.
    auto ring = makeRing (1);
    for (int mode = 0; mode < 4; ++mode)
    {
        SoftwareGraph g (ring.get(), mode);
        g.settings.config.chaosGraphAlpha = 1.0f;
        g.settings.config.chaosGraphArraySize = 1;

        float c[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        // 5 lies past 1, so it is clamped to 1, which is the right edge.
        c[mode] = 5.0f; // x at the right edge
        c[(mode + 3) % 4] = -1.0f; // y at the top
        c[(mode + 2) % 4] = 1.0f; // 12 pixels
        ring->push ({ c[0], c[1], c[2], c[3] });

        const auto image = g.snapshot();
        savePicture (image, "chaos-scatter-mode" + juce::String (mode));
        // A 12-pixel dot in the top-right corner covers row 6 at the last column.
        EXPECT_TRUE (near (image.getPixelAt (W - 1, 6), cyan, 30)) << "mode " << mode;
        EXPECT_TRUE (near (image.getPixelAt (W / 2, H / 2), black)) << "mode " << mode;
    }
}

TEST (ChaosGraph, DotAlphaFollowsTheSettingButNotInTheTracesOrCaption)
{
    auto ring = makeRing (1, { { 0.0f, 0.0f, 1.0f, 0.0f } }); // 12-pixel dot at the centre
    const struct
    {
        float alpha;
        int green;
    } table[] = { { 0.1f, 26 }, { 1.0f, 255 }, { 1.5f, 255 }, { 0.0f, 0 }, { -0.5f, 0 } };
    for (const auto& row : table)
    {
        SoftwareGraph g (ring.get(), 0);
        g.settings.config.chaosGraphArraySize = 1;
        g.settings.config.chaosGraphAlpha = row.alpha;
        // This point lies three pixels inside the 12-pixel dot at the centre.
        EXPECT_NEAR (g.snapshot().getPixelAt (W / 2 + 3, H / 2 + 3).getGreen(), row.green, 2) << row.alpha;
    }

    // With alpha at 0 the caption still draws, because the setting affects only the scatter dots.
    SoftwareGraph caption (ring.get());
    caption.settings.config.chaosGraphAlpha = 0.0f;
    EXPECT_GT (countPixels (caption.snapshot(), { 0, 0, W, H }, cyan), 500);
}

TEST (ChaosGraph, QuadrantModeDealsConsecutiveFramesToTheFourQuarters)
{
    // Five frames: the first and the fifth land in the top-left quarter at different places.
    auto ring = makeRing (5,
                          { { -0.5f, 0.0f, 0.0f, -0.5f },
                            { 0.0f, 0.0f, 0.0f, 0.0f },
                            { 0.0f, 0.0f, 0.0f, 0.0f },
                            { 0.0f, 0.0f, 0.0f, 0.0f },
                            { 0.5f, 0.0f, 0.0f, 0.5f } });
    // Mode 4 deals frames to the four quarters in turn, so frames 1 and 5 share the top-left
    // quarter.
    SoftwareGraph g (ring.get(), 4);
    g.settings.config.chaosGraphAlpha = 1.0f;
    g.settings.config.chaosGraphArraySize = 5;

    const auto image = g.snapshot();
    savePicture (image, "chaos-quadrants");
    const int topLeft = countPixels (image, { 0, 0, W / 2, H / 2 }, cyan, 60);
    const int topRight = countPixels (image, { W / 2, 0, W / 2, H / 2 }, cyan, 60);
    const int bottomLeft = countPixels (image, { 0, H / 2, W / 2, H / 2 }, cyan, 60);
    const int bottomRight = countPixels (image, { W / 2, H / 2, W / 2, H / 2 }, cyan, 60);

    ASSERT_GT (topRight, 10);
    // The top-left quarter holds two dots that do not overlap, so it has about twice the ink of a
    // one-dot quarter.
    EXPECT_NEAR ((double) topLeft / topRight, 2.0, 0.3);
    // Frames 2 to 4 are identical, so their dots in the other three quarters have equal pixel
    // counts.
    EXPECT_EQ (topRight, bottomLeft);
    EXPECT_EQ (topRight, bottomRight);
}

TEST (ChaosGraph, OscilloscopeDrawsFourTracesBetweenDashedLanes)
{
    auto ring = makeRing (1000);
    fillRing (*ring, { -0.5f, 0.0f, 0.5f, 0.9f }, 1000);
    SoftwareGraph g (ring.get(), 5);
    g.settings.config.chaosGraphAlpha = 0.0f; // the traces ignore it

    const auto image = g.snapshot();
    savePicture (image, "chaos-oscilloscope-flat");
    const auto grey = juce::Colours::darkgrey;
    const float values[4] = { -0.5f, 0.0f, 0.5f, 0.9f };

    for (int k = 0; k < 4; ++k)
    {
        // Lane k starts at 4 % + 24 % k of H and is 20 % of H tall. A value of -1 maps to the lane
        // top and +1 to its bottom. For example, lane 3 with 0.9 gives top 228 and row 228 + 30 ×
        // 1.9 = 285.
        const float top = (0.04f + 0.24f * (float) k) * H;
        const int traceRow = juce::roundToInt (top + 0.1f * H * (values[k] + 1.0f));
        EXPECT_GT (countPixels (image, { 0, traceRow - 1, W, 3 }, cyan, 40), W - 10) << "trace " << k;

        // Dashed edges: 8 on, 8 off, so about half of the columns carry grey ink there.
        for (const float edge : { top, top + 0.2f * H })
        {
            int inkedColumns = 0;
            for (int x = 0; x < W; ++x)
                for (int y = (int) edge - 1; y <= (int) edge; ++y)
                    if (const auto c = image.getPixelAt (x, y); brightness (c) > 15 && c.getRed() > 10)
                    {
                        ++inkedColumns;
                        break;
                    }
            // With dashes 8 pixels on and 8 off, about half of the 400 columns are inked.
            EXPECT_NEAR (inkedColumns, W / 2, W / 10) << "lane " << k << " edge " << edge;
        }
        // The solid centre line runs through the middle of each lane. Lane 1's trace, at value 0,
        // lies on top of it, so grey and cyan pixels are counted together.
        EXPECT_GT (countPixels (image, { 0, juce::roundToInt (top + 0.1f * H) - 1, W, 3 }, grey, 60)
                       + countPixels (image, { 0, juce::roundToInt (top + 0.1f * H) - 1, W, 3 }, cyan, 60),
                   W - 10)
            << "solid centre line or the trace over it, lane " << k;
    }
}

TEST (ChaosGraph, OscilloscopeShowsTheNewestFramesAndNeverMoreThanTheRingHolds)
{
    struct Case
    {
        int ringSize, arraySize, points, expectedCount;
    };
    // The last case is the array-size setting raised after the ring was built.
    const Case cases[] = { { 1000, 100, 2000, 100 }, { 1000, 1000, 250, 250 }, { 50, 1000, 1000, 50 } };

    for (const auto& c : cases)
    {
        auto ring = makeRing (c.ringSize);
        // Seven more frames than the ring holds, so the writes wrap round.
        fillRing (*ring, { -1.0f, -1.0f, -1.0f, -1.0f }, c.ringSize + 7);
        ring->push ({ 1.0f, 1.0f, 1.0f, 1.0f }); // the newest frame jumps to the lane bottoms
        SoftwareGraph g (ring.get(), 5);
        g.settings.config.chaosGraphArraySize = c.arraySize;
        g.settings.config.chaosGraphPseudoOscilloscopePoints = c.points;

        const auto image = g.snapshot();
        // Points are spaced W / count apart, so the last one is at (count - 1) × W / count. For
        // example, a count of 100 gives 396.
        const float lastX = (float) (c.expectedCount - 1) * W / (float) c.expectedCount;
        // Trace 0 runs along its lane top until the jump at the last point.
        const int laneTop = juce::roundToInt (0.04f * H);
        // Frames of -1 keep trace 0 on its lane top until the final jump; a margin is left before
        // that last segment.
        EXPECT_GT (countPixels (image, { 0, laneTop - 1, (int) lastX - 12, 3 }, cyan, 60), (int) lastX - 30)
            << c.ringSize << "/" << c.arraySize << "/" << c.points;
        // Nothing is drawn to the right of the last point.
        EXPECT_EQ (countPixels (image, { (int) lastX + 3, 0, W - (int) lastX - 3, H }, cyan, 60), 0)
            << "trace ends at x = " << lastX;
    }
}

TEST (ChaosGraph, ScatterReadsWrapWithinARingSmallerThanTheArraySize)
{
    auto ring = makeRing (8);
    // Thirteen pushes wrap an eight-frame ring.
    fillRing (*ring, { 0.0f, 0.0f, 0.0f, 0.0f }, 13);
    for (int mode : { 0, 4 })
    {
        SoftwareGraph g (ring.get(), mode);
        // The array size is far beyond the ring's eight frames, so reads wrap within the ring and
        // still draw dots.
        g.settings.config.chaosGraphArraySize = 15000;
        g.settings.config.chaosGraphAlpha = 1.0f;
        EXPECT_GT (countPixels (g.snapshot(), { 0, 0, W, H }, cyan, 60), 10);
    }
}

TEST (ChaosGraph, WithoutARingOnlyTheBackgroundAndGridShow)
{
    for (int mode : { 0, 4, 5 })
    {
        SoftwareGraph g (nullptr, mode);
        const auto image = g.snapshot();
        EXPECT_EQ (countPixels (image, { 0, 0, W, H }, cyan, 60), 0) << mode;
        if (mode == 5)
        {
            // With no ring, the oscilloscope still draws its grid lines, which give more than 4W
            // non-black pixels.
            EXPECT_GT (W * H - countPixels (image, { 0, 0, W, H }, black, 20), 4 * W) << "grid lines";
        }
    }
}

TEST (ChaosGraph, ColoursComeFromTheLookAndFeelWithDefaultsForUnknownIds)
{
    juce::LookAndFeel_V4 themed;
    themed.setColour (view_colours::graphColourId, juce::Colours::orange);
    themed.setColour (view_colours::graphBackgroundId, juce::Colours::navy);

    ScopedViewSettings settings;
    settings.config.openGLEnabled = false;
    // The third argument supplies the look and feel, which provides graphColourId and
    // graphBackgroundId.
    ChaosGraph graph (FrameRingReader (nullptr), nullptr, &themed);
    graph.setSize (W, H);
    const auto image = graph.createComponentSnapshot (graph.getLocalBounds());
    EXPECT_TRUE (near (image.getPixelAt (2, 2), juce::Colours::navy));
    EXPECT_GT (countPixels (image, { 0, 0, W, H }, juce::Colours::orange), 500);

    juce::LookAndFeel_V4 plain;
    // A plain LookAndFeel_V4 sets neither id, so the graph falls back to the black background and
    // cyan drawing.
    graph.setLookAndFeel (&plain);
    const auto fallback = graph.createComponentSnapshot (graph.getLocalBounds());
    EXPECT_TRUE (near (fallback.getPixelAt (2, 2), black));
    EXPECT_GT (countPixels (fallback, { 0, 0, W, H }, cyan), 500);
    // plain is destroyed before graph, so the graph must drop its pointer to it first.
    graph.setLookAndFeel (nullptr);
}

TEST (ChaosGraph, ModalFlagHidesOnceAndClosingAsksForExactlyOneFrame)
{
    SoftwareGraph g (nullptr);
    g.graph->setVisible (true);

    // Opening the modal twice hides the graph once; it stays hidden and modal.
    g.graph->setModalOpen (true);
    g.graph->setModalOpen (true);
    EXPECT_FALSE (g.graph->isVisible());
    EXPECT_TRUE (g.graph->isModalOpen());

    const int before = g.graph->getFrameRequestCount();
    g.graph->onTimerTick(); // hidden and modal: no frame
    EXPECT_EQ (g.graph->getFrameRequestCount(), before);

    // Closing the modal shows the graph and asks for exactly one frame; a second close asks for
    // none.
    g.graph->setModalOpen (false);
    EXPECT_TRUE (g.graph->isVisible());
    EXPECT_EQ (g.graph->getFrameRequestCount(), before + 1);
    g.graph->setModalOpen (false);
    EXPECT_EQ (g.graph->getFrameRequestCount(), before + 1);
}

TEST (ChaosGraph, WithOpenGLOffNoContextIsAttachedAndNothingIsLogged)
{
    ScopedViewSettings settings;
    settings.config.openGLEnabled = false;
    // Standard error is captured while the graph lives. The inner scope destroys the graph before
    // restore, so teardown output is captured as well.
    StderrCapture log;
    {
        std::atomic<float> level { 0.5f };
        ChaosGraph graph (FrameRingReader (nullptr), &level);
        graph.setBounds (100, 100, W, H);
        graph.addToDesktop (0);
        graph.setVisible (true);
        pumpFor (300);
        EXPECT_FALSE (graph.usesOpenGL());
        EXPECT_FALSE (graph.getOpenGLContext().isAttached());
        EXPECT_EQ (graph.getOpenGLContext().getTargetComponent(), nullptr);
    }
    log.restore();
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

TEST (ChaosGraph, EveryModeDrawsItsOwnPictureOfAMovingState)
{
    // A slowly turning unit quaternion, as the oscillator leaves it in the ring.
    auto ring = makeRing (1000);
    for (int i = 0; i < 1000; ++i)
    {
        const float t = (float) i * 0.013f;
        const juce::Vector3D<float> axis (std::sin (t * 1.7f), std::cos (t * 0.9f), std::sin (t * 2.3f + 1.0f));
        // Dividing by the axis length makes the quaternion unit length; the max guards against a
        // zero-length axis.
        const float angle = t * 3.1f, s = std::sin (angle) / std::max (axis.length(), 1.0e-3f);
        ring->push ({ std::cos (angle), axis.x * s, axis.y * s, axis.z * s });
    }

    std::vector<juce::Image> pictures;
    for (int mode = 0; mode < ChaosGraph::numModes; ++mode)
    {
        SoftwareGraph g (ring.get(), mode);
        g.level = 0.7f;
        g.settings.config.chaosGraphAlpha = 0.3f;
        pictures.push_back (g.snapshot());
        savePicture (pictures.back(), "chaos-mode" + juce::String (mode));

        // In each mode the ink must spread over at least a third of the width and a quarter of the
        // height.
        const auto ink = inkBounds (pictures.back(), black, 10);
        EXPECT_GT (ink.getWidth(), W / 3) << "mode " << mode;
        EXPECT_GT (ink.getHeight(), H / 4) << "mode " << mode;
    }

    const auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += near (a.getPixelAt (x, y), b.getPixelAt (x, y), 8) ? 0 : 1;
        return n;
    };
    // Each pair of modes must differ in more than 500 pixels.
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_GT (differingPixels (pictures[a], pictures[b]), 500) << "modes " << a << " and " << b;
}

// A graph whose picture did not change asks for no frame: an idle editor costs nothing to draw.
TEST (ChaosGraph, TicksAskForAFrameOnlyWhenTheSceneChanged)
{
    auto ring = makeRing (64);
    SoftwareGraph g (ring.get(), 0);
    g.graph->addToDesktop (0);
    g.graph->setVisible (true);

    // The pacer may let a tick pass; a change is asked for within a few ticks and then never again.
    const auto framesAskedFor = [&]
    {
        const int before = g.graph->getFrameRequestCount();
        for (int i = 0; i < 4; ++i)
            g.graph->onTimerTick();
        return g.graph->getFrameRequestCount() - before;
    };

    // The first scene needs a frame; ticking again with nothing changed asks for none.
    EXPECT_EQ (framesAskedFor(), 1) << "the first scene";
    EXPECT_EQ (framesAskedFor(), 0) << "nothing changed";

    ring->push ({ 0.5f, -0.5f, 0.2f, 0.1f });
    EXPECT_EQ (framesAskedFor(), 1) << "a new frame in the ring";
    EXPECT_EQ (framesAskedFor(), 0);

    // A centre click moves the graph to mode 1.
    g.click (W / 2, H / 2);
    EXPECT_EQ (framesAskedFor(), 1) << "another mode";

    // A changed dot alpha counts as a scene change.
    g.settings.config.chaosGraphAlpha = 0.7f;
    EXPECT_EQ (framesAskedFor(), 1) << "another dot alpha";
    EXPECT_EQ (framesAskedFor(), 0);
}

#include "gui/visualisers/OpenGLTexturePad.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>

using namespace vistest;

namespace
{
constexpr int W = 400, H = 300;

juce::MouseEvent eventAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             { x, y },
             juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             { x, y },
             now,
             1,
             false };
}

juce::Image grabScreen (juce::Rectangle<int> area)
{
    const auto pixels = x11display::grabScreenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (pixels.size() != (size_t) (area.getWidth() * area.getHeight()))
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            result.setPixelAt (x, y, juce::Colour (0xff000000u | pixels[(size_t) (y * area.getWidth() + x)]));
    return result;
}

bool isWhitish (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150; }
} // namespace

TEST (OpenGLTexturePad, PointerPositionsAreCorrectedForThePincushion)
{
    const float f = (1.0f + 0.15f * 0.5f) / 0.98f; // at a corner, about 1.097
    const struct
    {
        juce::Point<float> in, out;
    } rows[] = {
        { { 200.0f, 150.0f }, { 200.0f, 150.0f } },
        { { 0.0f, 0.0f }, { (0.5f - 0.5f * f) * W, (0.5f + 0.5f * f) * H } }, // y comes back measured upwards
        { { 400.0f, 300.0f }, { (0.5f + 0.5f * f) * W, (0.5f - 0.5f * f) * H } },
    };
    for (const auto& row : rows)
    {
        const auto p = OpenGLTexturePad::correctForPincushion (row.in, (float) W, (float) H);
        EXPECT_NEAR (p.x, row.out.x, 0.01f) << row.in.toString();
        EXPECT_NEAR (p.y, row.out.y, 0.01f) << row.in.toString();
    }
}

TEST (OpenGLTexturePad, ProbesFollowThePointerThroughTheCorrection)
{
    ScopedViewSettings settings;
    OpenGLTexturePad pad;
    pad.setSize (W, H);
    auto& inner = pad.getInnerPad();
    EXPECT_TRUE (inner.isFlippedVertically());
    EXPECT_EQ (inner.getBounds(), pad.getLocalBounds());

    std::vector<int> selected;
    std::vector<juce::Point<float>> moves;
    pad.onProbeSelected = [&] (int index) { selected.push_back (index); };
    pad.onProbeMoved = [&] (int, juce::Point<float> p) { moves.push_back (p); };

    inner.setProbePosition (1, { 0.5f, 0.5f });
    pad.mouseDown (eventAt (pad, 200.0f, 150.0f));
    EXPECT_EQ (selected, std::vector<int> { 1 });
    EXPECT_EQ (inner.getDraggedProbe(), 1);

    // A quarter of the way in from the top left lands a little further in on the picture.
    pad.mouseDrag (eventAt (pad, 100.0f, 75.0f));
    const float f = (1.0f + 0.15f * 0.125f) / 0.98f;
    ASSERT_EQ (moves.size(), 1u);
    EXPECT_NEAR (moves[0].x, 0.5f - 0.25f * f, 1e-3f);
    EXPECT_NEAR (moves[0].y, 0.5f - 0.25f * f, 1e-3f);

    // Past the corner the inner pad holds the probe on the edge.
    pad.mouseDrag (eventAt (pad, -30.0f, 400.0f));
    EXPECT_EQ (moves.back(), juce::Point<float> (0.0f, 1.0f));

    pad.mouseUp (eventAt (pad, 0.0f, 0.0f));
    EXPECT_EQ (inner.getDraggedProbe(), -1);
    EXPECT_FALSE (inner.getProbe (1).dragging);
}

TEST (OpenGLTexturePad, ShowsTheTerrainUprightThroughTheShader)
{
    ScopedViewSettings settings;
    StderrCapture log;
    auto pad = std::make_unique<OpenGLTexturePad>();
    pad->setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::white);
    pad->getInnerPad().generateTexture (1.0f, 2, { 0.0, 0.0 }, 5462, 1.0f);
    pad->getInnerPad().setProbePosition (0, { 0.5f, 0.5f });
    pad->getInnerPad().bringProbeToFront (0);
    pad->setBounds (700, 800, W, H);
    pad->addToDesktop (0);
    pad->setVisible (true);

    const auto hasBuilt = [&]
    {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.startsWith ("OpenGLTexturePad: ") ? 1 : 0;
        return n >= 6;
    };
    ASSERT_TRUE (pumpUntil (hasBuilt, 10000)) << log.lines().joinIntoString ("\n");

    // The probe moved to the middle and the info box at the top right show once frames arrive.
    juce::Image shot;
    const auto ready = [&]
    {
        shot = grabScreen (pad->getScreenBounds());
        return shot.isValid() && isWhitish (shot.getPixelAt (W / 2, H / 2))
               && shot.getPixelAt (W - 70, 20).getBrightness() < 0.45f;
    };
    EXPECT_TRUE (pumpUntil (ready, 8000));
    savePicture (shot, "terrain-pad-opengl");

    // Terrain colours of the palette fill the picture between the probes.
    int coloured = 0;
    for (int y = H / 4; y < 3 * H / 4; y += 4)
        for (int x = W / 4; x < 3 * W / 4; x += 4)
            coloured += shot.getPixelAt (x, y).getSaturation() > 0.3f ? 1 : 0;
    EXPECT_GT (coloured, (W / 8) * (H / 8) / 2);
    // The white window background shows outside the bent picture.
    EXPECT_GT (shot.getPixelAt (0, 0).getGreen(), 230);

    log.restore();
    juce::StringArray own;
    for (const auto& line : log.lines())
        if (line.startsWith ("OpenGLTexturePad"))
            own.add (line);
    EXPECT_EQ (own.size(), 6) << own.joinIntoString ("\n");
    EXPECT_EQ (own[5], "OpenGLTexturePad: Shader program linked successfully");

    // Going while the render thread draws it must be clean.
    pad.reset();
}

TEST (OpenGLTexturePad, ASeenPadDrawsAtMostSixtyFramesASecond)
{
    ScopedViewSettings settings;
    StderrCapture log;
    auto pad = std::make_unique<OpenGLTexturePad>();
    pad->setBounds (700, 800, W, H);
    pad->addToDesktop (0);
    pad->setVisible (true);

    // Mesa's software renderer does not pace its swaps: the pad learns that from its first frames,
    // drawn back to back, and from then on requests them.
    ASSERT_TRUE (pumpUntil ([&] { return pad->getFrameSource() == FrameScheduler::Mode::requested; }, 20000))
        << log.lines().joinIntoString ("\n");

    // Timed around the count: a slow machine only draws fewer. One frame requested before the count
    // began may be drawn within it.
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto framesAtStart = pad->getFramesDrawn();
    ASSERT_TRUE (pumpUntil ([&] { return pad->getFramesDrawn() >= framesAtStart + 60; }, 20000));
    const auto frames = pad->getFramesDrawn() - framesAtStart;
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    EXPECT_LE (frames, 60.0 * seconds + 1.0) << frames << " frames in " << seconds << " s";

    log.restore();
    pad.reset();
}

TEST (OpenGLTexturePad, APadFirstShownWhereNobodySeesItDrawsNoFramesUntilItIsSeen)
{
    const struct
    {
        const char* name;
        std::function<void (juce::Component&window, juce::Component&cover)> hide, show;
    } table[] = {
        { "covered by an opaque component",
          [] (juce::Component&, juce::Component& cover) { cover.setBounds (0, 0, W, H); },
          [] (juce::Component&, juce::Component& cover) { cover.setBounds (0, 0, 0, 0); } },
        { "off every screen",
          [] (juce::Component& window, juce::Component&) { window.setTopLeftPosition (-20000, -20000); },
          [] (juce::Component& window, juce::Component&) { window.setTopLeftPosition (700, 800); } },
    };

    for (const auto& row : table)
    {
        ScopedViewSettings settings;
        StderrCapture log;
        juce::Component window, cover;
        auto pad = std::make_unique<OpenGLTexturePad>();
        window.setBounds (700, 800, W, H);
        pad->setBounds (0, 0, W, H);
        cover.setOpaque (true);
        window.addAndMakeVisible (*pad);
        window.addAndMakeVisible (cover);
        row.hide (window, cover);
        window.addToDesktop (0);
        window.setVisible (true);

        // The render thread has made the context: from here a pad that renders continuously draws
        // dozens of frames a second, and one that nobody sees draws at most the few its first
        // paints ask for.
        const auto linked = [&]
        { return log.lines().contains ("OpenGLTexturePad: Shader program linked successfully"); };
        ASSERT_TRUE (pumpUntil (linked, 10000)) << row.name << "\n" << log.lines().joinIntoString ("\n");
        const auto framesAtStart = pad->getFramesDrawn();
        pumpFor (1000);
        const auto framesUnseen = pad->getFramesDrawn() - framesAtStart;
        EXPECT_LT (framesUnseen, 10) << row.name;

        // Once seen, it renders.
        row.show (window, cover);
        const auto framesSeen = pad->getFramesDrawn();
        EXPECT_TRUE (pumpUntil ([&] { return pad->getFramesDrawn() >= framesSeen + 30; }, 10000)) << row.name;

        log.restore();
        OpenGLViewAttachment::releaseViewsIn (window);
        pad.reset();
        window.removeFromDesktop();
    }
}

/*
 * Draws the Lissajous scene into an image, on the render thread through the CRT pass or in paint()
 * without OpenGL. Resize, move and colour callbacks snapshot geometry and colours for the render
 * thread. Each timer tick compares the scene inputs with those last asked for, and the pacer
 * decides whether a changed scene is asked for now.
 */
#include "gui/visualisers/LissajouGraphOpenGL.h"

#include "feed/SharedDataObject.h"
#include "gui/visualisers/ViewDrawingTime.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <algorithm>
#include <cmath>

namespace
{
ConfigLoader& settings() { return VEKSingleton::get()->config; }
} // namespace

LissajouGraphOpenGL::LissajouGraphOpenGL (SharedDataObject* data, juce::LookAndFeel* lf)
    : LissajouGraphOpenGL (FrameRingReader::forDisplayOf (data), lf)
{
}

// The pacer's budget and openGLEnabled are read from the settings once, here; later changes to
// either setting do not reach this view.
LissajouGraphOpenGL::LissajouGraphOpenGL (FrameRingReader frameReader, juce::LookAndFeel* lf)
    : frames (frameReader)
    , lookAndFeel (lf)
    , pacer (settings().chaosGraphRefreshRate.load())
    , openGLEnabled (settings().openGLEnabled.load())
    , startTimeSeconds (juce::Time::getMillisecondCounterHiRes() / 1000.0)
{
    if (lf != nullptr)
        setLookAndFeel (lf);
    colours.capture (*this);

    // Continuous repainting is off: frames come only from onTimerTick's triggerRepaint.
    if (openGLEnabled)
        contextAttachment.emplace (openGLContext, *this, *this, false);
}

LissajouGraphOpenGL::~LissajouGraphOpenGL()
{
    // Ticks stop and the context detaches before the members the renderer draws from are
    // destroyed.
    stopTimer();
    openGLContext.detach();
    setLookAndFeel (nullptr);
}

juce::Colour LissajouGraphOpenGL::dotColourFor (juce::Colour c) noexcept
{
    // Each channel moves 2/7 of the way to 255 and the cast truncates: 0 becomes 72, 128 becomes
    // 164, 255 stays 255; the result is opaque.
    const auto lighten = [] (juce::uint8 channel)
    { return (juce::uint8) (255.0 - (255.0 - (double) channel) * 5.0 / 7.0); };
    return juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()));
}

juce::uint8 LissajouGraphOpenGL::dotAlpha (int i, int n, float weight, float alphaSetting) noexcept
{
    if (n <= 0)
        return 0;

    const double a0 = std::min (1.5 * (double) alphaSetting, 0.9);
    // Setting 0.4 gives a0 = 0.6; dot 50 of 100 with weight 1 gives 0.5^0.6 × 0.6 ≈ 0.396, which
    // is byte 101. Dot 0 is always 0.
    const double alpha = std::min (std::pow ((double) i / (double) n, 0.6) * a0 * (double) weight, 1.0);
    // The negated test also sends a NaN alpha, from a NaN weight, to 0 rather than into the cast.
    if (!(alpha > 0.0))
        return 0;
    return alpha >= 1.0 ? 255 : (juce::uint8) juce::roundToInt (alpha * 255.0);
}

void LissajouGraphOpenGL::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    // A click inside the bounds flips between the equations and the figure; the next tick sees
    // figure change in the scene inputs and asks for a frame.
    if (p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight())
        showingFigure.store (1 - showingFigure.load());
}

void LissajouGraphOpenGL::paint (juce::Graphics& g)
{
    // With OpenGL on, renderOpenGL draws the scene and the component paints nothing.
    if (openGLEnabled)
        return;

    drawScene (g, getWidth(), getHeight());
}

void LissajouGraphOpenGL::resized()
{
    // The render thread builds the scene image at the new size on its next frame.
    geometry.capture (*this);
}

void LissajouGraphOpenGL::moved() { geometry.capture (*this); }
void LissajouGraphOpenGL::parentHierarchyChanged()
{
    // A new parent may also bring the look-and-feel the view inherits.
    geometry.capture (*this);
    colours.capture (*this);
}

void LissajouGraphOpenGL::parentSizeChanged() { geometry.capture (*this); }

void LissajouGraphOpenGL::lookAndFeelChanged() { colours.capture (*this); }

void LissajouGraphOpenGL::colourChanged() { colours.capture (*this); }

void LissajouGraphOpenGL::onTimerTick()
{
    // An unchanged scene is not drawn again: an idle view costs no frames.
    const auto inputs = currentSceneInputs();
    if (inputs == requestedScene)
        return;

    // requestedScene moves only when the pacer lets the request through, so a change it held back
    // still differs next tick and is asked for then.
    pacer.tick (
        [this, &inputs]
        {
            requestedScene = inputs;
            if (openGLEnabled)
                openGLContext.triggerRepaint();
            else
                repaint();
        });
}

LissajouGraphOpenGL::SceneInputs LissajouGraphOpenGL::currentSceneInputs() const
{
    const bool figure = isShowingFigure();
    // While the equations show, the count stays 0, so frames the audio thread writes do not ask
    // for redraws of unchanged text.
    return { figure ? frames.framesWritten() : 0,
             figure,
             settings().chaosGraphArraySize.load(),
             settings().chaosGraphAlpha.load(),
             colours.graph.get().getARGB(),
             colours.background.get().getARGB(),
             colours.track.get().getARGB(),
             geometry.width.load(),
             geometry.height.load() };
}

void LissajouGraphOpenGL::drawScene (juce::Graphics& g, int width, int height)
{
    // Black first, so a background colour that is not opaque lies over black, not over the
    // previous frame left in the reused image.
    g.fillAll (juce::Colours::black);
    g.setColour (colours.background.get());
    g.fillRect (0, 0, width, height);

    if (isShowingFigure())
        drawFigure (g, width, height);
    else
        drawEquations (g, width, height);
}

void LissajouGraphOpenGL::drawEquations (juce::Graphics& g, int width, int height)
{
    g.setColour (colours.track.get());
    g.setFont (16.0f);
    // 10 px off top and bottom, at most two lines; a view under 20 px high gives the box height 0.
    g.drawFittedText (juce::String (LISSAJOU_EQ),
                      juce::Rectangle<int> (0, 10, width, std::max (height - 20, 0)),
                      juce::Justification::centred,
                      2);
}

void LissajouGraphOpenGL::drawFigure (juce::Graphics& g, int width, int height)
{
    if (!frames.hasRing())
        return;

    // Reading starts at the oldest frame, so i rises towards the newest and dotAlpha makes later
    // dots stronger.
    const int n = frames.startAtOldest (settings().chaosGraphArraySize.load());
    const float alphaSetting = settings().chaosGraphAlpha.load();
    const auto colour = dotColourFor (colours.graph.get());
    const float w = (float) width, h = (float) height;

    for (int i = 0; i < n; ++i)
    {
        const auto f = frames.next();
        // Coordinates are centred on 0: values in -0.5..0.5 span the box and anything outside
        // lands on its edge.
        const float u = std::clamp (f.x + 0.5f, 0.0f, 1.0f);
        const float v = std::clamp (f.y + 0.5f, 0.0f, 1.0f);
        g.setColour (colour.withAlpha (dotAlpha (i, n, f.z, alphaSetting)));
        // 5% margin each side; at width 200, u = 0 gives x = 10 and u = 1 gives 10 + 178.2 =
        // 188.2, so the 4 px dot ends at 192.2.
        g.fillEllipse (0.05f * w + (0.9f * w - 1.8f) * u, 0.05f * h + (0.9f * h - 1.8f) * v, 4.0f, 4.0f);
    }
}

void LissajouGraphOpenGL::newOpenGLContextCreated()
{
    // The CRT resources are built while the new context is current, which
    // finishOpenGLContextCreation then ends.
    crt.build (openGLContext);
    finishOpenGLContextCreation();
}

void LissajouGraphOpenGL::renderOpenGL()
{
    // The terrain pad learns its swaps' pacing from the time between its frames, less this.
    const ViewDrawingTime::Scope drawing;
    const int w = geometry.width.load(), h = geometry.height.load();
    // At zero width or height nothing is drawn and the CRT pass is handed an empty image.
    const bool drawable = w > 0 && h > 0;

    if (drawable)
    {
        // Only this thread makes the scene image, so resized() never replaces it mid-draw.
        if (!sceneImage.isValid() || sceneImage.getWidth() != w || sceneImage.getHeight() != h)
            sceneImage = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

        juce::Graphics g (sceneImage);
        // The picture is drawn upside down in the image so that it stands upright in texture
        // space, whose y runs upwards.
        g.addTransform (juce::AffineTransform::verticalFlip ((float) h));
        drawScene (g, w, h);
    }

    const auto inputs = crtInputsFor (colours, geometry, h, startTimeSeconds);
    crt.present (drawable ? sceneImage : juce::Image(), inputs);
}

void LissajouGraphOpenGL::openGLContextClosing()
{
    crt.release();
    // Dropping the image makes the next context's first frame build it afresh.
    sceneImage = {};
}

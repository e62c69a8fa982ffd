/*
 * Implements the chaos graph's scheduling and drawing. On each timer tick it gathers every input
 * the scene is drawn from and, when they differ from the last request and the pacer allows it,
 * asks for a frame. Without OpenGL, paint() draws that frame; with OpenGL, renderOpenGL draws the
 * same scene into an image that the CRT post-process presents. Geometry and colours are captured
 * into snapshots on component callbacks and read back at draw time. Mode, the modal flag and the
 * level are atomics, read by both paths.
 */
#include "gui/visualisers/ChaosGraph.h"

#include "feed/SharedDataObject.h"
#include "gui/visualisers/ViewDrawingTime.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"
#include "services/platform/JapaneseFont.h"

#include <algorithm>
#include <cmath>

namespace
{
ConfigLoader& settings() { return VEKSingleton::get()->config; }

float clampUnit (float v) noexcept { return std::clamp (v, -1.0f, 1.0f); }

float component (const OscillatorFrame& f, int index) noexcept
{
    // index & 3 folds any index into 0-3; for example, the quadrant plot's q + 3 = 6 selects 6 & 3
    // = 2, the z component.
    switch (index & 3)
    {
        case 0:
            return f.x;
        case 1:
            return f.y;
        case 2:
            return f.z;
        default:
            return f.w;
    }
}

// Maps a component clamped to [-1, 1] to a dot diameter from 1 to 12 pixels: -1 gives 1, 0 gives
// 6.5 and 1 gives 12.
float dotSize (float c) noexcept { return 5.5f * clampUnit (c) + 6.5f; }

void fillDots (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& dots, juce::Colour colour)
{
    g.setColour (colour);
    for (const auto& r : dots)
        g.fillEllipse (r);
}
} // namespace

ChaosGraph::ChaosGraph (SharedDataObject* data, juce::LookAndFeel* lf)
    : ChaosGraph (FrameRingReader::forDisplayOf (data), data != nullptr ? &data->chaosLevel : nullptr, lf)
{
}

ChaosGraph::ChaosGraph (FrameRingReader frameReader, std::atomic<float>* levelToShow, juce::LookAndFeel* lf)
    : frames (frameReader)
    , level (levelToShow)
    , lookAndFeel (lf)
    , pacer (settings().chaosGraphRefreshRate.load())
    , caption (CHAOS_GRAPH_TEXT)
    , captionTypeface (platform::japaneseTypefaceName())
    , openGLEnabled (settings().openGLEnabled.load())
{
    // A negative configured size is reserved as zero rather than converted to a huge size_t.
    points.reserve ((size_t) std::max (0, settings().chaosGraphArraySize.load()));
    if (lf != nullptr)
        setLookAndFeel (lf);
    // Captured after the look-and-feel is set, so the snapshot reflects that look-and-feel's
    // colours.
    colours.capture (*this);

    if (openGLEnabled)
        contextAttachment.emplace (openGLContext, *this, *this, false);
}

ChaosGraph::~ChaosGraph()
{
    // Stopping the timer first means no tick can request a frame while the graph is being torn
    // down.
    stopTimer();
    // The render thread must be finished with the scene and the shader before either goes.
    openGLContext.detach();
    setLookAndFeel (nullptr);
}

float ChaosGraph::captionHeightForLevel (float levelValue) noexcept
{
    // The level is clamped to [0, 1] and scales the height linearly: 0 gives 108.8, 0.5 gives
    // 115.2 and 1 gives 121.6.
    return 108.8f + 12.8f * std::clamp (levelValue, 0.0f, 1.0f);
}

void ChaosGraph::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    // Only clicks inside the bounds cycle the mode, and it wraps around: from caption mode 6, (6 +
    // 1) % 7 returns to scatter mode 0.
    if (p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight())
        mode.store ((mode.load() + 1) % numModes);
}

void ChaosGraph::paint (juce::Graphics& g)
{
    // With OpenGL on, renderOpenGL draws the scene, so the software paint would only duplicate
    // that work.
    if (openGLEnabled)
        return;

    drawScene (g, getWidth(), getHeight());
}

void ChaosGraph::resized()
{
    captureGeometry();
    requestFrame();
}

// Moves and parent resizes also refresh the geometry snapshot that drawing and SceneInputs read.
void ChaosGraph::moved() { captureGeometry(); }
void ChaosGraph::parentHierarchyChanged()
{
    // A new parent may also bring the look-and-feel the view inherits.
    captureGeometry();
    colours.capture (*this);
}

void ChaosGraph::parentSizeChanged() { captureGeometry(); }

void ChaosGraph::lookAndFeelChanged() { colours.capture (*this); }

void ChaosGraph::colourChanged() { colours.capture (*this); }

void ChaosGraph::captureGeometry() { geometry.capture (*this); }

void ChaosGraph::onTimerTick()
{
    // No frame is requested while the graph is off screen or hidden behind a modal.
    if (!isOnScreen (*this) || isModalOpen())
        return;

    // An unchanged scene is not drawn again: an idle graph costs no frames.
    const auto inputs = currentSceneInputs();
    if (inputs == requestedScene)
        return;

    // requestedScene is updated only when the pacer runs the callback, so a change the pacer skips
    // still differs on the next tick and is retried there.
    pacer.tick (
        [this, &inputs]
        {
            requestedScene = inputs;
            requestFrame();
        });
}

ChaosGraph::SceneInputs ChaosGraph::currentSceneInputs() const
{
    const auto m = getMode();
    return { frames.framesWritten(),
             m,
             m == captionMode && level != nullptr ? level->load (std::memory_order_relaxed) : 0.0f,
             settings().chaosGraphArraySize.load(),
             settings().chaosGraphPseudoOscilloscopePoints.load(),
             settings().chaosGraphAlpha.load(),
             colours.graph.get().getARGB(),
             colours.background.get().getARGB(),
             colours.xAxis.get().getARGB(),
             geometry.width.load(),
             geometry.height.load() };
}

void ChaosGraph::requestFrame()
{
    // Counts requests, not frames actually drawn.
    frameRequests.fetch_add (1, std::memory_order_relaxed);
    if (openGLEnabled)
        openGLContext.triggerRepaint();
    else
        repaint();
}

void ChaosGraph::setModalOpen (bool open)
{
    if (open == isModalOpen())
        return;

    modalOpen.store (open);
    // The graph is hidden while a modal is open; ticks are skipped meanwhile, so closing the modal
    // asks for a fresh frame.
    setVisible (!open);
    if (!open)
        requestFrame();
}

// --- drawing, on the message thread (software) or the render thread (OpenGL) ---

juce::Colour ChaosGraph::dotColour() const { return colours.graph.get().withAlpha (settings().chaosGraphAlpha.load()); }

void ChaosGraph::drawScene (juce::Graphics& g, int width, int height)
{
    g.setColour (colours.background.get());
    g.fillRect (0, 0, width, height);

    const auto base = colours.graph.get();
    const int m = getMode();
    // Modes 0-3 are scatter plots, 4 is the quadrant plot, 5 the pseudo-oscilloscope, and anything
    // else the caption.
    if (m < 4)
        plotXY (g, dotColour());
    else if (m == 4)
        PlotQuadrantGraph (g, dotColour());
    else if (m == 5)
        plot (g, base);
    else
        drawCaption (g, width, height, base);
}

void ChaosGraph::drawCaption (juce::Graphics& g, int width, int height, juce::Colour colour)
{
    const float levelValue = level != nullptr ? level->load (std::memory_order_relaxed) : 0.0f;
    g.setFont (juce::Font (captionTypeface, captionHeightForLevel (levelValue), juce::Font::plain));
    g.setColour (colour);
    g.drawText (caption, juce::Rectangle<int> (0, 0, width, height), juce::Justification::centred, true);
}

void ChaosGraph::plotXY (juce::Graphics& g, juce::Colour colour)
{
    if (!frames.hasRing())
        return;

    // n is the count the reader returns for a start at the oldest frames, and each of those frames
    // is taken with next() below.
    const int n = frames.startAtOldest (settings().chaosGraphArraySize.load());
    points.clear();
    points.reserve ((size_t) n);

    // Half the size less a 3 px margin; a clamped component plus 1 spans 0 to 2, so with width
    // 206, hx is 100 and x runs from 0 to 200.
    const float hx = (float) geometry.width.load() / 2.0f - 3.0f;
    const float hy = (float) geometry.height.load() / 2.0f - 3.0f;
    const int m = getMode();
    // The axes rotate with the mode: mode 0 plots x against w with size from z, while mode 1 plots
    // y against x with size from w.
    const int ix = m % 4, iy = (m + 3) % 4, is = (m + 2) % 4;

    for (int i = 0; i < n; ++i)
    {
        const auto f = frames.next();
        const float size = dotSize (component (f, is));
        points.emplace_back (
            hx * (clampUnit (component (f, ix)) + 1.0f), hy * (clampUnit (component (f, iy)) + 1.0f), size, size);
    }

    fillDots (g, points, colour);
}

void ChaosGraph::PlotQuadrantGraph (juce::Graphics& g, juce::Colour colour)
{
    if (!frames.hasRing())
        return;

    const int n = frames.startAtOldest (settings().chaosGraphArraySize.load());
    points.clear();
    points.reserve ((size_t) n);

    const float w = (float) geometry.width.load(), h = (float) geometry.height.load();
    const float qx = w / 4.0f - 3.0f, qy = h / 4.0f - 3.0f;
    const float hx = w / 2.0f - 3.0f, hy = h / 2.0f - 3.0f;

    // Quadrant q takes x from component q, y from component q + 3 and size from q + 2, offset to
    // its quarter of the graph.
    for (int i = 0; i < n; ++i)
    {
        const auto f = frames.next();
        // Successive frames cycle through the quadrants: frame i goes to quadrant i % 4, where
        // quadrants 1 and 3 are the right half and 2 and 3 the bottom half.
        const int q = i % 4;
        const float left = (q == 1 || q == 3) ? hx : 0.0f;
        const float top = q >= 2 ? hy : 0.0f;
        const float size = dotSize (component (f, q + 2));
        points.emplace_back (left + qx * (clampUnit (component (f, q)) + 1.0f),
                             top + qy * (clampUnit (component (f, q + 3)) + 1.0f),
                             size,
                             size);
    }

    fillDots (g, points, colour);
}

void ChaosGraph::plot (juce::Graphics& g, juce::Colour colour)
{
    const float w = (float) geometry.width.load(), h = (float) geometry.height.load();
    const float dashes[] = { 8.0f, 8.0f };

    g.setColour (colours.xAxis.get());
    for (int k = 0; k < 4; ++k)
    {
        // Each of the four lanes starts at 4%, 28%, 52% or 76% of the height and is 20% tall, with
        // dashed edges and a solid centre line at +10%; lane 3 spans 0.76h to 0.96h.
        const float top = (0.04f + 0.24f * (float) k) * h;
        g.drawDashedLine ({ 0.0f, top, w, top }, dashes, 2, 1.0f);
        g.drawDashedLine ({ 0.0f, top + 0.2f * h, w, top + 0.2f * h }, dashes, 2, 1.0f);
        g.drawLine (0.0f, top + 0.1f * h, w, top + 0.1f * h, 1.0f);
    }

    const int wanted =
        std::min (settings().chaosGraphPseudoOscilloscopePoints.load(), settings().chaosGraphArraySize.load());
    const int count = frames.startAtNewest (wanted);
    // With no frames to show, only the lane grid is drawn.
    if (count <= 0)
        return;

    juce::Path traces[4];
    for (int i = 0; i < count; ++i)
    {
        const auto f = frames.next();
        // Samples are spread evenly across the width: 200 points in 400 px are 2 px apart.
        const float x = (float) i * w / (float) count;
        for (int k = 0; k < 4; ++k)
        {
            // This component is not clamped, so a value beyond ±1 is drawn outside its lane.
            const float y = (0.04f + 0.24f * (float) k) * h + 0.1f * h * (component (f, k) + 1.0f);
            if (i == 0)
                traces[k].startNewSubPath (x, y);
            else
                traces[k].lineTo (x, y);
        }
    }

    g.setColour (colour);
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const auto& trace : traces)
        g.strokePath (trace, stroke);
}

// --- OpenGL ---

void ChaosGraph::newOpenGLContextCreated()
{
    crt.build (openGLContext);
    startTimeSeconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    finishOpenGLContextCreation();
}

void ChaosGraph::renderOpenGL()
{
    // The terrain pad learns its swaps' pacing from the time between its frames, less this.
    const ViewDrawingTime::Scope drawing;
    // The Scope is declared before this early return, so it also covers frames that draw nothing.
    if (!openGLEnabled || isModalOpen())
        return;

    const int w = geometry.width.load(), h = geometry.height.load();
    if (w > 0 && h > 0)
    {
        // Only this thread makes the scene image, so resized() never pulls it from under a draw.
        if (!sceneImage.isValid() || sceneImage.getWidth() != w || sceneImage.getHeight() != h)
            sceneImage = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

        juce::Graphics g (sceneImage);
        // The flip puts the scene's bottom edge in the image's first row.
        g.addTransform (juce::AffineTransform::verticalFlip ((float) h));
        drawScene (g, w, h);
    }

    const auto inputs = crtInputsFor (colours, geometry, h, startTimeSeconds);
    // A zero-sized view still calls present, with an empty image.
    crt.present (w > 0 && h > 0 ? sceneImage : juce::Image(), inputs);
}

void ChaosGraph::openGLContextClosing()
{
    // Runs as the context closes, so the CRT resources and the scene image are freed on the render
    // thread that created them.
    crt.release();
    sceneImage = {};
}

#include "gui/visualisers/OpenGLTexturePad.h"

#include "gui/visualisers/ViewDrawingTime.h"

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

OpenGLTexturePad::OpenGLTexturePad()
{
    colours.capture (*this);

    innerPad.onProbeMoved = [this] (int index, juce::Point<float> position)
    {
        if (onProbeMoved)
            onProbeMoved (index, position);
    };
    innerPad.onProbeSelected = [this] (int index)
    {
        if (onProbeSelected)
            onProbeSelected (index);
    };
}

OpenGLTexturePad::~OpenGLTexturePad()
{
    // The render thread paints the inner pad into the scene: it must stop before either goes.
    openGLContext.detach();
}

juce::Point<float> OpenGLTexturePad::correctForPincushion (juce::Point<float> position, float w, float h) noexcept
{
    if (w <= 0.0f || h <= 0.0f)
        return position;

    // Texture space has y upwards; the factor undoes the shader's bend with a slight zoom.
    const float cx = position.x / w - 0.5f;
    const float cy = (h - position.y) / h - 0.5f;
    const float f = (1.0f + 0.15f * (cx * cx + cy * cy)) / 0.98f;
    return { (cx * f + 0.5f) * w, (cy * f + 0.5f) * h };
}

juce::MouseEvent OpenGLTexturePad::corrected (const juce::MouseEvent& event) const
{
    const auto p = correctForPincushion (event.position, (float) getWidth(), (float) getHeight());
    return event.withNewPosition (p);
}

void OpenGLTexturePad::mouseDown (const juce::MouseEvent& event) { innerPad.mouseDown (corrected (event)); }

void OpenGLTexturePad::mouseDrag (const juce::MouseEvent& event) { innerPad.mouseDrag (corrected (event)); }

void OpenGLTexturePad::mouseUp (const juce::MouseEvent& event) { innerPad.mouseUp (event); }

void OpenGLTexturePad::paint (juce::Graphics&) {}

void OpenGLTexturePad::resized()
{
    innerPad.setBounds (getLocalBounds());
    geometry.capture (*this);
}

void OpenGLTexturePad::moved() { geometry.capture (*this); }

void OpenGLTexturePad::parentHierarchyChanged()
{
    // A new parent may also bring the look-and-feel the shader's background comes from.
    geometry.capture (*this);
    colours.capture (*this);
}

void OpenGLTexturePad::parentSizeChanged() { geometry.capture (*this); }

void OpenGLTexturePad::lookAndFeelChanged() { colours.capture (*this); }

void OpenGLTexturePad::colourChanged() { colours.capture (*this); }

//==============================================================================
void OpenGLTexturePad::newOpenGLContextCreated()
{
    frameLimiter.reset();
    frameScheduler.pacingIs (frameLimiter.getPacing());
    crt.build (openGLContext);
    finishOpenGLContextCreation();
}

void OpenGLTexturePad::renderOpenGL()
{
    framesDrawn.fetch_add (1, std::memory_order_relaxed);
    const auto othersDrawingMs = ViewDrawingTime::totalMs() - drawingTotalAtFrameEndMs;

    // Only frames that follow each other back to back tell how long the swaps take.
    const auto run = frameScheduler.continuousRun();
    if (run == 0 || run != previousRun)
        frameLimiter.framesInterrupted();
    previousRun = run;

    {
        const ViewDrawingTime::Scope drawing;
        const auto started = nowMs();
        drawFrame();

        // While the limiter learns whether swaps are paced, it needs the drawing itself to be over when
        // the frame ends, so that the time until the next frame is the swaps' and the other views'.
        if (frameLimiter.isLearning())
            juce::gl::glFinish();
        frameLimiter.frameDrawn (started, nowMs(), othersDrawingMs);
    }

    drawingTotalAtFrameEndMs = ViewDrawingTime::totalMs();
    frameScheduler.pacingIs (frameLimiter.getPacing());
}

void OpenGLTexturePad::drawFrame()
{
    const int w = geometry.width.load(), h = geometry.height.load();
    bool upload = false;
    if (w > 0 && h > 0)
    {
        // Every frame is drawn; the scene under it is painted and uploaded only when the pad changed.
        const auto version = innerPad.getSceneVersion();
        const bool resized = !sceneImage.isValid() || sceneImage.getWidth() != w || sceneImage.getHeight() != h;
        if (resized)
            sceneImage = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

        if (resized || version != uploadedSceneVersion)
        {
            juce::Graphics g (sceneImage);
            innerPad.paintScene (g, (float) w, (float) h);
            uploadedSceneVersion = version;
            upload = true;
        }
    }

    // A renderer whose swaps are not paced is a software one with no time to spare: it copies the CRT
    // pass's last picture while nothing the pass depends on changed.
    const bool reusePicture = frameLimiter.getPacing() == FrameLimiter::Pacing::limited;
    crt.present (
        w > 0 && h > 0 ? sceneImage : juce::Image(), crtInputsFor (colours, geometry, h, 0.0), upload, reusePicture);
}

void OpenGLTexturePad::openGLContextClosing()
{
    crt.release();
    // A new context starts with an empty texture: the next frame draws and uploads the scene again.
    sceneImage = {};
}

#pragma once

#include "gui/visualisers/CrtPostProcess.h"
#include "gui/visualisers/FrameLimiter.h"
#include "gui/visualisers/FrameScheduler.h"
#include "gui/visualisers/OpenGLViewAttachment.h"
#include "gui/visualisers/PerlinTexturePad.h"
#include "gui/visualisers/ViewColours.h"
#include "gui/visualisers/ViewExposure.h"

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <functional>

// The terrain pad through the CRT shader: an inner PerlinTexturePad (never shown itself) paints into
// a scene image on the render thread every display frame, and the shader presents it. Mouse
// positions are corrected for the shader's pincushion so that probes stay under the pointer.
// Rendering continuously never means more frames than the display shows: where the driver does not
// pace its swaps the frames are requested at most 60 times a second, and a pad nobody can see draws
// none (FrameScheduler).
class OpenGLTexturePad : public juce::Component, public juce::OpenGLRenderer
{
public:
    OpenGLTexturePad();
    ~OpenGLTexturePad() override;

    std::function<void (int, juce::Point<float>)> onProbeMoved;
    std::function<void (int)> onProbeSelected;

    // The pad that holds the terrain and the probes; the owner generates textures and writes probe
    // positions through it.
    PerlinTexturePad& getInnerPad() noexcept { return innerPad; }
    const juce::OpenGLContext& getOpenGLContext() const noexcept { return openGLContext; }
    // How many frames the render thread has drawn: whether, and how often, the pad renders.
    int getFramesDrawn() const noexcept { return framesDrawn.load (std::memory_order_relaxed); }
    // Message thread: where the pad's frames come from now.
    FrameScheduler::Mode getFrameSource() const noexcept { return frameScheduler.getMode(); }

    // Where a pointer position lands on the undistorted picture.
    static juce::Point<float> correctForPincushion (juce::Point<float> position, float width, float height) noexcept;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

private:
    void lookAndFeelChanged() override;
    void colourChanged() override;
    void moved() override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;
    juce::MouseEvent corrected (const juce::MouseEvent& event) const;
    void drawFrame();

    PerlinTexturePad innerPad;
    ViewColourSnapshot colours;
    ViewGeometry geometry;

    juce::OpenGLContext openGLContext;
    CrtPostProcess crt { "OpenGLTexturePad", true };
    juce::Image sceneImage; // render thread only
    std::uint32_t uploadedSceneVersion = 0; // render thread only
    FrameLimiter frameLimiter; // render thread only
    std::uint32_t previousRun = 0; // render thread only
    double drawingTotalAtFrameEndMs = 0.0; // render thread only
    std::atomic<int> framesDrawn { 0 };
    FrameScheduler frameScheduler { openGLContext };
    // Answers at once, so a pad first shown where nobody sees it never starts rendering.
    ViewExposure exposure { *this, [this] (bool exposed) { frameScheduler.setExposed (exposed); } };
    // Last: it attaches the context once everything the renderer uses exists. Repainting is the
    // scheduler's to start; the pad paints no components.
    OpenGLViewAttachment contextAttachment { openGLContext, *this, *this, false, false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLTexturePad)
};

#pragma once

#include "gui/panels/StaggeredTimer.h"
#include "gui/visualisers/CrtPostProcess.h"
#include "gui/visualisers/FramePacer.h"
#include "gui/visualisers/FrameRingReader.h"
#include "gui/visualisers/OpenGLViewAttachment.h"
#include "gui/visualisers/ViewColours.h"

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <optional>

struct SharedDataObject;

// The Lissajous modulator's display through the CRT shader: its equations as text, or, after a
// click, the figure as a trail of dots fading from the oldest frame of the display ring to the
// newest. Its panel builds it only while OpenGL is on; built with OpenGL off it attaches nothing
// and paint() draws the same scene without the shader.
class LissajouGraphOpenGL : public juce::Component, public juce::OpenGLRenderer, public StaggeredTimer
{
public:
    explicit LissajouGraphOpenGL (SharedDataObject* data, juce::LookAndFeel* lookAndFeel = nullptr);
    LissajouGraphOpenGL (FrameRingReader frames, juce::LookAndFeel* lookAndFeel = nullptr);
    ~LissajouGraphOpenGL() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void onTimerTick() override;

    bool isShowingFigure() const noexcept { return showingFigure.load (std::memory_order_relaxed) != 0; }
    bool usesOpenGL() const noexcept { return openGLEnabled; }
    const juce::OpenGLContext& getOpenGLContext() const noexcept { return openGLContext; }
    double getFrameBudgetMs() const noexcept { return pacer.getBudgetMs(); }

    // The figure's dot colour: the graph colour lightened towards white.
    static juce::Colour dotColourFor (juce::Colour graphColour) noexcept;
    // Alpha byte of dot i of n for a weight and the alpha setting.
    static juce::uint8 dotAlpha (int i, int n, float weight, float alphaSetting) noexcept;

private:
    void lookAndFeelChanged() override;
    void colourChanged() override;
    void moved() override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;

    // Everything the scene is drawn from: a frame is asked for only when it differs from the one
    // last asked for.
    struct SceneInputs
    {
        std::uint64_t framesWritten = 0;
        bool figure = false;
        int arraySize = 0;
        float alpha = 0.0f;
        juce::uint32 graph = 0, background = 0, track = 0;
        int width = 0, height = 0;

        bool operator== (const SceneInputs&) const = default;
    };
    SceneInputs currentSceneInputs() const;

    void drawScene (juce::Graphics& g, int width, int height);
    void drawEquations (juce::Graphics& g, int width, int height);
    void drawFigure (juce::Graphics& g, int width, int height);

    FrameRingReader frames;
    juce::WeakReference<juce::LookAndFeel> lookAndFeel;
    std::atomic<int> showingFigure { 0 };
    FramePacer pacer;
    std::optional<SceneInputs> requestedScene;
    const bool openGLEnabled;
    ViewColourSnapshot colours;
    ViewGeometry geometry;
    const double startTimeSeconds;

    juce::OpenGLContext openGLContext;
    CrtPostProcess crt { "LissajouGraphOpenGL", true };
    juce::Image sceneImage; // render thread only
    // Only with OpenGL on; last, so the context is detached before what the renderer uses goes.
    std::optional<OpenGLViewAttachment> contextAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LissajouGraphOpenGL)
};

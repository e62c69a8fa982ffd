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
#include <vector>

struct SharedDataObject;

// The main oscillator's display: its four state components from the display frame ring, in one of
// seven modes that clicks cycle: four scatter plots (0-3), the four at quarter size (4), a
// four-trace pseudo-oscilloscope (5) and a caption sized by the oscillator's level (6). With OpenGL
// on, the scene is drawn into an image on the render thread and shown through the CRT shader;
// otherwise paint() draws the same scene.
class ChaosGraph : public juce::Component, public juce::OpenGLRenderer, public StaggeredTimer
{
public:
    static constexpr int numModes = 7;
    static constexpr int captionMode = 6;

    explicit ChaosGraph (SharedDataObject* data, juce::LookAndFeel* lookAndFeel = nullptr);
    ChaosGraph (FrameRingReader frames, std::atomic<float>* level, juce::LookAndFeel* lookAndFeel = nullptr);
    ~ChaosGraph() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void onTimerTick() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void setModalOpen (bool open);

    void plotXY (juce::Graphics& g, juce::Colour colour);
    void PlotQuadrantGraph (juce::Graphics& g, juce::Colour colour);
    void plot (juce::Graphics& g, juce::Colour colour);

    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }
    bool isModalOpen() const noexcept { return modalOpen.load (std::memory_order_relaxed); }
    bool usesOpenGL() const noexcept { return openGLEnabled; }
    const juce::OpenGLContext& getOpenGLContext() const noexcept { return openGLContext; }
    double getFrameBudgetMs() const noexcept { return pacer.getBudgetMs(); }
    // How many frames the graph has asked for (ticks, resizes, closing a modal).
    int getFrameRequestCount() const noexcept { return frameRequests.load (std::memory_order_relaxed); }

    // The caption's font height for an oscillator level.
    static float captionHeightForLevel (float level) noexcept;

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
        int mode = 0;
        float level = 0.0f;
        int arraySize = 0, oscilloscopePoints = 0;
        float alpha = 0.0f;
        juce::uint32 graph = 0, background = 0, xAxis = 0;
        int width = 0, height = 0;

        bool operator== (const SceneInputs&) const = default;
    };
    SceneInputs currentSceneInputs() const;

    void drawScene (juce::Graphics& g, int width, int height);
    void drawCaption (juce::Graphics& g, int width, int height, juce::Colour colour);
    void requestFrame();
    void captureGeometry();
    juce::Colour dotColour() const;

    FrameRingReader frames;
    std::atomic<float>* level = nullptr;
    juce::WeakReference<juce::LookAndFeel> lookAndFeel;
    std::atomic<int> mode { captionMode };
    FramePacer pacer;
    juce::String caption;
    juce::String captionTypeface;
    std::vector<juce::Rectangle<float>> points;

    const bool openGLEnabled;
    std::atomic<bool> modalOpen { false };
    std::atomic<int> frameRequests { 0 };
    std::optional<SceneInputs> requestedScene;
    ViewColourSnapshot colours;
    ViewGeometry geometry;

    // Render-thread side: created, drawn into and freed only there.
    juce::OpenGLContext openGLContext;
    CrtPostProcess crt { "ChaosGraph", false };
    juce::Image sceneImage;
    double startTimeSeconds = 0.0;
    // Only with OpenGL on; last, so the context is detached before what the renderer uses goes.
    std::optional<OpenGLViewAttachment> contextAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChaosGraph)
};

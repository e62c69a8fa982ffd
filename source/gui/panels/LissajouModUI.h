#pragma once

#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"
#include "gui/visualisers/FrameRingReader.h"

#include <JuceHeader.h>

#include <cstdint>

#include <memory>

class LissajouGraphOpenGL;
struct SharedDataObject;

// The software Lissajous view, used when OpenGL is off: the equations until clicked, then the figure
// traced by the newest display frames, oldest the faintest.
class LissajouGraph : public juce::Component, public juce::Timer
{
public:
    explicit LissajouGraph (SharedDataObject* sharedData);
    ~LissajouGraph() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback() override;

    int showFigure = 0; // 0 shows the equations, 1 the figure
    juce::TextEditor equationEditor;

private:
    FrameRingReader frames;
    double averageRepaintCost = 0.0;
    double lastTickTime = 0.0;
    std::uint64_t paintedFrames = 0; // how many frames the ring had been given at the last repaint
    double frameInterval = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LissajouGraph)
};

// The panel of the Lissajous modulator that drives the VPS oscillator's vector: frequency, ratio,
// phase and tracking knobs, the LFO and retrigger toggles and a live view of the figure. While a modal
// view covers the editor the live view gives way to a still image of itself.
class LissajouModUI : public juce::Component, public juce::Button::Listener, public IGUIModule
{
public:
    LissajouModUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~LissajouModUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    static void lissajouMenuCallback (int result, LissajouModUI* panel);

    void buttonStateChanged (juce::Button* button) override;
    void buttonClicked (juce::Button*) override {}

    std::vector<juce::Rectangle<float>> getNoGoZones() const override;
    void setModalOpen (bool open);

    bool isModalOpen() const noexcept { return modalOpen; }
    const juce::Image& getSnapshotImage() const noexcept { return snapshotImage; }
    juce::Component* getLiveView() const noexcept { return lissajouView.get(); }
    juce::Component* getStillImageComponent() const noexcept { return staticImageComponent.get(); }
    LissajouGraph* getSoftwareGraph() const noexcept { return softwareGraph; }
    LissajouGraphOpenGL* getOpenGLGraph() const noexcept { return openGLGraph; }

    MyRotarySlider freqKnob, ratioKnob, phaseKnob, trackingKnob;
    LockableToggleButton lfoToggle, retrigToggle;
    juce::Label titleLabel;

private:
    void updateFrequencySuffix (bool lfoOn);
    void showStaticImage();

    bool modalOpen = false;
    juce::Image snapshotImage;
    std::unique_ptr<juce::Component> staticImageComponent;
    std::unique_ptr<juce::Component> lissajouView;
    LissajouGraph* softwareGraph = nullptr;
    LissajouGraphOpenGL* openGLGraph = nullptr;

    std::unique_ptr<juce::SliderParameterAttachment> freqAttachment, ratioAttachment, phaseAttachment,
        trackingAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> lfoAttachment, retrigAttachment;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LissajouModUI)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LissajouModUI)
};

#pragma once

#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"
#include "gui/panels/StaggeredTimer.h"
#include "gui/visualisers/XyPad.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <memory>

class OpenGLTexturePad;
class PerlinTexturePad;
struct SharedDataObject;

// The noise-field modulator's panel: the focused voice's terrain with its four draggable probes, the
// drift, scale, octave and contrast controls, and per probe a gain knob and a bipolar switch.
//
// Threads: everything runs on the message thread except parameterChanged, which the host may call
// from its automation or audio thread; it only stores the probe's position and posts the move.
class PIM2GUI : public juce::Component,
                public IGUIModule,
                public StaggeredTimer,
                public juce::AudioProcessorValueTreeState::Listener,
                private juce::AsyncUpdater
{
public:
    static constexpr int numProbes = 4;

    PIM2GUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* sharedData);
    ~PIM2GUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    void randomizeAllParameters() override;
    std::vector<juce::Rectangle<float>> getNoGoZones() const override;
    void onTimerTick() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Writes a dragged probe's normalised position to its two position parameters.
    void onProbePositionChanged (int probe, juce::Point<float> position);
    void showPopupMenuCustom();
    void handleMenuResult (int itemId);
    // While a modal view covers the editor the terrain gives way to a still placeholder.
    void setModalOpen (bool open);
    void showStaticImage();

    // The pad that holds the probes: the software pad, or the one inside the OpenGL pad.
    PerlinTexturePad& getProbePad() const noexcept { return *probePad; }
    juce::Component& getTerrainView() const noexcept { return *terrainView; }
    OpenGLTexturePad* getOpenGLPad() const noexcept { return openGLPad; }
    juce::Component* getStaticImageComponent() const noexcept { return staticImageComponent.get(); }
    bool isModalOpen() const noexcept { return modalOpen; }
    juce::Rectangle<int> getProbeRowArea (int probe) const { return probeRowAreas[(size_t) probe]; }
    // How many terrains the panel has asked for.
    int getTextureRequestCount() const noexcept { return textureRequests; }

    juce::Label titleLabel;
    MyRotarySlider speedKnob, scaleKnob;
    XyPad directionPad;
    MyRotarySlider octavesKnob, contrastKnob;
    std::array<MyRotarySlider, numProbes> gainKnobs;
    std::array<LockableToggleButton, numProbes> bipolarToggles { LockableToggleButton ("Bipolar", 4, {}),
                                                                 LockableToggleButton ("Bipolar", 4, {}),
                                                                 LockableToggleButton ("Bipolar", 4, {}),
                                                                 LockableToggleButton ("Bipolar", 4, {}) };
    std::array<juce::Label, numProbes> probeLabels;

private:
    static const juce::String& positionParameterID (int probe, bool yAxis);
    void handleAsyncUpdate() override;
    void applyPendingProbeMoves();
    void setUpTerrainView();
    void setUpBipolarToggle (LockableToggleButton& toggle,
                             std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                             const juce::String& parameterID);
    void sendReseedPulse();
    juce::Point<float> probePositionFromParameters (int probe) const;

    SharedDataObject* sharedData = nullptr;
    juce::AudioProcessorValueTreeState& parameters;
    std::unique_ptr<juce::Component> terrainView;
    OpenGLTexturePad* openGLPad = nullptr;
    PerlinTexturePad* softwarePad = nullptr;
    PerlinTexturePad* probePad = nullptr;

    std::unique_ptr<juce::SliderParameterAttachment> speedAttachment, scaleAttachment, octavesAttachment,
        contrastAttachment;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, numProbes> gainAttachments;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, numProbes> bipolarAttachments;

    std::array<juce::Rectangle<int>, numProbes> probeRowAreas;
    bool modalOpen = false;
    juce::Image placeholderImage;
    std::unique_ptr<juce::Component> staticImageComponent;

    // Probe moves heard from parameter changes, waiting for the message thread: one bit per probe.
    std::atomic<unsigned int> pendingProbeMoves { 0 };
    std::array<std::atomic<float>, numProbes * 2> pendingPositions {};
    int textureRequests = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PIM2GUI)
};

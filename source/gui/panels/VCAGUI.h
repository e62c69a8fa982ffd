#pragma once

#include "gui/controls/MyRotarySlider.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <array>
#include <memory>

struct SharedDataObject;

// The voice amplifier's panel: offset, velocity amount, envelope amount and curve, and the
// envelope's attack, decay, sustain and release.
class VCAGUI : public juce::Component, public IGUIModule
{
public:
    static constexpr int numKnobs = 8;

    VCAGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* sharedData);
    ~VCAGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    SharedDataObject* sharedData = nullptr;
    MyRotarySlider offsetKnob, velocityKnob, envAmountKnob, curveKnob, attackKnob, decayKnob, sustainKnob, releaseKnob;
    juce::Label titleLabel;

private:
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, numKnobs> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VCAGUI)
};

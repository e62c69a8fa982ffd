/*
 * Declares the noise oscillator panel, a component and IGUIModule whose level knob and title are
 * public members laid out by the .cpp, with the knob's attachment and the oscillator type
 * parameter kept private.
 */
#pragma once

#include "gui/controls/MyRotarySlider.h"
#include "gui/panels/IGUIModule.h"
#include "gui/panels/ModuleMenu.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The noise oscillator's panel: its level knob under the title.
class NoiseOscUI : public juce::Component, public IGUIModule
{
public:
    NoiseOscUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~NoiseOscUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    // One per panel class, shared by every instance.
    static ModuleMenu::PressDebounce& pressDebounce();

    // Not owned and may be null; it is passed on as is to the knob setup and
    // PanelSetup::undoManagerOf.
    SharedDataObject* sharedData = nullptr;
    MyRotarySlider levelKnob;
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::SliderParameterAttachment> levelAttachment;
    // Taken from OSC_TYPE in the constructor and read only when the module menu opens.
    juce::RangedAudioParameter* typeParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseOscUI)
};

/*
 * Declares the main oscillator's panel: a component that also takes the IGUIModule role, with
 * public controls and visualisers and private parameter attachments that bind the knobs and boxes
 * to the processor's state.
 */
#pragma once

#include "gui/controls/MyComboBox.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/panels/IGUIModule.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/visualisers/ChaosGraph.h"
#include "gui/visualisers/XyPad.h"

#include <JuceHeader.h>

#include <array>
#include <memory>

struct SharedDataObject;

// The main oscillator's panel: its six rotation axes on three pads, clip, bit-depth, down-sampling and
// frequency knobs, the retrigger and output-pair choices, the vertical title and the chaos graph.
class VEKGUI : public juce::Component, public IGUIModule
{
public:
    static constexpr int graphSize = 360;

    VEKGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~VEKGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    // Static, so whatever it returns belongs to the class rather than to any one panel.
    static ModuleMenu::PressDebounce& pressDebounce();

    SharedDataObject* sharedData = nullptr;
    ChaosGraph chaosGraph;
    MyComboBox retrigCombo, bucketCombo;
    std::array<XyPad, 3> pads;
    MyRotarySlider clipKnob, bitDepthKnob, freqKnob, downsampleKnob;
    juce::Label retrigCaption, bucketCaption;
    juce::TextEditor titleLabel;

private:
    void applyTitleColour();

    // Declared after the controls, so these attachments are destroyed before the knobs and boxes
    // they bind, whatever the destructor body does.
    std::unique_ptr<juce::SliderParameterAttachment> clipAttachment, bitDepthAttachment, freqAttachment,
        downsampleAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> retrigAttachment, bucketAttachment;
    // Not owned; it points into the processor's parameter state.
    juce::RangedAudioParameter* typeParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKGUI)
};

#pragma once

#include "gui/controls/MyComboBox.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The MPE input source's panel, with the voice settings that sit beside it: the MPE envelope, the
// smoothing of the expression inputs, voice stealing, portamento and the octave switch.
class MPEInputGUI : public juce::Component, public IGUIModule
{
public:
    MPEInputGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* sharedData);
    ~MPEInputGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    SharedDataObject* sharedData = nullptr;
    MyRotarySlider attackKnob, releaseKnob, pressureSmoothKnob, bendSmoothKnob, slideSmoothKnob, modWheelSmoothKnob;
    MyComboBox stealingCombo;
    juce::Label stealingCaption;
    MyRotarySlider portamentoKnob, octaveKnob;
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::SliderParameterAttachment> attackAttachment, releaseAttachment, pressureSmoothAttachment,
        bendSmoothAttachment, slideSmoothAttachment, modWheelSmoothAttachment, portamentoAttachment, octaveAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> stealingAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPEInputGUI)
};

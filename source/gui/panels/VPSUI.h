#pragma once

#include "gui/controls/MyComboBox.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/visualisers/XyPad.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The vector-phase-shaping oscillator's panel: the phase-shaping vector and its modulation depths on
// two pads, tuning, spread, mix, size and sub-mode knobs, the retrigger mode and the anti-aliasing toggle.
class VPSUI : public juce::Component, public IGUIModule
{
public:
    VPSUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~VPSUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    // The sub-mode knob's text: the octave offsets of the two sub-oscillators, "{ a ; b }".
    static juce::String subModeText (double value);

    static ModuleMenu::PressDebounce& pressDebounce();

    SharedDataObject* sharedData = nullptr;
    MyComboBox retrigCombo;
    XyPad vectorPad, modulationPad;
    MyRotarySlider freqKnob, spreadKnob, mixKnob, sizeKnob, subModeKnob;
    LockableToggleButton aaToggle;
    juce::Label retrigCaption;
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::ComboBoxParameterAttachment> retrigAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> freqAttachment, spreadAttachment, mixAttachment, sizeAttachment,
        subModeAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> aaAttachment;
    juce::RangedAudioParameter* typeParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPSUI)
};

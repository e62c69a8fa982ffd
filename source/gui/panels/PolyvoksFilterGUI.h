#pragma once

#include "gui/controls/MyComboBox.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The Polyvoks filter's panel: cutoff, resonance, chaos, drive, key tracking and the low-pass or
// band-pass mode. The filter-type parameter does not offer this filter, so the editor never shows the
// panel; it is built with the others all the same and drawn with the ladder panel's look.
class PolyvoksFilterGUI : public juce::Component, public IGUIModule
{
public:
    PolyvoksFilterGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~PolyvoksFilterGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    SharedDataObject* sharedData = nullptr;
    MyRotarySlider cutoffKnob, resonanceKnob, chaosKnob, driveKnob, keyTrackKnob;
    MyComboBox modeCombo;
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::SliderParameterAttachment> cutoffAttachment, resonanceAttachment, chaosAttachment,
        driveAttachment, keyTrackAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> modeAttachment;
    juce::RangedAudioParameter* typeParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolyvoksFilterGUI)
};

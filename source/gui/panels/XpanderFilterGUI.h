#pragma once

#include "gui/controls/MyComboBox.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;
class VEKSingleton;

// The mode box's choice list, with its trailing placeholder: the modes of the shared filter bank (the
// built-in ones, then the user's), or the built-in names when the services hold no bank. The mode
// parameter's choices come from the same bank, so item i of the box is mode i.
juce::StringArray xpanderModeChoices (const VEKSingleton* services);

// The Xpander filter's panel: cutoff, resonance, drive, key tracking, the filter mode, and cutoff and
// resonance offsets for each channel.
class XpanderFilterGUI : public juce::Component, public IGUIModule
{
public:
    XpanderFilterGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~XpanderFilterGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    SharedDataObject* sharedData = nullptr;
    MyRotarySlider cutoffKnob, resonanceKnob, driveKnob, trackingKnob;
    MyRotarySlider leftFreqOffsetKnob, rightFreqOffsetKnob, leftResOffsetKnob, rightResOffsetKnob;
    MyComboBox modeCombo;
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::SliderParameterAttachment> cutoffAttachment, resonanceAttachment, driveAttachment,
        trackingAttachment, leftFreqOffsetAttachment, rightFreqOffsetAttachment, leftResOffsetAttachment,
        rightResOffsetAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> modeAttachment;
    juce::RangedAudioParameter* typeParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XpanderFilterGUI)
};

/*
 * Declares the ladder filter's panel, a component that is also an IGUIModule. Eight rotary knobs,
 * a lockable on/off toggle and a title label are public. The attachments that bind them to the
 * parameter state stay private.
 */
#pragma once

#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The ladder filter's panel: its switch, cutoff, emphasis, drive and key tracking, and the filter's
// own contour envelope.
class LadderGUI : public juce::Component, public IGUIModule
{
public:
    LadderGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~LadderGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    SharedDataObject* sharedData = nullptr;
    MyRotarySlider cutoffKnob, emphasisKnob, driveKnob, trackingKnob;
    MyRotarySlider contourAmountKnob, contourAttackKnob, contourDecayKnob, contourSustainKnob;
    LockableToggleButton activeToggle;
    juce::Label titleLabel;

private:
    // Each attachment ties one control to its parameter for as long as the pointer holds it, and
    // it is destroyed with the panel.
    std::unique_ptr<juce::SliderParameterAttachment> cutoffAttachment, emphasisAttachment, driveAttachment,
        trackingAttachment, contourAmountAttachment, contourAttackAttachment, contourDecayAttachment,
        contourSustainAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> activeAttachment;
    juce::RangedAudioParameter* typeParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LadderGUI)
};

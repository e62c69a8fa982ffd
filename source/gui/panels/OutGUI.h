#pragma once

#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The output stage's panel: drive, balance, the soft-clip switch and the main level. The level takes
// no modulation, and randomising leaves drive and level alone so that it never makes the output louder.
class OutGUI : public juce::Component, public IGUIModule
{
public:
    OutGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* sharedData);
    ~OutGUI() override;

    void randomizeAllParameters() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    SharedDataObject* sharedData = nullptr;
    GainSlider driveKnob;
    MyRotarySlider balanceKnob;
    GainSlider levelKnob;
    LockableToggleButton softClipToggle { "Soft Clip", 10, {} };
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::SliderParameterAttachment> driveAttachment, balanceAttachment, levelAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> softClipAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutGUI)
};

#pragma once

#include "gui/controls/GenericSyncDrawer.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/SyncButton.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The panel of one morphing LFO: seven knobs, the "Bipolar" switch and a SYNC button that opens the LFO's
// tempo-sync drawer. The title's menu also restarts the LFO. Edits made here are undoable.
class LFOGUI : public juce::Component, public juce::Button::Listener, public IGUIModule
{
public:
    enum LFOType : int
    {
        LFO1 = 0,
        LFO2 = 1
    };

    enum MenuItems
    {
        randomizeItem = 1,
        lockItem = 2,
        unlockItem = 3,
        retriggerItem = 4
    };

    LFOGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* sharedData, LFOType lfoType);
    ~LFOGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;

    void randomizeAllParameters() override;
    void setAllParametersLocked (bool locked) override;
    bool areAllParametersLocked() const override;
    bool areAnyParametersLocked() const override;
    IParameterControl* getParameterControl (const juce::String& parameterID) const override;
    std::vector<IParameterControl*> getAllParameterControls() override;
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override;

    void showPopupMenuCustom();
    static void lfoMenuCallback (int result, LFOGUI* panel);

    // The parameter identifier of this panel's LFO for a suffix ("RATE" gives "LFO2_RATE").
    juce::String idFor (const juce::String& suffix) const;

    SharedDataObject* sharedData = nullptr;
    LFOType lfoType;
    juce::AudioProcessorValueTreeState* parameters = nullptr;

    MyRotarySlider rateSlider, depthSlider, morphSlider, symmetrySlider, spicesSlider, phaseSlider, depth2Slider;
    LockableToggleButton bipolarButton { "Bipolar", 4, "Bipolar" };
    juce::Label titleLabel;
    SyncButton syncButton { "SYNC" };
    std::unique_ptr<GenericSyncDrawer> syncDrawer;

    // Declared after the controls, so they let go of them first.
    std::unique_ptr<juce::SliderParameterAttachment> rateAttachment, depthAttachment, morphAttachment,
        symmetryAttachment, spicesAttachment, phaseAttachment, depth2Attachment;
    std::unique_ptr<juce::ButtonParameterAttachment> bipolarAttachment;

private:
    std::vector<IParameterControl*> drawerControls() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOGUI)
};

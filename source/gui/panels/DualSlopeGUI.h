#pragma once

#include "gui/controls/GenericSyncDrawer.h"
#include "gui/controls/SyncButton.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/lookandfeel/SVGEngraver.h"
#include "gui/panels/EnvelopeGroup.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The panel of the dual-slope modulator, drawn as a signal flow: the two slopes' envelope groups, each in
// an outline, feed the "Quad" switch between them, which feeds the quadrature diagram below it. Each slope
// has a SYNC button that opens its tempo-sync drawer; the title's menu retriggers one or both slopes.
class DualSlopeGUI : public juce::Component, public IGUIModule
{
public:
    enum MenuItems
    {
        randomizeItem = 1,
        lockItem = 2,
        unlockItem = 3,
        retrigSlope1Item = 4,
        retrigSlope2Item = 5,
        retrigAllItem = 6
    };

    DualSlopeGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* sharedData);
    ~DualSlopeGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    void randomizeAllParameters() override;
    void setAllParametersLocked (bool locked) override;
    bool areAllParametersLocked() const override;
    bool areAnyParametersLocked() const override;
    IParameterControl* getParameterControl (const juce::String& parameterID) const override;
    std::vector<IParameterControl*> getAllParameterControls() override;
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override;

    // Builds and opens the title's menu; answers are carried out by handleMenuResult.
    void showPopupMenuCustom();
    void handleMenuResult (int result);

    SharedDataObject* sharedData = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;

    juce::Path outline1, outline2;
    float tab1Left = 0.0f, tab1Right = 0.0f, tab2Left = 0.0f, tab2Right = 0.0f;
    float anchor1X = 0.0f, anchor1Y = 0.0f, anchor2X = 0.0f, anchor2Y = 0.0f;
    float diagramTop = 0.0f;

    juce::Label titleLabel;
    std::unique_ptr<EnvelopeGroup> envelopeGroup1, envelopeGroup2;
    LockableToggleButton quadButton { "Quad", 10, "Quad" };
    std::unique_ptr<SVGEngraver> diagram;
    SyncButton syncButton1 { "SYNC" }, syncButton2 { "SYNC" };
    std::unique_ptr<GenericSyncDrawer> syncDrawer1, syncDrawer2;
    bool drawer1Open = false, drawer2Open = false;
    std::unique_ptr<juce::ButtonParameterAttachment> quadAttachment;

private:
    void createSyncDrawers (juce::AudioProcessorValueTreeState& state, juce::LookAndFeel* lookAndFeel);
    void updateCachedPaths();
    void toggleDrawer (int slope);
    void pulseTrigger (const juce::String& parameterID);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualSlopeGUI)
};

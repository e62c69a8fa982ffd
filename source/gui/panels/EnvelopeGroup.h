#pragma once

#include "gui/controls/ControlInterfaces.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// Which envelope a group edits and which way it faces.
struct EnvelopeConfig
{
    enum Alignment : int
    {
        Left = 0,
        Right = 1
    };

    EnvelopeConfig (const juce::String& prefix, const juce::String& title, Alignment alignment);

    juce::String prefix;
    // Carried for the owner; the group does not show it.
    juce::String title;
    Alignment alignment;

    juce::String attackSuffix { "ATTACK" };
    juce::String holdSuffix { "HOLD" };
    juce::String releaseSuffix { "RELEASE" };
    juce::String levelSuffix { "LEVEL" };
    juce::String curveSuffix { "CURVE" };
    juce::String loopSuffix { "LOOP" };
    juce::String modeSuffix { "MODE" };
};

// The seven controls of one dual-slope envelope: attack, hold and release on top; level and curve, then
// loop and mode below, mirrored for a group on the right so that two groups face each other. The group
// paints nothing itself; its owner places it by its margins and treats it as a module of its own for
// randomising and locking.
class EnvelopeGroup : public juce::Component, public Extender, public IGUIModule
{
public:
    EnvelopeGroup (const EnvelopeConfig& config,
                   juce::AudioProcessorValueTreeState& parameters,
                   SharedDataObject* sharedData);
    ~EnvelopeGroup() override;

    void resized() override;
    void paint (juce::Graphics&) override {}
    juce::Component* getComponent() override { return this; }

    const EnvelopeConfig config;

    MyRotarySlider attackSlider, holdSlider, releaseSlider, levelSlider, curveSlider;
    LockableToggleButton loopButton { "Loop", 10, "Loop" };
    LockableToggleButton modeButton { "Hold", 10, "Hold" };

    // Declared after the controls, so they let go of them first.
    std::unique_ptr<juce::SliderParameterAttachment> attackAttachment, holdAttachment, releaseAttachment,
        levelAttachment, curveAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> loopAttachment, modeAttachment;

private:
    void setUpKnob (MyRotarySlider& knob,
                    std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                    const juce::String& suffix,
                    juce::AudioProcessorValueTreeState& parameters,
                    SharedDataObject* sharedData);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeGroup)
};

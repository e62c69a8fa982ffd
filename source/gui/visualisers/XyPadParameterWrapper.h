#pragma once

#include "gui/controls/ControlInterfaces.h"

#include <JuceHeader.h>

#include <vector>

class MyRotarySlider;
class XyPad;

// One axis of an XY pad, offered where the editor expects a single parameter control: the panel's
// randomise and lock actions and the connection overlay. Values, locks and modulation answers come
// from the axis's hidden knob; geometry (avoidance zones, cable slots) comes from the pad, so cables of
// the X parameter attach at the pad's top and bottom edges and those of Y at its sides.
class XyPadParameterWrapper : public IParameterControl, public IModulationVisualizable
{
public:
    XyPadParameterWrapper (MyRotarySlider& axisKnob, XyPad& owningPad, bool isX);
    ~XyPadParameterWrapper() override = default;

    void addHighlightListener (HighlightListener* listener) override { highlightListeners.add (listener); }
    void removeHighlightListener (HighlightListener* listener) override { highlightListeners.remove (listener); }
    juce::String getParameterID() const override;
    LockableRangeAudioParameter* getLockableParameter() const override;
    double getCurrentValue() const override;
    void setCurrentValue (double value, juce::NotificationType notification) override;
    juce::String getValueAsText() const override;
    void randomizeParameter() override;
    void setParameterLocked (bool locked) override;
    bool isParameterLocked() const override;
    // The pad area first, in pad coordinates.
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override;

    ConnectionSlotSet getConnectionSlotSet() const override;
    juce::Component* getComponentForSlots() const override;
    bool isParameterModulated() const override;
    juce::StringArray getActiveModulationSources() const override;
    juce::Colour getModulationDisplayColor() const override;

    void notifyPadAreaEntered() { highlightListeners.notifyEntered (this); }
    void notifyPadAreaExited() { highlightListeners.notifyExited (this); }

    int getNumHighlightListeners() const { return highlightListeners.size(); }
    bool isX() const noexcept { return isXAxis; }

private:
    MyRotarySlider* const knob;
    XyPad* const pad;
    const bool isXAxis;
    HighlightListenerList highlightListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyPadParameterWrapper)
};

#pragma once

#include "gui/controls/ConnectionSlotSet.h"

#include <JuceHeader.h>

#include <vector>

class LockableRangeAudioParameter;

// A control that a module grid can place. The grid gives the component its cell widened by the
// margins on every side; the control draws its content inside its bounds shrunk by the same margins,
// so the content fills the cell while hover effects may spill over its edges.
class Extender
{
public:
    virtual ~Extender() = default;

    // The component the layout places (the control itself for every control of the program).
    virtual juce::Component* getComponent() = 0;

    // The component bounds for a grid cell.
    juce::Rectangle<int> boundsForCell (juce::Rectangle<int> cell) const
    {
        return { cell.getX() - horizontalMargin,
                 cell.getY() - verticalMargin,
                 juce::jmax (0, cell.getWidth() + 2 * horizontalMargin),
                 juce::jmax (0, cell.getHeight() + 2 * verticalMargin) };
    }

    int horizontalMargin = 6;
    int verticalMargin = 6;
};

// A control that edits one parameter: what panels randomise and lock, and what the modulation
// overlay avoids and highlights.
class IParameterControl
{
public:
    // Told when the pointer enters or leaves a control's interactive area.
    class HighlightListener
    {
    public:
        virtual ~HighlightListener() = default;
        virtual void highlightZoneEntered (IParameterControl* control) = 0;
        virtual void highlightZoneExited (IParameterControl* control) = 0;
    };

    virtual ~IParameterControl() = default;

    // Null and a listener already present are ignored.
    virtual void addHighlightListener (HighlightListener* listener) = 0;
    virtual void removeHighlightListener (HighlightListener* listener) = 0;

    // Empty before the control is bound.
    virtual juce::String getParameterID() const = 0;
    // Null before binding or when the parameter cannot be locked.
    virtual LockableRangeAudioParameter* getLockableParameter() const = 0;

    virtual double getCurrentValue() const = 0;
    virtual void setCurrentValue (double value, juce::NotificationType notification) = 0;
    virtual juce::String getValueAsText() const = 0;

    // Draws a new random value unless the parameter is locked.
    virtual void randomizeParameter() = 0;
    virtual void setParameterLocked (bool locked) = 0;
    virtual bool isParameterLocked() const = 0;

    // Areas cables must not cross, in the control's own coordinates (or those of its slot component).
    virtual std::vector<juce::Rectangle<float>> getAvoidanceZones() const = 0;
};

// The highlight listener list every parameter control keeps, so that each control adds and calls
// listeners the same way. Calls tolerate listeners removing themselves meanwhile.
class HighlightListenerList
{
public:
    void add (IParameterControl::HighlightListener* listener)
    {
        if (listener != nullptr)
            listeners.add (listener); // ListenerList::add ignores a listener already present
    }

    void remove (IParameterControl::HighlightListener* listener) { listeners.remove (listener); }

    int size() const { return listeners.size(); }

    void notifyEntered (IParameterControl* control)
    {
        listeners.call ([control] (auto& listener) { listener.highlightZoneEntered (control); });
    }

    void notifyExited (IParameterControl* control)
    {
        listeners.call ([control] (auto& listener) { listener.highlightZoneExited (control); });
    }

private:
    juce::ListenerList<IParameterControl::HighlightListener> listeners;
};

// A control that shows modulation connections.
class IModulationVisualizable
{
public:
    virtual ~IModulationVisualizable() = default;

    // Cable attachment points, in the coordinates of getComponentForSlots().
    virtual ConnectionSlotSet getConnectionSlotSet() const = 0;
    virtual juce::Component* getComponentForSlots() const = 0;
    // A non-zero connection in the focused voice.
    virtual bool isParameterModulated() const = 0;
    // The source output ids connected in voice 0.
    virtual juce::StringArray getActiveModulationSources() const = 0;
    // The colour of the ring shown (or shown last); transparent white before any.
    virtual juce::Colour getModulationDisplayColor() const = 0;
};

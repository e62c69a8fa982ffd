/*
 * Presents one axis of an XY pad as a single parameter control by passing value, lock and
 * modulation queries to that axis's knob. The pad itself supplies geometry: the avoidance zones
 * and the cable slots, given in the pad's own coordinates.
 */
#include "gui/visualisers/XyPadParameterWrapper.h"

#include "gui/controls/MyRotarySlider.h"
#include "gui/visualisers/XyPad.h"

XyPadParameterWrapper::XyPadParameterWrapper (MyRotarySlider& axisKnob, XyPad& owningPad, bool isX)
    : knob (&axisKnob)
    , pad (&owningPad)
    , isXAxis (isX)
{
}

juce::String XyPadParameterWrapper::getParameterID() const { return knob->getParameterID(); }

LockableRangeAudioParameter* XyPadParameterWrapper::getLockableParameter() const
{
    return knob->getLockableParameter();
}

double XyPadParameterWrapper::getCurrentValue() const { return knob->getCurrentValue(); }

void XyPadParameterWrapper::setCurrentValue (double value, juce::NotificationType notification)
{
    knob->setCurrentValue (value, notification);
}

juce::String XyPadParameterWrapper::getValueAsText() const { return knob->getValueAsText(); }

void XyPadParameterWrapper::randomizeParameter() { knob->randomizeParameter(); }

void XyPadParameterWrapper::setParameterLocked (bool locked)
{
    knob->setParameterLocked (locked);
    // The pad's lock icons follow the knobs when the pad paints.
    pad->repaint();
}

bool XyPadParameterWrapper::isParameterLocked() const { return knob->isParameterLocked(); }

std::vector<juce::Rectangle<float>> XyPadParameterWrapper::getAvoidanceZones() const
{
    // The pad area comes first in every case; the knob's zones are added only while it is showing.
    std::vector<juce::Rectangle<float>> zones { pad->getPadArea() };

    // The hidden knob has a place on screen only while the knobs call-out shows it; elsewhere its
    // converted zones would be rectangles of nothing.
    if (knob->isShowing())
        for (const auto& zone : knob->getAvoidanceZones())
            zones.push_back (pad->getLocalArea (knob, zone));

    return zones;
}

ConnectionSlotSet XyPadParameterWrapper::getConnectionSlotSet() const
{
    // Example: a 200 × 100 pad gives an X axis slots at x = 50, 100 and 150 on the top and bottom
    // edges, and a Y axis slots at y = 25, 50 and 75 on the left and right edges.
    const auto w = (float) pad->getWidth();
    const auto h = (float) pad->getHeight();
    ConnectionSlotSet slots;

    for (const auto f : { 0.25f, 0.5f, 0.75f })
    {
        if (isXAxis)
        {
            slots.top.push_back ({ f * w, 0.0f });
            slots.bottom.push_back ({ f * w, h });
        }
        else
        {
            slots.right.push_back ({ w, f * h });
            slots.left.push_back ({ 0.0f, f * h });
        }
    }

    return slots;
}

// The pad is returned because the slot positions are in its coordinates.
juce::Component* XyPadParameterWrapper::getComponentForSlots() const { return pad; }

bool XyPadParameterWrapper::isParameterModulated() const { return knob->isParameterModulated(); }

juce::StringArray XyPadParameterWrapper::getActiveModulationSources() const
{
    return knob->getActiveModulationSources();
}

juce::Colour XyPadParameterWrapper::getModulationDisplayColor() const { return knob->getModulationDisplayColor(); }

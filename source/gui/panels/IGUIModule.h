#pragma once

#include "gui/controls/ControlInterfaces.h"

#include <JuceHeader.h>

#include <vector>

// What the editor shell and the connection overlay ask of every module panel: randomise, lock and
// unlock all of its controls, find a control by parameter identifier, and the areas cables should keep
// off (avoidance zones) or must not cross (no-go zones). A panel lists its controls in
// parameterControls; the defaults below work on that list and any of them may be overridden.
class IGUIModule
{
public:
    IGUIModule() = default;
    virtual ~IGUIModule() = default;

    IGUIModule (const IGUIModule&) = delete;
    IGUIModule& operator= (const IGUIModule&) = delete;

    // Locked controls keep their values.
    virtual void randomizeAllParameters()
    {
        for (auto* control : parameterControls)
            if (!control->isParameterLocked())
                control->randomizeParameter();
    }

    virtual void setAllParametersLocked (bool locked)
    {
        for (auto* control : parameterControls)
            control->setParameterLocked (locked);
    }

    // True for an empty list: a panel with nothing to randomise offers nothing to randomise.
    virtual bool areAllParametersLocked() const
    {
        for (const auto* control : parameterControls)
            if (!control->isParameterLocked())
                return false;
        return true;
    }

    virtual bool areAnyParametersLocked() const
    {
        for (const auto* control : parameterControls)
            if (control->isParameterLocked())
                return true;
        return false;
    }

    virtual IParameterControl* getParameterControl (const juce::String& parameterID) const
    {
        for (auto* control : parameterControls)
            if (control->getParameterID() == parameterID)
                return control;
        return nullptr;
    }

    virtual std::vector<IParameterControl*> getAllParameterControls() { return parameterControls; }

    // Every control's own zones, moved into the panel's coordinates. A control that is neither a
    // component nor shows its slots on one has no place in the panel and is left out.
    virtual std::vector<juce::Rectangle<float>> getAvoidanceZones() const
    {
        std::vector<juce::Rectangle<float>> zones;
        const auto* panel = dynamic_cast<const juce::Component*> (this);

        if (panel == nullptr)
            return zones;

        for (auto* control : parameterControls)
        {
            const auto* component = componentOf (*control);

            if (component == nullptr)
                continue;

            for (const auto& zone : control->getAvoidanceZones())
                zones.push_back (panel->getLocalArea (component, zone));
        }

        return zones;
    }

    virtual std::vector<juce::Rectangle<float>> getNoGoZones() const { return {}; }

    // The panel's controls in listing order; not owned (they are members of the panel).
    std::vector<IParameterControl*> parameterControls;

private:
    static const juce::Component* componentOf (IParameterControl& control)
    {
        if (const auto* component = dynamic_cast<const juce::Component*> (&control))
            return component;

        if (const auto* visualizable = dynamic_cast<const IModulationVisualizable*> (&control))
            return visualizable->getComponentForSlots();

        return nullptr;
    }
};

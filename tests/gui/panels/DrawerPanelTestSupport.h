#pragma once

#include "gui/controls/DrawerHostLayer.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/panels/PanelTestSupport.h"

#include <JuceHeader.h>

namespace paneltest
{
// The editor's top component as far as a panel's drawers care: it holds the layer over the panels.
struct EditorTop : juce::Component
{
    struct Layer : juce::Component, DrawerHostLayer
    {
    };

    EditorTop()
    {
        layer.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (layer);
    }

    void hold (juce::Component& panel, juce::Rectangle<int> bounds)
    {
        setSize (juce::jmax (getWidth(), bounds.getRight()), juce::jmax (getHeight(), bounds.getBottom()));
        addAndMakeVisible (panel, 0);
        panel.setBounds (bounds);
        layer.setBounds (getLocalBounds());
    }

    Layer layer;
};

// Counts the rises of a trigger parameter above one half, as the modulators see them.
struct RiseCounter : juce::AudioProcessorParameter::Listener
{
    explicit RiseCounter (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~RiseCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        if (value > 0.5f && last <= 0.5f)
            ++rises;
        last = value;
    }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    int rises = 0;
    float last = 0.0f;
};

// Presses and releases a mouse button at a point of a window, through the window as the system would.
inline void clickAt (juce::Component& window,
                     juce::Point<int> position,
                     juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;

    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            position.toFloat(),
                            button,
                            juce::MouseInputSource::defaultPressure,
                            0.0f,
                            now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            position.toFloat(),
                            juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure,
                            0.0f,
                            now + 30);
}

inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
} // namespace paneltest

#pragma once

#include "services/platform/PointerPassesThrough.h"

#include <JuceHeader.h>

// A value bubble of the XY pad: a small always-on-top desktop window with a speech-bubble body whose
// arrow points at the pad. It flips to the other side of the pad when the wanted side would leave the
// screen, and never takes a click.
class CustomXyPadPopup : public juce::Component
{
public:
    using Placement = juce::BubbleComponent::BubblePlacement;

    static constexpr float arrowSize = 8.0f;
    static constexpr float gap = 5.0f;

    CustomXyPadPopup();

    // Resizes to the text for the placement in force; nothing when the text is unchanged.
    void setText (const juce::String& newText);
    // Places the bubble next to targetArea on the display that shows most of it.
    void updatePosition();
    juce::Rectangle<int> calculateBoundsForPlacement (Placement placementToUse) const;

    void paint (juce::Graphics& g) override;

    const juce::String& getText() const noexcept { return text; }

    juce::Rectangle<int> targetArea;
    Placement placement = juce::BubbleComponent::above;
    juce::Font font { 13.0f };
    float contentWidth = 160.0f;
    float contentHeight = 28.0f;
    // A press on the bubble is meant for the control it covers: the owner tells how to hide the bubble.
    platform::PointerPassesThrough pointerPassesThrough { *this };

private:
    juce::String text;
    juce::DropShadowEffect shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomXyPadPopup)
};

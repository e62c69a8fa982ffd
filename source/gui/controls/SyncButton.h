#pragma once

#include <JuceHeader.h>

// The small "SYNC" button of a tempo-synced modulator panel. It opens the panel's sync drawer and shows,
// by its colour, whether any sync mode is on. It does not toggle when clicked.
class SyncButton : public juce::TextButton
{
public:
    explicit SyncButton (const juce::String& name);

    // Repaints when the state changes.
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool active = false;
    bool useCustomColours = false;
    juce::Colour activeNormalColour, activeHighlightedColour, activePressedColour;
    juce::Colour inactiveNormalColour, inactiveHighlightedColour, inactivePressedColour;

private:
    juce::Colour stateColour (bool highlighted, bool down) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncButton)
};

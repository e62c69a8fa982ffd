#pragma once

#include <JuceHeader.h>

#include <vector>

// Where the modulation facade finds the colours of a source's outputs. Colours are the editor's
// business (they come from its themes), so the editor side implements this and hands it to the facade;
// the facade only asks for colours and recolours its source list when the provider announces a change.
// Message thread only.
class SourceColourProvider
{
public:
    virtual ~SourceColourProvider() = default;

    // The colours of the outputs of the source with this base id ("MLFO1"), output 0 first. The facade
    // takes output j's colour at position j modulo the list's size; an empty list leaves the colour the
    // source was registered with.
    virtual std::vector<juce::Colour> getColoursForSource (const juce::String& baseId) const = 0;

    // Sends a change message whenever the colours may have changed (a theme change). Must outlive every
    // facade that listens to it.
    virtual juce::ChangeBroadcaster& getColourChangeBroadcaster() = 0;
};

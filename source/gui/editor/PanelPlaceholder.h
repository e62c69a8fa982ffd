#pragma once

#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

// Stands in a cell of the editor whose panel is not built yet: paints the module background of the
// look-and-feel it is given and the cell's name, so the window's layout can be seen and tested before
// every panel exists. Takes no mouse clicks; as a module it has no controls.
class PanelPlaceholder : public juce::Component, public IGUIModule
{
public:
    PanelPlaceholder (const juce::String& cellName, juce::LookAndFeel* lookAndFeel);
    ~PanelPlaceholder() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelPlaceholder)
};

/*
 * Paints a placeholder cell: the module background, then the cell's name centred in 14-point type
 * at 60 % of the annotation colour's alpha. Neither it nor its children take mouse clicks.
 */
#include "gui/editor/PanelPlaceholder.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"

PanelPlaceholder::PanelPlaceholder (const juce::String& cellName, juce::LookAndFeel* lookAndFeel)
    : juce::Component (cellName)
{
    setLookAndFeel (lookAndFeel);
    setInterceptsMouseClicks (false, false);
}

PanelPlaceholder::~PanelPlaceholder() { setLookAndFeel (nullptr); }

void PanelPlaceholder::paint (juce::Graphics& g)
{
    BackgroundPaint (g, *this);

    g.setColour (findColour (CustomLookAndFeel::panelAnnotationColour).withMultipliedAlpha (0.6f));
    g.setFont (juce::Font (14.0f));
    g.drawText (getName(), getLocalBounds().reduced (4), juce::Justification::centred, true);
}

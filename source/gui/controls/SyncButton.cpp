/*
 * Draws the sync button: a rounded fill that darkens when pressed and brightens when hovered, an
 * outline whose colour shows whether sync is active, and the centred caption. Clicking does not
 * toggle the button's own state, and setActive repaints only when the state actually changes.
 */
#include "gui/controls/SyncButton.h"

namespace
{
constexpr float cornerSize = 4.0f;
constexpr float outlineWidth = 1.5f;
constexpr float textHeight = 10.0f;
} // namespace

SyncButton::SyncButton (const juce::String& name)
    : juce::TextButton (name)
{
    setClickingTogglesState (false);
}

void SyncButton::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;

    active = shouldBeActive;
    repaint();
}

juce::Colour SyncButton::stateColour (bool highlighted, bool down) const
{
    // With useCustomColours set, the six colour fields give the outline directly. Otherwise it
    // comes from the theme: the button-on colour when active or a brightened background when not,
    // darkened by 0.2 when down or brightened by 0.1 when hovered.
    if (useCustomColours)
    {
        if (active)
            return down ? activePressedColour : highlighted ? activeHighlightedColour : activeNormalColour;

        return down ? inactivePressedColour : highlighted ? inactiveHighlightedColour : inactiveNormalColour;
    }

    const auto base = active ? findColour (juce::TextButton::buttonOnColourId)
                             : findColour (juce::ResizableWindow::backgroundColourId).brighter (0.7f);

    return down ? base.darker (0.2f) : highlighted ? base.brighter (0.1f) : base;
}

void SyncButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto fill = findColour (juce::ResizableWindow::backgroundColourId).darker (0.15f);

    if (down)
        fill = fill.darker (0.2f);
    else if (highlighted)
        fill = fill.brighter (0.1f);

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, cornerSize);

    const auto state = stateColour (highlighted, down);
    g.setColour (state);
    // Insetting by half the 1.5-pixel outline keeps the whole stroke inside the bounds rather than
    // clipped at the edges.
    g.drawRoundedRectangle (outlineWidth * 0.5f,
                            outlineWidth * 0.5f,
                            juce::jmax (bounds.getWidth() - outlineWidth, 0.0f),
                            juce::jmax (bounds.getHeight() - outlineWidth, 0.0f),
                            cornerSize,
                            outlineWidth);

    // The theme's button font, at the button's own small size.
    g.setFont (getLookAndFeel().getTextButtonFont (*this, getHeight()).withHeight (textHeight));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

/*
 * Paints the top-bar icon button and tracks its hover and press state. The mouse callbacks set the
 * two flags and repaint, paint picks the fill from them, and every resize lays out the icon child
 * inset by iconInset.
 */
#include "gui/controls/SVGIconButton.h"

void SVGIconButton::setIcon (std::unique_ptr<juce::Component> newIcon)
{
    // Assigning the new icon destroys the previous one.
    icon = std::move (newIcon);

    if (icon != nullptr)
        addAndMakeVisible (*icon);

    resized();
}

void SVGIconButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SVGIconButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    pressed = false;
    repaint();
}

void SVGIconButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();

    // onClick fires on the press, so the action happens before any release.
    if (onClick)
        onClick();
}

void SVGIconButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void SVGIconButton::paint (juce::Graphics& g)
{
    g.setColour (pressed ? pressedColour : hovered ? hoverColour : normalColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void SVGIconButton::paintOverChildren (juce::Graphics& g)
{
    g.setColour (outlineColour);
    g.drawRoundedRectangle (
        0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0), 5.0f, 1.0f);
}

void SVGIconButton::resized()
{
    if (icon != nullptr)
        icon->setBounds (iconInset,
                         iconInset,
                         juce::jmax (getWidth() - 2 * iconInset, 0),
                         juce::jmax (getHeight() - 2 * iconInset, 0));
}

/*
 * Sizes, places and paints the XY pad's value bubble. setText measures the text's lines and sets
 * the component size for the current placement. updatePosition picks the display showing most of
 * targetArea, flips between above and below when the bubble would leave it, then clamps the bounds
 * inside it. paint builds a speech-bubble path whose arrow points toward the pad from the side the
 * placement names.
 */
#include "gui/visualisers/CustomXyPadPopup.h"

#include <cmath>

CustomXyPadPopup::CustomXyPadPopup()
{
    setAlwaysOnTop (true);
    setOpaque (false);
    // Not opaque because the area around the rounded body and arrow stays transparent.
    setInterceptsMouseClicks (false, false);
    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 5, { 0, 2 }));
    setComponentEffect (&shadow);
}

void CustomXyPadPopup::getOutOfTheWay()
{
    // The owner's callback decides how to hide the bubble; without one it simply becomes
    // invisible.
    if (onPressedThrough != nullptr)
        onPressedThrough();
    else
        setVisible (false);
}

void CustomXyPadPopup::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    font = juce::Font (13.0f, juce::Font::plain);

    juce::StringArray lines;
    lines.addTokens (text, "\n", {});

    float widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line));

    // For example, two lines with the widest 70.2 pixels and a font height of 15 give a content
    // size of 87 × 40. For above or below, the component becomes 103 × 64.
    contentWidth = std::ceil (widest) + 16.0f;
    contentHeight = (float) (lines.size() * (int) font.getHeight()) + 10.0f;

    const auto vertical = placement == juce::BubbleComponent::above || placement == juce::BubbleComponent::below;
    const auto width = vertical ? contentWidth + 16.0f : contentWidth + 16.0f + arrowSize;
    const auto height = vertical ? contentHeight + 16.0f + arrowSize : contentHeight + 16.0f;
    setSize (juce::roundToInt (width), juce::roundToInt (height));
    repaint();
}

// Above and below centre the bubble horizontally on the target, gap pixels away. Right centres it
// vertically. Any other placement, left included, gets the below bounds.
juce::Rectangle<int> CustomXyPadPopup::calculateBoundsForPlacement (Placement placementToUse) const
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto t = targetArea;

    if (placementToUse == juce::BubbleComponent::above)
        return { t.getX() + t.getWidth() / 2 - w / 2, (int) ((float) (t.getY() - h) - gap), w, h };
    if (placementToUse == juce::BubbleComponent::right)
        return { (int) ((float) t.getRight() + gap), t.getY() + t.getHeight() / 2 - h / 2, w, h };
    return { t.getX() + t.getWidth() / 2 - w / 2, (int) ((float) t.getBottom() + gap), w, h };
}

void CustomXyPadPopup::updatePosition()
{
    if (targetArea.getWidth() < 1 || targetArea.getHeight() < 1)
        return;

    const juce::Displays::Display* best = nullptr;
    int bestOverlap = -1;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto overlap = display.userArea.getIntersection (targetArea);
        // Using >= lets a later display win ties, and a target off every display still picks one,
        // since an overlap of 0 beats -1.
        if (const auto size = overlap.getWidth() * overlap.getHeight(); size >= bestOverlap)
        {
            bestOverlap = size;
            best = &display;
        }
    }

    if (best == nullptr)
        return;

    const auto screen = best->userArea;
    auto bounds = calculateBoundsForPlacement (placement);

    if (!screen.contains (bounds))
    {
        // Below turns into above and every other placement into below's opposite, above. The new
        // side is not checked again, so the clamp below keeps the bubble on screen.
        const auto flipped =
            placement == juce::BubbleComponent::above ? juce::BubbleComponent::below : juce::BubbleComponent::above;
        if (flipped != placement)
        {
            placement = flipped;
            repaint();
        }
        bounds = calculateBoundsForPlacement (placement);
    }

    // The size is capped to the screen, then the origin is limited so the whole bubble lies inside
    // it.
    const auto width = juce::jmin (bounds.getWidth(), screen.getWidth());
    const auto height = juce::jmin (bounds.getHeight(), screen.getHeight());
    const auto x = juce::jlimit (screen.getX(), screen.getRight() - width, bounds.getX());
    const auto y = juce::jlimit (screen.getY(), screen.getBottom() - height, bounds.getY());
    setBounds (x, y, width, height);
}

void CustomXyPadPopup::paint (juce::Graphics& g)
{
    const auto w = juce::jmax ((float) getWidth() - 12.0f, 0.0f);
    const auto h = juce::jmax ((float) getHeight() - 12.0f, 0.0f);

    juce::Rectangle<float> body { 6.0f, 6.0f, w, contentHeight };
    juce::Point<float> tip { 6.0f + w / 2.0f, h + 5.0f };
    float arrowBase = 10.0f;

    // The defaults above place the body at the top with the tip below it. Below moves the body
    // down by arrowSize and puts the tip at the top. Right shifts the body right and centres it
    // vertically. Left keeps the above layout.
    if (placement == juce::BubbleComponent::above)
    {
        arrowBase = juce::jmin (0.3f * contentWidth, 10.0f);
    }
    else if (placement == juce::BubbleComponent::below)
    {
        body = { 6.0f, arrowSize, w, contentHeight };
        tip = { 6.0f + w / 2.0f, 1.0f };
        arrowBase = juce::jmin (0.3f * contentWidth, 10.0f);
    }
    else if (placement == juce::BubbleComponent::right)
    {
        body = { arrowSize + 6.0f, 6.0f + h / 2.0f - contentHeight / 2.0f, contentWidth, contentHeight };
        tip = { 9.0f, 6.0f + h / 2.0f };
        arrowBase = juce::jmin (0.4f * contentHeight, 8.0f);
    }

    juce::Path bubble;
    bubble.addBubble (body, { 6.0f, 6.0f, w, h }, tip, 5.0f, arrowBase);

    auto& laf = getLookAndFeel();
    g.setColour (laf.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (bubble);
    g.setColour (laf.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (bubble, juce::PathStrokeType (1.0f));

    g.setColour (laf.findColour (juce::Label::textColourId));
    g.setFont (font);
    const auto textArea = body.reduced (4.0f);
    g.drawText (text,
                textArea.withSize (juce::jmax (textArea.getWidth(), 0.0f), juce::jmax (textArea.getHeight(), 0.0f)),
                juce::Justification::centred,
                true);
}

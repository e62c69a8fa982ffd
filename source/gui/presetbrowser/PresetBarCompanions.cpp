/*
 * Supplies the preset bar's helper components. CustomSaveButton sends a right-button press to a
 * callback. PseudoModalYNPrompt lays a question label and two buttons across its area and routes
 * both clicks through onNo, so the owner can discard it. IntermediatePresetExplorer reparents an
 * explorer it does not own and installs a RoundedCornersCachedImage, which renders the frame and
 * its children into an off-screen image and draws that image clipped to rounded corners. The frame
 * repaints whenever the explorer moves, resizes, changes its children or changes visibility.
 */
#include "gui/presetbrowser/PresetBarCompanions.h"

#include <cmath>
#include <limits>

namespace
{
// A colour the look-and-feel does not hold reads as black.
juce::Colour colourOrBlack (const juce::Component& component, int colourId)
{
    const auto& lookAndFeel = component.getLookAndFeel();
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : juce::Colours::black;
}
} // namespace

//==================================================================================================

CustomSaveButton::CustomSaveButton (const juce::String& name, juce::Colour normal, juce::Colour over, juce::Colour down)
    : juce::ShapeButton (name, normal, over, down)
{
}

void CustomSaveButton::mouseDown (const juce::MouseEvent& event)
{
    // Without an onRightClick handler, a right press falls through and acts like any other press
    // of the shape button.
    if (event.mods.isRightButtonDown() && onRightClick)
    {
        onRightClick();
        return;
    }

    juce::ShapeButton::mouseDown (event);
}

//==================================================================================================

PseudoModalYNPrompt::PseudoModalYNPrompt (const juce::String& payloadText,
                                          std::function<void (juce::String)> onYes,
                                          std::function<void()> onNo)
{
    addAndMakeVisible (noButton);
    addAndMakeVisible (yesButton);

    questionLabel.setText ("Are You Sure ?", juce::dontSendNotification);
    questionLabel.setJustificationType (juce::Justification::centred);
    questionLabel.setFont (juce::Font (16.0f, juce::Font::plain));
    addAndMakeVisible (questionLabel);

    noButton.onClick = onNo;
    // The prompt may be gone once onNo has run, so the closure keeps its own copies.
    yesButton.onClick = [this, onYes, onNo]
    {
        if (onYes)
            onYes (payload);
        if (onNo)
            onNo();
    };

    // Assigned after the closures are built; the yes closure reads payload through this at click
    // time, so this value is the one passed on.
    payload = payloadText;
}

void PseudoModalYNPrompt::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The corner radius is a quarter of the height, e.g. 8 px for a prompt 32 px tall.
    const auto corner = (float) getHeight() * 0.25f;

    g.setColour (colourOrBlack (*this, juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (colourOrBlack (*this, juce::CodeEditorComponent::defaultTextColourId));
    g.drawRoundedRectangle (bounds, corner, 0.0f);
}

void PseudoModalYNPrompt::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // The label takes about four ninths of the width, the yes slot five eighteenths (a ninth times
    // 2.5) and No the rest; e.g. 450×30 gives label 200, margin 5 and slot 125, so Yes sits at x
    // 205 and No at x 330, each 115 wide and 20 high.
    const int labelWidth = juce::jmin (width, (int) ((float) width * 0.44444445f));
    questionLabel.setBounds (0, 0, labelWidth, height);

    const int margin = (int) ((float) height * 0.16666667f);
    const int buttonSlot = juce::jmin (width - labelWidth, (int) ((double) ((float) width * 0.11111111f) * 2.5));
    // The jmax clamps keep sizes from going negative when the prompt is shorter than two margins
    // or narrower than label plus slot.
    const int buttonHeight = juce::jmax (0, height - 2 * margin);

    yesButton.setBounds (labelWidth + margin, margin, juce::jmax (0, buttonSlot - 2 * margin), buttonHeight);
    noButton.setBounds (labelWidth + buttonSlot + margin,
                        margin,
                        juce::jmax (0, width - labelWidth - buttonSlot - 2 * margin),
                        buttonHeight);
}

//==================================================================================================

RoundedCornersCachedImage::RoundedCornersCachedImage (juce::Component& ownerToDraw, float radius)
    : owner (ownerToDraw)
    , cornerRadius (radius)
{
}

void RoundedCornersCachedImage::paint (juce::Graphics& g)
{
    // Rendering at the physical pixel scale keeps the image sharp on dense displays; ceil rounds
    // partial pixels up, and the clamp keeps huge sizes inside int, so scale 1.5 and width 101
    // give 152 pixels.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto scaled = [scale] (int size)
    {
        const auto value = std::ceil ((double) scale * size);
        return (int) juce::jmin (value, (double) std::numeric_limits<int>::max());
    };
    // At least one pixel each way, so a zero-sized owner still gets a valid image.
    const int imageWidth = juce::jmax (1, scaled (owner.getWidth()));
    const int imageHeight = juce::jmax (1, scaled (owner.getHeight()));

    // The image is reallocated only when the required size changes; otherwise it is reused and
    // cleared before each render.
    if (image.isNull() || image.getWidth() != imageWidth || image.getHeight() != imageHeight)
        image = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType());

    image.clear (image.getBounds());
    {
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        // The true argument ignores the owner's own alpha level; the inner scope closes the image
        // context before the image is drawn.
        owner.paintEntireComponent (imageGraphics, true);
    }

    // The saved state restores g's clip when paint returns, so the rounded clip does not spill
    // into later drawing.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path rounded;
    rounded.addRoundedRectangle (owner.getLocalBounds().toFloat(), cornerRadius);
    g.reduceClipRegion (rounded);

    if (!g.isClipEmpty())
    {
        g.setOpacity (1.0f);
        // The inverse scale maps the image's physical pixels back onto the owner's logical bounds.
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
    }
}

bool RoundedCornersCachedImage::invalidateAll()
{
    validArea.clear();
    // Returning true reports the invalidation as handled.
    return true;
}

bool RoundedCornersCachedImage::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

// Dropping the image frees its memory; the next paint allocates a fresh one at the current size.
void RoundedCornersCachedImage::releaseResources() { image = {}; }

//==================================================================================================

IntermediatePresetExplorer::IntermediatePresetExplorer (juce::Component& explorerToShow)
    : explorer (explorerToShow)
{
    // Not opaque, so the parent paints behind the corners that the clip cuts away.
    setOpaque (false);
    addAndMakeVisible (explorer);
    // The component takes ownership of the cached image, and from here on the frame is drawn
    // through RoundedCornersCachedImage::paint.
    setCachedComponentImage (new RoundedCornersCachedImage (*this, cornerRadius));
    repaint();
    // The frame's cached image contains the explorer's pixels, so the explorer's own size, child
    // and visibility changes must repaint the frame.
    explorer.addComponentListener (this);
}

IntermediatePresetExplorer::~IntermediatePresetExplorer()
{
    // The cached image is removed first, while the frame is still whole. The explorer belongs
    // elsewhere, so it is detached rather than destroyed.
    setCachedComponentImage (nullptr);
    repaint();
    explorer.removeComponentListener (this);
    removeChildComponent (&explorer);
}

void IntermediatePresetExplorer::paint (juce::Graphics& g)
{
    g.fillAll (colourOrBlack (*this, juce::ResizableWindow::backgroundColourId));
}

void IntermediatePresetExplorer::resized()
{
    // The explorer fills the whole frame; the round corners come from the clip, not from the
    // explorer.
    explorer.setBounds (getLocalBounds());
    repaint();
}

void IntermediatePresetExplorer::componentMovedOrResized (juce::Component&, bool, bool) { repaint(); }

void IntermediatePresetExplorer::componentChildrenChanged (juce::Component&) { repaint(); }

void IntermediatePresetExplorer::componentVisibilityChanged (juce::Component&) { repaint(); }

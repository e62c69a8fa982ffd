/*
 * Implements the preset explorer's text fields. FocusAwareTextEditor registers as a desktop-wide
 * mouse listener only while it holds keyboard focus, and drops focus when a press lands outside
 * it, so an edit ends on any outside click. MyTexEd owns one such editor and paints a bold caption
 * above it. While locked, it overlays a padlock image whose position resized computes and whose
 * pixels come from a cache in the shared look-and-feel, or from a local one.
 */
#include "gui/presetbrowser/PresetExplorerFields.h"

#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/VEKSingleton.h"

FocusAwareTextEditor::~FocusAwareTextEditor()
{
    // The desktop keeps a raw pointer to each listener, so a registration still active at
    // destruction must be removed here.
    if (listeningGlobally)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void FocusAwareTextEditor::mouseDown (const juce::MouseEvent& event)
{
    // Global events arrive relative to whichever component was hit, so the test uses screen
    // coordinates.
    if (getScreenBounds().contains (event.getScreenPosition()))
    {
        // While listening globally a press on the editor arrives twice; handle the editor's own one.
        if (event.eventComponent == this)
            juce::TextEditor::mouseDown (event);
        return;
    }

    // Giving the focus away triggers focusLost, which unregisters the global listener.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

void FocusAwareTextEditor::focusGained (FocusChangeType cause)
{
    // The flag stops a repeated focusGained from registering the editor twice.
    if (!listeningGlobally)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        listeningGlobally = true;
    }
    juce::TextEditor::focusGained (cause);
}

void FocusAwareTextEditor::focusLost (FocusChangeType cause)
{
    if (listeningGlobally)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        listeningGlobally = false;
    }
    juce::TextEditor::focusLost (cause);
}

MyTexEd::MyTexEd()
{
    labelColour = findColour (juce::TextEditor::textColourId);
    addAndMakeVisible (editor);
}

void MyTexEd::lookAndFeelChanged()
{
    const auto colour = getLookAndFeel().findColour (juce::TextEditor::textColourId);
    labelColour = colour;
    // textColourId colours only text typed afterwards; applyColourToAllText recolours the text
    // already present.
    editor.applyColourToAllText (colour);
    editor.setColour (juce::TextEditor::textColourId, colour);
    repaint();
}

void MyTexEd::paint (juce::Graphics& g)
{
    g.setColour (labelColour);
    g.setFont (juce::Font (labelHeight, juce::Font::bold));
    g.drawFittedText (labelText, labelArea.toNearestInt(), labelJustification, 1);
}

void MyTexEd::paintOverChildren (juce::Graphics& g)
{
    if (!isLocked)
        return;

    const auto width = (int) lockIconWidth;
    const auto height = (int) lockIconHeight;
    // Icon sizes under one pixel truncate to zero and draw nothing.
    if (width <= 0 || height <= 0)
        return;

    auto* services = VEKSingleton::getInstanceWithoutCreating();
    DefaultLookAndFeel* shared = services != nullptr ? services->defaultLookAndFeel.get() : nullptr;
    auto& image = shared != nullptr ? shared->textFieldLockImage : fallbackLockImage;

    // The icon is regenerated only when it is missing or its size differs; otherwise the cached
    // image is drawn as it is.
    if (!image.isValid() || image.getWidth() != width || image.getHeight() != height)
        CustomLookAndFeel::GenerateLockIcon (width, height, CustomLookAndFeel::flat, image);

    g.setOpacity (1.0f);
    g.drawImageAt (image, (int) lockIconPosition.x, (int) lockIconPosition.y);
}

void MyTexEd::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto lh = juce::jmin (height, labelHeight);
    labelArea = { 0.0f, 0.0f, width, lh };

    // E.g. height 60, label height 16 and gap 4 put the editor at y 20, 40 high. In a field too
    // short for both, the gap shrinks first and the editor height can reach zero.
    const auto gap = juce::jmin (height - lh, labelGap);
    editor.setBounds (juce::Rectangle<float> (0.0f, lh + gap, width, height - lh - gap).toNearestInt());

    const auto editorBounds = editor.getBoundsInParent();
    // The padlock sits 1.5 icon widths left of the editor's right edge. It is centred vertically
    // for single-line text, or placed near the last line for multi-line text; e.g. a 12×12 icon on
    // an editor spanning x 0–200, y 20–60 lands at (182, 34).
    const auto x = (float) editorBounds.getRight() - 1.5f * lockIconWidth;
    const auto y = editor.isMultiLine()
                       ? (float) editorBounds.getBottom() - editor.getFont().getHeight() / 3.0f - lockIconHeight
                       : (float) (editorBounds.getY() + editorBounds.getHeight() / 2) - 0.5f * lockIconHeight;
    lockIconPosition = { x, y };
}

void MyTexEd::UpdateColours()
{
    // Locked fields take the look-and-feel's outline colour. Only the unlocked branch sets the
    // focused outline, so a locked field keeps whatever focused colour it already had.
    if (isLocked)
    {
        editor.setColour (juce::TextEditor::outlineColourId,
                          getLookAndFeel().findColour (juce::TextEditor::outlineColourId));
    }
    else
    {
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (unlockedOutline));
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (unlockedFocusedOutline));
    }
}

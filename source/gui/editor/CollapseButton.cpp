/*
 * Shows or hides the modulation source row. A click flips the shared expanded flag, resizes the
 * editor to the content's collapsed or expanded height, sets the row's visibility, lays the
 * content out again and refreshes the connection overlay. Painting reads the flag through the
 * context's feed to choose which way the chevrons point. A click does nothing when the editor or
 * its content is absent.
 */
#include "gui/editor/CollapseButton.h"

#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"

CollapseButton::CollapseButton (VEKAudioProcessorEditor* editorWindow)
    : editor (editorWindow)
{
    // The text is empty because the chevrons drawn in paintButton make up the whole face.
    setButtonText ({});
    setTooltip ("Expand/Collapse Modulation Controls");
}

bool CollapseButton::layoutIsExpanded() const
{
    return editor != nullptr && editor->getContext().getFeed().modulationSectionExpanded.load();
}

void CollapseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (isMouseOver ? 0x33 : 0x1a)));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x66)));
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);

    // Insets 4 pixels on every side; each chevron spans 55% of the inner width.
    const auto w = juce::jmax (static_cast<float> (getWidth() - 8), 0.0f);
    const auto h = juce::jmax (static_cast<float> (getHeight() - 8), 0.0f);
    const auto centreX = 4.0f + 0.5f * w;
    const auto left = centreX - 0.275f * w;
    const auto right = centreX + 0.275f * w;
    // Up while open (a click closes the section), down while closed.
    const auto tip = layoutIsExpanded() ? -0.18f * h : 0.18f * h;

    g.setColour (juce::Colours::white.darker (0.1f));
    // Draws three chevrons at about a quarter, a half and three quarters of the inner height. For
    // a 28-pixel-high button h is 20, so they sit at y 8.96, 14 and 19.04, with their ends 3.6
    // away.
    for (const auto centre : { 0.248f, 0.5f, 0.752f })
    {
        const auto y = 4.0f + centre * h;
        juce::Path chevron;
        chevron.startNewSubPath (left, y - tip);
        chevron.lineTo (centreX, y + tip);
        chevron.lineTo (right, y - tip);
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
}

void CollapseButton::clicked()
{
    if (editor == nullptr)
        return;

    if (auto* content = editor->getContent())
    {
        auto& expandedLayout = editor->getContext().getSharedData().modulationSectionExpanded;
        const bool wasExpanded = expandedLayout.load();
        // Stored before the resize and the relayout, so any code those steps run already sees the
        // new state.
        expandedLayout.store (!wasExpanded);

        // Closing (wasExpanded) shrinks the editor to collapsedHeight; opening grows it to
        // expandedHeight.
        editor->setSize (editor->getWidth(), wasExpanded ? content->collapsedHeight : content->expandedHeight);
        content->modulationSourceRow.setVisible (!wasExpanded);
        content->resized();

        // The lines run to controls that have just moved or appeared.
        if (content->connectionOverlay != nullptr)
        {
            content->connectionOverlay->layoutChanged();
            content->connectionOverlay->registerHighlightListeners();
        }
    }

    // Repaints so that the chevrons flip.
    repaint();
}

/*
 * Runs the voice strip: the constructor makes eight round toggles bound to the per-voice enable
 * parameters and one shuffle toggle, all sharing the same button set-up, then starts a timer. Each
 * tick reads the voices' activity flags from the shared data and changes the on colour only of
 * toggles whose flag differs from the one last drawn, tracked in shownActivity. resized() stacks
 * the toggles from the top and sets the title near the bottom, with the shuffle toggle filling the
 * space between. The destructor stops the timer before anything else is torn down.
 */
#include "gui/panels/VoicesSelectGUI.h"

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <BinaryData.h>

namespace
{
// Used both as the circle's diameter and as each toggle's largest button size.
constexpr float voiceButtonSize = 20.0f;
constexpr float titleFontHeight = 12.0f;

// A colour id the look-and-feel never set reads as opaque black.
juce::Colour colourOf (const juce::LookAndFeel& lookAndFeel, int colourId)
{
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : juce::Colours::black;
}
} // namespace

juce::Path VoicesSelectorGUI::shuffleIconPath()
{
    juce::Path outline;
    // If the resource fails to parse or has no top-level path element, the outline stays empty and
    // so does the returned shape.
    if (const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::shuffle_svg, BinaryData::shuffle_svgSize)))
        if (const auto* path = xml->getChildByName ("path"))
            outline = juce::Drawable::parseSVGPath (path->getStringAttribute ("d"));

    // The picture is drawn as strokes; the toggle fills its shape, so give the strokes their width.
    juce::Path filled;
    // A 2 px stroke with curved joins and rounded ends turns each line of the picture into a
    // filled band.
    juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (filled, outline);
    return filled;
}

VoicesSelectorGUI::VoicesSelectorGUI (juce::AudioProcessorValueTreeState& parameters,
                                      juce::UndoManager* undoManager,
                                      SharedDataObject* data)
    : sharedData (data)
{
    setLookAndFeel (VEKSingleton::get()->voiceSelectorLookAndFeel.get());

    const auto idle = idleColour();
    for (int i = 0; i < numVoices; ++i)
    {
        // Seeded before the toggle is coloured, so the first timer tick only recolours voices that
        // changed after construction.
        shownActivity[(size_t) i] = activityOf (i);
        // The OwnedArray owns each toggle and deletes it when it is removed in the destructor.
        auto* toggle = voiceButtons.add (new MyToggleButton ("VoiceButton_" + juce::String (i), 6, {}));
        toggle->buttonAspectRatio = 1.0f;

        juce::Path circle;
        circle.addEllipse (0.0f, 0.0f, voiceButtonSize, voiceButtonSize);
        toggle->button.setShape (circle, true, true, false);

        // Off: the idle colour darkened, whatever the voice does.
        const auto off = idle.darker (0.7f);
        toggle->button.setColours (off, off.darker (0.2f), off);
        setOnColours (*toggle, shownActivity[(size_t) i] ? soundingColour() : idle);
        toggle->button.setToggleable (true);
        toggle->button.setClickingTogglesState (true);
        // No click handler: a click only flips the toggle state, which the attachment passes on to
        // the parameter.
        toggle->button.onClick = nullptr;

        toggle->SetUpAttachment (
            voiceAttachments[(size_t) i], VOICES_ENABLED + juce::String (i), parameters, undoManager);
        toggle->layoutMode = 0;
        // Taken out of the toggle's children, so the caption is neither drawn nor clicked.
        toggle->removeChildComponent (&toggle->caption);
        toggle->maxButtonSize = voiceButtonSize;
        addAndMakeVisible (toggle);
    }

    shuffleButton.button.setShape (shuffleIconPath(), true, true, false);
    const auto& look = getLookAndFeel();
    // Read through colourOf, so a colour the look-and-feel never set comes out black.
    const auto b = colourOf (look, juce::TextButton::buttonColourId);
    const auto o = colourOf (look, juce::TextButton::buttonOnColourId);
    shuffleButton.button.setColours (b, b.darker (0.2f), b);
    setOnColours (shuffleButton, o);
    shuffleButton.button.setToggleable (true);
    shuffleButton.button.setClickingTogglesState (true);
    shuffleButton.button.onClick = nullptr;
    shuffleButton.SetUpAttachment (shuffleAttachment, VOICES_SELECTOR_SHUFFLE, parameters, undoManager);
    shuffleButton.layoutMode = 0;
    shuffleButton.removeChildComponent (&shuffleButton.caption);
    shuffleButton.maxButtonSize = voiceButtonSize;
    addAndMakeVisible (shuffleButton);

    titleLabel.setText (VOICES_TITLE, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredBottom);
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::plain));
    addAndMakeVisible (titleLabel);

    // The rate is read once here; a later change to the configured value does not reach this
    // timer.
    startTimerHz (VEKSingleton::get()->config.chaosGraphRefreshRate.load());
}

VoicesSelectorGUI::~VoicesSelectorGUI()
{
    // Stopped first so no tick reads flags or repaints toggles while they are being torn down; the
    // attachments are then dropped before the toggles they bind are deleted.
    stopTimer();
    setLookAndFeel (nullptr);
    shuffleAttachment.reset();
    for (auto it = voiceAttachments.rbegin(); it != voiceAttachments.rend(); ++it)
        it->reset();
    for (int i = voiceButtons.size(); --i >= 0;)
        voiceButtons.remove (i);
}

bool VoicesSelectorGUI::activityOf (int voice) const
{
    // A null shared-data pointer reads as a silent voice. The relaxed load only feeds a colour, so
    // nothing else needs ordering against it; voice must be within the flags' range, and the
    // callers here pass 0 to numVoices - 1.
    return sharedData != nullptr && sharedData->voiceActive[(size_t) voice].load (std::memory_order_relaxed);
}

juce::Colour VoicesSelectorGUI::idleColour() const
{
    return colourOf (getLookAndFeel(), CustomLookAndFeel::negativeSliderFillerTrackId);
}

juce::Colour VoicesSelectorGUI::soundingColour() const
{
    return colourOf (getLookAndFeel(), juce::Slider::trackColourId);
}

void VoicesSelectorGUI::setOnColours (MyToggleButton& toggle, juce::Colour colour)
{
    toggle.button.setOnColours (colour, colour.darker (0.1f), colour.darker (0.15f));
    toggle.button.shouldUseOnColours (true);
}

void VoicesSelectorGUI::timerCallback() { UpdateVoicesPlayingState(); }

void VoicesSelectorGUI::UpdateVoicesPlayingState()
{
    for (int i = 0; i < numVoices; ++i)
    {
        const bool active = activityOf (i);
        // An unchanged voice is skipped, so it is neither recoloured nor repainted.
        if (active == shownActivity[(size_t) i])
            continue;

        shownActivity[(size_t) i] = active;
        // Only the on colours change; the off colour stays the darkened idle colour set in the
        // constructor.
        setOnColours (*voiceButtons[i], active ? soundingColour() : idleColour());
        voiceButtons[i]->button.repaint();
    }
}

void VoicesSelectorGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void VoicesSelectorGUI::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    auto place = [] (MyToggleButton& toggle, juce::Rectangle<int> cell)
    { toggle.setBounds (toggle.boundsForCell (cell)); };

    // Button height t comes from the height left after a top margin of up to 20 px. With H = 400
    // and a 12 px title font: avail = 380, c = 380 - 32 = 348, t = (int) (30.45 - 6.125) = 24.
    const int top = juce::jmin (H, 20);
    const int avail = H - top;
    const float c = (float) avail - (20.0f + titleLabel.getFont().getHeight());
    const int t = (int) (c * 0.0875f - 6.125f);

    const int h0 = juce::jmin (avail, t);
    place (*voiceButtons[0], { 0, top, W, h0 });
    int rest = avail - h0;
    int y = top + h0;

    // Each later toggle takes a gap of up to 10 px and then up to t px; in the example, seven of
    // them use 7 × 34 = 238 px, leaving rest = 118 with y = 282.
    for (int i = 1; i < numVoices; ++i)
    {
        const int gap = juce::jmin (rest, 10);
        rest -= gap;
        const int hi = juce::jmin (rest, t);
        place (*voiceButtons[i], { 0, y + gap, W, hi });
        y += gap + hi;
        rest -= hi;
    }

    // Up to 20 px is kept below the title, so the title's bottom sits 20 px above the panel's
    // bottom when there is room; in the example the title spans 362 to 380.
    rest -= juce::jmin (rest, 20);
    const int th = juce::jmin (rest, 18);
    rest -= th;
    titleLabel.setBounds (0, y + rest, W, th);

    const int gap = juce::jmin (rest, 20);
    // The shuffle toggle fills from up to 20 px below the last voice to the title's top; in the
    // example it spans 302 to 362.
    place (shuffleButton, { 0, y + gap, W, rest - gap });
}

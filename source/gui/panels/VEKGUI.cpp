/*
 * Builds the panel on the VEKSC parameters. The constructor sets up the chaos graph, three pads,
 * four knobs, two combo boxes and a multi-line title, then switches each caption and box text to a
 * typeface with Japanese glyphs. resized carves the bounds by hand: graph on the right, title
 * column on the left, pads in the bottom half, and combo boxes and knobs above them. Presses
 * anywhere in the panel reach mouseDown, which is debounced through one static object and opens
 * the oscillator menu on a right press in the title area.
 */
#include "gui/panels/VEKGUI.h"

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"
#include "services/platform/JapaneseFont.h"

namespace
{
constexpr int graphGap = 20;
constexpr int titleColumnWidth = 50;
constexpr int titleInset = 9;
constexpr int padGap = 10;
constexpr int comboColumnWidth = 175;
constexpr int comboCellHeight = 45;
constexpr int captionHeight = 15;
constexpr int knobInset = 5;
constexpr int graphRightGap = 18;
constexpr int graphTop = 45;

// The knob captions are Japanese: they need a typeface that has the glyphs.
void useJapaneseCaption (MyRotarySlider& knob, float height) { knob.SetLabelFont (platform::japaneseFont (height)); }

// The box's text label is made by the look-and-feel in its default typeface, which lacks the glyphs of
// these choices.
void useJapaneseText (juce::ComboBox& combo)
{
    for (auto* child : combo.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setFont (platform::japaneseFont (label->getFont().getHeight()));
}

// Takes d off the top and the bottom of a cell, never more than the cell has.
juce::Rectangle<int> trimmed (juce::Rectangle<int> cell, int d) { return cell.reduced (0, juce::jmax (0, d)); }
} // namespace

VEKGUI::VEKGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
    , chaosGraph (data, VEKSingleton::get()->vekscLookAndFeel.get())
{
    // The graph already got this look-and-feel at construction. It is set on it as a component
    // here as well.
    auto* look = VEKSingleton::get()->vekscLookAndFeel.get();
    setLookAndFeel (look);
    chaosGraph.setLookAndFeel (look);
    addAndMakeVisible (chaosGraph);

    // Each pad is bound to a pair of parameters.
    PanelSetup::setUpPad (*this, pads[0], VEKSC_IM, VEKSC_IP, state, sharedData);
    PanelSetup::setUpPad (*this, pads[1], VEKSC_JM, VEKSC_JP, state, sharedData);
    PanelSetup::setUpPad (*this, pads[2], VEKSC_KM, VEKSC_KP, state, sharedData);

    PanelSetup::setUpKnob (*this, clipKnob, clipAttachment, VEKSC_CLIP, state, sharedData, 95.0f, 14.0f);
    PanelSetup::setUpKnob (*this, bitDepthKnob, bitDepthAttachment, VEKSC_BITDEPTH, state, sharedData, 95.0f, 10.0f);
    // The bit-depth knob snaps at 2, 4, 8, 12 and 16.
    PanelSetup::addDetents (bitDepthKnob, { 2.0f, 4.0f, 8.0f, 12.0f, 16.0f });
    PanelSetup::setUpKnob (
        *this, downsampleKnob, downsampleAttachment, VEKSC_DOWNSAMPLE, state, sharedData, 95.0f, 10.0f);
    PanelSetup::setUpKnob (*this, freqKnob, freqAttachment, VEKSC_FREQ, state, sharedData, 95.0f, 20.8f);
    freqKnob.slider.setTextValueSuffix ("Hz");

    // These calls must come after setUpKnob, which sets its own caption font and would otherwise
    // replace the Japanese one.
    useJapaneseCaption (clipKnob, 14.0f);
    useJapaneseCaption (bitDepthKnob, 10.0f);
    useJapaneseCaption (downsampleKnob, 10.0f);
    useJapaneseCaption (freqKnob, 20.8f);

    titleLabel.setMultiLine (true);
    titleLabel.setReadOnly (true);
    // The title takes no clicks, so presses on it fall through to the panel and its mouseDown.
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setFont (platform::japaneseFont (32.0f));
    titleLabel.setText (juce::String (VEKSC_TITLE), false);
    titleLabel.setJustification (juce::Justification::centredTop);
    // lookAndFeelChanged repeats this step so the title follows a later change of look.
    applyTitleColour();
    addAndMakeVisible (titleLabel);

    // Presses anywhere in the panel reach mouseDown, which keeps those inside the title.
    addMouseListener (this, true);

    PanelSetup::setUpCombo (*this,
                            retrigCombo,
                            VEKSC_RETRIG_MODE_CHOICES,
                            retrigCaption,
                            retrigAttachment,
                            VEKSC_RETRIG_MODE,
                            state,
                            sharedData);
    PanelSetup::setUpCombo (
        *this, bucketCombo, VEKSC_BUCKET_CHOICES, bucketCaption, bucketAttachment, VEKSC_BUCKET, state, sharedData);
    // Runs after setUpCombo, once the boxes have been filled and bound. Only the labels that are
    // then children of each box are changed.
    useJapaneseText (retrigCombo);
    useJapaneseText (bucketCombo);
    for (auto* caption : { &retrigCaption, &bucketCaption })
        caption->setFont (platform::japaneseFont (caption->getFont().getHeight()));

    typeParameter = state.getParameter (OSC_TYPE);
    parameterControls = { &retrigCombo, &bucketCombo, &clipKnob, &bitDepthKnob, &downsampleKnob, &freqKnob };
    // Each pad's axis controls are appended after the six controls above.
    for (auto& pad : pads)
        for (auto* axis : PanelSetup::padControls (pad))
            parameterControls.push_back (axis);
}

VEKGUI::~VEKGUI()
{
    // Removes the self-registration made in the constructor. The look-and-feels are cleared from
    // the graph and the panel before they are destroyed.
    removeMouseListener (this);
    chaosGraph.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

ModuleMenu::PressDebounce& VEKGUI::pressDebounce()
{
    // A function-local static, so every VEKGUI instance shares one debounce.
    static ModuleMenu::PressDebounce debounce;
    return debounce;
}

void VEKGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void VEKGUI::resized()
{
    const auto width = getWidth();
    auto area = getLocalBounds();
    // The graph's column and its gap are taken from the right first, so the title and controls
    // fill the rest.
    area.removeFromRight (graphSize);
    area.removeFromRight (graphGap);

    // A 50 px column inset by 9 on each side leaves the title 32 px wide.
    titleLabel.setBounds (area.removeFromLeft (titleColumnWidth).reduced (titleInset));

    auto main = area.reduced (10);

    auto padRow = main.removeFromBottom ((int) ((float) main.getHeight() * 0.5f));
    // The 25 px covers two 10 px gaps and the 5 px right trim. Example: a 325 px row gives three
    // 100 px pads and trims 5 px at the end.
    const auto padWidth = (int) ((float) (padRow.getWidth() - 25) * 0.33333334f);
    pads[0].setBounds (padRow.removeFromLeft (padWidth));
    padRow.removeFromLeft (padGap);
    pads[1].setBounds (padRow.removeFromLeft (padWidth));
    padRow.removeFromLeft (padGap);
    padRow.removeFromRight (5);
    pads[2].setBounds (padRow);

    auto upper = main;
    const auto th = upper.getHeight();

    auto comboColumn = upper.removeFromLeft (comboColumnWidth);
    // Example: th 200 gives a 40 px margin at top and bottom, leaving 120 px. Retrig takes the top
    // 45 and bucket the bottom 45, each split into a 15 px caption and a 30 px box.
    const auto comboMargin = (int) ((float) th * 0.2f);
    comboColumn.removeFromTop (comboMargin);
    comboColumn.removeFromBottom (comboMargin);
    auto retrigCell = comboColumn.removeFromTop (comboCellHeight);
    auto bucketCell = comboColumn.removeFromBottom (comboCellHeight);
    const auto retrigCaptionArea = retrigCell.removeFromTop (captionHeight);
    const auto bucketCaptionArea = bucketCell.removeFromTop (captionHeight);
    retrigCombo.setBounds (retrigCell);
    bucketCombo.setBounds (bucketCell);
    retrigCaption.setBounds (retrigCaptionArea); // after the boxes: a caption follows its box when it moves
    bucketCaption.setBounds (bucketCaptionArea);

    auto knobs = upper;
    // The first tenth of the remaining width is a gap between the combo boxes and the knobs.
    knobs.removeFromLeft ((int) ((float) knobs.getWidth() * 0.1f));
    const auto knobMargin = (int) ((float) th * 0.05f);
    knobs.removeFromTop (knobMargin);
    knobs.removeFromBottom (knobMargin);
    const auto kw = knobs.getWidth();
    const auto kh = knobs.getHeight();

    // Clip gets 2/7 of the width and freq 3/7. Each is trimmed to about its knob height. Example:
    // kh 200 trims 52 px off each end of the clip cell, leaving 96. trimmed stops at zero when kh
    // is below the knob size.
    const auto clipCell = trimmed (knobs.removeFromLeft ((int) ((float) kw * 0.2857143f)), (kh - 95) / 2);
    const auto freqCell = trimmed (knobs.removeFromLeft ((int) ((float) kw * 0.42857146f)), (kh - 142) / 2);
    // The last 2/7 of the width is split into halves: downsample on top, bit depth below.
    const auto downsampleCell = knobs.removeFromTop ((int) ((float) kh * 0.5f));
    const auto bitDepthCell = knobs;

    // No title bottom is passed, because the title sits beside the knobs, not above them.
    PanelSetup::placeInCell (clipKnob, clipCell, knobInset);
    PanelSetup::placeInCell (freqKnob, freqCell, knobInset);
    PanelSetup::placeInCell (downsampleKnob, downsampleCell, knobInset);
    PanelSetup::placeInCell (bitDepthKnob, bitDepthCell, knobInset);

    // Keeps the graph 18 px from the right edge at a fixed top of 45. Example: width 800 and
    // graphSize 300 put it at x 482.
    chaosGraph.setBounds ((width - juce::jmin (width, graphSize)) - graphRightGap, graphTop, graphSize, graphSize);
}

void VEKGUI::lookAndFeelChanged() { applyTitleColour(); }

void VEKGUI::applyTitleColour()
{
    // The colour comes from the panel's look-and-feel and is applied to the text already shown as
    // well as to later text.
    const auto colour = getLookAndFeel().findColour (juce::TextEditor::textColourId);
    titleLabel.setColour (juce::TextEditor::textColourId, colour);
    titleLabel.applyColourToAllText (colour, true);
}

void VEKGUI::mouseDown (const juce::MouseEvent& event)
{
    // A press on the panel itself arrives twice (as its own event and through the listener
    // registration); the debounce lets it count once.
    if (!pressDebounce().accept())
        return;

    // The panel is passed along because the press may come from any child, through the listener
    // added for nested components.
    if (ModuleMenu::isRightPressInsideTitleArea (event, *this, titleLabel))
        showPopupMenuCustom();
}

void VEKGUI::showPopupMenuCustom()
{
    // The menu's target pairs the OSC_TYPE parameter with this oscillator's type.
    ModuleMenu::showOscillatorMenu (
        *this,
        *this,
        OscTypeVEKsc,
        ModuleMenu::oscillatorTarget (typeParameter, OscTypeVEKsc, PanelSetup::undoManagerOf (sharedData)));
}

/*
 * Lays out and draws the west-coast filter's panel. The WestCoastArtwork functions work out the
 * drawn structure's sizes from the panel size and title font height alone. resized() places the
 * right column's knobs through FilterPanelLayout's grid and the other controls by hand, then
 * builds the wavefolder frame and the gate outline from those placed bounds and keeps them.
 * paint() draws the background and then the structure from the kept shapes, with the headers
 * worked out again from the current size, so the shapes match the controls only once resized() has
 * run. Two box helpers swap the standard choice binding for one that maps item k to choice k.
 */
#include "gui/panels/WestCoastFilterGUI.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/FilterPanelLayout.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ModuleTypes.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <cmath>

namespace WestCoastArtwork
{
namespace
{
// outerCorner rounds the outline's square turns; slantCorner rounds the turns where a straight
// edge meets a slant.
constexpr float outerCorner = 8.0f;
constexpr float slantCorner = 5.6f;
} // namespace

// With width 320, height 220 and a 14 px font: inner = 200, top = min(200, 6) = 6, title = 14,
// rest = 180 and column = 300 / 3 = 100.
Geometry geometryFor (int width, int height, float titleFontHeight)
{
    Geometry geometry;
    // jmax keeps inner at zero or above on tiny panels, and each jmin below keeps a part from
    // growing past what inner leaves.
    const auto inner = juce::jmax (0, height - 20);
    geometry.top = juce::jmin (inner, (int) ((float) inner * 0.03f));
    geometry.title = juce::jmin (inner - geometry.top, (int) titleFontHeight);
    geometry.rest = inner - geometry.top - geometry.title;
    geometry.column = juce::jmax (0, width - 20) / 3;
    return geometry;
}

juce::Rectangle<float> wavefolderFrame (const Geometry& geometry)
{
    // With rest = 180: quarter = 45, so the frame runs from y = 6 + 14 + 45 + 4 = 69 at x = 14, 92
    // px wide and 137 px tall.
    const auto quarter = juce::jmin (geometry.rest, (int) ((float) geometry.rest / 4.0f));
    return { 14.0f,
             (float) (geometry.top + geometry.title + quarter + 4),
             (float) juce::jmax (0, geometry.column - 8),
             (float) juce::jmax (0, geometry.rest - quarter + 2) };
}

juce::Path lowPassGateOutline (juce::Rectangle<int> modeBox,
                               int boxesBottom,
                               juce::Rectangle<int> controlCell,
                               juce::Rectangle<float> frame)
{
    // The path starts at the top middle of the mode box, runs left and down around the boxes' left
    // half, slants down to the knob column's bottom, goes around the column's right side and
    // slants back up to where it started.
    const auto cx = (float) (modeBox.getX() + modeBox.getWidth() / 2);
    const auto top = (float) modeBox.getY() - 8.0f;
    const auto bottom = (float) boxesBottom + 8.0f;
    const auto left = (float) modeBox.getX() - 6.0f;
    const auto knobsLeft = (float) controlCell.getX() - 6.0f;
    const auto right = (float) controlCell.getRight() + 6.0f;
    const auto frameTop = frame.getY();
    const auto frameBottom = frame.getBottom();

    juce::Path path;
    path.startNewSubPath (cx, top);
    path.lineTo (left + outerCorner, top);
    path.cubicTo (left + 4.4f, top, left, top + 3.6f, left, top + outerCorner);

    path.lineTo (left, bottom - outerCorner);
    path.cubicTo (left, bottom - 3.6f, left + 3.6f, bottom, left + outerCorner, bottom);

    // Down the lower slant to the bottom of the knob column.
    const auto a = std::atan2 (frameBottom - bottom, knobsLeft - cx);
    const auto cosA = std::cos (a), sinA = std::sin (a);
    path.lineTo (cx - slantCorner, bottom);
    path.cubicTo (cx - 2.52f,
                  bottom,
                  cx + 2.52f * cosA,
                  bottom + 2.52f * sinA,
                  cx + slantCorner * cosA,
                  bottom + slantCorner * sinA);
    path.lineTo (knobsLeft - slantCorner * cosA, frameBottom - slantCorner * sinA);
    path.cubicTo (knobsLeft - 3.08f * cosA,
                  frameBottom - 3.08f * sinA,
                  knobsLeft + 2.52f,
                  frameBottom,
                  knobsLeft + slantCorner,
                  frameBottom);

    path.lineTo (right - outerCorner, frameBottom);
    path.cubicTo (right - 3.6f, frameBottom, right, frameBottom - 3.6f, right, frameBottom - outerCorner);
    path.lineTo (right, frameTop + outerCorner);
    path.cubicTo (right, frameTop + 3.6f, right - 3.6f, frameTop, right - outerCorner, frameTop);

    // Back along the upper slant to the top of the boxes.
    const auto c = std::atan2 (top - frameTop, cx - knobsLeft);
    const auto cosC = std::cos (c), sinC = std::sin (c);
    path.lineTo (knobsLeft + slantCorner, frameTop);
    path.cubicTo (knobsLeft + 2.52f,
                  frameTop,
                  knobsLeft + 2.52f * cosC,
                  frameTop + 2.52f * sinC,
                  knobsLeft + slantCorner * cosC,
                  frameTop + slantCorner * sinC);
    // The slant's last corner sits at cx + slantCorner, so the final curve ends exactly at the
    // starting point (cx, top) before the path is closed.
    path.lineTo (cx + slantCorner - slantCorner * cosC, top - slantCorner * sinC);
    path.cubicTo (cx + slantCorner - 3.08f * cosC, top - 3.08f * sinC, cx + slantCorner, top, cx, top);
    path.closeSubPath();
    return path;
}

Headers headers (const Geometry& geometry)
{
    // The headers sit half-way down a quarter of the space below the title (the grid itself starts a
    // fifth below it, so the headers overlap the grid's first rows a little on tall panels).
    const auto quarter = juce::jmin (geometry.rest, (int) ((float) geometry.rest * 0.25f));
    // The headers' rectangles start 5 px above centreY and are 30 px tall, so the arrow at centreY
    // + 10 runs through their vertical middle.
    const auto centreY = geometry.top + geometry.title + quarter / 2;
    const auto cw = geometry.column;

    Headers result;
    result.wavefolder = juce::Rectangle<int> (10, centreY - 5, cw, 30).toFloat();
    result.lowPassGate = juce::Rectangle<int> (2 * cw + 10, centreY - 5, cw, 30).toFloat();
    // The arrow starts 10 px past the first header's right edge and its tip stops 10 px short of
    // the second header's left edge.
    result.arrowStart = { (float) (cw + 20), (float) (centreY + 10) };
    result.arrowTip = { (float) (2 * cw), (float) (centreY + 10) };
    return result;
}

void paint (juce::Graphics& g,
            juce::Colour colour,
            juce::Rectangle<float> frame,
            const juce::Path& outline,
            const Headers& headers)
{
    g.setColour (colour);
    // The frame's 8 px corners match outerCorner. The outline has its own curved corners, so it is
    // stroked with mitered joins and butt ends.
    g.drawRoundedRectangle (frame, 8.0f, 1.5f);
    g.strokePath (outline, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.drawRoundedRectangle (headers.wavefolder, 4.0f, 1.0f);
    g.drawRoundedRectangle (headers.lowPassGate, 4.0f, 1.0f);

    g.setFont (12.0f);
    g.drawText ("WAVEFOLDER", headers.wavefolder, juce::Justification::centred, true);
    g.drawText ("LOW PASS GATE", headers.lowPassGate, juce::Justification::centred, true);

    const auto tip = headers.arrowTip;
    g.drawLine ({ headers.arrowStart, tip }, 2.0f);
    juce::Path head;
    // A right-pointing head, 8 px long and 8 px wide, whose point is the arrow's tip.
    head.addTriangle (tip, tip.translated (-8.0f, -4.0f), tip.translated (-8.0f, 4.0f));
    g.fillPath (head);
}
} // namespace WestCoastArtwork

juce::String vactrolProfileText (double value)
{
    // std::round takes halves away from zero.
    const auto n = (int) std::round (value);

    // The last choice is never shown as a name: with four choices, 0 to 2 give names, while 3, and
    // any negative value, give the number.
    if (n >= 0 && n < WESTCOAST_VACTROL_PROFILE_CHOICES.size() - 1)
        return WESTCOAST_VACTROL_PROFILE_CHOICES[n];

    return juce::String (n);
}

namespace
{
// The standard box set-up with no caption: the caption label it is handed goes when this returns.
void setUpUncaptionedCombo (juce::Component& panel,
                            MyComboBox& combo,
                            const juce::StringArray& choices,
                            std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment,
                            const juce::String& parameterID,
                            juce::AudioProcessorValueTreeState& state,
                            SharedDataObject* sharedData)
{
    juce::Label scratchCaption;
    PanelSetup::setUpCombo (panel, combo, choices, scratchCaption, attachment, parameterID, state, sharedData);
    combo.getProperties().set ("HIDE_ARROW", true);
}

// The same for a box that lists fewer items than its parameter has choices: the standard binding is
// replaced by one that maps item k to choice k.
void setUpIndexBoundCombo (juce::Component& panel,
                           MyComboBox& combo,
                           const juce::StringArray& choices,
                           std::unique_ptr<ChoiceIndexComboBoxAttachment>& attachment,
                           const juce::String& parameterID,
                           juce::AudioProcessorValueTreeState& state,
                           SharedDataObject* sharedData)
{
    // setUpCombo makes the standard binding; it is reset before the replacement is made, so two
    // bindings never drive the box at once. If the parameter is not found, the box stays unbound.
    std::unique_ptr<juce::ComboBoxParameterAttachment> standard;
    setUpUncaptionedCombo (panel, combo, choices, standard, parameterID, state, sharedData);
    standard.reset();

    if (auto* parameter = state.getParameter (parameterID))
        attachment =
            std::make_unique<ChoiceIndexComboBoxAttachment> (*parameter, combo, PanelSetup::undoManagerOf (sharedData));
}
} // namespace

WestCoastFilterGUI::WestCoastFilterGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
    , mirrorToggle ("mirrorToggle", 0, {})
{
    setLookAndFeel (VEKSingleton::get()->westCoastFilterLookAndFeel.get());

    using namespace PanelSetup;
    // The same plain caption height is used for every knob on this panel.
    constexpr auto plain = FilterPanelLayout::plainCaptionHeight;
    setUpKnob (*this, foldKnob, foldAttachment, WESTCOAST_DRIVE, state, sharedData, 65.0f, plain);
    setUpKnob (*this, symmetryKnob, symmetryAttachment, WESTCOAST_SYMMETRY, state, sharedData, 65.0f, plain);
    symmetryKnob.slider.AddDetentPoint (0.0f, true, 0.1);

    setUpIndexBoundCombo (*this,
                          toneCombo,
                          WESTCOAST_WAVEFOLDER_TONE_CHOICES,
                          toneAttachment,
                          WESTCOAST_WAVEFOLDER_TONE,
                          state,
                          sharedData);
    setUpUncaptionedCombo (
        *this, lpgModeCombo, WESTCOAST_LPG_MODE_CHOICES, lpgModeAttachment, WESTCOAST_LPG_MODE, state, sharedData);
    setUpIndexBoundCombo (
        *this, polesCombo, WESTCOAST_LPG_POLES_CHOICES, polesAttachment, WESTCOAST_LPG_POLES, state, sharedData);

    setUpKnob (*this, controlKnob, controlAttachment, WESTCOAST_CONTROL, state, sharedData, 65.0f, plain);
    setUpKnob (*this, vactrolKnob, vactrolAttachment, WESTCOAST_VACTROL_PROFILE, state, sharedData, 65.0f, plain);
    // Assigned after setUpKnob, so the vactrol knob's value text comes from vactrolProfileText
    // rather than from the default formatting.
    vactrolKnob.slider.textFromValueFunction = [] (double value) { return vactrolProfileText (value); };
    setUpKnob (*this, spanKnob, spanAttachment, WESTCOAST_SPAN, state, sharedData, 65.0f, plain);
    spanKnob.slider.setTextValueSuffix (" oct");

    setUpUncaptionedCombo (*this,
                           keyStrikeCombo,
                           WESTCOAST_KEYBOARD_STRIKE_CHOICES,
                           keyStrikeAttachment,
                           WESTCOAST_KEYBOARD_STRIKE,
                           state,
                           sharedData);

    applyToggleStyle (*this, mirrorToggle, ToggleShape::wide, mirrorAttachment, WESTCOAST_MIRROR, state, sharedData);
    // The switch's button grows to at most 40 px; the caption stays a child of the switch but
    // shows no text.
    mirrorToggle.maxButtonSize = 40.0f;
    // The switch carries no caption on this panel.
    mirrorToggle.caption.setText ({}, juce::dontSendNotification);

    setUpTitle (*this, titleLabel, WESTCOAST_TITLE, this);
    // Kept for the filter menu, which changes the filter type through it; null if FILTER_TYPE is
    // not in the state.
    typeParameter = state.getParameter (FILTER_TYPE);

    parameterControls = { &foldKnob,    &symmetryKnob, &toneCombo, &lpgModeCombo,   &polesCombo,
                          &controlKnob, &vactrolKnob,  &spanKnob,  &keyStrikeCombo, &mirrorToggle };
}

WestCoastFilterGUI::~WestCoastFilterGUI()
{
    setLookAndFeel (nullptr);
    titleLabel.removeMouseListener (this);
}

void WestCoastFilterGUI::resized()
{
    const auto width = getWidth();
    // Worked out with the same inputs as in paint(), so the title, the grid and the drawn
    // structure agree on their sizes.
    const auto geometry = WestCoastArtwork::geometryFor (width, getHeight(), titleLabel.getFont().getHeight());
    const auto innerWidth = juce::jmax (0, width - 20);
    titleLabel.setBounds (10, 10 + geometry.top, innerWidth, geometry.title);

    // A header strip of a fifth of the space below the title, then a grid whose right column holds the
    // gate's knobs; the other two columns are placed by hand.
    const auto rest = geometry.rest;
    // With rest = 180: strip = 36, gridTop = 10 + 6 + 14 + 36 = 66 and gridHeight = 144.
    const auto strip = juce::jmin (rest, (int) ((float) rest * 0.2f));
    const auto gridTop = 10 + geometry.top + geometry.title + strip;
    const auto gridHeight = rest - strip;
    // Only cells 2, 5 and 8 are filled, the right column of a three-by-three grid; the null cells
    // stay empty.
    FilterPanelLayout::layOutGrid (
        { 10, gridTop, innerWidth, gridHeight },
        { nullptr, nullptr, &controlKnob, nullptr, nullptr, &vactrolKnob, nullptr, nullptr, &spanKnob },
        nullptr);
    const auto controlCell = controlKnob.getBounds();

    const auto cw = geometry.column;
    const auto columnWidth = (int) ((float) cw - 26.0f);
    // With gridHeight = 144: g = 126, toneStrip = 18, quarter = 31 and knobHeight = (126 - 31 -
    // 18) / 2 = 38. The tone box's y is 66 + (-19 / 2) + 17 = 74, as integer division truncates
    // toward zero.
    const auto g = gridHeight - 18;
    const auto toneStrip = (int) ((float) g * 0.15f);
    const auto quarter = (int) ((float) g / 4.0f);
    const auto knobHeight = (g - quarter - toneStrip) / 2;
    toneCombo.setBounds (23, gridTop + (toneStrip - 37) / 2 + 17, columnWidth, 25);
    foldKnob.setBounds (23, gridTop + toneStrip + 11, columnWidth, knobHeight);
    symmetryKnob.setBounds (23, gridTop + toneStrip + knobHeight + 17, columnWidth, knobHeight);
    // The switch is a square as wide as the column: 100 - 26 = 74 px when the column is 100.
    mirrorToggle.setBounds (23, gridTop + toneStrip + 2 * knobHeight + 18, columnWidth, columnWidth);

    // The gate's three boxes, 4 px apart, centred in the middle column.
    const auto boxesTop = gridTop + (gridHeight - 83) / 2;
    lpgModeCombo.setBounds (cw + 16, boxesTop, cw - 12, 25);
    polesCombo.setBounds (cw + 16, boxesTop + 29, cw - 12, 25);
    keyStrikeCombo.setBounds (cw + 16, boxesTop + 58, cw - 12, 25);

    // Runs after every placement, so it sees each control's final bounds.
    FilterPanelLayout::keepClearOfTitle (
        { &foldKnob, &symmetryKnob, &controlKnob, &vactrolKnob, &spanKnob, &mirrorToggle }, titleLabel.getBottom());

    // Built last because the outline reads the placed boxes and the control knob's cell; paint()
    // draws these kept shapes.
    wavefolderFrame = WestCoastArtwork::wavefolderFrame (geometry);
    lpgOutline = WestCoastArtwork::lowPassGateOutline (
        lpgModeCombo.getBounds(), keyStrikeCombo.getBottom(), controlCell, wavefolderFrame);
}

void WestCoastFilterGUI::paint (juce::Graphics& g)
{
    BackgroundPaint (g, *this);

    // Only the headers are worked out here; the frame and outline come from the last resized().
    const auto geometry = WestCoastArtwork::geometryFor (getWidth(), getHeight(), titleLabel.getFont().getHeight());
    WestCoastArtwork::paint (g,
                             findColour (CustomLookAndFeel::panelAnnotationColour),
                             wavefolderFrame,
                             lpgOutline,
                             WestCoastArtwork::headers (geometry));
}

void WestCoastFilterGUI::mouseDown (const juce::MouseEvent& event)
{
    if (ModuleMenu::isRightPressOriginatingOnTitle (event, titleLabel))
        showPopupMenuCustom();
}

void WestCoastFilterGUI::showPopupMenuCustom()
{
    // The menu acts on FILTER_TYPE with this panel's own type, and its changes go to the undo
    // manager taken from the shared data.
    ModuleMenu::showFilterMenu (
        *this,
        *this,
        FilterTypeWestCoast,
        ModuleMenu::filterTarget (typeParameter, FilterTypeWestCoast, PanelSetup::undoManagerOf (sharedData)));
}

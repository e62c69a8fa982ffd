/*
 * Builds and lays out the vector-phase-shaping oscillator's panel. The constructor binds each
 * control to its parameter through the PanelSetup helpers and gathers them, pad axes included,
 * into parameterControls. resized() stacks the title, an upper row with the retrigger box on the
 * left and four knobs on the right, then the two pads at the sides with the frequency knob and the
 * anti-aliasing toggle between them. A right press on the title opens the oscillator menu, but
 * only after the debounce shared by every panel of this class accepts the press.
 */
#include "gui/panels/VPSUI.h"

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

namespace
{
// Pixel sizes for resized(): the box column and the knob cells are fixed widths cut from the upper
// row, and each cell is inset before its control is placed.
constexpr int comboColumnWidth = 175;
constexpr int comboTopGap = 42;
constexpr int comboCellHeight = 45;
constexpr int captionHeight = 15;
constexpr int knobCellWidth = 95;
constexpr int cellInset = 5;
} // namespace

VPSUI::VPSUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
    , aaToggle ("VPS_AA", 10, VPS_AA_DISPLAYED_TEXT)
{
    // Cleared again in the destructor, so the panel never outlives its hold on the shared
    // look-and-feel.
    setLookAndFeel (VEKSingleton::get()->vpsLookAndFeel.get());

    PanelSetup::setUpPad (*this, vectorPad, VPS_D_VAL, VPS_V_VAL, state, sharedData, "U", "V", "Vector (U,V)");
    PanelSetup::setUpPad (*this, modulationPad, VPS_MOD_D, VPS_MOD_V, state, sharedData, "U", "V", "Modulations");

    PanelSetup::setUpKnob (*this, freqKnob, freqAttachment, VPS_FREQ, state, sharedData, 120.0f, 16.0f);
    freqKnob.slider.setTextValueSuffix ("Hz");
    PanelSetup::setUpKnob (*this, spreadKnob, spreadAttachment, VPS_SPREAD, state, sharedData, 65.0f, 16.0f);
    PanelSetup::setUpKnob (*this, mixKnob, mixAttachment, VPS_SPREAD_INTENSITY, state, sharedData, 65.0f, 16.0f);
    PanelSetup::setUpKnob (*this, sizeKnob, sizeAttachment, VPS_SIZE, state, sharedData, 65.0f, 16.0f);
    PanelSetup::setUpKnob (*this, subModeKnob, subModeAttachment, VPS_SUB_MODE, state, sharedData, 65.0f, 16.0f);
    // The knob's text was formatted during setup, before this function was assigned, so
    // updateText() is needed to redraw it with the new formatting.
    subModeKnob.slider.textFromValueFunction = subModeText;
    subModeKnob.slider.updateText();

    PanelSetup::setUpCombo (*this,
                            retrigCombo,
                            VPS_RETRIG_MODE_CHOICES,
                            retrigCaption,
                            retrigAttachment,
                            VPS_RETRIG_MODE,
                            state,
                            sharedData);
    PanelSetup::setUpTitle (*this, titleLabel, VPS_TITLE, this);
    PanelSetup::applyToggleStyle (
        *this, aaToggle, PanelSetup::ToggleShape::wide, aaAttachment, VPS_AA, state, sharedData);

    // Kept for the menu, which changes the oscillator type through it; null if OSC_TYPE is not in
    // the state.
    typeParameter = state.getParameter (OSC_TYPE);
    // Seven single controls first, then each pad's axis controls in pad order.
    parameterControls = { &retrigCombo, &freqKnob, &spreadKnob, &mixKnob, &sizeKnob, &subModeKnob, &aaToggle };
    for (auto* pad : { &vectorPad, &modulationPad })
        for (auto* axis : PanelSetup::padControls (*pad))
            parameterControls.push_back (axis);
}

VPSUI::~VPSUI()
{
    setLookAndFeel (nullptr);
    // The title was set up with this panel as its listener, so the panel detaches itself before it
    // goes.
    titleLabel.removeMouseListener (this);
}

juce::String VPSUI::subModeText (double value)
{
    // Octave offsets of the two sub-oscillators, by sub mode.
    static constexpr int offsets[9][2] = { { 0, 0 },   { 0, -1 }, { -1, 0 },  { -1, -1 }, { 0, -2 },
                                           { -1, -2 }, { -2, 0 }, { -2, -1 }, { -2, -2 } };
    // The value is truncated toward zero, so 5.9 gives mode 5 and "{ -1 ; -2 }"; anything outside
    // 0 to 8 shows "{ 0 ; 0 }".
    const auto mode = (int) (float) value;
    const auto* pair = (mode >= 0 && mode < 9) ? offsets[mode] : offsets[0];
    return "{ " + juce::String (pair[0]) + " ; " + juce::String (pair[1]) + " }";
}

ModuleMenu::PressDebounce& VPSUI::pressDebounce()
{
    // A function-local static: one debounce for every VPSUI, made on the first call.
    static ModuleMenu::PressDebounce debounce;
    return debounce;
}

void VPSUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void VPSUI::resized()
{
    // A 10 px margin, a gap of 3% of the remaining height, then the title at its font's height; of
    // what is left, the top third becomes the upper row.
    auto area = getLocalBounds().reduced (10);
    area.removeFromTop ((int) ((float) area.getHeight() * 0.03f));
    titleLabel.setBounds (area.removeFromTop ((int) titleLabel.getFont().getHeight()));
    const auto titleBottom = titleLabel.getBottom();

    auto upper = area.removeFromTop ((int) ((float) area.getHeight() * 0.33333334f));

    auto comboColumn = upper.removeFromLeft (comboColumnWidth);
    comboColumn.removeFromTop (comboTopGap);
    auto comboCell = comboColumn.removeFromTop (comboCellHeight);
    const auto captionArea = comboCell.removeFromTop (captionHeight);
    retrigCombo.setBounds (comboCell);
    retrigCaption.setBounds (captionArea); // after the box: the caption follows the box when it moves

    // From the right: size, mix, spread, sub mode; the last cells shrink first when space runs out.
    for (auto* knob : { &sizeKnob, &mixKnob, &spreadKnob, &subModeKnob })
        PanelSetup::placeInCell (*knob, upper.removeFromRight (knobCellWidth), cellInset, titleBottom);

    // Each pad takes a third of the width less 25 px; at 400 px that is 375 / 3 = 125 for each
    // pad, leaving 150 px in the middle.
    const auto padWidth = (int) ((float) (area.getWidth() - 25) * 0.33333334f);
    vectorPad.setBounds (area.removeFromLeft (padWidth));
    modulationPad.setBounds (area.removeFromRight (padWidth));

    // The bottom third of the middle strip holds the toggle and the rest goes to the frequency
    // knob.
    const auto toggleCell = area.removeFromBottom ((int) ((float) area.getHeight() * 0.33333334f));
    PanelSetup::placeInCell (freqKnob, area, cellInset, titleBottom);
    PanelSetup::placeInCell (aaToggle, toggleCell, cellInset, titleBottom);
}

void VPSUI::mouseDown (const juce::MouseEvent& event)
{
    // Every press goes through the shared debounce first, whether or not it lands on the title; a
    // press it turns away opens nothing.
    if (!pressDebounce().accept())
        return;

    if (ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
        showPopupMenuCustom();
}

void VPSUI::showPopupMenuCustom()
{
    // The menu acts on OSC_TYPE with this panel's own type, and its changes go to the undo manager
    // taken from the shared data.
    ModuleMenu::showOscillatorMenu (
        *this,
        *this,
        OscTypeVPS,
        ModuleMenu::oscillatorTarget (typeParameter, OscTypeVPS, PanelSetup::undoManagerOf (sharedData)));
}

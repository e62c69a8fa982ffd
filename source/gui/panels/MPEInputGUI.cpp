/*
 * Builds the MPE input panel. Six expression knobs and the portamento knob show a seconds suffix,
 * and the octave knob's arc is anchored at zero. A voice-stealing combo box with its caption sits
 * above a grid of the eight knobs. Each control is bound to its parameter with the undo manager
 * taken from the shared data, and a right press on the title opens the plain module menu.
 */
#include "gui/panels/MPEInputGUI.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelGrid.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

namespace
{
constexpr float knobDiameter = 65.0f;

// The knob keeps the caption font it sets up itself.
void setUpKnob (juce::Component& panel,
                MyRotarySlider& knob,
                std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                const juce::String& parameterID,
                juce::AudioProcessorValueTreeState& parameters,
                SharedDataObject* sharedData)
{
    knob.setValuePopupEnabled (true);
    knob.SetUpAttachment (attachment, parameterID, parameters, PanelSetup::undoManagerOf (sharedData));
    knob.maximumKnobDiameter = knobDiameter;
    knob.setSharedData (sharedData);
    panel.addAndMakeVisible (knob);
}

void setSecondsSuffix (MyRotarySlider& knob)
{
    // The suffix is set only when it differs, so repeated calls leave the slider alone.
    if (knob.slider.getTextValueSuffix() != "s")
        knob.slider.setTextValueSuffix ("s");
}
} // namespace

MPEInputGUI::MPEInputGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* data)
    : sharedData (data)
{
    setLookAndFeel (VEKSingleton::get()->mpeInputLookAndFeel.get());
    PanelSetup::setUpTitle (*this, titleLabel, "Inputs", this);

    // Each row pairs a knob with the attachment slot it fills and its parameter ID, so every slot
    // named here is filled by the loop below.
    const std::pair<MyRotarySlider*, std::pair<std::unique_ptr<juce::SliderParameterAttachment>*, const juce::String*>>
        expressionKnobs[] = {
            { &attackKnob, { &attackAttachment, &MPE_ENV_ATTACK } },
            { &releaseKnob, { &releaseAttachment, &MPE_ENV_RELEASE } },
            { &pressureSmoothKnob, { &pressureSmoothAttachment, &MPE_PRESSURE_SMOOTH } },
            { &bendSmoothKnob, { &bendSmoothAttachment, &MPE_BEND_SMOOTH } },
            { &slideSmoothKnob, { &slideSmoothAttachment, &MPE_SLIDE_SMOOTH } },
            { &modWheelSmoothKnob, { &modWheelSmoothAttachment, &MPE_MODWHEEL_SMOOTH } },
        };
    for (const auto& [knob, binding] : expressionKnobs)
    {
        setUpKnob (*this, *knob, *binding.first, *binding.second, parameters, sharedData);
        setSecondsSuffix (*knob);
    }

    stealingCombo.defaultConfigPatchUpUTF8ComboBox (VOICE_STEALING_CHOICES,
                                                    stealingCaption,
                                                    stealingAttachment,
                                                    *this,
                                                    VOICE_STEALING_MODE,
                                                    parameters,
                                                    PanelSetup::undoManagerOf (sharedData));
    // Set after the combo box's setup, which is passed this caption.
    stealingCaption.setFont (juce::Font (12.0f, juce::Font::plain));
    addAndMakeVisible (stealingCombo);

    setUpKnob (*this, portamentoKnob, portamentoAttachment, PORTAMENTO_TIME, parameters, sharedData);
    setSecondsSuffix (portamentoKnob);

    // The octave's value arc starts at no transposition.
    setUpKnob (*this, octaveKnob, octaveAttachment, VOICE_OCTAVE_SWITCH, parameters, sharedData);
    // The value 0 is converted to its proportion of the knob's travel. For a range such as -2..2
    // that is 0.5, so the arc grows left or right from the middle.
    octaveKnob.slider.defaultDetentPosition = (float) octaveKnob.slider.valueToProportionOfLength (0.0);

    parameterControls = { &attackKnob,         &releaseKnob,    &pressureSmoothKnob, &bendSmoothKnob, &slideSmoothKnob,
                          &modWheelSmoothKnob, &portamentoKnob, &octaveKnob,         &stealingCombo };
}

MPEInputGUI::~MPEInputGUI() { setLookAndFeel (nullptr); }

void MPEInputGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void MPEInputGUI::resized()
{
    // Each size below is clamped with jmin or jmax, so no width or height goes negative however
    // small the panel is.
    const int innerW = juce::jmax (getWidth() - 20, 0);
    const int innerH = juce::jmax (getHeight() - 20, 0);
    const int top = juce::jmin (innerH, (int) ((float) innerH * 0.03f));
    const int th = juce::jmin (innerH - top, (int) titleLabel.getFont().getHeight());
    titleLabel.setBounds (10, top + 10, innerW, th);

    // Example: with a 400 px tall panel and a 20 px title font, innerH is 380, top 11, th 20, rem
    // 349, gap 15, rem2 334 and y 56. The caption sits at 56, the combo box at 71 with height 40,
    // and the knob grid starts at 111 with height 279.
    const int rem = innerH - top - th;
    const int gap = juce::jmin (rem, 15);
    const int rem2 = rem - gap;
    const int y = top + 10 + th + gap;

    // The caption is attached to the box and follows it: place the box first.
    const int captionH = juce::jmin (rem2, 15);
    const int block = juce::jmin (rem2, 55);
    stealingCombo.setBounds (10, y + captionH, innerW, juce::jmin (block - captionH, 45));
    stealingCaption.setBounds (10, y, innerW, captionH);

    MyRotarySlider* knobs[] = { &attackKnob,      &releaseKnob,        &pressureSmoothKnob, &bendSmoothKnob,
                                &slideSmoothKnob, &modWheelSmoothKnob, &portamentoKnob,     &octaveKnob };
    const std::vector<juce::GridItem::Margin> margins (8, juce::GridItem::Margin (0.0f, 10.0f, 0.0f, 10.0f));
    // The loop indexes knobs by cell, so the grid must yield no more than the eight cells that the
    // knobs and margins cover.
    const auto cells = PanelGrid::cells ({ 10, y + block, innerW, rem2 - block }, 2, { 1, 1, 1, 1 }, margins);
    for (size_t i = 0; i < cells.size(); ++i)
        PanelSetup::placeInCell (*knobs[i], cells[i], 0, top + 10 + th);
}

void MPEInputGUI::mouseDown (const juce::MouseEvent& event)
{
    // Only a right press delivered by the title opens the menu. Other presses on the panel are
    // ignored.
    if (ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
        showPopupMenuCustom();
}

void MPEInputGUI::showPopupMenuCustom() { ModuleMenu::showPlainMenu (*this, *this); }

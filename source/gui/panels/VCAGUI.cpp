/*
 * Builds the voice amplifier panel. The constructor binds eight knobs from a table of knob and
 * parameter pairs. resized puts the title at the top and the knobs in a two-column, four-row grid
 * under it. A right press delivered by the title opens the plain module menu.
 */
#include "gui/panels/VCAGUI.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelGrid.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

VCAGUI::VCAGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* data)
    : sharedData (data)
{
    setLookAndFeel (VEKSingleton::get()->vcaLookAndFeel.get());
    PanelSetup::setUpTitle (*this, titleLabel, VCA_TITLE, this);

    // The table's index also picks attachments[i], so its order decides which attachment slot each
    // knob holds.
    const std::pair<MyRotarySlider*, const juce::String*> knobs[numKnobs] = {
        { &offsetKnob, &VCA_AMOUNT },     { &velocityKnob, &VCA_VEL_AMOUNT }, { &envAmountKnob, &ADSR_AMOUNT },
        { &curveKnob, &ENVELOPE_CURVES }, { &attackKnob, &ADSR_ATTACK },      { &decayKnob, &ADSR_DECAY },
        { &sustainKnob, &ADSR_SUSTAIN },  { &releaseKnob, &ADSR_RELEASE },
    };
    for (size_t i = 0; i < (size_t) numKnobs; ++i)
    {
        auto& knob = *knobs[i].first;
        // The knob keeps the caption font it sets up itself.
        knob.setValuePopupEnabled (true);
        knob.SetUpAttachment (attachments[i], *knobs[i].second, parameters, PanelSetup::undoManagerOf (sharedData));
        knob.maximumKnobDiameter = 65.0f;
        knob.setSharedData (sharedData);
        // Only the envelope amount and curve knobs get a detent, at zero.
        if (&knob == &envAmountKnob || &knob == &curveKnob)
            knob.slider.AddDetentPoint (0.0f, true, 0.1);
        addAndMakeVisible (knob);
        parameterControls.push_back (&knob);
    }
}

VCAGUI::~VCAGUI() { setLookAndFeel (nullptr); }

void VCAGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void VCAGUI::resized()
{
    // A 10 px margin on each side. jmax keeps the size at zero when the panel is smaller than 20
    // px.
    const int innerW = juce::jmax (getWidth() - 20, 0);
    const int innerH = juce::jmax (getHeight() - 20, 0);
    // The title sits 3% of the inner height down. Example: innerH 200 gives top 6, so the title
    // starts at y 16.
    const int top = juce::jmin (innerH, (int) ((float) innerH * 0.03f));
    // The title is as tall as its font, but never taller than the height left below top.
    const int th = juce::jmin (innerH - top, (int) titleLabel.getFont().getHeight());
    titleLabel.setBounds (10, top + 10, innerW, th);

    // Levels down the left column, envelope times down the right.
    MyRotarySlider* order[] = { &envAmountKnob, &attackKnob,  &offsetKnob, &decayKnob,
                                &velocityKnob,  &sustainKnob, &curveKnob,  &releaseKnob };
    // The grid fills row by row across two columns. Example: order[0], the envelope amount, lands
    // in row 0 on the left, and order[1], attack, in row 0 on the right.
    const auto cells = PanelGrid::cells ({ 10, top + 10 + th, innerW, innerH - top - th },
                                         2,
                                         { 1, 1, 1, 1 },
                                         std::vector<juce::GridItem::Margin> (numKnobs));
    for (size_t i = 0; i < cells.size(); ++i)
        PanelSetup::placeInCell (*order[i], cells[i], 0, top + 10 + th);
}

void VCAGUI::mouseDown (const juce::MouseEvent& event)
{
    if (ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
        showPopupMenuCustom();
}

void VCAGUI::showPopupMenuCustom() { ModuleMenu::showPlainMenu (*this, *this); }

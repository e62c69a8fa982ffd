/*
 * Builds the output stage panel: the constructor binds drive, balance and level knobs through
 * bindKnob and a soft-clip toggle through a lockable attachment, all sharing the undo manager from
 * the shared data. resized places the title and then a one-row grid of four cells under it. The
 * randomizeAllParameters override walks parameterControls but passes over drive, level and any
 * locked control. A right press on the title opens the plain module menu, which carries no type
 * choices.
 */
#include "gui/panels/OutGUI.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelGrid.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

namespace
{
// The knob keeps the caption font it sets up itself.
void bindKnob (juce::Component& panel,
               MyRotarySlider& knob,
               std::unique_ptr<juce::SliderParameterAttachment>& attachment,
               const juce::String& parameterID,
               float diameter,
               juce::AudioProcessorValueTreeState& parameters,
               SharedDataObject* sharedData)
{
    knob.setValuePopupEnabled (true);
    knob.SetUpAttachment (attachment, parameterID, parameters, PanelSetup::undoManagerOf (sharedData));
    knob.maximumKnobDiameter = diameter;
    knob.setSharedData (sharedData);
    // Every knob bound here gets a detent at 0.
    knob.slider.AddDetentPoint (0.0f, true, 0.1);
    panel.addAndMakeVisible (knob);
}
} // namespace

OutGUI::OutGUI (juce::AudioProcessorValueTreeState& parameters, SharedDataObject* data)
    : sharedData (data)
{
    setLookAndFeel (VEKSingleton::get()->outLookAndFeel.get());
    PanelSetup::setUpTitle (*this, titleLabel, OUT_TITLE, this);

    // The toggle is set up by hand here rather than through a shared helper: rounded shape, theme
    // colours, clicking toggles the state.
    softClipToggle.buttonAspectRatio = 1.7f;
    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, 27.2f, 16.0f, 5.0f, 5.0f, true, true, true, true);
    softClipToggle.button.setShape (shape, true, true, false);
    const auto& look = getLookAndFeel();
    const auto off = look.findColour (juce::TextButton::buttonColourId);
    const auto on = look.findColour (juce::TextButton::buttonOnColourId);
    // Off colours come from buttonColourId, on colours from buttonOnColourId, each with slightly
    // darker variants for the other two states.
    softClipToggle.button.setColours (off, off.darker (0.2f), off);
    softClipToggle.button.setOnColours (on, on.darker (0.1f), on.darker (0.15f));
    softClipToggle.button.shouldUseOnColours (true);
    softClipToggle.button.setToggleable (true);
    softClipToggle.button.setClickingTogglesState (true);
    softClipToggle.button.onClick = nullptr;
    softClipToggle.layoutMode = 1;
    softClipToggle.caption.setJustificationType (juce::Justification::centredTop);
    softClipToggle.addAndMakeVisible (softClipToggle.caption);
    // The attachment ties the switch to OUT_SOFT_CLIP with the shared undo manager, so switching
    // it can be undone.
    softClipToggle.SetUpLockableAttachment (
        softClipAttachment, OUT_SOFT_CLIP, parameters, PanelSetup::undoManagerOf (sharedData));
    softClipToggle.maxButtonSize = 50.0f;
    addAndMakeVisible (softClipToggle);

    bindKnob (*this, driveKnob, driveAttachment, OUT_DRIVE, 65.0f, parameters, sharedData);
    driveKnob.slider.setTextValueSuffix ("dB");
    // Both gain knobs cap their random value at 0 dB.
    driveKnob.setRandomizationTo0dBMax();

    bindKnob (*this, balanceKnob, balanceAttachment, OUT_BALANCE, 65.0f, parameters, sharedData);

    bindKnob (*this, levelKnob, levelAttachment, OUT_MAIN_LEVEL, 95.0f, parameters, sharedData);
    // The main level is not a modulation target: without an identifier the knob draws no ring, offers
    // no modulation editing and the overlay never finds it. Its lock still works through its parameter.
    levelKnob.slider.getProperties().set ("isNonModulatable", true);
    // Clearing the id after the attachment is set keeps the parameter binding while the modulation
    // parts see no identifier.
    levelKnob.slider.parameterID = {};
    levelKnob.slider.updateModulationDisplay();
    levelKnob.slider.setTextValueSuffix ("dB");
    levelKnob.setRandomizationTo0dBMax();

    // Order matters only for iteration: randomizeAllParameters visits the controls in this order.
    parameterControls = { &driveKnob, &balanceKnob, &levelKnob, &softClipToggle };
}

OutGUI::~OutGUI() { setLookAndFeel (nullptr); }

void OutGUI::randomizeAllParameters()
{
    for (auto* control : parameterControls)
    {
        // Drive is skipped by its parameter id and level by identity; the level check cannot use
        // the id because it was cleared in the constructor.
        if (control->isParameterLocked() || control == &levelKnob || control->getParameterID() == OUT_DRIVE)
            continue;
        control->randomizeParameter();
    }
}

void OutGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void OutGUI::resized()
{
    const int innerW = juce::jmax (getWidth() - 20, 0);
    const int innerH = juce::jmax (getHeight() - 20, 0);
    // The gap above the title is 3% of the inner height; a 200-pixel inner area gives 6 pixels,
    // and jmin keeps it within the area.
    const int top = juce::jmin (innerH, (int) ((float) innerH * 0.03f));
    // The title gets its font height unless less room is left; e.g. inner height 20, top 0 and a
    // 16-pixel font give 16.
    const int th = juce::jmin (innerH - top, (int) titleLabel.getFont().getHeight());
    titleLabel.setBounds (10, top + 10, innerW, th);

    // Only the third cell, the soft-clip switch, gets 13-pixel margins left and right, which
    // narrows it against the knobs.
    const juce::GridItem::Margin none, switchMargin (0.0f, 13.0f, 0.0f, 13.0f);
    // The list entries line up with cells by index: the level knob takes the fourth cell, whose
    // entry is 6 against 5 for the other three.
    const auto cells = PanelGrid::cells (
        { 10, top + 10 + th, innerW, innerH - top - th }, 1, { 5, 5, 5, 6 }, { none, none, switchMargin, none });
    const int titleBottom = top + 10 + th;
    PanelSetup::placeInCell (driveKnob, cells[0], 0, titleBottom);
    PanelSetup::placeInCell (balanceKnob, cells[1], 0, titleBottom);
    PanelSetup::placeInCell (levelKnob, cells[3], 0, titleBottom);
    PanelSetup::placeInCell (softClipToggle, cells[2], 0, titleBottom);
}

void OutGUI::mouseDown (const juce::MouseEvent& event)
{
    if (ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
        showPopupMenuCustom();
}

// Module items only, since the output stage has no type to switch.
void OutGUI::showPopupMenuCustom() { ModuleMenu::showPlainMenu (*this, *this); }

/*
 * Builds the noise oscillator panel: the constructor binds the level knob and title, resized
 * stacks the title above the knob, and a right press on the title, as judged by
 * ModuleMenu::isRightPressDeliveredByTitle, opens the oscillator menu with the noise type marked
 * as current and changes routed through the OSC_TYPE parameter and the shared undo manager.
 */
#include "gui/panels/NoiseOscUI.h"

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

NoiseOscUI::NoiseOscUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
{
    setLookAndFeel (VEKSingleton::get()->vpsLookAndFeel.get());

    PanelSetup::setUpKnob (*this, levelKnob, levelAttachment, NOISE_LEVEL, state, sharedData, 120.0f, 16.0f);
    PanelSetup::setUpTitle (*this, titleLabel, NOISE_TITLE, this);

    // Looked up once here and handed to ModuleMenu::oscillatorTarget each time the menu opens.
    typeParameter = state.getParameter (OSC_TYPE);
    parameterControls = { &levelKnob };
}

NoiseOscUI::~NoiseOscUI()
{
    // The look and feel is held by the singleton, not by the panel, so the pointer is cleared
    // before the panel goes away.
    setLookAndFeel (nullptr);
    titleLabel.removeMouseListener (this);
}

ModuleMenu::PressDebounce& NoiseOscUI::pressDebounce()
{
    // A function-local static: every NoiseOscUI shares this one object, created on the first call.
    static ModuleMenu::PressDebounce debounce;
    return debounce;
}

void NoiseOscUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void NoiseOscUI::resized()
{
    auto area = getLocalBounds().reduced (10);
    // Leaves 3% of the inset height as a gap above the title; a 220-pixel panel gives a 200-pixel
    // area and a 6-pixel gap.
    area.removeFromTop ((int) ((float) area.getHeight() * 0.03f));
    titleLabel.setBounds (area.removeFromTop ((int) titleLabel.getFont().getHeight()));
    levelKnob.setBounds (levelKnob.boundsForCell (area.reduced (5)));
}

void NoiseOscUI::mouseDown (const juce::MouseEvent& event)
{
    // The shared debounce is asked before the title test, so a rejected press does nothing at all.
    if (!pressDebounce().accept())
        return;

    if (ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
        showPopupMenuCustom();
}

void NoiseOscUI::showPopupMenuCustom()
{
    ModuleMenu::showOscillatorMenu (
        *this,
        *this,
        OscTypeNoise,
        ModuleMenu::oscillatorTarget (typeParameter, OscTypeNoise, PanelSetup::undoManagerOf (sharedData)));
}

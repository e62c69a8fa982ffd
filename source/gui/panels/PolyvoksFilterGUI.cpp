/*
 * Builds the Polyvoks filter panel. The constructor binds five knobs and the mode box through
 * PanelSetup and looks up the filter-type parameter. resized fills nine grid slots below the title
 * through FilterPanelLayout. A right press that starts on the title opens the filter menu, which
 * targets the filter-type parameter with this filter's type.
 */
#include "gui/panels/PolyvoksFilterGUI.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/FilterPanelLayout.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ModuleTypes.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

PolyvoksFilterGUI::PolyvoksFilterGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
{
    // The destructor resets the look-and-feel to null before the panel goes away.
    setLookAndFeel (VEKSingleton::get()->ladderLookAndFeel.get());

    using namespace PanelSetup;
    constexpr auto plain = FilterPanelLayout::plainCaptionHeight;
    // Cutoff is the large knob (95 with a 16 px caption). The other four share 65 and the layout's
    // plain caption height.
    setUpKnob (*this, cutoffKnob, cutoffAttachment, POLYVOKS_FREQ, state, sharedData, 95.0f, 16.0f);
    cutoffKnob.slider.setTextValueSuffix ("Hz");
    setUpKnob (*this, resonanceKnob, resonanceAttachment, POLYVOKS_RES, state, sharedData, 65.0f, plain);
    setUpKnob (*this, chaosKnob, chaosAttachment, POLYVOKS_CHAOS, state, sharedData, 65.0f, plain);
    setUpKnob (*this, driveKnob, driveAttachment, POLYVOKS_DRIVE, state, sharedData, 65.0f, plain);
    setUpKnob (*this, keyTrackKnob, keyTrackAttachment, POLYVOKS_KEYTRACK, state, sharedData, 65.0f, plain);
    // The key-tracking knob snaps at 0.5 and 1.0 with the default travel share.
    addDetents (keyTrackKnob, { 0.5f, 1.0f });

    // The box shows no caption: the caption label it is handed goes when the constructor returns.
    juce::Label scratchCaption;
    setUpCombo (
        *this, modeCombo, POLYVOKS_MODE_CHOICES, scratchCaption, modeAttachment, POLYVOKS_MODE, state, sharedData);
    modeCombo.getProperties().set ("HIDE_ARROW", true);

    setUpTitle (*this, titleLabel, "Polyvoks Filter", this);
    // getParameter gives null when FILTER_TYPE is not in the state.
    typeParameter = state.getParameter (FILTER_TYPE);

    // The title is not in this list, only the six bound controls.
    parameterControls = { &cutoffKnob, &resonanceKnob, &chaosKnob, &driveKnob, &keyTrackKnob, &modeCombo };
}

PolyvoksFilterGUI::~PolyvoksFilterGUI()
{
    setLookAndFeel (nullptr);
    // Undoes the listener registration that setUpTitle made with this panel.
    titleLabel.removeMouseListener (this);
}

void PolyvoksFilterGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void PolyvoksFilterGUI::resized()
{
    const auto gridArea = FilterPanelLayout::placeTitle (getLocalBounds(), titleLabel);
    // The bottom row stays empty. The mode box keeps its whole cell, less the side margins.
    FilterPanelLayout::layOutGrid (
        gridArea,
        { &chaosKnob, &driveKnob, &keyTrackKnob, &modeCombo, &cutoffKnob, &resonanceKnob, nullptr, nullptr, nullptr },
        &cutoffKnob);
    // The mode box is left out here, so only the knobs are pushed clear of the title.
    FilterPanelLayout::keepClearOfTitle ({ &cutoffKnob, &resonanceKnob, &chaosKnob, &driveKnob, &keyTrackKnob },
                                         titleLabel.getBottom());
}

void PolyvoksFilterGUI::mouseDown (const juce::MouseEvent& event)
{
    // Other presses, and right presses that start elsewhere, are ignored.
    if (ModuleMenu::isRightPressOriginatingOnTitle (event, titleLabel))
        showPopupMenuCustom();
}

void PolyvoksFilterGUI::showPopupMenuCustom()
{
    ModuleMenu::showFilterMenu (
        *this,
        *this,
        FilterTypePolyvoks,
        ModuleMenu::filterTarget (typeParameter, FilterTypePolyvoks, PanelSetup::undoManagerOf (sharedData)));
}

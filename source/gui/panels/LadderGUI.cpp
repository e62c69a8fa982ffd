/*
 * Builds the ladder filter panel: eight knobs, an Active switch and a title. The knobs and the
 * switch are bound to the ladder and contour parameters, using the undo manager from the shared
 * data. resized hands the placement to FilterPanelLayout. It places the title first, then lays out
 * the nine controls in a 3 × 3 grid with the cutoff knob in the centre cell, and finally moves
 * them clear of the title. A right press on the title opens the shared filter menu, which uses the
 * filter-type parameter looked up once in the constructor.
 */
#include "gui/panels/LadderGUI.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/FilterPanelLayout.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ModuleTypes.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

LadderGUI::LadderGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
    , activeToggle ("activeToggle", 10, LADDER_ENABLED_DISPLAYED_TEXT)
{
    setLookAndFeel (VEKSingleton::get()->ladderLookAndFeel.get());

    using namespace PanelSetup;
    // Cutoff is the large knob, with a 95 px diameter and a 16 px caption; every other knob uses
    // 65 px and the plain caption height.
    setUpKnob (*this, cutoffKnob, cutoffAttachment, LADDER_FREQ, state, sharedData, 95.0f, 16.0f);
    cutoffKnob.slider.setTextValueSuffix ("Hz");
    setUpKnob (*this,
               emphasisKnob,
               emphasisAttachment,
               LADDER_RES,
               state,
               sharedData,
               65.0f,
               FilterPanelLayout::plainCaptionHeight);
    setUpKnob (*this,
               driveKnob,
               driveAttachment,
               LADDER_DRIVE,
               state,
               sharedData,
               65.0f,
               FilterPanelLayout::plainCaptionHeight);
    setUpKnob (*this,
               trackingKnob,
               trackingAttachment,
               LADDER_KEYTRACK,
               state,
               sharedData,
               65.0f,
               FilterPanelLayout::plainCaptionHeight);
    // Key tracking snaps at 0.5 and at 1.
    addDetents (trackingKnob, { 0.5f, 1.0f });
    setUpKnob (*this,
               contourAmountKnob,
               contourAmountAttachment,
               CONTOUR_AMOUNT,
               state,
               sharedData,
               65.0f,
               FilterPanelLayout::plainCaptionHeight);
    // Contour amount snaps at zero.
    contourAmountKnob.slider.AddDetentPoint (0.0f, true, 0.1);
    setUpKnob (*this,
               contourAttackKnob,
               contourAttackAttachment,
               CONTOUR_ATTACK,
               state,
               sharedData,
               65.0f,
               FilterPanelLayout::plainCaptionHeight);
    setUpKnob (*this,
               contourDecayKnob,
               contourDecayAttachment,
               CONTOUR_DECAY,
               state,
               sharedData,
               65.0f,
               FilterPanelLayout::plainCaptionHeight);
    setUpKnob (*this,
               contourSustainKnob,
               contourSustainAttachment,
               CONTOUR_SUSTAIN,
               state,
               sharedData,
               65.0f,
               FilterPanelLayout::plainCaptionHeight);

    applyToggleStyle (*this, activeToggle, ToggleShape::wide, activeAttachment, LADDER_ENABLED, state, sharedData);
    // The switch reads "Active" on this panel, not the parameter's longer host name.
    activeToggle.caption.setText (LADDER_ENABLED_DISPLAYED_TEXT, juce::dontSendNotification);

    setUpTitle (*this, titleLabel, LADDER_TITLE, this);
    // Looked up once for the filter menu; getParameter returns null for an identifier the state
    // does not hold.
    typeParameter = state.getParameter (FILTER_TYPE);

    // The inherited randomise, lock and lookup defaults walk the controls in this order.
    parameterControls = { &cutoffKnob,        &emphasisKnob,     &driveKnob,          &trackingKnob, &contourAmountKnob,
                          &contourAttackKnob, &contourDecayKnob, &contourSustainKnob, &activeToggle };
}

// Clears the look-and-feel and removes the panel as a mouse listener on the title before the
// members are destroyed.
LadderGUI::~LadderGUI()
{
    setLookAndFeel (nullptr);
    titleLabel.removeMouseListener (this);
}

void LadderGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void LadderGUI::resized()
{
    const auto gridArea = FilterPanelLayout::placeTitle (getLocalBounds(), titleLabel);
    // Row order: Active, drive, tracking; then contour amount, cutoff, emphasis; then contour
    // attack, decay, sustain. Cutoff, in the centre cell, is the one item without the 13 px side
    // margins.
    FilterPanelLayout::layOutGrid (gridArea,
                                   { &activeToggle,
                                     &driveKnob,
                                     &trackingKnob,
                                     &contourAmountKnob,
                                     &cutoffKnob,
                                     &emphasisKnob,
                                     &contourAttackKnob,
                                     &contourDecayKnob,
                                     &contourSustainKnob },
                                   &cutoffKnob);
    // Must run after the grid, because it moves the bounds the grid has just set; the title's
    // bottom was fixed by placeTitle above.
    FilterPanelLayout::keepClearOfTitle ({ &activeToggle,
                                           &driveKnob,
                                           &trackingKnob,
                                           &contourAmountKnob,
                                           &cutoffKnob,
                                           &emphasisKnob,
                                           &contourAttackKnob,
                                           &contourDecayKnob,
                                           &contourSustainKnob },
                                         titleLabel.getBottom());
}

void LadderGUI::mouseDown (const juce::MouseEvent& event)
{
    // Only a right press that starts on the title opens the menu.
    if (ModuleMenu::isRightPressOriginatingOnTitle (event, titleLabel))
        showPopupMenuCustom();
}

void LadderGUI::showPopupMenuCustom()
{
    // The menu is told that this panel shows the ladder type, and its target changes the type
    // parameter through the undo manager taken from the shared data.
    ModuleMenu::showFilterMenu (
        *this,
        *this,
        FilterTypeLadder,
        ModuleMenu::filterTarget (typeParameter, FilterTypeLadder, PanelSetup::undoManagerOf (sharedData)));
}

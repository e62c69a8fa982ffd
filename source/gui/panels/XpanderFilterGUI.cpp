/*
 * Builds the Xpander filter's panel. The constructor creates each knob and the mode box through
 * the PanelSetup helpers, which tie each control to its parameter in the state, and lists the nine
 * controls in parameterControls. resized() places the title first and fills a grid below it, then
 * reshapes the mode box and keeps the knobs clear of the title's bottom edge. A right press that
 * starts on the title opens the shared filter menu, which acts on the filter-type parameter read
 * in the constructor.
 */
#include "gui/panels/XpanderFilterGUI.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/FilterPanelLayout.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ModuleTypes.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

// Either the services or their bank may be missing, so both are checked before the bank is used.
juce::StringArray xpanderModeChoices (const VEKSingleton* services)
{
    if (services != nullptr && services->xpanderFilterBank != nullptr)
        return services->xpanderFilterBank->getAllModeNames();

    return XPANDER_MODE_CHOICES;
}

XpanderFilterGUI::XpanderFilterGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
{
    // The services are used without a null check, so the singleton must hand back an instance
    // here.
    auto* services = VEKSingleton::get();
    // The look and feel belongs to the singleton; the destructor sets it back to nullptr so the
    // panel keeps no pointer to it.
    setLookAndFeel (services->xpanderFilterLookAndFeel.get());

    using namespace PanelSetup;
    constexpr auto plain = FilterPanelLayout::plainCaptionHeight;
    // The cutoff is the panel's large knob: 95 and a 16-pixel caption, where the other knobs use
    // 65 and the plain caption height.
    setUpKnob (*this, cutoffKnob, cutoffAttachment, XPANDER_FREQ, state, sharedData, 95.0f, 16.0f);
    cutoffKnob.slider.setTextValueSuffix ("Hz");
    setUpKnob (*this, resonanceKnob, resonanceAttachment, XPANDER_RES, state, sharedData, 65.0f, plain);
    setUpKnob (*this, driveKnob, driveAttachment, XPANDER_DRIVE, state, sharedData, 65.0f, plain);
    setUpKnob (*this, trackingKnob, trackingAttachment, XPANDER_KEYTRACK, state, sharedData, 65.0f, plain);
    // Gives the tracking knob detents at 0.5 and 1.0.
    addDetents (trackingKnob, { 0.5f, 1.0f });

    // The four offset knobs share one setup: the small size, a detent at 0.0 so the knob catches
    // at no offset, and a unit suffix.
    const auto setUpOffset = [&] (MyRotarySlider& knob,
                                  std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                                  const juce::String& parameterID,
                                  const juce::String& suffix)
    {
        setUpKnob (*this, knob, attachment, parameterID, state, sharedData, 65.0f, plain);
        knob.slider.AddDetentPoint (0.0f, true, 0.1);
        knob.slider.setTextValueSuffix (suffix);
    };
    setUpOffset (leftFreqOffsetKnob, leftFreqOffsetAttachment, XPANDER_FREQ_L_OFFSET, "Oct");
    setUpOffset (rightFreqOffsetKnob, rightFreqOffsetAttachment, XPANDER_FREQ_R_OFFSET, "Oct");
    // Resonance offsets take an empty suffix; only the cutoff offsets are shown in octaves.
    setUpOffset (leftResOffsetKnob, leftResOffsetAttachment, XPANDER_RES_L_OFFSET, {});
    setUpOffset (rightResOffsetKnob, rightResOffsetAttachment, XPANDER_RES_R_OFFSET, {});

    // The box shows no caption: the caption label it is handed goes when the constructor returns.
    juce::Label scratchCaption;
    setUpCombo (*this,
                modeCombo,
                xpanderModeChoices (services),
                scratchCaption,
                modeAttachment,
                XPANDER_MODE,
                state,
                sharedData);
    modeCombo.getProperties().set ("HIDE_ARROW", true);

    // The panel is handed to the title as its listener; mouseDown relies on this for the
    // right-press menu, and the destructor removes the listener again.
    setUpTitle (*this, titleLabel, XPANDER_TITLE, this);
    // Kept so the filter menu can switch this slot to another filter type.
    typeParameter = state.getParameter (FILTER_TYPE);

    parameterControls = { &cutoffKnob,        &resonanceKnob,      &driveKnob,
                          &trackingKnob,      &leftFreqOffsetKnob, &rightFreqOffsetKnob,
                          &leftResOffsetKnob, &rightResOffsetKnob, &modeCombo };
}

XpanderFilterGUI::~XpanderFilterGUI()
{
    setLookAndFeel (nullptr);
    titleLabel.removeMouseListener (this);
}

void XpanderFilterGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void XpanderFilterGUI::resized()
{
    const auto gridArea = FilterPanelLayout::placeTitle (getLocalBounds(), titleLabel);
    // The order of this list sets each control's cell. The cutoff knob is also passed on its own.
    FilterPanelLayout::layOutGrid (gridArea,
                                   { &driveKnob,
                                     &modeCombo,
                                     &trackingKnob,
                                     &leftFreqOffsetKnob,
                                     &cutoffKnob,
                                     &rightFreqOffsetKnob,
                                     &leftResOffsetKnob,
                                     &resonanceKnob,
                                     &rightResOffsetKnob },
                                   &cutoffKnob);

    // The mode box: one line high, centred in its cell and a tenth of its width wider on each side.
    const auto cell = modeCombo.getBounds();
    // The grid gives the box a knob-sized cell, so it is reshaped to one 25-pixel line. With an 80
    // by 65 cell, widen is 8: the box becomes 96 wide, starts 8 pixels left of the cell and sits
    // 20 pixels below its top.
    const auto widen = (int) ((float) cell.getWidth() * 0.1f);
    modeCombo.setBounds (
        cell.getX() - widen, cell.getY() + (cell.getHeight() - 25) / 2, cell.getWidth() + 2 * widen, 25);

    // The mode box is left out because it was just placed by hand.
    FilterPanelLayout::keepClearOfTitle ({ &driveKnob,
                                           &trackingKnob,
                                           &leftFreqOffsetKnob,
                                           &cutoffKnob,
                                           &rightFreqOffsetKnob,
                                           &leftResOffsetKnob,
                                           &resonanceKnob,
                                           &rightResOffsetKnob },
                                         titleLabel.getBottom());
}

void XpanderFilterGUI::mouseDown (const juce::MouseEvent& event)
{
    // Only a right press that begins on the title opens the menu; presses elsewhere on the panel
    // do nothing here.
    if (ModuleMenu::isRightPressOriginatingOnTitle (event, titleLabel))
        showPopupMenuCustom();
}

void XpanderFilterGUI::showPopupMenuCustom()
{
    // The menu marks Xpander as the current type, and its target writes the type parameter through
    // the shared data's undo manager.
    ModuleMenu::showFilterMenu (
        *this,
        *this,
        FilterTypeXpander,
        ModuleMenu::filterTarget (typeParameter, FilterTypeXpander, PanelSetup::undoManagerOf (sharedData)));
}

/*
 * Builds and lays out one LFO panel; idFor gives every one of its parameter identifiers the LFO1_
 * or LFO2_ prefix. The knobs, the bipolar toggle and the sync drawer all use the undo manager
 * taken from the shared data, so their edits are undoable. The sync button opens and closes the
 * drawer, and the drawer's settings decide whether the button shows as active. The title's
 * right-click menu adds a Retrigger item that pulses a trigger parameter. The module overrides
 * include the drawer's controls in randomising and locking, and add the sync button to the
 * avoidance zones.
 */
#include "gui/panels/LFOGUI.h"

#include "feed/SharedDataObject.h"
#include "gui/controls/CustomPopupMenu.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

namespace
{
constexpr float knobDiameter = 65.0f;
constexpr int syncStripHeight = 40;
constexpr int syncButtonWidth = 60;
constexpr int syncButtonHeight = 30;
constexpr int retriggerPulseMs = 1;
constexpr double detentTravel = 0.1;
} // namespace

LFOGUI::LFOGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* shared, LFOType type)
    : sharedData (shared)
    , lfoType (type)
    , parameters (&state)
{
    // Kept in a variable because the sync drawer is given the same look-and-feel; it stays null
    // when there is no service singleton.
    juce::LookAndFeel* panelLookAndFeel = nullptr;
    if (auto* services = VEKSingleton::get())
        panelLookAndFeel = services->lfoLookAndFeel.getLookAndFeel();
    setLookAndFeel (panelLookAndFeel);

    PanelSetup::setUpTitle (*this, titleLabel, lfoType == LFO1 ? LFO1_TITLE : LFO2_TITLE, this);

    // Null when there is no shared data, in which case the bindings record no undo steps.
    auto* undoManager = sharedData != nullptr ? sharedData->undoManager : nullptr;
    const auto setUpKnob = [&] (MyRotarySlider& knob,
                                std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                                const juce::String& suffix)
    {
        knob.SetUpAttachment (attachment, idFor (suffix), state, undoManager);
        knob.maximumKnobDiameter = knobDiameter;
        knob.setSharedData (sharedData);
        addAndMakeVisible (knob);
    };

    setUpKnob (rateSlider, rateAttachment, "RATE");
    rateSlider.slider.setTextValueSuffix ("Hz");
    setUpKnob (depthSlider, depthAttachment, "DEPTH");
    depthSlider.slider.AddDetentPoint (0.0f, true, detentTravel);
    setUpKnob (morphSlider, morphAttachment, "MORPH");
    morphSlider.slider.AddDetentPoint (1.0f, false, detentTravel);
    setUpKnob (symmetrySlider, symmetryAttachment, "SYMMETRY");
    symmetrySlider.slider.AddDetentPoint (0.5f, true, detentTravel);
    setUpKnob (spicesSlider, spicesAttachment, "SPICES");
    setUpKnob (phaseSlider, phaseAttachment, "OUTPUT_2_PHI");
    phaseSlider.slider.setTextValueSuffix (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
    phaseSlider.slider.AddDetentPoint (0.0f, true, detentTravel);
    phaseSlider.slider.AddDetentPoint (-90.0f, false, detentTravel);
    phaseSlider.slider.AddDetentPoint (90.0f, false, detentTravel);
    setUpKnob (depth2Slider, depth2Attachment, "DEPTH_2");
    depth2Slider.slider.AddDetentPoint (0.0f, true, detentTravel);

    PanelSetup::applyToggleStyle (
        *this, bipolarButton, PanelSetup::ToggleShape::wide, bipolarAttachment, idFor ("BIPOLAR"), state, sharedData);

    syncButton.addListener (this);
    addAndMakeVisible (syncButton);

    SyncDrawerConfig config;
    config.tempoSyncParameterID = idFor ("TEMPO_SYNC");
    config.keyboardParameterID = idFor ("KEYBOARD_ENABLED");
    config.beatDivisionParameterID = idFor ("BEAT_DIVISION");
    config.syncModeParameterID = idFor ("SYNC_MODE");
    config.defaultDivision = TempoSyncManager::Div1_4;
    syncDrawer = std::make_unique<GenericSyncDrawer> (config, state, undoManager, panelLookAndFeel);
    // Added hidden; buttonClicked shows and hides it.
    addChildComponent (*syncDrawer);
    // Keeps the button's active look in step with the drawer's sync settings; the next line sets
    // it once for the starting values.
    syncDrawer->onSettingsChanged = [this] { syncButton.setActive (syncDrawer->isAnySyncModeEnabled()); };
    syncButton.setActive (syncDrawer->isAnySyncModeEnabled());

    // The drawer's controls are not listed here; the overrides below bring them in where needed.
    parameterControls = { &rateSlider,   &depthSlider, &morphSlider,  &symmetrySlider,
                          &spicesSlider, &phaseSlider, &depth2Slider, &bipolarButton };
}

LFOGUI::~LFOGUI() { setLookAndFeel (nullptr); }

juce::String LFOGUI::idFor (const juce::String& suffix) const { return (lfoType == LFO1 ? "LFO1_" : "LFO2_") + suffix; }

void LFOGUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void LFOGUI::resized()
{
    // The inner size leaves 10 px on each side. For a 300 × 400 panel with a 20 px title font, the
    // inner area is 280 × 380, the top gap 11, the title 20 and the rest 349, with a strip of 40.
    // The title then sits at y 21 and the grid gets (10, 41, 280, 309).
    const auto innerW = juce::jmax (0, getWidth() - 20);
    const auto innerH = juce::jmax (0, getHeight() - 20);
    const auto top = juce::jmin (innerH, (int) ((float) innerH * 0.03f));
    const auto titleH = juce::jmin (innerH - top, (int) titleLabel.getFont().getHeight());
    const auto rest = innerH - top - titleH;
    // The sync strip takes at most 40 px from the bottom of what is left, and less when the panel
    // is short.
    const auto strip = juce::jmin (rest, syncStripHeight);

    titleLabel.setBounds (10, top + 10, innerW, titleH);

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;
    juce::Grid grid;
    grid.templateColumns = { Track (Fr (1)), Track (Fr (1)) };
    grid.templateRows = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyItems = juce::Grid::JustifyItems::stretch;

    // Two columns filled row by row: rate and morph, symmetry and spices, phase and bipolar, depth
    // and depth 2.
    for (auto* component : std::initializer_list<juce::Component*> { &rateSlider,
                                                                     &morphSlider,
                                                                     &symmetrySlider,
                                                                     &spicesSlider,
                                                                     &phaseSlider,
                                                                     &bipolarButton,
                                                                     &depthSlider,
                                                                     &depth2Slider })
        grid.items.add (juce::GridItem (*component).withMargin (juce::GridItem::Margin (5.0f, 10.0f, 5.0f, 10.0f)));

    const auto gridTop = top + 10 + titleH;
    grid.performLayout ({ 10, gridTop, innerW, rest - strip });

    // Centred in the strip. In the example above, x = (280 − 60) / 2 + 10 = 120 and y = 41 + 309 +
    // (40 − 30) / 2 = 355.
    syncButton.setBounds ((innerW - syncButtonWidth) / 2 + 10,
                          gridTop + (rest - strip) + (strip - syncButtonHeight) / 2,
                          syncButtonWidth,
                          syncButtonHeight);

    // The first row keeps clear of the title.
    const auto lowestTop = top + titleH + 20;
    // lowestTop is 10 px below the title's bottom, which is 51 in the example. Cells that start
    // higher move down and keep their size before each Extender widens them.
    for (Extender* control : std::initializer_list<Extender*> { &rateSlider,
                                                                &depthSlider,
                                                                &morphSlider,
                                                                &symmetrySlider,
                                                                &spicesSlider,
                                                                &phaseSlider,
                                                                &depth2Slider,
                                                                &bipolarButton })
    {
        auto* component = control->getComponent();
        const auto cell = component->getBounds();
        component->setBounds (control->boundsForCell (cell.withY (juce::jmax (cell.getY(), lowestTop))));
    }
}

void LFOGUI::mouseDown (const juce::MouseEvent& event)
{
    // Only a right press that the title helper accepts opens the menu; other presses on the panel
    // do nothing here.
    if (ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
        showPopupMenuCustom();
}

void LFOGUI::buttonClicked (juce::Button* button)
{
    if (button != &syncButton)
        return;

    // A second click closes the open drawer and skips the relayout.
    if (syncDrawer->isVisible())
    {
        syncDrawer->hide();
        return;
    }

    syncDrawer->show (&syncButton);
    resized();
}

void LFOGUI::showPopupMenuCustom()
{
    // Starts from the module's plain menu and adds Retrigger below a separator, with the id that
    // comes after the shared items' ids.
    auto menu = ModuleMenu::buildPlainMenu (*this, getLookAndFeel());
    menu->addSeparator();
    menu->addItem (retriggerItem, "Retrigger");

    // The panel may go (a theme change rebuilds the editor) while its menu is open.
    juce::Component::SafePointer<LFOGUI> safeThis (this);
    ModuleMenu::show (
        std::move (menu), *this, [safeThis] (int result) { lfoMenuCallback (result, safeThis.getComponent()); });
}

void LFOGUI::lfoMenuCallback (int result, LFOGUI* panel)
{
    // The shared module items are tried first for any result. Only an unhandled Retrigger goes
    // further, and nothing happens once the panel is gone.
    if (panel == nullptr || ModuleMenu::applyModuleItem (*panel, result) || result != retriggerItem)
        return;

    // If no parameter has that identifier, the item does nothing.
    if (auto* parameter = panel->parameters->getParameter (panel->idFor ("RETRIG_TRIGGER")))
    {
        // The LFO restarts on the rise above one half; the fall a moment later readies the next one.
        parameter->setValueNotifyingHost (1.0f);
        // The reset runs 1 ms later from a timer, which puts the parameter back at 0 before the
        // next Retrigger.
        juce::Timer::callAfterDelay (retriggerPulseMs, [parameter] { parameter->setValueNotifyingHost (0.0f); });
    }
}

// Gathers the drawer's four controls for the lock queries below, leaving out any the drawer has
// not created.
std::vector<IParameterControl*> LFOGUI::drawerControls() const
{
    std::vector<IParameterControl*> controls;
    for (IParameterControl* control : { static_cast<IParameterControl*> (syncDrawer->tempoSyncToggle.get()),
                                        static_cast<IParameterControl*> (syncDrawer->keyboardToggle.get()),
                                        static_cast<IParameterControl*> (syncDrawer->beatDivisionBox.get()),
                                        static_cast<IParameterControl*> (syncDrawer->syncModeBox.get()) })
        if (control != nullptr)
            controls.push_back (control);
    return controls;
}

void LFOGUI::randomizeAllParameters()
{
    IGUIModule::randomizeAllParameters();
    // The listed controls are randomised first, then the drawer randomises its own settings.
    syncDrawer->randomize();
}

void LFOGUI::setAllParametersLocked (bool locked)
{
    IGUIModule::setAllParametersLocked (locked);
    syncDrawer->setLocked (locked);
}

// True only when the listed controls and every drawer control that exists are all locked; when
// both lists are empty it is true.
bool LFOGUI::areAllParametersLocked() const
{
    if (!IGUIModule::areAllParametersLocked())
        return false;

    for (const auto* control : drawerControls())
        if (!control->isParameterLocked())
            return false;

    return true;
}

// True as soon as any listed control or drawer control is locked.
bool LFOGUI::areAnyParametersLocked() const
{
    if (IGUIModule::areAnyParametersLocked())
        return true;

    for (const auto* control : drawerControls())
        if (control->isParameterLocked())
            return true;

    return false;
}

// Lookup and the full list go only through parameterControls, so a drawer control is never found
// by its identifier here.
IParameterControl* LFOGUI::getParameterControl (const juce::String& parameterID) const
{
    return IGUIModule::getParameterControl (parameterID);
}

std::vector<IParameterControl*> LFOGUI::getAllParameterControls() { return IGUIModule::getAllParameterControls(); }

std::vector<juce::Rectangle<float>> LFOGUI::getAvoidanceZones() const
{
    auto zones = IGUIModule::getAvoidanceZones();
    // The button's bounds are already in the panel's coordinates, because the button is a direct
    // child of the panel.
    zones.push_back (syncButton.getBounds().toFloat());
    return zones;
}

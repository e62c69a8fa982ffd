/*
 * A settings page: it builds grouped controls inside a vertically scrolling viewport below a title
 * band, fills them from the ConfigLoader, and on Save writes them back and calls
 * SaveCurrentConfig. Item ids of the number-valued combos map to stored numbers through small
 * Choice tables, read with idAtOrAbove on load and with valueOf on save; other combos use id =
 * stored index + 1. The constructor builds every group, fits the captions, loads the values, sets
 * which optional parts are visible, lays out and then hides the page, in that order, because the
 * layout reads those visibilities. Owners react through onSettingsSaved and onClose.
 */
#include "gui/editor/SettingsMenu.h"

#include "gui/editor/KeyboardFocusReturn.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "services/VEKSingleton.h"

#include <optional>

namespace
{
// The choice lists that stand for numbers, as (item id, stored value).
struct Choice
{
    // The combo item id, counted from 1 as addItemList numbers the items here.
    int id;
    double value;
};

// Ids follow the order of the combo's item list, so id 3 is the 1.0 entry shown as "100% Scale
// (Default)".
constexpr std::array<Choice, 5> screenScales { { { 1, 0.5 }, { 2, 0.75 }, { 3, 1.0 }, { 4, 1.25 }, { 5, 1.5 } } };
// Values in Hz, matching the "256 Hz" to "2048 Hz" items.
constexpr std::array<Choice, 4> modulationRates { { { 1, 256 }, { 2, 512 }, { 3, 1024 }, { 4, 2048 } } };
// Values in semitones, in the order of the classic pitchbend items.
constexpr std::array<Choice, 5> classicBendRanges { { { 1, 1 }, { 2, 2 }, { 3, 7 }, { 4, 12 }, { 5, 24 } } };
constexpr std::array<Choice, 3> mpeBendRanges { { { 1, 12 }, { 2, 24 }, { 3, 48 } } };

// The first entry whose value is at least the stored one, else the last entry: a stored value between
// two entries shows the next larger one.
template <size_t N>
int idAtOrAbove (const std::array<Choice, N>& choices, double stored)
{
    // Worked through: a stored scale of 0.9 passes 0.5 and 0.75 and stops at 1.0, giving id 3; a
    // stored rate of 4000 exceeds every entry, so the loop ends and the last id, 4 (2048), is
    // returned.
    for (const auto& choice : choices)
        if (stored <= choice.value)
            return choice.id;
    return choices.back().id;
}

// The inverse lookup; an id not in the table, such as 0 when nothing is selected, yields nullopt,
// and saveSettings then leaves that stored value untouched.
template <size_t N>
std::optional<double> valueOf (const std::array<Choice, N>& choices, int id)
{
    for (const auto& choice : choices)
        if (choice.id == id)
            return choice.value;
    return std::nullopt;
}

// The prefix is built through CharPointer_UTF8, so its two bytes are read as one UTF-8 character
// rather than as two separate characters.
juce::String plusMinus (const char* text) { return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + text; }

// Replaces whatever the pointer held and adds the label to the given group, not to the page, so
// the bounds that resized gives it are relative to that group.
juce::Label& makeLabel (std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Component& parent)
{
    label = std::make_unique<juce::Label> (juce::String(), text);
    parent.addAndMakeVisible (*label);
    return *label;
}

// The captions of the 120 x 25 rows: one too long for the row at the standard font takes the font
// height at which it fits, rather than being squashed or cut.
void fitRowCaption (juce::Label& label)
{
    // Worked example: a caption measuring 150 px at a 15 px font gets 15 * 120 / 150 * 0.98 =
    // 11.76 px, which makes it about 117.6 px wide, just under the row.
    constexpr float rowWidth = 120.0f;
    const auto font = label.getFont();
    const auto width = font.getStringWidthFloat (label.getText());
    // Captions that already fit keep their font unchanged.
    if (width > rowWidth)
        label.setFont (font.withHeight (font.getHeight() * rowWidth / width * 0.98f));
}

// Items get ids 1, 2, 3 and so on in list order; the Choice tables and the +1 and -1 conversions
// in loadSettings and saveSettings depend on this numbering.
template <typename ComboType>
ComboType& makeCombo (std::unique_ptr<ComboType>& combo, const juce::StringArray& items, juce::Component& parent)
{
    combo = std::make_unique<ComboType>();
    combo->addItemList (items, 1);
    parent.addAndMakeVisible (*combo);
    return *combo;
}

// An empty tooltip text leaves the toggle without a tooltip.
juce::ToggleButton& makeToggle (std::unique_ptr<juce::ToggleButton>& toggle,
                                const juce::String& text,
                                const juce::String& tooltip,
                                juce::Component& parent)
{
    toggle = std::make_unique<juce::ToggleButton> (text);
    if (tooltip.isNotEmpty())
        toggle->setTooltip (tooltip);
    parent.addAndMakeVisible (*toggle);
    return *toggle;
}
} // namespace

// The viewport does not own content (false), since content is a member; only the vertical
// scrollbar is shown.
SettingsMenu::SettingsMenu (ConfigLoader& settings)
    : configLoader (settings)
{
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);

    // The singleton is not created here, so without it the page keeps whatever look and feel it
    // inherits.
    if (auto* services = VEKSingleton::getInstanceWithoutCreating(); services != nullptr)
        setLookAndFeel (services->settingsLookAndFeel);

    // addGroup reads colours from getLookAndFeel, so the groups only pick up the settings colours
    // because the look and feel is set before this point.
    setupUIQualityControls();
    setupPerformanceControls();
    setupUserControls();
    setupAppearanceControls();
    setupMIDIControls();
    setupSaveControls();
    // Fitted once, right after the labels are built; changing a caption's text later would not
    // refit it.
    for (auto* caption : { qualityLabel.get(),
                           modulationSampleRateLabel.get(),
                           oversamplingLabel.get(),
                           usernameLabel.get(),
                           themeLabel.get(),
                           screenScaleLabel.get(),
                           classicPitchBendLabel.get(),
                           mpePitchBendLabel.get(),
                           slideModeLabel.get() })
        fitRowCaption (*caption);

    // setSelectedId changes the selection at once even though its notifications are asynchronous,
    // so the two visibility checks below already see the loaded choices.
    loadSettings();
    updateManualQualityVisibility();
    slideModeNoteLabel->setVisible (slideModeCombo->getSelectedId() != absoluteSlideId);
    // The layout depends on the visibilities set just above.
    resized();
    // The page starts hidden until the owner shows it.
    setVisible (false);
}

// Detaches the look and feel that the constructor attached.
SettingsMenu::~SettingsMenu() { setLookAndFeel (nullptr); }

// ---- Building -----------------------------------------------------------------------------------------------------

juce::GroupComponent& SettingsMenu::addGroup (std::unique_ptr<juce::GroupComponent>& group, const juce::String& title)
{
    // The colours are copied from the look and feel when the group is built; a later look-and-feel
    // change does not recolour existing groups.
    group = std::make_unique<juce::GroupComponent> (juce::String(), title);
    group->setColour (juce::GroupComponent::outlineColourId,
                      getLookAndFeel().findColour (CustomLookAndFeel::panelAnnotationColour));
    group->setColour (juce::GroupComponent::textColourId, getLookAndFeel().findColour (juce::Label::textColourId));
    content.addAndMakeVisible (*group);
    return *group;
}

void SettingsMenu::setupUIQualityControls()
{
    // Preset quality q has item id q + 1; the last item, Manual, is matched through
    // manualQualityId.
    auto& quality = addGroup (uiQualityGroup, "UI Quality Settings");
    makeLabel (qualityLabel, "Chaos Graph Quality:", quality);
    makeCombo (qualityCombo,
               { "Quality 0 (Lowest)",
                 "Quality 1 (Low)",
                 "Quality 2 (Balanced)",
                 "Quality 3 (High)",
                 "Quality 4 (Highest)",
                 "Manual" },
               quality);
    // Switching to or from Manual shows or hides a 190 px group, and everything below it moves, so
    // the page is laid out again.
    qualityCombo->onChange = [this]
    {
        updateManualQualityVisibility();
        resized();
    };
    makeToggle (openGLToggle,
                "OpenGL Rendering",
                "Enable/disable OpenGL for enhanced visual effects (disable for DAW compatibility)",
                quality);

    auto& manual = addGroup (manualQualityGroup, "Manual Quality Settings");
    // These four arrays are parallel: index 0 is the array size and index 3 the point count, and
    // loadSettings, saveSettings and updateManualQualityVisibility all rely on that order.
    const std::array<const char*, 4> names { "Array Size:", "Refresh Rate:", "Alpha:", "Pseudo Osc Points:" };
    const std::array<juce::Range<double>, 4> ranges {
        { { 250.0, 15000.0 }, { 5.0, 240.0 }, { 0.01, 1.0 }, { 100.0, 5000.0 } }
    };
    const std::array<double, 4> steps { 50.0, 1.0, 0.01, 50.0 };

    for (size_t i = 0; i < names.size(); ++i)
    {
        makeLabel (manualLabels[i], names[i], manual);
        manualSliders[i] = std::make_unique<juce::Slider>();
        // This is the starting range; updateManualQualityVisibility later caps the point-count
        // slider at the array size.
        manualSliders[i]->setRange (ranges[i], steps[i]);
        manualSliders[i]->setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);
        manual.addAndMakeVisible (*manualSliders[i]);
    }
}

void SettingsMenu::setupPerformanceControls()
{
    auto& performance = addGroup (performanceGroup, "Performance");
    makeToggle (aggressiveBypassToggle,
                "Aggressive Oscillator Bypass",
                "When enabled, bypassed voices will stop oscillation completely",
                performance);
    makeLabel (modulationSampleRateLabel, "Modulation Sample Rate:", performance);
    makeCombo (modulationSampleRateCombo, { "256 Hz", "512 Hz", "1024 Hz", "2048 Hz" }, performance);
    makeLabel (oversamplingLabel, "General Oversampling:", performance);
    // Item id = stored oversampling factor + 1, so a stored 0 selects "No Oversampling".
    makeCombo (oversamplingCombo,
               { "No Oversampling", "2x Oversampling", "4x Oversampling", "8x Oversampling", "16x Oversampling" },
               performance);
}

void SettingsMenu::setupUserControls()
{
    auto& user = addGroup (userSettingsGroup, "User Settings");
    makeLabel (usernameLabel, "Username:", user);
    usernameEditor = std::make_unique<juce::TextEditor>();
    usernameEditor->setMultiLine (false);
    usernameEditor->setTextToShowWhenEmpty (
        "Enter username...", getLookAndFeel().findColour (juce::Label::textColourId).withAlpha ((juce::uint8) 0x99));
    usernameEditor->setTooltip ("Used for preset authoring");
    user.addAndMakeVisible (*usernameEditor);

    makeToggle (godModeToggle, "God Mode", "Enable advanced features", user);
    // Hidden, but still loaded and saved, so the stored value comes back unchanged on Save.
    godModeToggle->setVisible (false);
    makeToggle (showDemoBanksToggle, "Show Demo Banks", "Show demo and tutorial preset banks in the browser", user);
}

void SettingsMenu::setupAppearanceControls()
{
    auto& appearance = addGroup (appearanceGroup, "Appearance");
    makeLabel (themeLabel, "Theme:", appearance);
    makeCombo (themeCombo, {}, appearance);
    makeLabel (screenScaleLabel, "Screen Scale:", appearance);
    makeCombo (
        screenScaleCombo, { "50% Scale", "75% Scale", "100% Scale (Default)", "125% Scale", "150% Scale" }, appearance);

    // Items are numbered from 1 in the order ThemeManager returns them; loadSettings matches the
    // current theme by its text.
    themeCombo->clear (juce::dontSendNotification);
    themeCombo->addItemList (ThemeManager::getInstance().getThemeNames(), 1);
}

void SettingsMenu::setupMIDIControls()
{
    auto& midi = addGroup (midiGroup, "MIDI Settings");
    makeLabel (classicPitchBendLabel, "Classic MIDI Pitchbend:", midi);
    makeCombo (classicPitchBendCombo,
               { plusMinus ("1 semitone"),
                 plusMinus ("2 semitones (Default)"),
                 plusMinus ("7 semitones"),
                 plusMinus ("12 semitones (1 octave)"),
                 plusMinus ("24 semitones (2 octaves)") },
               midi);
    makeLabel (mpePitchBendLabel, "MPE Pitchbend Range:", midi);
    makeCombo (mpePitchBendCombo,
               { plusMinus ("12 semitones (1 octave)"),
                 plusMinus ("24 semitones (2 octaves)"),
                 plusMinus ("48 semitones (4 octaves)") },
               midi);

    makeLabel (slideModeLabel, "MPE Slide Mode:", midi);
    // Item ids 1 to 3 stand for stored slide modes 0 to 2.
    makeCombo (slideModeCombo, { "Absolute", "Relative Bipolar", "Relative Unipolar" }, midi);
    slideModeCombo->setTooltip (
        juce::String (juce::CharPointer_UTF8 ("Absolute: Direct position 0-1 | Relative Bipolar: Center to \xc2\xb1"
                                              "1 | Relative Unipolar: Distance from center 0-1")));
    // The note row adds 30 px to the MIDI group (150 instead of 120), so the page is laid out
    // again.
    slideModeCombo->onChange = [this]
    {
        updateSlideModeNote();
        resized();
    };

    makeToggle (dynamicFullRangeToggle,
                "Dynamic Full Range",
                juce::String (juce::CharPointer_UTF8 ("Scale strike point to full \xc2\xb1"
                                                      "1 range in available space (relative modes only)")),
                midi);

    makeLabel (slideModeNoteLabel, "Note: Set your controller (Seaboard/MPE) to Absolute slide mode", midi);
    slideModeNoteLabel->setFont (juce::Font (11.0f, juce::Font::italic));
    slideModeNoteLabel->setColour (juce::Label::textColourId, juce::Colours::orange);
    slideModeNoteLabel->setJustificationType (juce::Justification::centredLeft);
}

void SettingsMenu::setupSaveControls()
{
    // The buttons and status label are members, put into content so they scroll with the groups.
    saveButton.onClick = [this] { saveSettings(); };
    cancelButton.onClick = [this] { cancel(); };
    content.addAndMakeVisible (saveButton);
    content.addAndMakeVisible (cancelButton);

    statusLabel.setText ({}, juce::dontSendNotification);
    statusLabel.setFont (juce::Font (12.0f, juce::Font::italic));
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::orange);
    statusLabel.setJustificationType (juce::Justification::centred);
    content.addAndMakeVisible (statusLabel);
}

// ---- Loading and saving -----------------------------------------------------------------------------------------

void SettingsMenu::loadSettings()
{
    auto& config = configLoader;

    const auto quality = config.chaosGraphPresetQuality.load();
    // A stored -1 means Manual; any other stored q selects id q + 1, so 2 selects "Quality 2
    // (Balanced)". The asynchronous notification runs the onChange later, which recomputes
    // visibility and layout again.
    qualityCombo->setSelectedId (quality == -1 ? manualQualityId : quality + 1, juce::sendNotificationAsync);

    manualSliders[0]->setValue (config.chaosGraphArraySize.load(), juce::sendNotificationAsync);
    manualSliders[1]->setValue (config.chaosGraphRefreshRate.load(), juce::sendNotificationAsync);
    manualSliders[2]->setValue (config.chaosGraphAlpha.load(), juce::sendNotificationAsync);
    manualSliders[3]->setValue (config.chaosGraphPseudoOscilloscopePoints.load(), juce::sendNotificationAsync);

    // Kept so that saveSettings can tell whether a setting that needs a restart has changed.
    initialOversamplingFactor = config.generalOversamplingFactor.load();
    oversamplingCombo->setSelectedId (initialOversamplingFactor + 1, juce::sendNotificationAsync);

    aggressiveBypassToggle->setToggleState (config.aggressiveOscillatorsBypass.load(), juce::dontSendNotification);
    openGLToggle->setToggleState (config.openGLEnabled.load(), juce::dontSendNotification);
    godModeToggle->setToggleState (config.godMode.load(), juce::dontSendNotification);
    showDemoBanksToggle->setToggleState (config.showDemoBanks.load(), juce::dontSendNotification);
    dynamicFullRangeToggle->setToggleState (config.slideDynamicFullRange.load(), juce::dontSendNotification);

    usernameEditor->setText (config.username, true);

    // Falls back to id 1, the first theme listed, when no item's text matches the current theme's
    // name.
    const auto currentTheme = ThemeManager::getInstance().getCurrentTheme().name;
    auto themeId = 1;
    for (int index = 0; index < themeCombo->getNumItems(); ++index)
        if (themeCombo->getItemText (index) == currentTheme)
        {
            themeId = themeCombo->getItemId (index);
            break;
        }
    themeCombo->setSelectedId (themeId, juce::sendNotificationAsync);

    // A stored 1.1 becomes id 4, the 125% entry.
    screenScaleCombo->setSelectedId (idAtOrAbove (screenScales, config.screenScale.load()),
                                     juce::sendNotificationAsync);

    initialModulationSampleRate = config.modulationSampleRate.load();
    modulationSampleRateCombo->setSelectedId (idAtOrAbove (modulationRates, initialModulationSampleRate),
                                              juce::sendNotificationAsync);
    classicPitchBendCombo->setSelectedId (idAtOrAbove (classicBendRanges, config.classicMidiPitchBendRange.load()),
                                          juce::sendNotificationAsync);
    mpePitchBendCombo->setSelectedId (idAtOrAbove (mpeBendRanges, config.mpePitchBendRange.load()),
                                      juce::sendNotificationAsync);
    slideModeCombo->setSelectedId (config.slideMode.load() + 1, juce::sendNotificationAsync);
}

void SettingsMenu::saveSettings()
{
    auto& config = configLoader;

    // In Manual mode the preset index becomes -1 and all four values are written; for a preset,
    // only the index is written and the stored manual values stay as they were.
    if (qualityCombo->getSelectedId() == manualQualityId)
    {
        config.chaosGraphPresetQuality = -1;
        config.chaosGraphArraySize = static_cast<int> (manualSliders[0]->getValue());
        config.chaosGraphRefreshRate = static_cast<int> (manualSliders[1]->getValue());
        config.chaosGraphAlpha = static_cast<float> (manualSliders[2]->getValue());
        config.chaosGraphPseudoOscilloscopePoints = static_cast<int> (manualSliders[3]->getValue());
    }
    else
    {
        config.chaosGraphPresetQuality = qualityCombo->getSelectedId() - 1;
    }

    config.generalOversamplingFactor = oversamplingCombo->getSelectedId() - 1;
    config.aggressiveOscillatorsBypass = aggressiveBypassToggle->getToggleState();
    // Always written as false; no control on this page sets it.
    config.sparksAndGlitter = false;
    config.openGLEnabled = openGLToggle->getToggleState();
    config.username = usernameEditor->getText();
    config.godMode = godModeToggle->getToggleState();
    config.showDemoBanks = showDemoBanksToggle->getToggleState();

    // The name is always stored, but ThemeManager is switched only when the name differs, since a
    // theme change replaces the whole editor content.
    const auto newTheme = themeCombo->getText();
    const bool themeChanged = newTheme != config.themeName;
    config.themeName = newTheme;
    if (themeChanged)
        ThemeManager::getInstance().setCurrentTheme (newTheme);

    // Each lookup that yields nullopt, meaning no item is selected, keeps the earlier stored
    // value.
    if (const auto scale = valueOf (screenScales, screenScaleCombo->getSelectedId()))
        config.screenScale = static_cast<float> (*scale);
    if (const auto rate = valueOf (modulationRates, modulationSampleRateCombo->getSelectedId()))
        config.modulationSampleRate = static_cast<int> (*rate);
    if (const auto range = valueOf (classicBendRanges, classicPitchBendCombo->getSelectedId()))
        config.classicMidiPitchBendRange = static_cast<int> (*range);
    if (const auto range = valueOf (mpeBendRanges, mpePitchBendCombo->getSelectedId()))
        config.mpePitchBendRange = static_cast<int> (*range);
    if (const auto id = slideModeCombo->getSelectedId(); id >= 1 && id <= 3)
        config.slideMode = id - 1;

    config.slideDynamicFullRange = dynamicFullRangeToggle->getToggleState();

    // When saving fails, the config fields are already updated in memory, but onSettingsSaved is
    // not called and the status turns red.
    if (!config.SaveCurrentConfig())
    {
        statusLabel.setText ("Error: Failed to save settings to file.", juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, juce::Colours::red);
        return;
    }

    // A success after a failed save must not keep the error's red.
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::orange);

    // Called before the status text is built.
    if (onSettingsSaved)
        onSettingsSaved();

    // Compared against the values read in loadSettings, not the previous save: load 512, save
    // 1024, and the restart note appears; save 512 again and it goes away.
    const bool rateChanged = config.modulationSampleRate.load() != initialModulationSampleRate;
    const bool oversamplingChanged = config.generalOversamplingFactor.load() != initialOversamplingFactor;

    juce::String status = "Settings saved!";
    if (rateChanged && oversamplingChanged)
        status << " Modulation sample rate and oversampling changes require restart.";
    else if (oversamplingChanged)
        status << " Oversampling change requires restart.";
    else if (rateChanged)
        status << " Modulation sample rate change requires restart.";

    statusLabel.setText (status, juce::dontSendNotification);
}

// Writes nothing to the config and does not reset the controls, so any unsaved edits remain in
// them.
void SettingsMenu::cancel()
{
    // Hidden with the focus inside, the page would leave it with whichever control of the editor the
    // toolkit finds first; the editor takes it back instead, as it answers the undo and redo keys.
    const bool heldFocus = hasKeyboardFocus (true);
    // Focus is given away before hiding, while the page is still showing.
    if (heldFocus)
        giveAwayKeyboardFocus();

    setVisible (false);

    // Hands focus back only when the page actually held it.
    if (auto* parent = getParentComponent(); parent != nullptr && heldFocus)
        handKeyboardFocusBack (*parent);

    if (onClose)
        onClose();
}

// ---- Reactions ----------------------------------------------------------------------------------------------------

void SettingsMenu::updateManualQualityVisibility()
{
    // The manual group is visible only when Manual is selected.
    const bool manual = qualityCombo->getSelectedId() == manualQualityId;
    manualQualityGroup->setVisible (manual);

    if (!manual)
        return;

    // Caps the point count at the array size. For example, with an array size of 2000 the range
    // becomes 100 to 2000 in steps of 50, and a point count of 3000 drops to 2000. The array-size
    // slider has no callback here, so this only runs when the quality choice changes or at
    // construction.
    auto& points = *manualSliders[3];
    const auto arraySize = manualSliders[0]->getValue();
    points.setRange (100.0, arraySize, 50.0);
    if (points.getValue() > arraySize)
        points.setValue (arraySize, juce::sendNotificationAsync);
}

void SettingsMenu::updateSlideModeNote()
{
    slideModeNoteLabel->setVisible (slideModeCombo->getSelectedId() != absoluteSlideId);
}

// ---- Layout and painting ----------------------------------------------------------------------------------------

void SettingsMenu::resized()
{
    // The title band is 40 px, or the whole height when the page is shorter; the viewport takes
    // the rest.
    const auto band = juce::jmin (getHeight(), 40);
    viewport.setBounds (0, band, getWidth(), getHeight() - band);

    // With b = 1000, the half-width columns m are 462 px (the second starts at x 497), full-width
    // groups c are 940, each MIDI combo w is 330, and a = 342 centres the pair of buttons within
    // content, which is b - 20 wide.
    const auto b = viewport.getWidth();
    const auto c = b - 60;
    const auto m = (b - 75) / 2;
    const auto k = (b - 80) / 2;
    const auto w = (b - 340) / 2;
    const auto a = (b - 315) / 2;
    // t is the top of the user and appearance row: 400 when the 180 px manual group sits at 210,
    // otherwise 210. v = t + h is the bottom of the MIDI group minus 135; with both optional parts
    // hidden, v = 330, the buttons sit at y 510 and content is 645 px tall.
    const auto t = manualQualityGroup->isVisible() ? 400 : 210;
    const auto h = slideModeNoteLabel->isVisible() ? 150 : 120;
    const auto v = t + h;

    // Children are positioned relative to their own group.
    uiQualityGroup->setBounds (20, 75, m, 120);
    qualityLabel->setBounds (10, 25, 120, 25);
    qualityCombo->setBounds (135, 25, m - 145, 25);
    openGLToggle->setBounds (10, 58, m - 20, 25);

    performanceGroup->setBounds (m + 35, 75, m, 120);
    aggressiveBypassToggle->setBounds (10, 25, m - 20, 25);
    modulationSampleRateLabel->setBounds (10, 58, 120, 25);
    modulationSampleRateCombo->setBounds (135, 58, m - 145, 25);
    oversamplingLabel->setBounds (10, 91, 120, 25);
    oversamplingCombo->setBounds (135, 91, m - 145, 25);

    if (manualQualityGroup->isVisible())
    {
        manualQualityGroup->setBounds (20, 210, c, 180);
        for (size_t i = 0; i < manualSliders.size(); ++i)
        {
            // The slider rows are 35 px apart, at y 25, 60, 95 and 130 inside the 180 px group.
            const auto y = 25 + 35 * static_cast<int> (i);
            manualLabels[i]->setBounds (10, y, k, 20);
            manualSliders[i]->setBounds (k + 15, y, k - 5, 20);
        }
    }

    userSettingsGroup->setBounds (20, t, m, 120);
    usernameLabel->setBounds (10, 25, 120, 25);
    usernameEditor->setBounds (135, 25, m - 145, 25);
    godModeToggle->setBounds (10, 58, m - 20, 25);
    showDemoBanksToggle->setBounds (10, 91, m - 20, 25);

    appearanceGroup->setBounds (m + 35, t, m, 120);
    themeLabel->setBounds (10, 25, 120, 25);
    themeCombo->setBounds (135, 25, m - 145, 25);
    screenScaleLabel->setBounds (10, 58, 120, 25);
    screenScaleCombo->setBounds (135, 58, m - 145, 25);

    midiGroup->setBounds (20, t + 135, c, h);
    classicPitchBendLabel->setBounds (10, 25, 120, 25);
    classicPitchBendCombo->setBounds (135, 25, w, 25);
    // The second MIDI column starts after the first combo and a 10 px gap, and its combo follows a
    // 120 px caption.
    mpePitchBendLabel->setBounds (w + 145, 25, 120, 25);
    mpePitchBendCombo->setBounds (w + 270, 25, w, 25);
    slideModeLabel->setBounds (10, 58, 120, 25);
    slideModeCombo->setBounds (135, 58, w, 25);
    dynamicFullRangeToggle->setBounds (w + 145, 58, w + 125, 25);
    slideModeNoteLabel->setBounds (10, 91, b - 80, 20);

    saveButton.setBounds (a + 20, v + 180, 120, 30);
    cancelButton.setBounds (a + 155, v + 180, 120, 30);
    statusLabel.setBounds (20, v + 220, c, 25);

    // The content's height sets how far the viewport can scroll.
    content.setSize (b - 20, v + 315);
}

void SettingsMenu::paint (juce::Graphics& g)
{
    // The title band uses the same height rule as resized, so it matches the gap above the
    // viewport.
    BackgroundPaint (g, *this);

    const auto band = juce::jmin (getHeight(), 40);
    g.setColour (getLookAndFeel().findColour (CustomLookAndFeel::headerBackground));
    g.fillRect (0, 0, getWidth(), band);

    g.setColour (getLookAndFeel().findColour (juce::Label::textColourId));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    // jmax stops the text width from going negative when the page is narrower than 40 px.
    g.drawText ("Settings", 20, 0, juce::jmax (getWidth() - 40, 0), band, juce::Justification::centredLeft, true);
}

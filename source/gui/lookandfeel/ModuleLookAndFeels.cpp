/*
 * Provides the per-module JUCE look-and-feel classes, their few drawing and font overrides, and
 * the code that builds and rebuilds the shared instances held by the services singleton. Each
 * constructor tags its object with a module name and applies the theme manager's current theme
 * once. createModuleLookAndFeels empties all nineteen service slots and fills them again in a
 * fixed order; if any construction throws, the slots are emptied again. LookAndFeelRebuilder
 * listens to the theme manager and calls a creator once per theme change across every instance,
 * then tells its owner to rebuild.
 */
#include "gui/lookandfeel/ModuleLookAndFeels.h"

#include "gui/lookandfeel/ThemeManager.h"
#include "gui/presetbrowser/PresetCombo.h"
#include "services/VEKSingleton.h"

#include <optional>

namespace
{
// Each call reads the theme the manager holds now, so callers see a theme change as soon as the
// manager switches.
const ThemeData& currentTheme() { return ThemeManager::getInstance().getCurrentTheme(); }

// A module's themed button font; a family of "default" defers to the shared button font, and the
// size 14 that a missing entry reports is drawn at 12.
juce::Font themedButtonFont (const juce::String& key)
{
    const auto& theme = currentTheme();
    // getFont returns family "default", size 14, plain for a missing key, so a module without its
    // own entry falls through to the shared button font below.
    auto entry = theme.getFont (key);
    if (entry.family == "default")
        entry = theme.getFont ("default.button");
    // The size test checks the value and not where it came from, so an entry that names size 14
    // explicitly is also drawn at 12.
    if (entry.size == 14.0f)
        entry.size = 12.0f;
    return ThemeManager::resolveFont (entry);
}

bool isInAlertWindow (const juce::Component& component)
{
    // Only the direct parent is checked; an editor nested deeper inside an alert window does not
    // count.
    return dynamic_cast<const juce::AlertWindow*> (component.getParentComponent()) != nullptr;
}

juce::Label* createPresetComboTextBox (juce::ComboBox& box)
{
    // Preset combos get the dedicated label type; the combo box takes ownership of the returned
    // label, and comboLabel only records which label that is.
    if (auto* presetCombo = dynamic_cast<PresetCombo*> (&box))
    {
        auto* label = new PresetComboLabel();
        presetCombo->comboLabel = label;
        return label;
    }
    // Every other combo box gets a plain label with empty name and text, owned by the combo box as
    // well.
    return new juce::Label (juce::String(), juce::String());
}

template <typename LookAndFeelType>
void replaceLookAndFeel (SharedLookAndFeelSlot<LookAndFeelType>& slot)
{
    // Built before the old one goes, so a throwing constructor leaves the slot as it was.
    auto created = std::make_unique<LookAndFeelType>();
    // The slot takes over the raw pointer only after construction has succeeded.
    slot = created.release();
}
} // namespace

// ---- The nineteen -----------------------------------------------------------------------------------------------

#define VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR(ClassName, module)                                                        \
    ClassName::ClassName()                                                                                             \
        : CustomLookAndFeel (module)                                                                                   \
    {                                                                                                                  \
        applyThemeData (currentTheme());                                                                               \
    }

// The default object passes an empty module name; the other eighteen pass their module's name.
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (DefaultLookAndFeel, juce::String())
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (VEKscLookAndFeel, "VEKsc")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (VoiceSelectorLookAndFeel, "VoiceSelector")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (LadderLookAndFeel, "Ladder")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (XpanderFilterLookAndFeel, "XpanderFilter")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (WestCoastFilterLookAndFeel, "WestCoastFilter")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (OutLookAndFeel, "Out")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (VPSLookAndFeel, "VPS")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (VCALookAndFeel, "VCA")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (MPEInputLookAndFeel, "MPEInput")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (LFOLookAndFeel, "LFO")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (PIM2LookAndFeel, "PIM2")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (PresetExplorerLookAndFeel, "PresetExplorer")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (DualSlopeLookAndFeel, "DualSlope")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (SyncTempoDrawerLookAndFeel, "SyncTempoDrawer")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (SpacerLookAndFeel, "Spacer")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (MenuBarLookAndFeel, "MenuBar")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (PresetManagerUILookAndFeel, "PresetManagerUI")
VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR (SettingsLookAndFeel, "Settings")

#undef VEK_THEMED_LOOK_AND_FEEL_CONSTRUCTOR

int VPSLookAndFeel::getSliderPopupPlacement (juce::Slider& slider)
{
    // Only above or below: a bubble beside the knob would cover the neighbouring controls.
    return static_cast<int> (slider.getProperties().getWithDefault ("BubblePos", 3));
}

// The button and height arguments are ignored; every text button of this module gets the themed
// font.
juce::Font MPEInputLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return themedButtonFont ("MPEInput.buttonFont");
}

// Same as the MPE input override, reading the LFO's font key.
juce::Font LFOLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return themedButtonFont ("LFO.buttonFont"); }

juce::Font PIM2LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // Only the button named "pim2ReseedButton" gets the themed font; every other PIM2 button keeps
    // JUCE's V4 button font.
    if (button.getName() == "pim2ReseedButton")
        return themedButtonFont ("PIM2.buttonFont");
    return juce::LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

// Every text button of this module gets the themed font, whatever its height.
juce::Font DualSlopeLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return themedButtonFont ("DualSlope.buttonFont");
}

juce::Label* PresetManagerUILookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // Shares the preset-combo label handling with the preset explorer.
    return createPresetComboTextBox (box);
}

// ---- Preset explorer --------------------------------------------------------------------------------------------

void PresetExplorerLookAndFeel::fillTextEditorBackground (juce::Graphics& g,
                                                          int width,
                                                          int height,
                                                          juce::TextEditor& editor)
{
    // The face is a rounded rectangle with an 8-pixel corner radius.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 8.0f);

    // Inside an alert window a one-pixel underline in the outline colour is added along the bottom
    // row; the width check skips it for a zero-width editor.
    if (isInAlertWindow (editor) && width >= 1)
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.fillRect (0, height - 1, width, 1);
    }
}

void PresetExplorerLookAndFeel::drawTextEditorOutline (juce::Graphics& g,
                                                       int width,
                                                       int height,
                                                       juce::TextEditor& editor)
{
    // Alert-window editors already got their underline from the background, and disabled editors
    // get no outline at all.
    if (isInAlertWindow (editor) || !editor.isEnabled())
        return;

    // A read-only editor keeps the normal outline colour even while it has focus.
    const bool focused = editor.hasKeyboardFocus (true) && !editor.isReadOnly();
    g.setColour (
        editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    // A 2-pixel line on the same 8-pixel radius as the background fill.
    g.drawRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 8.0f, 2.0f);
}

juce::Label* PresetExplorerLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // Same label handling as the preset manager UI.
    return createPresetComboTextBox (box);
}

void PresetExplorerLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    // The fill colour comes from this look-and-feel, while the lines below use the header's own
    // colours.
    g.fillAll (findColour (juce::TableHeaderComponent::backgroundColourId));

    const auto height = header.getHeight();
    g.setColour (header.findColour (juce::TableHeaderComponent::outlineColourId));
    // One-pixel line across the bottom row of the header.
    g.fillRect (0, height - 1, header.getWidth(), 1);

    // Counts only visible columns and draws a one-pixel divider on the last pixel column of each,
    // right to left.
    for (int column = header.getNumColumns (true); --column >= 0;)
        g.fillRect (header.getColumnPosition (column).getRight() - 1, 0, 1, height);
}

void PresetExplorerLookAndFeel::drawTableHeaderColumn (juce::Graphics& g,
                                                       juce::TableHeaderComponent& header,
                                                       const juce::String& columnName,
                                                       int,
                                                       int width,
                                                       int height,
                                                       bool isMouseOver,
                                                       bool isMouseDown,
                                                       int columnFlags)
{
    // Pressed wins over hover; with neither, nothing is filled and the header background shows
    // through.
    if (isMouseDown)
        g.fillAll (header.findColour (juce::TableHeaderComponent::highlightColourId));
    else if (isMouseOver)
        g.fillAll (header.findColour (juce::TableHeaderComponent::backgroundColourId)
                       .interpolatedWith (findColour (selectedRowColourId), 0.15f));

    // Leaves 4 pixels at each side for the text and arrow, clamped to zero width for columns
    // narrower than 8.
    juce::Rectangle<int> area (4, 0, juce::jmax (width - 8, 0), height);
    const auto textColour = header.findColour (juce::TableHeaderComponent::textColourId);

    const bool sortedForwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool sortedBackwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (sortedForwards || sortedBackwards)
    {
        juce::Path arrow;
        // A triangle in a unit box: the apex is above the base for forward sorting and below it
        // for backward.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, sortedForwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        // The arrow gets a box at most half the header height wide, cut from the right end of the
        // text area and shrunk by 2 on every side; for a 100 by 24 column the text area is 92
        // wide, the arrow box 8 by 20 and the text keeps 80.
        const auto arrowArea = area.removeFromRight (juce::jmin (area.getWidth(), height / 2)).reduced (2);
        g.setColour (textColour);
        g.fillPath (arrow, arrow.getTransformToScaleToFit (arrowArea.toFloat(), true));
    }

    g.setColour (textColour);
    // Bold text at half the header height, for example 12 for a 24-pixel header, on one line only.
    g.setFont (juce::Font (static_cast<float> (height) * 0.5f, juce::Font::bold));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

void PresetExplorerLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box,
                                                          juce::Graphics& g,
                                                          const juce::Path& path,
                                                          juce::Image& cachedImage)
{
    // Only the shadow: the explorer's call-out content paints its own face.
    if (cachedImage.isNull())
    {
        // Built on the first paint only, at least one pixel each way, then reused while the image
        // stays set.
        cachedImage =
            juce::Image (juce::Image::ARGB, juce::jmax (1, box.getWidth()), juce::jmax (1, box.getHeight()), true);
        juce::Graphics shadowGraphics (cachedImage);
        // Shadow of the call-out outline with radius 8, moved 2 pixels down.
        juce::DropShadow (juce::Colours::black.withAlpha (juce::uint8 (0xB2)), 8, { 0, 2 })
            .drawForPath (shadowGraphics, path);
    }

    // An opaque fill colour so the cached image is drawn at full opacity.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);
}

// Same 8-pixel corner radius as the explorer's text editors.
float PresetExplorerLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 8.0f; }

// ---- Fonts ------------------------------------------------------------------------------------------------------

juce::Font getSurveyorFont (float height)
{
    // Both lists are built once per process on the first call, so fonts installed later are not
    // seen.
    static const juce::StringArray availableFonts = juce::Font::findAllTypefaceNames();
    static const juce::StringArray preferredFonts { "Bahnschrift", "Helvetica Neue" };

    // The first installed family in list order wins.
    for (const auto& name : preferredFonts)
        if (availableFonts.contains (name))
            return juce::Font (name, height, juce::Font::plain);

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
}

// ---- Shared objects ---------------------------------------------------------------------------------------------

void createModuleLookAndFeels (VEKSingleton& services, const juce::String& errorPrefix)
{
    // Empties every slot before building, so no object from the previous theme survives into the
    // new set.
    services.cleanupLookAndFeels();

    try
    {
        replaceLookAndFeel (services.defaultLookAndFeel);
        replaceLookAndFeel (services.vekscLookAndFeel);
        replaceLookAndFeel (services.voiceSelectorLookAndFeel);
        replaceLookAndFeel (services.ladderLookAndFeel);
        replaceLookAndFeel (services.xpanderFilterLookAndFeel);
        replaceLookAndFeel (services.westCoastFilterLookAndFeel);
        replaceLookAndFeel (services.outLookAndFeel);
        replaceLookAndFeel (services.vpsLookAndFeel);
        replaceLookAndFeel (services.vcaLookAndFeel);
        replaceLookAndFeel (services.mpeInputLookAndFeel);
        replaceLookAndFeel (services.lfoLookAndFeel);
        replaceLookAndFeel (services.pim2LookAndFeel);
        replaceLookAndFeel (services.presetExplorerLookAndFeel);
        replaceLookAndFeel (services.dualSlopeLookAndFeel);
        replaceLookAndFeel (services.syncTempoDrawerLookAndFeel);
        replaceLookAndFeel (services.spacerLookAndFeel);
        replaceLookAndFeel (services.menuBarLookAndFeel);
        replaceLookAndFeel (services.presetManagerUILookAndFeel);
        replaceLookAndFeel (services.settingsLookAndFeel);
    }
    catch (const std::exception& error)
    {
        // Slots already filled by this call are emptied again, so a failure leaves no partial set.
        services.cleanupLookAndFeels();
        services.logGeneralMessage (errorPrefix + juce::String (error.what()));
        // Rethrows the same exception to the caller after logging.
        throw;
    }
}

LookAndFeelRebuilder::LookAndFeelRebuilder (std::function<void()> callback, Creator creator)
    : onRebuilt (std::move (callback))
    , create (std::move (creator))
{
    // Registers with the theme manager for the lifetime of this object; the destructor removes it
    // again.
    ThemeManager::getInstance().addChangeListener (this);
}

LookAndFeelRebuilder::~LookAndFeelRebuilder() { ThemeManager::getInstance().removeChangeListener (this); }

// Runs for every rebuilder on each theme change broadcast.
void LookAndFeelRebuilder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Which theme change the shared objects were last rebuilt for, process-wide.
    static std::optional<juce::uint64> lastRebuiltChange;
    // The count identifies the change; two rebuilders hearing the same broadcast read the same
    // value.
    const auto change = ThemeManager::getInstance().getChangeCount();

    // Without the services singleton nothing is built, and a count equal to the last rebuilt one
    // is skipped: with two editors and change count 5, the first rebuilds and stores 5, the second
    // sees 5 and skips.
    if (auto* services = VEKSingleton::getInstanceWithoutCreating(); services != nullptr && lastRebuiltChange != change)
    {
        // Stored before building, so a throwing rebuild is not retried by the next listener for
        // the same change.
        lastRebuiltChange = change;
        try
        {
            create (*services, "Error recreating look and feels: ");
        }
        catch (const std::exception&)
        {
            // Already logged and the slots emptied; the owner rebuilds with the default look.
            services->cleanupLookAndFeels();
        }
    }

    // Called whether or not this instance rebuilt, so every owner refreshes after each change.
    if (onRebuilt)
        onRebuilt();
}

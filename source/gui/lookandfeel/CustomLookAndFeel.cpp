/*
 * Builds each look-and-feel's colours, knob values and background gradient from a theme, and draws
 * the padlock icon. The constructor loads default knob values and a default colour for each
 * program colour id. applyThemeData then layers the theme's global colours and floats, the
 * "defaultSystemGUI" entry for the system window names, and the entry named after the module, so
 * later layers overwrite earlier ones. Setting a colour also records which non-modulatable colours
 * the theme supplied, and the fallback pass that ends applyThemeData fills in only the rest. Only
 * the slider track and button-on colours are written to the loading log.
 */
#include "gui/lookandfeel/CustomLookAndFeel.h"

#include "services/VEKSingleton.h"

namespace
{
// How a colour assignment is logged: not at all, as a base setting, or as a named module's
// override.
enum class LogForm
{
    none,
    setting,
    overriding
};

const ModuleThemeData* findEntry (const ThemeData& theme, const juce::String& entryName)
{
    const auto found = theme.modules.find (entryName);
    return found != theme.modules.end() ? &found->second : nullptr;
}

// True only when the entry exists and its gradient is switched on; a missing entry counts as no
// gradient.
bool hasEnabledGradient (const ThemeData& theme, const juce::String& entryName)
{
    const auto* entry = findEntry (theme, entryName);
    return entry != nullptr && entry->backgroundGradient.gradientEnable;
}

// Theme lines go where the other loading messages go; without the shared services they go nowhere,
// and a look-and-feel never creates the services just to log.
void logThemeLine (const juce::String& line)
{
    if (auto* services = VEKSingleton::getInstanceWithoutCreating())
        services->logLoadingMessage (line);
}

// Only these two colour ids produce log lines; every other id maps to null, and logColour skips
// it.
const char* loggedColourName (int colourId)
{
    if (colourId == juce::Slider::trackColourId)
        return "Slider::trackColourId";
    if (colourId == juce::TextButton::buttonOnColourId)
        return "TextButton::buttonOnColourId";
    return nullptr;
}

void logColour (LogForm form, const juce::String& moduleName, int colourId, juce::Colour colour)
{
    const auto* name = loggedColourName (colourId);
    if (name == nullptr || form == LogForm::none)
        return;

    if (form == LogForm::setting)
        logThemeLine ("  -> Setting " + juce::String (name) + " to: " + colour.toString());
    else
        logThemeLine ("  -> [" + moduleName + "] Overriding " + juce::String (name) + " to: " + colour.toString());
}

// Maps the three non-modulatable colour ids to their bit in nonModulatableColourFlags; any other
// id gives -1, which applyColours ignores.
int nonModulatableFlagFor (int colourId)
{
    switch (colourId)
    {
        case CustomLookAndFeel::nonModulatableRotarySliderFillColourId:
            return CustomLookAndFeel::fillColourSet;
        case CustomLookAndFeel::nonModulatableRotarySliderOutlineColourId:
            return CustomLookAndFeel::outlineColourSet;
        case CustomLookAndFeel::nonModulatableThumbColourId:
            return CustomLookAndFeel::thumbColourSet;
        default:
            return -1;
    }
}

// Mitered joins with butt ends, so the stroke stops exactly at the path's end points.
juce::PathStrokeType plainStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}
} // namespace

const juce::StringArray CustomLookAndFeel::systemGUIModuleNames {
    "MenuBar", "PresetManagerUI", "PresetExplorer", "Settings"
};

// Ids without a listed case come back opaque black, the same as the cases listed as black.
juce::Colour CustomLookAndFeel::defaultProgramColour (int colourId)
{
    switch (colourId)
    {
        case negativeSliderFillerTrackId:
            return juce::Colours::red;
        case SliderTickId:
        case popUpOutline:
        case padTitleColour:
        case nonModulatableThumbColourId:
            return juce::Colours::white;
        case buttonNormal:
        case padBackgroundColour:
        case graphXAxis:
        case graphYAxis:
        case listBoxCellBackground:
        case moduleBorderColor:
        case nonModulatableRotarySliderFillColourId:
            return juce::Colours::darkgrey;
        case buttonOver:
            return juce::Colours::grey;
        case buttonPressed:
        case panelAnnotationColour:
        case nonModulatableRotarySliderOutlineColourId:
            return juce::Colours::lightgrey;
        case buttonInactive:
        case presetButtonBackground:
            return juce::Colours::darkslategrey;
        case toggleAltColour:
            return juce::Colours::orange;
        case padXColour:
        case selectedRowColourId:
            return juce::Colours::blue;
        case padYColour:
            return juce::Colours::green;
        case joystickColour:
            return juce::Colours::yellow;
        case graphColour:
            return juce::Colours::cyan;
        case graphBackground:
        case padTitleBackgroundColour:
        case headerBackground:
            return juce::Colours::black;
        default:
            return juce::Colours::black;
    }
}

CustomLookAndFeel::CustomLookAndFeel (const juce::String& name)
    : moduleName (name)
{
    SetDefaultFloatValues();
    currentLockStyle = flat;

    // Covers every id from 5462 to 5488 inclusive, so findColour has a value for each program id
    // before any theme is applied.
    for (int id = firstProgramColourId; id <= lastProgramColourId; ++id)
        setColour (id, defaultProgramColour (id));
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

// Float ids 0 to 6 each get a value here; an id set nowhere reads as 1.0 through findFloatValue.
void CustomLookAndFeel::SetDefaultFloatValues()
{
    setFloatValue (knobRelativeDiameterId, 0.7f);
    setFloatValue (KnobRelativeSpacingId, 0.09f);
    setFloatValue (KnobRelativeTrackThicknessId, 0.1f);
    setFloatValue (knobRelativeBorderSizeId, 0.1f);
    setFloatValue (knobThumbWidthId, 0.1f);
    setFloatValue (knobThumbLengthId, 1.1f);
    setFloatValue (knobTickSizeId, 0.1f);
}

float CustomLookAndFeel::findFloatValue (int id) const
{
    const auto found = floatValueTable.find (id);
    return found != floatValueTable.end() ? found->second : 1.0f;
}

// Overwrites any earlier value for the id, which is how the theme layers replace these defaults.
void CustomLookAndFeel::setFloatValue (int id, float value) { floatValueTable[id] = value; }

// ---- Theme ------------------------------------------------------------------------------------------------------

void CustomLookAndFeel::applyThemeData (const ThemeData& theme)
{
    // System windows are matched by exact name in systemGUIModuleNames; an empty name never counts
    // as one.
    const bool isSystemGUI = moduleName.isNotEmpty() && systemGUIModuleNames.contains (moduleName);

    // The global theme colours are logged only for modules outside the system list.
    applyColours (theme.colors, {}, !isSystemGUI);
    applyFloats (theme.floatValues);

    if (isSystemGUI)
        applySystemGUIDefaults (theme);

    // A look-and-feel without a module name takes only the "default" entry's gradient, and loses
    // any gradient when that entry's gradient is off or missing.
    if (moduleName.isNotEmpty())
        applyOwnModuleEntry (theme);
    else
        applyEnabledGradientOrClear (theme, "default");

    // Any non-zero lockStyle selects the flat padlock; zero selects the skeuomorphic one.
    currentLockStyle = theme.lockStyle != 0 ? flat : skeuomorphic;

    // The next user of each padlock draws it again, in the new style.
    lockImage = {};
    presetTableLockImage = {};
    textFieldLockImage = {};

    // Runs last, so the fallbacks copy the rotary slider colours as they stand after every theme
    // layer.
    setupNonModulatableColorFallbacks();
}

void CustomLookAndFeel::applyColours (const std::map<int, juce::Colour>& themeColours,
                                      const juce::String& overridingModule,
                                      bool log)
{
    const auto form = !log ? LogForm::none : (overridingModule.isEmpty() ? LogForm::setting : LogForm::overriding);

    for (const auto& [id, colour] : themeColours)
    {
        // Records that the theme supplied this colour, so setupNonModulatableColorFallbacks will
        // not replace it.
        if (const auto flag = nonModulatableFlagFor (id); flag >= 0)
            nonModulatableColourFlags.set (static_cast<size_t> (flag));

        logColour (form, overridingModule, id, colour);
        setColour (id, colour);
    }
}

void CustomLookAndFeel::applyFloats (const std::map<int, float>& floats)
{
    for (const auto& [id, value] : floats)
        setFloatValue (id, value);
}

void CustomLookAndFeel::clearGradient()
{
    moduleGradient.reset();
    moduleGradientEnabled = false;
}

void CustomLookAndFeel::applyEnabledGradientOrClear (const ThemeData& theme, const juce::String& entryName)
{
    if (hasEnabledGradient (theme, entryName))
        applyGradient (findEntry (theme, entryName)->backgroundGradient);
    else
        clearGradient();
}

// Gradient priority for system windows: the enabled "defaultSystemGUI" gradient first, then the
// enabled "default" gradient; otherwise the gradient is left as it was. The entry's colours and
// floats are applied without logging.
void CustomLookAndFeel::applySystemGUIDefaults (const ThemeData& theme)
{
    if (const auto* systemDefaults = findEntry (theme, "defaultSystemGUI"))
    {
        applyColours (systemDefaults->colors, {}, false);
        applyFloats (systemDefaults->floatValues);

        if (systemDefaults->backgroundGradient.gradientEnable)
        {
            applyGradient (systemDefaults->backgroundGradient);
            return;
        }
    }

    if (hasEnabledGradient (theme, "default"))
        applyGradient (findEntry (theme, "default")->backgroundGradient);
}

// Without its own entry, a non-system module falls back to the "default" gradient. With an entry,
// its colours (logged as overrides) and floats apply, and its gradient decides the rest. An
// enabled gradient is applied, and one that is present but disabled clears the gradient. When it
// is absent, non-system modules fall back to "default", while system modules keep a gradient only
// when "defaultSystemGUI" has one enabled.
void CustomLookAndFeel::applyOwnModuleEntry (const ThemeData& theme)
{
    const bool isSystemGUI = systemGUIModuleNames.contains (moduleName);
    const auto* own = findEntry (theme, moduleName);

    if (own == nullptr)
    {
        // A system window without its own entry keeps what its system defaults gave it.
        if (!isSystemGUI)
            applyEnabledGradientOrClear (theme, "default");
        return;
    }

    applyColours (own->colors, moduleName, true);
    applyFloats (own->floatValues);

    const auto& gradient = own->backgroundGradient;
    if (gradient.gradientEnable)
        applyGradient (gradient);
    else if (gradient.isPresent)
        clearGradient(); // the theme switched this module's gradient off on purpose
    else if (!isSystemGUI)
        applyEnabledGradientOrClear (theme, "default");
    else if (!hasEnabledGradient (theme, "defaultSystemGUI"))
        clearGradient();
}

// The points are taken as given, and color1 and color2 become the stops at 0 and 1. The new
// gradient replaces any earlier one and turns the gradient on.
void CustomLookAndFeel::applyGradient (const ModuleThemeData::GradientData& gradient)
{
    auto newGradient = std::make_unique<juce::ColourGradient>();
    newGradient->point1 = { gradient.x1, gradient.y1 };
    newGradient->point2 = { gradient.x2, gradient.y2 };
    newGradient->isRadial = gradient.isRadial;
    newGradient->addColour (0.0, gradient.color1);
    newGradient->addColour (1.0, gradient.color2);

    moduleGradient = std::move (newGradient);
    moduleGradientEnabled = true;
}

// Reads the rotary slider colours with findColour, so if a theme left them unset, JUCE's V4 values
// are passed on to the non-modulatable ids.
void CustomLookAndFeel::setupNonModulatableColorFallbacks()
{
    // Unless the theme says otherwise, a non-modulatable knob shows the modulatable body and border
    // colours swapped, with a pointer in the modulatable body colour.
    if (!nonModulatableColourFlags.test (fillColourSet))
        setColour (nonModulatableRotarySliderFillColourId, findColour (juce::Slider::rotarySliderOutlineColourId));
    if (!nonModulatableColourFlags.test (outlineColourSet))
        setColour (nonModulatableRotarySliderOutlineColourId, findColour (juce::Slider::rotarySliderFillColourId));
    if (!nonModulatableColourFlags.test (thumbColourSet))
        setColour (nonModulatableThumbColourId, findColour (juce::Slider::rotarySliderFillColourId));
}

// ---- Padlock ----------------------------------------------------------------------------------------------------

void CustomLookAndFeel::GenerateLockIcon (int width, int height, lockIconStyle style, juce::Image& image)
{
    // The image is at least 1 x 1 and starts fully transparent, because the last argument clears
    // it; it replaces whatever the image held before.
    image = juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);

    const auto W = static_cast<float> (width);
    const auto H = static_cast<float> (height);
    const bool isFlat = style != skeuomorphic;

    // The shackle runs up from (W/4, H/2), arcs over the top with radius W/4 around (W/2, 0.35W +
    // 1), and comes down to (0.75W, H/2). For W = 20 the arc's centre is at y 8 and its top at y
    // 3.
    juce::Path shackle;
    shackle.startNewSubPath (W / 4.0f, H / 2.0f);
    // Skipped for a zero or negative width, which leaves only the straight segments.
    if (W / 4.0f > 0.0f)
    {
        const float centreY = 0.35f * W + 1.0f;
        const float radius = W / 4.0f;
        const auto halfPi = juce::MathConstants<float>::halfPi;
        const auto pointAt = [&] (float u)
        { return juce::Point<float> (W / 2.0f + radius * std::sin (u), centreY - radius * std::cos (u)); };

        for (float u = -halfPi; u < halfPi; u += 0.05f)
            shackle.lineTo (pointAt (u));
        // Steps of 0.05 stop short of halfPi, so the right end of the arc is added exactly.
        shackle.lineTo (pointAt (halfPi));
    }
    shackle.lineTo (0.75f * W, H / 2.0f);

    g.setColour (isFlat ? juce::Colour (0xFF000000) : juce::Colour (0xFF3C3C3C));
    // The path is stroked twice, first 0.2W + 1 wide and then 0.2W - 1 wide on top, so a 1 px edge
    // of the first colour shows on each side (5 and 3 px wide for W = 20).
    g.strokePath (shackle, plainStroke (0.2f * W + 1.0f));

    if (isFlat)
        g.setColour (juce::Colour (0xFFE5E7E9));
    else
        g.setGradientFill (juce::ColourGradient (
            juce::Colour (0xFF969696), W / 4.0f, 0.0f, juce::Colour (0xFFDFDFDF), 0.75f * W, 0.42f * H, false));
    g.strokePath (shackle, plainStroke (0.2f * W - 1.0f));

    // The body covers the lower 58 percent, inset 1 px at the left, right and bottom so that its 1
    // px outline stays inside the image.
    const juce::Rectangle<float> body (1.0f, 0.42f * H, W - 2.0f, 0.58f * H - 2.0f);
    if (isFlat)
        g.setColour (juce::Colour (0xFFE5E7E9));
    else
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xFFB69900), 0.0f, 0.42f * H, juce::Colour (0xFFFFE248), W, H, false));
    g.fillRoundedRectangle (body, 3.0f);

    g.setColour (isFlat ? juce::Colour (0xFF000000) : juce::Colour (0xFF555555));
    g.drawRoundedRectangle (body, 3.0f, 1.0f);

    g.setColour (isFlat ? juce::Colour (0xFF353535) : juce::Colour (0xFF464646));
    // The keyhole circle is W/4 across and starts at 0.375W, so it is centred horizontally; the
    // slot below it runs from 0.62H to 0.75H.
    g.fillEllipse (0.375f * W, 0.52f * H, W / 4.0f, W / 4.0f);
    juce::Path keySlot;
    keySlot.startNewSubPath (W / 2.0f, 0.62f * H);
    keySlot.lineTo (W / 2.0f, 0.75f * H);
    g.strokePath (keySlot,
                  juce::PathStrokeType (W / 8.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
}

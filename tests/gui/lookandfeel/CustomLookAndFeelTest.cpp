/*
 * Tests the state CustomLookAndFeel holds without drawing anything. It covers the colour and float
 * defaults of a fresh object, how applyThemeData layers a ThemeData's base values, its "default"
 * and "defaultSystemGUI" entries and a module's own entry, how gradients are built and switched
 * on, how non-modulatable knob colours fall back, how lock style and cached padlock images react
 * to a theme, and which log lines an application writes. Every test constructs the look-and-feel
 * with a module name, optionally applies a theme, then reads public fields or findColour and
 * findFloatValue. The anonymous-namespace helpers build themes and read back the first stop of the
 * applied gradient.
 */
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/LookAndFeelTestSupport.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using LAF = CustomLookAndFeel;

// Short aliases for the JUCE colour ids the theme tests set and read back; track and thumb carry
// the precedence checks.
constexpr auto track = juce::Slider::trackColourId;
constexpr auto thumb = juce::Slider::thumbColourId;
constexpr auto buttonOn = juce::TextButton::buttonOnColourId;
constexpr auto rotaryFill = juce::Slider::rotarySliderFillColourId;
constexpr auto rotaryOutline = juce::Slider::rotarySliderOutlineColourId;

// One distinct opaque grey per theme layer, so the track colour read back after applyThemeData
// shows which layer won.
const juce::Colour baseTrack { 0xFF101010 };
const juce::Colour systemTrack { 0xFF202020 };
const juce::Colour vpsTrack { 0xFF303030 };
const juce::Colour menuBarTrack { 0xFF404040 };
const juce::Colour vcaThumb { 0xFF505050 };

// Builds a present gradient whose first stop is startColour and whose second stop is fixed, so
// gradientStart can identify the supplying entry by colour1 alone; enabled false gives an entry
// that exists but is switched off.
ModuleThemeData::GradientData gradient (juce::uint32 startColour, bool enabled = true)
{
    ModuleThemeData::GradientData data;
    data.gradientEnable = enabled;
    data.isPresent = true;
    data.color1 = juce::Colour (startColour);
    data.color2 = juce::Colour (0xFF000000);
    return data;
}

// First-stop markers, one per module entry that can supply a gradient.
constexpr juce::uint32 defaultGradient = 0xFFAA0001;
constexpr juce::uint32 systemGradient = 0xFFAA0002;
constexpr juce::uint32 vpsGradient = 0xFFAA0003;
constexpr juce::uint32 explorerGradient = 0xFFAA0004;

// A theme that exercises every precedence rule: base values, a "default" gradient, system-GUI
// defaults (with or without their own gradient) and module entries of every kind.
ThemeData precedenceTheme (bool systemGUIHasGradient)
{
    ThemeData theme;
    theme.colors[track] = baseTrack;
    theme.colors[thumb] = baseTrack;
    // The base sets a diameter of 0.5 but no spacing, so spacing reads the program default 0.09
    // unless the system-GUI entry supplies 0.2.
    theme.floatValues[LAF::knobRelativeDiameterId] = 0.5f;
    theme.modules["default"].backgroundGradient = gradient (defaultGradient);

    // Entry applied to system windows (MenuBar, Settings and PresetExplorer in the cases) before
    // their own entry; its gradient is optional so the cases see both the fall back to "default"
    // and the system override.
    auto& system = theme.modules["defaultSystemGUI"];
    system.colors[track] = systemTrack;
    system.floatValues[LAF::KnobRelativeSpacingId] = 0.2f;
    if (systemGUIHasGradient)
        system.backgroundGradient = gradient (systemGradient);

    auto& vps = theme.modules["VPS"];
    vps.colors[track] = vpsTrack;
    vps.floatValues[LAF::knobRelativeDiameterId] = 0.6f;
    vps.backgroundGradient = gradient (vpsGradient);

    // A present but disabled gradient leaves Ladder with no gradient at all, not the "default"
    // one.
    theme.modules["Ladder"].backgroundGradient = gradient (0xFFAA00FF, false); // present, switched off
    theme.modules["VCA"].colors[thumb] = vcaThumb; // colours only
    // With no system gradient, MenuBar expects no gradient at all, while Settings, which has no
    // entry of its own, gets "default".
    theme.modules["MenuBar"].colors[track] = menuBarTrack; // no gradient
    theme.modules["PresetExplorer"].backgroundGradient = gradient (explorerGradient);
    return theme;
}

// Yields the ARGB of the applied gradient's first stop, or nullopt when none is enabled or built,
// so one comparison covers both which entry won and that no gradient is present.
std::optional<juce::uint32> gradientStart (const LAF& lookAndFeel)
{
    if (!lookAndFeel.moduleGradientEnabled || lookAndFeel.moduleGradient == nullptr)
        return std::nullopt;
    return lookAndFeel.moduleGradient->getColourAtPosition (0.0).getARGB();
}
} // namespace

TEST (CustomLookAndFeel, FreshObjectHasTheProgramDefaultsAndFloatTable)
{
    // The 27 consecutive colour ids 5462 to 5488, each with the ARGB a freshly constructed
    // look-and-feel must report before any theme is applied.
    const std::vector<std::pair<int, juce::uint32>> defaults {
        { 5462, 0xFFFF0000 }, { 5463, 0xFFFFFFFF }, { 5464, 0xFF555555 }, { 5465, 0xFF808080 }, { 5466, 0xFFD3D3D3 },
        { 5467, 0xFF2F4F4F }, { 5468, 0xFFFFA500 }, { 5469, 0xFF0000FF }, { 5470, 0xFF008000 }, { 5471, 0xFFFFFF00 },
        { 5472, 0xFF555555 }, { 5473, 0xFF00FFFF }, { 5474, 0xFF000000 }, { 5475, 0xFF555555 }, { 5476, 0xFF555555 },
        { 5477, 0xFFFFFFFF }, { 5478, 0xFFFFFFFF }, { 5479, 0xFF555555 }, { 5480, 0xFF555555 }, { 5481, 0xFF000000 },
        { 5482, 0xFFD3D3D3 }, { 5483, 0xFF0000FF }, { 5484, 0xFF2F4F4F }, { 5485, 0xFF000000 }, { 5486, 0xFFFFFFFF },
        { 5487, 0xFF555555 }, { 5488, 0xFFD3D3D3 },
    };
    // Guards the table itself, so a dropped row fails here instead of quietly testing fewer ids.
    ASSERT_EQ (defaults.size(), 27u);

    const LAF lookAndFeel ("VPS");
    for (const auto& [id, colour] : defaults)
    {
        // isColourSpecified shows that each id was set on this look-and-feel rather than left to
        // the base class.
        EXPECT_TRUE (lookAndFeel.isColourSpecified (id)) << id;
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), colour) << id;
    }

    // Float ids 0 to 6 index a seven-entry table; id 7 and id -1 lie outside it and both read 1.0.
    const float floats[] = { 0.7f, 0.09f, 0.1f, 0.1f, 0.1f, 1.1f, 0.1f };
    for (int id = 0; id < 7; ++id)
        EXPECT_FLOAT_EQ (lookAndFeel.findFloatValue (id), floats[id]) << id;
    EXPECT_FLOAT_EQ (lookAndFeel.findFloatValue (7), 1.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.findFloatValue (-1), 1.0f);

    EXPECT_EQ (lookAndFeel.currentLockStyle, LAF::flat);
    EXPECT_FALSE (lookAndFeel.moduleGradientEnabled);
    EXPECT_TRUE (lookAndFeel.lockImage.isNull());
    EXPECT_EQ (lookAndFeel.findColour (12345).getARGB(), 0xFF000000u) << "an id never set reads as black";
}

TEST (CustomLookAndFeel, ThemeEntriesApplyInPrecedenceOrder)
{
    // One row per module name and system-gradient variant, with the track colour, diameter,
    // spacing and gradient start expected after applying precedenceTheme.
    struct Case
    {
        const char* module;
        bool systemGUIHasGradient;
        juce::Colour expectedTrack;
        float expectedDiameter;
        float expectedSpacing;
        std::optional<juce::uint32> expectedGradient;
    };

    // The "" row shows an empty name acts as an ordinary module; SyncTempoDrawer with a system
    // gradient still gets "default", so it is not treated as a system window.
    const Case cases[] = {
        // Modules: base values, own entry on top, "default" gradient unless the module has its own.
        { "", false, baseTrack, 0.5f, 0.09f, defaultGradient },
        { "VPS", false, vpsTrack, 0.6f, 0.09f, vpsGradient },
        { "Ladder", false, baseTrack, 0.5f, 0.09f, std::nullopt },
        { "VCA", false, baseTrack, 0.5f, 0.09f, defaultGradient },
        { "Out", false, baseTrack, 0.5f, 0.09f, defaultGradient },
        { "SyncTempoDrawer", true, baseTrack, 0.5f, 0.09f, defaultGradient },
        // System windows: "defaultSystemGUI" over the base, their own entry over that.
        { "MenuBar", false, menuBarTrack, 0.5f, 0.2f, std::nullopt },
        { "MenuBar", true, menuBarTrack, 0.5f, 0.2f, systemGradient },
        { "Settings", false, systemTrack, 0.5f, 0.2f, defaultGradient },
        { "Settings", true, systemTrack, 0.5f, 0.2f, systemGradient },
        { "PresetExplorer", true, systemTrack, 0.5f, 0.2f, explorerGradient },
        // Names compare exactly: a differently cased name is an ordinary module without an entry.
        { "menubar", false, baseTrack, 0.5f, 0.09f, defaultGradient },
    };

    for (const auto& c : cases)
    {
        // Labels failures with the row, since every case runs inside one test.
        SCOPED_TRACE (juce::String (c.module) + (c.systemGUIHasGradient ? " (system gradient)" : ""));
        // A fresh object per row, so nothing from the previous theme carries over.
        LAF lookAndFeel (c.module);
        lookAndFeel.applyThemeData (precedenceTheme (c.systemGUIHasGradient));

        EXPECT_EQ (lookAndFeel.findColour (track), c.expectedTrack);
        EXPECT_FLOAT_EQ (lookAndFeel.findFloatValue (LAF::knobRelativeDiameterId), c.expectedDiameter);
        EXPECT_FLOAT_EQ (lookAndFeel.findFloatValue (LAF::KnobRelativeSpacingId), c.expectedSpacing);
        EXPECT_EQ (gradientStart (lookAndFeel), c.expectedGradient);
    }

    // VCA's entry holds only a thumb colour: its track row above stays at base, and this check
    // shows the thumb override itself applies.
    LAF vca ("VCA");
    vca.applyThemeData (precedenceTheme (false));
    EXPECT_EQ (vca.findColour (thumb), vcaThumb);
}

TEST (CustomLookAndFeel, ThemeWithoutDefaultGradientLeavesAPlainBackground)
{
    // A theme with a module entry but no "default" entry: neither modules nor system windows get a
    // gradient.
    ThemeData theme;
    theme.modules["VPS"].colors[track] = vpsTrack;
    for (const auto* module : { "", "VPS", "Out", "MenuBar" })
    {
        LAF lookAndFeel (module);
        lookAndFeel.applyThemeData (theme);
        EXPECT_FALSE (lookAndFeel.moduleGradientEnabled) << module;
    }
}

TEST (CustomLookAndFeel, GradientKeepsItsRelativePointsAndTwoStops)
{
    // Every field is set to a non-default value so each can be traced through applyGradient into
    // the ColourGradient: points copied unchanged, radial flag kept, exactly two stops, and
    // color2's 0x80 alpha preserved.
    ModuleThemeData::GradientData data;
    data.gradientEnable = true;
    data.color1 = juce::Colour (0xFF112233);
    data.color2 = juce::Colour (0x80445566);
    data.x1 = 0.25f;
    data.y1 = 0.5f;
    data.x2 = 0.75f;
    data.y2 = 1.0f;
    data.isRadial = true;

    LAF lookAndFeel ("VPS");
    lookAndFeel.applyGradient (data);
    ASSERT_NE (lookAndFeel.moduleGradient, nullptr);
    const auto& g = *lookAndFeel.moduleGradient;
    EXPECT_TRUE (lookAndFeel.moduleGradientEnabled);
    EXPECT_EQ (g.point1, juce::Point<float> (0.25f, 0.5f));
    EXPECT_EQ (g.point2, juce::Point<float> (0.75f, 1.0f));
    EXPECT_TRUE (g.isRadial);
    ASSERT_EQ (g.getNumColours(), 2);
    EXPECT_EQ (g.getColour (0).getARGB(), 0xFF112233u);
    EXPECT_EQ (g.getColour (1).getARGB(), 0x80445566u);
}

TEST (CustomLookAndFeel, NonModulatableColoursFallBackToTheSwappedKnobColours)
{
    // Fill, outline and the non-modulatable thumb are given; the non-modulatable fill and outline
    // are not.
    ThemeData theme;
    theme.colors[rotaryFill] = juce::Colour (0xFF0000AA);
    theme.colors[rotaryOutline] = juce::Colour (0xFF00AA00);
    theme.colors[LAF::nonModulatableThumbColourId] = juce::Colour (0xFFAA0000);

    LAF lookAndFeel ("LFO");
    lookAndFeel.applyThemeData (theme);

    // The unset non-modulatable fill takes the outline colour and the outline takes the fill:
    // 0xFF00AA00 comes from rotaryOutline, 0xFF0000AA from rotaryFill.
    EXPECT_EQ (lookAndFeel.findColour (LAF::nonModulatableRotarySliderFillColourId).getARGB(), 0xFF00AA00u);
    EXPECT_EQ (lookAndFeel.findColour (LAF::nonModulatableRotarySliderOutlineColourId).getARGB(), 0xFF0000AAu);
    EXPECT_EQ (lookAndFeel.findColour (LAF::nonModulatableThumbColourId).getARGB(), 0xFFAA0000u);
    // The flags mark only ids the theme set explicitly; the swapped fallbacks leave them clear.
    EXPECT_FALSE (lookAndFeel.nonModulatableColourFlags.test (LAF::fillColourSet));
    EXPECT_FALSE (lookAndFeel.nonModulatableColourFlags.test (LAF::outlineColourSet));
    EXPECT_TRUE (lookAndFeel.nonModulatableColourFlags.test (LAF::thumbColourSet));
}

TEST (CustomLookAndFeel, LockStyleFollowsTheThemeAndReleasesThePadlocks)
{
    // lockStyle 0 selects skeuomorphic; every other value tried, including 5 and -1, gives flat.
    for (const auto& [style, expected] : { std::pair { 0, LAF::skeuomorphic },
                                           std::pair { 1, LAF::flat },
                                           std::pair { 5, LAF::flat },
                                           std::pair { -1, LAF::flat } })
    {
        LAF lookAndFeel ("VPS");
        // All three cached padlock images are prebuilt, so releasing them on applyThemeData is
        // observable.
        LAF::GenerateLockIcon (20, 30, LAF::flat, lookAndFeel.lockImage);
        LAF::GenerateLockIcon (10, 10, LAF::flat, lookAndFeel.presetTableLockImage);
        LAF::GenerateLockIcon (10, 10, LAF::flat, lookAndFeel.textFieldLockImage);

        ThemeData theme;
        theme.lockStyle = style;
        lookAndFeel.applyThemeData (theme);

        EXPECT_EQ (lookAndFeel.currentLockStyle, expected) << style;
        EXPECT_TRUE (lookAndFeel.lockImage.isNull());
        EXPECT_TRUE (lookAndFeel.presetTableLockImage.isNull());
        EXPECT_TRUE (lookAndFeel.textFieldLockImage.isNull());
    }
}

TEST (CustomLookAndFeel, PadlockImagesHaveTheStylesColours)
{
    struct Case
    {
        LAF::lockIconStyle style;
        juce::uint32 bodyColour;
        juce::uint32 keyholeColour;
    };

    // A body colour of 0 marks the skeuomorphic case, whose shaded gold body is checked by
    // comparing channels rather than against an exact value.
    for (const auto& c : { Case { LAF::flat, 0xFFE5E7E9, 0xFF353535 }, Case { LAF::skeuomorphic, 0, 0xFF464646 } })
    {
        juce::Image image;
        LAF::GenerateLockIcon (20, 30, c.style, image);
        ASSERT_EQ (image.getWidth(), 20);
        ASSERT_EQ (image.getHeight(), 30);
        laftest::saveSnapshot (image, c.style == LAF::flat ? "padlock-flat" : "padlock-skeuomorphic", 8);

        // Copies of juce::Image share pixel data, so comparing data pointers after a second call
        // tells whether GenerateLockIcon replaced the image or drew into the old one.
        const auto previous = image;
        LAF::GenerateLockIcon (20, 30, c.style, image);
        EXPECT_NE (image.getPixelData(), previous.getPixelData()) << "each call makes a new image";

        // Body (away from the keyhole), keyhole slot, and the transparent corner above the body.
        const auto body = image.getPixelAt (4, 22);
        if (c.bodyColour != 0)
            EXPECT_EQ (body.getARGB(), c.bodyColour);
        else
            EXPECT_GT (body.getRed(), body.getBlue() + 100) << "a golden body";
        EXPECT_EQ (image.getPixelAt (10, 20).getARGB(), c.keyholeColour);
        EXPECT_EQ (image.getPixelAt (0, 2).getAlpha(), 0);
    }
}

TEST (CustomLookAndFeel, ThemeLogLinesNameTheModulesThatOverride)
{
    // Theme application logs through VEKSingleton, so the singleton must exist; recording the log
    // length first lets only the newly appended text be compared.
    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    const auto log = VEKSingleton::getLogsFolder().getChildFile ("LoadingLog.txt");
    const auto before = log.loadFileAsString().length();

    ThemeData theme;
    theme.colors[track] = juce::Colours::red;
    // An alpha below 0xFF shows the log format: lowercase hex without leading zeros, so 0x0A00FF00
    // prints as a00ff00.
    theme.colors[buttonOn] = juce::Colour (0x0A00FF00);
    theme.modules["VPS"].colors[track] = juce::Colour (0xFF0000FF);
    theme.modules["MenuBar"].colors[buttonOn] = juce::Colour (0xFF123456);

    // Only VPS and MenuBar override a base colour; every override line names its module, and the
    // expected list holds no line naming Ladder.
    for (const auto* module : { "VPS", "Ladder", "MenuBar" })
    {
        LAF lookAndFeel (module);
        lookAndFeel.applyThemeData (theme);
    }

    const auto written = log.loadFileAsString().substring (before);
    auto lines = juce::StringArray::fromLines (written);
    // Dropping empty lines keeps the comparison independent of blank lines and trailing newlines.
    lines.removeEmptyStrings();
    const juce::StringArray expected {
        // Ascending colour id: TextButton::buttonOnColourId sorts before Slider::trackColourId.
        "  -> Setting TextButton::buttonOnColourId to: a00ff00",
        "  -> Setting Slider::trackColourId to: ffff0000",
        "  -> [VPS] Overriding Slider::trackColourId to: ff0000ff",
        "  -> Setting TextButton::buttonOnColourId to: a00ff00",
        "  -> Setting Slider::trackColourId to: ffff0000",
        "  -> [MenuBar] Overriding TextButton::buttonOnColourId to: ff123456",
    };
    EXPECT_EQ (lines, expected) << written;
}

/*
 * Checks the built-in Dracula theme that the theme manager creates: its identity fields, its
 * modulation and texture-pad colour lists, its base colours and float values, and its per-module
 * colour tables. Each test gets a fixture with a fresh temporary folder, a test manager over that
 * folder and a Dracula theme built once per test, and reads colours by name through the manager's
 * name-to-id table. A final check applies the theme to a look-and-feel for every module and
 * requires a readable contrast between the header text and the header background.
 */
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/LookAndFeelTestSupport.h"
#include "gui/lookandfeel/ThemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace themetest;

namespace
{
std::vector<juce::uint32> argbs (const juce::Array<juce::Colour>& colours)
{
    std::vector<juce::uint32> result;
    for (const auto& colour : colours)
        result.push_back (colour.getARGB());
    return result;
}

// Wraps the vector in a juce::Array through its pointer-and-count constructor, so both container
// kinds compare as plain ARGB lists.
std::vector<juce::uint32> argbs (const std::vector<juce::Colour>& colours)
{
    return argbs (juce::Array<juce::Colour> (colours.data(), static_cast<int> (colours.size())));
}

class BuiltInTheme : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    TestThemeManager manager { folder.get() };
    const ThemeData theme = TestThemeManager::createDraculaTheme();

    // Looks a colour up by its name: an unknown name fails the EXPECT_GE. A name with no entry
    // returns a sentinel that none of the expected values here uses, so the caller's comparison
    // fails too.
    juce::uint32 colour (const std::map<int, juce::Colour>& colours, const char* key) const
    {
        const auto id = manager.colorNameToId (key);
        EXPECT_GE (id, 0) << key;
        const auto found = colours.find (id);
        return found != colours.end() ? found->second.getARGB() : 0xDEADBEEF;
    }
};
} // namespace

TEST_F (BuiltInTheme, IdentityAndListsAreTheDraculaOnes)
{
    EXPECT_EQ (theme.name, "Dracula");
    EXPECT_TRUE (theme.isBuiltIn);
    EXPECT_FALSE (theme.hidden);
    EXPECT_EQ (theme.sourceFile, juce::File());
    EXPECT_TRUE (theme.inheritsFrom.isEmpty());
    EXPECT_TRUE (theme.fonts.empty());
    EXPECT_EQ (argb (theme.selectorRowBackground), 0xFF44475Au);
    EXPECT_EQ (theme.lockStyle, 1);

    const std::vector<juce::uint32> outputs { 0xFF8BE9FD, 0xFFFF79C6, 0xFF50FA7B, 0xFFFFB86C,
                                              0xFFBD93F9, 0xFFF1FA8C, 0xFFFF5555 };
    EXPECT_EQ (argbs (theme.modulationOutputColors), outputs);
    EXPECT_EQ (argbs (theme.texturePadColors),
               (std::vector<juce::uint32> { 0xFF8BE9FD, 0xFF50FA7B, 0xFFF1FA8C, 0xFFFFB86C, 0xFFBD93F9 }));

    // The expectations pin per-source lookups: "MPE" gets the whole output list, while "MLFO1"
    // gets only its first two entries.
    EXPECT_EQ (argbs (theme.getModulationColorsForSource ("MPE")), outputs);
    EXPECT_EQ (argbs (theme.getModulationColorsForSource ("MLFO1")),
               (std::vector<juce::uint32> { 0xFF8BE9FD, 0xFFFF79C6 }));
}

TEST_F (BuiltInTheme, BaseColoursAndKnobGeometry)
{
    EXPECT_EQ (theme.colors.size(), 46u);

    const std::pair<const char*, juce::uint32> colours[] {
        { "negativeSliderFillerTrackId", 0xFF50FA7B },
        { "padXColour", 0x80FF5555 },
        { "padYColour", 0x808BE9FD },
        { "padTitleBackgroundColour", 0x1ACACACA },
        { "moduleBorderColor", 0xFF000000 },
        { "TextButton_buttonOnColourId", 0xFFFF79C6 },
        { "TextEditor_outlineColourId", 0xFF282A36 },
        { "Slider_rotarySliderFillColourId", 0xFF1F1F11 },
        { "Slider_textBoxHighlightColourId", 0x00FFFFFF },
        { "TableListBox_outlineColourId", 0x00FFFFFF },
        { "TableHeaderComponent_backgroundColourId", 0xFF6272A4 },
        { "ResizableWindow_backgroundColourId", 0xFF282A36 },
    };
    for (const auto& [key, expected] : colours)
        EXPECT_EQ (colour (theme.colors, key), expected) << key;

    // A count of 0 means the theme leaves these names unset rather than storing some colour for
    // them.
    for (const auto* unset : { "buttonPressed",
                               "toggleAltColour",
                               "TextEditor_focusedOutlineColourId",
                               "ListBox_textColourId",
                               "ListBox_backgroundColourId",
                               "nonModulatableThumbColourId" })
        EXPECT_EQ (theme.colors.count (manager.colorNameToId (unset)), 0u) << unset;

    // Float values are keyed by numeric id, and the whole map must match, so an extra or missing
    // key fails as well.
    const std::map<int, float> geometry { { 0, 0.7f },  { 1, 0.09f }, { 2, 0.1f }, { 3, 0.03f },
                                          { 4, 0.06f }, { 5, 1.1f },  { 6, 0.1f } };
    EXPECT_EQ (theme.floatValues, geometry);
}

TEST_F (BuiltInTheme, ModuleEntriesHaveColoursOnly)
{
    const std::map<juce::String, size_t> colourCounts {
        { "PresetManagerUI", 5 }, { "Settings", 7 }, { "VoiceSelector", 2 }, { "defaultSystemGUI", 17 }
    };
    // The ASSERT ends the test before the loop on a size mismatch; inside the loop, at() throws
    // for any module name missing from the table.
    ASSERT_EQ (theme.modules.size(), colourCounts.size());

    for (const auto& [name, module] : theme.modules)
    {
        EXPECT_EQ (module.colors.size(), colourCounts.at (name)) << name;
        EXPECT_TRUE (module.floatValues.empty()) << name;
        EXPECT_FALSE (module.backgroundGradient.isPresent) << name;
    }

    EXPECT_EQ (colour (theme.modules.at ("defaultSystemGUI").colors, "Label_textColourId"), 0xFF000000u);
    EXPECT_EQ (colour (theme.modules.at ("defaultSystemGUI").colors, "selectedRowColourId"), 0xFFE76DB4u);
    EXPECT_EQ (colour (theme.modules.at ("PresetManagerUI").colors, "buttonInactive"), 0xFFA5A1A0u);
    EXPECT_EQ (colour (theme.modules.at ("Settings").colors, "headerBackground"), 0xFF263238u);
    EXPECT_EQ (colour (theme.modules.at ("VoiceSelector").colors, "negativeSliderFillerTrackId"), 0xFFFFB86Cu);
    EXPECT_EQ (colour (theme.modules.at ("VoiceSelector").colors, "Slider_trackColourId"), 0xFF8BE9FDu);
}

namespace
{
// Contrast ratio of two opaque colours by their relative luminance, 1 (same) to 21 (black on white).
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            // Linearises one channel. A channel of 10 gives v ≈ 0.03922, which is at or below the
            // threshold, so the linear segment yields about 0.003035. A channel of 255 gives v =
            // 1, and the power branch gives 1.
            const auto v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    // Putting the larger luminance on top makes the ratio at least 1 whatever the argument order.
    // The 0.05 offset keeps the divisor nonzero when one colour is black: white on black gives
    // 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}
} // namespace

// The table, filter panel and side panel headers draw their titles and funnel in the header text
// colour on the header background: they must be readable in every module.
TEST_F (BuiltInTheme, HeaderTextIsReadableOnTheHeaderInEveryModule)
{
    // A separate look-and-feel is built per module name, so module-specific colour tables in the
    // theme are what findColour answers from.
    for (const auto* module : laftest::moduleNames)
    {
        CustomLookAndFeel look (module);
        look.applyThemeData (theme);
        const auto text = look.findColour (juce::TableHeaderComponent::textColourId);
        const auto background = look.findColour (juce::TableHeaderComponent::backgroundColourId);
        EXPECT_GE (contrastRatio (text, background), 3.0)
            << "\"" << module << "\": " << text.toDisplayString (true) << " on " << background.toDisplayString (true);
    }
}

/*
 * Checks how ThemeManager turns theme XML into ThemeData. It covers resolving colour texts, either
 * hex with or without '#' or '@' references to ColorDefinitions with an optional alpha factor, and
 * mapping colour and float key names to ids by exact match. It also covers reading fonts, modules,
 * gradients, colour lists and lockStyle, and turning unusable numbers into zero. parseText parses
 * one document, and its definitions become the set resolveColorValue consults, so definitions must
 * be parsed before references are resolved, and the next parsed file replaces them.
 */
#include "gui/lookandfeel/ThemeTestSupport.h"

#include <gtest/gtest.h>

using namespace themetest;

namespace
{
// Result for any '@' reference that finds no usable definition.
constexpr juce::uint32 magenta = 0xFFFF00FF;

// Wraps one colour text as the defaultModule slider track value of a theme named T.
juce::String themeWithColour (const juce::String& colourText)
{
    return R"(<Theme name="T"><defaultModule><Colors><Slider_trackColourId value=")" + colourText
           + R"("/></Colors></defaultModule></Theme>)";
}

class ThemeParsing : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    TestThemeManager manager { folder.get() };
};
} // namespace

TEST_F (ThemeParsing, ColourTextsResolveAsTheTableSays)
{
    // Definition values are not trimmed, so ' #FF0000' later resolves to 0x00FF0000; definitions
    // with an empty name or value, or under the tag 'Def', give nothing to refer to.
    manager.parseText (R"(<Theme name="Defs"><ColorDefinitions>
        <def name="accent" value="#12AB34"/>
        <def name="see-through" value=" #FF0000"/>
        <def name="withAlpha" value="80102030"/>
        <def name="accent" value="FF12AB34"/>
        <def name="" value="#FFFFFF"/>
        <def name="empty" value=""/>
        <Def name="wrongTag" value="#FFFFFF"/>
    </ColorDefinitions></Theme>)");

    struct Case
    {
        const char* text;
        juce::uint32 expected;
    };

    // '#' with six digits gives an opaque colour, while six digits without it keep alpha 0. Beyond
    // eight digits the last eight count, and characters that are not hex digits are skipped, so
    // '#12-34-56' gives 0x00123456. '#GGGGGG' gives opaque black and blank text gives 0.
    const Case cases[] {
        { "#FF0000", 0xFFFF0000 },
        { "FF0000", 0x00FF0000 },
        { "#80FF0000", 0x80FF0000 },
        { "  #FF0000 \t", 0xFFFF0000 },
        { "ff12ab34", 0xFF12AB34 },
        { "0x80ff0000", 0x80FF0000 },
        { "112233445566", 0x33445566 },
        { "#12-34-56", 0x00123456 },
        { "#abc", 0x00000ABC },
        { "#GGGGGG", 0xFF000000 },
        { "", 0x00000000 },
        { "   ", 0x00000000 },
        { "@accent", 0xFF12AB34 },
        { " @accent ", 0xFF12AB34 },
        { "@accent, 0.5", 0x8012AB34 },
        { "@accent,2", 0xFF12AB34 },
        { "@accent,1", 0xFF12AB34 },
        { "@accent,-1", 0x0012AB34 },
        { "@accent,0", 0x0012AB34 },
        { "@accent, abc", 0x0012AB34 },
        { "@accent, inf", 0xFF12AB34 },
        { "@accent, nan", 0x0012AB34 },
        { "@accent, 0.5, ignored", 0x8012AB34 },
        { "@accent,,0.5", 0x8012AB34 },
        { "@withAlpha", 0x80102030 },
        { "@see-through", 0x00FF0000 },
        { "@Accent", magenta },
        { "@missing", magenta },
        { "@", magenta },
        { "@ , ,", magenta },
        { "@empty", magenta },
        { "@wrongTag", magenta },
        { "@\"accent, 0.5\"", magenta },
    };

    // For a reference, the text after the first non-empty comma field is an alpha factor clamped
    // to 0..1. A factor of 0.5 gives 0x80 (0.5 × 255 rounded), 2 gives full alpha, and -1 or 0
    // give none. Unparsable text and nan read as 0 and inf as 1. Later fields are ignored. Names
    // are case-sensitive and quotes are not stripped.
    for (const auto& testCase : cases)
        EXPECT_EQ (argb (manager.resolveColorValue (testCase.text)), testCase.expected) << '"' << testCase.text << '"';
}

TEST_F (ThemeParsing, ColourTextsInAFileSetTheColour)
{
    // The same texts placed inside a file give the same colours as direct resolution, including
    // the transparent result for digits without '#'.
    const std::pair<const char*, juce::uint32> cases[] {
        { "#FF0000", 0xFFFF0000 },
        { "FF0000", 0x00FF0000 },
        { "#80FF0000", 0x80FF0000 },
        { "  #FF0000  ", 0xFFFF0000 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (argb (manager.parseText (themeWithColour (text)).colors.at (sliderTrack)), expected) << text;
}

TEST_F (ThemeParsing, DefinitionsBelongToTheFileBeingParsed)
{
    manager.parseText (
        R"(<Theme name="Parent"><ColorDefinitions><def name="accent" value="#123456"/></ColorDefinitions></Theme>)");
    // The parent's accent was forgotten when this second document was parsed, so the reference
    // finds nothing.
    const auto child = manager.parseText (themeWithColour ("@accent"));
    EXPECT_EQ (argb (child.colors.at (sliderTrack)), magenta);
}

TEST_F (ThemeParsing, ColourAndFloatKeysMatchExactly)
{
    struct Case
    {
        const char* key;
        int colourId;
    };

    // Colour keys must match exactly, to the case of every letter; a float key given as a colour
    // key is not found.
    const Case colourCases[] {
        { "ResizableWindow_backgroundColourId", 0x1005700 },
        { "Slider_textBoxHighlightColourId", 0x1001600 },
        { "ComboBox_arrowColourId", 0x1000E00 },
        { "BubbleComponent_outlineColourId", 0x1000AF1 },
        { "ListBox_textColourId", 0x1002820 },
        { "ToggleButton_tickDisabledColourId", 0x1006503 },
        { "TableListBox_outlineColourId", 0x1002810 },
        { "TableHeaderComponent_textColourId", 0x1003800 },
        { "ScrollBar_thumbColourId", 0x1000400 },
        { "negativeSliderFillerTrackId", 5462 },
        { "padTitleBackgroundColour", 5481 },
        { "padBackgroundColour", 5472 },
        { "nonModulatableRotarySliderOutlineColourId", 5488 },
        { "slider_trackColourId", -1 },
        { "Slider_trackColourID", -1 },
        { "knobRelativeDiameterId", -1 },
        { "", -1 },
    };

    for (const auto& testCase : colourCases)
        EXPECT_EQ (manager.colorNameToId (testCase.key), testCase.colourId) << testCase.key;

    // knobRelativeDiameterId starts lower-case while the spacing and track-thickness keys start
    // upper-case, and only those exact spellings map to an id.
    const Case floatCases[] {
        { "knobRelativeDiameterId", 0 },
        { "KnobRelativeSpacingId", 1 },
        { "KnobRelativeTrackThicknessId", 2 },
        { "knobRelativeBorderSizeId", 3 },
        { "knobThumbWidthId", 4 },
        { "knobThumbLengthId", 5 },
        { "knobTickSizeId", 6 },
        { "knobRelativeSpacingId", -1 },
        { "knobRelativeTrackThicknessId", -1 },
        { "SliderTickId", -1 },
    };

    for (const auto& testCase : floatCases)
        EXPECT_EQ (manager.floatNameToId (testCase.key), testCase.colourId) << testCase.key;
}

TEST_F (ThemeParsing, ShowcaseFileFillsEveryPartOfTheTheme)
{
    const auto root = juce::XmlDocument::parse (juce::File (VEK_TEST_FIXTURES).getChildFile ("themes/Showcase.xml"));
    ASSERT_NE (root, nullptr);
    // parseThemeFromXML takes an already parsed element, so no file loading, inheritance or
    // selection is involved.
    const auto theme = manager.parseThemeFromXML (*root);

    EXPECT_EQ (theme.name, "Showcase");
    EXPECT_TRUE (theme.hidden);
    EXPECT_FALSE (theme.isBuiltIn);
    EXPECT_EQ (theme.inheritsFrom, juce::StringArray ({ "Dracula", "Night", "Sky" }));

    // Fonts: later entries of a key win; style texts are exact; size defaults to 14.
    ASSERT_EQ (theme.fonts.size(), 3u);
    EXPECT_EQ (theme.getFont ("PIM2.buttonFont").family, "Bahnschrift|default");
    EXPECT_EQ (theme.getFont ("PIM2.buttonFont").size, 16.0f);
    EXPECT_EQ (theme.getFont ("PIM2.buttonFont").style, juce::Font::bold | juce::Font::italic);
    EXPECT_EQ (theme.getFont ("Menu.font").style, juce::Font::plain);
    EXPECT_EQ (theme.getFont ("Menu.font").size, 14.0f);
    // An empty key is not among the fonts, so the fallback entry is returned.
    EXPECT_EQ (theme.getFont ("").family, "default");

    // Base values from defaultModule: references with alpha, keys not listed ignored, later settings win.
    EXPECT_EQ (theme.colors.size(), 3u);
    EXPECT_EQ (argb (theme.colors.at (sliderTrack)), 0x80BD93F9u);
    EXPECT_EQ (argb (theme.colors.at (labelText)), 0xFF00FF00u);
    EXPECT_EQ (argb (theme.colors.at (5462)), 0xFFFF00FFu);
    EXPECT_EQ (theme.floatValues.size(), 2u);
    EXPECT_FLOAT_EQ (theme.floatValues.at (1), 0.12f);
    EXPECT_FLOAT_EQ (theme.floatValues.at (0), 0.0f);
    EXPECT_EQ (theme.lockStyle, 0);

    const auto& defaultGradient = theme.modules.at ("default").backgroundGradient;
    EXPECT_TRUE (defaultGradient.isPresent && defaultGradient.gradientEnable && defaultGradient.isRadial);
    EXPECT_EQ (argb (defaultGradient.color1), 0xFFBD93F9u);
    EXPECT_EQ (argb (defaultGradient.color2), 0u);
    EXPECT_FLOAT_EQ (defaultGradient.x1, 0.25f);
    EXPECT_FLOAT_EQ (defaultGradient.y2, 0.0f);

    // Module entries: named as in the list whatever the case in the file; first Colors only; empty ones exist.
    const auto& vps = theme.modules.at ("VPS");
    EXPECT_EQ (vps.colors.size(), 1u);
    EXPECT_EQ (argb (vps.colors.at (sliderTrack)), 0xFF112233u);
    EXPECT_FLOAT_EQ (vps.floatValues.at (6), 0.2f);
    EXPECT_TRUE (vps.backgroundGradient.isPresent);
    EXPECT_FALSE (vps.backgroundGradient.gradientEnable);
    EXPECT_EQ (theme.modules.count ("vps"), 0u);
    EXPECT_EQ (theme.modules.count ("Spacer"), 1u);
    EXPECT_TRUE (theme.modules.at ("Spacer").colors.empty());
    EXPECT_FALSE (theme.modules.at ("Spacer").backgroundGradient.isPresent);
    EXPECT_EQ (argb (theme.modules.at ("defaultSystemGUI").colors.at (5479)), 0xFF263238u);
    EXPECT_EQ (theme.modules.count ("Unknown"), 0u);
    // The module map holds the three modules named above plus 'default', the name defaultModule's
    // gradient is stored under.
    EXPECT_EQ (theme.modules.size(), 4u);

    // Various colours: only exact "color" children; missing values are transparent.
    ASSERT_EQ (theme.modulationOutputColors.size(), 2);
    EXPECT_EQ (argb (theme.modulationOutputColors[0]), 0xFFBD93F9u);
    EXPECT_EQ (argb (theme.modulationOutputColors[1]), 0u);
    ASSERT_EQ (theme.texturePadColors.size(), 1);
    EXPECT_EQ (argb (theme.texturePadColors[0]), 0xFF0000FFu);
    EXPECT_EQ (argb (theme.selectorRowBackground), 0x40BD93F9u);
}

// lockStyle skips leading blanks and ignores trailing text, reads 0 for text that is not a number,
// and clamps to the int limits beyond them. It keeps 1 when the element or its value is absent.
// The tag is matched regardless of case, as LOCKSTYLE with value 0 reads 0 rather than the
// default.
TEST_F (ThemeParsing, LockStyleReadsAnIntegerOrFallsBackToOne)
{
    const std::pair<const char*, int> cases[] {
        { R"(<defaultModule><Other><lockStyle value="0"/></Other></defaultModule>)", 0 },
        { R"(<defaultModule><Other><lockStyle value="  7px"/></Other></defaultModule>)", 7 },
        { R"(<defaultModule><Other><lockStyle value="-3"/></Other></defaultModule>)", -3 },
        { R"(<defaultModule><Other><lockStyle value="flat"/></Other></defaultModule>)", 0 },
        { R"(<defaultModule><Other><LOCKSTYLE value="0"/></Other></defaultModule>)", 0 },
        { R"(<defaultModule><Other><lockStyle value="99999999999999999999"/></Other></defaultModule>)", 2147483647 },
        { R"(<defaultModule><Other><lockStyle value="-99999999999999999999"/></Other></defaultModule>)",
          -2147483647 - 1 },
        { R"(<defaultModule><Other><lockStyle/></Other></defaultModule>)", 1 },
        { R"(<defaultModule><Other/></defaultModule>)", 1 },
        { R"(<defaultModule/>)", 1 },
        { "", 1 },
    };

    for (const auto& [body, expected] : cases)
        EXPECT_EQ (manager.parseText (juce::String (R"(<Theme name="T">)") + body + "</Theme>").lockStyle, expected)
            << body;
}

// inf, nan, 1e300, -1e39 and a missing value all read as 0, while leading number text such as
// '0.25 and more' is kept. Gradient coordinates and font size follow the same rule, so y2 becomes
// 0 rather than its default 1, while a finite -0.5 passes through.
TEST_F (ThemeParsing, NumbersThatCannotBeDrawnReadAsZero)
{
    const auto theme = manager.parseText (R"(<Theme name="T"><defaultModule><FloatValues>
        <knobRelativeDiameterId value="inf"/>
        <KnobRelativeSpacingId value="nan"/>
        <KnobRelativeTrackThicknessId value="1e300"/>
        <knobRelativeBorderSizeId value="-1e39"/>
        <knobThumbWidthId value="  0.25 and more"/>
        <knobThumbLengthId/>
    </FloatValues><BackgroundGradient x1="inf" y2="1e99" x2="-0.5"/></defaultModule>
    <Fonts><font key="f" size="1e40"/></Fonts></Theme>)");

    for (const auto id : { 0, 1, 2, 3, 5 })
        EXPECT_EQ (theme.floatValues.at (id), 0.0f) << id;
    EXPECT_FLOAT_EQ (theme.floatValues.at (4), 0.25f);

    const auto& gradient = theme.modules.at ("default").backgroundGradient;
    EXPECT_EQ (gradient.x1, 0.0f);
    EXPECT_EQ (gradient.y2, 0.0f);
    EXPECT_FLOAT_EQ (gradient.x2, -0.5f);
    EXPECT_EQ (theme.fonts.at ("f").size, 0.0f);
}

TEST_F (ThemeParsing, ParentListSplitsAtCommasAndSpaces)
{
    // Commas, spaces and tabs all separate names, and empty pieces are dropped, so 'My Parent'
    // becomes two names.
    const auto theme = manager.parseText (R"(<Theme name="T" inheritsFrom=" A,B  C,,	, My Parent"/>)");
    EXPECT_EQ (theme.inheritsFrom, juce::StringArray ({ "A", "B", "C", "My", "Parent" }));
}

/*
 * Checks the plain value type that holds one theme, and the font lookup built on it. It covers the
 * default field values, and that a copy can be edited without touching its source, nested module
 * maps included. It checks the fallback entry getFont returns for an absent key, and how
 * getModulationColorsForSource maps a source id onto positions in modulationOutputColors. It also
 * checks ThemeManager::resolveFont, which turns an entry with a '|'-separated family list into a
 * juce::Font, using a family the test machine actually has so the expectations hold on any font
 * set.
 */
#include "gui/lookandfeel/ThemeData.h"
#include "gui/lookandfeel/ThemeManager.h"

#include <gtest/gtest.h>

namespace
{
// Expected colour for every slot a source cannot be served from: an empty colour list, an unknown
// id, or an id in the wrong case.
constexpr juce::uint32 magenta = 0xFFFF00FF;

// Builds opaque colours whose low bits equal their index, so a returned colour's ARGB shows which
// list position it came from; index 15 gives 0xFF00000F.
juce::Array<juce::Colour> numberedColours (int count)
{
    juce::Array<juce::Colour> colours;
    for (int i = 0; i < count; ++i)
        colours.add (juce::Colour (0xFF000000u + static_cast<juce::uint32> (i)));
    return colours;
}

// Converts colours to raw ARGB words so EXPECT_EQ compares whole vectors and prints readable
// numbers on failure.
std::vector<juce::uint32> argbs (const std::vector<juce::Colour>& colours)
{
    std::vector<juce::uint32> result;
    for (const auto& colour : colours)
        result.push_back (colour.getARGB());
    return result;
}

// The installed family the font tests lean on; empty when the machine has no fonts at all.
juce::String anInstalledFamily()
{
    const auto families = juce::Font::findAllTypefaceNames();
    // Prefers one fixed family when present, so repeated runs on the same machine pick the same
    // candidate.
    return families.contains ("DejaVu Sans") ? juce::String ("DejaVu Sans") : families[0];
}

// The fallback font is recognised by its typeface name matching JUCE's default sans-serif name.
bool isDefaultSansSerif (const juce::Font& font)
{
    return font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName();
}
} // namespace

// Pins the default-constructed state that parsing and merging start from, including the gradient
// running from (0,0) to (0,1) while its colours are fully transparent.
TEST (ThemeData, DefaultsAreEmptyWithTheDocumentedColours)
{
    const ThemeData theme;
    EXPECT_EQ (theme.selectorRowBackground.getARGB(), 0xFF4C4D51u);
    EXPECT_EQ (theme.lockStyle, 1);
    EXPECT_TRUE (theme.name.isEmpty());
    EXPECT_EQ (theme.sourceFile, juce::File());
    EXPECT_FALSE (theme.isBuiltIn);
    EXPECT_FALSE (theme.hidden);
    EXPECT_TRUE (theme.inheritsFrom.isEmpty());
    EXPECT_TRUE (theme.colors.empty() && theme.floatValues.empty() && theme.modules.empty() && theme.fonts.empty());
    EXPECT_TRUE (theme.modulationOutputColors.isEmpty() && theme.texturePadColors.isEmpty());

    const ModuleThemeData::GradientData gradient;
    EXPECT_FALSE (gradient.gradientEnable || gradient.isRadial || gradient.isPresent);
    EXPECT_EQ (gradient.color1.getARGB(), 0u);
    EXPECT_EQ (gradient.color2.getARGB(), 0u);
    EXPECT_EQ (gradient.x1, 0.0f);
    EXPECT_EQ (gradient.y1, 0.0f);
    EXPECT_EQ (gradient.x2, 0.0f);
    EXPECT_EQ (gradient.y2, 1.0f);
}

// Edits every kind of container on the copy, the nested module map included, then checks the
// original still holds its first values.
TEST (ThemeData, CopiesShareNothing)
{
    ThemeData original;
    original.colors[1] = juce::Colours::red;
    original.modules["VPS"].colors[2] = juce::Colours::blue;
    original.modulationOutputColors.add (juce::Colours::green);

    auto copy = original;
    copy.colors[1] = juce::Colours::white;
    copy.modules["VPS"].colors[2] = juce::Colours::white;
    copy.modulationOutputColors.set (0, juce::Colours::white);

    EXPECT_EQ (original.colors[1], juce::Colours::red);
    EXPECT_EQ (original.modules["VPS"].colors[2], juce::Colours::blue);
    EXPECT_EQ (original.modulationOutputColors[0], juce::Colours::green);
}

// Keys match case-sensitively: 'pim2.buttonFont' misses and yields the fallback entry of family
// 'default', size 14 and style 0, which resolveFont turns into the default sans-serif at height
// 14.
TEST (ThemeData, GetFontFallsBackToDefaultFontEntry)
{
    ThemeData theme;
    theme.fonts["PIM2.buttonFont"] = { "Some Family", 20.0f, 3 };

    const auto found = theme.getFont ("PIM2.buttonFont");
    EXPECT_EQ (found.family, "Some Family");
    EXPECT_EQ (found.size, 20.0f);
    EXPECT_EQ (found.style, 3);

    const auto missing = theme.getFont ("pim2.buttonFont");
    EXPECT_EQ (missing.family, "default");
    EXPECT_EQ (missing.size, 14.0f);
    EXPECT_EQ (missing.style, 0);

    const auto font = ThemeManager::resolveFont (missing);
    EXPECT_TRUE (isDefaultSansSerif (font));
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
}

// Each case fills modulationOutputColors with listSize numbered colours and checks which indices a
// source receives. With 19 colours MPE takes 0-6, MLFO1 7-8 and DSLOPE1 15-18. With 7 colours
// positions wrap modulo the list size, so DSLOPE1 gets 1-4 (15..18 mod 7) and PIM2 gets 4, 5, 6,
// 0. A one-colour list repeats index 0. An empty list gives magenta for each slot the source owns,
// and unknown or wrong-case ids give a single magenta.
TEST (ThemeData, ModulationColoursFollowTheSourcePositions)
{
    struct Case
    {
        int listSize;
        const char* sourceId;
        std::vector<juce::uint32> expected;
    };

    const Case cases[] {
        { 19, "MPE", { 0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006 } },
        { 19, "MLFO1", { 0xFF000007, 0xFF000008 } },
        { 19, "DSLOPE1", { 0xFF00000F, 0xFF000010, 0xFF000011, 0xFF000012 } },
        { 7, "MLFO2", { 0xFF000002, 0xFF000003 } },
        { 7, "DSLOPE1", { 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004 } },
        { 7, "PIM2", { 0xFF000004, 0xFF000005, 0xFF000006, 0xFF000000 } },
        { 1, "MLFO1", { 0xFF000000, 0xFF000000 } },
        { 0, "PIM2", { magenta, magenta, magenta, magenta } },
        { 0, "MPE", std::vector<juce::uint32> (7, magenta) },
        { 7, "LFO", { magenta } },
        { 7, "mpe", { magenta } },
        { 0, "", { magenta } },
    };

    for (const auto& testCase : cases)
    {
        ThemeData theme;
        theme.modulationOutputColors = numberedColours (testCase.listSize);
        EXPECT_EQ (argbs (theme.getModulationColorsForSource (testCase.sourceId)), testCase.expected)
            << testCase.sourceId << " with " << testCase.listSize << " colours";
    }
}

// Every positive case below needs one real installed family, so the test is skipped when there is
// none.
TEST (ThemeManagerFonts, ResolvesTheFirstInstalledCandidate)
{
    const auto installed = anInstalledFamily();
    if (installed.isEmpty())
        GTEST_SKIP() << "no font families installed";

    struct Case
    {
        juce::String family;
        bool expectInstalled;
    };

    // Candidates are tried left to right with surrounding blanks trimmed, and an absent name is
    // passed over. A 'default' entry reached first, a case-changed name, an empty text or a list
    // of only absent names all end in the default sans-serif rather than a later installed family.
    const Case cases[] {
        { "Surely Absent Family|" + installed + "|default", true },
        { "  " + installed + "  ", true },
        { "Surely Absent Family | " + installed, true },
        { installed.toUpperCase() == installed ? installed.toLowerCase() : installed.toUpperCase(), false },
        { "default|" + installed, false },
        { "", false },
        { "Bahnschrift|Helvetica Neue|Surely Absent Family", false },
    };

    const auto families = juce::Font::findAllTypefaceNames();

    for (const auto& testCase : cases)
    {
        // Bahnschrift and Helvetica Neue are usually absent on Linux; where one is installed it rightly wins.
        if (testCase.family.startsWith ("Bahnschrift")
            && (families.contains ("Bahnschrift") || families.contains ("Helvetica Neue")))
            continue;

        // Whatever family is chosen, the requested height and style flags must carry over
        // unchanged.
        const auto font = ThemeManager::resolveFont ({ testCase.family, 17.0f, juce::Font::bold });
        if (testCase.expectInstalled)
            EXPECT_EQ (font.getTypefaceName(), installed) << testCase.family;
        else
            EXPECT_TRUE (isDefaultSansSerif (font)) << testCase.family << " gave " << font.getTypefaceName();

        EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
        EXPECT_TRUE (font.isBold());
        EXPECT_FALSE (font.isItalic());
    }
}

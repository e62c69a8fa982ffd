/*
 * Exercises ThemeManager loading through TestThemeManager pointed at a temporary folder. It covers
 * which XML files become themes, and how the saved name and hidden flags choose the current theme.
 * It also checks how inheritsFrom lists are ordered, checked for missing parents and cycles, and
 * merged, with each failure stored in failedThemes with a reason text. Later tests cover change
 * callbacks, which arrive through the message loop and so need pumpMessagesFor or
 * pumpMessagesUntil before counting, reloads after a watched file is edited, and the process-wide
 * instance reading the shared Themes folder and the saved config setting.
 */
#include "gui/lookandfeel/ThemeTestSupport.h"
#include "services/VEKSingleton.h"
#include "services/platform/PlatformFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace themetest;

namespace
{
// Colour an '@' reference resolves to when its definition is not found, as the Child expectations
// below show.
constexpr juce::uint32 magenta = 0xFFFF00FF;
// Exact reason text the manager stores both for a theme inside a cycle and for one whose parent
// failed, such as C and F below.
const juce::String cycleReason = "Is part of an inheritance cycle or depends on another failed theme.";

// Builds a minimal theme document; attributes go inside the opening tag verbatim, so callers pass
// complete name="value" pairs.
juce::String themeXml (const juce::String& name, const juce::String& attributes = {}, const juce::String& body = {})
{
    return "<Theme name=\"" + name + "\" " + attributes + ">" + body + "</Theme>";
}

// Body that sets only the defaultModule slider track colour, the value most tests read back
// through currentTrack.
juce::String trackColour (const juce::String& colourText)
{
    return R"(<defaultModule><Colors><Slider_trackColourId value=")" + colourText + R"("/></Colors></defaultModule>)";
}

// Yields 0 when the current theme has no track colour, a value no opaque expectation can equal.
juce::uint32 currentTrack (const ThemeManager& manager)
{
    const auto& colours = manager.getCurrentTheme().colors;
    const auto found = colours.find (sliderTrack);
    return found != colours.end() ? found->second.getARGB() : 0;
}

// Flattens failedThemes to a name-to-reason map, and checks along the way that each entry's
// themeName matches its key.
std::map<juce::String, juce::String> reasons (const TestThemeManager& manager)
{
    std::map<juce::String, juce::String> result;
    for (const auto& [name, info] : manager.failedThemes)
    {
        EXPECT_EQ (info.themeName, name);
        result[name] = info.reason;
    }
    return result;
}

// Each test gets a fresh folder and a manager bound to it; changes counts callbacks once a test
// registers it as a listener.
class ThemeManagerTest : public ::testing::Test
{
protected:
    void write (const juce::String& fileName, const juce::String& xml) { writeTheme (folder.get(), fileName, xml); }

    TemporaryFolder folder;
    TestThemeManager manager { folder.get() };
    ChangeCounter changes;
};
} // namespace

// The manager gets a folder path that does not exist; loading must fall back to the built-in
// Dracula alone and must not create the folder.
TEST (ThemeManagerWithoutFolder, OnlyTheBuiltInThemeExistsAndIsCurrent)
{
    TemporaryFolder parent;
    TestThemeManager manager (parent.get().getChildFile ("Themes"));
    manager.loadThemes();

    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ("Dracula"));
    EXPECT_EQ (manager.getCurrentTheme().name, "Dracula");
    EXPECT_TRUE (manager.getCurrentTheme().isBuiltIn);
    EXPECT_TRUE (manager.failedThemes.empty());
    EXPECT_FALSE (parent.get().getChildFile ("Themes").exists());
}

TEST_F (ThemeManagerTest, TheSavedNameChoosesTheCurrentTheme)
{
    // notes.txt never appears in the names because it is not an .xml file, and Hidden is kept out
    // of them too.
    write ("ocean.xml", themeXml ("Ocean", {}, trackColour ("#0000FF")));
    write ("Hidden.XML", themeXml ("Hidden", "hidden=\"true\""));
    write ("notes.txt", themeXml ("Text"));

    struct Case
    {
        const char* savedName;
        const char* expectedCurrent;
    };

    // Cases run in order on the same manager. 'Default', the empty name and unknown names select
    // Dracula, and names match case-sensitively, so 'ocean' does not pick Ocean. A hidden name
    // instead keeps whatever the previous loadThemes left current.
    const Case cases[] {
        { "Default", "Dracula" }, { "", "Dracula" },     { "Ocean", "Ocean" },
        { "ocean", "Dracula" },   { "Text", "Dracula" }, { "Hidden", "Dracula" }, // the theme current before stays
    };

    for (const auto& testCase : cases)
    {
        manager.savedThemeName = testCase.savedName;
        manager.loadThemes();
        EXPECT_EQ (manager.getCurrentTheme().name, testCase.expectedCurrent) << testCase.savedName;
    }

    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ({ "Dracula", "Ocean" }));
    // sourceFile records the file the theme was actually read from, here the lower-case file name
    // rather than the theme name.
    EXPECT_EQ (manager.theme ("Ocean").sourceFile, folder.get().getChildFile ("ocean.xml"));
}

TEST_F (ThemeManagerTest, AHiddenSavedThemeLeavesThePreviousThemeCurrent)
{
    write ("Ocean.xml", themeXml ("Ocean"));
    write ("Hidden.xml", themeXml ("Hidden", "hidden=\"1\""));

    manager.savedThemeName = "Ocean";
    manager.loadThemes();
    manager.savedThemeName = "Hidden";
    manager.loadThemes();

    EXPECT_EQ (manager.getCurrentTheme().name, "Ocean");
}

TEST_F (ThemeManagerTest, AFileNamedDraculaReplacesTheBuiltInTheme)
{
    // A user theme named Dracula takes the built-in's place entirely: only the file's one colour
    // and the struct defaults remain, with none of the built-in values.
    write ("MyDracula.xml", themeXml ("Dracula", {}, trackColour ("#FF0000")));
    manager.loadThemes();

    const auto& current = manager.getCurrentTheme();
    EXPECT_EQ (current.name, "Dracula");
    EXPECT_FALSE (current.isBuiltIn);
    EXPECT_EQ (current.colors.size(), 1u);
    EXPECT_EQ (currentTrack (manager), 0xFFFF0000u);
    EXPECT_TRUE (current.floatValues.empty() && current.modules.empty() && current.modulationOutputColors.isEmpty());
    EXPECT_EQ (argb (current.selectorRowBackground), 0xFF4C4D51u);
}

// Dracula fails for its missing parent, so no Dracula remains and Alpha, the first of the sorted
// names, becomes current even though Beta was written first.
TEST_F (ThemeManagerTest, WhenDraculaFailsTheFirstNameBecomesCurrent)
{
    write ("Dracula.xml", themeXml ("Dracula", "inheritsFrom=\"Nowhere\""));
    write ("Beta.xml", themeXml ("Beta"));
    write ("Alpha.xml", themeXml ("Alpha"));
    manager.loadThemes();

    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ({ "Alpha", "Beta" }));
    EXPECT_EQ (manager.getCurrentTheme().name, "Alpha");
    EXPECT_EQ (reasons (manager).at ("Dracula"), "Parent theme 'Nowhere' does not exist.");
}

// Inheriting from itself makes the file's Dracula fail, leaving no accepted theme; the current
// theme is then left as it was instead of being cleared.
TEST_F (ThemeManagerTest, WhenNoThemeIsAcceptedTheCurrentThemeStays)
{
    manager.loadThemes();
    ASSERT_EQ (manager.getCurrentTheme().name, "Dracula");

    write ("Dracula.xml", themeXml ("Dracula", "inheritsFrom=\"Dracula\""));
    manager.loadThemes();

    EXPECT_TRUE (manager.getThemeNames().isEmpty());
    EXPECT_EQ (manager.getCurrentTheme().name, "Dracula");
    EXPECT_TRUE (manager.getCurrentTheme().isBuiltIn);
}

// The file names put both children before their parent alphabetically, yet Grandchild must still
// receive Child's track colour and Zeta's VPS module colour through Child.
TEST_F (ThemeManagerTest, ParentsAreLoadedBeforeTheirChildren)
{
    write ("a-child.xml", themeXml ("Child", "inheritsFrom=\"Zeta\"", trackColour ("#111111")));
    write ("b-grandchild.xml", themeXml ("Grandchild", "inheritsFrom=\"Child\""));
    write ("z.xml",
           themeXml ("Zeta",
                     {},
                     trackColour ("#222222") + R"(<VPS><Colors><Label_textColourId value="#333333"/></Colors></VPS>)"));
    manager.loadThemes();

    EXPECT_TRUE (manager.failedThemes.empty());
    const auto& grandchild = manager.theme ("Grandchild");
    EXPECT_EQ (argb (grandchild.colors.at (sliderTrack)), 0xFF111111u);
    EXPECT_EQ (argb (grandchild.modules.at ("VPS").colors.at (labelText)), 0xFF333333u);
}

// A and B form a cycle, C and F depend on themes that fail, E names itself, and D names an absent
// parent; D's reason mentions only X, the first missing name. G lists Dracula twice and is still
// accepted.
TEST_F (ThemeManagerTest, MissingParentsAndCyclesAreSetAside)
{
    write ("A.xml", themeXml ("A", "inheritsFrom=\"B\""));
    write ("B.xml", themeXml ("B", "inheritsFrom=\"A\""));
    write ("C.xml", themeXml ("C", "inheritsFrom=\"A\""));
    write ("D.xml", themeXml ("D", "inheritsFrom=\"Dracula, X, Y\""));
    write ("E.xml", themeXml ("E", "inheritsFrom=\"E\""));
    write ("F.xml", themeXml ("F", "inheritsFrom=\"D\""));
    write ("G.xml", themeXml ("G", "inheritsFrom=\"Dracula,Dracula\""));
    manager.loadThemes();

    const std::map<juce::String, juce::String> expected {
        { "A", cycleReason }, { "B", cycleReason }, { "C", cycleReason }, { "D", "Parent theme 'X' does not exist." },
        { "E", cycleReason }, { "F", cycleReason },
    };
    EXPECT_EQ (reasons (manager), expected);
    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ({ "Dracula", "G" }));
}

// The listener is added after loading, and earlier messages are drained before the count is
// zeroed, so only setCurrentTheme is measured; selecting a hidden theme is refused without a
// callback.
TEST_F (ThemeManagerTest, HiddenThemesAreParentsButNeverCurrent)
{
    write ("Base.xml", themeXml ("Base", "hidden=\"yes\"", trackColour ("#445566")));
    write ("Kid.xml", themeXml ("Kid", "inheritsFrom=\"Base\""));
    manager.loadThemes();
    manager.addChangeListener (&changes);

    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ({ "Dracula", "Kid" }));
    EXPECT_EQ (argb (manager.theme ("Kid").colors.at (sliderTrack)), 0xFF445566u);

    pumpMessagesFor (50);
    changes.count = 0;
    manager.setCurrentTheme ("Base");
    pumpMessagesFor (50);
    EXPECT_EQ (manager.getCurrentTheme().name, "Dracula");
    EXPECT_EQ (changes.count, 0);
    manager.removeChangeListener (&changes);
}

// With parents A then B, a key both set takes the later parent's value, and a child's own value
// wins over both. Colour definitions are not inherited, so @parentOnly in Child resolves to
// magenta. A gradient is taken whole from a parent when the child has none, but a gradient the
// child declares is kept. A colour list the child has replaces the parents' list, and one it lacks
// is inherited. selectorRowBackground and lockStyle stay at the defaults.
TEST_F (ThemeManagerTest, InheritanceFillsOnlyWhatTheChildLacks)
{
    const auto gradient = [] (const char* attributes)
    { return juce::String ("<VPS><BackgroundGradient ") + attributes + "/></VPS>"; };

    write (
        "A.xml",
        themeXml (
            "A",
            {},
            trackColour ("#AAAAAA") + R"(<Fonts><font key="k" family="FromA"/></Fonts>)"
                + R"(<VariousColors><texturePadColors><color value="#A1A1A1"/><color value="#A2A2A2"/></texturePadColors></VariousColors>)"));
    write (
        "B.xml",
        themeXml (
            "B",
            {},
            trackColour ("#BBBBBB") + gradient (R"(gradientEnable="0" color1="#B0B0B0")")
                + R"(<Ladder><BackgroundGradient gradientEnable="1"/></Ladder>)"
                + R"(<ColorDefinitions><def name="parentOnly" value="#123456"/></ColorDefinitions>)"
                + R"(<VariousColors><modulationOutputColors><color value="#B1B1B1"/><color value="#B2B2B2"/></modulationOutputColors><selectorRowBackground value="#B3B3B3"/></VariousColors>)"
                + R"(<defaultModule><Other><lockStyle value="0"/></Other></defaultModule>)"));
    write (
        "Child.xml",
        themeXml (
            "Child",
            R"(inheritsFrom="A, B")",
            juce::String (
                R"(<defaultModule><Colors><Label_textColourId value="@parentOnly"/></Colors></defaultModule>)")
                + R"(<Ladder><BackgroundGradient gradientEnable="0"/></Ladder>)"
                + R"(<VariousColors><modulationOutputColors><color value="#C1C1C1"/></modulationOutputColors></VariousColors>)"));
    write ("Own.xml", themeXml ("Own", R"(inheritsFrom="A,B")", trackColour ("#0000FF")));
    manager.loadThemes();

    const auto& child = manager.theme ("Child");
    EXPECT_EQ (argb (child.colors.at (sliderTrack)), 0xFFBBBBBBu) << "the later parent wins";
    EXPECT_EQ (argb (child.colors.at (labelText)), magenta) << "definitions stay in their file";
    EXPECT_EQ (argb (manager.theme ("Own").colors.at (sliderTrack)), 0xFF0000FFu) << "the theme's own value wins";
    EXPECT_EQ (child.getFont ("k").family, "FromA");

    const auto& vpsGradient = child.modules.at ("VPS").backgroundGradient;
    EXPECT_TRUE (vpsGradient.isPresent);
    EXPECT_FALSE (vpsGradient.gradientEnable);
    EXPECT_EQ (argb (vpsGradient.color1), 0xFFB0B0B0u);
    EXPECT_FALSE (child.modules.at ("Ladder").backgroundGradient.gradientEnable) << "a declared gradient is kept";

    EXPECT_EQ (child.modulationOutputColors.size(), 1);
    EXPECT_EQ (child.texturePadColors.size(), 2);
    EXPECT_EQ (argb (child.selectorRowBackground), 0xFF4C4D51u);
    EXPECT_EQ (child.lockStyle, 1);
    EXPECT_EQ (child.inheritsFrom, juce::StringArray ({ "A", "B" }));
    EXPECT_FALSE (child.hidden || child.isBuiltIn);
}

TEST_F (ThemeManagerTest, AThemeInheritingFromDraculaGetsItsValues)
{
    write ("Heir.xml", themeXml ("Heir", "inheritsFrom=\"Dracula\""));
    manager.loadThemes();

    // The built-in theme is rebuilt directly so its values can be compared field by field with the
    // heir's.
    const auto dracula = TestThemeManager::createDraculaTheme();
    const auto& heir = manager.theme ("Heir");
    EXPECT_EQ (heir.colors, dracula.colors);
    EXPECT_EQ (heir.floatValues, dracula.floatValues);
    EXPECT_EQ (heir.modulationOutputColors, dracula.modulationOutputColors);
    EXPECT_EQ (heir.texturePadColors, dracula.texturePadColors);
    ASSERT_EQ (heir.modules.size(), dracula.modules.size());
    for (const auto& [name, module] : dracula.modules)
        EXPECT_EQ (heir.modules.at (name).colors, module.colors) << name;

    // The heir stays a user theme and keeps the struct defaults for selectorRowBackground and
    // lockStyle rather than taking them from Dracula.
    EXPECT_FALSE (heir.isBuiltIn);
    EXPECT_EQ (argb (heir.selectorRowBackground), 0xFF4C4D51u);
    EXPECT_EQ (heir.lockStyle, 1);
}

// The parent list is split at blanks, so 'Night Sky' turns into two names; still no failure is
// recorded, and Star receives no values from the theme named Night Sky.
TEST_F (ThemeManagerTest, AParentNameWithABlankIsOrderedButNotMerged)
{
    write ("Night.xml", themeXml ("Night Sky", {}, trackColour ("#010203")));
    write ("Star.xml", themeXml ("Star", "inheritsFrom=\"Night Sky\""));
    manager.loadThemes();

    EXPECT_TRUE (manager.failedThemes.empty());
    EXPECT_EQ (manager.theme ("Star").colors.count (sliderTrack), 0u);
}

TEST_F (ThemeManagerTest, BrokenAndAbsurdFilesAreSkippedAndLeftUntouched)
{
    // Loads a fixture folder of malformed files: they must be skipped without any recorded
    // failure, Absurd's floats must stay finite while lockStyle keeps the int maximum, and no
    // file's bytes may change.
    const auto hostile = juce::File (VEK_TEST_FIXTURES).getChildFile ("themes/hostile");
    ASSERT_TRUE (hostile.isDirectory());
    ASSERT_TRUE (hostile.copyDirectoryTo (folder.get()));

    // Raw bytes as std::string: JUCE's MemoryBlock comparison hands memcmp a null pointer for an empty
    // file, which the undefined-behaviour sanitizer rightly reports.
    const auto contents = [this]
    {
        std::map<juce::String, std::string> result;
        for (const auto& file : folder.get().findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            result[file.getFileName()] = data.isEmpty()
                                             ? std::string()
                                             : std::string (static_cast<const char*> (data.getData()), data.getSize());
        }
        return result;
    };
    const auto before = contents();

    manager.loadThemes();

    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ({ "Absurd", "Dracula" }));
    EXPECT_TRUE (manager.failedThemes.empty());

    const auto& absurd = manager.theme ("Absurd");
    for (const auto& [id, value] : absurd.floatValues)
        EXPECT_TRUE (std::isfinite (value)) << id;
    EXPECT_EQ (absurd.lockStyle, std::numeric_limits<int>::max());
    EXPECT_EQ (absurd.modulationOutputColors.size(), 3);

    manager.setCurrentTheme ("Absurd");
    EXPECT_EQ (manager.getCurrentTheme().name, "Absurd");
    // Even the extreme font entry must resolve to a font of positive height.
    EXPECT_EQ (ThemeManager::resolveFont (absurd.getFont ("huge")).getHeight() > 0.0f, true);

    EXPECT_EQ (contents(), before);
}

// Both 60000-level files are expected to be dropped, one of them with '/>' inside a quoted
// attribute, which must not be read as a self-closing tag. The 100-level file, with unbalanced
// tags inside a comment, must still load with its track colour.
TEST_F (ThemeManagerTest, AbsurdlyDeepFilesAreSkippedWithoutExhaustingTheStack)
{
    const auto nested = [] (int depth, const char* openTag, const char* closeTag)
    {
        juce::MemoryOutputStream text;
        for (int level = 0; level < depth; ++level)
            text << openTag;
        for (int level = 0; level < depth; ++level)
            text << closeTag;
        return text.toString();
    };

    write ("Deep.xml", themeXml ("Deep", {}, nested (60000, "<a>", "</a>")));
    write ("DeepWithAttributes.xml", themeXml ("DeepWithAttributes", {}, nested (60000, "<a b='/>' c=\"x\">", "</a>")));
    write (
        "Nested.xml",
        themeXml ("Nested", {}, "<!-- <a><a><a> -->" + nested (100, "<a x=\"1\">", "</a>") + trackColour ("#010101")));
    manager.loadThemes();

    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ({ "Dracula", "Nested" }));
    EXPECT_EQ (argb (manager.theme ("Nested").colors.at (sliderTrack)), 0xFF010101u);
}

// Two setCurrentTheme calls made before the message loop runs produce one callback. Choosing the
// current theme again announces once more, while an unknown name announces nothing.
TEST_F (ThemeManagerTest, ChangingTheThemeCallsBackOnce)
{
    write ("Ocean.xml", themeXml ("Ocean"));
    manager.loadThemes();
    manager.addChangeListener (&changes);
    pumpMessagesFor (50);
    changes.count = 0;

    manager.setCurrentTheme ("Ocean");
    manager.setCurrentTheme ("Dracula");
    EXPECT_EQ (manager.getCurrentTheme().name, "Dracula");
    EXPECT_TRUE (pumpMessagesUntil ([this] { return changes.count > 0; }));
    pumpMessagesFor (50);
    EXPECT_EQ (changes.count, 1);

    manager.setCurrentTheme ("Dracula");
    pumpMessagesFor (50);
    EXPECT_EQ (changes.count, 2) << "choosing the current theme again is announced too";

    manager.setCurrentTheme ("Nonexistent");
    pumpMessagesFor (50);
    EXPECT_EQ (changes.count, 2);
    manager.removeChangeListener (&changes);
}

TEST_F (ThemeManagerTest, EditingTheCurrentThemeFileReloadsItAndKeepsItCurrent)
{
    // A manager that starts watching after the files are in place, so that only the edits below are seen.
    const auto ocean = folder.get().getChildFile ("Ocean.xml");
    write ("Ocean.xml", themeXml ("Ocean", {}, trackColour ("#000001")));
    TestThemeManager watching (folder.get());
    watching.loadThemes();
    watching.setCurrentTheme ("Ocean");
    pumpMessagesFor (50);
    watching.addChangeListener (&changes);

    // Writing files of other types into the watched folder must not reload anything; 300 ms gives
    // the watcher time to report them if it would.
    writeInPlace (folder.get().getChildFile ("notes.txt"), "not a theme");
    write ("Other.json", themeXml ("Other"));
    pumpMessagesFor (300);
    EXPECT_EQ (changes.count, 0) << "files of other types cause no reload";

    write ("Ocean.xml", themeXml ("Ocean", {}, trackColour ("#000002")));
    // The rewrite is picked up asynchronously, so the test polls until the current theme shows the
    // new colour, then checks it is still Ocean from the same file.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return currentTrack (watching) == 0xFF000002u; }));
    EXPECT_EQ (watching.getCurrentTheme().name, "Ocean");
    EXPECT_EQ (watching.getCurrentTheme().sourceFile, ocean);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return changes.count > 0; }));
    watching.removeChangeListener (&changes);
}

// After Ocean is hidden by an edit to its file, it drops out of the names. With saved name
// 'Default', Dracula becomes current (track 0xFFBD93F9); with saved name Ocean, the earlier copy
// of Ocean (track 0xFF000001) stays current.
TEST_F (ThemeManagerTest, HidingTheCurrentThemeInItsFileFollowsTheSelectionRule)
{
    struct Case
    {
        const char* savedName;
        const char* expectedCurrent;
        juce::uint32 expectedTrack;
    };

    // With the saved name on the hidden theme, the copy of its earlier state stays current.
    const Case cases[] { { "Default", "Dracula", 0xFFBD93F9 }, { "Ocean", "Ocean", 0xFF000001 } };

    for (const auto& testCase : cases)
    {
        // Rewriting the visible Ocean at the start of each case undoes the previous case's hidden
        // edit before loading.
        write ("Ocean.xml", themeXml ("Ocean", {}, trackColour ("#000001")));
        manager.savedThemeName = testCase.savedName;
        manager.loadThemes();
        manager.setCurrentTheme ("Ocean");
        pumpMessagesFor (50);

        write ("Ocean.xml", themeXml ("Ocean", "hidden=\"true\"", trackColour ("#000002")));
        EXPECT_TRUE (pumpMessagesUntil ([this] { return manager.getThemeNames() == juce::StringArray ("Dracula"); }));
        EXPECT_EQ (manager.getCurrentTheme().name, testCase.expectedCurrent) << testCase.savedName;
        EXPECT_EQ (currentTrack (manager), testCase.expectedTrack) << testCase.savedName;
    }
}

TEST_F (ThemeManagerTest, DestroyingTheManagerWithAReloadPendingIsSafe)
{
    write ("Ocean.xml", themeXml ("Ocean"));
    {
        TestThemeManager shortLived (folder.get());
        shortLived.loadThemes();
        // Announces a change directly so a reload is pending when the manager goes out of scope;
        // pumping afterwards must not reach the destroyed object.
        shortLived.fileChanged (folder.get().getChildFile ("Ocean.xml"), platform::FolderWatcher::FileEvent::modified);
    }
    pumpMessagesFor (100);
    SUCCEED();
}

TEST (ThemeManagerInstance, ReadsTheSharedThemesFolderAndTheSavedSetting)
{
    // Uses the real process-wide instance, so the test writes into the shared Themes folder and
    // the saved config, and restores both at the end.
    auto& manager = ThemeManager::getInstance();
    EXPECT_EQ (&manager, &ThemeManager::getInstance());

    const auto themesFolder = platform::sharedVekFolder().getChildFile ("Themes");
    EXPECT_EQ (manager.getUserThemesDirectory(), themesFolder);

    auto* services = VEKSingleton::singletonHolder.get();
    ASSERT_NE (services, nullptr);
    const auto savedBefore = services->config.themeName;

    ASSERT_TRUE (themesFolder.createDirectory());
    writeTheme (themesFolder, "Ocean.xml", themeXml ("Ocean"));
    // The config's themeName is the saved name that loadThemes reads on this instance.
    services->config.themeName = "Ocean";
    manager.loadThemes();
    EXPECT_EQ (manager.getCurrentTheme().name, "Ocean");
    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ({ "Dracula", "Ocean" }));

    // Leave the process-wide manager as a fresh process would find it.
    services->config.themeName = savedBefore;
    themesFolder.deleteRecursively();
    manager.loadThemes();
    pumpMessagesFor (50);
    EXPECT_EQ (manager.getCurrentTheme().name, "Dracula");
    EXPECT_EQ (manager.getThemeNames(), juce::StringArray ("Dracula"));
}

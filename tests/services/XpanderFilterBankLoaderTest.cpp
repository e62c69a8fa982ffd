/*
 * Tests the filter bank loader: the 16 built-in modes and their table, parsing of single JSON bank
 * files with their exact log lines, and the folder handling of loadBank. loadFile parses one file
 * into a bank and reports each rejected mode or file through a LogFunction, which LogCapture turns
 * into a list of lines. loadBank starts from the built-in modes, creates the folder and an example
 * file when the folder is missing, then appends the modes of each eligible JSON file and logs the
 * final count. Fixtures are read from the filterbanks test folder or copied into fresh temporary
 * folders, so tests never share written files.
 */
#include "services/XpanderFilterBankLoader.h"
#include "parameters/ParameterConstants.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Collects every line the loader logs, in order; the returned function captures this, so the
// capture must outlive every call that uses it.
struct LogCapture
{
    juce::StringArray lines;
    XpanderFilterBankLoader::LogFunction function()
    {
        return [this] (const juce::String& line) { lines.add (line); };
    }
};

// Log lines joined one per line, so a failure shows them readably.
std::string joined (const juce::StringArray& lines) { return lines.joinIntoString ("\n").toStdString(); }

juce::File fixture (const juce::String& name)
{
    // Fixtures are read in place under VEK_TEST_FIXTURES; any test whose code writes into a folder
    // copies them first.
    return juce::File (VEK_TEST_FIXTURES).getChildFile ("filterbanks").getChildFile (name);
}

juce::File freshFolder (const juce::String& name)
{
    // getNonexistentChildFile picks an unused name under the temporary home, so repeated calls
    // with the same name give distinct folders.
    return juce::File (vektest::temporaryHome()).getChildFile ("filterbank-tests").getNonexistentChildFile (name, {});
}

// A FilterBanks folder holding a copy of the given fixture files.
juce::File folderWith (std::initializer_list<const char*> fixtureNames)
{
    auto folder = freshFolder ("FilterBanks");
    EXPECT_TRUE (folder.createDirectory().wasOk());

    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // a failed copy shows up later as missing modes or log lines.
    for (const auto* name : fixtureNames)
        EXPECT_TRUE (fixture (name).copyFileTo (folder.getChildFile (name)));

    return folder;
}

const XpanderModeData* findMode (const XpanderFilterBank& bank, const juce::String& name, size_t from = 0)
{
    // Linear search from index from, returning the first mode with exactly that name or nullptr; a
    // later start lets a caller reach a repeated name.
    for (auto i = from; i < bank.modes.size(); ++i)
        if (bank.modes[i].name == name)
            return &bank.modes[i];

    return nullptr;
}
} // namespace

TEST (XpanderFilterBank, BuiltInModesMatchTheModeChoicesAndTable)
{
    const auto modes = XpanderFilterBankLoader::builtInModes();
    ASSERT_EQ (modes.size(), 16u);

    XpanderFilterBank bank;
    bank.modes = modes;
    // getAllModeNames yields the 16 names plus the appended Dummy, and that list must equal
    // XPANDER_MODE_CHOICES entry for entry.
    auto expectedNames = XPANDER_MODE_CHOICES;
    EXPECT_EQ (bank.getAllModeNames(), expectedNames);

    struct Row
    {
        size_t index;
        std::array<float, 5> coeffs;
        float makeupGain;
        bool bypassFirstStage;
        float kTrim;
    };
    // Each row gives five coefficients, makeup gain, first-stage bypass and kTrim; they are
    // compared with exact float equality, so the loader must store these literals unchanged.
    const Row rows[] = {
        { 0, { 0, 0, 0, 0, 1 }, 1.0f, false, 1.0f },    { 1, { 0, 0, 0, -1, 0 }, 1.0f, false, 0.9f },
        { 2, { 0, 0, 1, 0, 0 }, 1.0f, false, 0.8f },    { 3, { 0, -1, 0, 0, 0 }, 1.0f, false, 1.0f },
        { 4, { 1, -4, 6, -4, 1 }, 0.9f, false, 1.0f },  { 5, { 1, -3, 3, -1, 0 }, 0.9f, false, 1.0f },
        { 6, { 1, -2, 1, 0, 0 }, 0.95f, false, 1.0f },  { 7, { 1, -1, 0, 0, 0 }, 1.15f, false, 0.9f },
        { 8, { 0, 0, 1, -2, 1 }, 0.85f, false, 0.95f }, { 9, { 0, -1, 1, 0, 0 }, 0.8f, false, 1.2f },
        { 10, { 1, -2, 2, 0, 0 }, 1.05f, false, 0.6f }, { 11, { 1, 0, -6, 12, -8 }, 1.0f, true, 0.0f },
        { 12, { 1, 0, -3, 3, -1 }, 0.85f, true, 1.1f }, { 13, { 1, 0, -2, 1, 0 }, 0.9f, true, 1.0f },
        { 14, { 1, 0, -2, 2, 0 }, 0.95f, true, 0.9f },  { 15, { 0, -1, 3, -6, 4 }, 1.0f, false, 0.8f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (modes[row.index].name);
        EXPECT_EQ (modes[row.index].coeffs, row.coeffs);
        EXPECT_EQ (modes[row.index].makeupGain, row.makeupGain);
        EXPECT_EQ (modes[row.index].bypassFirstStage, row.bypassFirstStage);
        EXPECT_EQ (modes[row.index].kTrim, row.kTrim);
    }
}

TEST (XpanderFilterBank, ModeNamesEndWithDummyEvenWhenEmpty)
{
    XpanderFilterBank bank;
    // Even with no modes the list holds the single Dummy entry, so a choice list built from it is
    // never empty.
    EXPECT_EQ (bank.getAllModeNames(), juce::StringArray ("Dummy"));
}

// One fixture file at a time: the exact log lines and the modes it adds.
TEST (XpanderFilterBankLoader, EachFileIsAcceptedOrRejectedWithItsMessage)
{
    struct Case
    {
        const char* file;
        std::vector<juce::String> expectedLog;
        std::vector<juce::String> expectedModes;
    };
    // A rejected mode logs its own line and the file's summary counts only the accepted ones (6 of
    // the entries in mixed_modes.json). The summary names the bank by bankName, or by the file
    // name when that is missing. An empty file, a syntax error or a root that is an array logs
    // invalid JSON format, a missing or non-array modes entry logs that no modes array was found,
    // and none of these add modes.
    const std::vector<Case> cases = {
        { "mixed_modes.json",
          {
              "Invalid coeffs array size (expected 5) in mode: Four Coeffs",
              "Invalid mode data in file: mixed_modes.json",
              "Invalid mode data in file: mixed_modes.json",
              "Invalid mode data in file: mixed_modes.json",
              "Invalid non-finite coefficient, gain or trim in mode: Huge Coefficient",
              "Invalid non-finite coefficient, gain or trim in mode: Huge Gain",
              "Invalid non-finite coefficient, gain or trim in mode: Huge Trim",
              "Loaded 6 custom modes from bank: Mixed Bag",
          },
          { "Good One", "Zero Gain", "Negative Gain", "Defaults", "Loose Types", "24dB LP" } },
        { "empty_modes.json", { "Loaded 0 custom modes from bank: Empty Bank" }, {} },
        { "no_bank_name.json", { "Loaded 1 custom modes from bank: no_bank_name.json" }, { "Nameless Bank Mode" } },
        { "root_is_array.json", { "Invalid JSON format in file: root_is_array.json" }, {} },
        { "empty.json", { "Invalid JSON format in file: empty.json" }, {} },
        { "syntax_error.json", { "Invalid JSON format in file: syntax_error.json" }, {} },
        { "no_modes_array.json", { "No 'modes' array found in file: no_modes_array.json" }, {} },
        { "modes_not_array.json", { "No 'modes' array found in file: modes_not_array.json" }, {} },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.file);
        XpanderFilterBank bank;
        LogCapture log;
        // A fresh bank and capture for each case, so lines and modes from one file never carry
        // into the next.
        XpanderFilterBankLoader::loadFile (fixture (testCase.file), bank, log.function());

        // Joining both sides into one string makes a mismatch print the whole expected and actual
        // logs.
        EXPECT_EQ (joined (log.lines),
                   joined (juce::StringArray (testCase.expectedLog.data(), (int) testCase.expectedLog.size())));

        std::vector<juce::String> names;
        for (const auto& mode : bank.modes)
            names.push_back (mode.name);
        EXPECT_EQ (names, testCase.expectedModes);
    }
}

TEST (XpanderFilterBankLoader, ModeValuesFollowTheDefaultsAndConversions)
{
    XpanderFilterBank bank;
    LogCapture log;
    XpanderFilterBankLoader::loadFile (fixture ("mixed_modes.json"), bank, log.function());

    struct Case
    {
        const char* name;
        std::array<float, 5> coeffs;
        float makeupGain;
        bool bypassFirstStage;
        float kTrim;
    };
    // Zero Gain and Negative Gain end up with gain 1.0, the same as Defaults, which leaves out
    // every field; a mode without coeffs gets { 0, 0, 0, 0, 1 }, no bypass and kTrim 1.0.
    const Case cases[] = {
        { "Good One", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f }, 1.25f, true, 0.7f },
        { "Zero Gain", { 0, 0, 0, 0, 1 }, 1.0f, false, 1.0f },
        { "Negative Gain", { 0, 0, 0, 0, 1 }, 1.0f, false, 1.0f },
        { "Defaults", { 0, 0, 0, 0, 1 }, 1.0f, false, 1.0f },
        // true counts as 1, a text as the number it begins with, null as 0; a non-zero number is true.
        { "Loose Types", { 1.0f, 0.25f, 0.0f, 0.0f, -1.0f }, 1.0f, true, 1.0f },
        { "24dB LP", { 0, 0, 0, 0, 1 }, 0.5f, false, 1.0f },
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.name);
        const auto* mode = findMode (bank, expected.name);
        ASSERT_NE (mode, nullptr);
        EXPECT_EQ (mode->coeffs, expected.coeffs);
        EXPECT_EQ (mode->makeupGain, expected.makeupGain);
        EXPECT_EQ (mode->bypassFirstStage, expected.bypassFirstStage);
        EXPECT_EQ (mode->kTrim, expected.kTrim);
    }

    // No stored coefficient, gain or trim may be NaN or infinite; the Huge modes reported as
    // non-finite were dropped rather than stored.
    for (const auto& mode : bank.modes)
    {
        for (const auto c : mode.coeffs)
            EXPECT_TRUE (std::isfinite (c)) << mode.name;
        EXPECT_TRUE (std::isfinite (mode.makeupGain) && std::isfinite (mode.kTrim)) << mode.name;
    }
}

TEST (XpanderFilterBankLoader, FirstRunCreatesTheFolderAndExampleWithoutScanningIt)
{
    // Two levels below a folder that does not exist yet, so loadBank must create every missing
    // parent.
    const auto folder = freshFolder ("FilterBanks").getChildFile ("deeper").getChildFile ("FilterBanks");
    LogCapture log;
    const auto bank = XpanderFilterBankLoader::loadBank (folder, log.function());

    ASSERT_TRUE (folder.isDirectory());
    // On first run only the 16 built-ins load, because the example written into the new folder is
    // not scanned.
    EXPECT_EQ (bank->modes.size(), 16u);
    EXPECT_EQ (joined (log.lines),
               joined (juce::StringArray ("Created FilterBanks directory: " + folder.getFullPathName(),
                                          "Created example filter bank: _example_custom_filters.json",
                                          "XpanderFilterBank initialized with 16 total modes")));

    const auto example = folder.getChildFile ("_example_custom_filters.json");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (example.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The example on disk must match exampleFileText exactly, with no LF outside a CRLF and the
    // first CR opening a CRLF; it must carry no byte-order mark and leave no temporary file beside
    // it.
    EXPECT_EQ (text, XpanderFilterBankLoader::exampleFileText());
    EXPECT_TRUE (text.startsWith ("{\r\n  \"bankName\": \"Example Custom Filters\",\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\n  ]\r\n}"));
    EXPECT_TRUE (text.contains ("      \"coeffs\": [0.0, -1.0, 2.0, -1.0, 0.0],\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_EQ (text.indexOfChar ('\r'), text.indexOf ("\r\n"));
    EXPECT_NE (static_cast<unsigned char> (bytes[0]), 0xef) << "no byte-order mark";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary files left";

    // On the next start the folder exists and the example is skipped for its leading underscore.
    LogCapture secondLog;
    // The second run finds the folder, so nothing is created, and it skips the example because its
    // name starts with an underscore.
    EXPECT_EQ (XpanderFilterBankLoader::loadBank (folder, secondLog.function())->modes.size(), 16u);
    EXPECT_EQ (joined (secondLog.lines),
               joined (juce::StringArray ("XpanderFilterBank initialized with 16 total modes")));

    // Renamed, the example's two modes follow the built-in ones.
    ASSERT_TRUE (example.moveFileTo (folder.getChildFile ("example_custom_filters.json")));
    LogCapture thirdLog;
    const auto enabled = XpanderFilterBankLoader::loadBank (folder, thirdLog.function());
    // Without the underscore, its two modes are appended at indices 16 and 17 after the built-ins,
    // and the summary names the bank by its bankName.
    ASSERT_EQ (enabled->modes.size(), 18u);
    EXPECT_EQ (enabled->modes[16].name, "My Test Filter");
    EXPECT_EQ (enabled->modes[16].coeffs, (std::array<float, 5> { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }));
    EXPECT_EQ (enabled->modes[16].kTrim, 0.8f);
    EXPECT_EQ (enabled->modes[17].name, "Custom Highpass");
    EXPECT_EQ (enabled->modes[17].makeupGain, 0.95f);
    EXPECT_EQ (joined (thirdLog.lines),
               joined (juce::StringArray ("Loaded 2 custom modes from bank: Example Custom Filters",
                                          "XpanderFilterBank initialized with 18 total modes")));
}

TEST (XpanderFilterBankLoader, FolderThatCannotBeCreatedLeavesTheBuiltInModes)
{
    // A plain file sits where the parent folder should be, so creating FilterBanks beneath it must
    // fail.
    auto blocker = freshFolder ("blocker");
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));

    LogCapture log;
    const auto bank = XpanderFilterBankLoader::loadBank (blocker.getChildFile ("FilterBanks"), log.function());

    EXPECT_EQ (bank->modes.size(), 16u);
    ASSERT_EQ (log.lines.size(), 2);
    EXPECT_TRUE (log.lines[0].startsWith ("Failed to create FilterBanks directory: ")) << log.lines[0];
    // The failure line must carry more text after the fixed prefix; only that prefix is checked
    // word for word.
    EXPECT_GT (log.lines[0].length(), juce::String ("Failed to create FilterBanks directory: ").length());
    EXPECT_EQ (log.lines[1], "XpanderFilterBank initialized with 16 total modes");
}

TEST (XpanderFilterBankLoader, ScansOnlyJsonFilesDirectlyInTheFolderAndNotDisabledOnes)
{
    // Of these copies only no_bank_name.json and empty.json are read: _disabled.json starts with
    // an underscore, notes.txt is not a .json file, and files in the nested subfolder are never
    // scanned, so Should Not Load stays out.
    const auto folder = folderWith ({ "no_bank_name.json", "_disabled.json", "notes.txt", "empty.json" });
    ASSERT_TRUE (fixture ("nested").copyDirectoryTo (folder.getChildFile ("nested")));

    LogCapture log;
    const auto bank = XpanderFilterBankLoader::loadBank (folder, log.function());

    ASSERT_EQ (bank->modes.size(), 17u);
    EXPECT_EQ (bank->modes[16].name, "Nameless Bank Mode");
    EXPECT_EQ (findMode (*bank, "Should Not Load"), nullptr);
    EXPECT_TRUE (log.lines.contains ("Invalid JSON format in file: empty.json"));
    EXPECT_TRUE (log.lines.contains ("Loaded 1 custom modes from bank: no_bank_name.json"));
    EXPECT_EQ (log.lines.size(), 3);
    EXPECT_EQ (log.lines[2], "XpanderFilterBank initialized with 17 total modes");
}

TEST (XpanderFilterBankLoader, UserModesFollowTheBuiltInOnesEvenWithRepeatedNames)
{
    const auto folder = folderWith ({ "mixed_modes.json" });
    LogCapture log;
    const auto bank = XpanderFilterBankLoader::loadBank (folder, log.function());

    // 16 built-ins plus the 6 modes accepted from mixed_modes.json make 22. The user's 24dB LP
    // keeps its own entry at index 21 with gain 0.5, while the built-in one at index 0 keeps 1.0,
    // so names can repeat.
    ASSERT_EQ (bank->modes.size(), 22u);
    const auto names = bank->getAllModeNames();
    // The 22 modes plus the trailing Dummy give 23 names.
    EXPECT_EQ (names.size(), 23);
    EXPECT_EQ (names[21], "24dB LP");
    EXPECT_EQ (names[22], "Dummy");
    EXPECT_EQ (bank->modes[0].makeupGain, 1.0f) << "the built-in 24dB LP is unchanged";
    EXPECT_EQ (bank->modes[21].makeupGain, 0.5f);
    EXPECT_EQ (log.lines[log.lines.size() - 1], "XpanderFilterBank initialized with 22 total modes");
}

// JUCE's JSON reader recurses once per level, so a file nested absurdly deep is rejected like one that
// does not parse, instead of exhausting the stack.
TEST (XpanderFilterBankLoader, AbsurdlyDeepFileIsRejectedAsInvalidJson)
{
    auto folder = freshFolder ("FilterBanks");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("deep.json");
    // 200000 opening brackets with nothing to close them.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("[", 200000)));

    XpanderFilterBank bank;
    LogCapture log;
    XpanderFilterBankLoader::loadFile (file, bank, log.function());

    EXPECT_EQ (joined (log.lines), "Invalid JSON format in file: deep.json");
    // The whole file is reported as invalid JSON, and nothing is added.
    EXPECT_TRUE (bank.modes.empty());
}

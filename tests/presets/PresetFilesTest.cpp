/*
 * Exercises writing and reading preset files. savePreset and savePresetToPath serialise the live
 * parameter state and the modulation tree into an XML file with CR LF line ends, then update the
 * live state and the matching ITEM row in presetsData, or leave all of it as it was when the write
 * fails. getUserPresetFile maps a typed name to a file directly inside the user folder, and
 * saveUserPreset adds ownership rules on top. GetXmlPresetData builds the ITEM row the preset list
 * shows from a file's metadata and its oscillator and filter type parameters. The fixture clears
 * the presets folder before each test, so files written by one test do not reach the next.
 */
#include "presets/PresetFileIO.h"
#include "presets/PresetManager.h"
#include "presets/PresetTestRig.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <vector>

using presettest::PresetRig;

namespace
{
class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override { presettest::clearPresetsFolder(); }

    // Path of a user preset with the .noodle extension the reader checks for.
    static juce::File userFile (const juce::String& name)
    {
        return PresetManager::defaultDirectoryUser().getChildFile (name + ".noodle");
    }

    // Reads raw bytes rather than going through a text reader, so line endings reach the
    // assertions unchanged.
    static juce::String readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString();
    }
};

// Attribute names in stored order, so tests can pin the order the writer emits.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}

// Creates the parent folder first, so cases can write into bank subfolders that do not exist yet.
juce::File writePresetText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// Builds a minimal PRESET whose PARAMETERS hold the oscillator and filter type PARAMs; each
// argument is the raw attribute text after the id, and an empty argument leaves that PARAM out.
juce::String presetWithTypes (const juce::String& oscillator, const juce::String& filter)
{
    juce::String parameters;
    if (oscillator.isNotEmpty())
        parameters << "<PARAM id=\"OSC_TYPE_\" " << oscillator << "/>";
    if (filter.isNotEmpty())
        parameters << "<PARAM id=\"FILTER_TYPE\" " << filter << "/>";
    return "<PRESET presetName=\"P\"><PARAMETERS>" + parameters + "</PARAMETERS></PRESET>";
}
} // namespace

TEST_F (PresetFiles, SavedFileFollowsThePresetLayoutByteForByte)
{
    PresetRig rig;
    rig.manager->authorName = "Ann";
    // Bank and Path are set on the state only to show that neither reaches the saved file.
    rig.state.state.setProperty ("Protected", false, nullptr);
    rig.state.state.setProperty ("Genre", "Pad", nullptr);
    rig.state.state.setProperty ("Bank", "User", nullptr);
    rig.state.state.setProperty ("Path", "/somewhere/else.noodle", nullptr);
    // One connection, so the saved modulation list must hold exactly one child.
    rig.modulation = presettest::modulationTree ({ presettest::connection ("MPE@0#0", "LADDER_FREQ@0", 0.3) });

    const auto file = userFile ("Bright Pad");
    // The third argument false skips the voice capture tested in
    // VoiceCaptureStoresEveryVoiceBeforeTheSnapshot.
    const auto result = rig.manager->savePreset ("Bright Pad", file, false);
    ASSERT_TRUE (result.saved);

    const auto bytes = readBytes (file);
    // The XML header is followed by a blank line, then the root element with presetName as its
    // first attribute.
    EXPECT_TRUE (
        bytes.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESET presetName=\"Bright Pad\""));
    EXPECT_TRUE (bytes.endsWith ("</PRESET>\r\n"));
    // Once every CR LF pair is removed, no bare LF may remain.
    EXPECT_EQ (bytes.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";
    EXPECT_TRUE (bytes.contains ("\r\n  <PARAMETERS>\r\n    <PARAM id=\""));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // Root attribute order is fixed, and Description is written even when it is empty.
    EXPECT_EQ (attributeNames (*xml),
               juce::StringArray ({ "presetName", "Version", "Author", "Protected", "Description", "Genre" }));
    EXPECT_EQ (xml->getStringAttribute ("Version"), "1.2.6.4");
    EXPECT_EQ (xml->getStringAttribute ("Author"), "Ann");
    EXPECT_EQ (xml->getStringAttribute ("Protected"), "0");
    EXPECT_EQ (xml->getStringAttribute ("Description"), "");
    EXPECT_TRUE (xml->hasAttribute ("Description"));
    EXPECT_EQ (xml->getStringAttribute ("Genre"), "Pad");

    ASSERT_EQ (xml->getNumChildElements(), 2);
    const auto* parameters = xml->getChildElement (0);
    EXPECT_EQ (parameters->getTagName(), "PARAMETERS");
    EXPECT_EQ (parameters->getNumAttributes(), 0) << "no Bank, Path or metadata on the parameters";
    // One PARAM per host parameter, each carrying exactly id and value.
    EXPECT_EQ (parameters->getNumChildElements(), rig.host.getParameters().size());
    EXPECT_EQ (attributeNames (*parameters->getChildElement (0)), juce::StringArray ({ "id", "value" }));
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "MODULATION_SYSTEM");
    EXPECT_EQ (xml->getChildElement (1)->getChildElement (0)->getNumChildElements(), 1);

    // The live state now is that preset, unmodified.
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Bright Pad");
    EXPECT_EQ (rig.state.state.getProperty ("Author").toString(), "Ann");
    EXPECT_EQ (rig.manager->currentPresetPath, file.getFullPathName());
    EXPECT_FALSE (rig.manager->checkIfModified());
    EXPECT_EQ (rig.manager->getDisplayedPresetName(), "Bright Pad");
}

TEST_F (PresetFiles, ProtectedPresetsKeepTheirAuthor)
{
    struct Case
    {
        const char* what;
        juce::var protectedFlag; // void: the state has no such property
        const char* name;
        const char* expectedAuthor;
    };
    // The author stays Factory when the state is protected, as a bool or as the text 1, or when
    // the flag is absent and the name ends in a space; otherwise authorName replaces it. The last
    // row shows an explicit false overriding the trailing space.
    const std::vector<Case> cases = {
        { "protected", true, "Pad", "Factory" },
        { "protected as text", "1", "Pad", "Factory" },
        { "unprotected", false, "Pad", "Ann" },
        { "no flag, name with trailing space", juce::var(), "Pad ", "Factory" },
        { "no flag", juce::var(), "Pad", "Ann" },
        { "unprotected, name with trailing space", false, "Pad ", "Ann" },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per case, so the author and flag of an earlier case cannot carry over; the
        // same file is overwritten each time.
        PresetRig rig;
        rig.manager->authorName = "Ann";
        rig.state.state.setProperty ("Author", "Factory", nullptr);
        if (!c.protectedFlag.isVoid())
            rig.state.state.setProperty ("Protected", c.protectedFlag, nullptr);

        const auto file = userFile ("Pad");
        ASSERT_TRUE (rig.manager->savePreset (c.name, file, false).saved) << c.what;
        EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("Author"), c.expectedAuthor) << c.what;
        // The live state's Author must agree with what the file holds.
        EXPECT_EQ (rig.state.state.getProperty ("Author").toString(), c.expectedAuthor) << c.what;
    }
}

TEST_F (PresetFiles, SavingUpdatesTheRowInPlaceOrAppendsOne)
{
    PresetRig rig;
    // A row for another path must stay untouched, while the row already holding Pad's path must be
    // updated in place.
    auto* other = rig.manager->presetsData.createNewChildElement ("ITEM");
    other->setAttribute ("Path", userFile ("Other").getFullPathName());
    auto* existing = rig.manager->presetsData.createNewChildElement ("ITEM");
    existing->setAttribute ("Name", "Stale");
    existing->setAttribute ("Path", userFile ("Pad").getFullPathName());

    // The day of the save, whichever side of midnight it fell.
    const auto dayBefore = juce::Time::getCurrentTime().toString (true, false);
    // The return value is the row written, here the existing ITEM, with the stale Name replaced
    // and Bank set to User.
    auto* row = rig.manager->savePresetToPath ("Pad", userFile ("Pad").getFullPathName(), false);
    const auto dayAfter = juce::Time::getCurrentTime().toString (true, false);
    EXPECT_EQ (row, existing);
    EXPECT_EQ (row->getStringAttribute ("Name"), "Pad");
    EXPECT_EQ (row->getStringAttribute ("Bank"), "User");
    EXPECT_TRUE (row->getStringAttribute ("Date") == dayBefore || row->getStringAttribute ("Date") == dayAfter)
        << row->getStringAttribute ("Date");
    // Still two rows: the match is by Path, since the old Name was Stale.
    EXPECT_EQ (rig.manager->presetsData.getNumChildElements(), 2);

    // A path no row holds appends a new ITEM at the end.
    auto* added = rig.manager->savePresetToPath ("New", userFile ("New").getFullPathName(), false);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (rig.manager->presetsData.getNumChildElements(), 3);
    EXPECT_EQ (rig.manager->presetsData.getChildElement (2), added);
    EXPECT_EQ (added->getStringAttribute ("Name"), "New");
}

TEST_F (PresetFiles, FailedWriteIsReportedAndChangesNothing)
{
    PresetRig rig;
    rig.manager->authorName = "Ann";
    rig.state.state.setProperty ("Author", "Someone", nullptr);
    // The state before the save, which every failing save must leave as it is.
    rig.manager->presetNameValue = "Loaded";
    rig.manager->currentPresetPath = "/previous/Loaded.noodle";
    // checkPending false with isModified true fixes the flag, so any reset of it during a failed
    // save would show.
    rig.manager->checkPending = false;
    rig.manager->isModified = true;

    // An existing preset whose temporary sibling cannot be created (its name would be too long), and a
    // target whose folder cannot exist because a file stands in its place.
    const auto longName = juce::String::repeatedString ("x", 240);
    const auto existing = userFile (longName);
    existing.getParentDirectory().createDirectory();
    {
        // Written in place: JUCE's own replaceWithText would need the temporary sibling too.
        juce::FileOutputStream out (existing);
        ASSERT_TRUE (out.openedOk());
        out.writeText ("old content", false, false, nullptr);
    }

    // A plain file named Blocked stands where the target's parent folder would have to be.
    const auto blocker = PresetManager::defaultDirectoryList().getChildFile ("Blocked");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    // Both targets fail, for different reasons, and each is tried through savePreset and through
    // savePresetToPath.
    const std::vector<juce::File> targets { existing, blocker.getChildFile ("Pad.noodle") };
    for (const auto& target : targets)
    {
        const auto result = rig.manager->savePreset ("New Name", target, false);
        EXPECT_FALSE (result.saved);
        EXPECT_EQ (result.row, nullptr);
        EXPECT_EQ (rig.manager->savePresetToPath ("New Name", target.getFullPathName(), false), nullptr);

        EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Loaded");
        EXPECT_EQ (rig.state.state.getProperty ("Author").toString(), "Someone");
        EXPECT_EQ (rig.manager->currentPresetPath, "/previous/Loaded.noodle");
        EXPECT_TRUE (rig.manager->isModified);
        // loadedState stays invalid, so no baseline was taken from the failed save.
        EXPECT_FALSE (rig.manager->loadedState.isValid());
        // No row is appended to presetsData for a failed target.
        EXPECT_EQ (rig.manager->presetsData.getNumChildElements(), 0);
    }

    // The existing file keeps its bytes, so the failed save did not truncate it.
    EXPECT_EQ (existing.loadFileAsString(), "old content");

    // Relative or empty paths are never resolved against the working folder.
    EXPECT_EQ (rig.manager->savePresetToPath ("New Name", "relative/Pad.noodle", false), nullptr);
    EXPECT_EQ (rig.manager->savePresetToPath ("New Name", "", false), nullptr);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());

    // The failure is also written to the loading log, with the preset name in quotes.
    const auto log = VEKSingleton::getLogsFolder().getChildFile ("LoadingLog.txt").loadFileAsString();
    EXPECT_TRUE (log.contains ("Failed to save preset \"New Name\""));
}

TEST_F (PresetFiles, UserSaveStaysInsideTheUserFolder)
{
    const auto user = PresetManager::defaultDirectoryUser();
    struct Case
    {
        const char* typed;
        const char* expectedFileName; // empty: refused
    };
    // Slashes and backslashes become hyphens, so ../../evil becomes ..-..-evil; trailing
    // whitespace is trimmed but leading whitespace is kept, a tilde stays literal, and names made
    // only of dots or whitespace, or empty, are refused with an empty File.
    const Case cases[] = {
        { "Bright Pad", "Bright Pad.noodle" },
        { "Bright Pad  \t", "Bright Pad.noodle" },
        { "  Lead", "  Lead.noodle" },
        { "../../evil", "..-..-evil.noodle" },
        { "/etc/passwd", "-etc-passwd.noodle" },
        { "a\\b", "a-b.noodle" },
        { "~root", "~root.noodle" },
        { "..", "" },
        { ".", "" },
        { "...", "" },
        { "", "" },
        { "   ", "" },
    };

    for (const auto& c : cases)
    {
        const auto file = PresetManager::getUserPresetFile (c.typed);
        if (juce::String (c.expectedFileName).isEmpty())
        {
            EXPECT_EQ (file, juce::File()) << c.typed;
            continue;
        }

        // Every accepted name lands directly in the user folder, never in a subfolder or outside
        // it.
        EXPECT_EQ (file.getParentDirectory(), user) << c.typed;
        EXPECT_EQ (file.getFileName(), c.expectedFileName) << c.typed;
    }
}

TEST_F (PresetFiles, UserSaveMakesThePresetTheUsersOwn)
{
    PresetRig rig;
    rig.manager->authorName = "Ann";
    // Cleared first, so only the save can have set it.
    rig.manager->programListDirty = false;
    rig.state.state.setProperty ("Protected", true, nullptr);
    rig.state.state.setProperty ("Author", "Factory", nullptr);

    // The trailing space is trimmed, so the file is My Pad.noodle.
    const auto result = rig.manager->saveUserPreset ("My Pad ");
    ASSERT_TRUE (result.saved);
    EXPECT_TRUE (rig.manager->programListDirty);

    const auto file = PresetManager::defaultDirectoryUser().getChildFile ("My Pad.noodle");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // Although the state was protected and authored Factory, a user save writes the manager's
    // author and Protected 0.
    EXPECT_EQ (xml->getStringAttribute ("Author"), "Ann");
    EXPECT_EQ (xml->getStringAttribute ("Protected"), "0");
    // The returned row points at the file just written.
    EXPECT_EQ (result.row->getStringAttribute ("Path"), file.getFullPathName());

    // Refused names save nothing and leave the state alone.
    rig.manager->programListDirty = false;
    // Names that getUserPresetFile refuses fail before anything is written or flagged.
    EXPECT_FALSE (rig.manager->saveUserPreset ("..").saved);
    EXPECT_FALSE (rig.manager->saveUserPreset ("  ").saved);
    EXPECT_FALSE (rig.manager->programListDirty);

    // A failed save restores the protection it cleared.
    PresetRig second;
    second.state.state.setProperty ("Protected", true, nullptr);
    // A file takes the user folder's place, so the write must fail.
    PresetManager::defaultDirectoryUser().deleteRecursively();
    ASSERT_TRUE (PresetManager::defaultDirectoryUser().replaceWithText ("blocking file"));
    EXPECT_FALSE (second.manager->saveUserPreset ("Pad").saved);
    // Protected is back to true, which reads as the text 1.
    EXPECT_EQ (second.state.state.getProperty ("Protected").toString(), "1");
}

TEST_F (PresetFiles, VoiceCaptureStoresEveryVoiceBeforeTheSnapshot)
{
    PresetRig rig;
    // Slot 3 is left null, so eight slots must give seven captures; the other slots only need
    // distinct addresses, which the callback records.
    std::array<int, 8> storage {};
    for (size_t i = 0; i < storage.size(); ++i)
        if (i != 3)
            rig.manager->voices[i] = reinterpret_cast<VEKVoice*> (&storage[i]);

    std::vector<VEKVoice*> captured;
    // Each capture also changes a parameter, so 0.5 in the file shows the snapshot is taken after
    // every capture.
    rig.manager->saveQuaternionState = [&] (VEKVoice* voice)
    {
        captured.push_back (voice);
        rig.setValue ("VEKSC_QUAT_L_0", 0.5f);
    };

    ASSERT_TRUE (rig.manager->savePreset ("Pad", userFile ("Pad"), true).saved);
    ASSERT_EQ (captured.size(), 7u);
    // Captures run in slot order, starting with slot 0 and ending with slot 7.
    EXPECT_EQ (captured.front(), rig.manager->voices[0]);
    EXPECT_EQ (captured.back(), rig.manager->voices[7]);

    const auto xml = juce::parseXML (userFile ("Pad"));
    const auto* quaternion = xml->getChildElement (0)->getChildByAttribute ("id", "VEKSC_QUAT_L_0");
    ASSERT_NE (quaternion, nullptr);
    EXPECT_NEAR (quaternion->getDoubleAttribute ("value"), 0.5, 1e-6);

    captured.clear();
    // With the flag false no capture runs.
    ASSERT_TRUE (rig.manager->savePreset ("Pad", userFile ("Pad"), false).saved);
    EXPECT_TRUE (captured.empty());
}

TEST_F (PresetFiles, RowOfAPresetFile)
{
    const auto folder = PresetManager::defaultDirectoryList();
    const auto write = [&folder] (const juce::String& bank, const juce::String& name, const juce::String& text)
    { return writePresetText (folder.getChildFile (bank).getChildFile (name), text); };

    // Every metadata field is present, with Protected given as yes.
    const auto full = write ("Pads",
                             "Full.noodle",
                             "<PRESET presetName=\" Spaced \" Author=\"Ann\" Protected=\"yes\" Description=\"d\" "
                             "Genre=\"g\"><PARAMETERS/></PRESET>");
    const auto row = PresetManager::GetXmlPresetData (full);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getTagName(), "ITEM");
    // Row attributes come in a fixed order, from Name to Path.
    EXPECT_EQ (attributeNames (*row),
               juce::StringArray ({ "Name",
                                    "Author",
                                    "Bank",
                                    "OscType",
                                    "FilterType",
                                    "Protected",
                                    "Date",
                                    "Description",
                                    "Genre",
                                    "Path" }));
    // Name keeps its spaces, Bank comes from the parent folder's name, and Protected yes reads as
    // 1.
    EXPECT_EQ (row->getStringAttribute ("Name"), " Spaced ");
    EXPECT_EQ (row->getStringAttribute ("Author"), "Ann");
    EXPECT_EQ (row->getStringAttribute ("Bank"), "Pads");
    // With no OSC_TYPE_ or FILTER_TYPE PARAM the texts fall back to Unknown and Ladder.
    EXPECT_EQ (row->getStringAttribute ("OscType"), "Unknown");
    EXPECT_EQ (row->getStringAttribute ("FilterType"), "Ladder");
    EXPECT_EQ (row->getStringAttribute ("Protected"), "1");
    // Date is the day part of the file's modification time.
    EXPECT_EQ (row->getStringAttribute ("Date"), full.getLastModificationTime().toString (true, false));
    EXPECT_EQ (row->getStringAttribute ("Description"), "d");
    EXPECT_EQ (row->getStringAttribute ("Genre"), "g");
    EXPECT_EQ (row->getStringAttribute ("Path"), full.getFullPathName());

    // Missing metadata falls back to the folder.
    struct Fallback
    {
        const char* bank;
        const char* text;
        const char* name;
        const char* author;
        const char* isProtected;
    };
    // With no Protected attribute, a bank named Factory in either case reads as protected, the
    // name falls back to default and the author to the bank name; an explicit 0 overrides the
    // bank, a leading space before true still counts, and a root PARAMETERS element supplies
    // presetName and an empty Author that stays empty.
    const Fallback fallbacks[] = {
        { "Factory", "<PRESET><PARAMETERS/></PRESET>", "default", "Factory", "1" },
        { "factory", "<PRESET><PARAMETERS/></PRESET>", "default", "factory", "1" },
        { "User", "<PRESET><PARAMETERS/></PRESET>", "default", "User", "0" },
        { "Factory", "<PRESET Protected=\"0\"/>", "default", "Factory", "0" },
        { "User", "<PRESET Protected=\" true\"/>", "default", "User", "1" },
        { "User", "<PARAMETERS presetName=\"Old\" Author=\"\"/>", "Old", "", "0" },
    };
    for (const auto& f : fallbacks)
    {
        const auto fallbackRow = PresetManager::GetXmlPresetData (write (f.bank, "Fallback.noodle", f.text));
        ASSERT_NE (fallbackRow, nullptr) << f.text;
        EXPECT_EQ (fallbackRow->getStringAttribute ("Name"), f.name) << f.text;
        EXPECT_EQ (fallbackRow->getStringAttribute ("Author"), f.author) << f.text;
        EXPECT_EQ (fallbackRow->getStringAttribute ("Protected"), f.isProtected) << f.bank << " " << f.text;
        // Description is present on every row, even when the file has none.
        EXPECT_TRUE (fallbackRow->hasAttribute ("Description"));
    }
}

TEST_F (PresetFiles, OscillatorAndFilterTextsOfARow)
{
    struct Case
    {
        const char* oscillator; // PARAM attributes after the id, empty: no such PARAM
        const char* filter;
        const char* oscType;
        const char* filterType;
    };
    // Values are truncated, so filter 1.9 gives the same text as 1; out-of-range values give empty
    // text, a missing PARAM gives Unknown and Ladder, an oscillator PARAM with no value or a
    // non-numeric one gives the same text as 0, and filter 99999999999 gives Unknown like 4.
    const Case cases[] = {
        { "value=\"1.0\"", "value=\"2.0\"", "VPS Oscillator", "West Coast" },
        { "value=\"0.0\"",
          "value=\"3.0\"",
          "\xe7\x99\xba\xe6\x8c\xaf\xe5\x99\xa8\xe3\x81\x95\xe3\x82\x93",
          "Polyvoks" },
        { "", "", "Unknown", "Ladder" },
        { "value=\"2.0\"", "value=\"4.0\"", "Noise", "Unknown" },
        { "value=\"3.0\"", "value=\"1.9\"", "Dummy", "Xpander" },
        { "value=\"7.0\"", "value=\"-1\"", "", "" },
        { "value=\"-2\"", "value=\"1\"", "", "Xpander" },
        { "novalue=\"1\"", "novalue=\"3\"", "\xe7\x99\xba\xe6\x8c\xaf\xe5\x99\xa8\xe3\x81\x95\xe3\x82\x93", "Ladder" },
        { "value=\"abc\"",
          "value=\"99999999999\"",
          "\xe7\x99\xba\xe6\x8c\xaf\xe5\x99\xa8\xe3\x81\x95\xe3\x82\x93",
          "Unknown" },
    };

    const auto file = PresetManager::defaultDirectoryUser().getChildFile ("Types.noodle");
    for (const auto& c : cases)
    {
        writePresetText (file, presetWithTypes (c.oscillator, c.filter));
        const auto row = PresetManager::GetXmlPresetData (file);
        ASSERT_NE (row, nullptr);
        // The expected oscillator text is decoded from UTF-8 before comparing.
        EXPECT_EQ (row->getStringAttribute ("OscType"), juce::String::fromUTF8 (c.oscType)) << c.oscillator;
        EXPECT_EQ (row->getStringAttribute ("FilterType"), c.filterType) << c.filter;
    }

    // The lookup for PARAMETERS ignores the tag's case; an old-layout file is not looked into.
    writePresetText (file, "<PRESET><parameters><PARAM id=\"FILTER_TYPE\" value=\"1\"/></parameters></PRESET>");
    EXPECT_EQ (PresetManager::GetXmlPresetData (file)->getStringAttribute ("FilterType"), "Xpander");
    writePresetText (file, "<PARAMETERS><PARAM id=\"OSC_TYPE_\" value=\"1\"/></PARAMETERS>");
    EXPECT_EQ (PresetManager::GetXmlPresetData (file)->getStringAttribute ("OscType"), "Unknown");
}

TEST_F (PresetFiles, FilesThatAreNotPresetsGiveNoRow)
{
    struct Case
    {
        juce::File file;
        const char* what;
    };
    const auto user = PresetManager::defaultDirectoryUser();
    user.createDirectory();
    // A folder carrying the preset extension, to check that directories give no row.
    user.getChildFile ("Folder.noodle").createDirectory();

    // Empty, truncated and non-XML fixtures, wrong or absent extensions, a missing file, a folder
    // and a default File all give nullptr.
    const std::vector<Case> cases = {
        { presettest::fixture ("empty.noodle"), "empty" },
        { presettest::fixture ("truncated.noodle"), "truncated" },
        { presettest::fixture ("not_xml.noodle"), "not XML" },
        { presettest::fixture ("notes.bowl"), "other extension" },
        { writePresetText (user.getChildFile ("x.txt"), "<PRESET/>"), "text file" },
        { writePresetText (user.getChildFile ("noextension"), "<PRESET/>"), "no extension" },
        { user.getChildFile ("Missing.noodle"), "missing" },
        { user.getChildFile ("Folder.noodle"), "folder" },
        { juce::File(), "no file" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::GetXmlPresetData (c.file), nullptr) << c.what;

    // The extension test looks for "noodle" right after the dot.
    EXPECT_NE (PresetManager::GetXmlPresetData (writePresetText (user.getChildFile ("x.noodles"), "<PRESET/>")),
               nullptr);
}

TEST_F (PresetFiles, ADocumentTypeDeclarationCannotPullInOtherFiles)
{
    // Preset files are shared between users: an external entity must never make the reader open
    // another file, whether for the list row or for loading.
    const auto folder = PresetManager::defaultDirectoryList();
    // The referenced file lies outside the list folder, one level up.
    const auto secret = folder.getParentDirectory().getChildFile ("secret.txt");
    ASSERT_TRUE (secret.getParentDirectory().createDirectory());
    ASSERT_TRUE (secret.replaceWithText ("TOP-SECRET"));

    const auto preset = folder.getChildFile ("Pads").getChildFile ("Entity.noodle");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    // The DOCTYPE declares an external entity naming that file, and the root's presetName refers
    // to it.
    ASSERT_TRUE (preset.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE PRESET [<!ENTITY leak SYSTEM \""
                                         + secret.getFullPathName()
                                         + "\">]>\n<PRESET presetName=\"&leak;\"><PARAMETERS/></PRESET>"));

    // GetXmlPresetData may refuse the file outright; only a row it does return is checked.
    if (const auto row = PresetManager::GetXmlPresetData (preset))
    {
        EXPECT_FALSE (row->getStringAttribute ("Name").contains ("TOP-SECRET"));
    }

    // readTree is the loading path: its tree, turned back into text, must not hold the other
    // file's contents either.
    const auto tree = presetio::readTree (preset);
    EXPECT_FALSE (tree.toXmlString().contains ("TOP-SECRET"));
}

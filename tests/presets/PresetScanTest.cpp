/*
 * Tests the library scan that PresetManager runs when built. Direct subfolders of the Presets
 * folder become BankInfo records read from their .bankinfo.bowl descriptors, visible banks
 * contribute rows to presetsData, .metadata.miso files merge into author and genre colours, and
 * the rows are written to noodles.bowl. The helpers build files, descriptors, links and named
 * pipes, and PipeReaderWatch polls a pipe from its own thread so a scan that opens it is detected
 * rather than left hanging. The fixture clears the Presets and outside folders and hides demo, dev
 * and beta banks before each test, and resets that visibility afterwards, since it sits in the
 * shared singleton config.
 */
#include "presets/BankInfo.h"
#include "presets/HandWrittenXml.h"
#include "presets/MetadataInfo.h"
#include "presets/PresetManager.h"
#include "presets/PresetTestRig.h"
#include "services/VEKSingleton.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using presettest::PresetRig;

namespace
{
juce::File presetsFolder() { return PresetManager::defaultDirectoryList(); }

juce::File libraryFixture() { return presettest::fixture ("scan").getChildFile ("library"); }

// ASSERT inside a void helper only ends this helper, not the calling test.
void installLibrary() { ASSERT_TRUE (libraryFixture().copyDirectoryTo (presetsFolder())); }

// Somewhere outside the Presets folder that a hostile tree can point at.
juce::File outsideFolder()
{
    // SetUp deletes this folder, so each call recreates it and callers always get an existing,
    // empty-at-start folder.
    auto folder = juce::File (vektest::temporaryHome()).getChildFile ("outside");
    folder.createDirectory();
    return folder;
}

juce::File writeText (const juce::File& file, const juce::String& text)
{
    // Creating the parent first lets callers write nested paths such as "Elsewhere/Stray.noodle"
    // in one call. The file is returned so tests can keep it for links and checks.
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

juce::File writePreset (const juce::File& file, const juce::String& name)
{
    // The name goes into the attribute unescaped, so it must not contain quotes or ampersands.
    return writeText (file, "<PRESET presetName=\"" + name + "\"><PARAMETERS/></PRESET>");
}

// The three flags are written in demo, dev, beta order, the same order the visibility cases use.
void setVisibility (bool demo, bool dev, bool beta)
{
    auto& config = VEKSingleton::get()->config;
    config.showDemoBanks = demo;
    config.showDevBanks = dev;
    config.showBetaBanks = beta;
}

// The rows of presetsData as "bank/name", in row order.
juce::StringArray rowsOf (const PresetManager& manager)
{
    // Rows are labelled by the bank attribute the scan stored, which is the bank's display name,
    // for example "Low End/Beta" for the Bass folder.
    juce::StringArray rows;
    for (const auto* row : manager.presetsData.getChildIterator())
        rows.add (row->getStringAttribute ("Bank") + "/" + row->getStringAttribute ("Name"));
    return rows;
}

juce::StringArray sorted (juce::StringArray items)
{
    // The sort is case-sensitive, so "Low End/Beta" and "Low End/alpha" have a fixed order.
    // Comparing sorted lists makes the checks independent of the order the scan visits files in.
    items.sort (false);
    return items;
}

juce::StringArray displayNames (const std::vector<BankInfo>& banks)
{
    juce::StringArray names;
    for (const auto& bank : banks)
        names.add (bank.displayName);
    return names;
}

// Watches a named pipe from a second thread: any reader that opens it is seen, and set free at once
// (a reader blocked in open gets end of file), so a faulty scan fails the test instead of hanging it.
class PipeReaderWatch
{
public:
    // The path is kept as a std::string so the polling thread can pass it straight to open without
    // touching juce objects.
    explicit PipeReaderWatch (const juce::File& pipe)
        : path (pipe.getFullPathName().toStdString())
    {
    }

    ~PipeReaderWatch()
    {
        // Setting stop ends the loop within one 5 ms sleep, and join must follow before the flags
        // and path are destroyed.
        stop = true;
        watcher.join();
    }

    bool sawReader() const { return readerSeen; }

private:
    void watch()
    {
        while (!stop)
        {
            // A non-blocking write-only open of a pipe succeeds only while some reader holds it
            // open. Closing the writer at once then gives that reader end of file, so a blocked
            // scan returns instead of hanging the test.
            if (const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
            {
                readerSeen = true;
                ::close (fd);
            }
            // The pipe is polled every 5 ms until the destructor sets stop.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    std::string path;
    std::atomic<bool> stop { false };
    std::atomic<bool> readerSeen { false };
    // The thread starts during construction, so this member must stay declared after path and both
    // flags, which are then already initialised when watch() first runs.
    std::thread watcher { [this] { watch(); } };
};

juce::File makePipe (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // mkfifo returns 0 on success. EXPECT is used rather than ASSERT because ASSERT cannot return
    // from a function that yields a value.
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    return file;
}

class PresetScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presettest::clearPresetsFolder();
        outsideFolder().deleteRecursively();
        // With every tag hidden by default, each test opts into demo, dev or beta banks
        // explicitly.
        setVisibility (false, false, false);
    }

    void TearDown() override { setVisibility (false, false, false); }
};
} // namespace

TEST_F (PresetScan, LibraryTreeBecomesBanksRowsColoursAndTheListFile)
{
    installLibrary();
    PresetRig rig;
    const auto& manager = *rig.manager;

    // Every direct subfolder is a bank, hidden ones by tag included; User is created after the scan.
    EXPECT_EQ (manager.banks.size(), 8u);
    EXPECT_EQ (manager.banks.count (presetsFolder().getChildFile ("User").getFullPathName()), 0u);

    const auto& bass = manager.banks.at (presetsFolder().getChildFile ("Bass").getFullPathName());
    EXPECT_EQ (bass.folderName, "Bass");
    EXPECT_EQ (bass.displayName, "Low End");
    EXPECT_EQ (bass.description, "Deep basses");
    EXPECT_EQ (bass.order, 7);
    EXPECT_EQ (bass.authors, juce::StringArray ({ "Ann", "Bob" }));
    // Tags are kept with duplicates, each in the normalised form the descriptor test shows:
    // trimmed and lower-cased.
    EXPECT_EQ (bass.tags, juce::StringArray ({ "heavy", "heavy" }));
    EXPECT_EQ (bass.minPluginVersion, "1.2.0.0");
    EXPECT_EQ (bass.maxPluginVersion, "2.0");
    EXPECT_EQ (bass.createdDate, "2024-01-02");
    EXPECT_EQ (bass.modifiedDate, "2024-03-04");
    EXPECT_EQ (bass.color, "#ff8800");
    EXPECT_EQ (bass.icon, "bass.svg");

    const auto& broken = manager.banks.at (presetsFolder().getChildFile ("Broken").getFullPathName());
    EXPECT_EQ (broken.displayName, "Broken");
    // Broken ends up with the fallback values the descriptor tests give for an unusable
    // descriptor: its folder name and order 999.
    EXPECT_EQ (broken.order, 999);

    // Rows bank by bank in listing order; within the visible banks, nested and hidden subfolders are
    // searched, a file that is not XML is skipped and a preset lying in the Presets folder itself is not
    // listed. Every row carries its bank's display name.
    EXPECT_EQ (sorted (rowsOf (manager)),
               sorted ({ "Low End/Beta",
                         "Low End/alpha",
                         "Low End/Gamma",
                         "Broken/Piece",
                         "Factory/Zed",
                         "Factory/alpha",
                         "Factory/Pad 10",
                         "Factory/Pad 2",
                         "Factory Sounds/Alpha",
                         "PADS/Aria",
                         "pads/Zed",
                         "pads/Beta" }));

    // A bank folder file wins over the Presets folder's; a hidden bank still gives its colours.
    const std::map<juce::String, juce::String> authors { { "Ann", "0000ff" }, { "Dora", "222222" } };
    // These merged maps come from the fixture's metadata files, including those of banks whose
    // rows stay hidden.
    const std::map<juce::String, juce::String> genres { { "Lesson", "123456" }, { "Pad", "00ff00" } };
    EXPECT_EQ (manager.metadata.authorColours, authors);
    EXPECT_EQ (manager.metadata.genreColours, genres);

    // The list file is exactly presetsData, in the default text form.
    const auto listFile = presetsFolder().getChildFile ("noodles.bowl");
    // Parsing the list file back must give exactly presetsData.
    const auto listed = juce::parseXML (listFile);
    ASSERT_NE (listed, nullptr);
    EXPECT_TRUE (listed->isEquivalentTo (&manager.presetsData, false));
    const auto text = listFile.loadFileAsString();
    // The file starts with the declaration and a blank line in CRLF form. After removing every
    // CRLF no bare LF may remain, and no COLUMN element may appear, so the column headers are
    // never written to it.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESETS_DATA>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.contains ("COLUMN"));
}

TEST_F (PresetScan, EmptyOrMissingPresetsFolder)
{
    // A fresh installation: nothing to scan, nowhere to write the list file, and the scan must not
    // create the folder itself (the manager creates Factory and User only afterwards).
    {
        // The rig is scoped so its manager is gone before the folder is cleared and recreated for
        // the second half.
        PresetRig rig;
        EXPECT_TRUE (rig.manager->banks.empty());
        EXPECT_EQ (rig.manager->presetsData.getNumChildElements(), 0);
        // With no Presets folder there is nowhere to write, and the scan must not create one.
        EXPECT_FALSE (presetsFolder().getChildFile ("noodles.bowl").exists());
    }

    presettest::clearPresetsFolder();
    // An existing but empty folder gets a list file with a PRESETS_DATA root and no rows.
    presetsFolder().createDirectory();
    PresetRig rig;
    const auto& headers = rig.manager->columnHeaders;

    struct Column
    {
        int id;
        const char* name;
        const char* width;
    };
    // Columns carry ids 1 to 8 in this order; the widths are stored as text attributes.
    const Column columns[] = { { 1, "Protected", "40" }, { 2, "Name", "180" },       { 3, "Author", "100" },
                               { 4, "OscType", "100" },  { 5, "FilterType", "110" }, { 6, "Date", "90" },
                               { 7, "Genre", "90" },     { 8, "Description", "300" } };
    ASSERT_EQ (headers.getNumChildElements(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto* row = headers.getChildElement (i);
        EXPECT_EQ (row->getTagName(), "COLUMN");
        // Attribute order is fixed: columnId first and editable fourth, with name and width
        // between them.
        EXPECT_EQ (row->getAttributeName (0), "columnId");
        EXPECT_EQ (row->getAttributeName (3), "editable");
        EXPECT_EQ (row->getIntAttribute ("columnId"), columns[i].id);
        EXPECT_EQ (row->getStringAttribute ("name"), columns[i].name);
        EXPECT_EQ (row->getStringAttribute ("width"), columns[i].width);
        EXPECT_EQ (row->getStringAttribute ("editable"), "0");
    }

    EXPECT_TRUE (rig.manager->banks.empty());
    EXPECT_TRUE (rig.manager->metadata.authorColours.empty());
    const auto listed = juce::parseXML (presetsFolder().getChildFile ("noodles.bowl"));
    ASSERT_NE (listed, nullptr);
    EXPECT_EQ (listed->getTagName(), "PRESETS_DATA");
    EXPECT_EQ (listed->getNumChildElements(), 0);
}

TEST_F (PresetScan, DescriptorFieldsAsUsersWriteThem)
{
    struct Case
    {
        const char* text;
        const char* displayName;
        int order;
        juce::StringArray tags;
    };
    // Traced rules: the root tag matches "BankInfo" ignoring case, so a "Bank" root falls back to
    // the folder name and order 999. A blank DisplayName also falls back. Order is trimmed and its
    // leading integer read, so "12abc" gives 12. "abc" gives 0, while an empty Order keeps 999,
    // and overflow clamps to INT_MAX or INT_MIN. The first matching element wins whatever its
    // case, so "order" 5 beats "Order" 6. Tags are trimmed and lower-cased with duplicates kept,
    // only the first Tags list counts, and DisplayName joins all inner text, giving "A B C".
    const Case cases[] = {
        { "<bankinfo><DisplayName>Warm</DisplayName></bankinfo>", "Warm", 999, {} },
        { "<Bank><DisplayName>Warm</DisplayName><Order>3</Order></Bank>", "Folder", 999, {} },
        { "<BankInfo><DisplayName>   </DisplayName></BankInfo>", "Folder", 999, {} },
        { "<BankInfo><Order>12</Order></BankInfo>", "Folder", 12, {} },
        { "<BankInfo><Order>  7  </Order></BankInfo>", "Folder", 7, {} },
        { "<BankInfo><Order>12abc</Order></BankInfo>", "Folder", 12, {} },
        { "<BankInfo><Order>-3</Order></BankInfo>", "Folder", -3, {} },
        { "<BankInfo><Order>abc</Order></BankInfo>", "Folder", 0, {} },
        { "<BankInfo><Order></Order></BankInfo>", "Folder", 999, {} },
        { "<BankInfo><Order>99999999999999999999</Order></BankInfo>", "Folder", INT_MAX, {} },
        { "<BankInfo><Order>-99999999999999999999</Order></BankInfo>", "Folder", INT_MIN, {} },
        { "<BankInfo><order>5</order><Order>6</Order></BankInfo>", "Folder", 5, {} },
        { "<BankInfo><Tags><Tag> Demo </Tag><Tag>DEMO</Tag><Tag>demo bank</Tag></Tags></BankInfo>",
          "Folder",
          999,
          { "demo", "demo", "demo bank" } },
        { "<BankInfo><Tags><Tag>a</Tag></Tags><tags><Tag>b</Tag></tags></BankInfo>", "Folder", 999, { "a" } },
        { "<BankInfo><DisplayName>A<b> B </b>C</DisplayName></BankInfo>", "A B C", 999, {} },
    };

    const auto folder = presetsFolder().getChildFile ("Folder");
    for (const auto& c : cases)
    {
        // The same descriptor path is overwritten for every case, so each case reads only its own
        // text.
        writeText (folder.getChildFile (".bankinfo.bowl"), c.text);
        const auto bank = BankInfo::fromFolder (folder);
        EXPECT_EQ (bank.folderPath, folder.getFullPathName()) << c.text;
        EXPECT_EQ (bank.displayName, c.displayName) << c.text;
        EXPECT_EQ (bank.order, c.order) << c.text;
        EXPECT_EQ (bank.tags, c.tags) << c.text;
    }
}

TEST_F (PresetScan, HostileDescriptorsFallBackToTheFolderName)
{
    const auto folder = presetsFolder().getChildFile ("Hostile");
    const auto descriptor = folder.getChildFile (".bankinfo.bowl");
    const auto secret = writeText (outsideFolder().getChildFile ("secret.dtd"), "<!ENTITY leak \"SECRET\">");

    // 200000 unclosed open tags nest far deeper than any real descriptor.
    const auto deep = juce::String::repeatedString ("<BankInfo>", 200000);

    juce::String huge ("<BankInfo><DisplayName>Huge</DisplayName><Description>");
    // The Description alone is maximumFileSize characters, so the whole file exceeds that limit by
    // its surrounding tags.
    huge << juce::String::repeatedString ("x", (int) handxml::maximumFileSize) << "</Description></BankInfo>";

    // One entity used many times: a small file that would expand to a huge text.
    juce::String expanding ("<!DOCTYPE BankInfo [<!ENTITY a \"");
    // If expanded, the 1000 references of 1000 characters each would give a DisplayName of
    // 1,000,000 characters, far above the 10000 limit checked below.
    expanding << juce::String::repeatedString ("a", 1000) << "\">]><BankInfo><DisplayName>"
              << juce::String::repeatedString ("&a;", 1000) << "</DisplayName></BankInfo>";

    struct Case
    {
        const char* label;
        juce::String text;
    };
    const Case cases[] = {
        { "empty", "" },
        { "white space", "  \r\n " },
        { "truncated", "<?xml version=\"1.0\"?>\n<BankInfo><DisplayName>Half" },
        { "not XML", "DisplayName = Nope" },
        { "binary", juce::String::fromUTF8 ("\x01\x02\xff\xfe<\x00", 6) },
        { "deep nesting", deep },
        { "huge", huge },
        { "internal entities", expanding },
        { "external entity",
          "<!DOCTYPE BankInfo SYSTEM \"" + secret.getFullPathName()
              + "\"><BankInfo><DisplayName>&leak;</DisplayName></BankInfo>" },
    };

    for (const auto& c : cases)
    {
        descriptor.deleteFile();
        writeText (descriptor, c.text);
        const auto bank = BankInfo::fromFolder (folder);
        EXPECT_NE (bank.displayName, "SECRET") << c.label;
        // The length bound is what catches expansion of the internal entity: unexpanded, the name
        // stays short.
        EXPECT_LT (bank.displayName.length(), 10000) << c.label;
        EXPECT_TRUE (bank.tags.isEmpty()) << c.label;
        // The two entity cases are still parsed with their declaration dropped, so their name and
        // order are not required to fall back. The checks above only prove that nothing leaked or
        // expanded.
        if (juce::String (c.label) != "external entity" && juce::String (c.label) != "internal entities")
        {
            EXPECT_EQ (bank.displayName, "Hostile") << c.label;
            EXPECT_EQ (bank.order, 999) << c.label;
        }
    }

    // A document type declaration is dropped, not the document, and its entities are not expanded.
    const auto internal = handxml::parse ("<!DOCTYPE r [<!ENTITY a \"EXPANDED\">]><r>&a;</r>");
    ASSERT_NE (internal, nullptr);
    EXPECT_FALSE (internal->getAllSubText().contains ("EXPANDED"));
    // A declaration, a comment and a bare DOCTYPE before the root are all accepted, so Order 4 is
    // read.
    writeText (descriptor, "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE BankInfo><BankInfo><Order>4</Order></BankInfo>");
    EXPECT_EQ (BankInfo::fromFolder (folder).order, 4);

    // A folder in the descriptor's place, a link leading out of the bank, a pipe.
    descriptor.deleteFile();
    // A folder in the descriptor's place is not read as one, so the name falls back.
    descriptor.createDirectory();
    EXPECT_EQ (BankInfo::fromFolder (folder).displayName, "Hostile");

    descriptor.deleteRecursively();
    const auto outsideDescriptor = writeText (outsideFolder().getChildFile ("linked.bowl"),
                                              "<BankInfo><DisplayName>Linked</DisplayName></BankInfo>");
    // A descriptor that is a link leading outside the bank is not followed, so "Linked" never
    // appears.
    ASSERT_TRUE (outsideDescriptor.createSymbolicLink (descriptor, true));
    EXPECT_EQ (BankInfo::fromFolder (folder).displayName, "Hostile");

    descriptor.deleteFile();
    makePipe (descriptor);
    PipeReaderWatch watch (descriptor);
    // Reading a pipe descriptor would either block or be seen by the watch. The scan must fall
    // back without opening it at all.
    EXPECT_EQ (BankInfo::fromFolder (folder).displayName, "Hostile");
    EXPECT_FALSE (watch.sawReader());
}

TEST_F (PresetScan, TaggedBanksFollowTheVisibilitySettings)
{
    struct Case
    {
        juce::StringArray tags;
        bool demo, dev, beta;
        bool visible;
    };
    // Traced rules: "demo" and "tutorial" need the demo flag, "dev" needs dev, and "beta" and
    // "experimental" need beta. Tags match whole, so "demo bank" is always visible. A bank with
    // several such tags needs every matching flag: dev plus beta is shown only when both are on,
    // and demo plus experimental stays hidden without beta.
    const Case cases[] = {
        { {}, false, false, false, true },
        { { "heavy" }, false, false, false, true },
        { { "demo" }, false, false, false, false },
        { { "demo" }, true, false, false, true },
        { { "tutorial" }, false, false, false, false },
        { { "tutorial" }, true, false, false, true },
        { { "demo bank" }, false, false, false, true },
        { { "dev" }, false, false, true, false },
        { { "dev" }, false, true, false, true },
        { { "beta" }, false, false, false, false },
        { { "experimental" }, false, false, true, true },
        { { "dev", "beta" }, false, true, false, false },
        { { "dev", "beta" }, false, false, true, false },
        { { "dev", "beta" }, false, true, true, true },
        { { "demo", "experimental" }, true, true, false, false },
    };

    for (const auto& c : cases)
    {
        BankInfo bank;
        bank.tags = c.tags;
        // The braces pass the flags in demo, dev, beta order.
        EXPECT_EQ (bank.isVisible ({ c.demo, c.dev, c.beta }), c.visible) << c.tags.joinIntoString (",");
    }

    // In the scan: hidden banks keep their record but list no rows; the visible banks follow the
    // settings at every call, the rows only at the next scan.
    installLibrary();
    PresetRig rig;
    auto& manager = *rig.manager;
    // The list is in listing order, with Tutorials and Lab hidden by their tags under the
    // fixture's default settings.
    EXPECT_EQ (displayNames (manager.getVisibleBanks()),
               juce::StringArray ({ "Low End", "Broken", "Factory", "Factory Sounds", "PADS", "pads" }));
    EXPECT_FALSE (rowsOf (manager).contains ("Tutorials/Lesson"));
    EXPECT_FALSE (rowsOf (manager).contains ("Lab/Proto"));

    // getVisibleBanks follows the setting at once, but presetsData still holds the rows from the
    // construction-time scan.
    setVisibility (true, true, false);
    EXPECT_TRUE (displayNames (manager.getVisibleBanks()).contains ("Tutorials"));
    EXPECT_FALSE (displayNames (manager.getVisibleBanks()).contains ("Lab"));
    EXPECT_FALSE (rowsOf (manager).contains ("Tutorials/Lesson"));

    setVisibility (true, true, true);
    // Both lists must be emptied before rescanning because createPresetList appends, as the reload
    // test shows.
    manager.presetsData.deleteAllChildElements();
    manager.columnHeaders.deleteAllChildElements();
    manager.createPresetList();
    EXPECT_TRUE (rowsOf (manager).contains ("Tutorials/Lesson"));
    EXPECT_TRUE (rowsOf (manager).contains ("Lab/Proto"));
    // With every flag on, every scanned bank is visible.
    EXPECT_EQ (manager.getVisibleBanks().size(), manager.banks.size());
}

TEST_F (PresetScan, FolderMetadataMergesInFolderNameOrder)
{
    const auto author = [] (const char* name, const char* colour)
    {
        return juce::String ("<Metadata><Authors><Author name=\"") + name + "\" color=\"" + colour
               + "\"/></Authors></Metadata>";
    };

    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, juce::String>> files; // folder below Presets ("" for itself), text
        const char* annColour; // "" when Ann has no colour
    };
    // Traced rules: the Presets folder's own file is read first, then bank folders in name order
    // ignoring case, and each later colour overwrites. So "Beta" comes after "alpha" and wins, and
    // within one file the later entry wins. Attribute names and author names are case-sensitive,
    // while tag names are not. An empty colour records nothing, only the first Authors list
    // counts, another root is ignored, a truncated file adds nothing and keeps the earlier colour,
    // and folders two levels down are never read.
    const Case cases[] = {
        { "bank folder wins", { { "", author ("Ann", "ff0000") }, { "Zeta", author ("Ann", "00ff00") } }, "00ff00" },
        { "last name ignoring case wins",
          { { "Beta", author ("Ann", "beta") }, { "alpha", author ("Ann", "alpha") } },
          "beta" },
        { "later entry in a file wins",
          { { "",
              "<Metadata><Authors><Author name=\"Ann\" color=\"1\"/><Author name=\"Ann\" "
              "color=\"2\"/></Authors></Metadata>" } },
          "2" },
        { "attribute names are exact",
          { { "", "<Metadata><Authors><Author Name=\"Ann\" color=\"1\"/></Authors></Metadata>" } },
          "" },
        { "empty colour", { { "", author ("Ann", "") } }, "" },
        { "names are case-sensitive", { { "", author ("ann", "1") } }, "" },
        { "tags ignore case",
          { { "", "<METADATA><authors><AUTHOR name=\"Ann\" color=\"1\"/></authors></METADATA>" } },
          "1" },
        { "only the first list",
          { { "", "<Metadata><Authors/><Authors><Author name=\"Ann\" color=\"1\"/></Authors></Metadata>" } },
          "" },
        { "other root", { { "", "<Meta><Authors><Author name=\"Ann\" color=\"1\"/></Authors></Meta>" } }, "" },
        { "truncated later file keeps earlier colour",
          { { "", author ("Ann", "1") }, { "Bank", "<Metadata><Authors><Author name=\"Ann\" color=\"2\"" } },
          "1" },
        { "deeper folders are not read", { { "Bank/Sub", author ("Ann", "1") } }, "" },
    };

    for (const auto& c : cases)
    {
        // Each case gets a clean Presets folder, so metadata files from earlier cases cannot merge
        // in.
        presettest::clearPresetsFolder();
        for (const auto& [folder, text] : c.files)
            writeText (presetsFolder().getChildFile (folder).getChildFile (".metadata.miso"), text);

        const auto merged = MetadataInfo::scanFolder (presetsFolder());
        const auto found = merged.authorColours.find ("Ann");
        const juce::String colour = found == merged.authorColours.end() ? juce::String() : found->second;
        EXPECT_EQ (colour, c.annColour) << c.label;
    }

    MetadataInfo target;
    target.authorColours = { { "Ann", "1" }, { "Bob", "2" } };
    MetadataInfo other;
    other.authorColours = { { "Ann", "3" } };
    other.genreColours = { { "Pad", "4" } };
    // The other record's entries overwrite matching keys: Ann becomes 3, Bob stays 2, and Pad is
    // added.
    target.merge (other);
    EXPECT_EQ (target.authorColours, (std::map<juce::String, juce::String> { { "Ann", "3" }, { "Bob", "2" } }));
    EXPECT_EQ (target.genreColours.at ("Pad"), "4");

    // A missing file gives empty colour maps rather than failing.
    EXPECT_TRUE (MetadataInfo::fromFile (presetsFolder().getChildFile ("missing.miso")).authorColours.empty());
}

TEST_F (PresetScan, NothingOutsideThePresetsFolderIsReadOrWritten)
{
    const auto outside = outsideFolder();
    writePreset (outside.getChildFile ("Elsewhere/Stray.noodle"), "Stray");
    writeText (outside.getChildFile ("Elsewhere/.bankinfo.bowl"),
               "<BankInfo><DisplayName>Stray</DisplayName></BankInfo>");
    writeText (outside.getChildFile ("Elsewhere/.metadata.miso"),
               "<Metadata><Authors><Author name=\"Ann\" color=\"stray\"/></Authors></Metadata>");
    const auto strayPreset = writePreset (outside.getChildFile ("Linked.noodle"), "Linked");
    const auto victim = writeText (outside.getChildFile ("victim.txt"), "keep me");

    const auto presets = presetsFolder();
    const auto bank = presets.getChildFile ("Bank");
    writePreset (bank.getChildFile ("Own.noodle"), "Own");
    writePreset (presets.getChildFile ("Other/Shared.noodle"), "Shared");

    // A bank folder, a subfolder and a preset that lead out of the tree; a link cycle; a link that stays
    // inside; the list file pointing at a user's file.
    ASSERT_TRUE (outside.getChildFile ("Elsewhere").createSymbolicLink (presets.getChildFile ("Escape"), true));
    ASSERT_TRUE (outside.getChildFile ("Elsewhere").createSymbolicLink (bank.getChildFile ("Sub"), true));
    ASSERT_TRUE (strayPreset.createSymbolicLink (bank.getChildFile ("Linked.noodle"), true));
    ASSERT_TRUE (bank.createSymbolicLink (bank.getChildFile ("Loop"), true));
    ASSERT_TRUE (
        presets.getChildFile ("Other/Shared.noodle").createSymbolicLink (bank.getChildFile ("Shared.noodle"), true));
    ASSERT_TRUE (victim.createSymbolicLink (presets.getChildFile ("noodles.bowl"), true));
    // A pipe posing as a preset must never be opened by the scan.
    const auto pipe = makePipe (bank.getChildFile ("Pipe.noodle"));

    PipeReaderWatch watch (pipe);
    PresetRig rig;
    const auto& manager = *rig.manager;

    EXPECT_FALSE (watch.sawReader());
    // The link to the outside folder does not become a bank, so its descriptor and metadata stay
    // unread.
    EXPECT_EQ (manager.banks.count (presets.getChildFile ("Escape").getFullPathName()), 0u);
    // Only the link that stays inside the tree is listed, as Bank/Shared. The escaping links are
    // not, and the cycle ends the scan normally.
    EXPECT_EQ (sorted (rowsOf (manager)), sorted ({ "Bank/Own", "Bank/Shared", "Other/Shared" }));
    EXPECT_TRUE (manager.metadata.authorColours.empty());

    // The list file replaced the link; the file it pointed at is untouched.
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (presets.getChildFile ("noodles.bowl").isSymbolicLink());
    // The outside folder still holds exactly Elsewhere, Linked.noodle and victim.txt, so nothing
    // new was written there.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST_F (PresetScan, ReloadLeavesOneSetOfColumnsAndRows)
{
    installLibrary();
    PresetRig rig;
    auto& manager = *rig.manager;
    const auto firstRows = rowsOf (manager);
    // A colour that is in no file must vanish on reload, which shows the scan rebuilds the
    // metadata rather than merging into it.
    manager.metadata.authorColours["Stale"] = "000000";

    // As the editor reloads after the settings were saved.
    for (int i = 0; i < 2; ++i)
    {
        manager.presetsData.deleteAllChildElements();
        manager.columnHeaders.deleteAllChildElements();
        manager.createPresetList();
        // Marking the program list dirty again mirrors what the editor does after each reload.
        manager.programListDirty = true;
    }

    EXPECT_EQ (manager.columnHeaders.getNumChildElements(), 8);
    // User now exists as an empty bank; the rows are the same.
    EXPECT_EQ (manager.banks.size(), 9u);
    EXPECT_EQ (sorted (rowsOf (manager)), sorted (firstRows));
    EXPECT_EQ (manager.metadata.authorColours.count ("Stale"), 0u);

    // Without emptying first, the scan appends.
    manager.createPresetList();
    EXPECT_EQ (manager.columnHeaders.getNumChildElements(), 16);
    EXPECT_EQ (manager.presetsData.getNumChildElements(), 2 * firstRows.size());
}

TEST_F (PresetScan, FilesCutOffBeforeTheirEndAreNotListedNorLoaded)
{
    struct Case
    {
        const char* file;
        juce::String text;
        bool complete;
    };
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    // A file counts as complete only when its root element is closed, whether by an end tag or as
    // an empty element. Comments and blank lines after the root are allowed. Any cut inside a tag,
    // name, value, entity, child or the end tag makes the file incomplete, for the older
    // PARAMETERS root as well.
    const std::vector<Case> cases {
        { "Whole",
          head + "<PRESET presetName=\"Whole\" Version=\"1.2.6.4\">\r\n  <PARAMETERS/>\r\n</PRESET>\r\n",
          true },
        { "Trailing", head + "<PRESET presetName=\"Trailing\"><PARAMETERS/></PRESET>\n<!-- end -->\n\n", true },
        { "Old", head + "<PARAMETERS presetName=\"Old\" Version=\"1.1.0.0\"/>", true },
        { "CutAfterAnAttribute", head + "<PRESET presetName=\"CutAfterAnAttribute\" Version=\"1.2.6.4\" ", false },
        { "CutInAnAttributeName", head + "<PRESET presetName=\"CutInAnAttributeName\" Vers", false },
        { "CutInAnEntity", head + "<PRESET presetName=\"CutInAnEntity &amp", false },
        { "CutInACharacterReference", head + "<PRESET presetName=\"CutInACharacterReference &#12", false },
        { "CutInAValue", head + "<PRESET presetName=\"CutInAValue\" Version=\"1.2", false },
        { "CutInAChild", head + "<PRESET presetName=\"CutInAChild\"><PARAMETERS><PARAM id=\"OUT_DRIVE\" val", false },
        { "CutInTheEndTag", head + "<PRESET presetName=\"CutInTheEndTag\"><PARAMETERS/></PRES", false },
        { "CutAfterAChild", head + "<PRESET presetName=\"CutAfterAChild\"><PARAMETERS/>", false },
        { "OldCutAfterAnAttribute",
          head + "<PARAMETERS presetName=\"OldCutAfterAnAttribute\" Version=\"1.1.0.0\"",
          false },
    };

    const auto bank = presetsFolder().getChildFile ("Cut");
    juce::StringArray expected;
    for (const auto& c : cases)
    {
        writeText (bank.getChildFile (juce::String (c.file) + ".noodle"), c.text);
        // Only complete files are expected as rows, labelled by the Cut folder because it has no
        // descriptor.
        if (c.complete)
            expected.add (juce::String ("Cut/") + c.file);
    }
    ASSERT_TRUE (presettest::fixture ("truncated.noodle").copyFileTo (bank.getChildFile ("truncated.noodle")));

    PresetRig rig;
    EXPECT_EQ (sorted (rowsOf (*rig.manager)), sorted (expected));

    // Loading follows the same rule as listing: loadPresetFile succeeds exactly for the complete
    // files.
    for (const auto& c : cases)
        EXPECT_EQ (rig.manager->loadPresetFile (bank.getChildFile (juce::String (c.file) + ".noodle")), c.complete)
            << c.file;
    EXPECT_FALSE (rig.manager->loadPresetFile (bank.getChildFile ("truncated.noodle")));
}

/*
 * Tests how PresetManager turns its scanned rows into the ordered program list, and how it maps
 * old names and stored paths onto preset files inside its folder tree. SetUp empties the shared
 * Presets folder and recreates a sibling folder outside it. Tests then either write minimal
 * presets or copy a fixture library into place. Some fill presetsData by hand and call
 * buildSortedProgramList, and the rest call the static resolvers directly. The outside folder
 * supplies paths that leave the tree by ".." or through symbolic links.
 */
#include "presets/PresetManager.h"
#include "presets/PresetTestRig.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using presettest::PresetRig;

namespace
{
juce::File presetsFolder() { return PresetManager::defaultDirectoryList(); }

// Lives in the same temporary home as the Presets folder but outside it, so escapes through ".."
// can reach it.
juce::File outsideFolder() { return juce::File (vektest::temporaryHome()).getChildFile ("outside-programs"); }

juce::File writePreset (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A minimal preset whose presetName is the file name. Parent folders are created first, so
    // nested paths such as "Pads/Deep.noodle" work.
    file.replaceWithText ("<PRESET presetName=\"" + file.getFileNameWithoutExtension() + "\"><PARAMETERS/></PRESET>");
    return file;
}

struct Row
{
    const char* bank;
    const char* name;
};

void setRows (PresetManager& manager, std::initializer_list<Row> rows)
{
    // Old rows are dropped first, so one manager can be reused across cases. The paths under /p
    // need not exist, because the list is built from the attributes.
    manager.presetsData.deleteAllChildElements();
    for (const auto& row : rows)
    {
        auto* item = manager.presetsData.createNewChildElement ("ITEM");
        item->setAttribute ("Name", row.name);
        item->setAttribute ("Bank", row.bank);
        item->setAttribute ("Path", juce::String ("/p/") + row.bank + "/" + row.name + ".noodle");
    }
}

// The program list as "bank/name", in program order.
juce::StringArray programs (const PresetManager& manager)
{
    juce::StringArray list;
    for (const auto& program : manager.programList)
        list.add (program.bank + "/" + program.name);
    return list;
}

class ProgramList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole test process shares one home, so leftovers from an earlier test would
        // otherwise appear in scans and lookups.
        presettest::clearPresetsFolder();
        outsideFolder().deleteRecursively();
        outsideFolder().createDirectory();
    }
};
} // namespace

TEST_F (ProgramList, FactoryFirstThenBankAndNameIgnoringCase)
{
    struct Case
    {
        const char* label;
        std::initializer_list<Row> rows;
        juce::StringArray expected;
    };
    // Only the bank spelled exactly "Factory" leads. All other banks, including "factory" and
    // "Factory Sounds", sort as ordinary banks ignoring case. Banks differing only in case merge,
    // so their names interleave. Names compare ignoring case in plain character order, so "Pad 10"
    // comes before "Pad 2".
    const Case cases[] = {
        { "factory first, then banks",
          { { "pads", "Zed" },
            { "Bass", "alpha" },
            { "Factory", "Zed" },
            { "pads", "Beta" },
            { "Factory", "alpha" },
            { "Bass", "Beta" },
            { "Factory", "Beta" } },
          { "Factory/alpha", "Factory/Beta", "Factory/Zed", "Bass/alpha", "Bass/Beta", "pads/Beta", "pads/Zed" } },
        { "only Factory exactly leads",
          { { "factory", "A" }, { "Factory Sounds", "B" }, { "Ambient", "C" }, { "Factory", "Z" } },
          { "Factory/Z", "Ambient/C", "factory/A", "Factory Sounds/B" } },
        { "banks differing in case are one",
          { { "PADS", "b" }, { "Pads", "C" }, { "PADS", "A" } },
          { "PADS/A", "PADS/b", "Pads/C" } },
        { "plain character order",
          { { "X", "Pad 2" }, { "X", "Pad 10" }, { "X", "pad 1" } },
          { "X/pad 1", "X/Pad 10", "X/Pad 2" } },
        { "no rows", {}, {} },
    };

    PresetRig rig;
    auto& manager = *rig.manager;
    for (const auto& c : cases)
    {
        setRows (manager, c.rows);
        // Rebuilding for each case shows the list is replaced rather than extended.
        manager.buildSortedProgramList();
        EXPECT_EQ (programs (manager), c.expected) << c.label;
    }
}

TEST_F (ProgramList, OnlyRowsWithNameAndPathArePrograms)
{
    PresetRig rig;
    auto& manager = *rig.manager;
    // Removes whatever rows the manager already holds, so only the rows added below count.
    manager.presetsData.deleteAllChildElements();

    const auto add = [&manager] (std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        auto* item = manager.presetsData.createNewChildElement ("ITEM");
        for (const auto& [name, value] : attributes)
            item->setAttribute (name, value);
    };
    // Only the first row has a non-empty Name and a Path. Attribute names are case-sensitive, so
    // "name" and "path" do not count. A missing Bank becomes the empty string.
    add ({ { "Name", "Kept" }, { "Path", "/p/Kept.noodle" } });
    add ({ { "Path", "/p/NoName.noodle" }, { "Bank", "B" } });
    add ({ { "Name", "NoPath" }, { "Bank", "B" } });
    add ({ { "Name", "" }, { "Path", "/p/Empty.noodle" } });
    add ({ { "name", "WrongCase" }, { "path", "/p/WrongCase.noodle" } });

    // The flag is set, and a stale entry is pushed, before the build. The build must discard the
    // entry and leave the flag set.
    manager.programListDirty = true;
    manager.programList.push_back ({ "Old", "/p/Old.noodle", "B" });
    manager.buildSortedProgramList();

    ASSERT_EQ (manager.programList.size(), 1u);
    EXPECT_EQ (manager.programList[0].name, "Kept");
    EXPECT_EQ (manager.programList[0].path, "/p/Kept.noodle");
    EXPECT_EQ (manager.programList[0].bank, "");
    EXPECT_TRUE (manager.programListDirty);
}

TEST_F (ProgramList, LibraryTreeListsItsVisiblePresetsInProgramOrder)
{
    // The fixture is copied before the rig exists, so the manager sees the library.
    ASSERT_TRUE (presettest::fixture ("scan").getChildFile ("library").copyDirectoryTo (presetsFolder()));
    PresetRig rig;
    auto& manager = *rig.manager;
    manager.buildSortedProgramList();

    // The same ordering rules apply to the scanned files: Factory first, then banks and names
    // ignoring case.
    EXPECT_EQ (programs (manager),
               juce::StringArray ({ "Factory/alpha",
                                    "Factory/Pad 10",
                                    "Factory/Pad 2",
                                    "Factory/Zed",
                                    "Broken/Piece",
                                    "Factory Sounds/Alpha",
                                    "Low End/alpha",
                                    "Low End/Beta",
                                    "Low End/Gamma",
                                    "PADS/Aria",
                                    "pads/Beta",
                                    "pads/Zed" }));

    // Each program carries its file's path.
    for (const auto& program : manager.programList)
        EXPECT_TRUE (juce::File (program.path).existsAsFile()) << program.path;
}

TEST_F (ProgramList, OldPresetNamesNameFilesInFactoryOrUser)
{
    const auto factory = PresetManager::defaultDirectoryFactory();
    const auto user = PresetManager::defaultDirectoryUser();
    writePreset (factory.getChildFile ("Warm Pad.noodle"));
    writePreset (user.getChildFile ("Warm Pad.noodle"));
    writePreset (user.getChildFile (" Warm Pad.noodle"));
    writePreset (user.getChildFile ("Pads/Deep.noodle"));
    writePreset (outsideFolder().getChildFile ("Escaped.noodle"));

    struct Case
    {
        juce::String name;
        juce::String expected;
    };
    // A name with trailing spaces resolves in Factory with the spaces stripped. Any other name,
    // including one ending in a tab or starting with a space, resolves in User as written, and
    // subfolders are allowed. Empty or missing names give "", and so does any name containing
    // "..", even one that would land back inside the tree.
    const Case cases[] = {
        { "Warm Pad ", factory.getChildFile ("Warm Pad.noodle").getFullPathName() },
        { "Warm Pad  ", factory.getChildFile ("Warm Pad.noodle").getFullPathName() },
        { "Warm Pad", user.getChildFile ("Warm Pad.noodle").getFullPathName() },
        { "Warm Pad\t", user.getChildFile ("Warm Pad.noodle").getFullPathName() },
        { " Warm Pad", user.getChildFile (" Warm Pad.noodle").getFullPathName() },
        { "Pads/Deep", user.getChildFile ("Pads/Deep.noodle").getFullPathName() },
        { "", "" },
        { "Missing", "" },
        { "Missing ", "" },
        // Names that walk out of the tree never become paths.
        { "../../../outside-programs/Escaped", "" },
        { "Pads/../Warm Pad", "" },
        { "..", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::getPathFromOldPresetName (c.name), c.expected) << "[" << c.name << "]";
}

TEST_F (ProgramList, OnlyRegularPresetFilesInsideTheTreeResolve)
{
    const auto presets = presetsFolder();
    const auto user = PresetManager::defaultDirectoryUser();
    const auto own = writePreset (user.getChildFile ("Own.noodle"));
    const auto loose = writePreset (presets.getChildFile ("Loose.noodle"));
    const auto outside = writePreset (outsideFolder().getChildFile ("Outside.noodle"));
    writePreset (outsideFolder().getChildFile ("Folder/Inner.noodle"));
    user.getChildFile ("Text.txt").replaceWithText ("<PRESET/>");
    user.getChildFile ("Folder.noodle").createDirectory();
    // A named pipe with the preset extension shows that only regular files resolve.
    ASSERT_EQ (::mkfifo (user.getChildFile ("Pipe.noodle").getFullPathName().toRawUTF8(), 0600), 0);

    // Links to a file outside the tree, to a file inside it, to a folder outside it, and to
    // nothing, for the cases below.
    ASSERT_TRUE (outside.createSymbolicLink (user.getChildFile ("LinkOut.noodle"), true));
    ASSERT_TRUE (own.createSymbolicLink (user.getChildFile ("LinkIn.noodle"), true));
    ASSERT_TRUE (outsideFolder().getChildFile ("Folder").createSymbolicLink (user.getChildFile ("Mounted"), true));
    ASSERT_TRUE (user.getChildFile ("Gone.noodle").createSymbolicLink (user.getChildFile ("Dangling.noodle"), true));

    const auto inUser = [&user] (const char* name) { return user.getFullPathName() + "/" + name; };
    struct Case
    {
        juce::String path;
        bool resolves;
    };
    // A link inside the tree whose target is also inside resolves to the link's own path as given.
    // Anything whose real location is outside, missing, not a regular file, or without the preset
    // extension fails. So does a relative path, and a path with "..", even "../User/Own.noodle",
    // which would land inside. A failure yields an empty string.
    const Case cases[] = {
        { own.getFullPathName(), true },
        { loose.getFullPathName(), true },
        { inUser ("LinkIn.noodle"), true },
        { inUser ("Missing.noodle"), false },
        { inUser ("../User/Own.noodle"), false },
        { presets.getFullPathName() + "/../outside-programs/Outside.noodle", false },
        { outside.getFullPathName(), false },
        { inUser ("LinkOut.noodle"), false },
        { inUser ("Mounted/Inner.noodle"), false },
        { inUser ("Dangling.noodle"), false },
        { inUser ("Text.txt"), false },
        { inUser ("Folder.noodle"), false },
        { inUser ("Pipe.noodle"), false },
        { presets.getFullPathName(), false },
        { "User/Own.noodle", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::resolvePresetPathInsideTree (c.path), c.resolves ? c.path : juce::String()) << c.path;

    // The result is the file's path as the scan lists it.
    EXPECT_EQ (PresetManager::resolvePresetPathInsideTree (presets.getFullPathName() + "//User/./Own.noodle"),
               own.getFullPathName());
}

TEST_F (ProgramList, StoredPathsFromOtherMachinesFindTheLocalPreset)
{
    const auto factory = PresetManager::defaultDirectoryFactory();
    const auto local = writePreset (factory.getChildFile ("Bass 1.noodle"));
    const auto outsideCopy = writePreset (outsideFolder().getChildFile ("Factory/Bass 1.noodle"));
    // The User folder exists but holds no "Bass 1", so a User path must still give "".
    PresetManager::defaultDirectoryUser().createDirectory();

    struct Case
    {
        juce::String stored;
        juce::String expected;
    };
    // A stored path is matched by its last two parts, bank folder and file name, against the local
    // tree. A space before the extension maps to Factory with the space stripped. Relative
    // "Factory/..." works too. A bank or file the local tree lacks gives "", as do paths with ".."
    // or with no bank folder.
    const Case cases[] = {
        { local.getFullPathName(), local.getFullPathName() },
        { "/Users/bob/Documents/dorvane/VEK/Presets/Factory/Bass 1 .noodle", local.getFullPathName() },
        { "/Users/bob/Documents/dorvane/VEK/Presets/Factory/Bass 1.noodle", local.getFullPathName() },
        { "Factory/Bass 1.noodle", local.getFullPathName() },
        // A copy outside the tree is not taken; its bank and name are looked up locally instead.
        { outsideCopy.getFullPathName(), local.getFullPathName() },
        { "/Users/bob/Presets/User/Bass 1.noodle", "" },
        { "/Users/bob/Presets/Pads/Bass 1.noodle", "" },
        { "/Users/bob/Presets/Factory/Lead.noodle", "" },
        { "/x/../Bass 1.noodle", "" },
        { "/Bass 1.noodle", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::resolveStoredPresetPath (c.stored), c.expected) << c.stored;
}

// The scan of the preset folders: banks with their descriptors, the browser's columns and rows, the
// folder metadata colours, and the list file noodles.bowl.
//
// The scan reads only what really lies inside the Presets folder: bank folders, preset files and
// descriptors reached through a symbolic link that leads out of it are passed over, and symbolic links
// to folders are not descended into (which also keeps a link cycle from running the scan forever).

#include "presets/PresetManager.h"
#include "presets/PresetTreeGuard.h"
#include "services/SafeFileWriter.h"

namespace
{
struct Column
{
    int id;
    const char* name;
    const char* width;
};

constexpr Column columns[] { { 1, "Protected", "40" }, { 2, "Name", "180" },       { 3, "Author", "100" },
                             { 4, "OscType", "100" },  { 5, "FilterType", "110" }, { 6, "Date", "90" },
                             { 7, "Genre", "90" },     { 8, "Description", "300" } };

void appendColumnRows (juce::XmlElement& headers)
{
    for (const auto& column : columns)
    {
        auto* row = headers.createNewChildElement ("COLUMN");
        row->setAttribute ("columnId", column.id);
        row->setAttribute ("name", column.name);
        row->setAttribute ("width", column.width);
        row->setAttribute ("editable", 0);
    }
}

juce::Array<juce::File> bankFolders (const juce::File& presetsFolder, const PresetTreeGuard& tree)
{
    juce::Array<juce::File> folders;
    for (const auto& folder : presetsFolder.findChildFiles (juce::File::findDirectories, false, "*"))
        if (tree.contains (folder))
            folders.add (folder);

    return folders;
}

// A pipe or device named like a preset would block or flood the reader, so only regular files count.
juce::Array<juce::File> presetFiles (const juce::File& bankFolder, const PresetTreeGuard& tree)
{
    juce::Array<juce::File> files;
    for (const auto& file : bankFolder.findChildFiles (
             juce::File::findFiles, true, "*." + PresetManager::extension, juce::File::FollowSymlinks::no))
        if (PresetTreeGuard::isRegularFile (file) && tree.contains (file))
            files.add (file);

    return files;
}
} // namespace

void PresetManager::createPresetList()
{
    appendColumnRows (columnHeaders);
    banks.clear();

    const auto presetsFolder = defaultDirectoryList();
    const PresetTreeGuard tree (presetsFolder);
    const auto visibility = BankVisibility::fromSettings();

    for (const auto& folder : bankFolders (presetsFolder, tree))
    {
        const auto bank = BankInfo::fromFolder (folder);
        banks[bank.folderPath] = bank;

        if (bank.isVisible (visibility))
            appendPresetRows (bank, presetFiles (folder, tree));
    }

    metadata = presetsFolder.isDirectory() ? MetadataInfo::scanFolder (presetsFolder) : MetadataInfo();
    writeListFile();
}

void PresetManager::appendPresetRows (const BankInfo& bank, const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
    {
        if (auto row = GetXmlPresetData (file))
        {
            row->setAttribute ("Bank", bank.displayName);
            presetsData.addChildElement (row.release());
        }
    }
}

// Nobody reads the list file back; a failed write costs nothing. Without a Presets folder there is
// nowhere to write it, and the scan must not create that folder.
bool PresetManager::writeListFile() const
{
    const auto presetsFolder = defaultDirectoryList();
    if (!presetsFolder.isDirectory())
        return false;

    return safefile::replaceWithXml (presetsFolder.getChildFile ("noodles." + listExtension), presetsData);
}

std::vector<BankInfo> PresetManager::getVisibleBanks() const
{
    const auto visibility = BankVisibility::fromSettings();
    std::vector<BankInfo> visible;
    for (const auto& [path, bank] : banks)
        if (bank.isVisible (visibility))
            visible.push_back (bank);

    return visible;
}

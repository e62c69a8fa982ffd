// The scan of the preset folders into the browser's columns and rows.
//
// For now every direct subfolder of the Presets folder is a bank shown under its folder name, and
// every preset file below it is listed. Bank descriptors, bank visibility, folder metadata and the list
// file are not handled here yet.

#include "presets/PresetManager.h"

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
} // namespace

void PresetManager::createPresetList()
{
    for (const auto& column : columns)
    {
        auto* row = columnHeaders.createNewChildElement ("COLUMN");
        row->setAttribute ("columnId", column.id);
        row->setAttribute ("name", column.name);
        row->setAttribute ("width", column.width);
        row->setAttribute ("editable", 0);
    }

    banks.clear();

    const auto presetsFolder = defaultDirectoryList();
    for (const auto& bankFolder : presetsFolder.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        BankInfo bank;
        bank.folderPath = bankFolder.getFullPathName();
        bank.folderName = bankFolder.getFileName();
        bank.displayName = bank.folderName;
        banks[bank.folderPath] = bank;

        for (const auto& file : bankFolder.findChildFiles (juce::File::findFiles, true, "*." + extension))
        {
            if (auto row = GetXmlPresetData (file))
            {
                row->setAttribute ("Bank", bank.displayName);
                presetsData.addChildElement (row.release());
            }
        }
    }

    metadata = {};
}

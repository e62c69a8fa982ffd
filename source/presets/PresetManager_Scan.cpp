// The scan of the preset folders: banks with their descriptors, the browser's columns and rows, the
// folder metadata colours, and the list file noodles.bowl.
//
// The scan reads only what really lies inside the Presets folder: bank folders, preset files and
// descriptors reached through a symbolic link that leads out of it are passed over, and symbolic links
// to folders are not descended into (which also keeps a link cycle from running the scan forever).

#include "presets/PresetManager.h"
#include "presets/PresetTreeGuard.h"
#include "services/SafeFileWriter.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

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

// The preset files below a bank folder, in the order of JUCE's recursive listing (each folder's entries
// in the system's order, a subfolder's files where the subfolder comes), without entering linked folders.
// The folder entries tell their own type, so the usual file costs no system call here. A pipe or device
// named like a preset would block or flood the reader, so only regular files count; the bank folder lies
// inside the tree and no linked folder is entered, so only a file that is itself a link can lead out.
juce::Array<juce::File> presetFiles (const juce::File& bankFolder, const PresetTreeGuard& tree)
{
    namespace fs = std::filesystem;
    const auto suffix = ("." + PresetManager::extension).toStdString();
    const auto isOnlyDots = [] (const std::string& name) { return name.find_first_not_of ('.') == std::string::npos; };

    juce::Array<juce::File> files;
    std::vector<fs::directory_iterator> folders;
    std::error_code error;
    folders.emplace_back (fs::path (bankFolder.getFullPathName().toStdString()), error);

    while (!folders.empty())
    {
        if (error || folders.back() == fs::directory_iterator())
        {
            // An unreadable folder lists nothing more, as with JUCE.
            folders.pop_back();
            error.clear();
            continue;
        }

        const fs::directory_entry entry = *folders.back();
        folders.back().increment (error);

        const auto name = entry.path().filename().string();
        if (isOnlyDots (name))
            continue;

        std::error_code typeError;
        const bool isLink = entry.is_symlink (typeError);
        if (!isLink && entry.is_directory (typeError))
        {
            if (!error)
                folders.emplace_back (entry.path(), error);
            continue;
        }

        if (!name.ends_with (suffix) || (isLink && fs::is_directory (entry.path(), typeError)))
            continue;

        const juce::File file (juce::String::fromUTF8 (entry.path().c_str()));
        const bool isPlainFile = !isLink && entry.is_regular_file (typeError);
        if (isPlainFile || (isLink && PresetTreeGuard::isRegularFile (file) && tree.contains (file)))
            files.add (file);
    }

    return files;
}

// Reading the files is most of a scan, and mostly waiting on the system: a few threads read them side by
// side, each taking the next file not yet taken. Every row keeps its file's place; a file whose reading
// fails in any way gives no row, like one that is not a preset.
std::vector<std::unique_ptr<juce::XmlElement>> readRows (const juce::Array<juce::File>& files)
{
    std::vector<std::unique_ptr<juce::XmlElement>> rows ((size_t) files.size());
    std::atomic<int> next { 0 };
    const auto readRemaining = [&files, &rows, &next]
    {
        for (int i = next++; i < files.size(); i = next++)
        {
            try
            {
                rows[(size_t) i] = PresetManager::GetXmlPresetData (files.getReference (i));
            }
            catch (...)
            {
            }
        }
    };

    // A small bank is read faster than threads start.
    constexpr int filesPerThread = 64;
    const auto threadCount =
        std::min ({ 4, (int) std::max (1u, std::thread::hardware_concurrency()), files.size() / filesPerThread });
    std::vector<std::thread> helpers;
    try
    {
        for (int i = 1; i < threadCount; ++i)
            helpers.emplace_back (readRemaining);
    }
    catch (const std::system_error&)
    {
        // Fewer helpers: this thread reads what they do not.
    }

    readRemaining();
    for (auto& helper : helpers)
        helper.join();

    return rows;
}

// Whether the file already holds exactly this text, as a plain file (a link put in its place is replaced).
bool alreadyHolds (const juce::File& file, const juce::MemoryBlock& text)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status (file.getFullPathName().toStdString(), error);
    if (error || !std::filesystem::is_regular_file (status) || file.getSize() != (juce::int64) text.getSize())
        return false;

    juce::MemoryBlock current;
    return file.loadFileAsData (current) && current == text;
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
    auto rows = readRows (files);
    rows.erase (std::remove (rows.begin(), rows.end(), nullptr), rows.end());
    static const juce::Identifier bankColumn ("Bank");
    for (auto& row : rows)
        row->setAttribute (bankColumn, bank.displayName);

    // Appending walks the whole list every time; into an empty list, prepending from the back is the same
    // order at a fraction of the cost.
    if (presetsData.getFirstChildElement() == nullptr)
    {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            presetsData.prependChildElement (row->release());
        return;
    }

    for (auto& row : rows)
        presetsData.addChildElement (row.release());
}

// Nobody reads the list file back; a failed write costs nothing. Without a Presets folder there is
// nowhere to write it, and the scan must not create that folder. A rescan of an unchanged library leaves
// the file alone: the safe write waits for the disk, which costs more than the whole scan.
bool PresetManager::writeListFile() const
{
    const auto presetsFolder = defaultDirectoryList();
    if (!presetsFolder.isDirectory())
        return false;

    juce::MemoryOutputStream text;
    presetsData.writeTo (text, juce::XmlElement::TextFormat());

    const auto listFile = presetsFolder.getChildFile ("noodles." + listExtension);
    if (alreadyHolds (listFile, text.getMemoryBlock()))
        return true;

    return safefile::replaceWithText (listFile, text.toString());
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

// The host program list, and the preset paths a host project hands back: a full path from the state's
// INFO, or a bare preset name from versions that kept no path.
//
// A path from a host project may come from another machine or be crafted. It becomes the current
// preset path only when it names an existing regular preset file inside the Presets folder, so that
// nothing read, rewritten or re-saved through it can lie outside that folder.

#include "presets/PresetFileIO.h"
#include "presets/PresetManager.h"
#include "presets/PresetTreeGuard.h"

#include <algorithm>

namespace
{
const juce::String factoryBank { "Factory" };

// The bank "Factory" leads; then banks ignoring case; within a bank, names ignoring case. Plain
// character comparisons, so "Pad 10" comes before "Pad 2".
bool comesBefore (const PresetManager::ProgramInfo& x, const PresetManager::ProgramInfo& y)
{
    const bool xIsFactory = x.bank == factoryBank;
    const bool yIsFactory = y.bank == factoryBank;
    if (xIsFactory != yIsFactory)
        return xIsFactory;

    if (const auto byBank = x.bank.compareIgnoreCase (y.bank); byBank != 0)
        return byBank < 0;

    return x.name.compareIgnoreCase (y.name) < 0;
}

// The last two components of a stored path, read as text: the path may come from another system and
// must not be resolved against the working folder.
void splitStoredPath (const juce::String& path, juce::String& bank, juce::String& name)
{
    juce::StringArray components;
    components.addTokens (path, "/", {});
    components.removeEmptyStrings();

    const auto fileName = components[components.size() - 1];
    bank = components[components.size() - 2];
    name = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}
} // namespace

void PresetManager::buildSortedProgramList()
{
    programList.clear();

    for (const auto* row : presetsData.getChildIterator())
    {
        const auto name = row->getStringAttribute ("Name");
        const auto path = row->getStringAttribute ("Path");
        if (name.isNotEmpty() && path.isNotEmpty())
            programList.push_back ({ name, path, row->getStringAttribute ("Bank") });
    }

    // Stable, so programs the order does not separate keep their scan order from one build to the next.
    std::stable_sort (programList.begin(), programList.end(), comesBefore);
}

juce::String PresetManager::getPathFromOldPresetName (juce::String presetName)
{
    if (presetName.isEmpty())
        return {};

    // Before presets carried a protection flag, a trailing space marked a factory preset.
    const auto folder = presetName.endsWithChar (' ') ? defaultDirectoryFactory() : defaultDirectoryUser();
    const auto fileName = presetName.trimEnd() + "." + extension;

    return resolvePresetPathInsideTree (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

juce::String PresetManager::resolvePresetPathInsideTree (const juce::String& path)
{
    if (path.isEmpty() || PresetTreeGuard::hasParentComponent (path))
        return {};

    const auto file = presetio::fileFromFullPath (path);
    const auto presetsFolder = defaultDirectoryList();

    const bool isPresetFile = file.hasFileExtension (extension) && PresetTreeGuard::isRegularFile (file);
    const bool liesInside = file.isAChildOf (presetsFolder) && PresetTreeGuard (presetsFolder).contains (file);

    return isPresetFile && liesInside ? file.getFullPathName() : juce::String();
}

juce::String PresetManager::resolveStoredPresetPath (const juce::String& storedPath)
{
    if (storedPath.isEmpty())
        return {};

    if (const auto path = resolvePresetPathInsideTree (storedPath); path.isNotEmpty())
        return path;

    // A project from another machine: look for the same bank and name in the local Presets folder.
    juce::String bank, name;
    splitStoredPath (storedPath, bank, name);
    if (bank.isEmpty() || name.isEmpty() || bank == "." || bank == "..")
        return {};

    const auto bankFolder = defaultDirectoryList().getChildFile (bank);
    if (!bankFolder.isDirectory())
        return {};

    return resolvePresetPathInsideTree (bankFolder.getFullPathName() + juce::File::getSeparatorString() + name.trimEnd()
                                        + "." + extension);
}

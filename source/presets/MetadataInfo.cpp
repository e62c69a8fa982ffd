/*
 * Collects author and genre colours from the metadata files of the Presets folder and its direct
 * subfolders. scanFolder reads the top file first, then each subfolder's file in a fixed name
 * order. It merges every result into one table, so a later file overrides an earlier one. fromFile
 * refuses anything that is not a Metadata document, and readColours keeps only entries that carry
 * both a name and a colour.
 */
#include "presets/MetadataInfo.h"

#include "presets/HandWrittenXml.h"
#include "presets/PresetTreeGuard.h"

#include <algorithm>
#include <vector>

namespace
{
// The name/colour pairs of the entries of the first list element; entries lacking either are skipped
// and a later entry of the same name replaces an earlier one.
void readColours (const juce::XmlElement& root,
                  const char* listTag,
                  const char* entryTag,
                  std::map<juce::String, juce::String>& colours)
{
    const auto* list = handxml::firstChildNamed (&root, listTag);
    if (list == nullptr)
        return;

    for (const auto* entry : list->getChildIterator())
    {
        if (!entry->getTagName().equalsIgnoreCase (entryTag))
            continue;

        // Attribute names must match exactly, unlike the element tags, which are compared ignoring
        // case.
        const auto name = entry->getStringAttribute ("name");
        const auto colour = entry->getStringAttribute ("color");
        if (name.isNotEmpty() && colour.isNotEmpty())
            colours[name] = colour;
    }
}

std::vector<juce::File> subfoldersByName (const juce::File& folder)
{
    // The guard drops subfolders whose real location leaves the folder, such as through a symbolic
    // link.
    const PresetTreeGuard guard (folder);
    std::vector<juce::File> subfolders;
    for (const auto& subfolder : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        if (guard.contains (subfolder))
            subfolders.push_back (subfolder);

    // Names equal ignoring case are put in character order, so the merge order never depends on the
    // directory listing.
    std::sort (subfolders.begin(),
               subfolders.end(),
               [] (const juce::File& a, const juce::File& b)
               {
                   // Example: "Bass" and "bass" tie ignoring case, and the exact comparison then
                   // puts "Bass" first because 'B' sorts before 'b'.
                   const auto byName = a.getFileName().compareIgnoreCase (b.getFileName());
                   return byName != 0 ? byName < 0 : a.getFileName().compare (b.getFileName()) < 0;
               });
    return subfolders;
}
} // namespace

MetadataInfo MetadataInfo::fromFile (const juce::File& file)
{
    MetadataInfo info;
    const auto root = handxml::readFile (file);
    // A missing file, a parse failure or another root tag all give empty tables.
    if (root == nullptr || !root->getTagName().equalsIgnoreCase ("Metadata"))
        return info;

    readColours (*root, "Authors", "Author", info.authorColours);
    readColours (*root, "Genres", "Genre", info.genreColours);
    return info;
}

MetadataInfo MetadataInfo::scanFolder (const juce::File& presetsFolder)
{
    MetadataInfo merged;
    // Merged first, so any subfolder's colour for the same name replaces it.
    merged.merge (fromFile (presetsFolder.getChildFile (fileName)));

    for (const auto& subfolder : subfoldersByName (presetsFolder))
        merged.merge (fromFile (subfolder.getChildFile (fileName)));

    return merged;
}

void MetadataInfo::merge (const MetadataInfo& other)
{
    // Assignment through operator[] inserts new names and overwrites existing ones.
    for (const auto& [name, colour] : other.authorColours)
        authorColours[name] = colour;

    for (const auto& [name, colour] : other.genreColours)
        genreColours[name] = colour;
}

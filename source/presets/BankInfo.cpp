/*
 * Builds the description of one preset bank from its folder and an optional hand-written
 * descriptor, and decides whether the user's settings show it. fromFolder reads the descriptor
 * through handxml, so a missing, unreadable or foreign file only leaves the folder name as the
 * display name. readDescriptor lowercases tags so that the exact comparisons in isDemo, isDev and
 * isBeta match tags written in any case. isVisible combines those kinds with the three settings
 * that BankVisibility::fromSettings reads.
 */
#include "presets/BankInfo.h"

#include "presets/HandWrittenXml.h"
#include "presets/PresetFileIO.h"
#include "services/VEKSingleton.h"

namespace
{
// Empty when parent is null or lacks the child, so a missing Metadata element leaves all of its
// fields empty.
juce::String childText (const juce::XmlElement* parent, const char* tag)
{
    return handxml::trimmedText (handxml::firstChildNamed (parent, tag));
}

// The trimmed, non-empty texts of the list's entries, in file order.
juce::StringArray listTexts (const juce::XmlElement* list, const char* entryTag)
{
    juce::StringArray texts;
    // A missing list element gives an empty array instead of failing.
    if (list == nullptr)
        return texts;

    for (const auto* entry : list->getChildIterator())
        if (entry->getTagName().equalsIgnoreCase (entryTag))
            if (const auto text = handxml::trimmedText (entry); text.isNotEmpty())
                texts.add (text);

    return texts;
}

int orderFrom (const juce::String& text)
{
    // Empty text keeps the default 999; other text is read like atoi, so "12 first" gives 12 and
    // "first" gives 0.
    return text.isEmpty() ? BankInfo::defaultOrder : presetio::leadingInteger (text);
}
} // namespace

BankVisibility BankVisibility::fromSettings()
{
    const auto* services = VEKSingleton::get();
    // Without the shared services every tagged bank is hidden.
    if (services == nullptr)
        return {};

    const auto& config = services->config;
    return { config.showDemoBanks.load(), config.showDevBanks.load(), config.showBetaBanks.load() };
}

BankInfo BankInfo::fromFolder (const juce::File& folder)
{
    BankInfo bank;
    bank.folderPath = folder.getFullPathName();
    bank.folderName = folder.getFileName();

    if (const auto descriptor = handxml::readFile (folder.getChildFile (descriptorFileName)))
        bank.readDescriptor (*descriptor);

    // An empty or missing DisplayName, or no descriptor at all, leaves the folder name shown.
    if (bank.displayName.isEmpty())
        bank.displayName = bank.folderName;

    return bank;
}

bool BankInfo::readDescriptor (const juce::XmlElement& root)
{
    if (!root.getTagName().equalsIgnoreCase ("BankInfo"))
        return false;

    displayName = childText (&root, "DisplayName");
    description = childText (&root, "Description");
    order = orderFrom (childText (&root, "Order"));
    authors = listTexts (handxml::firstChildNamed (&root, "Authors"), "Author");

    tags = listTexts (handxml::firstChildNamed (&root, "Tags"), "Tag");
    // Lowercased here because StringArray::contains in the kind checks compares case-sensitively,
    // so a tag "Beta" becomes "beta".
    for (auto& tag : tags)
        tag = tag.toLowerCase();

    const auto* metadata = handxml::firstChildNamed (&root, "Metadata");
    minPluginVersion = childText (metadata, "MinPluginVersion");
    maxPluginVersion = childText (metadata, "MaxPluginVersion");
    createdDate = childText (metadata, "CreatedDate");
    modifiedDate = childText (metadata, "ModifiedDate");
    color = childText (metadata, "Color");
    icon = childText (metadata, "Icon");
    return true;
}

bool BankInfo::isDemo() const { return tags.contains ("demo") || tags.contains ("tutorial"); }

bool BankInfo::isDev() const { return tags.contains ("dev"); }

bool BankInfo::isBeta() const { return tags.contains ("beta") || tags.contains ("experimental"); }

bool BankInfo::isVisible (const BankVisibility& visibility) const
{
    // A bank tagged both demo and beta is shown only when both settings are on; a bank with none
    // of these tags is always shown.
    return !(isDemo() && !visibility.showDemo) && !(isDev() && !visibility.showDev)
           && !(isBeta() && !visibility.showBeta);
}

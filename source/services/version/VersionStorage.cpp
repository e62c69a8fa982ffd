/*
 * Reads and writes the update cache file in the user's application-data folder. The path is worked
 * out again on every call. Saving normalises the text's line ends to CR LF and hands the whole
 * text to a single file replacement.
 */
#include "services/version/VersionStorage.h"

#include "services/SafeFileWriter.h"
#include "services/platform/PlatformFolders.h"

namespace version
{
namespace
{
juce::File cacheFolder() { return platform::userApplicationDataFolder().getChildFile ("VEK"); }

// Goes through getVersionFilePath, so every load and save also creates the folder "VEK" when it is
// missing.
juce::File cacheFile() { return juce::File (juce::String::fromUTF8 (VersionStorage::getVersionFilePath().c_str())); }

juce::String withCrLfLineEnds (const juce::String& text)
{
    // Every CR LF and every lone CR first becomes LF, so the last step doubles nothing. For
    // example, "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    return text.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");
}
} // namespace

std::string VersionStorage::getVersionFilePath()
{
    const auto folder = cacheFolder();

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder.getChildFile (".version").getFullPathName().toStdString();
}

std::string VersionStorage::loadVersionData()
{
    try
    {
        const auto file = cacheFile();

        // Checking the size before reading keeps a huge foreign file out of memory.
        if (!file.existsAsFile() || file.getSize() > maximumFileBytes)
            return {};

        return file.loadFileAsString().toStdString();
    }
    catch (...)
    {
        return {};
    }
}

bool VersionStorage::saveVersionData (const juce::String& text)
{
    const auto file = cacheFile();
    return safefile::replaceWithText (file, withCrLfLineEnds (text));
}
} // namespace version

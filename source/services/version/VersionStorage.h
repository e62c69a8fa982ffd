#pragma once

#include <JuceHeader.h>

#include <string>

namespace version
{
// The update cache: the file ".version" in the folder "VEK" of the user's application-data folder.
// It is the only state of the update check; nothing is kept in memory between calls.
class VersionStorage
{
public:
    // The full path of the cache file; creates the folder "VEK" when it is missing (a failure to
    // create it is ignored, the file operations then fail quietly).
    static std::string getVersionFilePath();

    // The whole text of the cache file, or the empty string when there is no such file, it is a
    // folder, it is implausibly large, or anything fails.
    static std::string loadVersionData();

    // Replaces the cache with the text, CR LF line ends, in one step (temporary file moved over
    // the cache), so a concurrent reader sees either the old or the new content. False on failure.
    static bool saveVersionData (const juce::String& text);

    // Far more than any answer the checker writes; a larger file is not ours and is not read.
    static constexpr juce::int64 maximumFileBytes = 1024 * 1024;
};
} // namespace version

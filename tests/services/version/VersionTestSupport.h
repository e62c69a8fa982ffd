/*
 * Helpers for version-check tests: they give the cache file VersionStorage uses as a juce::File,
 * build a VersionInfo with fixed fields, write a cache as VersionChecker would after a successful
 * check, and give times in the past.
 */
#pragma once

#include "services/version/VersionChecker.h"
#include "services/version/VersionStorage.h"

#include <JuceHeader.h>

namespace vektest
{
inline juce::File updateCacheFile()
{
    // The std::string path is read as UTF-8, so non-ASCII characters in it survive.
    return juce::File (juce::String::fromUTF8 (version::VersionStorage::getVersionFilePath().c_str()));
}

inline version::VersionInfo releaseInfo (const std::string& latest,
                                         const std::string& url = "https://example.com/vek/download")
{
    return { latest, url, "abc123", "linux", "2024-05-01", "Faster voices." };
}

// Writes a cache as a successful check at the given time would have written it.
inline void writeUpdateCache (const version::VersionInfo& info, juce::Time checkTime = juce::Time::getCurrentTime())
{
    version::VersionStorage::saveVersionData (version::VersionChecker::buildCacheText (info, checkTime));
}

// For example, daysAgo (8) is the current time less eight days.
inline juce::Time daysAgo (double days) { return juce::Time::getCurrentTime() - juce::RelativeTime::days (days); }
} // namespace vektest

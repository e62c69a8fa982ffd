#pragma once

#include "services/version/CheckCancellation.h"
#include "services/version/VersionInfo.h"

#include <JuceHeader.h>

#include <string>
#include <vector>

namespace version
{
// The weekly update check and the comparison of versions. Holds no data: the cache file
// (VersionStorage) is the only state, so every call reads it afresh.
class VersionChecker
{
public:
    // Starts a check on a background thread when one is due and returns at once. Nothing starts
    // when the service address is empty or not permitted, when no plug-in instance holds the
    // process's UpdateCheckOwner (it keeps and stops the thread), or while a check is running.
    static void checkVersionIfNeeded (const juce::String& serviceBaseAddress = defaultServiceAddress());

    // True when the cache holds a newer version than the running one together with a download
    // address that is safe to open.
    static bool isUpdateAvailable();

    // The release information of the "server_response" object of the cache text; fields that
    // cannot be read stay empty. Never fails.
    static VersionInfo parseCacheJson (const std::string& json);

    // The dot-separated components, each read like the standard decimal text-to-int conversion
    // (0 where that fails or overflows). "1..2" gives 1, 0, 2; "1.2." gives 1, 2; "" gives none.
    static std::vector<int> parseVersionString (const std::string& version);

    // True when the version is newer than the running one, comparing component by component
    // with the shorter list padded with zeros.
    static bool isNewerThanRunningVersion (const std::string& latestVersion);

    // True when no check is recorded, the record cannot be read, or the last check is more than
    // seven days before the given time.
    static bool isCheckDue (juce::Time now = juce::Time::getCurrentTime());

    // One check, run on the check thread: asks the service and, when the answer carries a version
    // and a safe download address, replaces the cache. Returns true when the cache was rewritten.
    static bool runCheck (const juce::String& serviceBaseAddress, CheckCancellation& cancellation);

    // The cache text for an answer, stamped with the given local time.
    static juce::String buildCacheText (const VersionInfo& answer, juce::Time checkTime);

    // The update service this build talks to; empty (no check at all) unless the build sets one.
    static juce::String defaultServiceAddress();

    static constexpr const char* channel = "stable";
    static constexpr const char* platformName = "linux";
    static constexpr juce::int64 checkIntervalMs = 7LL * 24 * 60 * 60 * 1000;
};
} // namespace version

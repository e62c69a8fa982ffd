/*
 * checkVersionIfNeeded gates on the address, the shared owner and the cache's timestamp. runCheck
 * then runs on the owner's thread: it fetches the release JSON, keeps it only when usable, and
 * rewrites the cache through buildCacheText. isUpdateAvailable and isCheckDue each read the cache
 * file afresh, through a parser that first refuses text nested too deeply. Versions compare as
 * lists of dot-separated integers.
 */
#include "services/version/VersionChecker.h"

#include "services/SafeParsing.h"
#include "services/platform/WebBrowser.h"
#include "services/version/UpdateCheckOwner.h"
#include "services/version/UpdateServiceClient.h"
#include "services/version/VersionStorage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#ifdef JucePlugin_VersionString
// The build fails when the plug-in's declared version and runningVersion differ.
static_assert (std::string_view (JucePlugin_VersionString) == version::runningVersion,
               "the update check compares against the plug-in's own version");
#endif

#ifndef VEK_UPDATE_SERVICE_URL
#define VEK_UPDATE_SERVICE_URL ""
#endif

namespace version
{
namespace
{
// The release data is two levels deep; text from the network or a damaged cache nested more deeply
// than this is treated as unreadable.
constexpr int maximumJsonNesting = 32;

juce::var parseJson (const juce::String& text)
{
    // Depth is measured before parsing, so deeply nested text never reaches the parser.
    if (safeparse::jsonNestsDeeperThan (text, maximumJsonNesting))
        return {};

    return safeparse::parseJson (text);
}

// Reads the six release keys in order; a failure part-way keeps what was read before it.
VersionInfo readReleaseKeys (const juce::var& object)
{
    VersionInfo info;

    try
    {
        // A missing key reads as an empty string, and other values are turned into their text.
        const auto text = [&object] (const char* key) { return object.getProperty (key, {}).toString().toStdString(); };
        info.latest_version = text ("latest_version");
        info.download_url = text ("download_url");
        info.checksum = text ("checksum");
        info.platform = text ("platform");
        info.release_date = text ("release_date");
        info.release_notes = text ("release_notes");
    }
    catch (...)
    {
    }

    return info;
}

// An answer is only worth caching when the editor can act on it: a version to compare and an
// address the browser may be given.
bool isUsableRelease (const VersionInfo& info)
{
    return !info.latest_version.empty() && !info.download_url.empty()
           && platform::isSafeWebAddress (juce::String::fromUTF8 (info.download_url.c_str()));
}

int parseVersionComponent (const std::string& piece)
{
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtol (piece.c_str(), &end, 10);

    // Leading digits are read as by strtol: "7rc" gives 7, "rc" gives 0 because nothing was read,
    // and a value beyond long or int range gives 0.
    if (end == piece.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;

    return (int) value;
}

juce::String fromStd (const std::string& text) { return juce::String::fromUTF8 (text.c_str(), (int) text.size()); }
} // namespace

void VersionChecker::checkVersionIfNeeded (const juce::String& serviceBaseAddress)
{
    if (serviceBaseAddress.isEmpty() || !UpdateServiceClient::isPermittedAddress (serviceBaseAddress))
        return;

    // current never creates an owner, so a check starts only while some instance holds one that
    // can stop its thread.
    auto owner = UpdateCheckOwner::current();

    if (owner == nullptr || owner->isCheckRunning() || !isCheckDue())
        return;

    // Two callers may both pass the tests above; start then refuses the second while the first
    // runs.
    owner->start ([serviceBaseAddress] (CheckCancellation& cancellation)
                  { runCheck (serviceBaseAddress, cancellation); });
}

bool VersionChecker::isUpdateAvailable()
{
    const auto text = VersionStorage::loadVersionData();
    const auto info = text.empty() ? VersionInfo {} : parseCacheJson (text);

    // Cached fields must pass the same usability test as a fresh answer before their version is
    // compared.
    return isUsableRelease (info) && isNewerThanRunningVersion (info.latest_version);
}

VersionInfo VersionChecker::parseCacheJson (const std::string& json)
{
    try
    {
        const auto root = parseJson (fromStd (json));

        if (!root.isObject())
            return {};

        // The cache nests the release under "server_response", as buildCacheText writes it. A
        // fresh answer from the service is read from its root instead.
        const auto response = root.getProperty ("server_response", {});

        if (!response.isObject())
            return {};

        return readReleaseKeys (response);
    }
    catch (...)
    {
        return {};
    }
}

std::vector<int> VersionChecker::parseVersionString (const std::string& version)
{
    std::vector<int> components;
    std::string::size_type start = 0;

    // Trace of "1..2": start 0 finds the dot at 1 and reads "1". Start 2 finds a dot at 2 and
    // reads an empty piece as 0. Start 3 finds none and reads "2".
    while (start < version.size())
    {
        const auto dot = version.find ('.', start);
        const auto end = dot == std::string::npos ? version.size() : dot;
        components.push_back (parseVersionComponent (version.substr (start, end - start)));

        if (dot == std::string::npos)
            break;

        start = dot + 1;
    }

    return components;
}

bool VersionChecker::isNewerThanRunningVersion (const std::string& latestVersion)
{
    auto running = parseVersionString (runningVersion);
    auto latest = parseVersionString (latestVersion);

    // Padding makes "1.2" equal "1.2.0". If the running version were 1.2, "1.2.1" would compare 0
    // against 1 in the third place and be newer.
    const auto length = std::max (running.size(), latest.size());
    running.resize (length, 0);
    latest.resize (length, 0);

    for (size_t i = 0; i < length; ++i)
        if (running[i] != latest[i])
            return running[i] < latest[i];

    return false;
}

bool VersionChecker::isCheckDue (juce::Time now)
{
    const auto cache = juce::File (fromStd (VersionStorage::getVersionFilePath()));

    // Each step that finds no readable record makes a check due.
    if (!cache.existsAsFile())
        return true;

    const auto text = VersionStorage::loadVersionData();

    if (text.empty())
        return true;

    const auto root = parseJson (fromStd (text));

    if (!root.isObject())
        return true;

    const auto stamp = root.getProperty ("last_check_timestamp", {}).toString();

    if (stamp.isEmpty())
        return true;

    // Text that is not a time reads as the epoch, so it makes a check due.
    const auto lastCheck = juce::Time::fromISO8601 (stamp);
    // The interval is 604,800,000 ms, so a check eight days earlier is 691,200,000 ms ago and due.
    // A stamp later than now gives a negative difference, so no check is due.
    return now.toMilliseconds() - lastCheck.toMilliseconds() > checkIntervalMs;
}

bool VersionChecker::runCheck (const juce::String& serviceBaseAddress, CheckCancellation& cancellation)
{
    std::optional<juce::String> body;

    try
    {
        const auto address = UpdateServiceClient::requestAddress (serviceBaseAddress, channel, platformName);
        body = UpdateServiceClient::fetch (address, cancellation);
    }
    catch (...)
    {
        return false;
    }

    // A cancel that arrives after fetch returns still leaves the cache unwritten.
    if (!body || cancellation.isCancelled())
        return false;

    VersionInfo answer;

    try
    {
        const auto root = parseJson (*body);

        // A root that is not an object leaves the answer empty, which fails the usability test
        // below.
        if (root.isObject())
            answer = readReleaseKeys (root);
    }
    catch (...)
    {
    }

    if (!isUsableRelease (answer))
        return false;

    return VersionStorage::saveVersionData (buildCacheText (answer, juce::Time::getCurrentTime()));
}

juce::String VersionChecker::buildCacheText (const VersionInfo& answer, juce::Time checkTime)
{
    auto response = std::make_unique<juce::DynamicObject>();
    response->setProperty ("product", "vek");
    response->setProperty ("latest_version", fromStd (answer.latest_version));
    response->setProperty ("download_url", fromStd (answer.download_url));
    response->setProperty ("checksum", fromStd (answer.checksum));
    response->setProperty ("platform", fromStd (answer.platform));
    response->setProperty ("release_date", fromStd (answer.release_date));
    response->setProperty ("release_notes", fromStd (answer.release_notes));

    auto root = std::make_unique<juce::DynamicObject>();
    // Each DynamicObject is released into a var, which holds it by reference count from then on.
    root->setProperty ("server_response", juce::var (response.release()));
    // Written in ISO 8601, the form isCheckDue reads back with fromISO8601.
    root->setProperty ("last_check_timestamp", checkTime.toISO8601 (true));

    return juce::JSON::toString (juce::var (root.release()), false);
}

juce::String VersionChecker::defaultServiceAddress() { return VEK_UPDATE_SERVICE_URL; }
} // namespace version

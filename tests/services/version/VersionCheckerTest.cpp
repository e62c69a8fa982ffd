/*
 * Tests VersionChecker's version parsing and comparison, the cache text it builds and reads, the
 * seven-day schedule, and VersionStorage's file handling under the test's temporary home. Tests
 * that touch the cache file use the fixture, which deletes the file before and after each test.
 */
#include "VersionTestSupport.h"

#include "services/version/VersionChecker.h"
#include "services/version/VersionStorage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <regex>

using version::VersionChecker;
using version::VersionStorage;

namespace
{
class VersionCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { vektest::updateCacheFile().deleteFile(); }
    void TearDown() override { vektest::updateCacheFile().deleteFile(); }
};
} // namespace

// Each piece between dots accepts leading blanks and a sign and stops at the first non-digit. A
// piece with no digits, or one outside the int range, gives 0. An empty inner piece gives 0, a
// trailing empty piece is dropped, and "." alone yields one 0.
TEST (VersionChecker, ParseVersionStringReadsEachPieceLikeTheStandardConversion)
{
    struct Case
    {
        std::string text;
        std::vector<int> expected;
    };

    const Case cases[] = {
        { "1.2.6.4", { 1, 2, 6, 4 } },
        { "1..2", { 1, 0, 2 } },
        { "1.2.", { 1, 2 } },
        { "", {} },
        { ".", { 0 } },
        { "1.2.6.4b", { 1, 2, 6, 4 } },
        { "1.x.7", { 1, 0, 7 } },
        { " +3.-1. 7", { 3, -1, 7 } },
        { "99999999999.2", { 0, 2 } },
        { "2147483647.-2147483648", { 2147483647, -2147483648 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VersionChecker::parseVersionString (c.text), c.expected) << '"' << c.text << '"';
}

TEST_F (VersionCheckerTest, UpdateIsAvailableOnlyForANewerVersionWithASafeAddress)
{
    struct Case
    {
        std::string latest;
        std::string url;
        bool expected;
    };

    const std::string url = "https://example.com/vek/download?os=linux&v=2";
    const Case cases[] = {
        { "1.2.6.5", url, true },
        { "1.2.7", url, true },
        { "1.3", url, true },
        { "1.10", url, true },
        { "2", url, true },
        { "1.2.6.4", url, false },
        { "1.2.6.4.0", url, false },
        { "1.2.6", url, false },
        { "1.2.6.3.9", url, false },
        { "1.2.6.4b", url, false },
        { "1.x.7", url, false },
        { "", url, false },
        { "2.0", "", false },
        { "2.0", "http://example.com/vek", false },
        { "2.0", "https://example.com/$(reboot)", false },
        { "2.0", "https://example.com/a b", false },
        { "2.0", "javascript:alert(1)", false },
    };

    for (const auto& c : cases)
    {
        vektest::writeUpdateCache (vektest::releaseInfo (c.latest, c.url));
        EXPECT_EQ (VersionChecker::isUpdateAvailable(), c.expected) << c.latest << " " << c.url;
    }

    vektest::updateCacheFile().deleteFile();
    EXPECT_FALSE (VersionChecker::isUpdateAvailable());
}

TEST (VersionChecker, ParseCacheJsonReadsTheServerResponseAndSurvivesHostileText)
{
    const auto written = VersionChecker::buildCacheText (vektest::releaseInfo ("1.3"), juce::Time::getCurrentTime());
    const auto info = VersionChecker::parseCacheJson (written.toStdString());
    EXPECT_EQ (info.latest_version, "1.3");
    EXPECT_EQ (info.download_url, "https://example.com/vek/download");
    EXPECT_EQ (info.checksum, "abc123");
    EXPECT_EQ (info.platform, "linux");
    EXPECT_EQ (info.release_date, "2024-05-01");
    EXPECT_EQ (info.release_notes, "Faster voices.");

    // A numeric latest_version is read as its text, and fields the response lacks come back empty.
    const auto numbers = VersionChecker::parseCacheJson (R"({"server_response": {"latest_version": 1.5}})");
    EXPECT_EQ (numbers.latest_version, "1.5");
    EXPECT_TRUE (numbers.download_url.empty());

    // Each text must give an empty latest_version without crashing, including 200000 nested
    // brackets and an unclosed run of 100000 braces.
    const std::string hostile[] = {
        "",
        "not json",
        "[1, 2]",
        R"({"server_response": 5})",
        R"({"server_response": "text"})",
        R"({"server_response": {"latest_version": "2.0")",
        std::string (200000, '[') + std::string (200000, ']'),
        R"({"server_response": )" + std::string (100000, '{'),
    };

    for (const auto& text : hostile)
        EXPECT_TRUE (VersionChecker::parseCacheJson (text).latest_version.empty()) << text.substr (0, 40);
}

// A check is not due only when the record holds a readable stamp under seven days old, and a
// future stamp counts as fresh. Anything unreadable, an empty or non-time stamp, or an old stamp
// with an offset makes a check due.
TEST_F (VersionCheckerTest, CheckIsDueWithoutAReadableRecordOrAfterSevenDays)
{
    struct Case
    {
        const char* name;
        std::string cacheText; // empty: no cache file
        bool expected;
    };

    const auto withStamp = [] (const juce::String& stamp)
    { return R"({"server_response": {}, "last_check_timestamp": ")" + stamp.toStdString() + "\"}"; };

    const Case cases[] = {
        { "no cache", "", true },
        { "checked just now", withStamp (juce::Time::getCurrentTime().toISO8601 (true)), false },
        { "six days ago", withStamp (vektest::daysAgo (6).toISO8601 (true)), false },
        { "eight days ago", withStamp (vektest::daysAgo (8).toISO8601 (true)), true },
        { "a stamp in the future",
          withStamp ((juce::Time::getCurrentTime() + juce::RelativeTime::days (30)).toISO8601 (true)),
          false },
        { "a stamp that is not a time", withStamp ("yesterday"), true },
        { "an empty stamp", withStamp (""), true },
        { "no stamp", R"({"server_response": {}})", true },
        { "not an object", "[]", true },
        { "not JSON", "garbage", true },
        { "an old stamp with an offset", withStamp ("2020-01-01T10:00:00.000+02:00"), true },
    };

    for (const auto& c : cases)
    {
        vektest::updateCacheFile().deleteFile();

        if (!c.cacheText.empty())
        {
            ASSERT_TRUE (VersionStorage::saveVersionData (juce::String (c.cacheText)));
        }

        EXPECT_EQ (VersionChecker::isCheckDue(), c.expected) << c.name;
    }

    // A folder in place of the cache file counts as no cache.
    vektest::updateCacheFile().deleteFile();
    // A directory at the cache path reads as no data and makes a check due; removing it needs
    // deleteRecursively.
    ASSERT_TRUE (vektest::updateCacheFile().createDirectory());
    EXPECT_TRUE (VersionChecker::isCheckDue());
    EXPECT_TRUE (VersionStorage::loadVersionData().empty());
    vektest::updateCacheFile().deleteRecursively();
}

// Saving turns each bare LF into CR LF and leaves existing CR LF pairs untouched, so the sample
// comes back with exactly three CR LF pairs.
TEST_F (VersionCheckerTest, CacheLivesInTheApplicationDataFolderAndIsWrittenWithCrLf)
{
    const auto file = vektest::updateCacheFile();
    EXPECT_EQ (file.getFileName(), ".version");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "VEK");
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
    EXPECT_TRUE (file.isAChildOf (juce::File (vektest::temporaryHome())));

    EXPECT_TRUE (VersionStorage::loadVersionData().empty());

    ASSERT_TRUE (VersionStorage::saveVersionData ("{\n  \"a\": 1\r\n}\n"));
    EXPECT_EQ (VersionStorage::loadVersionData(), "{\r\n  \"a\": 1\r\n}\r\n");

    // The old content is replaced whole and no temporary file is left beside it.
    ASSERT_TRUE (VersionStorage::saveVersionData ("{}"));
    EXPECT_EQ (VersionStorage::loadVersionData(), "{}");
    // After two saves the folder holds one file, the record itself.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

// The stamp must be ISO 8601 with milliseconds and either Z or a ±hh:mm offset, and it must
// convert back to the given time within 1 ms.
TEST (VersionChecker, CacheTextHasTheProductFirstAndALocalTimeStamp)
{
    const auto time = juce::Time::getCurrentTime();
    const auto text = VersionChecker::buildCacheText (vektest::releaseInfo ("1.3"), time);

    const auto root = juce::JSON::parse (text);
    ASSERT_TRUE (root.isObject());

    const auto& rootProperties = root.getDynamicObject()->getProperties();
    ASSERT_EQ (rootProperties.size(), 2);
    EXPECT_EQ (rootProperties.getName (0).toString(), "server_response");
    EXPECT_EQ (rootProperties.getName (1).toString(), "last_check_timestamp");

    const auto& response = rootProperties.getValueAt (0).getDynamicObject()->getProperties();
    const char* keys[] = { "product",  "latest_version", "download_url", "checksum",
                           "platform", "release_date",   "release_notes" };
    ASSERT_EQ (response.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (response.getName (i).toString(), keys[i]);
    EXPECT_EQ (response["product"].toString(), "vek");

    const auto stamp = rootProperties.getValueAt (1).toString();
    const std::regex format (R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}))");
    EXPECT_TRUE (std::regex_match (stamp.toStdString(), format)) << stamp;
    EXPECT_NEAR ((double) juce::Time::fromISO8601 (stamp).toMilliseconds(), (double) time.toMilliseconds(), 1.0);

    // One member per line, nested levels indented by two more spaces.
    EXPECT_TRUE (text.contains ("\n    \"product\": \"vek\""));
    EXPECT_TRUE (text.contains ("\n  \"last_check_timestamp\": "));
}

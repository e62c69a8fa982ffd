#include "LoopbackHttpServer.h"
#include "VersionTestSupport.h"

#include "services/version/UpdateCheckOwner.h"
#include "services/version/VersionChecker.h"
#include "services/version/VersionStorage.h"

#include <gtest/gtest.h>

#include <filesystem>

using vektest::LoopbackHttpServer;
using version::UpdateCheckOwner;
using version::VersionChecker;

namespace
{
// Upper bound for waitUntilIdle; a check should end long before this, so reaching it means a check
// hung.
constexpr int checkTimeoutMs = 10000;

// A complete release newer than the running 1.2.6.4. The notes hold a JSON-escaped line break that
// the cache must keep inside the string, and "extra" is a member the cache must drop.
const std::string goodAnswer = R"({"latest_version": "1.3.0.0", "download_url": "https://example.com/vek-1.3.deb",
                                  "checksum": "c0ffee", "platform": "linux", "release_date": "2024-06-01",
                                  "release_notes": "Line one.\nLine two.", "extra": [1, 2]})";

// Counts the process's threads as the entries of /proc/self/task, one entry per thread, which ties
// the test to Linux. With the error_code overload a missing directory does not throw; the loop
// then sees no entries and the result is 0.
int threadsInProcess()
{
    int count = 0;
    std::error_code error;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
        ++count;
    return count;
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { vektest::updateCacheFile().deleteFile(); }
    void TearDown() override { vektest::updateCacheFile().deleteFile(); }

    // Runs checkVersionIfNeeded against the server with the process's owner held, and waits for
    // the check (if one started) to end.
    static void checkAndWait (const LoopbackHttpServer& server)
    {
        // The owner must be held before the call, because with no owner checkVersionIfNeeded
        // starts nothing. Waiting before the owner leaves scope lets the check finish rather than
        // be cancelled by the release.
        const auto owner = UpdateCheckOwner::acquire();
        VersionChecker::checkVersionIfNeeded (server.baseAddress());
        ASSERT_TRUE (owner->waitUntilIdle (checkTimeoutMs));
    }
};
} // namespace

// With no cache a check is due. The test expects one GET for the service path with a JSON Accept
// header and a User-Agent naming the running version, then a cache holding the release with
// product first.
TEST_F (UpdateCheckTest, NoCacheStartsOneRequestAndWritesTheCache)
{
    LoopbackHttpServer server ([] (const juce::String&) { return LoopbackHttpServer::json (goodAnswer); });
    ASSERT_TRUE (server.isListening());

    checkAndWait (server);

    ASSERT_EQ (server.requestCount(), 1);
    const auto request = server.requests()[0];
    EXPECT_TRUE (request.startsWith ("GET /api/versions/vek?channel=stable&os=linux HTTP/1.1\r\n")) << request;
    EXPECT_TRUE (request.contains ("\r\nAccept: application/json\r\n")) << request;
    EXPECT_TRUE (request.contains ("\r\nUser-Agent: VEK/1.2.6.4\r\n")) << request;

    const auto text = juce::String (version::VersionStorage::loadVersionData());
    EXPECT_TRUE (text.contains ("\r\n"));
    // Removing every CR LF must leave no bare LF, so every line break in the file is CR LF, while
    // the break inside release_notes stays escaped.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto root = juce::JSON::parse (text);
    ASSERT_TRUE (root.isObject()) << text;
    const auto response = root["server_response"];
    ASSERT_TRUE (response.isObject());
    EXPECT_EQ (response.getDynamicObject()->getProperties().getName (0).toString(), "product");
    EXPECT_EQ (response["product"].toString(), "vek");
    EXPECT_EQ (response["latest_version"].toString(), "1.3.0.0");
    EXPECT_EQ (response["release_notes"].toString(), "Line one.\nLine two.");
    EXPECT_FALSE (response.hasProperty ("extra"));
    EXPECT_TRUE (root["last_check_timestamp"].toString().isNotEmpty());

    EXPECT_TRUE (VersionChecker::isUpdateAvailable());

    // The fresh record suppresses the next check.
    checkAndWait (server);
    EXPECT_EQ (server.requestCount(), 1);
}

TEST_F (UpdateCheckTest, ACheckStartsOnlyWhenTheLastOneIsMoreThanAWeekOld)
{
    struct Case
    {
        double ageInDays;
        int expectedRequests;
    };

    for (const auto& c : { Case { 6.0, 0 }, Case { 8.0, 1 } })
    {
        vektest::writeUpdateCache (vektest::releaseInfo ("1.2.6.5"), vektest::daysAgo (c.ageInDays));
        LoopbackHttpServer server ([] (const juce::String&) { return LoopbackHttpServer::json (goodAnswer); });

        checkAndWait (server);

        EXPECT_EQ (server.requestCount(), c.expectedRequests) << c.ageInDays << " days";
        const auto cached = VersionChecker::parseCacheJson (version::VersionStorage::loadVersionData());
        EXPECT_EQ (cached.latest_version, c.expectedRequests == 0 ? "1.2.6.5" : "1.3.0.0");
    }
}

// Every answer arrives (one request) but yields no usable release, so the ten-day-old cache must
// stay byte for byte. The cases are missing or empty fields, a release wrapped in server_response
// or an array, a non-https or shell-character URL, an HTTP 500 page, 60000 open brackets, and a
// body of over 70000 bytes, past the 64 KiB its name states.
TEST_F (UpdateCheckTest, AnAnswerThatIsNoUsableReleaseLeavesTheCacheAsItWas)
{
    const std::vector<std::pair<const char*, LoopbackHttpServer::Response>> answers = {
        { "no download_url", LoopbackHttpServer::json (R"({"latest_version": "9.0"})") },
        { "empty download_url", LoopbackHttpServer::json (R"({"latest_version": "9.0", "download_url": ""})") },
        { "no latest_version", LoopbackHttpServer::json (R"({"download_url": "https://example.com/x"})") },
        { "release nested", LoopbackHttpServer::json (R"({"server_response": )" + goodAnswer + "}") },
        { "unsafe download_url",
          LoopbackHttpServer::json (R"({"latest_version": "9.0", "download_url": "https://x.com/`id`"})") },
        { "plain http download_url",
          LoopbackHttpServer::json (R"({"latest_version": "9.0", "download_url": "http://example.com/x"})") },
        { "error page", { 500, "Content-Type: text/html\r\n", "<html>Internal error</html>", 0 } },
        { "array", LoopbackHttpServer::json ("[" + goodAnswer + "]") },
        { "deeply nested", LoopbackHttpServer::json (std::string (60000, '[')) },
        { "body over 64 KiB",
          LoopbackHttpServer::json (R"({"latest_version": "9.0", "download_url": "https://example.com/x", "pad": ")"
                                    + std::string (70000, 'x') + "\"}") },
    };

    for (const auto& [name, answer] : answers)
    {
        vektest::writeUpdateCache (vektest::releaseInfo ("1.2.6.5"), vektest::daysAgo (10));
        const auto before = vektest::updateCacheFile().loadFileAsString();

        LoopbackHttpServer server ([response = answer] (const juce::String&) { return response; });
        checkAndWait (server);

        EXPECT_EQ (server.requestCount(), 1) << name;
        EXPECT_EQ (vektest::updateCacheFile().loadFileAsString(), before) << name;
    }

    // Without any previous cache, nothing is created.
    vektest::updateCacheFile().deleteFile();
    LoopbackHttpServer server ([] (const juce::String&)
                               { return LoopbackHttpServer::json (R"({"latest_version": "9"})"); });
    checkAndWait (server);
    EXPECT_EQ (server.requestCount(), 1);
    // An answer without download_url leaves no file behind, so the next check is still due.
    EXPECT_FALSE (vektest::updateCacheFile().exists());
}

// The responder answers 302 with a per-case Location, except for GET /moved, which gets the
// release. A followed redirect shows as two requests and a written cache; a refused one stops at
// one request with no cache.
TEST_F (UpdateCheckTest, RedirectsAreFollowedOnlyWhereTheyMayGo)
{
    struct Case
    {
        const char* name;
        std::function<juce::String (const LoopbackHttpServer&)> location;
        int expectedRequests;
        bool expectCache;
    };

    // The loop case points back at the request path each time. Six requests means the first one
    // plus five followed redirects, after which the client gives up without a cache.
    const Case cases[] = {
        { "path on the same server", [] (const auto&) { return juce::String ("/moved"); }, 2, true },
        { "absolute loopback address", [] (const auto& s) { return s.baseAddress() + "/moved"; }, 2, true },
        { "plain http elsewhere", [] (const auto&) { return juce::String ("http://192.0.2.1/moved"); }, 1, false },
        { "another scheme", [] (const auto&) { return juce::String ("file:///etc/passwd"); }, 1, false },
        { "redirect loop",
          [] (const auto&) { return juce::String ("/api/versions/vek?channel=stable&os=linux"); },
          6,
          false },
    };

    for (const auto& c : cases)
    {
        vektest::updateCacheFile().deleteFile();
        // Declared before the server but assigned after it, because one case needs
        // server.baseAddress(). The responder captures it by reference and only calls it when a
        // request arrives, after the assignment.
        std::function<juce::String()> location;

        LoopbackHttpServer server (
            [&location] (const juce::String& head)
            {
                if (head.startsWith ("GET /moved "))
                    return LoopbackHttpServer::json (goodAnswer);

                return LoopbackHttpServer::Response { 302, "Location: " + location() + "\r\n", "", 0 };
            });
        location = [&] { return c.location (server); };

        checkAndWait (server);

        EXPECT_EQ (server.requestCount(), c.expectedRequests) << c.name;
        EXPECT_EQ (vektest::updateCacheFile().existsAsFile(), c.expectCache) << c.name;
    }
}

// Even with an owner, a refused address or the empty default must not start a check. Without any
// owner, even a permitted address must not reach the server within 300 ms.
TEST_F (UpdateCheckTest, NoRequestWithoutAPermittedAddressOrAnOwner)
{
    LoopbackHttpServer server ([] (const juce::String&) { return LoopbackHttpServer::json (goodAnswer); });

    {
        const auto owner = UpdateCheckOwner::acquire();

        for (const auto* address : { "", "http://example.com", "ftp://127.0.0.1", "http://user@127.0.0.1" })
        {
            VersionChecker::checkVersionIfNeeded (address);
            EXPECT_FALSE (owner->isCheckRunning()) << address;
        }

        // This build's own default is empty, so the plain call asks nobody.
        EXPECT_TRUE (VersionChecker::defaultServiceAddress().isEmpty());
        VersionChecker::checkVersionIfNeeded();
        EXPECT_FALSE (owner->isCheckRunning());
    }

    // With no plug-in instance holding the owner, no thread is ever started.
    ASSERT_EQ (UpdateCheckOwner::current(), nullptr);
    // The owner from the block above is gone, so this call finds no owner to run under.
    VersionChecker::checkVersionIfNeeded (server.baseAddress());
    EXPECT_FALSE (server.waitForRequests (1, 300));
    EXPECT_EQ (server.requestCount(), 0);
}

// Both acquires return the same owner. The 300 ms answer delay keeps the first check running while
// the other three calls arrive, so just one request is made.
TEST_F (UpdateCheckTest, OneCheckAtATimeWhileSeveralInstancesStart)
{
    LoopbackHttpServer server (
        [] (const juce::String&) {
            return LoopbackHttpServer::Response { 200, {}, goodAnswer, 300 };
        });

    const auto first = UpdateCheckOwner::acquire();
    const auto second = UpdateCheckOwner::acquire();
    EXPECT_EQ (first, second);

    for (int instance = 0; instance < 4; ++instance)
        VersionChecker::checkVersionIfNeeded (server.baseAddress());

    ASSERT_TRUE (first->waitUntilIdle (checkTimeoutMs));
    EXPECT_EQ (server.requestCount(), 1);
    EXPECT_TRUE (vektest::updateCacheFile().existsAsFile());
}

TEST_F (UpdateCheckTest, ReleasingTheOwnerStopsARunningCheckAtOnceAndLeavesNoThread)
{
    // The server holds every answer back far longer than the test may take.
    LoopbackHttpServer server (
        [] (const juce::String&) {
            return LoopbackHttpServer::Response { 200, {}, goodAnswer, 60000 };
        });
    const auto threadsBefore = threadsInProcess();

    for (int round = 0; round < 40; ++round)
    {
        auto owner = UpdateCheckOwner::acquire();
        VersionChecker::checkVersionIfNeeded (server.baseAddress());
        ASSERT_TRUE (owner->isCheckRunning());

        // Half of the rounds let the request reach the server first, like a host that keeps the
        // instance a moment; the others release at once, like a host scanning the plug-in.
        if (round % 2 == 1)
        {
            // The expected count grows by one per odd round: round 1 waits for 1 request, round 3
            // for 2, round 39 for 20. Since waitForRequests accepts at least that many, an even
            // round whose request also got through only ends the wait sooner.
            ASSERT_TRUE (server.waitForRequests ((round + 1) / 2, 5000));
        }

        const auto started = juce::Time::getMillisecondCounterHiRes();
        // The timing spans the release of the only reference, which must stop the running check
        // before it returns.
        owner.reset();
        const auto stopMs = juce::Time::getMillisecondCounterHiRes() - started;

        // The request notices the cancel within its client's one-second wait step; a stop that waited
        // for the answer (a minute away) or the connection timeout (15 s) would take far longer than
        // this limit, which leaves a loaded machine its time.
        EXPECT_LT (stopMs, 8000.0) << "round " << round;
        EXPECT_EQ (UpdateCheckOwner::current(), nullptr);
    }

    // Equal thread counts after forty rounds mean no check thread outlived its owner. No answer
    // ever arrived, so no cache exists.
    EXPECT_EQ (threadsInProcess(), threadsBefore);
    EXPECT_FALSE (vektest::updateCacheFile().exists());
}

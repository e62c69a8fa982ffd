/*
 * Tests the platform folder watcher through a fixture that makes a uniquely named temporary folder
 * and a watcher whose callback records the file name, the event and whether it ran on the message
 * thread. Reports reach the callback through the message loop, so tests pump that loop with
 * pumpUntil or pumpFor instead of only sleeping. The fixture destroys the watcher before it
 * deletes the folder.
 */
#include "services/platform/FolderWatcher.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace
{
using FileEvent = platform::FolderWatcher::FileEvent;

struct Report
{
    juce::String fileName;
    FileEvent event;
    bool onMessageThread;
};

class FolderWatcherTest : public ::testing::Test
{
protected:
    FolderWatcherTest()
    {
        folder.createDirectory();
        watcher = platform::createFolderWatcher (
            [this] (const juce::File& file, FileEvent event) {
                // The callback captures this and appends to reports, so it must not run once the
                // fixture is gone.
                reports.push_back ({ file.getFileName(), event, juce::MessageManager::existsAndIsCurrentThread() });
            });
    }

    ~FolderWatcherTest() override
    {
        // Reset explicitly, because members are destroyed in reverse order and reports would go
        // before the watcher whose callback writes to it.
        watcher.reset();
        folder.deleteRecursively();
    }

    void writeInPlace (const juce::String& fileName, const std::string& text)
    {
        // Truncating an open stream rewrites the file under its own name instead of replacing it
        // with a new file.
        std::ofstream stream (folder.getChildFile (fileName).getFullPathName().toStdString(), std::ios::trunc);
        stream << text;
    }

    bool hasReport (const juce::String& fileName, FileEvent event) const
    {
        return std::any_of (reports.begin(),
                            reports.end(),
                            [&] (const Report& report)
                            { return report.fileName == fileName && report.event == event; });
    }

    template <typename Condition>
    static bool pumpUntil (Condition done, int timeoutMs = 5000)
    {
        // Each pass runs the dispatch loop for 10 ms so queued callbacks are delivered, and false
        // comes back if the condition still fails after the timeout.
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    static void pumpFor (int milliseconds)
    {
        // A condition that never holds makes pumpUntil a fixed wait that still delivers messages.
        pumpUntil ([] { return false; }, milliseconds);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vek-watcher-test-" + juce::Uuid().toString(), "", false);
    std::unique_ptr<platform::FolderWatcher> watcher;
    std::vector<Report> reports;
};
} // namespace

TEST_F (FolderWatcherTest, ReportsWhatHappensToFilesOnTheMessageThread)
{
    ASSERT_TRUE (watcher->watch (folder));
    EXPECT_TRUE (watcher->isWatching());

    writeInPlace ("Theme.xml", "<Theme name=\"A\"/>");
    // Writing a new file must report both created and modified.
    ASSERT_TRUE (pumpUntil ([this] { return hasReport ("Theme.xml", FileEvent::modified); }));
    EXPECT_TRUE (hasReport ("Theme.xml", FileEvent::created));

    writeInPlace ("Theme.xml", "<Theme name=\"B\"/>");
    // A second write in place must add a second modified report.
    ASSERT_TRUE (pumpUntil (
        [this]
        {
            return std::count_if (
                       reports.begin(), reports.end(), [] (const Report& r) { return r.event == FileEvent::modified; })
                   == 2;
        }));

    ASSERT_TRUE (folder.getChildFile ("Theme.xml").moveFileTo (folder.getChildFile ("Renamed.xml")));
    ASSERT_TRUE (folder.getChildFile ("Renamed.xml").deleteFile());
    ASSERT_TRUE (pumpUntil ([this] { return hasReport ("Renamed.xml", FileEvent::deleted); }));
    // A rename reports moved under both the old name and the new one.
    EXPECT_TRUE (hasReport ("Theme.xml", FileEvent::moved));
    EXPECT_TRUE (hasReport ("Renamed.xml", FileEvent::moved));

    ASSERT_TRUE (folder.getChildFile ("Sub").createDirectory());
    pumpFor (100);
    // Creating a subfolder reports nothing, and every callback so far ran on the message thread.
    EXPECT_FALSE (std::any_of (reports.begin(), reports.end(), [] (const Report& r) { return r.fileName == "Sub"; }));
    EXPECT_TRUE (std::all_of (reports.begin(), reports.end(), [] (const Report& r) { return r.onMessageThread; }));
}

TEST_F (FolderWatcherTest, AMissingFolderCannotBeWatched)
{
    // A missing folder and an empty File both fail to start watching.
    EXPECT_FALSE (watcher->watch (folder.getChildFile ("Missing")));
    EXPECT_FALSE (watcher->isWatching());
    EXPECT_FALSE (watcher->watch (juce::File()));
}

TEST_F (FolderWatcherTest, NothingIsReportedAfterStopOrDestruction)
{
    ASSERT_TRUE (watcher->watch (folder));
    writeInPlace ("Theme.xml", "x");
    juce::Thread::sleep (50); // let the event reach the message queue before stopping
    watcher->stop();
    EXPECT_FALSE (watcher->isWatching());
    pumpFor (100);
    // Events queued before stop are dropped, not delivered afterwards.
    EXPECT_TRUE (reports.empty());

    ASSERT_TRUE (watcher->watch (folder));
    writeInPlace ("Theme.xml", "y");
    juce::Thread::sleep (50);
    // Destroying the watcher drops queued events just as stop does.
    watcher.reset();
    pumpFor (100);
    EXPECT_TRUE (reports.empty());
}

TEST_F (FolderWatcherTest, WatchingEndsWhenTheFolderGoesAway)
{
    ASSERT_TRUE (watcher->watch (folder));
    ASSERT_TRUE (folder.deleteRecursively());
    // Deleting the watched folder ends watching on its own, and watching can start again on a
    // recreated folder.
    EXPECT_TRUE (pumpUntil ([this] { return !watcher->isWatching(); }));

    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (watcher->watch (folder));
    writeInPlace ("Again.xml", "z");
    EXPECT_TRUE (pumpUntil ([this] { return hasReport ("Again.xml", FileEvent::modified); }));
}

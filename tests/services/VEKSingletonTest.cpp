/*
 * Exercises the process-wide services object through its static get, getInstanceWithoutCreating
 * and deleteInstance calls, against a real shared folder on disk. The tests share that folder and
 * the live object, so later tests rely on what earlier ones leave behind. The first test wipes the
 * folder, so the object's first build must write the settings file, the Logs files and the
 * FilterBanks example. Settings are read only when the object is built, so a test that needs a
 * file change to show deletes the object first. Other tests cover concurrent first use, recovery
 * from an unreadable settings file, look-and-feel cleanup and where loading messages are logged.
 */
#include "services/VEKSingleton.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/platform/PlatformFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Starts from an empty shared folder with no services object alive.
void startFromEmptyHome()
{
    // The object is deleted before the folder so the next get() must rebuild from nothing; a
    // failing ASSERT here returns only from this helper, not from the calling test.
    VEKSingleton::deleteInstance();
    ASSERT_EQ (VEKSingleton::getInstanceWithoutCreating(), nullptr);
    ASSERT_TRUE (platform::sharedVekFolder().deleteRecursively());
    ASSERT_FALSE (platform::sharedVekFolder().exists());
}

juce::String loadingLogText()
{
    // Reads the loading log from the Logs folder on disk at each call, so it shows whatever has
    // been written so far.
    return VEKSingleton::getLogsFolder().getChildFile ("LoadingLog.txt").loadFileAsString();
}

int countOccurrences (const juce::String& text, const juce::String& part)
{
    int count = 0;
    // Each search resumes one character after the previous hit, so overlapping matches count too:
    // "aa" in "aaa" is found at 0 and at 1, giving 2.
    for (auto i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
        ++count;
    return count;
}
} // namespace

TEST (VEKSingleton, FirstStartInAnEmptyHomeCreatesSettingsLogsAndFilterBanks)
{
    startFromEmptyHome();

    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    // A second get() must hand back the same pointer rather than build another object.
    EXPECT_EQ (VEKSingleton::get(), services);

    const auto vek = platform::sharedVekFolder();
    const auto settings = vek.getChildFile ("conf.etti");
    ASSERT_TRUE (settings.existsAsFile());
    const auto root = juce::XmlDocument::parse (settings);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 27);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "Version");
    EXPECT_EQ (root->getChildElement (26)->getTagName(), "Dont_Show_MPE_Popup");
    // After every CRLF is removed no LF may remain, so any line break in the settings file is
    // written as CRLF.
    EXPECT_FALSE (settings.loadFileAsString().replace ("\r\n", "").containsChar ('\n'));

    EXPECT_TRUE (vek.getChildFile ("Logs").getChildFile ("LoadingLog.txt").existsAsFile());
    EXPECT_TRUE (vek.getChildFile ("Logs").getChildFile ("genLog.txt").existsAsFile());
    EXPECT_TRUE (vek.getChildFile ("FilterBanks").getChildFile ("_example_custom_filters.json").existsAsFile());

    const auto log = loadingLogText();
    EXPECT_TRUE (log.contains ("Created FilterBanks directory: " + vek.getChildFile ("FilterBanks").getFullPathName()));
    EXPECT_TRUE (log.contains ("Created example filter bank: _example_custom_filters.json"));
    EXPECT_TRUE (log.contains ("XpanderFilterBank initialized with 16 total modes"));

    ASSERT_NE (services->xpanderFilterBank, nullptr);
    // The log reports 16 modes while the bank lists 17 names, because getAllModeNames appends a
    // final Dummy entry after the modes.
    EXPECT_EQ (services->xpanderFilterBank->getAllModeNames().size(), 17);
    EXPECT_EQ (services->config.chaosGraphPresetQuality, 4);
    // A freshly built object holds no default look-and-feel.
    EXPECT_EQ (services->defaultLookAndFeel, nullptr);
}

TEST (VEKSingleton, IsRebuiltAfterDeletionAndOnlyThenSeesFileChanges)
{
    auto* first = VEKSingleton::get();
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->config.mpeMode);

    auto& config = first->config;
    config.mpeMode = true;
    // mpeMode=true is saved to disk and then reset in memory; get() still returns the same object,
    // so it keeps seeing false until the object is rebuilt.
    ASSERT_TRUE (config.SaveCurrentConfig());
    config.mpeMode = false;
    EXPECT_FALSE (VEKSingleton::get()->config.mpeMode) << "the file is read only when the object is built";

    VEKSingleton::deleteInstance();
    EXPECT_EQ (VEKSingleton::getInstanceWithoutCreating(), nullptr);

    auto* second = VEKSingleton::get();
    ASSERT_NE (second, nullptr);
    // The rebuilt object reads the file saved above, so mpeMode comes back true.
    EXPECT_TRUE (second->config.mpeMode);
    EXPECT_NE (second->xpanderFilterBank, nullptr);

    // Puts mpeMode=false back on disk so later tests start from the default again.
    second->config.mpeMode = false;
    EXPECT_TRUE (second->config.SaveCurrentConfig());
}

TEST (VEKSingleton, DeletingTheObjectDirectlyClearsTheHolder)
{
    // Deleting through the raw pointer must also clear the stored instance, so
    // getInstanceWithoutCreating gives null and the next get() builds a new object.
    delete VEKSingleton::get();
    EXPECT_EQ (VEKSingleton::getInstanceWithoutCreating(), nullptr);
    EXPECT_NE (VEKSingleton::get(), nullptr);
}

TEST (VEKSingleton, ConcurrentFirstUseCreatesExactlyOneObject)
{
    juce::Desktop::getInstance();
    startFromEmptyHome();

    constexpr int numThreads = 8;
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    std::vector<VEKSingleton*> seen (numThreads, nullptr);
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back (
            [&, i]
            {
                // Each thread counts itself ready and then spins until go is set, so all eight
                // get() calls start as close together as possible.
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                seen[(size_t) i] = VEKSingleton::get();
            });

    // The main thread waits until all eight threads are spinning before it releases them.
    while (ready.load() < numThreads)
        std::this_thread::yield();
    go = true;

    for (auto& thread : threads)
        thread.join();

    // One distinct pointer across eight threads means every thread got the same object, and a
    // single initialisation line in the freshly wiped log shows the filter bank was built only
    // once.
    const std::set<VEKSingleton*> distinct (seen.begin(), seen.end());
    ASSERT_EQ (distinct.size(), 1u);
    EXPECT_NE (*distinct.begin(), nullptr);
    EXPECT_EQ (*distinct.begin(), VEKSingleton::get());
    EXPECT_EQ (countOccurrences (loadingLogText(), "XpanderFilterBank initialized with"), 1);
}

TEST (VEKSingleton, UnreadableSettingsAreBackedUpAndTheReplacementLogged)
{
    // Deleting the object first makes the next get() read the broken file written below.
    VEKSingleton::deleteInstance();
    const auto settings = platform::sharedVekFolder().getChildFile ("conf.etti");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settings.replaceWithText ("<Config><Oops"));

    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    // The unparseable text is kept unchanged in conf.etti.bak, while conf.etti is rewritten as XML
    // that parses.
    EXPECT_EQ (settings.getSiblingFile ("conf.etti.bak").loadFileAsString(), "<Config><Oops");
    EXPECT_NE (juce::XmlDocument::parse (settings), nullptr);
    EXPECT_TRUE (loadingLogText().contains ("Settings file could not be read; kept it as conf.etti.bak"));
}

TEST (VEKSingleton, CleanupDeletesTheLookAndFeelsThatAreSetAndCanRepeat)
{
    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);

    // A first cleanup releases anything already held, so the three objects created below are the
    // only look-and-feels set.
    services->cleanupLookAndFeels();
    services->defaultLookAndFeel = new DefaultLookAndFeel();
    services->pim2LookAndFeel = new PIM2LookAndFeel();
    services->settingsLookAndFeel = new SettingsLookAndFeel();

    // Cleanup deletes each pointer that is set and nulls it; the third call finds every pointer
    // already null and must leave them so, lfoLookAndFeel included.
    services->cleanupLookAndFeels();
    EXPECT_EQ (services->defaultLookAndFeel, nullptr);
    EXPECT_EQ (services->pim2LookAndFeel, nullptr);
    EXPECT_EQ (services->settingsLookAndFeel, nullptr);

    services->cleanupLookAndFeels();
    EXPECT_EQ (services->lfoLookAndFeel, nullptr);

    // Whatever the object still holds when it goes is deleted with it (the leak detector would tell).
    services->vcaLookAndFeel = new VCALookAndFeel();
    // The vcaLookAndFeel that is still set must be deleted along with the object.
    VEKSingleton::deleteInstance();
}

TEST (VEKSingleton, LoadingMessagesFallBackToTheGeneralLog)
{
    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    const auto general = VEKSingleton::getLogsFolder().getChildFile ("genLog.txt");

    // With the loading log moved out of the object, logLoadingMessage falls back to genLog.txt;
    // once it is moved back, messages go to LoadingLog.txt and no longer reach the general log.
    auto loading = std::move (services->loadingLog);
    services->logLoadingMessage ("routed to the general log");
    EXPECT_TRUE (general.loadFileAsString().contains ("routed to the general log"));

    services->loadingLog = std::move (loading);
    services->logLoadingMessage ("routed to the loading log");
    EXPECT_TRUE (loadingLogText().contains ("routed to the loading log"));
    EXPECT_FALSE (general.loadFileAsString().contains ("routed to the loading log"));
}

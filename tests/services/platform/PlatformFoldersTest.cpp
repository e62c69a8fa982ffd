/*
 * Checks the folders and login name the platform helpers report, with the home folder a temporary
 * one, so the shared folder must lie inside it.
 */
#include "services/platform/PlatformFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (PlatformFolders, SharedFolderLivesUnderTheTemporaryHome)
{
    const juce::File home (vektest::temporaryHome());
    const auto folder = platform::sharedVekFolder();

    EXPECT_TRUE (folder.isAChildOf (home)) << folder.getFullPathName();
    EXPECT_EQ (folder.getFileName(), "VEK");
    // The shared folder is named VEK and sits in a folder named dorvane.
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "dorvane");
    EXPECT_TRUE (platform::userApplicationDataFolder().isAChildOf (home));
}

TEST (PlatformFolders, LoginNameIsKnown)
{
    EXPECT_TRUE (platform::loginName().isNotEmpty());
}

/*
 * Checks which addresses pass as safe to open, that openInWebBrowser refuses the unsafe ones, and
 * that launchDetached passes its arguments straight to the program, so a file name full of shell
 * syntax is created as it stands.
 */
#include "services/platform/WebBrowser.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (WebBrowser, OnlyPlainHttpsAddressesAreSafeToOpen)
{
    struct Case
    {
        juce::String address;
        bool expected;
    };

    // The scheme may be any case, and a host must follow it. Query, fragment and percent escapes
    // pass. Other schemes, a missing host, whitespace, quotes, backslash, backtick, dollar signs,
    // control characters, the two characters built from numbers and a leading space are all
    // refused. The same characters pass once escaped with percent signs, and fail when written
    // out.
    const Case cases[] = {
        { "https://example.com/vek/VEK-1.3.deb", true },
        { "HTTPS://example.com", true },
        { "https://example.com/download?os=linux&channel=stable#top", true },
        { "https://example.com/%24%28id%29", true },
        { "http://example.com/vek", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///path", false },
        { "https://example.com/a b", false },
        { "https://example.com/a\tb", false },
        { "https://example.com/\"; rm -rf ~; \"", false },
        { "https://example.com/'x'", false },
        { "https://example.com/a\\b", false },
        { "https://example.com/`id`", false },
        { "https://example.com/$(id)", false },
        { "https://example.com/$HOME", false },
        { "https://example.com/a\nb", false },
        { "https://example.com/a\x7f", false },
        { juce::String ("https://example.com/a") + juce::String::charToString (0x85), false },
        { juce::String ("https://example.com/a") + juce::String::charToString (0x3000), false },
        { "", false },
        { " https://example.com", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::isSafeWebAddress (c.address), c.expected) << c.address;
}

TEST (WebBrowser, UnsafeAddressesAreNeverHandedOn)
{
    // Each of these fails the safety check, and openInWebBrowser reports false for it.
    EXPECT_FALSE (platform::openInWebBrowser ("https://example.com/$(touch /tmp/vek-pwned)"));
    EXPECT_FALSE (platform::openInWebBrowser ("http://example.com"));
    EXPECT_FALSE (platform::openInWebBrowser (""));
}

TEST (WebBrowser, LaunchDetachedPassesEachArgumentAsItIsWithoutAShell)
{
    const auto folder = juce::File (vektest::temporaryHome()).getChildFile ("launch");
    ASSERT_TRUE (folder.createDirectory());

    // A file name full of shell syntax is created as it is: no shell ever reads it.
    const auto target = folder.getChildFile ("a b;$(echo x)&c");
    // The whole path is one argument; had a shell read it, the spaces, semicolon, dollar sign and
    // ampersand would have split or changed the name.
    ASSERT_TRUE (platform::launchDetached ({ "touch", target.getFullPathName() }));

    // launchDetached does not wait for the program, so the test polls for the file, up to 5000 ms
    // in 10 ms steps.
    for (int waited = 0; waited < 5000 && !target.existsAsFile(); waited += 10)
        juce::Thread::sleep (10);

    EXPECT_TRUE (target.existsAsFile());
    // Exactly one file: a split name would have left other files, or one with a different name.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // An empty argument list has no program to run and is refused.
    EXPECT_FALSE (platform::launchDetached ({}));
}

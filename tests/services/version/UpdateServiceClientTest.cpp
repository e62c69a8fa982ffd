/*
 * Tests UpdateServiceClient's static address rules without any network: which base addresses may
 * be contacted, which redirects may be followed, how a Location resolves, and how the request URL
 * is built.
 */
#include "services/version/UpdateServiceClient.h"

#include <gtest/gtest.h>

using version::UpdateServiceClient;

// Any https host is permitted, with the scheme matched regardless of case. Plain http is permitted
// only to a numeric 127.x.y.z address with each part at most 255. Names such as localhost,
// look-alike hosts, user info, spaces, CR LF, an empty host and a missing scheme are refused.
TEST (UpdateServiceClient, OnlyHttpsOrLoopbackHttpAddressesArePermitted)
{
    struct Case
    {
        const char* address;
        bool expected;
    };

    const Case cases[] = {
        { "https://updates.example.com", true },
        { "HTTPS://updates.example.com:8443/base", true },
        { "http://127.0.0.1:8080", true },
        { "http://127.255.0.9", true },
        { "http://example.com", false },
        { "http://localhost:8080", false },
        { "http://128.0.0.1", false },
        { "http://127.0.0.1.example.com", false },
        { "http://127.0.0.1@example.com", false },
        { "https://user@example.com", false },
        { "http://127.0.0.256", false },
        { "ftp://127.0.0.1", false },
        { "file:///etc/passwd", false },
        { "https://", false },
        { "https://exa mple.com", false },
        { "https://example.com/\r\nX-Injected: 1", false },
        { "", false },
        { "127.0.0.1:80", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateServiceClient::isPermittedAddress (c.address), c.expected) << c.address;
}

// A redirect from https must stay on https. A redirect from loopback http may go to loopback http
// or to https, but never to plain http elsewhere or to an empty target.
TEST (UpdateServiceClient, RedirectsNeverLeaveHttps)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool expected;
    };

    const Case cases[] = {
        { "https://a.example.com/x", "https://b.example.com/y", true },
        { "https://a.example.com/x", "http://a.example.com/y", false },
        { "https://a.example.com/x", "http://127.0.0.1/y", false },
        { "http://127.0.0.1:5/x", "http://127.0.0.1:6/y", true },
        { "http://127.0.0.1:5/x", "https://example.com/y", true },
        { "http://127.0.0.1:5/x", "http://example.com/y", false },
        { "https://a.example.com/x", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateServiceClient::isPermittedRedirect (c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

// A Location starting with / keeps the scheme, host and port and replaces the query; one starting
// with // takes the current scheme. Surrounding spaces are trimmed, and a path without a leading
// slash resolves to an empty string.
TEST (UpdateServiceClient, LocationsResolveAgainstTheAnsweringAddress)
{
    struct Case
    {
        const char* from;
        const char* location;
        const char* expected;
    };

    const Case cases[] = {
        { "https://a.example.com:444/x?y=1", "/moved?z=2", "https://a.example.com:444/moved?z=2" },
        { "https://a.example.com/x", "//b.example.com/y", "https://b.example.com/y" },
        { "https://a.example.com/x", " https://c.example.com/ ", "https://c.example.com/" },
        { "https://a.example.com/x", "relative/path", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateServiceClient::resolveRedirect (c.from, c.location), juce::String (c.expected)) << c.location;
}

// A trailing slash on the base is not doubled.
TEST (UpdateServiceClient, RequestAddressAppendsPathAndQueryAsTheyAre)
{
    EXPECT_EQ (UpdateServiceClient::requestAddress ("https://u.example.com", "stable", "linux"),
               "https://u.example.com/api/versions/vek?channel=stable&os=linux");
    EXPECT_EQ (UpdateServiceClient::requestAddress ("https://u.example.com/", "stable", "linux"),
               "https://u.example.com/api/versions/vek?channel=stable&os=linux");
}

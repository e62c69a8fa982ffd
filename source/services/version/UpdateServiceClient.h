#pragma once

#include "services/version/CheckCancellation.h"

#include <JuceHeader.h>

#include <optional>

namespace version
{
// The one request the update check makes: a GET on the update service that returns the body as
// text. Addresses are held to https; plain http is accepted only for a loopback address (127.x.y.z),
// which never leaves the machine. Redirects are followed here, not by the HTTP client, so that
// each hop obeys the same rule and none leaves https.
class UpdateServiceClient
{
public:
    // True for an https address with a host, or an http address whose host is a loopback IPv4
    // address; never for an address with a user part, whitespace or control characters.
    static bool isPermittedAddress (const juce::String& address);

    // True when a redirect from one permitted address to the other keeps to the rules: the target
    // is permitted, and a request that was made over https stays on https.
    static bool isPermittedRedirect (const juce::String& from, const juce::String& to);

    // The absolute address a Location header points to, seen from the address that answered;
    // empty when it cannot be resolved (relative paths without a leading "/" are not followed).
    static juce::String resolveRedirect (const juce::String& from, const juce::String& location);

    // The request address: the base address, the path "/api/versions/vek", then "?channel=",
    // the channel, "&os=" and the platform, appended as they are.
    static juce::String
    requestAddress (const juce::String& baseAddress, const juce::String& channel, const juce::String& platform);

    // Fetches the address and returns the whole body, or nothing when the address is not
    // permitted, no connection is made, a redirect breaks the rules or there are too many,
    // the body is larger than maximumBodyBytes, or the check was cancelled.
    static std::optional<juce::String> fetch (const juce::String& address, CheckCancellation& cancellation);

    static constexpr int connectionTimeoutMs = 15000;
    static constexpr int maximumRedirects = 5;
    static constexpr int maximumBodyBytes = 64 * 1024;
};
} // namespace version

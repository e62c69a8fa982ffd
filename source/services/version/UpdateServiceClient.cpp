/*
 * Addresses are judged by splitting them by hand into scheme, authority and host. fetch follows
 * redirects itself: each hop opens a fresh stream with the client's own redirects off and attaches
 * it to the cancellation. It then either reads the body up to the size limit, or resolves the
 * Location header and checks the target again. A refused address, failed connection, cancel or
 * excess redirect each end the fetch with nothing.
 */
#include "services/version/UpdateServiceClient.h"

#include "services/version/VersionInfo.h"

namespace version
{
namespace
{
struct AddressParts
{
    juce::String scheme;
    juce::String authority;
    juce::String host;
};

// Anything at or below space, DEL, or any other whitespace rejects the whole address.
bool hasUnsafeCharacters (const juce::String& address)
{
    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7f || juce::CharacterFunctions::isWhitespace (*p))
            return true;

    return false;
}

std::optional<AddressParts> splitAddress (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");

    if (schemeEnd <= 0)
        return std::nullopt;

    const auto rest = address.substring (schemeEnd + 3);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    AddressParts parts;
    parts.scheme = address.substring (0, schemeEnd).toLowerCase();
    parts.authority = authority;
    parts.host = authority.upToFirstOccurrenceOf (":", false, false);
    return parts;
}

bool isLoopbackIPv4 (const juce::String& host)
{
    // Exactly four pieces, the first "127", each of one to three digits no larger than 255. Length
    // is checked before the number is read.
    const auto pieces = juce::StringArray::fromTokens (host, ".", {});

    if (pieces.size() != 4 || pieces[0] != "127")
        return false;

    for (const auto& piece : pieces)
        if (piece.isEmpty() || piece.length() > 3 || !piece.containsOnly ("0123456789") || piece.getIntValue() > 255)
            return false;

    return true;
}

bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

juce::String requestHeaders()
{
    return juce::String ("Accept: application/json\r\n") + "User-Agent: VEK/" + runningVersion + "\r\n";
}

std::optional<juce::String> readWholeBody (juce::WebInputStream& stream, const CheckCancellation& cancellation)
{
    juce::MemoryOutputStream body;
    char buffer[8192];

    while (!cancellation.isCancelled())
    {
        const auto bytesRead = stream.read (buffer, (int) sizeof (buffer));

        // A read of zero or less ends the body, and what was gathered is the answer.
        if (bytesRead <= 0)
            return body.toString();

        // The limit counts kept bytes plus this read: eight full reads fill exactly 65536 bytes,
        // and any further byte discards the whole body rather than cutting it.
        if (body.getDataSize() + (size_t) bytesRead > (size_t) UpdateServiceClient::maximumBodyBytes)
            return std::nullopt;

        body.write (buffer, (size_t) bytesRead);
    }

    return std::nullopt;
}

// Detaches the stream from the cancellation before the stream is destroyed.
struct AttachedStream
{
    // attach refuses an already cancelled check, so attached stays false and the destructor
    // detaches nothing.
    AttachedStream (CheckCancellation& c, juce::WebInputStream& s)
        : cancellation (c)
        , attached (c.attach (s))
    {
    }

    ~AttachedStream()
    {
        if (attached)
            cancellation.detach();
    }

    CheckCancellation& cancellation;
    const bool attached;
};
} // namespace

bool UpdateServiceClient::isPermittedAddress (const juce::String& address)
{
    if (hasUnsafeCharacters (address))
        return false;

    const auto parts = splitAddress (address);

    if (!parts || parts->host.isEmpty() || parts->authority.containsChar ('@'))
        return false;

    if (parts->scheme == "https")
        return true;

    return parts->scheme == "http" && isLoopbackIPv4 (parts->host);
}

bool UpdateServiceClient::isPermittedRedirect (const juce::String& from, const juce::String& to)
{
    if (!isPermittedAddress (from) || !isPermittedAddress (to))
        return false;

    // Both addresses passed the check, so each split succeeds. A hop from https must land on
    // https, while a loopback http hop may move on to https.
    return splitAddress (from)->scheme != "https" || splitAddress (to)->scheme == "https";
}

juce::String UpdateServiceClient::resolveRedirect (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();

    if (target.containsIgnoreCase ("://") && splitAddress (target))
        return target;

    const auto parts = splitAddress (from);

    if (!parts)
        return {};

    // "//other/p" keeps the answering address's scheme, and "/p" keeps its scheme and authority.
    // The empty result fails isPermittedAddress, so fetch stops.
    if (target.startsWith ("//"))
        return parts->scheme + ":" + target;

    if (target.startsWith ("/"))
        return parts->scheme + "://" + parts->authority + target;

    return {};
}

juce::String UpdateServiceClient::requestAddress (const juce::String& baseAddress,
                                                  const juce::String& channel,
                                                  const juce::String& platform)
{
    return baseAddress.trimCharactersAtEnd ("/") + "/api/versions/vek" + "?channel=" + channel + "&os=" + platform;
}

std::optional<juce::String> UpdateServiceClient::fetch (const juce::String& address, CheckCancellation& cancellation)
{
    auto current = address;

    if (!isPermittedAddress (current))
        return std::nullopt;

    // Hop 0 is the request itself, so up to five redirects are followed. A redirect answer to the
    // sixth request falls through to failure.
    for (int hop = 0; hop <= maximumRedirects; ++hop)
    {
        juce::WebInputStream stream (juce::URL (current), false);
        stream.withExtraHeaders (requestHeaders())
            .withConnectionTimeout (connectionTimeoutMs)
            .withNumRedirectsToFollow (0);

        // Declared after the stream, so it is destroyed first and detaches the stream before the
        // stream goes.
        const AttachedStream attachment (cancellation, stream);

        // Cancellation is checked again after connect, since a cancel can arrive while connect is
        // blocked.
        if (!attachment.attached || !stream.connect (nullptr) || cancellation.isCancelled())
            return std::nullopt;

        const auto location = stream.getResponseHeaders()["Location"];

        // A redirect status with no Location header is read as an ordinary answer.
        if (!isRedirectStatus (stream.getStatusCode()) || location.isEmpty())
            return readWholeBody (stream, cancellation);

        const auto next = resolveRedirect (current, location);

        if (!isPermittedRedirect (current, next))
            return std::nullopt;

        current = next;
    }

    return std::nullopt;
}
} // namespace version

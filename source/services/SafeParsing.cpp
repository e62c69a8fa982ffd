#include "services/SafeParsing.h"

#include <algorithm>
#include <string_view>

namespace safeparse
{
namespace
{
// Measures nesting the way JUCE's reader will walk it, erring towards deeper: every "<" that
// opens neither a closing tag, a comment nor a CDATA section counts as an element, unless it is a
// well-formed self-closing tag. The markup that matters is ASCII, so the UTF-8 bytes are scanned.
class XmlNestingScanner
{
public:
    explicit XmlNestingScanner (std::string_view textToScan)
        : text (textToScan)
    {
    }

    bool nestsDeeperThan (int limit)
    {
        int depth = 0;

        while ((position = text.find ('<', position)) != std::string_view::npos)
        {
            const auto rest = text.substr (position);

            if (rest.starts_with ("<!--") || rest.starts_with ("<![CDATA["))
            {
                // The reader stops at an unterminated comment or section, so nothing after it counts.
                if (!skipPast (rest.starts_with ("<!--") ? "-->" : "]]>"))
                    return false;
            }
            else if (rest.starts_with ("</"))
            {
                depth = std::max (0, depth - 1);
                position += 2;
            }
            else
            {
                const auto tag = readStartTag();
                if (tag == StartTag::unterminatedQuote)
                    return false;
                if (tag != StartTag::selfClosing && ++depth > limit)
                    return true;
            }
        }

        return false;
    }

private:
    enum class StartTag
    {
        selfClosing,
        open,
        unterminatedQuote,
    };

    static bool isNameCharacter (char c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (
                   static_cast<juce::juce_wchar> (static_cast<unsigned char> (c)))
               || c == '_' || c == '-' || c == ':' || c == '.' || (static_cast<unsigned char> (c) & 0x80) != 0;
    }

    bool skipPast (std::string_view terminator)
    {
        const auto found = text.find (terminator, position);
        position = found == std::string_view::npos ? text.size() : found + terminator.size();
        return found != std::string_view::npos;
    }

    void skipWhiteSpace()
    {
        while (position < text.size() && juce::CharacterFunctions::isWhitespace (text[position]))
            ++position;
    }

    void skipName()
    {
        while (position < text.size() && isNameCharacter (text[position]))
            ++position;
    }

    bool at (char c) const { return position < text.size() && text[position] == c; }

    // Anything the reader would not take as a tag ends the tag where it stands and counts as an
    // open element, so that what follows is still scanned.
    StartTag readStartTag()
    {
        ++position;
        skipWhiteSpace();
        skipName();

        for (;;)
        {
            skipWhiteSpace();

            if (text.substr (position).starts_with ("/>"))
            {
                position += 2;
                return StartTag::selfClosing;
            }

            if (at ('>'))
            {
                ++position;
                return StartTag::open;
            }

            if (position >= text.size() || !isNameCharacter (text[position]))
                return StartTag::open;

            skipName();
            skipWhiteSpace();
            if (!at ('='))
                return StartTag::open;

            ++position;
            skipWhiteSpace();
            if (!at ('"') && !at ('\''))
                return StartTag::open;

            const auto quote = text[position++];
            const auto closing = text.find (quote, position);
            if (closing == std::string_view::npos)
                return StartTag::unterminatedQuote;

            position = closing + 1;
        }
    }

    std::string_view text;
    size_t position = 0;
};
// Counts the brackets and braces JUCE's reader will descend into, skipping quoted text (JUCE takes
// both quote characters). An unterminated string ends the count: the reader stops there too.
bool jsonTextNestsDeeperThan (std::string_view text, int limit)
{
    int depth = 0;

    for (size_t position = 0; position < text.size(); ++position)
    {
        const auto c = text[position];

        if (c == '"' || c == '\'')
        {
            for (++position; position < text.size() && text[position] != c; ++position)
                if (text[position] == '\\')
                    ++position;

            if (position >= text.size())
                return false;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            depth = std::max (0, depth - 1);
        }
    }

    return false;
}
} // namespace

bool xmlNestsDeeperThan (const juce::String& text, int limit)
{
    return XmlNestingScanner (text.toRawUTF8()).nestsDeeperThan (limit);
}

bool jsonNestsDeeperThan (const juce::String& text, int limit)
{
    return jsonTextNestsDeeperThan (text.toRawUTF8(), limit);
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    if (xmlNestsDeeperThan (text, deepestAcceptedNesting))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file) { return parseXml (file.loadFileAsString()); }

juce::var parseJson (const juce::String& text)
{
    if (jsonNestsDeeperThan (text, deepestAcceptedNesting))
        return {};

    return juce::JSON::parse (text);
}
} // namespace safeparse

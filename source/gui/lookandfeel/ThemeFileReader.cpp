#include "gui/lookandfeel/ThemeFileReader.h"

#include <algorithm>
#include <string_view>

namespace
{
// JUCE's XML reader recurses once per nesting level, so a hostile file nested tens of thousands
// of levels deep would exhaust the stack. Theme files are a few levels deep: anything beyond this
// is treated like a file that does not parse.
constexpr int deepestAcceptedNesting = 1000;

// Measures nesting the way JUCE's reader will walk it, erring towards deeper: every "<" that
// opens neither a closing tag, a comment nor a CDATA section counts as an element, unless it is a
// well-formed self-closing tag. The markup that matters is ASCII, so the UTF-8 bytes are scanned.
class NestingScanner
{
public:
    explicit NestingScanner (std::string_view textToScan)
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
} // namespace

std::unique_ptr<juce::XmlElement> readThemeFile (const juce::File& file)
{
    const auto text = file.loadFileAsString();
    if (NestingScanner (text.toRawUTF8()).nestsDeeperThan (deepestAcceptedNesting))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

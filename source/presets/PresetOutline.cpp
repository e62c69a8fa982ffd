#include "presets/PresetOutline.h"

#include <cstring>
#include <vector>

namespace presetoutline
{
namespace
{
// Real preset files nest four levels deep; anything much deeper is left to the full parser.
constexpr int deepestPlainNesting = 64;

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The ASCII characters the full parser takes in a name; any other character ends the plain form.
bool isNameCharacter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

juce::String toString (std::string_view text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

// The same few names recur in every file. Each new juce::Identifier looks its text up in JUCE's shared
// pool under a lock, which threads reading files side by side would queue for, so each thread keeps the
// names it has met (a bounded number: a file may invent any number of names).
juce::Identifier identifierFor (std::string_view name)
{
    constexpr size_t namesKept = 64;
    thread_local std::vector<std::pair<std::string, juce::Identifier>> known;

    for (const auto& [text, identifier] : known)
        if (text == name)
            return identifier;

    juce::Identifier identifier (toString (name));
    if (known.size() < namesKept)
        known.emplace_back (std::string (name), identifier);
    return identifier;
}

bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) a[i])
            != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) b[i]))
            return false;

    return true;
}

class Reader
{
public:
    Reader (std::string_view documentText, const juce::StringArray& parameterIds)
        : text (documentText)
    {
        for (const auto& id : parameterIds)
            wanted.push_back ({ id.toStdString(), false });
    }

    std::unique_ptr<juce::XmlElement> readDocument()
    {
        skipSpace();
        if (text.substr (position).starts_with ("<?xml"))
        {
            const auto end = text.find ("?>", position);
            if (end == std::string_view::npos)
                return nullptr;

            position = end + 2;
            skipSpace();
        }

        if (!atStartTag() || !readElement (0, Role::root, nullptr))
            return nullptr;

        // The full reader would stop after the root; the plain form ends there, apart from white space.
        skipSpace();
        return position == text.size() ? std::move (root) : nullptr;
    }

private:
    enum class Role
    {
        root,
        rootChild,
        parameter,
        skipped,
    };

    struct Attribute
    {
        std::string_view name;
        std::string_view value;
    };

    struct WantedId
    {
        std::string id;
        bool found;
    };

    bool atEnd() const { return position >= text.size(); }
    bool at (char c) const { return position < text.size() && text[position] == c; }
    bool atStartTag() const { return at ('<') && position + 1 < text.size() && isNameCharacter (text[position + 1]); }

    void skipSpace()
    {
        while (position < text.size() && isSpace (text[position]))
            ++position;
    }

    std::string_view readName()
    {
        const auto start = position;
        while (position < text.size() && isNameCharacter (text[position]))
            ++position;
        return text.substr (start, position - start);
    }

    // From the "<" of a start tag to its ">" or "/>"; fills name and attributes.
    bool readStartTag (std::string_view& name, bool& selfClosing)
    {
        ++position;
        name = readName();
        attributes.clear();

        for (;;)
        {
            skipSpace();
            if (atEnd())
                return false;

            if (at ('>'))
            {
                ++position;
                selfClosing = false;
                return true;
            }

            if (at ('/'))
            {
                if (position + 1 >= text.size() || text[position + 1] != '>')
                    return false;
                position += 2;
                selfClosing = true;
                return true;
            }

            if (!isNameCharacter (text[position]))
                return false;

            const auto attributeName = readName();
            skipSpace();
            if (!at ('='))
                return false;
            ++position;
            skipSpace();
            if (!at ('"') && !at ('\''))
                return false;

            const auto quote = text[position++];
            const auto end = text.find (quote, position);
            if (end == std::string_view::npos)
                return false;

            const auto value = text.substr (position, end - position);
            if (value.find ('&') != std::string_view::npos)
                return false; // entity references are the full parser's business

            attributes.push_back ({ attributeName, value });
            position = end + 1;
        }
    }

    // The first attribute of that name wins, as in the full parser's lookups.
    const Attribute* findAttribute (std::string_view name) const
    {
        for (const auto& attribute : attributes)
            if (attribute.name == name)
                return &attribute;
        return nullptr;
    }

    void copyAttributesTo (juce::XmlElement& element) const
    {
        for (const auto& attribute : attributes)
        {
            if (!element.hasAttribute (toString (attribute.name)))
                element.setAttribute (identifierFor (attribute.name), toString (attribute.value));
        }
    }

    bool isNewWantedParameter()
    {
        const auto* id = findAttribute ("id");
        if (id == nullptr)
            return false;

        for (auto& entry : wanted)
            if (!entry.found && entry.id == id->value)
                return entry.found = true;

        return false;
    }

    static juce::XmlElement* addChild (juce::XmlElement& parent, std::string_view name)
    {
        auto* child = new juce::XmlElement (identifierFor (name));
        parent.addChildElement (child);
        return child;
    }

    // Keeps the element in the outline when its role asks for it, and says what its children are.
    Role keep (Role role, std::string_view name, juce::XmlElement* parent, juce::XmlElement*& kept)
    {
        switch (role)
        {
            case Role::root:
                root = std::make_unique<juce::XmlElement> (identifierFor (name));
                kept = root.get();
                copyAttributesTo (*kept);
                return Role::rootChild;

            case Role::rootChild:
                if (parametersFound || !equalsIgnoringAsciiCase (name, "PARAMETERS"))
                    return Role::skipped;
                parametersFound = true;
                kept = addChild (*parent, name);
                return Role::parameter;

            case Role::parameter:
                if (!isNewWantedParameter())
                    return Role::skipped;
                kept = addChild (*parent, name);
                copyAttributesTo (*kept);
                return Role::skipped;

            case Role::skipped:
                break;
        }
        return Role::skipped;
    }

    bool readElement (int depth, Role role, juce::XmlElement* parent)
    {
        if (depth > deepestPlainNesting)
            return false;

        std::string_view name;
        bool selfClosing = false;
        if (!readStartTag (name, selfClosing))
            return false;

        juce::XmlElement* kept = nullptr;
        const auto childRole = keep (role, name, parent, kept);
        return selfClosing || readChildren (depth, childRole, kept, name);
    }

    // The children up to and including the end tag, which must name the element.
    bool readChildren (int depth, Role role, juce::XmlElement* parent, std::string_view name)
    {
        for (;;)
        {
            skipSpace();

            if (at ('<') && position + 1 < text.size() && text[position + 1] == '/')
            {
                position += 2;
                if (readName() != name)
                    return false;
                skipSpace();
                if (!at ('>'))
                    return false;
                ++position;
                return true;
            }

            if (!atStartTag() || !readElement (depth + 1, role, parent))
                return false;
        }
    }

    std::string_view text;
    size_t position = 0;
    std::vector<WantedId> wanted;
    std::vector<Attribute> attributes;
    std::unique_ptr<juce::XmlElement> root;
    bool parametersFound = false;
};
} // namespace

std::unique_ptr<juce::XmlElement> read (std::string_view bytes, const juce::StringArray& wantedParameterIds)
{
    // The byte-order marks and bytes the text reader would treat specially are left to it.
    if (bytes.size() >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes.data())
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes.data())))
        return nullptr;

    if (bytes.size() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes.data()))
        bytes.remove_prefix (3);

    // An empty view may have no data pointer, which memchr must not be given.
    if (bytes.empty() || std::memchr (bytes.data(), 0, bytes.size()) != nullptr
        || !juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
        return nullptr;

    return Reader (bytes, wantedParameterIds).readDocument();
}
} // namespace presetoutline

#include "presets/HandWrittenXml.h"

#include "presets/PresetTreeGuard.h"
#include "services/SafeParsing.h"

#include <cstring>

namespace handxml
{
namespace
{
// JUCE's parser takes a document type declaration only where the prolog ends (after white space,
// comments and processing instructions) and expands the entities it declares, so one entity used many
// times can blow a small file up to gigabytes. No descriptor needs one, so it is cut out; the rest of
// the document is kept.
juce::String withoutDocumentType (const juce::String& text)
{
    auto position = text.getCharPointer();
    int index = 0;
    const auto advance = [&position, &index] (int characters)
    {
        position += characters;
        index += characters;
    };
    const auto startsWith = [&position] (const char* marker)
    { return position.compareUpTo (juce::CharPointer_ASCII (marker), (int) std::strlen (marker)) == 0; };
    const auto skipPast = [&] (const char* opening, const char* closing)
    {
        const auto openingLength = (int) std::strlen (opening);
        const auto end = (position + openingLength).indexOf (juce::CharPointer_ASCII (closing));
        if (end < 0)
            return false;
        advance (openingLength + end + (int) std::strlen (closing));
        return true;
    };

    for (;;)
    {
        while (juce::CharacterFunctions::isWhitespace (*position))
            advance (1);

        if (startsWith ("<!--"))
        {
            if (!skipPast ("<!--", "-->"))
                return text;
        }
        else if (startsWith ("<?"))
        {
            if (!skipPast ("<?", "?>"))
                return text;
        }
        else
        {
            break;
        }
    }

    if (!startsWith ("<!DOCTYPE"))
        return text;

    // Nested angle brackets of an internal subset are counted the way the parser counts them.
    const auto declarationStart = index;
    for (int open = 0; !position.isEmpty();)
    {
        const auto c = *position;
        advance (1);
        if (c == '<')
            ++open;
        else if (c == '>' && --open == 0)
            return text.substring (0, declarationStart) + juce::String (position);
    }

    // An unterminated declaration leaves nothing the parser would read.
    return {};
}
} // namespace

std::unique_ptr<juce::XmlElement> readFile (const juce::File& file)
{
    if (!PresetTreeGuard::isRegularFile (file) || !PresetTreeGuard (file.getParentDirectory()).contains (file)
        || file.getSize() > maximumFileSize)
        return nullptr;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return nullptr;

    // One byte past the limit is read: the file may have grown since its size was looked at.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maximumFileSize + 1);
    if ((juce::int64) data.getSize() > maximumFileSize)
        return nullptr;

    return parse (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    // Parsed from text, the document has no file to resolve anything against; the nesting is checked
    // before JUCE's recursive parser sees it.
    const auto cleaned = withoutDocumentType (text);
    return cleaned.isEmpty() ? nullptr : safeparse::parseXml (cleaned);
}

const juce::XmlElement* firstChildNamed (const juce::XmlElement* parent, const juce::String& tag)
{
    if (parent == nullptr)
        return nullptr;

    for (const auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::String trimmedText (const juce::XmlElement* element)
{
    return element != nullptr ? element->getAllSubText().trim() : juce::String();
}
} // namespace handxml

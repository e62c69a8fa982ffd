/*
 * Reads, writes and interprets preset files for the library. Reads first check that the path is a
 * regular file, then refuse truncated text before handing it to safeparse::parseXml. readOutline
 * first tries the cheaper presetoutline reader on the raw bytes and falls back to the same full
 * parse that readDocument does. Writes turn a ValueTree into XML and pass it to
 * safefile::replaceWithXml.
 */
#include "presets/PresetFileIO.h"

#include "services/SafeFileWriter.h"

#include <climits>
#include <cstdlib>

#include "presets/PresetOutline.h"
#include "presets/PresetTreeGuard.h"
#include "services/SafeParsing.h"
#include "services/platform/RegularFile.h"

namespace presetio
{
namespace
{
// Parsed from its text, so a document type declaration cannot pull in other files, and refused when it
// nests absurdly deep or was cut off.
std::unique_ptr<juce::XmlElement> parseDocumentText (const juce::String& text)
{
    // Checked first, so a truncated file never reaches the parser, which would otherwise return a
    // partial root.
    if (!isCompleteDocumentText (text))
        return nullptr;

    return safeparse::parseXml (text);
}
} // namespace

std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file)
{
    // Refused when it is not a plain file: a pipe would block.
    if (!PresetTreeGuard::isRegularFile (file))
        return nullptr;

    return parseDocumentText (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement>
readOutline (const juce::File& file, const juce::StringArray& wantedParameterIds, juce::Time* modified)
{
    const auto content = platform::readRegularFile (file);
    if (!content.has_value())
        return nullptr;

    // Set as soon as the file is read, even when neither parser then accepts its text.
    if (modified != nullptr)
        *modified = content->modified;

    const auto& bytes = content->bytes;
    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // Null from the outline reader means only that the file is not in the plain written form; the
    // full parse then decides.
    if (auto outline = presetoutline::read (text, wantedParameterIds))
        return outline;

    // The same text loadFileAsString gives.
    return parseDocumentText (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

bool isCompleteDocumentText (const juce::String& text) { return text.trimEnd().endsWithChar ('>'); }

juce::ValueTree readTree (const juce::File& file)
{
    const auto xml = readDocument (file);
    if (xml == nullptr)
        return {};

    return juce::ValueTree::fromXml (*xml);
}

bool writeTree (const juce::File& file, const juce::ValueTree& tree)
{
    // A default File or an invalid tree writes nothing.
    if (file == juce::File() || !tree.isValid())
        return false;

    const auto xml = tree.createXml();
    return xml != nullptr && safefile::replaceWithXml (file, *xml);
}

juce::File fileFromFullPath (const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};

    return juce::File (path);
}

int leadingInteger (const juce::String& text)
{
    // strtol stops at the first non-digit: "  -7dB" gives -7 and "x" gives 0.
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    // The clamp matters where long is wider than int: "9999999999" gives INT_MAX instead of a
    // wrapped value.
    return static_cast<int> (juce::jlimit<long> (INT_MIN, INT_MAX, value));
}

juce::String parameterIdOfTarget (const juce::String& targetId)
{
    // Example: "cutoff@3" gives "cutoff"; a text without "@" is returned whole.
    return targetId.upToFirstOccurrenceOf ("@", false, false);
}
} // namespace presetio

#include "presets/PresetFileIO.h"

#include "services/SafeFileWriter.h"

#include <climits>
#include <cstdlib>

#include "presets/PresetTreeGuard.h"
#include "services/SafeParsing.h"

namespace presetio
{
std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file)
{
    // Parsed from its text, so a document type declaration cannot pull in other files, and refused
    // when it is not a plain file (a pipe would block) or nests absurdly deep.
    if (!PresetTreeGuard::isRegularFile (file))
        return nullptr;

    const auto text = file.loadFileAsString();
    if (!isCompleteDocumentText (text))
        return nullptr;

    return safeparse::parseXml (text);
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
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return static_cast<int> (juce::jlimit<long> (INT_MIN, INT_MAX, value));
}

juce::String parameterIdOfTarget (const juce::String& targetId)
{
    return targetId.upToFirstOccurrenceOf ("@", false, false);
}
} // namespace presetio

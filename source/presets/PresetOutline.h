#pragma once

#include <JuceHeader.h>

#include <memory>
#include <string_view>

// The preset browser needs a handful of values from each preset file, and a library holds thousands of
// files of several hundred parameters each: building JUCE's whole element tree for every file is most of
// the time a scan takes. This reader walks the document once without building it and keeps only an
// outline: the root element with its attributes and, under the first PARAMETERS child, the parameter
// entries with the wanted ids (the first of each), with their attributes.
//
// It takes only the plain form preset files are written in: elements, attributes without entity
// references, white space between elements and an optional XML declaration. For anything else (text
// content, comments, entities, unusual encodings, cut-off files) it gives no answer, and the caller reads
// the file with the full parser. So the outline is exactly what the full parse would give for the parts
// it keeps, and a file the full parser refuses is never outlined.
namespace presetoutline
{
// The outline of a preset document (its UTF-8 bytes, as read from the file), or null when the text is
// not in the plain form.
std::unique_ptr<juce::XmlElement> read (std::string_view bytes, const juce::StringArray& wantedParameterIds);
} // namespace presetoutline

/*
 * Hands theme-file reading straight to the shared safe XML reader.
 */
#include "gui/lookandfeel/ThemeFileReader.h"

#include "services/SafeParsing.h"

std::unique_ptr<juce::XmlElement> readThemeFile (const juce::File& file) { return safeparse::readXmlFile (file); }

#pragma once

#include <JuceHeader.h>

#include <memory>

// Reads one theme file as JUCE's XML reader does, or answers null when it does not parse. A file
// nested absurdly deep counts as one that does not parse, because the reader would exhaust the
// stack on it.
std::unique_ptr<juce::XmlElement> readThemeFile (const juce::File& file);

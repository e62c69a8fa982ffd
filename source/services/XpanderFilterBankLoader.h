#pragma once

#include "services/XpanderFilterBank.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

// Builds the Xpander mode table: the built-in modes, then the modes of every user filter-bank file
// (".json" directly in the FilterBanks folder, names starting with "_" skipped). No file can stop the
// loading: a bad file or a bad mode is skipped with a logged reason.
namespace XpanderFilterBankLoader
{
using LogFunction = std::function<void (const juce::String&)>;

inline constexpr const char* exampleFileName = "_example_custom_filters.json";

// The sixteen modes every bank starts with, in their fixed order.
std::vector<XpanderModeData> builtInModes();

// The whole loading run on the given FilterBanks folder: creates the folder (with the example file)
// when it is missing, otherwise reads its files. Every message goes to log.
std::unique_ptr<XpanderFilterBank> loadBank (const juce::File& folder, const LogFunction& log);

// Appends the accepted modes of one filter-bank file to the bank.
void loadFile (const juce::File& file, XpanderFilterBank& bank, const LogFunction& log);

// The example file's text, with CR LF line ends and no final line break.
juce::String exampleFileText();
} // namespace XpanderFilterBankLoader

/*
 * Lists the mode names in bank order and appends the placeholder "Dummy", reserving room for it.
 */
#include "services/XpanderFilterBank.h"

juce::StringArray XpanderFilterBank::getAllModeNames() const
{
    juce::StringArray names;
    names.ensureStorageAllocated (static_cast<int> (modes.size()) + 1);

    for (const auto& mode : modes)
        names.add (mode.name);

    names.add ("Dummy");
    return names;
}

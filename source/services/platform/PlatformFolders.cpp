/*
 * Resolves VEK's folders from JUCE's special locations. The login name comes from the password
 * entry of the effective user id, then from getlogin(), else it is empty.
 */
#include "services/platform/PlatformFolders.h"

#include <pwd.h>
#include <unistd.h>

namespace platform
{
juce::File commonDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File sharedVekFolder()
{
    return commonDocumentsFolder().getChildFile ("dorvane").getChildFile ("VEK");
}

juce::File userApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::String loginName()
{
    if (const auto* entry = getpwuid (geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return juce::String::fromUTF8 (entry->pw_name);

    if (const auto* name = getlogin(); name != nullptr)
        return juce::String::fromUTF8 (name);

    return {};
}
} // namespace platform

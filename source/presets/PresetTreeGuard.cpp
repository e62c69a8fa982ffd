/*
 * Judges containment on real locations, resolved with std::filesystem::canonical. The folder is
 * resolved once at construction and each item on every call. Any resolution failure gives an
 * invalid file, which contains() treats as outside, so a missing folder or a missing item never
 * counts as inside.
 */
#include "presets/PresetTreeGuard.h"

#include <filesystem>
#include <system_error>

namespace
{
std::filesystem::path nativePath (const juce::File& file) { return { file.getFullPathName().toStdString() }; }
} // namespace

PresetTreeGuard::PresetTreeGuard (const juce::File& folder)
    : realFolder (realLocation (folder))
{
}

bool PresetTreeGuard::contains (const juce::File& item) const
{
    if (realFolder == juce::File())
        return false;

    const auto realItem = realLocation (item);
    // isAChildOf does not count the folder itself as its own child, and the invalid-file check
    // keeps out an item that vanished or could not be resolved.
    return realItem != juce::File() && realItem.isAChildOf (realFolder);
}

juce::File PresetTreeGuard::realLocation (const juce::File& item)
{
    if (item == juce::File())
        return {};

    std::error_code error;
    const auto real = std::filesystem::canonical (nativePath (item), error);
    if (error)
        return {};

    return juce::File (juce::String::fromUTF8 (real.string().c_str()));
}

bool PresetTreeGuard::isRegularFile (const juce::File& item)
{
    if (item == juce::File())
        return false;

    std::error_code error;
    return std::filesystem::is_regular_file (nativePath (item), error);
}

bool PresetTreeGuard::hasParentComponent (const juce::String& path)
{
    juce::StringArray components;
    // Both slash kinds separate components, so "a\..\b" counts as well as "a/../b", while a name
    // such as "..x" does not.
    components.addTokens (path, "/\\", {});
    return components.contains ("..");
}

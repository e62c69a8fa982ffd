#pragma once

#include <JuceHeader.h>

// Keeps what the preset library reads inside one folder. Paths come from host projects, from other
// machines and from files users drop into the preset folders; a symbolic link or a ".." must never
// make the library read, write or delete anything outside the folder it works on.
class PresetTreeGuard
{
public:
    // The folder's real location is taken once; a missing folder contains nothing.
    explicit PresetTreeGuard (const juce::File& folder);

    // True when the item exists and its real location (every symbolic link resolved) lies strictly
    // below the folder's real location.
    bool contains (const juce::File& item) const;

    // The item's real location, or an invalid file when it does not exist or cannot be resolved.
    static juce::File realLocation (const juce::File& item);

    // True for an existing regular file, following symbolic links: folders, devices, pipes, sockets
    // and dangling links are not (opening a pipe would block the caller).
    static bool isRegularFile (const juce::File& item);

    // True when the text holds a ".." path component.
    static bool hasParentComponent (const juce::String& path);

private:
    juce::File realFolder;
};

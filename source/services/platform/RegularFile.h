#pragma once

#include <JuceHeader.h>

#include <optional>

// Reading a file that came from outside in one go. Opening a pipe or device named like a data file
// would block or never end, so only a regular file is read, and the check is made on the opened file
// itself, so that nothing can be swapped in between the check and the read.
namespace platform
{
struct RegularFileContent
{
    juce::MemoryBlock bytes;
    // As juce::File::getLastModificationTime gives it.
    juce::Time modified;
};

// The bytes and modification time of a regular file (symbolic links followed); nothing for a missing
// or unreadable file, a folder, a pipe, a device or a socket.
std::optional<RegularFileContent> readRegularFile (const juce::File& file);
} // namespace platform

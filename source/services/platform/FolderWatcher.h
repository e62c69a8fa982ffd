#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace platform
{
// Watches the files directly inside one folder and reports what happens to them on the message
// thread. The system's notifications arrive on a thread of the watcher's own; each one is handed
// to the message thread before the callback sees it, so the callback may touch editor state.
class FolderWatcher
{
public:
    enum class FileEvent
    {
        created,
        deleted,
        moved, // moved into, out of or within the folder
        modified, // written and closed
    };

    using Callback = std::function<void (const juce::File& file, FileEvent event)>;

    virtual ~FolderWatcher() = default;

    // Watches folder in place of the folder watched before. False when it cannot be watched
    // (it does not exist, or the system refuses), in which case nothing is watched.
    virtual bool watch (const juce::File& folder) = 0;

    // Whether a folder is being watched right now. Becomes false when the folder itself goes away.
    virtual bool isWatching() const = 0;

    // Stops watching and waits for the watcher's thread; no callback runs for events after this.
    virtual void stop() = 0;
};

// The watcher of this platform. Destroy it on the message thread (or when no message loop runs):
// that is where its callbacks are delivered.
std::unique_ptr<FolderWatcher> createFolderWatcher (FolderWatcher::Callback onFileEvent);
} // namespace platform

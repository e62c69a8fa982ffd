/*
 * Reports changes to the files directly inside one folder through inotify on Linux and BSD;
 * elsewhere the watcher never watches anything. watch() opens an inotify descriptor and an
 * eventfd, adds a single watch and starts a thread in run(), which polls both descriptors.
 * readEvents() drains the inotify queue, and handleEvent() turns each record into a FileEvent
 * posted to the message thread. stop() signals the eventfd, joins the thread, then closes the
 * descriptors and drops the session. watch() and the destructor both call stop() first.
 */
#include "services/platform/FolderWatcher.h"

#include <atomic>
#include <optional>
#include <thread>

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace platform
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// Watches one folder through inotify. A thread of its own waits on the inotify descriptor and on
// a wake-up descriptor that stop() signals, so stopping never waits for the next file event.
class InotifyFolderWatcher final : public FolderWatcher
{
public:
    explicit InotifyFolderWatcher (Callback onFileEvent)
        : callback (std::move (onFileEvent))
    {
    }

    ~InotifyFolderWatcher() override { stop(); }

    bool watch (const juce::File& folder) override
    {
        // A second watch() therefore ends the earlier thread before the descriptors it polls are
        // replaced.
        stop();

        if (!folder.isDirectory() || !openDescriptors())
            return false;

        // IN_ONLYDIR makes the kernel refuse a path that is no longer a directory by the time the
        // watch is added. Entries of subfolders are not watched.
        constexpr uint32_t mask = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
        if (inotify_add_watch (inotifyFd, folder.getFullPathName().toRawUTF8(), mask) < 0)
        {
            closeDescriptors();
            return false;
        }

        watchedFolder = folder;
        // Events already on their way to the message thread hold only a weak reference to this
        // session, so that nothing is delivered once the session has been stopped.
        session = std::make_shared<Callback> (callback);
        watching = true;
        // watchedFolder and session are set before the thread starts, because handleEvent reads
        // watchedFolder on that thread.
        thread = std::thread ([this, weakSession = std::weak_ptr<Callback> (session)] { run (weakSession); });
        return true;
    }

    bool isWatching() const override { return watching; }

    void stop() override
    {
        // Writing to the eventfd makes it readable, and run() takes that as the order to leave its
        // loop even when no file event arrives.
        if (thread.joinable())
        {
            const uint64_t wake = 1;
            [[maybe_unused]] const auto written = ::write (wakeFd, &wake, sizeof (wake));
            thread.join();
        }

        // Descriptors are closed only after the join, so the thread never polls or reads a closed
        // descriptor.
        closeDescriptors();
        session.reset();
        watching = false;
        watchedFolder = juce::File();
    }

private:
    bool openDescriptors()
    {
        // Non-blocking, so readEvents can read until the queue is empty instead of blocking on the
        // last read.
        inotifyFd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

        if (inotifyFd >= 0 && wakeFd >= 0)
            return true;

        closeDescriptors();
        return false;
    }

    void closeDescriptors()
    {
        // Each descriptor is reset to -1, so a later call does not close the same number twice, as
        // when stop() runs after a failed watch().
        for (auto* fd : { &inotifyFd, &wakeFd })
        {
            if (*fd >= 0)
                ::close (*fd);
            *fd = -1;
        }
    }

    void run (const std::weak_ptr<Callback>& weakSession)
    {
        pollfd descriptors[] = { { inotifyFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };

        for (;;)
        {
            // A timeout of -1 waits indefinitely. EINTR retries the wait; any other poll error
            // ends the thread.
            if (::poll (descriptors, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                break;
            }

            // The wake descriptor is checked first, so a stop request wins over pending file
            // events.
            if (descriptors[1].revents != 0)
                break;

            if ((descriptors[0].revents & POLLIN) != 0)
                readEvents (weakSession);
            else if (descriptors[0].revents != 0)
                break;
        }
    }

    void readEvents (const std::weak_ptr<Callback>& weakSession)
    {
        // Each record is the fixed header plus len bytes of padded name; with len 16 the position
        // advances by sizeof (inotify_event) + 16. The alignment keeps the cast to inotify_event
        // valid.
        alignas (inotify_event) char buffer[8192];

        for (;;)
        {
            const auto bytesRead = ::read (inotifyFd, buffer, sizeof (buffer));
            if (bytesRead <= 0)
                return;

            for (auto* position = buffer; position < buffer + bytesRead;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (position);
                handleEvent (*event, weakSession);
                position += sizeof (inotify_event) + event->len;
            }
        }
    }

    void handleEvent (const inotify_event& event, const std::weak_ptr<Callback>& weakSession)
    {
        // The kernel dropped the watch: the folder was deleted, moved away or unmounted.
        if ((event.mask & IN_IGNORED) != 0)
        {
            watching = false;
            return;
        }

        // A len of 0 means the event concerns the watched folder itself. IN_ISDIR drops events
        // about subfolders.
        if (event.len == 0 || (event.mask & IN_ISDIR) != 0)
            return;

        const auto kind = eventKind (event.mask);
        if (!kind.has_value())
            return;

        const auto file = watchedFolder.getChildFile (juce::String::fromUTF8 (event.name));
        juce::MessageManager::callAsync (
            [weakSession, file, fileEvent = *kind]
            {
                if (const auto liveSession = weakSession.lock())
                    (*liveSession) (file, fileEvent);
            });
    }

    static std::optional<FileEvent> eventKind (uint32_t mask)
    {
        // The first matching bit wins. Writes are reported once, on close, since IN_MODIFY is not
        // requested. Both move directions give moved.
        if ((mask & IN_CLOSE_WRITE) != 0)
            return FileEvent::modified;
        if ((mask & IN_CREATE) != 0)
            return FileEvent::created;
        if ((mask & IN_DELETE) != 0)
            return FileEvent::deleted;
        if ((mask & (IN_MOVED_FROM | IN_MOVED_TO)) != 0)
            return FileEvent::moved;
        return std::nullopt;
    }

    Callback callback;
    std::shared_ptr<Callback> session;
    juce::File watchedFolder;
    // Atomic because handleEvent clears it on the watcher thread while isWatching reads it from
    // other threads.
    std::atomic<bool> watching { false };
    int inotifyFd = -1;
    int wakeFd = -1;
    std::thread thread;
};
#else
// No file-system notifications on this platform yet: nothing is ever reported.
class InactiveFolderWatcher final : public FolderWatcher
{
public:
    bool watch (const juce::File&) override { return false; }
    bool isWatching() const override { return false; }
    void stop() override {}
};
#endif
} // namespace

// The implementation is chosen at compile time; the inactive watcher discards the callback.
std::unique_ptr<FolderWatcher> createFolderWatcher (FolderWatcher::Callback onFileEvent)
{
#if JUCE_LINUX || JUCE_BSD
    return std::make_unique<InotifyFolderWatcher> (std::move (onFileEvent));
#else
    juce::ignoreUnused (onFileEvent);
    return std::make_unique<InactiveFolderWatcher>();
#endif
}
} // namespace platform

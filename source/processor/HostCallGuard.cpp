#include "processor/HostCallGuard.h"

#include "services/VEKSingleton.h"

#include <condition_variable>
#include <mutex>
#include <thread>

HostCallGuard::HostCallGuard (std::chrono::milliseconds patience)
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return;

    // A message loop that is shutting down takes no more messages: nothing runs there any more.
    if (messageManager->hasStopMessageBeenSent())
        return;

    serialised = holdWithin (patience);
    if (!serialised)
        if (const auto* services = VEKSingleton::getInstanceWithoutCreating())
            services->logGeneralMessage ("A host call went ahead without holding the message thread, which did not "
                                         "answer within "
                                         + juce::String ((int) patience.count()) + " ms");
}

HostCallGuard::~HostCallGuard() { lock.exit(); }

// The lock posts a message and waits until the message thread runs it; a watchdog gives up the wait
// once the patience has run out. Giving up is safe at any moment: the lock then withdraws its message.
bool HostCallGuard::holdWithin (std::chrono::milliseconds patience)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    std::thread watchdog (
        [&]
        {
            std::unique_lock<std::mutex> waiting (mutex);
            if (!finished.wait_for (waiting, patience, [&] { return done; }))
                lock.abort();
        });

    const bool held = lock.tryEnter();

    {
        const std::lock_guard<std::mutex> finishing (mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return held;
}

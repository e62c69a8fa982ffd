#include "services/ThreadSafeLogger.h"

ThreadSafeLogger::ThreadSafeLogger (int wakeInterval)
    : juce::Thread ("ThreadSafeLogger")
    , wakeIntervalMs (wakeInterval)
{
    pendingMessages.reserve (reservedMessages);
}

ThreadSafeLogger::~ThreadSafeLogger()
{
    signalThreadShouldExit();
    messageEvent.signal();
    waitForThreadToExit (-1);
}

void ThreadSafeLogger::log (const juce::String& message)
{
    const juce::ScopedLock lock (pendingLock);
    pendingMessages.push_back (message);
    messageEvent.signal();
}

void ThreadSafeLogger::run()
{
    // Two lists take turns: the one handed back to the callers is empty but keeps its room, so an
    // append on the audio thread after an emptying does not allocate.
    std::vector<juce::String> taken;
    taken.reserve (reservedMessages);

    while (!threadShouldExit())
    {
        messageEvent.wait (wakeIntervalMs);

        if (threadShouldExit())
            break;

        {
            const juce::ScopedLock lock (pendingLock);
            taken.swap (pendingMessages);
        }

        // The strings are released here, outside the lock, so a caller never waits for it.
        taken.clear();
    }
}

size_t ThreadSafeLogger::getNumPendingMessages() const
{
    const juce::ScopedLock lock (pendingLock);
    return pendingMessages.size();
}

size_t ThreadSafeLogger::getPendingCapacity() const
{
    const juce::ScopedLock lock (pendingLock);
    return pendingMessages.capacity();
}

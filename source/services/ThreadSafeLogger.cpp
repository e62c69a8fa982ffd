#include "services/ThreadSafeLogger.h"

ThreadSafeLogger::ThreadSafeLogger()
    : juce::Thread ("ThreadSafeLogger")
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
    while (!threadShouldExit())
    {
        messageEvent.wait (wakeIntervalMs);

        if (threadShouldExit())
            break;

        std::vector<juce::String> taken;
        {
            const juce::ScopedLock lock (pendingLock);
            taken.swap (pendingMessages);
        }
        // The strings are released here, outside the lock, so a caller never waits for it.
    }
}

size_t ThreadSafeLogger::getNumPendingMessages() const
{
    const juce::ScopedLock lock (pendingLock);
    return pendingMessages.size();
}

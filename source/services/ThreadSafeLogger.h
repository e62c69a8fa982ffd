#pragma once

#include <JuceHeader.h>

#include <vector>

// Lets any thread, the audio thread included, hand off diagnostic text without touching a file:
// log() only appends under a short lock and wakes the background thread, which takes the whole
// pending list in one step and drops it.
class ThreadSafeLogger : public juce::Thread
{
public:
    // The thread also wakes by itself every wakeIntervalMs (tests pass a long one to show that what
    // they wait for does not ride on that tick).
    explicit ThreadSafeLogger (int wakeIntervalMs = defaultWakeIntervalMs);
    ~ThreadSafeLogger() override;

    void log (const juce::String& message);
    void run() override;

    // Messages logged but not yet taken by the background thread.
    size_t getNumPendingMessages() const;
    // How many messages the pending list holds before an append has to allocate.
    size_t getPendingCapacity() const;

    static constexpr size_t reservedMessages = 128;
    static constexpr int defaultWakeIntervalMs = 100;

private:
    juce::CriticalSection pendingLock;
    std::vector<juce::String> pendingMessages;
    juce::WaitableEvent messageEvent;

    const int wakeIntervalMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadSafeLogger)
};

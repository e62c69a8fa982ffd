#pragma once

#include "dsp/ProbeScope.h"

#include <functional>
#include <string>
#include <vector>

// Counts the blocking lock acquisitions and waits made on the calling thread between begin() and
// end(): pthread mutex and read-write lock acquisitions (the try forms excluded), condition waits
// and semaphore waits, which is what std::mutex, juce::CriticalSection, juce::WaitableEvent and
// their relatives come down to. The interposers live in dsp/LockProbe.cpp.
namespace lockprobe
{
void begin();
int end();

// Lock objects whose acquisitions are not counted, for locks the design lets the audio thread take
// because other threads hold them only for a few instructions. Waits are always counted.
void allow (const std::vector<const void*>& lockObjects);

// Watches lock objects that one thread (the owner) may take without waiting only as long as no other
// thread ever takes them: from the call on, every acquisition of them by a thread that is not their
// owner is counted, wherever a probe is open or not. Replaces the previous watch and its count.
void watch (const std::vector<const void*>& lockObjects);
// Makes the calling thread the owner of the watched locks (or no longer one).
void ownWatchedLocks (bool owns = true);
int foreignAcquisitions();

// The addresses of the lock objects (pthread_mutex_t, pthread_rwlock_t, ...) that `action` acquires,
// run on the calling thread, so that a test can name a lock it cannot reach otherwise.
std::vector<const void*> locksTakenBy (const std::function<void()>& action);

// What the first counted acquisition of the last probe was, with its call stack, or an empty string.
std::string firstLockDescription();

using Scope = ProbeScope<begin, end>;
} // namespace lockprobe

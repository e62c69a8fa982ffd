/*
 * Replaces the C library's blocking lock and wait entry points with interposers that report each
 * call to note and then forward it to the next definition in symbol lookup order. note keeps three
 * records. One is a process-wide count of acquisitions of watched locks by threads that do not own
 * them. Another is a per-thread list of distinct lock objects while locksTakenBy runs. The last is
 * a per-thread count between begin and end that skips allowed locks and keeps the first counted
 * call's kind, address and stack. The allowed and watched lists are sorted vectors published
 * through atomic pointers and owned by vectors that are never cleared, so a loaded pointer stays
 * valid.
 */
#include "dsp/LockProbe.h"

#include "dsp/ProbeCallStack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>

// Each interposer counts the call when the calling thread has a probe open and forwards to the C
// library's own function, looked up once with dlsym. Calls from other threads, and try-locks, which
// never block, pass straight through.
namespace
{
enum class Kind
{
    mutexLock,
    readLock,
    writeLock,
    conditionWait,
    semaphoreWait
};

// Gives the text firstLockDescription prints; the trailing return covers a value outside the
// enumerators.
const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::mutexLock:
            return "mutex lock";
        case Kind::readLock:
            return "read lock";
        case Kind::writeLock:
            return "write lock";
        case Kind::conditionWait:
            return "condition wait";
        case Kind::semaphoreWait:
            return "semaphore wait";
    }
    return "lock";
}

// Bound on the distinct objects locksTakenBy can report; objects past the sixteenth are dropped
// without notice.
constexpr std::size_t maxRecorded = 16;

// Probe state other than the lists and the foreign count is thread_local, so a probe sees only its
// own thread's calls and its fields need no synchronisation.
thread_local bool counting = false;
thread_local bool recording = false;
thread_local int acquisitions = 0;
thread_local const void* firstObject = nullptr;
thread_local Kind firstKind = Kind::mutexLock;
thread_local probestack::CallStack firstStack;
thread_local std::array<const void*, maxRecorded> recorded {};
thread_local std::size_t numRecorded = 0;

// Written only between probes, by the thread that opens them.
// Sorted. Replaced only between probes, by the thread that opens them; replaced lists are kept until
// exit, so that no reader can ever see a freed one.
std::atomic<const std::vector<const void*>*> allowed { nullptr };
std::vector<std::unique_ptr<const std::vector<const void*>>> allowedLists;

// binary_search needs a sorted list, which allow provides; before the first allow the pointer is
// null and nothing is allowed.
bool isAllowed (const void* object)
{
    const auto* list = allowed.load (std::memory_order_acquire);
    return list != nullptr && std::binary_search (list->begin(), list->end(), object);
}

// Watched locks: acquisitions by any thread but their owner are counted. Lists are kept like the
// allowed ones.
std::atomic<const std::vector<const void*>*> watched { nullptr };
std::vector<std::unique_ptr<const std::vector<const void*>>> watchedLists;
// Incremented with relaxed order; only the total is ever read back.
std::atomic<int> foreign { 0 };
thread_local bool ownsWatched = false;

// Counts the call only when the calling thread has not declared itself owner and the object is in
// the current watched list, whether or not a probe is open.
void noteForeign (const void* object)
{
    if (ownsWatched)
        return;
    const auto* list = watched.load (std::memory_order_acquire);
    if (list != nullptr && std::binary_search (list->begin(), list->end(), object))
        foreign.fetch_add (1, std::memory_order_relaxed);
}

void note (const void* object, Kind kind)
{
    noteForeign (object);

    // Adds each object once, in first-seen order, while locksTakenBy runs; the linear search
    // covers at most 16 entries.
    if (recording && numRecorded < maxRecorded
        && std::find (recorded.begin(), recorded.begin() + (std::ptrdiff_t) numRecorded, object)
               == recorded.begin() + (std::ptrdiff_t) numRecorded)
        recorded[numRecorded++] = object;

    if (!counting)
        return;
    // Only mutex and read-write lock acquisitions can be excused by the allowed list; condition
    // and semaphore waits are counted whatever the object.
    if (kind != Kind::conditionWait && kind != Kind::semaphoreWait && isAllowed (object))
        return;
    // Only the first counted call of a probe keeps its object, kind and stack; later ones only
    // raise the count, so three counted locks give end() = 3 and a description of the first.
    if (++acquisitions == 1)
    {
        firstObject = object;
        firstKind = kind;
        firstStack.capture();
    }
}

// Looked up on first use; a plain atomic rather than a function-local static, whose guard must not
// be what the first lock of the process waits on.
template <typename Function>
Function real (std::atomic<void*>& slot, const char* name, const char* version = nullptr)
{
    // RTLD_NEXT finds the definition after this one in lookup order; a missing symbol aborts with
    // a message instead of calling through null. Concurrent first calls may each look the symbol
    // up, and each stores what the lookup returned.
    void* symbol = slot.load (std::memory_order_acquire);
    if (symbol == nullptr)
    {
        symbol = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : dlsym (RTLD_NEXT, name);
        if (symbol == nullptr)
        {
            std::fprintf (stderr, "lock probe: %s not found\n", name);
            std::abort();
        }
        slot.store (symbol, std::memory_order_release);
    }
    return reinterpret_cast<Function> (symbol);
}
} // namespace

extern "C"
{
    // Each interposer keeps its own slot, resolved on its first call, and notes the call before
    // forwarding, so the count includes attempts that then fail or time out.
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (pthread_mutex_t*)> (slot, "pthread_mutex_lock");
        note (mutex, Kind::mutexLock);
        return forward (mutex);
    }

    // A timed lock can still block until its deadline, so it is noted as a mutex lock like the
    // plain one.
    int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* until)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (pthread_mutex_t*, const timespec*)> (slot, "pthread_mutex_timedlock");
        note (mutex, Kind::mutexLock);
        return forward (mutex, until);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (pthread_rwlock_t*)> (slot, "pthread_rwlock_rdlock");
        note (lock, Kind::readLock);
        return forward (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (pthread_rwlock_t*)> (slot, "pthread_rwlock_wrlock");
        note (lock, Kind::writeLock);
        return forward (lock);
    }

    // The condition functions exist in two versions; the current one is the one programs link against.
    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward =
            real<int (*) (pthread_cond_t*, pthread_mutex_t*)> (slot, "pthread_cond_wait", "GLIBC_2.3.2");
        note (condition, Kind::conditionWait);
        return forward (condition, mutex);
    }

    int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*)> (
            slot, "pthread_cond_timedwait", "GLIBC_2.3.2");
        note (condition, Kind::conditionWait);
        return forward (condition, mutex, until);
    }

    int
    pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)> (
            slot, "pthread_cond_clockwait");
        note (condition, Kind::conditionWait);
        return forward (condition, mutex, clock, until);
    }

    int sem_wait (sem_t* semaphore)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (sem_t*)> (slot, "sem_wait");
        note (semaphore, Kind::semaphoreWait);
        return forward (semaphore);
    }

    int sem_timedwait (sem_t* semaphore, const timespec* until)
    {
        static std::atomic<void*> slot { nullptr };
        const auto forward = real<int (*) (sem_t*, const timespec*)> (slot, "sem_timedwait");
        note (semaphore, Kind::semaphoreWait);
        return forward (semaphore, until);
    }
}

namespace lockprobe
{
// CallStack::warmUp runs before counting is switched on, so nothing it does is counted; clearing
// the first-lock fields keeps a previous probe's lock out of firstLockDescription.
void begin()
{
    probestack::CallStack::warmUp();
    firstStack.depth = 0;
    firstObject = nullptr;
    acquisitions = 0;
    counting = true;
}

// Stops counting and returns the number of counted calls; the first-lock details stay until the
// next begin.
int end()
{
    counting = false;
    return acquisitions;
}

// The caller's vector is copied and sorted, then published with release order, matching the
// acquire load in isAllowed; ownership moves into allowedLists so the replaced list outlives any
// reader.
void allow (const std::vector<const void*>& lockObjects)
{
    auto sorted = std::make_unique<std::vector<const void*>> (lockObjects);
    std::sort (sorted->begin(), sorted->end());
    allowed.store (sorted.get(), std::memory_order_release);
    allowedLists.push_back (std::move (sorted));
}

void watch (const std::vector<const void*>& lockObjects)
{
    auto sorted = std::make_unique<std::vector<const void*>> (lockObjects);
    std::sort (sorted->begin(), sorted->end());
    // The count is reset before the new list is published, so counts made against the previous
    // watch are discarded.
    foreign.store (0);
    watched.store (sorted.get(), std::memory_order_release);
    watchedLists.push_back (std::move (sorted));
}

void ownWatchedLocks (bool owns) { ownsWatched = owns; }

int foreignAcquisitions() { return foreign.load(); }

std::vector<const void*> locksTakenBy (const std::function<void()>& action)
{
    // Records only this thread's acquisitions while action runs, starting from an empty list, at
    // most 16 distinct objects.
    numRecorded = 0;
    recording = true;
    action();
    recording = false;
    return std::vector<const void*> (recorded.begin(), recorded.begin() + (std::ptrdiff_t) numRecorded);
}

std::string firstLockDescription()
{
    // Empty when the last probe counted nothing, since begin clears firstObject.
    if (firstObject == nullptr)
        return {};
    // snprintf cuts the head to 95 characters if needed; the stack text is appended in full.
    char head[96];
    std::snprintf (head, sizeof (head), "%s on %p, from:\n", nameOf (firstKind), firstObject);
    return head + firstStack.describe();
}
} // namespace lockprobe

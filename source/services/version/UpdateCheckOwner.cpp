/*
 * Holds at most one worker. start gives it its own thread, a later call reaps it once the task has
 * set its finished flag, and the destructor cancels and joins it. The registry keeps only a weak
 * reference, so the owner lives exactly as long as some caller holds the shared pointer acquire
 * returned. The owner's lock guards the worker pointer, and each worker's own lock guards its
 * finished flag.
 */
#include "services/version/UpdateCheckOwner.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace version
{
// Kept on the heap so the pointer its thread captured stays valid while the owner's unique pointer
// to it moves.
struct UpdateCheckOwner::Worker
{
    CheckCancellation cancellation;
    mutable std::mutex stateLock;
    mutable std::condition_variable finishedChanged;
    bool finished = false;
    std::thread thread;

    void run (const Task& task)
    {
        try
        {
            task (cancellation);
        }
        catch (...)
        {
            // A failed check changes nothing; the next instance tries again.
        }

        {
            // The flag is set under the lock before notifying, so a waiter testing its predicate
            // cannot miss the change.
            const std::lock_guard<std::mutex> guard (stateLock);
            finished = true;
        }
        finishedChanged.notify_all();
    }

    bool hasFinished() const
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        return finished;
    }

    bool waitUntilFinished (int timeoutMs) const
    {
        std::unique_lock<std::mutex> guard (stateLock);
        return finishedChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return finished; });
    }

    // The request notices a cancel within about a second (the HTTP client's wait step), so this
    // join is short. It never gives up and detaches: a thread left running in code that is about
    // to be unloaded would crash the host.
    void cancelAndJoin()
    {
        cancellation.cancel();

        if (thread.joinable())
            thread.join();
    }
};

namespace
{
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::weak_ptr<UpdateCheckOwner>& sharedOwner()
{
    static std::weak_ptr<UpdateCheckOwner> owner;
    return owner;
}
} // namespace

UpdateCheckOwner::UpdateCheckOwner() = default;

std::shared_ptr<UpdateCheckOwner> UpdateCheckOwner::acquire()
{
    const std::lock_guard<std::mutex> guard (registryLock());

    if (auto existing = sharedOwner().lock())
        return existing;

    // The constructor is private, so the owner is made with new. The registry's weak reference
    // does not keep it alive.
    std::shared_ptr<UpdateCheckOwner> created (new UpdateCheckOwner());
    sharedOwner() = created;
    return created;
}

std::shared_ptr<UpdateCheckOwner> UpdateCheckOwner::current()
{
    const std::lock_guard<std::mutex> guard (registryLock());
    return sharedOwner().lock();
}

UpdateCheckOwner::~UpdateCheckOwner()
{
    std::unique_ptr<Worker> running;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The worker is taken out under the lock and joined after the lock is released.
        running = std::move (worker);
    }

    if (running != nullptr)
        running->cancelAndJoin();
}

bool UpdateCheckOwner::start (Task task)
{
    const std::lock_guard<std::mutex> guard (lock);
    // A check that has ended no longer blocks a new one.
    reapFinishedWorker();

    if (worker != nullptr)
        return false;

    auto fresh = std::make_unique<Worker>();

    // Creating the thread can throw. The fresh worker, which then holds no thread, is destroyed
    // and nothing runs.
    try
    {
        auto* target = fresh.get();
        fresh->thread = std::thread ([target, work = std::move (task)] { target->run (work); });
    }
    catch (...)
    {
        return false;
    }

    worker = std::move (fresh);
    return true;
}

bool UpdateCheckOwner::isCheckRunning() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return worker != nullptr && !worker->hasFinished();
}

bool UpdateCheckOwner::waitUntilIdle (int timeoutMs) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // The owner's lock is held for the whole wait, so start and isCheckRunning on other threads
    // block until it returns.
    return worker == nullptr || worker->waitUntilFinished (timeoutMs);
}

void UpdateCheckOwner::reapFinishedWorker()
{
    if (worker != nullptr && worker->hasFinished())
    {
        // The task has already returned, so this join only waits for the thread to exit. The
        // caller holds the owner's lock.
        worker->thread.join();
        worker.reset();
    }
}
} // namespace version

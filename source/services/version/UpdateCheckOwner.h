#pragma once

#include "services/version/CheckCancellation.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <mutex>

namespace version
{
// Keeps the update-check thread of the process, so that it can never outlive the plug-in's code.
// Every plug-in instance holds the shared owner for its whole life:
//
//     std::shared_ptr<version::UpdateCheckOwner> updateChecks = version::UpdateCheckOwner::acquire();
//
// When the last holder lets go, the owner cancels a running check and joins its thread before
// the destructor returns, so the module can be unloaded right after the last instance is gone
// (a host scanning the plug-in creates an instance and unloads it at once). A check is only ever
// started while some instance holds the owner. At most one check runs at a time.
class UpdateCheckOwner
{
public:
    using Task = std::function<void (CheckCancellation&)>;

    // The owner the instances of this process share; created when none is held.
    static std::shared_ptr<UpdateCheckOwner> acquire();

    // The shared owner while some instance holds it, else null (never creates one).
    static std::shared_ptr<UpdateCheckOwner> current();

    // Cancels a running check and waits for its thread to end.
    ~UpdateCheckOwner();

    // Runs the task on a new thread. Returns false, running nothing, while a check is running
    // or when no thread can be started.
    bool start (Task task);

    bool isCheckRunning() const;

    // Waits until no check is running; false when the time ran out first.
    bool waitUntilIdle (int timeoutMs) const;

private:
    struct Worker;

    UpdateCheckOwner();
    void reapFinishedWorker();

    mutable std::mutex lock;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheckOwner)
};
} // namespace version

/*
 * A single lock covers both the cancelled flag and the attached stream, so a cancel() racing
 * attach() either reaches the attached stream or makes attach() refuse it; neither call can miss
 * the other.
 */
#include "services/version/CheckCancellation.h"

namespace version
{
void CheckCancellation::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    if (currentStream != nullptr)
        currentStream->cancel();
}

bool CheckCancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

bool CheckCancellation::attach (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (cancelled)
        return false;

    currentStream = &stream;
    return true;
}

void CheckCancellation::detach()
{
    const std::lock_guard<std::mutex> guard (lock);
    currentStream = nullptr;
}
} // namespace version

#pragma once

#include <JuceHeader.h>

#include <mutex>

namespace version
{
// Lets another thread stop a running update check: cancelling interrupts the request that is in
// flight and makes every later step give up.
class CheckCancellation
{
public:
    CheckCancellation() = default;

    void cancel();
    bool isCancelled() const;

    // While a stream is attached, cancel() also cancels it. attach() returns false (and attaches
    // nothing) once cancelled; the stream must be detached before it is destroyed.
    bool attach (juce::WebInputStream& stream);
    void detach();

private:
    mutable std::mutex lock;
    bool cancelled = false;
    juce::WebInputStream* currentStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (CheckCancellation)
};
} // namespace version

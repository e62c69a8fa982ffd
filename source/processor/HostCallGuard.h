#pragma once

#include <JuceHeader.h>

#include <chrono>

// Holds the plug-in's JUCE message thread still, between two of its messages, for as long as it lives.
//
// A host may call the state and program operations on a thread of its own while the plug-in's message
// thread runs (on Linux a JUCE plug-in runs its own message thread whenever no host run loop is
// attached). The parameter state flushes parameter values into its tree through the undo manager on
// that message thread, and the modulation facade and the preset library do their work there too, so a
// host call that touches any of them must not overlap it. On the message thread itself, or with no
// message manager at all, there is nothing to hold and the guard does nothing.
//
// The hold is taken the way JUCE's own message manager lock takes it, but never waits longer than its
// patience: a host that blocks its message thread while it waits for the very call it made would
// otherwise hang for ever. When the patience runs out the call goes ahead unheld, and that is logged.
//
// Only host-facing calls take it; nothing on the audio thread ever does.
class HostCallGuard final
{
public:
    static constexpr std::chrono::milliseconds defaultPatience { 5000 };

    explicit HostCallGuard (std::chrono::milliseconds patience = defaultPatience);
    ~HostCallGuard();

    // True when the calling thread may touch what the message thread owns: it is that thread, there is
    // no message thread, or the hold was taken.
    bool isSerialised() const noexcept { return serialised; }

private:
    bool holdWithin (std::chrono::milliseconds patience);

    juce::MessageManager::Lock lock;
    bool serialised = true;

    JUCE_DECLARE_NON_COPYABLE (HostCallGuard)
};

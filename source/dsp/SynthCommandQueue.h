#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>

// What another thread asks the synthesiser's audio thread to do with its voices.
struct SynthCommand
{
    enum class Type : std::uint8_t
    {
        voiceSwitch, // voice `voice` switched on (value > 0) or off, with the value the switch has
        trueMpeMode, // value > 0: true-MPE mode, otherwise legacy mode
        focusVoice, // voice `voice` takes the display focus
        allVoicesOff // every voice stops; value > 0 lets the notes tail off
    };

    Type type = Type::voiceSwitch;
    int voice = 0;
    float value = 0.0f;
};

// Carries commands to the audio thread, which carries them out at the start of its next block.
//
// Two single-producer single-consumer rings (juce::AbstractFifo over fixed arrays), both drained by
// the audio thread, which takes no lock:
//  - the rendering thread's own ring, for requests the audio thread makes itself (a VST3 host
//    announces automation on the audio thread just before the block);
//  - a shared ring for every other thread (the message thread, a host's automation or UI thread).
//    Several such threads may push at once, so its producers take turns through a spin lock that
//    guards one push, a few stores; the audio thread never takes it.
// The rendering thread is known from the last drain. A host that moves rendering to another thread
// may, for one block, have the previous audio thread push as well: the own ring's producers are
// therefore also guarded, by a try-lock, and a push that finds it taken goes to the shared ring.
//
// A full ring drops the command and reports false; the caller keeps enough state to catch up.
class SynthCommandQueue
{
public:
    static constexpr int capacity = 256;

    // Any thread.
    bool push (const SynthCommand& command) noexcept
    {
        if (isRenderingThread())
            if (const juce::SpinLock::ScopedTryLockType own (ownProducer); own.isLocked())
                return write (ownRing, command);

        const juce::SpinLock::ScopedLockType shared (sharedProducer);
        return write (sharedRing, command);
    }

    // The audio thread, or the preparing thread while no block renders: hands every queued command
    // to `apply`, the other threads' first.
    template <typename Apply>
    void drain (Apply&& apply)
    {
        renderingThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
        read (sharedRing, apply);
        read (ownRing, apply);
    }

    // The thread that drains: nothing else may drain meanwhile.
    bool isRenderingThread() const noexcept
    {
        return renderingThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();
    }

private:
    struct Ring
    {
        juce::AbstractFifo fifo { capacity };
        std::array<SynthCommand, capacity> slots {};
    };

    static bool write (Ring& ring, const SynthCommand& command) noexcept
    {
        const auto scope = ring.fifo.write (1);
        if (scope.blockSize1 < 1)
            return false;
        ring.slots[(size_t) scope.startIndex1] = command;
        return true;
    }

    template <typename Apply>
    static void read (Ring& ring, Apply& apply)
    {
        // Only what was there when the drain began: a command pushed meanwhile waits for the next block.
        const auto scope = ring.fifo.read (ring.fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            apply (ring.slots[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            apply (ring.slots[(size_t) (scope.startIndex2 + i)]);
    }

    Ring sharedRing;
    Ring ownRing;
    juce::SpinLock sharedProducer;
    juce::SpinLock ownProducer;
    std::atomic<juce::Thread::ThreadID> renderingThread { nullptr };
};

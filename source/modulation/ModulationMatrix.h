#pragma once

#include "feed/BlockSnapshot.h"
#include "modulation/ModulationTarget.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

class ModulationSource;
struct SharedDataObject;

// The routing engine of one modulation context: numbers the targets and source outputs registered in
// it (one index space, in registration order), keeps one sample buffer per source output, the list of
// connections and one ModulationTarget per modulated parameter.
//
// Threads. Connection edits are queued from any thread and applied in batches by handleAsyncUpdates,
// which only non-audio threads run (the facade and the loader right after queuing; a message-thread
// callback catches edits nobody applied). A batch is applied to a private copy of the routing (the
// connection list and every target's source list), which is then published with one atomic pointer
// swap. The audio thread takes the newest published routing at the start of each block
// (adoptPublishedRouting) and hands the one it let go back for freeing, so it sees a batch whole or
// not at all, never waits for the editor, and never frees or allocates. Registration and prepare run
// before audio processing, as the host guarantees for prepare.
class ModulationMatrix
{
public:
    struct Connection
    {
        int sourceIndex = -1;
        int targetIndex = -1;
        float amount = 0.0f;
        float offset = 0.0f;
    };

    struct SourceOutputInfo
    {
        ModulationSource* source = nullptr;
        int output = 0;
        juce::String id;
    };

    struct ModulationStats
    {
        int totalConnections = 0;
        int activeSources = 0;
        int activeTargets = 0;
        int totalSources = 0;
        int totalTargets = 0;
    };

    // A queued edit changes the connection list and the targets of the routing being built; the
    // target pointer of an index that is not a target is null.
    using Edit = std::function<void (std::vector<Connection>&, std::vector<ModulationTarget*>&)>;

    ModulationMatrix();
    ~ModulationMatrix();

    ModulationMatrix (const ModulationMatrix&) = delete;
    ModulationMatrix& operator= (const ModulationMatrix&) = delete;

    // The most held runs one block of a source output may hand over with writeHeldRuns.
    static constexpr int maxHeldRuns = 16;

    // ---- Set-up (message thread, before audio processing) ----
    void registerTarget (const juce::String& id, const juce::NormalisableRange<float>& range);
    int registerSourceOutput (ModulationSource* source, int output, const juce::String& id, double modulationRate);
    void prepare (int newBlockSize, double newSampleRate);
    void setSharedData (SharedDataObject* data) noexcept { sharedData = data; }
    SharedDataObject* getSharedData() const noexcept { return sharedData; }
    void setChangeCallback (std::function<void()> callback);
    void setDependencyCallback (std::function<void()> callback);

    // ---- Lookups (any thread; the maps change only during set-up) ----
    int getIndex (const juce::String& id) const;
    juce::String getName (int index) const;
    int getNumMuteBits() const noexcept { return mutedSources.size(); }
    int getNumIndices() const noexcept { return nextIndex; }
    juce::String translateParameterIdToVoice (const juce::String& id, int voice) const;
    const std::map<juce::String, int>& getIdToIndex() const noexcept { return idToIndex; }
    SourceOutputInfo getSourceOutputInfo (int index) const;
    ModulationSource* getTargetOwner (int targetIndex) const noexcept;
    double getSourceRate (int index) const noexcept;
    bool isDecimatedSource (int index) const noexcept;
    int getBlockSize() const noexcept { return blockSize; }
    double getSampleRate() const noexcept { return sampleRate; }

    // ---- Edits (any thread; each queues one edit, applied by the next handleAsyncUpdates) ----
    void addConnection (int sourceIndex, int targetIndex, float amount, float offset);
    void removeConnection (int sourceIndex, int targetIndex);
    void removeSourceConnections (int sourceIndex);
    void clearAllConnections();
    void loadConnectionsTree (const juce::ValueTree& connectionsTree);

    // Applies every queued edit as one batch and publishes the result; refreshes the editor's snapshot
    // under try-lock; calls the change and dependency callbacks. Never call it on the audio thread.
    void handleAsyncUpdates();
    bool hasQueuedEdits() const noexcept { return hasPendingEdits.load (std::memory_order_acquire); }

    // ---- Audio path (the thread that runs the context's blocks) ----
    // Takes the newest published routing; true when it changed. Lock-free and allocation-free.
    bool adoptPublishedRouting() noexcept;

    // Copies samples of one source output; never writes past the prepared buffer.
    void updateSourceBuffer (int sourceIndex, const float* data, int numSamples, int startSample) noexcept;
    // Stores one block of a sample-and-hold source output given as runs: run r holds
    // values[r * stride] from starts[r] up to the next run's start, the last one up to numSamples;
    // starts[0] is 0 and the starts rise. The buffer then reads exactly as if every sample had been
    // copied, but samples are written only where they are read: at once for a source the current
    // routing connects (skipped when the buffer already holds a lone run's value), otherwise when the
    // buffer is asked for or the routing starts to connect the source. Never writes past the
    // prepared buffer.
    void writeHeldRuns (
        int sourceIndex, const int* starts, const float* values, int stride, int numRuns, int numSamples) noexcept;
    // Writes one held sample of one source output (the sample-by-sample path); `count` and the rate
    // argument are not needed: the source already holds its value between updates.
    void updateSourceBufferDecimated (
        int sourceIndex, const float* value, int sampleIndex, int count, double callerSampleRate) noexcept;

    // Publishes the display snapshot of this block: every source output's value and every target's
    // modulation sum at sample 0. Once per block, after the modulators have written their outputs.
    void publishDisplaySnapshot() noexcept;

    // Sum of offset + amount x source sample over the target's connections (muted sources add only
    // their offset); 0 for an index that is not a target.
    float getModulationValue (int targetIndex, int sampleIndex) const noexcept;

    // The target's modulated value at a sample of the current block, or baseValue for an index that is
    // not a target. The hottest call of the synthesiser: no lock, no allocation.
    float getModulatedParameterValue (int targetIndex, float baseValue, int sampleIndex) const noexcept
    {
        const auto& targets = audioRouting->targets;
        if (targetIndex < 0 || (size_t) targetIndex >= targets.size())
            return baseValue;

        const auto& target = targets[(size_t) targetIndex];
        return target.isValid() ? target.getModulatedValue (baseValue, sampleIndex) : baseValue;
    }

    // What the audio thread evaluates (valid until its next adoptPublishedRouting).
    const std::vector<Connection>& getConnections() const noexcept { return audioRouting->connections; }
    // The positions in getConnections() of the connections into a target, in connection order (audio thread).
    std::span<const int> getTargetConnections (int targetIndex) const noexcept
    {
        const auto& starts = audioRouting->targetConnectionStarts;
        if (targetIndex < 0 || (size_t) targetIndex + 1 >= starts.size())
            return {};

        const auto* first = audioRouting->targetConnections.data();
        return { first + starts[(size_t) targetIndex], first + starts[(size_t) targetIndex + 1] };
    }
    // True when a connection of the current routing goes into the target (audio thread).
    bool hasTargetConnections (int targetIndex) const noexcept
    {
        const auto& starts = audioRouting->targetConnectionStarts;
        return targetIndex >= 0 && (size_t) targetIndex + 1 < starts.size()
               && starts[(size_t) targetIndex] != starts[(size_t) targetIndex + 1];
    }
    const ModulationTarget* getTarget (int targetIndex) const noexcept;
    float getCurrentValue (int sourceIndex) const noexcept;
    bool isSourceMuted (int sourceIndex) const noexcept { return mutedSources.isMuted (sourceIndex); }
    int getSourceBufferSize (int sourceIndex) const noexcept;
    // Writes out held runs not yet written, so the samples are current.
    const std::vector<float>* getSourceBuffer (int sourceIndex) const noexcept;

    // ---- Editor and saving (non-audio threads) ----
    float getConnectionAmount (int sourceIndex, int targetIndex) const;
    ModulationStats getModulationStats() const;
    std::vector<Connection> copyConnectionSnapshot() const;
    void setMuteBit (int index, bool muted) noexcept { mutedSources.set (index, muted); }

    // The modulated value for displays on an editor thread: the connections as of the latest applied
    // batch (an edit shows at once, with or without audio running) over the source values of the last
    // published block, all from that one block. Never reads what the audio thread is writing. Only
    // sample 0 of a block is published, so `sampleIndex` is not used.
    float getEditorModulatedParameterValue (int targetIndex, float baseValue, int sampleIndex) const;

    // The modulated value as the last published block computed it (connections as the audio thread
    // used them): lock-free and allocation-free, for OpenGL render threads. baseValue for an index
    // that is not a target.
    float getDisplayedModulatedValue (int targetIndex, float baseValue) const noexcept;

    // The per-block display snapshot, indexed by matrix index (sources: value at sample 0; targets:
    // modulation sum at sample 0).
    const BlockSnapshot& getDisplaySnapshot() const noexcept { return displaySnapshot; }
    // Capacity of the newest connection list; it grows in steps of 50.
    size_t getConnectionCapacity() const;

    // The editor's copy of the connections as of the last applied batch. Readers hold snapshotLock;
    // the matrix only ever tries it when it refreshes the copy.
    juce::CriticalSection snapshotLock;
    std::vector<Connection> connectionSnapshot;

private:
    struct Routing
    {
        std::vector<Connection> connections;
        std::vector<ModulationTarget> targets;
        // Per source index: whether a connection or a target of this routing reads its samples.
        std::vector<char> readsSource;
        // The connection positions grouped by target index, each group in connection order: target t's
        // are targetConnections[targetConnectionStarts[t] .. targetConnectionStarts[t + 1]).
        std::vector<int> targetConnections;
        std::vector<int> targetConnectionStarts;
        // The target indices with a source listed: the only targets whose sum can move between blocks.
        std::vector<int> targetsWithSources;
        Routing* nextRetired = nullptr;
    };

    // One block of held runs of a source output whose samples are not written out yet.
    struct HeldRuns
    {
        int numRuns = 0; // 0: the buffer holds every sample
        int length = 0;
        std::array<int, maxHeldRuns> starts {};
        std::array<float, maxHeldRuns> values {};
    };

    bool isSourceRead (int sourceIndex) const noexcept;
    void writeOutHeldRuns (int sourceIndex) const noexcept;
    void fillRuns (
        int sourceIndex, const int* starts, const float* values, int stride, int numRuns, int length) const noexcept;
    void forgetUniformPrefixFrom (int sourceIndex, int sample) const noexcept;
    static void markReadSources (Routing& routing, size_t numIndices);
    static void groupConnectionsByTarget (Routing& routing);
    static void listTargetsWithSources (Routing& routing);
    void publishDisplayValue (int index) noexcept;

    class AsyncApplier;

    void queueEdit (Edit edit);
    void publish (std::unique_ptr<Routing> next);
    std::unique_ptr<Routing> copyOfNewestRouting() const;
    void freeRetiredRoutings();
    void refreshSnapshotAndNotify();
    void sizeDisplaySnapshot(); // call with applyLock held
    int findVoiceNumber() const;
    void log (const juce::String& message) const;

    void applyAdd (std::vector<Connection>&, std::vector<ModulationTarget*>&, Connection);
    static void
    applyRemove (std::vector<Connection>&, std::vector<ModulationTarget*>&, int sourceIndex, int targetIndex);
    static void applyRemoveSource (std::vector<Connection>&, std::vector<ModulationTarget*>&, int sourceIndex);
    void applyClearAll (std::vector<Connection>&, std::vector<ModulationTarget*>&);
    void applyReplaceAll (std::vector<Connection>&,
                          std::vector<ModulationTarget*>&,
                          const std::vector<Connection>& list,
                          int voice);

    std::function<void()> dependencyCallback;
    SharedDataObject* sharedData = nullptr;
    std::map<juce::String, int> idToIndex;
    std::vector<juce::String> names;
    std::vector<SourceOutputInfo> sourceOutputs;
    // A deque keeps every buffer at its address while more are registered: targets point at them.
    // Mutable, like the two vectors below: a const read may write out held runs first.
    mutable std::deque<std::vector<float>> sourceBuffers;
    // The address of every element of sourceBuffers, for the audio path (a deque's own indexing costs
    // more than the rest of a held-run hand-over).
    std::vector<std::vector<float>*> sourceBufferAddresses;
    // Per source index, audio thread only: the runs not yet written out, and how many samples from
    // the buffer's start are known to hold uniformValue (so a lone run of that value needs no writing).
    mutable std::vector<HeldRuns> pendingRuns;
    mutable std::vector<int> uniformLength;
    mutable std::vector<float> uniformValue;
    std::vector<ModulationSource*> targetOwners;
    int nextIndex = 0;
    std::vector<float> currentValues;
    MuteBits mutedSources;
    std::vector<int> lastDecimatedStep;
    std::vector<bool> decimatedSources;
    std::vector<double> sourceRates;
    double sampleRate = 44100.0;
    int blockSize = 512;

    juce::CriticalSection editLock;
    std::vector<Edit> pendingEdits;
    std::atomic<bool> hasPendingEdits { false };
    std::function<void()> changeCallback;

    // Serialises the threads that apply batches; never taken by the audio thread.
    juce::CriticalSection applyLock;
    Routing* newestRouting = nullptr; // guarded by applyLock
    std::atomic<Routing*> publishedRouting { nullptr };
    Routing* audioRouting = nullptr; // owned by the audio thread between set-up and destruction
    std::atomic<Routing*> retiredRoutings { nullptr };
    bool snapshotStale = false; // guarded by applyLock

    std::unique_ptr<AsyncApplier> asyncApplier;

    // Written by the audio thread once per block, read by editor threads; sized during registration.
    BlockSnapshot displaySnapshot;
    // Every source index, in registration order (set-up only).
    std::vector<int> sourceIndexList;
    // Audio thread: a target without sources shows its offset, which only a new routing changes, so
    // such targets are published again only after a routing change or a registration.
    bool displayNeedsFullPass = true;
    int displayFullPassCount = -1;
    // The range of every target index, fixed at registration (default for indexes that are not targets).
    std::vector<ModulationTarget> displayTargets;
    // The editor's copy of one publication; guarded by applyLock.
    mutable std::vector<float> editorDisplayCopy;
};

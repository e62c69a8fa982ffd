#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class ITempoSyncable;

// Follows the host transport for the tempo-synced modulators. The processor feeds it the play head
// once per block; modulators ask it, per modulation step, whether a beat division starts now.
class TempoSyncManager
{
public:
    // Cycles per four beats are given by getBeatDivisionFactor; the order is the order of the
    // beat-division choice list that the parameters use.
    enum BeatDivision : int
    {
        Div16_1 = 0,
        Div8_1,
        Div4_1,
        Div2_1,
        Div1_1,
        Div1_2,
        Div1_4,
        Div1_8,
        Div1_16,
        Div1_32,
        Div1_64,
        Div1_3T,
        Div1_6T,
        Div1_12T,
        Div1_24T,
        Div1_48T,
        Div1_96T,
        Div1_5Q,
        Div1_10Q,
        Div1_20Q,
        Div1_40Q,
        Div1_80Q,
        Div1_160Q,
        Div1_7S,
        Div1_14S,
        Div1_28S,
        Div1_56S,
        Div1_112S,
        Div1_224S,
        Div1_11,
        Div1_13,
        Div1_17,
        Div1_19,
        Div1_23,
        Div1_29,
        Div1_31
    };

    static constexpr int numBeatDivisions = 36;

    // Cycles per four beats; a value outside the table counts as one cycle per beat.
    static double getBeatDivisionFactor (int division) noexcept;

    TempoSyncManager();
    ~TempoSyncManager();

    void registerTempoSyncable (ITempoSyncable* listener);
    void unregisterTempoSyncable (ITempoSyncable* listener);

    // Audio thread, once per block, before any modulator runs.
    void updateFromPlayHead (juce::AudioPlayHead* playHead, int numSamples, double newSampleRate);

    // Audio thread. True when `division` starts at `sample` of the current block for this asker.
    // `rate` only selects the phase memory; `asker` identifies the caller.
    bool isBeatDivisionStartAtSamplePPQ (int sample, BeatDivision division, double rate, const void* asker) const;

    size_t getNumPhaseEntries() const noexcept { return phaseMemory.size(); }

    // Transport state, read directly by the modulators.
    std::atomic<juce::int64> samplePosition { 0 };
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> ppqPosition { 0.0 };
    std::atomic<double> lastPpqPosition { 0.0 };
    std::atomic<double> blockStartPpq { 0.0 };
    std::atomic<int32_t> timeSignatureNumerator { 4 };
    std::atomic<int32_t> timeSignatureDenominator { 4 };
    std::atomic<bool> playing { false };
    std::atomic<bool> wasPlaying { false };
    std::atomic<double> samplesPerBeat { 0.0 };
    std::atomic<int32_t> blockSize { 0 };
    std::atomic<juce::int64> lastResyncSample { 0 };

    static constexpr juce::int64 resyncIntervalSamples = 176401;

private:
    // Fixed-capacity phase memory: the audio thread never allocates when a new asker shows up.
    class PhaseMemory
    {
    public:
        struct State
        {
            double lastPhase = 0.0;
            bool isFresh = true;
            bool hasFired = false;
        };

        PhaseMemory();

        State& findOrCreate (const void* asker, uint32_t roundedRate, int division) noexcept;
        void clear() noexcept;
        void markAllFresh() noexcept;
        void clearFired() noexcept;
        size_t size() const noexcept { return numUsed; }

        static constexpr size_t capacity = 4096;

    private:
        struct Slot
        {
            const void* asker = nullptr;
            uint32_t roundedRate = 0;
            int division = 0;
            uint32_t generation = 0;
            State state;
        };

        static uint64_t keyOf (const void* asker, uint32_t roundedRate, int division) noexcept;

        std::vector<Slot> slots;
        std::vector<uint16_t> usedSlots;
        size_t numUsed = 0;
        uint32_t generation = 1;
    };

    void recomputeSamplesPerBeat() noexcept;
    void applyTempo (double newBpm);
    void applyPlayState (bool nowPlaying) noexcept;
    void applyTimeSignature (int numerator, int denominator) noexcept;
    void resyncSampleCounterIfDue() noexcept;
    void notifyTempoChange (double newBpm);

    mutable PhaseMemory phaseMemory;

    std::vector<ITempoSyncable*> listeners;
    std::mutex listenersLock;
    // Set when the audio thread found the listener list busy; the next block notifies again.
    std::atomic<bool> tempoNotificationPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSyncManager)
};

// Listener of the tempo-sync clock. The clock itself only calls onTempoChange; the other
// notifications are for the modulators' own use.
class ITempoSyncable
{
public:
    virtual ~ITempoSyncable() = default;

    virtual void setTempoSyncManager (TempoSyncManager* manager) = 0;
    virtual void onBeatStartAtSample (TempoSyncManager::BeatDivision division, int sample, double sampleRate) = 0;
    virtual void onBarStartAtSample (int sample, double sampleRate) { juce::ignoreUnused (sample, sampleRate); }
    virtual void onBeatStart (TempoSyncManager::BeatDivision division) { juce::ignoreUnused (division); }
    virtual void onBarStart() {}
    virtual void onTempoChange (double bpm) = 0;
    virtual void onTransportStart() {}
    virtual void onTransportStop() {}
};

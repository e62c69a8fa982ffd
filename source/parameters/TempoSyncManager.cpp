/*
 * Tracks the host transport once per block and answers, per asker, whether a tempo-synced beat
 * division starts at a given sample. updateFromPlayHead stores tempo, play state, PPQ position and
 * time signature in the atomics, notifies registered listeners of tempo changes, and periodically
 * pulls the sample counter back to where the PPQ position says it should be.
 * isBeatDivisionStartAtSamplePPQ turns the PPQ position into a phase within the division's cycle
 * and compares it with the phase remembered for that asker, rate and division. Transport starts,
 * stops, tempo and signature changes and resyncs reset or relax that memory so starts are neither
 * missed nor doubled.
 */
#include "parameters/TempoSyncManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Cycles per four beats, indexed by BeatDivision; for example Div1_4 maps to 4.0, one cycle per
// beat.
constexpr std::array<double, TempoSyncManager::numBeatDivisions> beatDivisionFactors {
    0.0625, 0.125, 0.25, 0.5,  1.0,   2.0,   4.0, 8.0, 16.0, 32.0, 64.0, // straight
    3.0,    6.0,   12.0, 24.0, 48.0,  96.0, // triplets
    5.0,    10.0,  20.0, 40.0, 80.0,  160.0, // quintuplets
    7.0,    14.0,  28.0, 56.0, 112.0, 224.0, // septuplets
    11.0,   13.0,  17.0, 19.0, 23.0,  29.0,  31.0 // primes
};

constexpr double firstPartOfCycle = 0.05; // a fresh asker reports a start only this early in a cycle
constexpr double wrapThreshold = 0.1; // a phase drop larger than this is a wrap, not jitter
constexpr double resyncToleranceSeconds = 0.1;

// The host's numbers are outside input: a tempo or position that is not finite is ignored.
bool isUsable (double value) noexcept { return std::isfinite (value); }

// For example, 2.4 rounds to 2; zero, negative and NaN rates give 0, and rates beyond the uint32_t
// range give its maximum.
uint32_t roundRate (double rate) noexcept
{
    if (!(rate > 0.0)) // also catches NaN
        return 0;
    if (rate >= static_cast<double> (std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t> (std::lround (rate));
}
} // namespace

// The fallback of 4.0 means one cycle per beat, the same as Div1_4.
double TempoSyncManager::getBeatDivisionFactor (int division) noexcept
{
    if (division < 0 || division >= numBeatDivisions)
        return 4.0;
    return beatDivisionFactors[static_cast<size_t> (division)];
}

//==============================================================================
TempoSyncManager::PhaseMemory::PhaseMemory()
    : slots (capacity)
    , usedSlots (capacity)
{
}

// Folds the pointer to 32 bits and combines it with the rate and division. Equal keys for
// different askers are harmless, because findOrCreate compares all three fields before reusing a
// slot.
uint64_t TempoSyncManager::PhaseMemory::keyOf (const void* asker, uint32_t roundedRate, int division) noexcept
{
    const auto pointer = static_cast<uint64_t> (reinterpret_cast<uintptr_t> (asker));
    const auto folded = (pointer >> 32) ^ (pointer & 0xffffffffu);
    auto key = (folded << 32) | (static_cast<uint64_t> (roundedRate) << 16)
               | static_cast<uint64_t> (static_cast<uint32_t> (division));

    // Mix the bits so neighbouring askers do not fill neighbouring slots.
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return key;
}

// Returns a reference that stays valid only until the next clear(), which can happen inside a
// later findOrCreate call.
TempoSyncManager::PhaseMemory::State&
TempoSyncManager::PhaseMemory::findOrCreate (const void* asker, uint32_t roundedRate, int division) noexcept
{
    // Keep the table sparse enough for short probes; forgetting every phase is what a transport
    // start does anyway, so it is the safe way out of a full table.
    if (numUsed >= capacity - capacity / 4)
        clear();

    // The mask works only because capacity is a power of two: 4096 - 1 = 4095.
    const size_t mask = capacity - 1;
    auto index = static_cast<size_t> (keyOf (asker, roundedRate, division)) & mask;

    // Linear probing. The loop always ends, because the table is cleared at 3072 of 4096 used
    // slots, so a free slot always exists.
    for (;;)
    {
        auto& slot = slots[index];

        // A slot from an older generation counts as empty, which lets clear() forget every entry
        // without touching the slots.
        if (slot.generation != generation)
        {
            slot.asker = asker;
            slot.roundedRate = roundedRate;
            slot.division = division;
            slot.generation = generation;
            slot.state = State {};
            usedSlots[numUsed++] = static_cast<uint16_t> (index);
            return slot.state;
        }

        if (slot.asker == asker && slot.roundedRate == roundedRate && slot.division == division)
            return slot.state;

        index = (index + 1) & mask;
    }
}

void TempoSyncManager::PhaseMemory::clear() noexcept
{
    numUsed = 0;

    // Bumping the generation invalidates every slot at once. Only a wrap to zero needs the full
    // sweep that resets the slots and restarts at 1.
    if (++generation == 0)
    {
        // After a wrap of the generation counter old slots could look current again.
        for (auto& slot : slots)
            slot.generation = 0;
        generation = 1;
    }
}

// After a stop the next reading may sit anywhere in the cycle. Marking entries fresh keeps that
// jump from being read as a wrap, and reports a start only if the phase is inside the early
// window.
void TempoSyncManager::PhaseMemory::markAllFresh() noexcept
{
    for (size_t i = 0; i < numUsed; ++i)
    {
        auto& state = slots[usedSlots[i]].state;
        state.hasFired = false;
        state.isFresh = true;
    }
}

// Lets each asker fire again inside the early window after the grid has shifted.
void TempoSyncManager::PhaseMemory::clearFired() noexcept
{
    for (size_t i = 0; i < numUsed; ++i)
        slots[usedSlots[i]].state.hasFired = false;
}

//==============================================================================
TempoSyncManager::TempoSyncManager() = default;

TempoSyncManager::~TempoSyncManager() = default;

void TempoSyncManager::registerTempoSyncable (ITempoSyncable* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (listenersLock);

    // Duplicates are ignored, so unregister needs to remove only one match.
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void TempoSyncManager::unregisterTempoSyncable (ITempoSyncable* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (listenersLock);

    const auto found = std::find (listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase (found);
}

// For example, 44100 Hz at 120 BPM gives 22050 samples per beat. A non-positive rate or tempo
// gives 0.
void TempoSyncManager::recomputeSamplesPerBeat() noexcept
{
    const double rate = sampleRate.load();
    const double tempo = bpm.load();
    samplesPerBeat.store (rate > 0.0 && tempo > 0.0 ? rate * 60.0 / tempo : 0.0);
}

void TempoSyncManager::updateFromPlayHead (juce::AudioPlayHead* playHead, int numSamples, double newSampleRate)
{
    sampleRate.store (newSampleRate);
    blockSize.store (numSamples);
    // The counter advances before the resync check, so the check sees the position at the end of
    // this block.
    samplePosition.fetch_add (numSamples);

    // A notification that failed its try-lock on an earlier block is retried here, before any new
    // tempo is applied.
    if (tempoNotificationPending.exchange (false))
        notifyTempoChange (bpm.load());

    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;

    // Changes of 0.01 BPM or less are ignored; for example, 120.005 against 120 neither notifies
    // nor clears fired flags.
    if (const auto tempo = position->getBpm();
        tempo.hasValue() && isUsable (*tempo) && std::abs (*tempo - bpm.load()) > 0.01)
        applyTempo (*tempo);

    applyPlayState (position->getIsPlaying());

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && isUsable (*ppq))
    {
        lastPpqPosition.store (ppqPosition.load());
        ppqPosition.store (*ppq);
        blockStartPpq.store (*ppq);
    }

    if (const auto signature = position->getTimeSignature(); signature.hasValue())
        applyTimeSignature (signature->numerator, signature->denominator);

    // This runs last, so it compares against the PPQ position that was just stored.
    resyncSampleCounterIfDue();
}

void TempoSyncManager::applyTempo (double newBpm)
{
    bpm.store (newBpm);
    recomputeSamplesPerBeat();
    // A new tempo moves the beat grid, so a start already taken in the early window may be due
    // again.
    phaseMemory.clearFired();
    notifyTempoChange (newBpm);
}

void TempoSyncManager::notifyTempoChange (double newBpm)
{
    // Copy a chunk under the lock and call outside it, so a listener may (un)register itself and
    // the audio thread never allocates for the copy. The message thread holds the lock only while it
    // (un)registers a modulator; rather than wait for it, the audio thread tries again on the next
    // block. The listeners read the tempo from the clock, so a repeated notification is harmless.
    constexpr size_t chunkSize = 32;
    std::array<ITempoSyncable*, chunkSize> chunk {};

    // The loop stops on the first chunk that is not full. With exactly 32 listeners, a second pass
    // copies nothing and ends the loop.
    for (size_t offset = 0;; offset += chunkSize)
    {
        size_t count = 0;
        {
            const std::unique_lock<std::mutex> lock (listenersLock, std::try_to_lock);
            if (!lock.owns_lock())
            {
                tempoNotificationPending.store (true);
                return;
            }
            if (offset < listeners.size())
            {
                count = std::min (chunkSize, listeners.size() - offset);
                std::copy_n (listeners.begin() + static_cast<std::ptrdiff_t> (offset), count, chunk.begin());
            }
        }

        for (size_t i = 0; i < count; ++i)
            chunk[i]->onTempoChange (newBpm);

        if (count < chunkSize)
            break;
    }
}

// The start branch forgets every phase, so each asker begins fresh. The stop branch keeps the
// entries but marks them fresh.
void TempoSyncManager::applyPlayState (bool nowPlaying) noexcept
{
    if (nowPlaying == playing.load())
        return;

    wasPlaying.store (playing.load());
    playing.store (nowPlaying);

    if (nowPlaying)
    {
        phaseMemory.clear();
        recomputeSamplesPerBeat();
    }
    else
    {
        phaseMemory.markAllFresh();
    }
}

// The samples-per-beat value and fired flags are refreshed only when either part of the signature
// actually changes.
void TempoSyncManager::applyTimeSignature (int numerator, int denominator) noexcept
{
    if (numerator == timeSignatureNumerator.load() && denominator == timeSignatureDenominator.load())
        return;

    timeSignatureNumerator.store (numerator);
    timeSignatureDenominator.store (denominator);
    recomputeSamplesPerBeat();
    phaseMemory.clearFired();
}

// Runs at most once per resyncIntervalSamples of advance. The mark is updated even when the tempo
// or rate is unusable.
void TempoSyncManager::resyncSampleCounterIfDue() noexcept
{
    if (samplePosition.load() - lastResyncSample.load() < resyncIntervalSamples)
        return;

    const double tempo = bpm.load();
    const double rate = sampleRate.load();

    if (tempo > 0.0 && rate > 0.0)
    {
        // For example, 48000 Hz at 120 BPM is 24000 samples per beat; a PPQ position of 10 expects
        // sample 240000.
        const double expectedPosition = (rate * 60.0 / tempo) * ppqPosition.load();
        // Kept below the int64 maximum so the cast that follows is defined.
        constexpr double int64Limit = 9.0e18;

        if (std::abs (expectedPosition) < int64Limit)
        {
            const auto expected = static_cast<juce::int64> (expectedPosition);
            // A tenth of a second, for example 4800 samples at 48000 Hz. A larger drift moves the
            // counter and forgets all phases.
            const auto tolerance = static_cast<juce::int64> (rate * resyncToleranceSeconds);

            if (std::abs (samplePosition.load() - expected) > tolerance)
            {
                samplePosition.store (expected);
                phaseMemory.clear();
            }
        }
    }

    lastResyncSample.store (samplePosition.load());
}

bool TempoSyncManager::isBeatDivisionStartAtSamplePPQ (int sample,
                                                       BeatDivision division,
                                                       double rate,
                                                       const void* asker) const
{
    const int size = blockSize.load();
    if (bpm.load() <= 0.0 || sampleRate.load() <= 0.0 || !playing.load() || size < 1)
        return false;

    const double factor = getBeatDivisionFactor (division);
    auto& state = phaseMemory.findOrCreate (asker, roundRate (rate), static_cast<int> (division));

    // Every sample of a block sees the block-start position: the update keeps only that one.
    const double start = blockStartPpq.load();
    const double position = start + (ppqPosition.load() - start) * sample / size;
    // A factor counts cycles per four beats, hence the 0.25. For example, Div1_4 at PPQ 2.5 gives
    // 2.5 cycles and a phase of 0.5.
    const double cycles = position * 0.25 * factor;
    // trunc rounds toward zero, so a negative position leaves a negative fraction. For example,
    // -0.3 becomes 0.7 after the correction below.
    double phase = cycles - std::trunc (cycles);
    if (phase < 0.0)
        phase += 1.0;

    bool isStart = false;

    // A fresh entry has no previous phase, so it reports a start only when it lands in the first
    // 5% of a cycle.
    if (state.isFresh)
    {
        isStart = phase < firstPartOfCycle;
        state.isFresh = false;
    }
    else if (phase >= state.lastPhase)
    {
        // A rising phase that is still inside the early window fires once. This catches a start
        // whose wrap fell between two queries.
        isStart = !state.hasFired && phase < firstPartOfCycle;
    }
    else
    {
        // For example, a previous phase of 0.97 and a current one of 0.02 drop by 0.95, which
        // counts as a wrap and a start. A drop from 0.50 to 0.45 is jitter.
        isStart = state.lastPhase - phase > wrapThreshold;
    }

    if (isStart)
        state.hasFired = true;

    state.lastPhase = phase;
    return isStart;
}

/*
 * Drives TempoSyncManager through a fake play head and checks what it reports: the beat-division
 * factor table, division starts reported once per cycle for each asker, tempo and samples-per-beat
 * tracking, listener notification, the periodic resync of its sample counter, and hosts that give
 * no position or non-finite numbers. Host owns both the play head and the manager. Each block()
 * writes the current quarter-note position into the play head, calls updateFromPlayHead, and only
 * then moves the position on while playing, so a question asked after block() sees that block's
 * start. The memory kept per asker is observed through getNumPhaseEntries.
 */
#include "parameters/TempoSyncManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace
{
// Stands in for the host's play head; tests edit info directly between blocks to change tempo,
// transport or time signature.
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // With reportsPosition false the manager gets an empty Optional, as from a host that
        // offers no position at all.
        if (!reportsPosition)
            return {};
        // Returns a copy of whatever info holds now, so edits made before the next block() take
        // effect there.
        return info;
    }

    PositionInfo info;
    bool reportsPosition = true;
};

// A host that plays a steady tempo: one call of block() renders one block and moves the position on.
struct Host
{
    // The defaults give 48000 × 60 / 120 = 24000 samples per beat, so each 375-sample block covers
    // 375 / 24000 = 1/64 beat and 64 blocks make one beat.
    explicit Host (double tempo = 120.0, double rate = 48000.0, int samplesPerBlock = 375)
        : bpm (tempo)
        , sampleRate (rate)
        , blockSize (samplesPerBlock)
    {
        playHead.info.setBpm (tempo);
        // A default-constructed time signature; the four-bar counts below rest on four beats per
        // bar.
        playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
    }

    void play (bool shouldPlay) { playHead.info.setIsPlaying (shouldPlay); }

    void block()
    {
        // The position is written before the update so the manager sees where this block starts,
        // not where it ends.
        playHead.info.setPpqPosition (ppq);
        clock.updateFromPlayHead (&playHead, blockSize, sampleRate);
        // Only a playing transport advances, by blockSize × bpm / (60 × sampleRate) beats; the bpm
        // member keeps the constructor's tempo even when a test sets another one on the play head.
        if (playHead.info.getIsPlaying())
            ppq += blockSize * bpm / (60.0 * sampleRate);
    }

    bool ask (TempoSyncManager::BeatDivision division, const void* asker, int sample = 0) const
    {
        // Every question passes 512.0 as third argument; a call with another value there is kept
        // as separate memory, as EachAskerAndDivisionHasItsOwnMemory shows.
        return clock.isBeatDivisionStartAtSamplePPQ (sample, division, 512.0, asker);
    }

    // Runs blocks and counts the starts one asker sees (asking once per block).
    int countStarts (int numBlocks, TempoSyncManager::BeatDivision division, const void* asker)
    {
        int starts = 0;
        for (int i = 0; i < numBlocks; ++i)
        {
            block();
            // Asking once, right after each update, means a start can be counted at most once per
            // block.
            starts += ask (division, asker) ? 1 : 0;
        }
        return starts;
    }

    double bpm, sampleRate;
    int blockSize;
    double ppq = 0.0;
    FakePlayHead playHead;
    TempoSyncManager clock;
};

// Records only tempo notifications; the other callbacks do nothing, so the listener tests count
// nothing else.
struct CountingListener final : public ITempoSyncable
{
    void setTempoSyncManager (TempoSyncManager*) override {}
    void onBeatStartAtSample (TempoSyncManager::BeatDivision, int, double) override {}
    void onTempoChange (double newBpm) override
    {
        ++calls;
        lastBpm = newBpm;
    }

    int calls = 0;
    double lastBpm = 0.0;
};

// Only the addresses of these two chars matter: they serve as two distinct asker keys.
char askerA = 'a';
char askerB = 'b';
} // namespace

TEST (TempoSyncManager, DivisionFactorsFollowTheTable)
{
    struct Case
    {
        int division;
        double factor;
    };
    // Indices 0 to 10 double from 1/16 up to 64, then come doubling runs from 3, 5 and 7, then
    // single odd factors up to 31; 36, 100 and -1 lie outside the table and fall back to 4, the
    // factor of Div1_4.
    const Case cases[] = { { 0, 0.0625 }, { 1, 0.125 }, { 2, 0.25 }, { 3, 0.5 }, { 4, 1 },   { 5, 2 },   { 6, 4 },
                           { 7, 8 },      { 8, 16 },    { 9, 32 },   { 10, 64 }, { 11, 3 },  { 12, 6 },  { 13, 12 },
                           { 14, 24 },    { 15, 48 },   { 16, 96 },  { 17, 5 },  { 18, 10 }, { 19, 20 }, { 20, 40 },
                           { 21, 80 },    { 22, 160 },  { 23, 7 },   { 24, 14 }, { 25, 28 }, { 26, 56 }, { 27, 112 },
                           { 28, 224 },   { 29, 11 },   { 30, 13 },  { 31, 17 }, { 32, 19 }, { 33, 23 }, { 34, 29 },
                           { 35, 31 },    { 36, 4 },    { 100, 4 },  { -1, 4 } };

    for (const auto& c : cases)
        EXPECT_EQ (TempoSyncManager::getBeatDivisionFactor (c.division), c.factor) << "division " << c.division;

    // Pins two enumerator values to their table positions, so reordering the enum fails here.
    EXPECT_EQ (TempoSyncManager::Div1_4, 6);
    EXPECT_EQ (TempoSyncManager::Div1_31, 35);
}

TEST (TempoSyncManager, StartsAreReportedOncePerCycleWhilePlaying)
{
    struct Case
    {
        TempoSyncManager::BeatDivision division;
        int expectedStartsInFourBars;
    };
    // 4 bars at 120 bpm, 48 kHz, 375-sample blocks (1/64 beat each) = 1024 blocks.
    const Case cases[] = {
        { TempoSyncManager::Div1_1, 4 },   { TempoSyncManager::Div1_4, 16 },
        { TempoSyncManager::Div1_8, 32 },  { TempoSyncManager::Div2_1, 2 },
        { TempoSyncManager::Div1_3T, 12 }, { TempoSyncManager::Div1_5Q, 20 },
        { TempoSyncManager::Div1_7S, 28 }, { static_cast<TempoSyncManager::BeatDivision> (36), 16 },
    };

    // Expected starts equal factor × 4 bars: Div1_1 has factor 1 and gives 4, Div1_3T has 3 and
    // gives 12, and the out-of-range 36 falls back to factor 4 and gives 16.
    for (const auto& c : cases)
    {
        // A fresh Host per case, so no phase memory carries over between divisions.
        Host host;
        host.play (true);
        EXPECT_EQ (host.countStarts (1024, c.division, &askerA), c.expectedStartsInFourBars)
            << "division " << c.division;
    }
}

TEST (TempoSyncManager, StoppedTransportAnswersFalseAndKeepsNoMemory)
{
    Host host;
    host.play (false);

    EXPECT_EQ (host.countStarts (400, TempoSyncManager::Div1_4, &askerA), 0);
    // A stopped transport leaves no phase entries behind, so nothing is remembered for when
    // playing resumes.
    EXPECT_EQ (host.clock.getNumPhaseEntries(), 0u);

    // Stopping in the middle of playing silences the reports too.
    host.play (true);
    EXPECT_GT (host.countStarts (100, TempoSyncManager::Div1_4, &askerA), 0);
    host.play (false);
    EXPECT_EQ (host.countStarts (400, TempoSyncManager::Div1_4, &askerA), 0);
}

TEST (TempoSyncManager, FirstQuestionAtCycleStartIsTrueThenFalseUntilTheWrap)
{
    Host host;
    host.play (true);
    host.block();

    // At ppq 0 the quarter-note phase is 0, so the first question is a start; a second question in
    // the same block is false even at another sample.
    EXPECT_TRUE (host.ask (TempoSyncManager::Div1_4, &askerA));
    EXPECT_FALSE (host.ask (TempoSyncManager::Div1_4, &askerA, 100)); // same block, same position

    int blocksUntilNext = 0;
    do
    {
        host.block();
        ++blocksUntilNext;
    } while (!host.ask (TempoSyncManager::Div1_4, &askerA) && blocksUntilNext < 1000);

    // After the first block at ppq 0, block k sets ppq to k / 64, and the quarter-note cycle wraps
    // at k = 64, when ppq reaches 1.
    EXPECT_EQ (blocksUntilNext, 64); // one beat = 24000 samples = 64 blocks
}

TEST (TempoSyncManager, FreshAskerMidCycleWaitsForTheWrap)
{
    Host host;
    // Set before the first block, so the asker's first sight of the cycle is at phase 0.5, which
    // must not count as a start.
    host.ppq = 0.5; // half a beat: phase 0.5 of a quarter-note cycle
    host.play (true);
    host.block();
    EXPECT_FALSE (host.ask (TempoSyncManager::Div1_4, &askerA));

    int blocks = 0;
    bool fired = false;
    while (!fired && blocks < 100)
    {
        host.block();
        ++blocks;
        fired = host.ask (TempoSyncManager::Div1_4, &askerA);
    }
    EXPECT_TRUE (fired);
    // Block k starts at ppq 0.5 + k / 64, which reaches the next beat at k = 32.
    EXPECT_EQ (blocks, 32);
}

TEST (TempoSyncManager, EachAskerAndDivisionHasItsOwnMemory)
{
    Host host;
    host.play (true);
    host.block();

    EXPECT_TRUE (host.ask (TempoSyncManager::Div1_4, &askerA));
    EXPECT_TRUE (host.ask (TempoSyncManager::Div1_4, &askerB));
    EXPECT_TRUE (host.ask (TempoSyncManager::Div1_8, &askerA));
    EXPECT_TRUE (host.clock.isBeatDivisionStartAtSamplePPQ (0, TempoSyncManager::Div1_4, 1000.0, &askerA));
    // Four entries: askerA and askerB for Div1_4, askerA for Div1_8, and askerA for Div1_4 with
    // 1000.0 as third argument.
    EXPECT_EQ (host.clock.getNumPhaseEntries(), 4u);
}

TEST (TempoSyncManager, TempoAndSamplesPerBeatFollowTheHost)
{
    Host host (120.0, 48000.0);
    CountingListener listener;
    host.clock.registerTempoSyncable (&listener);

    host.play (false);
    host.block();
    // Stopped at the initial tempo of 120, nothing has changed yet, so samplesPerBeat is still 0
    // and no listener is told.
    EXPECT_EQ (host.clock.samplesPerBeat.load(), 0.0); // 120 is the initial tempo: no change seen
    EXPECT_EQ (listener.calls, 0);

    host.play (true);
    host.block();
    // Once playing, samplesPerBeat becomes 48000 × 60 / 120 = 24000; wasPlaying is still false
    // after the first playing block.
    EXPECT_EQ (host.clock.samplesPerBeat.load(), 24000.0);
    EXPECT_TRUE (host.clock.playing.load());
    EXPECT_FALSE (host.clock.wasPlaying.load());

    host.playHead.info.setBpm (120.005);
    host.block();
    // A change of 0.005 bpm is ignored: bpm stays 120 and no listener is called.
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (host.clock.bpm.load(), 120.0);

    host.playHead.info.setBpm (90.0);
    host.block();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastBpm, 90.0);
    // 48000 × 60 / 90 = 32000 samples per beat.
    EXPECT_DOUBLE_EQ (host.clock.samplesPerBeat.load(), 32000.0);

    host.clock.unregisterTempoSyncable (&listener);
}

TEST (TempoSyncManager, TimeSignatureChangeRecomputesSamplesPerBeat)
{
    Host host (120.0, 48000.0);
    host.block();
    // Stopped at the initial tempo and signature, samplesPerBeat stays 0 until something changes.
    EXPECT_EQ (host.clock.samplesPerBeat.load(), 0.0);

    host.playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    host.block();
    EXPECT_EQ (host.clock.timeSignatureNumerator.load(), 3);
    // Going to 3/4 recomputes samplesPerBeat but keeps 24000, because the beat is still a quarter
    // note at 120 bpm.
    EXPECT_EQ (host.clock.samplesPerBeat.load(), 24000.0);
}

TEST (TempoSyncManager, TempoChangeLetsARisingPhaseReportAgain)
{
    Host host;
    host.play (true);
    host.block();
    ASSERT_TRUE (host.ask (TempoSyncManager::Div1_4, &askerA));

    host.block(); // phase 1/64, still below 0.05 and rising
    EXPECT_FALSE (host.ask (TempoSyncManager::Div1_4, &askerA));

    host.playHead.info.setBpm (121.0);
    host.block();
    // After a tempo change the same asker gets true again, although the phase has not wrapped
    // since its last start.
    EXPECT_TRUE (host.ask (TempoSyncManager::Div1_4, &askerA));
}

TEST (TempoSyncManager, ListenersAreKeptOnceAndUnknownOnesIgnored)
{
    Host host;
    CountingListener first, second;

    host.clock.registerTempoSyncable (&first);
    // A second registration of the same listener, a null registration and unregistering unknown or
    // null listeners must leave exactly one entry for first, shown by one call per tempo change.
    host.clock.registerTempoSyncable (&first);
    host.clock.registerTempoSyncable (nullptr);
    host.clock.unregisterTempoSyncable (&second);
    host.clock.unregisterTempoSyncable (nullptr);

    host.playHead.info.setBpm (100.0);
    host.block();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 0);

    host.clock.unregisterTempoSyncable (&first);
    host.playHead.info.setBpm (110.0);
    host.block();
    // After unregistering, the change to 110 reaches nobody.
    EXPECT_EQ (first.calls, 1);
}

TEST (TempoSyncManager, ManyListenersAreAllCalled)
{
    Host host;
    // All 70 registered listeners must each be notified exactly once for a single tempo change.
    std::vector<CountingListener> listeners (70);
    for (auto& listener : listeners)
        host.clock.registerTempoSyncable (&listener);

    host.playHead.info.setBpm (100.0);
    host.block();

    for (const auto& listener : listeners)
        EXPECT_EQ (listener.calls, 1);
}

TEST (TempoSyncManager, ATempoChangeMetWhileTheListenerListIsBusyArrivesByTheNextBlock)
{
    // The audio thread never waits while the message thread (un)registers a listener; a notification
    // it could not finish then goes out with a later block instead. A long list keeps the message
    // thread's searches long, and the listener watched here comes last, so it is rarely reached while
    // the other thread is busy.
    Host host;
    std::vector<CountingListener> crowd (3000);
    for (auto& listener : crowd)
        host.clock.registerTempoSyncable (&listener);
    CountingListener last;
    host.clock.registerTempoSyncable (&last);

    std::atomic<bool> stop { false };
    std::thread registering (
        [&]
        {
            CountingListener passing;
            while (!stop.load())
            {
                // Each pass adds and removes one listener, keeping the list busy for as long as
                // the tempo loop runs.
                host.clock.registerTempoSyncable (&passing);
                host.clock.unregisterTempoSyncable (&passing);
            }
        });

    for (int i = 0; i < 100; ++i)
    {
        // Tempos 100 to 199, a new one every block, so the last notification owed is for 199.
        host.playHead.info.setBpm (100.0 + i);
        host.block();
    }
    stop.store (true);
    registering.join();

    host.block(); // the same tempo: only a notification still owed goes out
    EXPECT_DOUBLE_EQ (last.lastBpm, 199.0);
    // Both ends of the list must have seen the final tempo: the first listener registered and the
    // last.
    EXPECT_DOUBLE_EQ (crowd.front().lastBpm, 199.0);
}

TEST (TempoSyncManager, ResyncRealignsTheSampleCounter)
{
    // 512-sample blocks keep the counter a multiple of 512 at every block boundary.
    Host host (120.0, 48000.0, 512);
    host.play (true);
    host.block();
    ASSERT_TRUE (host.ask (TempoSyncManager::Div1_4, &askerA));

    // The host jumps ahead (a loop or a locate): the counter is now far from the position.
    host.ppq = 100.0;
    // Stops one block short of resyncIntervalSamples, so the next block is the one that crosses
    // it.
    while (host.clock.samplePosition.load() < TempoSyncManager::resyncIntervalSamples - 512)
        host.block();
    EXPECT_EQ (host.clock.lastResyncSample.load(), 0);
    EXPECT_GT (host.clock.getNumPhaseEntries(), 0u);

    const double ppqOfThatBlock = host.ppq;
    host.block();
    // The counter is realigned to samples per beat × position: 24000 × the ppq written for the
    // block that triggered the resync, and the phase memory is cleared with it.
    EXPECT_EQ (host.clock.samplePosition.load(), static_cast<juce::int64> (24000.0 * ppqOfThatBlock));
    EXPECT_EQ (host.clock.lastResyncSample.load(), host.clock.samplePosition.load());
    EXPECT_EQ (host.clock.getNumPhaseEntries(), 0u);
}

TEST (TempoSyncManager, ResyncLeavesACounterThatIsCloseEnough)
{
    Host host (120.0, 48000.0, 512);
    host.play (true);
    while (host.clock.samplePosition.load() < TempoSyncManager::resyncIntervalSamples)
        host.block();

    // Counter and position agree to within one block: no jump, but the resync point moves on.
    EXPECT_EQ (host.clock.lastResyncSample.load(), host.clock.samplePosition.load());
    // Without a jump the counter still counts whole blocks only.
    EXPECT_EQ (host.clock.samplePosition.load() % 512, 0);
    EXPECT_GE (host.clock.samplePosition.load(), TempoSyncManager::resyncIntervalSamples);
}

TEST (TempoSyncManager, HostWithoutPositionOnlyCountsSamples)
{
    Host host;
    host.playHead.reportsPosition = false;
    host.block();
    host.clock.updateFromPlayHead (nullptr, 100, 44100.0);

    // 375 samples from Host's block plus 100 from the null call; the rate and block size of the
    // last call are kept, and the transport reads as stopped.
    EXPECT_EQ (host.clock.samplePosition.load(), 475);
    EXPECT_EQ (host.clock.sampleRate.load(), 44100.0);
    EXPECT_EQ (host.clock.blockSize.load(), 100);
    EXPECT_FALSE (host.clock.playing.load());
}

TEST (TempoSyncManager, NonFiniteHostNumbersAreIgnored)
{
    Host host;
    CountingListener listener;
    host.clock.registerTempoSyncable (&listener);

    host.playHead.info.setBpm (std::numeric_limits<double>::infinity());
    host.ppq = std::numeric_limits<double>::quiet_NaN();
    host.play (true);
    host.block();

    // The infinite tempo and NaN position are dropped: bpm and ppqPosition keep their earlier
    // values, no listener is called, and position 0 still gives a start.
    EXPECT_EQ (host.clock.bpm.load(), 120.0);
    EXPECT_EQ (host.clock.ppqPosition.load(), 0.0);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_TRUE (host.ask (TempoSyncManager::Div1_4, &askerA));
    host.clock.unregisterTempoSyncable (&listener);
}

TEST (TempoSyncManager, ManyAskersNeverExhaustThePhaseMemory)
{
    Host host;
    host.play (true);
    host.block();

    // The address of each char is a distinct asker.
    std::vector<char> askers (10000);
    for (const auto& asker : askers)
        EXPECT_TRUE (host.ask (TempoSyncManager::Div1_4, &asker));

    // Every one of the 10000 askers still gets its start, while the entry count stays at or under
    // 4096.
    EXPECT_LE (host.clock.getNumPhaseEntries(), 4096u);
}

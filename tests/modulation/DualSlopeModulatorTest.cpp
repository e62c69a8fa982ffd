/*
 * Drives a DualSlopeModulator one modulation step at a time and checks its per-slope states, its
 * four outputs and its settings. Rig prepares the modulator, applies parameter changes and steps
 * it. Transport feeds a fake play head into a TempoSyncManager in blocks of exactly four steps, so
 * tempo-synced results can be read as step indices. entries() turns the recorded states into the
 * steps where a slope entered a state. Each test that attaches a clock detaches it with
 * setTempoSyncManager (nullptr) before its locals are destroyed.
 */
#include "modulation/DualSlopeModulator.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulatorTestSupport.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using State = DualSlopeModulator::SlopeState;
using Outputs = std::array<float, 4>;

// A dual slope prepared at 48 kHz: with the default setting it steps at 512 Hz.
struct Rig
{
    Rig()
        : slope ("DSLOPE1@0")
    {
        // The expectation checks the rate rather than assuming it: every step count in these tests
        // is seconds times 512, e.g. 0.1 s is 51.2 steps.
        slope.prepare (512, 48000.0);
        EXPECT_EQ (slope.modulationRate, 512.0);
    }

    // applyPendingChanges makes the change take effect before the next step. Tests that call
    // parameterChanged alone rely on the change being picked up inside processOneSample instead.
    void set (const juce::String& parameterId, float value)
    {
        slope.parameterChanged (parameterId, value);
        slope.applyPendingChanges();
    }

    // The array starts zeroed on each call. Index 0 and 1 carry the two slopes, 2 their mean and 3
    // their product, as OutputsAreScaledSlopesTheirMeanAndTheirProduct checks. steps is read only
    // by the threaded test's failure message.
    Outputs step()
    {
        Outputs out {};
        slope.processOneSample (out.data(), 0);
        ++steps;
        return out;
    }

    State state (int index) const { return slope.getSlope (index).state; }

    // Steps until the predicate holds; returns how many steps that took, or -1.
    template <typename Predicate>
    int stepUntil (Predicate&& predicate, int limit = 20000)
    {
        // Counting from 1 means the result includes the step on which the predicate first held. A
        // predicate already true before the call still costs one step and returns 1; -1 after
        // limit steps is caught by the callers' ASSERT_GT (..., 0).
        for (int n = 1; n <= limit; ++n)
        {
            step();
            if (predicate())
                return n;
        }
        return -1;
    }

    int stepsUntilState (int index, State wanted, int limit = 20000)
    {
        return stepUntil ([&] { return state (index) == wanted; }, limit);
    }

    DualSlopeModulator slope;
    // Counts every step, including those taken inside stepUntil.
    int steps = 0;
};

class FakePlayHead final : public juce::AudioPlayHead
{
public:
    // Returns the current contents of info, which Transport edits before each block.
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// A host playing 120 bpm at 48 kHz in 375-sample blocks (1/64 beat); each block is exactly four
// steps at 512 Hz, so beat k starts at step 256 k.
struct Transport
{
    explicit Transport (double tempo = 120.0)
    {
        head.info.setBpm (tempo);
        head.info.setIsPlaying (true);
    }

    // The position has to be set before updateFromPlayHead so the clock sees where this block
    // starts. At 120 bpm a beat is 24000 samples, so 375 samples is 1/64 beat, and 375 / 48000 ×
    // 512 is exactly 4 steps.
    void block()
    {
        head.info.setPpqPosition (ppq);
        clock.updateFromPlayHead (&head, 375, 48000.0);
        ppq += 1.0 / 64.0;
    }

    // Runs blocks and records each slope's state after every step.
    std::vector<std::array<State, 2>> run (Rig& rig, int blocks)
    {
        // Four steps follow each block, so index i holds the state after the run's (i + 1)th step,
        // and 64 blocks make 256 steps per beat.
        std::vector<std::array<State, 2>> states;
        for (int b = 0; b < blocks; ++b)
        {
            block();
            for (int s = 0; s < 4; ++s)
            {
                rig.step();
                states.push_back ({ rig.state (0), rig.state (1) });
            }
        }
        return states;
    }

    TempoSyncManager clock;
    FakePlayHead head;
    double ppq = 0.0;
};

// Steps at which a slope entered `wanted`.
std::vector<int> entries (const std::vector<std::array<State, 2>>& states, int slope, State wanted)
{
    // A slope counts as entering when it holds the wanted state and did not on the previous entry.
    // Index 0 counts if it already holds it. Example: Idle, Rising, Rising, Falling gives {1} for
    // Rising.
    std::vector<int> result;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i][(size_t) slope] == wanted && (i == 0 || states[i - 1][(size_t) slope] != wanted))
            result.push_back ((int) i);
    return result;
}
} // namespace

TEST (DualSlopeModulator, NoteRisesHoldsAtTheTopAndFallsAfterTheNoteEnd)
{
    Rig rig;
    rig.set (DSLOPE1_ENV2_LEVEL, 0.5f);
    rig.set (DSLOPE1_ENV2_ATTACK, 0.1f);
    rig.slope.trigger (1.0f);
    EXPECT_EQ (rig.state (0), State::Rising);
    EXPECT_EQ (rig.state (1), State::Rising);

    // Slope 2 has a 0.1 s attack, so it reaches the top after about 51.2 steps. The second count
    // starts from there, so slope 1's 0.2 s rise shows only its remaining 0.1 s.
    EXPECT_NEAR (rig.stepsUntilState (1, State::AtTop), 0.1 * 512, 1.5);
    EXPECT_NEAR (rig.stepsUntilState (0, State::AtTop), (0.2 - 0.1) * 512, 1.5);

    Outputs out {};
    for (int i = 0; i < 100; ++i)
        out = rig.step();
    EXPECT_NEAR (out[0], 1.001f, 1e-6); // the 1 ms decay has run into the sustain level
    // The second output is slope 2's value times its 0.5 level.
    EXPECT_NEAR (out[1], 0.5f * 1.001f, 1e-6);

    // Released after the sustain check, so both slopes fall from their held values.
    rig.slope.release (0.0f);
    EXPECT_EQ (rig.state (0), State::Falling);
    EXPECT_EQ (rig.state (1), State::Falling);

    // A 0.5 s fall at 512 Hz is 256 steps; it ends once the value is at or below 0.01.
    float last = 1.0f;
    const int fallSteps = rig.stepUntil ([&] { return rig.state (0) == State::Idle; });
    last = rig.slope.getSlope (0).envelope.GetOutput();
    EXPECT_GE (fallSteps, 250);
    EXPECT_LE (fallSteps, 257);
    EXPECT_LE (last, 0.01f);
    // Once Idle, the output is exactly 0 rather than the residue below 0.01.
    EXPECT_EQ (rig.step()[0], 0.0f);
}

TEST (DualSlopeModulator, HoldModeHoldsExactlyOneThenFallsWhileTheNoteIsHeld)
{
    Rig rig;
    rig.set (DSLOPE1_ENV2_KEYBOARD_ENABLED, 0.0f);
    rig.set (DSLOPE1_ENV1_MODE, 1.0f);
    rig.set (DSLOPE1_ENV1_ATTACK, 0.05f);
    rig.set (DSLOPE1_ENV1_HOLD, 0.1f);
    // A negative level makes the held output -0.5, checked exactly below because the envelope
    // holds at exactly 1.
    rig.set (DSLOPE1_ENV1_LEVEL, -0.5f);

    rig.slope.trigger (1.0f);
    for (int i = 0; i < 5; ++i)
        rig.step();
    rig.slope.release (0.0f); // a note end during the rise does not cut it short
    EXPECT_EQ (rig.state (0), State::Rising);

    // The counts below start at the first Holding step, so the 51.2 steps of hold are seen as 52.
    ASSERT_GT (rig.stepsUntilState (0, State::Holding), 0);
    int held = 0;
    while (rig.state (0) == State::Holding)
    {
        const auto out = rig.step();
        EXPECT_EQ (out[0], -0.5f);
        ++held;
    }
    EXPECT_EQ (held, 52); // 0.1 s at 512 Hz = 51.2 steps
    EXPECT_EQ (rig.state (0), State::FallingAfterHold);

    // Held note: Hold mode still falls after its hold time.
    Rig heldNote;
    heldNote.set (DSLOPE1_ENV1_MODE, 1.0f);
    heldNote.set (DSLOPE1_ENV1_HOLD, 0.05f);
    heldNote.slope.trigger (1.0f);
    EXPECT_GT (heldNote.stepsUntilState (0, State::FallingAfterHold, 1000), 0);
    EXPECT_TRUE (heldNote.slope.isKeyHeld());
}

TEST (DualSlopeModulator, LoopCyclesWithoutWaitingAtTheTopAfterTheFirstNoteCycle)
{
    Rig rig;
    // Attack and release of 0.05 s are about 25.6 steps each, so one cycle is about 52 steps.
    rig.set (DSLOPE1_ENV1_LOOP, 1.0f);
    rig.set (DSLOPE1_ENV1_ATTACK, 0.05f);
    rig.set (DSLOPE1_ENV1_RELEASE, 0.05f);
    rig.slope.trigger (1.0f);

    EXPECT_GT (rig.stepsUntilState (0, State::AtTop, 100), 0);
    for (int i = 0; i < 100; ++i)
        rig.step();
    EXPECT_EQ (rig.state (0), State::AtTop); // the note-driven cycle waits for the note end

    rig.slope.release (0.0f);
    // Counting starts after the note end, when looping should no longer stop at the top.
    int rises = 0, tops = 0;
    State previous = rig.state (0);
    for (int i = 0; i < 2000; ++i)
    {
        rig.step();
        const State now = rig.state (0);
        rises += (now == State::Rising && previous != State::Rising) ? 1 : 0;
        tops += now == State::AtTop ? 1 : 0;
        previous = now;
    }
    EXPECT_EQ (tops, 0);
    EXPECT_NEAR (rises, 2000 / 52, 4); // about 26 steps up and 26 down per cycle
}

TEST (DualSlopeModulator, BeatTriggerStartsEveryBeatAndReleasesHalfABeatLater)
{
    Rig rig;
    Transport transport;
    rig.slope.setTempoSyncManager (&transport.clock);
    rig.set (DSLOPE1_ENV1_TEMPO_SYNC, 1.0f);
    rig.set (DSLOPE1_ENV1_ATTACK, 0.05f);
    rig.set (DSLOPE1_ENV1_RELEASE, 0.1f);

    // 512 blocks are 8 beats at 120 bpm. The 0.05 s attack reaches the top well before the fall,
    // which is expected 128 steps (a quarter second, half a beat) after each start.
    const auto states = transport.run (rig, 64 * 8);
    const auto starts = entries (states, 0, State::Rising);
    const auto falls = entries (states, 0, State::Falling);

    ASSERT_EQ (starts.size(), 8u);
    ASSERT_EQ (falls.size(), 8u);
    for (size_t k = 0; k < starts.size(); ++k)
    {
        EXPECT_EQ (starts[k], 256 * (int) k);
        EXPECT_NEAR (falls[k] - starts[k], 128, 1) << "beat " << k;
    }
    EXPECT_TRUE (entries (states, 1, State::Rising).empty()); // slope 2 is not synced

    // Transport is declared after Rig and so destroyed first; detaching leaves the slope without a
    // pointer to its clock during the rest of teardown.
    rig.slope.setTempoSyncManager (nullptr);
}

TEST (DualSlopeModulator, CountdownLeavesANoteStartedCycleAlone)
{
    Rig rig;
    Transport transport;
    rig.slope.setTempoSyncManager (&transport.clock);
    rig.set (DSLOPE1_ENV1_TEMPO_SYNC, 1.0f);
    rig.set (DSLOPE1_ENV1_ATTACK, 0.05f);

    // Two blocks are 8 steps. The beat at step 0 is the only one reached, and its note-off would
    // come 128 steps later.
    transport.run (rig, 2); // the beat at step 0 starts the slope and schedules its note-off
    ASSERT_TRUE (rig.slope.getSlope (0).noteOffPending);
    rig.slope.trigger (1.0f); // a note takes the slope over

    // 60 more blocks bring the total to 248 steps, which is past the 128-step note-off but short
    // of the beat at step 256. So a Falling entry here would come from the beat's scheduled
    // note-off.
    const auto states = transport.run (rig, 60); // up to just before the next beat
    EXPECT_TRUE (entries (states, 0, State::Falling).empty());
    EXPECT_EQ (rig.state (0), State::AtTop);
    EXPECT_FALSE (rig.slope.getSlope (0).noteOffPending);

    rig.slope.setTempoSyncManager (nullptr);
}

TEST (DualSlopeModulator, LockScalesTheCycleToOneDivision)
{
    struct Case
    {
        bool holdMode;
        float attack, hold, release;
        int division;
        double divisionSeconds;
    };
    // Worked cases. The first gives a cycle of 0.2 + 0.5 = 0.7 s fitted to 0.5 s, so scale ≈ 0.714
    // and the attack is ≈ 0.143 s. The second counts its hold: 0.2 + 0.3 + 0.5 = 1.0 s, scale 0.5,
    // and a hold of 76.8 steps. The third fits 0.4 s to a whole note of 2.0 s at 120 bpm, scale 5.
    const Case cases[] = {
        { false, 0.2f, 0.0f, 0.5f, TempoSyncManager::Div1_4, 0.5 },
        { true, 0.2f, 0.3f, 0.5f, TempoSyncManager::Div1_4, 0.5 },
        { false, 0.1f, 0.0f, 0.3f, TempoSyncManager::Div1_1, 2.0 },
        { false, 0.1f, 0.0f, 0.3f, 99, 0.5 }, // out of range: ignored, stays at "1/4"
    };

    for (const auto& c : cases)
    {
        Rig rig;
        TempoSyncManager clock; // 120 bpm
        rig.slope.setTempoSyncManager (&clock);
        rig.set (DSLOPE1_ENV1_MODE, c.holdMode ? 1.0f : 0.0f);
        rig.set (DSLOPE1_ENV1_ATTACK, c.attack);
        rig.set (DSLOPE1_ENV1_HOLD, c.hold);
        rig.set (DSLOPE1_ENV1_RELEASE, c.release);
        rig.set (DSLOPE1_ENV1_BEAT_DIVISION, (float) c.division);
        // Tempo sync and the lock mode are switched on last, after the times and division they
        // scale.
        rig.set (DSLOPE1_ENV1_TEMPO_SYNC, 1.0f);
        rig.set (DSLOPE1_ENV1_SYNC_MODE, 1.0f);
        // The coefficients are read after one step, so any scaling the step applies is included.
        rig.step();

        const double total = c.attack + c.release + (c.holdMode ? c.hold : 0.0f);
        const double scale = c.divisionSeconds / total;

        // A reference envelope at the 512 Hz step rate with the scaled times gives the
        // coefficients the slope should have; comparing coefficients avoids stepping through the
        // whole cycle.
        Envelope<float, double> reference;
        reference.SetSampleRate (512.0);
        reference.SetContinuousCurve (0.0);
        reference.SetAttackTime (scale * c.attack);
        reference.SetReleaseTime (scale * c.release);

        const auto& slope = rig.slope.getSlope (0);
        EXPECT_NEAR (slope.envelope.GetCoefficient (Envelope<float, double>::Attack),
                     reference.GetCoefficient (Envelope<float, double>::Attack),
                     1e-9);
        EXPECT_NEAR (slope.envelope.GetCoefficient (Envelope<float, double>::Release),
                     reference.GetCoefficient (Envelope<float, double>::Release),
                     1e-9);
        EXPECT_NEAR (slope.holdSamples, 512.0 * scale * c.hold, 1e-3);

        // Back to "Beat Trigger": the unscaled times return.
        rig.set (DSLOPE1_ENV1_SYNC_MODE, 0.0f);
        // Only the attack is compared after the switch back, against the unscaled time.
        reference.SetAttackTime (c.attack);
        EXPECT_NEAR (slope.envelope.GetCoefficient (Envelope<float, double>::Attack),
                     reference.GetCoefficient (Envelope<float, double>::Attack),
                     1e-12);
        rig.slope.setTempoSyncManager (nullptr);
    }
}

TEST (DualSlopeModulator, LockLoopStartsWhenIdleAndThenCyclesOncePerDivision)
{
    Rig rig;
    Transport transport;
    rig.slope.setTempoSyncManager (&transport.clock);
    // Slope 2's keyboard setting is turned off for this test.
    rig.set (DSLOPE1_ENV2_KEYBOARD_ENABLED, 0.0f);
    rig.set (DSLOPE1_ENV1_LOOP, 1.0f);
    rig.set (DSLOPE1_ENV1_TEMPO_SYNC, 1.0f);
    rig.set (DSLOPE1_ENV1_SYNC_MODE, 1.0f);

    // The division start begins a cycle that waits at the top like a note-started one.
    auto states = transport.run (rig, 64 * 2);
    EXPECT_EQ (entries (states, 0, State::Rising).size(), 1u);
    EXPECT_EQ (rig.state (0), State::AtTop);

    // A note end lets it fall; from then on the loop cycles fall as soon as they reach the top.
    rig.slope.release (0.0f);
    EXPECT_EQ (rig.state (0), State::Falling);
    states = transport.run (rig, 64 * 8);
    const auto starts = entries (states, 0, State::Rising);
    ASSERT_GE (starts.size(), 6u);
    // The first two intervals are skipped; from the third rise on, each cycle is expected one 1/4
    // division (256 steps at 120 bpm) after the one before.
    for (size_t k = 2; k < starts.size(); ++k)
        EXPECT_NEAR (starts[k] - starts[k - 1], 256, 4) << "cycle " << k; // one beat each
    EXPECT_TRUE (entries (states, 0, State::AtTop).size() <= 1u);

    rig.slope.setTempoSyncManager (nullptr);
}

TEST (DualSlopeModulator, TempoOfZeroKeepsTheLockedTiming)
{
    Rig rig;
    Transport transport;
    rig.slope.setTempoSyncManager (&transport.clock);
    rig.set (DSLOPE1_ENV1_LOOP, 1.0f);
    rig.set (DSLOPE1_ENV1_TEMPO_SYNC, 1.0f);
    rig.set (DSLOPE1_ENV1_SYNC_MODE, 1.0f);
    // Four blocks let the lock set its scaled timing at 120 bpm before the tempo drops to 0.
    transport.run (rig, 4);

    const auto& slope = rig.slope.getSlope (0);
    const double attackCoefficient = slope.envelope.GetCoefficient (Envelope<float, double>::Attack);
    const double holdSamples = slope.holdSamples;

    transport.head.info.setBpm (0.0);
    // 400 blocks are 1600 steps at tempo 0. The ASSERT stops the test at the first output that is
    // not finite.
    for (int b = 0; b < 400; ++b)
    {
        transport.block();
        for (int s = 0; s < 4; ++s)
        {
            const auto out = rig.step();
            for (const float value : out)
                ASSERT_TRUE (std::isfinite (value));
        }
    }
    EXPECT_EQ (transport.clock.bpm.load(), 0.0);
    // Exact comparisons: at tempo 0 the scaled timing must stay as it was, not be recomputed.
    EXPECT_EQ (slope.envelope.GetCoefficient (Envelope<float, double>::Attack), attackCoefficient);
    EXPECT_EQ (slope.holdSamples, holdSamples);

    rig.slope.setTempoSyncManager (nullptr);
}

TEST (DualSlopeModulator, QuadratureChainsTheSlopesAQuarterCycleApart)
{
    Rig rig;
    rig.set (DSLOPE1_QUADRATURE, 1.0f);
    for (const auto& id : { DSLOPE1_ENV1_LOOP, DSLOPE1_ENV2_LOOP, DSLOPE1_ENV1_MODE, DSLOPE1_ENV2_MODE })
        rig.set (id, 1.0f);
    rig.set (DSLOPE1_ENV1_ATTACK, 0.1f);
    rig.set (DSLOPE1_ENV2_ATTACK, 0.2f);
    rig.set (DSLOPE1_ENV1_HOLD, 0.05f);
    rig.set (DSLOPE1_ENV2_HOLD, 0.05f);
    rig.set (DSLOPE1_ENV1_RELEASE, 0.1f);
    rig.set (DSLOPE1_ENV2_RELEASE, 0.1f);

    rig.slope.trigger (1.0f);
    EXPECT_EQ (rig.state (0), State::Rising);
    EXPECT_EQ (rig.state (1), State::Idle); // slope 2 waits for the hand-off

    // The list starts with the state before any step, so indices here equal step counts, unlike
    // Transport::run where index 0 follows the first step.
    std::vector<std::array<State, 2>> states { { rig.state (0), rig.state (1) } };
    for (int i = 0; i < 700; ++i)
    {
        rig.step();
        states.push_back ({ rig.state (0), rig.state (1) });
    }

    const auto top1 = entries (states, 0, State::Holding);
    const auto start2 = entries (states, 1, State::Rising);
    const auto top2 = entries (states, 1, State::Holding);
    const auto fall1 = entries (states, 0, State::FallingAfterHold);
    const auto idle1 = entries (states, 0, State::Idle);
    const auto fall2 = entries (states, 1, State::FallingAfterHold);
    const auto idle2 = entries (states, 1, State::Idle);
    const auto start1 = entries (states, 0, State::Rising);

    // One full chain takes about 51 + 102 + 51 + 51 = 255 steps, so 700 steps give at least the
    // entries asserted here.
    ASSERT_GE (top1.size(), 2u);
    ASSERT_GE (start2.size(), 2u);
    ASSERT_GE (top2.size(), 1u);
    ASSERT_GE (fall1.size(), 1u);
    ASSERT_GE (idle1.size(), 1u);
    ASSERT_GE (fall2.size(), 1u);
    ASSERT_GE (idle2.size(), 2u); // idle at the start, then after its fall
    ASSERT_GE (start1.size(), 2u);

    EXPECT_NEAR (top1[0], 51, 2); // slope 1 rises for 0.1 s
    EXPECT_EQ (start2[0], top1[0]); // slope 2 starts when slope 1 reaches the top
    EXPECT_NEAR (top2[0] - start2[0], 102, 2); // slope 2 rises for 0.2 s
    EXPECT_EQ (fall1[0], top2[0]); // slope 1 held past its 0.05 s until slope 2 was up
    EXPECT_NEAR (idle1[0] - fall1[0], 51, 2); // slope 1 falls for 0.1 s
    EXPECT_EQ (fall2[0], idle1[0]); // slope 2 falls once slope 1 has finished falling
    EXPECT_NEAR (idle2[1] - fall2[0], 51, 2); // slope 2 falls for 0.1 s
    EXPECT_EQ (start1[1], idle2[1]); // and slope 1 starts the next cycle at once
}

TEST (DualSlopeModulator, QuadratureSwitchSilencesBothSlopesAtOnce)
{
    // The same rig is used for both values, so the second pass switches quadrature off after the
    // first switched it on.
    const float switches[] = { 1.0f, 0.0f };
    Rig rig;
    for (const float value : switches)
    {
        rig.slope.trigger (1.0f);
        for (int i = 0; i < 80; ++i)
            rig.step();
        // After 81 steps slope 1 is still moving, so the zero output below comes from the switch
        // and not from a finished cycle.
        ASSERT_NE (rig.step()[0], 0.0f);

        rig.slope.parameterChanged (DSLOPE1_QUADRATURE, value);
        // parameterChanged alone: the switch takes effect inside this step.
        const auto out = rig.step();
        EXPECT_EQ (out, (Outputs { 0.0f, 0.0f, 0.0f, 0.0f })) << "quadrature " << value;
        EXPECT_EQ (rig.state (0), State::Idle);
        EXPECT_EQ (rig.state (1), State::Idle);
        EXPECT_FALSE (rig.slope.isKeyHeld());
        EXPECT_EQ (rig.slope.isQuadrature(), value > 0.5f);
    }
}

TEST (DualSlopeModulator, OutputsAreScaledSlopesTheirMeanAndTheirProduct)
{
    struct Case
    {
        float level1, level2;
    };
    const Case cases[] = { { 1.0f, -1.0f }, { 0.5f, 0.25f }, { -1.0f, -1.0f } };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set (DSLOPE1_ENV1_LEVEL, c.level1);
        rig.set (DSLOPE1_ENV2_LEVEL, c.level2);
        rig.set (DSLOPE1_ENV1_MODE, 1.0f); // slope 1 holds at exactly 1
        // A 1 s hold lasts 512 steps, longer than the 60 steps checked, so slope 1 stays at
        // exactly 1 throughout.
        rig.set (DSLOPE1_ENV1_HOLD, 1.0f);
        rig.set (DSLOPE1_ENV1_ATTACK, 0.05f);
        rig.slope.trigger (1.0f);
        ASSERT_GT (rig.stepsUntilState (0, State::Holding), 0);

        for (int i = 0; i < 60; ++i)
        {
            const auto out = rig.step();
            // Read after the step, so e2 is the slope value that step produced.
            const float e2 = rig.slope.getSlope (1).envelope.GetOutput();
            EXPECT_EQ (out[0], c.level1);
            EXPECT_FLOAT_EQ (out[1], c.level2 * e2);
            EXPECT_FLOAT_EQ (out[2], (c.level1 + c.level2 * e2) * 0.5f);
            EXPECT_FLOAT_EQ (out[3], c.level1 * c.level2 * e2);
        }
    }

    // A worked case: e1 = 1, e2 = 0.5, levels 1 and -1.
    const float e1 = 1.0f, e2 = 0.5f, out0 = 1.0f * e1, out1 = -1.0f * e2;
    // (-0.5 + 1) × 0.5 = 0.25 and 1 × -0.5 = -0.5 are exact in float, so EXPECT_EQ holds.
    EXPECT_EQ ((out1 + out0) * 0.5f, 0.25f);
    EXPECT_EQ (out0 * out1, -0.5f);
}

TEST (DualSlopeModulator, RetriggerRisesFromZeroAndFallsWithoutTheNoteEnd)
{
    struct Case
    {
        // Pointers to the parameter ids let the all-slopes case be recognised by identity at the
        // isKeyHeld check.
        const juce::String* parameter;
        int slope;
        bool loop;
    };
    const Case cases[] = {
        { &DSLOPE1_ENV1_RETRIG_TRIGGER, 0, false },
        { &DSLOPE1_ENV2_RETRIG_TRIGGER, 1, false },
        { &DSLOPE1_RETRIG_ALL_TRIGGER, 0, false },
        { &DSLOPE1_ENV1_RETRIG_TRIGGER, 0, true },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set (DSLOPE1_ENV1_LOOP, c.loop ? 1.0f : 0.0f);
        // Both slopes have a 0.05 s attack, about 25.6 steps, so after 100 steps the retriggered
        // slope is at its top.
        rig.set (DSLOPE1_ENV1_ATTACK, 0.05f);
        rig.set (DSLOPE1_ENV2_ATTACK, 0.05f);
        rig.slope.trigger (1.0f);
        for (int i = 0; i < 100; ++i)
            rig.step();
        ASSERT_EQ (rig.state (c.slope), State::AtTop);

        rig.slope.parameterChanged (*c.parameter, 1.0f);
        EXPECT_EQ (rig.state (c.slope), State::AtTop); // nothing happens off the audio thread's step
        const auto out = rig.step();
        EXPECT_EQ (rig.state (c.slope), State::Rising);
        EXPECT_LT (out[(size_t) c.slope], 0.1f); // the rise starts again from 0

        const int toFall = rig.stepsUntilState (c.slope, State::Falling, 200);
        // The restarted rise takes about 25.6 steps; the slope then falls at once although no note
        // end has come.
        EXPECT_NEAR (toFall, 25, 2); // falls from the top, the note still held
        // A single-slope retrigger leaves the key held; only the retrigger of all slopes is
        // allowed to release it.
        EXPECT_TRUE (rig.slope.isKeyHeld() || c.parameter == &DSLOPE1_RETRIG_ALL_TRIGGER);

        const int toRiseAgain = rig.stepsUntilState (c.slope, State::Rising, 1000);
        // With loop off the slope must stay out of Rising for 1000 steps; with loop on it must
        // rise again.
        EXPECT_EQ (toRiseAgain > 0, c.loop) << "loop " << c.loop;

        rig.slope.parameterChanged (*c.parameter, 0.0f); // switching off does nothing
        EXPECT_FALSE (rig.slope.getSlope (c.slope).restartPending);
    }
}

TEST (DualSlopeModulator, HoldModeChangeFinishesTheCycleAndRestartsALoop)
{
    Rig rig;
    rig.set (DSLOPE1_ENV1_LOOP, 1.0f);
    rig.set (DSLOPE1_ENV1_ATTACK, 0.05f);
    rig.set (DSLOPE1_ENV1_RELEASE, 0.05f);
    rig.set (DSLOPE1_ENV1_HOLD, 0.1f);
    rig.slope.trigger (1.0f);
    ASSERT_GT (rig.stepsUntilState (0, State::AtTop, 100), 0);

    // Changing the mode at the top of a loop cycle makes the slope fall at once and marks a
    // restart for when it reaches Idle.
    rig.set (DSLOPE1_ENV1_MODE, 1.0f);
    EXPECT_EQ (rig.state (0), State::Falling);
    EXPECT_TRUE (rig.slope.getSlope (0).restartPending);

    EXPECT_GT (rig.stepsUntilState (0, State::Idle, 100), 0);
    // One step after Idle, the pending restart starts a new rise.
    rig.step();
    EXPECT_EQ (rig.state (0), State::Rising); // restarted in the new mode
    // Reaching Holding shows the restart used hold mode.
    EXPECT_GT (rig.stepsUntilState (0, State::Holding, 100), 0);
}

TEST (DualSlopeModulator, RetriggerOfSlopeTwoInQuadratureWaitsForTheHandOff)
{
    Rig rig;
    rig.set (DSLOPE1_QUADRATURE, 1.0f);
    // In quadrature, retriggering slope 2 while slope 1 is idle starts nothing.
    rig.set (DSLOPE1_ENV2_RETRIG_TRIGGER, 1.0f);
    EXPECT_EQ (rig.state (1), State::Idle);
    EXPECT_EQ (rig.state (0), State::Idle);

    // Rig::set applies pending changes at once, so slope 1 is Rising without a step; slope 2
    // should follow once slope 1 hands off.
    rig.set (DSLOPE1_ENV1_RETRIG_TRIGGER, 1.0f);
    EXPECT_EQ (rig.state (0), State::Rising);
    EXPECT_GT (rig.stepsUntilState (1, State::Rising, 500), 0);
}

TEST (DualSlopeModulator, ParameterValuesAreHeldToTheirRanges)
{
    Rig rig;
    rig.set (DSLOPE1_ENV1_ATTACK, 100.0f);
    rig.set (DSLOPE1_ENV1_HOLD, -3.0f);
    rig.set (DSLOPE1_ENV1_RELEASE, 0.0f);
    rig.set (DSLOPE1_ENV2_LEVEL, 3.0f);
    rig.set (DSLOPE1_ENV2_CURVE, -7.0f);
    rig.set (DSLOPE1_ENV1_BEAT_DIVISION, 36.0f);
    rig.set (DSLOPE1_ENV2_BEAT_DIVISION, 11.0f);
    rig.set (DSLOPE1_ENV1_SYNC_MODE, 2.0f);

    const auto& one = rig.slope.getSlope (0);
    const auto& two = rig.slope.getSlope (1);
    // Attack is held to at most 20, hold to at least 0, release to at least 0.001, level to at
    // most 1 and curve to at least -1.
    EXPECT_EQ (one.attack, 20.0f);
    EXPECT_EQ (one.hold, 0.0f);
    EXPECT_EQ (one.release, 0.001f);
    EXPECT_EQ (two.level, 1.0f);
    EXPECT_EQ (two.curve, -1.0f);
    // A division of 36 is not taken and 1/4 stays; 11 is accepted, and Div1_3T has that value, as
    // the last check shows.
    EXPECT_EQ (one.beatDivision, TempoSyncManager::Div1_4);
    EXPECT_EQ (two.beatDivision, TempoSyncManager::Div1_3T);
    // A sync mode of 2 is not kept; the mode reads 0.
    EXPECT_EQ (one.syncMode, 0);
    EXPECT_EQ (two.beatDivision, 11);
}

TEST (DualSlopeModulator, EditorChangesNeverTearARunningEnvelope)
{
    Rig rig;
    rig.set (DSLOPE1_ENV1_LOOP, 1.0f);
    rig.set (DSLOPE1_ENV2_LOOP, 1.0f);
    rig.set (DSLOPE1_ENV1_ATTACK, 0.01f);
    rig.set (DSLOPE1_ENV1_RELEASE, 0.01f);
    rig.slope.trigger (1.0f);

    std::atomic<bool> done { false };
    std::thread editor (
        [&]
        {
            // Each round fires both retriggers, toggles quadrature, cycles the curve through -1,
            // -0.6, -0.2, 0.2 and 0.6, and turns slope 2's hold mode on every third round, while
            // the main thread keeps stepping.
            for (int i = 0; i < 5000; ++i)
            {
                rig.slope.parameterChanged (DSLOPE1_ENV1_RETRIG_TRIGGER, 1.0f);
                rig.slope.parameterChanged (DSLOPE1_RETRIG_ALL_TRIGGER, 1.0f);
                rig.slope.parameterChanged (DSLOPE1_QUADRATURE, (float) (i % 2));
                rig.slope.parameterChanged (DSLOPE1_ENV1_CURVE, (i % 5) * 0.4f - 1.0f);
                rig.slope.parameterChanged (DSLOPE1_ENV2_MODE, (float) (i % 3 == 0));
            }
            done = true;
        });

    int badValues = 0;
    // The loop ends when the editor thread sets done. A value fails if it is not finite or exceeds
    // 1.01 in size. Only the first five failures are reported, but badValues counts all of them.
    while (!done)
    {
        const auto out = rig.step();
        for (const float value : out)
            if (!(std::isfinite (value) && std::abs (value) <= 1.01f) && badValues++ < 5)
                ADD_FAILURE() << "value " << value << " at step " << rig.steps << ", states " << (int) rig.state (0)
                              << " " << (int) rig.state (1);
    }
    editor.join();
    // The join comes first so the count is final when it is checked.
    EXPECT_EQ (badValues, 0);
}

TEST (DualSlopeModulator, DisplaysFillArraysFifteenToEighteenOfTheVoice)
{
    struct Case
    {
        int voice;
        bool writes;
    };
    const Case cases[] = { { 6, true }, { -1, false } };

    for (const auto& c : cases)
    {
        SharedDataObject shared;
        // The id suffix matches the voice index, as in Rig's "DSLOPE1@0".
        DualSlopeModulator slope ("DSLOPE1@" + juce::String (c.voice));
        slope.sharedData = &shared;
        slope.voiceIndex = c.voice;
        slope.visualizationEnabled = true;
        slope.prepare (480, 48000.0);
        slope.trigger (1.0f);
        for (int block = 0; block < 10; ++block)
            slope.process (480);

        for (size_t array = 0; array < shared.modulatorDisplays.size(); ++array)
            for (size_t voice = 0; voice < shared.modulatorDisplays[array].size(); ++voice)
            {
                // Only arrays 15 to 18, and only at this voice's index, should have been written;
                // voice -1 writes to none.
                const bool expected = c.writes && array >= 15 && (int) voice == c.voice;
                EXPECT_EQ (shared.modulatorDisplays[array][voice].getWriteIndex(), expected ? 12 : 0)
                    << "array " << array << " voice " << voice;
            }

        if (c.writes)
        {
            // Output k goes to array 15 + k, and the newest entry, at index 11, equals the value
            // the modulator holds.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (shared.modulatorDisplays[(size_t) 15 + (size_t) k][(size_t) c.voice].getValueAt (11),
                           slope.heldValues[(size_t) k]);
        }
    }
}

using modulatortest::ConstantSource;

TEST (DualSlopeModulator, ReadsItsModulatedLevelThroughTheVoiceContext)
{
    VoiceModulationContext context ("voice_1", 1);
    auto* matrix = context.getMatrix();
    // The target is ENV2's level for voice 1, with the same range as the level parameter, -1 to 1.
    matrix->registerTarget ("DSLOPE1_ENV2_LEVEL@1", juce::NormalisableRange<float> (-1.0f, 1.0f));
    context.addModulator (std::make_unique<ConstantSource> ("CONST@1", 1.0f));
    auto owner = std::make_unique<DualSlopeModulator> ("DSLOPE1@1");
    auto* slope = owner.get();
    context.addModulator (std::move (owner));
    // The constant source's output 0 is connected to slope 2's level with an amount of -0.75.
    matrix->addConnection (matrix->getIndex ("CONST@1#0"), matrix->getIndex ("DSLOPE1_ENV2_LEVEL@1"), -0.75f, 0.0f);
    // Handles the queued connection update so the connection is in place before the first block.
    matrix->handleAsyncUpdates();

    context.prepare (512, 48000.0);
    slope->trigger (1.0f);
    for (int block = 0; block < 40; ++block)
        context.processLocalModulatorsOnly (512, 48000.0);

    // Level 2 is 1 + 2 x (-0.75) = -0.5; level 1 is unmodulated.
    EXPECT_NEAR (slope->heldValues[0], 1.001f, 1e-5);
    // Slope 2's modulated level of -0.5 times its sustained value of 1.001.
    EXPECT_NEAR (slope->heldValues[1], -0.5f * 1.001f, 1e-5);
}

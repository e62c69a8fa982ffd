/*
 * Tests LFOModulator through TestLfo, which prepares it at 48 kHz and sets its step rate to 1000
 * steps a second, so 10 Hz gives 100 steps per cycle. parameterChanged only queues a setting; it
 * takes effect when applyPendingChanges runs or the next step is taken, which is why TestLfo::set
 * does both. The tests cover wave shapes, random amplitudes per cycle, tempo locking through
 * TempoSyncManager and a fake host, phase resets, matching of parameter names, changes made from
 * another thread, display rings in SharedDataObject, and parameters modulated through a
 * VoiceModulationContext.
 */
#include "modulation/LFOModulator.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulatorTestSupport.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace
{
// With this step rate each step adds 2π·rate/1000 to the phase: 2π/100 at 10 Hz.
constexpr double modulationRate = 1000.0;
constexpr float pi = 3.14159265f;

// An LFO prepared at 48 kHz whose steps run at exactly 1000 Hz, so 10 Hz gives 100 steps per cycle.
struct TestLfo
{
    explicit TestLfo (const juce::String& id = "MLFO1@0")
        : lfo (id)
    {
        lfo.prepare (512, 48000.0);
        // Set after prepare, so this is the rate in force when the steps run.
        lfo.modulationRate = modulationRate;
    }

    void set (const juce::String& parameterId, float value)
    {
        lfo.parameterChanged (parameterId, value);
        // Applying at once makes the change visible before the next step instead of during it.
        lfo.applyPendingChanges();
    }

    std::array<float, 2> step (int sampleIndex = 0)
    {
        std::array<float, 2> out {};
        // Output 0 is the main wave; output 1 is the second output, a quarter cycle ahead with the
        // default settings.
        lfo.processOneSample (out.data(), sampleIndex);
        return out;
    }

    // Output 0 at each step of one cycle.
    std::vector<float> cycle (int steps = 100)
    {
        std::vector<float> values;
        for (int i = 0; i < steps; ++i)
            values.push_back (step()[0]);
        return values;
    }

    LFOModulator lfo;
};

// Lets a test set the tempo, play state and ppq position by hand and pass them to
// TempoSyncManager::updateFromPlayHead.
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace

TEST (LFOModulator, DefaultMorphGivesSineAndQuadratureSine)
{
    TestLfo t;
    t.set (LFO1_RATE, 3.7f);

    // Over 500 steps at 3.7 Hz, output 0 must equal sin of the phase and output 1 a sine a quarter
    // cycle ahead.
    for (int i = 0; i < 500; ++i)
    {
        const auto out = t.step();
        const float phase = t.lfo.getPhase();
        ASSERT_NEAR (out[0], std::sin (phase), 2e-5) << "step " << i;
        ASSERT_NEAR (out[1], std::sin (phase + pi / 2), 2e-5) << "step " << i;
    }
}

TEST (LFOModulator, WaveformsFollowMorphSymmetryAndPolarity)
{
    struct Case
    {
        const char* what;
        float morph, symmetry, depth;
        bool bipolar;
        int step; // 100 steps per cycle; the phase after step k is k / 100 of a cycle
        float expected;
    };
    // Morph 0 is a square, 1 a sine and 2 a triangle. A symmetry of 0.25 ends the positive part a
    // quarter cycle in. Unipolar maps the wave to 0..1 scaled by depth, so a negative depth turns
    // it upside down. The triangle starts at -1 and climbs 2 in half a cycle, 0.04 per step, so
    // step 1 reads -0.96.
    const Case cases[] = {
        { "square, first half", 0.0f, 0.5f, 1.0f, true, 25, 1.0f },
        { "square, second half", 0.0f, 0.5f, 1.0f, true, 75, -1.0f },
        { "square with depth", 0.0f, 0.5f, 0.5f, true, 10, 0.5f },
        { "narrow square, inside", 0.0f, 0.25f, 1.0f, true, 20, 1.0f },
        { "narrow square, past", 0.0f, 0.25f, 1.0f, true, 30, -1.0f },
        { "triangle, start", 2.0f, 0.5f, 1.0f, true, 1, -0.96f },
        { "triangle, quarter", 2.0f, 0.5f, 1.0f, true, 25, 0.0f },
        { "triangle, peak", 2.0f, 0.5f, 1.0f, true, 50, 1.0f },
        { "triangle, three quarters", 2.0f, 0.5f, 1.0f, true, 75, 0.0f },
        { "skewed sine peak", 1.0f, 0.25f, 1.0f, true, 12, 0.9980f },
        { "unipolar sine, top", 1.0f, 0.5f, 1.0f, false, 25, 1.0f },
        { "unipolar sine, bottom", 1.0f, 0.5f, 1.0f, false, 75, 0.0f },
        { "unipolar inverted", 1.0f, 0.5f, -1.0f, false, 25, -1.0f },
        { "half morph, first half", 0.5f, 0.5f, 1.0f, true, 25, 1.0f },
        { "half morph, second half", 0.5f, 0.5f, 1.0f, true, 60, -0.7939f },
    };

    for (const auto& c : cases)
    {
        TestLfo t;
        t.set (LFO1_RATE, 10.0f);
        t.set (LFO1_MORPH, c.morph);
        t.set (LFO1_SYMMETRY, c.symmetry);
        t.set (LFO1_DEPTH, c.depth);
        t.set (LFO1_BIPOLAR, c.bipolar ? 1.0f : 0.0f);

        float value = 0.0f;
        for (int i = 0; i < c.step; ++i)
            value = t.step()[0];
        EXPECT_NEAR (value, c.expected, 2e-3) << c.what;
    }
}

TEST (LFOModulator, SymmetrySetsTheLengthOfThePositivePart)
{
    const float symmetries[] = { 0.25f, 0.5f, 0.8f };
    for (const float symmetry : symmetries)
    {
        TestLfo t;
        t.set (LFO1_RATE, 10.0f);
        t.set (LFO1_MORPH, 0.0f);
        t.set (LFO1_SYMMETRY, symmetry);

        // Over ten square cycles the share of positive samples must equal the symmetry to within
        // about one step per cycle.
        const auto values = t.cycle (1000); // ten cycles
        const auto positive = std::count_if (values.begin(), values.end(), [] (float v) { return v > 0.0f; });
        EXPECT_NEAR (positive / 1000.0, symmetry, 0.011) << "symmetry " << symmetry;
    }
}

// Without spices each cycle peaks at 1. With spices at 1 each cycle gets its own amplitude r, with
// |r| at most 1; a square shows it as +r in the first half and -r in the second.
TEST (LFOModulator, SpicesDrawANewAmplitudePerCycle)
{
    TestLfo plain;
    plain.set (LFO1_RATE, 10.0f);
    for (int c = 0; c < 5; ++c)
    {
        const auto values = plain.cycle();
        EXPECT_NEAR (*std::max_element (values.begin(), values.end()), 1.0f, 1e-4);
    }

    TestLfo spicy;
    spicy.set (LFO1_RATE, 10.0f);
    spicy.set (LFO1_MORPH, 0.0f); // a square shows the amplitude directly
    spicy.set (LFO1_SPICES, 1.0f);
    spicy.cycle(); // the first cycle runs before any amplitude is drawn

    std::set<float> amplitudes;
    bool sawFlippedSign = false;
    for (int c = 0; c < 40; ++c)
    {
        const auto values = spicy.cycle();
        // Within one cycle the first half is +r, the second half -r.
        const float r = values[25];
        EXPECT_NEAR (values[75], -r, 1e-6);
        EXPECT_LE (std::abs (r), 1.0f);
        amplitudes.insert (r);
        sawFlippedSign = sawFlippedSign || r < 0.0f;
    }
    // More than 30 distinct values in 40 cycles shows a fresh draw each cycle rather than a few
    // that repeat.
    EXPECT_GT (amplitudes.size(), 30u);
    EXPECT_TRUE (sawFlippedSign);
}

TEST (LFOModulator, LockedRatesFollowTempoAndDivision)
{
    struct Case
    {
        int division;
        float hz;
    };
    // At the default 120 bpm, division 6 gives 2 Hz, 0 gives 0.03125 Hz, 35 gives 15.5 Hz and 13
    // gives 6 Hz. The out-of-range 99 gives the same 2 Hz as 6.
    const Case cases[] = { { 6, 2.0f }, { 0, 0.03125f }, { 35, 15.5f }, { 13, 6.0f }, { 99, 2.0f } };

    TempoSyncManager clock; // 120 bpm until a host says otherwise
    for (const auto& c : cases)
    {
        TestLfo t;
        t.lfo.setTempoSyncManager (&clock);
        t.set (LFO1_TEMPO_SYNC, 1.0f);
        t.set (LFO1_SYNC_MODE, 1.0f);
        t.set (LFO1_BEAT_DIVISION, static_cast<float> (c.division));
        EXPECT_FLOAT_EQ (t.lfo.getSyncedRate(), c.hz) << "division " << c.division;

        // The locked rate drives the phase and a modulated free rate does not.
        t.set (LFO1_RATE, 17.0f);
        t.step();
        // One step at the locked rate moves the phase by 2π·hz/1000, so 2 Hz gives about 0.01257
        // whatever the free rate.
        EXPECT_NEAR (t.lfo.getPhase(), c.hz * 2 * pi / modulationRate, 1e-6) << "division " << c.division;
    }
}

TEST (LFOModulator, LockedRateStandsStillWithoutClockOrTempo)
{
    // In locked mode with no clock, the rate is 0 and the phase is still 0 after a step.
    TestLfo withoutClock;
    withoutClock.set (LFO1_TEMPO_SYNC, 1.0f);
    withoutClock.set (LFO1_SYNC_MODE, 1.0f);
    withoutClock.step();
    EXPECT_EQ (withoutClock.lfo.getSyncedRate(), 0.0f);
    EXPECT_EQ (withoutClock.lfo.getPhase(), 0.0f);

    TempoSyncManager clock;
    TestLfo withClock;
    withClock.lfo.setTempoSyncManager (&clock);
    withClock.set (LFO1_TEMPO_SYNC, 1.0f);
    withClock.set (LFO1_SYNC_MODE, 1.0f);
    ASSERT_EQ (withClock.lfo.getSyncedRate(), 2.0f);

    // A host at 0 bpm: the clock tells its listeners and the locked LFO stops.
    FakePlayHead host;
    host.info.setBpm (0.0);
    clock.updateFromPlayHead (&host, 512, 48000.0);
    EXPECT_EQ (withClock.lfo.getSyncedRate(), 0.0f);
}

TEST (LFOModulator, ResetRestartsThePhaseOneIncrementIn)
{
    TestLfo t;
    t.set (LFO1_RATE, 10.0f);
    for (int i = 0; i < 37; ++i)
        t.step();
    ASSERT_GT (t.lfo.getPhase(), 1.0f);

    // parameterChanged alone queues the retrigger, so it acts at the next step. That step restarts
    // the phase and then advances it one increment, 2π/100 at 10 Hz.
    t.lfo.parameterChanged (LFO1_RETRIG_TRIGGER, 1.0f);
    t.step();
    EXPECT_NEAR (t.lfo.getPhase(), 2 * pi / 100, 1e-6);

    // Switching the retrigger back off does nothing.
    t.lfo.parameterChanged (LFO1_RETRIG_TRIGGER, 0.0f);
    t.step();
    // The phase goes on advancing, two increments after the restart.
    EXPECT_NEAR (t.lfo.getPhase(), 2 * 2 * pi / 100, 1e-6);
}

TEST (LFOModulator, NotesResetThePhaseOnlyWithTheKeyboardOption)
{
    struct Case
    {
        bool keyboard, tempoSync;
        int syncMode;
        bool resets;
    };
    // A note resets the phase only when the keyboard option is on and the LFO runs free or uses
    // sync mode 1; tempo sync in mode 0 keeps the phase.
    const Case cases[] = {
        { false, false, 0, false },
        { true, false, 0, true },
        { true, true, 0, false },
        { true, true, 1, true },
    };

    TempoSyncManager clock; // 120 bpm, stopped: only "Lock" uses it here
    for (const auto& c : cases)
    {
        TestLfo t;
        t.lfo.setTempoSyncManager (&clock);
        t.set (LFO1_RATE, 10.0f);
        t.set (LFO1_KEYBOARD_ENABLED, c.keyboard ? 1.0f : 0.0f);
        t.set (LFO1_TEMPO_SYNC, c.tempoSync ? 1.0f : 0.0f);
        t.set (LFO1_SYNC_MODE, static_cast<float> (c.syncMode));
        for (int i = 0; i < 30; ++i)
            t.step();

        const float before = t.lfo.getPhase();
        ASSERT_GT (before, 0.0f);
        // Unlike parameter changes, trigger acts at once rather than at the next step.
        t.lfo.trigger (0.8f);
        if (c.resets)
            EXPECT_EQ (t.lfo.getPhase(), 0.0f) << "keyboard " << c.keyboard << " sync " << c.tempoSync;
        else
            EXPECT_EQ (t.lfo.getPhase(), before) << "keyboard " << c.keyboard << " sync " << c.tempoSync;

        t.lfo.release (0.5f); // does nothing
        EXPECT_EQ (t.lfo.getPhase(), c.resets ? 0.0f : before);
    }
}

// With the transport playing at 120 bpm and a 1/4 division, 512 blocks of 1/64 beat span 8 beats
// and must give exactly 8 resets. With the transport stopped, 256 more blocks must give none.
TEST (LFOModulator, BeatTriggerResetsAtEveryDivisionStartWhilePlaying)
{
    TempoSyncManager clock;
    FakePlayHead host;
    host.info.setBpm (120.0);
    host.info.setIsPlaying (true);

    TestLfo t;
    t.lfo.setTempoSyncManager (&clock);
    t.set (LFO1_RATE, 0.1f); // far slower than the beat: only the resets bring the phase back
    t.set (LFO1_TEMPO_SYNC, 1.0f);
    t.set (LFO1_SYNC_MODE, 0.0f);
    t.set (LFO1_BEAT_DIVISION, static_cast<float> (TempoSyncManager::Div1_4));

    // 375-sample blocks at 48 kHz are 1/64 beat; one modulation step per block. A reset shows as a
    // phase of exactly one increment after the step.
    const float increment = static_cast<float> (0.1 * 6.2831854820251465 / modulationRate);
    // After a reset the phase is one increment, and one step later it is two, so 1.5 increments
    // tells the reset steps apart at this slow rate.
    const auto wasReset = [&] { return t.lfo.getPhase() < 1.5f * increment; };
    int resets = 0;
    double ppq = 0.0;
    for (int block = 0; block < 64 * 8; ++block)
    {
        host.info.setPpqPosition (ppq);
        clock.updateFromPlayHead (&host, 375, 48000.0);
        t.step();
        resets += wasReset() ? 1 : 0;
        ppq += 1.0 / 64.0;
    }
    EXPECT_EQ (resets, 8);

    // Stopped transport: no more resets.
    host.info.setIsPlaying (false);
    resets = 0;
    for (int block = 0; block < 64 * 4; ++block)
    {
        clock.updateFromPlayHead (&host, 375, 48000.0);
        t.step();
        resets += wasReset() ? 1 : 0;
    }
    EXPECT_EQ (resets, 0);
    t.lfo.setTempoSyncManager (nullptr);
}

TEST (LFOModulator, ParametersAreMatchedByFamilyAndLongestNameFirst)
{
    // The id "MLFO2@4" picks the second LFO, whose display arrays start at 2. LFO2_DEPTH_2 and
    // LFO2_DEPTH must each set only their own value, not be mistaken for each other.
    TestLfo second ("MLFO2@4");
    EXPECT_TRUE (second.lfo.isSecondLfo());
    EXPECT_EQ (second.lfo.getFirstDisplayArray(), 2);

    second.set (LFO2_DEPTH_2, -0.25f);
    EXPECT_EQ (second.lfo.getDepth2(), -0.25f);
    EXPECT_EQ (second.lfo.getDepth(), 1.0f);

    second.set (LFO2_DEPTH, 0.5f);
    EXPECT_EQ (second.lfo.getDepth(), 0.5f);
    EXPECT_EQ (second.lfo.getDepth2(), -0.25f);

    second.set (LFO2_OUTPUT_2_PHI, -45.0f);
    EXPECT_EQ (second.lfo.getOutput2Phase(), -45.0f);

    second.set (LFO2_BEAT_DIVISION, 12.0f);
    EXPECT_EQ (second.lfo.getBeatDivision(), 12);
    // Divisions of 40 and -1 both leave 6, bipolar 0.2 reads as 0, and an unknown name leaves the
    // rate at its default of 2 Hz.
    second.set (LFO2_BEAT_DIVISION, 40.0f);
    EXPECT_EQ (second.lfo.getBeatDivision(), 6);
    second.set (LFO2_BEAT_DIVISION, -1.0f);
    EXPECT_EQ (second.lfo.getBeatDivision(), 6);

    second.set (LFO2_BIPOLAR, 0.2f);
    EXPECT_EQ (second.lfo.getBipolar(), 0.0f);

    second.set ("SOMETHING_ELSE", 3.0f);
    EXPECT_EQ (second.lfo.getRate(), 2.0f);
}

TEST (LFOModulator, ChangesFromAnotherThreadArriveAtTheNextStep)
{
    TestLfo t;
    // The rate stays at its default of 2 Hz until a step applies the queued change.
    t.lfo.parameterChanged (LFO1_RATE, 7.0f);
    EXPECT_EQ (t.lfo.getRate(), 2.0f); // nothing changes until the audio thread steps
    t.step();
    EXPECT_EQ (t.lfo.getRate(), 7.0f);

    std::atomic<bool> done { false };
    // The editor thread floods queued changes while this thread keeps stepping. Every output must
    // stay finite, and after join and one more step the last morph that was set holds.
    std::thread editor (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                t.lfo.parameterChanged (LFO1_MORPH, (i % 3) * 0.5f);
                t.lfo.parameterChanged (LFO1_TEMPO_SYNC, (float) (i % 2));
                t.lfo.parameterChanged (LFO1_RETRIG_TRIGGER, 1.0f);
            }
            t.lfo.parameterChanged (LFO1_MORPH, 2.0f);
            done = true;
        });

    while (!done)
    {
        const auto out = t.step();
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
    }
    editor.join();
    t.step();
    EXPECT_EQ (t.lfo.getMorph(), 2.0f);
}

TEST (LFOModulator, DisplaysFillTheVoiceRingsOfTheRightLfo)
{
    struct Case
    {
        const char* id;
        int voice;
        int firstArray; // -1: nothing is written
    };
    // The voice index picks the ring in the LFO's two display arrays: 0 and 1 for the first LFO, 2
    // and 3 for the second. A voice of -1 writes nothing.
    const Case cases[] = { { "MLFO1@3", 3, 0 }, { "MLFO2@5", 5, 2 }, { "MLFO1@-1", -1, -1 } };

    for (const auto& c : cases)
    {
        SharedDataObject shared;
        LFOModulator lfo (c.id);
        lfo.sharedData = &shared;
        lfo.voiceIndex = c.voice;
        lfo.visualizationEnabled = true;
        lfo.prepare (480, 48000.0); // a display value every 400 samples

        // Ten blocks of 480 samples, with one display value every 400 samples, make 4800 / 400 =
        // 12 writes. The last is at index 11 and holds the current held values.
        for (int block = 0; block < 10; ++block)
            lfo.process (480);

        if (c.firstArray < 0)
        {
            for (const auto& array : shared.modulatorDisplays)
                for (const auto& ring : array)
                    EXPECT_EQ (ring.getWriteIndex(), 0) << c.id;
            continue;
        }

        const auto& ring0 = shared.modulatorDisplays[(size_t) c.firstArray][(size_t) c.voice];
        const auto& ring1 = shared.modulatorDisplays[(size_t) c.firstArray + 1][(size_t) c.voice];
        EXPECT_EQ (ring0.getWriteIndex(), 12) << c.id;
        EXPECT_EQ (ring1.getWriteIndex(), 12) << c.id;
        EXPECT_EQ (ring0.getValueAt (11), lfo.heldValues[0]) << c.id;
        EXPECT_EQ (ring1.getValueAt (11), lfo.heldValues[1]) << c.id;
        // The two rings hold different values, so each receives its own output rather than a copy.
        EXPECT_NE (ring0.getValueAt (11), ring1.getValueAt (11)) << c.id;
    }
}

using modulatortest::ConstantSource;

TEST (LFOModulator, ReadsItsOwnModulatedParametersThroughTheVoiceContext)
{
    struct Case
    {
        float amount;
        bool silenced;
    };
    // A constant source of 1, routed to LFO1_DEPTH@2 with amount -0.5, brings the depth to 0 and
    // silences output 0. With no connection the output swings past 0.9.
    const Case cases[] = { { 0.0f, false }, { -0.5f, true } }; // depth 1 + 2 x (-0.5) = 0

    for (const auto& c : cases)
    {
        VoiceModulationContext context ("voice_2", 2);
        auto* matrix = context.getMatrix();
        matrix->registerTarget ("LFO1_DEPTH@2", juce::NormalisableRange<float> (-1.0f, 1.0f));
        context.addModulator (std::make_unique<ConstantSource> ("CONST@2", 1.0f));
        auto lfoOwner = std::make_unique<LFOModulator> ("MLFO1@2");
        auto* lfo = lfoOwner.get();
        context.addModulator (std::move (lfoOwner));
        // Adding the LFO to the context gives it the context's name and voice index.
        EXPECT_EQ (lfo->moduleName, "voice_2");
        EXPECT_EQ (lfo->voiceIndex, 2);

        if (c.amount != 0.0f)
            matrix->addConnection (matrix->getIndex ("CONST@2#0"), matrix->getIndex ("LFO1_DEPTH@2"), c.amount, 0.0f);
        // Queued matrix changes are applied before processing starts.
        matrix->handleAsyncUpdates();

        context.prepare (512, 48000.0);
        float largest = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            // 40 blocks of 512 samples at 48 kHz last about 0.43 s, long enough for the default 2
            // Hz LFO to pass its peak a quarter cycle in.
            context.processLocalModulatorsOnly (512, 48000.0);
            largest = std::max (largest, std::abs (lfo->heldValues[0]));
        }
        if (c.silenced)
            EXPECT_NEAR (largest, 0.0f, 1e-6);
        else
            EXPECT_GT (largest, 0.9f);
    }
}

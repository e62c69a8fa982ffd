/*
 * Tests MPEModulator through a small harness that prepares it, pins its modulation rate at 1000 Hz
 * and runs it one step at a time. Each test sets parameters through parameterChanged and then
 * applyPendingChanges, sends note events with trigger and release, and reads the outputs of each
 * step by their position in the Output enum. Together the tests cover the gate envelope's linear
 * ramps, velocity clamping, smoother step counts, slide shaping and capture, parameter range
 * clamping, parameter delivery from another thread and display writes. The slide mode and
 * full-range flag live in the shared config singleton, so tests that change them restore the
 * previous values when they leave scope.
 */
#include "modulation/MPEModulator.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulatorTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using Outputs = std::array<float, MPEModulator::numOutputsTotal>;

// Positions of the outputs in the array that processOneSample fills; the display test expects
// output k to appear in display array 8 + k.
enum Output
{
    Gate = 0,
    NoteOnVelocity = 1,
    ReleaseVelocity = 2,
    Pressure = 3,
    PitchBend = 4,
    Slide = 5,
    ModWheel = 6
};

// An MPE source whose steps run at exactly 1000 Hz; the smoothing times are re-applied at that rate.
struct TestMpe
{
    // modulationRate is overwritten after prepare, so re-applying each smoothing time afterwards
    // is what makes a smoother take 1000 x time steps, for example 0.1 s gives the 100 steps the
    // later tests count on.
    TestMpe()
    {
        mpe.prepare (512, 48000.0);
        mpe.modulationRate = 1000.0;
        for (const auto* id : { &MPE_PRESSURE_SMOOTH, &MPE_BEND_SMOOTH, &MPE_SLIDE_SMOOTH, &MPE_MODWHEEL_SMOOTH })
            set (*id, 0.1f);
    }

    // parameterChanged only queues the change, as another thread would; applying it at once makes
    // it take effect before the next step instead of during it.
    void set (const juce::String& parameterId, float value)
    {
        mpe.parameterChanged (parameterId, value);
        mpe.applyPendingChanges();
    }

    // Starts from a zeroed array and passes sample index 0 for every step.
    Outputs step()
    {
        Outputs out {};
        mpe.processOneSample (out.data(), 0);
        return out;
    }

    // The step (1-based) on which output `output` first satisfies `done`, or -1 within `limit` steps.
    template <typename Done>
    int stepsUntil (int output, Done done, int limit = 5000)
    {
        // Counting starts at 1, so the result is the number of steps taken; for example a 0.5 s
        // release at 1000 Hz returns 501.
        for (int i = 1; i <= limit; ++i)
            if (done (step()[(size_t) output]))
                return i;
        return -1;
    }

    MPEModulator mpe { "MPE@0" };
};

// Sets the slide settings for one test and puts the previous ones back.
struct ScopedSlideSettings
{
    // The current values are read before they are overwritten, so the destructor restores whatever
    // was there, even when an ASSERT leaves the test early.
    ScopedSlideSettings (int mode, bool fullRange)
        : config (VEKSingleton::get()->config)
        , previousMode (config.slideMode.load())
        , previousFullRange (config.slideDynamicFullRange.load())
    {
        config.slideMode = mode;
        config.slideDynamicFullRange = fullRange;
    }

    ~ScopedSlideSettings()
    {
        config.slideMode = previousMode;
        config.slideDynamicFullRange = previousFullRange;
    }

    // The singleton's config, read with load() and set by assignment; it is shared by every
    // modulator, which is why it has to be restored.
    ConfigLoader& config;
    int previousMode;
    bool previousFullRange;
};
} // namespace

// An attack of 0.5 s at 1000 Hz is an increment of 1 / 500 = 0.002 per step, and the release runs
// at the same rate from wherever the envelope stands.
TEST (MPEModulator, GateEnvelopeIsLinearInValueAndTakesItsTimes)
{
    TestMpe t;
    t.set (MPE_ENV_ATTACK, 0.5f);
    t.set (MPE_ENV_RELEASE, 0.5f);
    t.mpe.trigger (0.8f);
    // The comparison is exact: the increment is 1 / (0.5 x 1000) rounded once to float.
    EXPECT_EQ (t.mpe.getAttackIncrement(), 0.002f);

    // The single-precision sum of 500 increments stays just below 1, so the 501st step reaches it.
    float value = 0.0f;
    for (int i = 1; i <= 500; ++i)
    {
        value = t.step()[Gate];
        ASSERT_NEAR (value, 0.002f * (float) i, 1e-5f) << i;
    }
    EXPECT_LT (value, 1.0f);
    EXPECT_EQ (t.step()[Gate], 1.0f);
    // The envelope enters Held on the same step that outputs 1.
    EXPECT_EQ (t.mpe.getEnvelopeStage(), MPEModulator::Held);
    EXPECT_EQ (t.step()[Gate], 1.0f);

    t.mpe.release (0.3f);
    // From 1 the release needs 501 steps, the same count the attack needed to reach 1, and then
    // the envelope is Idle.
    EXPECT_EQ (t.stepsUntil (Gate, [] (float v) { return v == 0.0f; }), 501);
    EXPECT_EQ (t.mpe.getEnvelopeStage(), MPEModulator::Idle);

    // From half way up, the release takes half the time.
    t.mpe.trigger (0.8f);
    // 250 steps of 0.002 climb to 0.5 before the release starts.
    for (int i = 0; i < 250; ++i)
        value = t.step()[Gate];
    EXPECT_NEAR (value, 0.5f, 1e-5f);
    t.mpe.release (0.3f);
    EXPECT_EQ (t.stepsUntil (Gate, [] (float v) { return v == 0.0f; }), 250);
}

TEST (MPEModulator, NoteStartsAndEndsMoveTheEnvelopeFromWhereItIs)
{
    TestMpe t;
    t.set (MPE_ENV_ATTACK, 0.1f); // 0.01 per step
    t.set (MPE_ENV_RELEASE, 0.1f);

    // A release while idle stays idle at 0.
    t.mpe.release (0.5f);
    EXPECT_EQ (t.step()[Gate], 0.0f);
    EXPECT_EQ (t.mpe.getEnvelopeStage(), MPEModulator::Idle);

    t.mpe.trigger (1.0f);
    // 60 attack steps of 0.01 reach 0.6 before the release.
    for (int i = 0; i < 60; ++i)
        t.step();
    t.mpe.release (0.0f);
    // 20 release steps at 0.01 take 0.6 down to 0.4, so the release slope is 1 / release time per
    // second and is not scaled to the level it starts from.
    for (int i = 0; i < 20; ++i)
        t.step();
    const float inRelease = t.mpe.getEnvelopeValue();
    EXPECT_NEAR (inRelease, 0.4f, 1e-4f);

    // A new note during the release rises from the present value, not from 0.
    t.mpe.trigger (1.0f);
    // One step adds the attack increment of 0.01 to the value the release had reached.
    EXPECT_NEAR (t.step()[Gate], inRelease + 0.01f, 1e-4f);
}

TEST (MPEModulator, VelocitiesAreClampedAndHeldUntilTheNextNoteEvent)
{
    struct Case
    {
        float onVelocity, offVelocity;
        float expectedOn, expectedOff;
    };
    // Note-on velocities above 1 clamp to 1 and NaN becomes 0; release velocities below 0 clamp to
    // 0 and above 1 to 1.
    const Case cases[] = {
        { 0.7f, 0.2f, 0.7f, 0.2f },
        { 1.5f, -0.3f, 1.0f, 0.0f },
        { std::nanf (""), 2.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        TestMpe t;
        t.mpe.trigger (c.onVelocity);
        auto out = t.step();
        // Before any release the release-velocity output reads 0, while the note-on output already
        // shows the clamped velocity.
        EXPECT_EQ (out[NoteOnVelocity], c.expectedOn);
        EXPECT_EQ (out[ReleaseVelocity], 0.0f);

        t.mpe.release (c.offVelocity);
        // Three more steps show that both velocities are held rather than decaying.
        for (int i = 0; i < 3; ++i)
            out = t.step();
        EXPECT_EQ (out[NoteOnVelocity], c.expectedOn);
        EXPECT_EQ (out[ReleaseVelocity], c.expectedOff);
    }
}

TEST (MPEModulator, SmoothersRampOverTheirTimeInModulationSteps)
{
    struct Case
    {
        const juce::String* parameter;
        int output;
        float time;
        float target;
        int expectedSteps; // floor(1000 Hz x time), the step on which the target is reached
    };
    // A time of 0.0333 s is 33.3 steps, floored to 33.
    const Case cases[] = {
        { &MPE_PRESSURE_SMOOTH, Pressure, 0.25f, 1.0f, 250 }, { &MPE_BEND_SMOOTH, PitchBend, 0.1f, -1.0f, 100 },
        { &MPE_SLIDE_SMOOTH, Slide, 0.0f, 0.6f, 1 }, // no steps: the first step already holds the target
        { &MPE_MODWHEEL_SMOOTH, ModWheel, 1.0f, 0.5f, 1000 }, { &MPE_MODWHEEL_SMOOTH, ModWheel, 0.0333f, 0.5f, 33 },
    };

    for (const auto& c : cases)
    {
        TestMpe t;
        t.set (*c.parameter, c.time);
        // Picks the smoother behind the output, so its target can be set directly without going
        // through a note.
        auto& smoother = c.output == Pressure    ? t.mpe.pressureSmoother
                         : c.output == PitchBend ? t.mpe.pitchBendSmoother
                         : c.output == Slide     ? t.mpe.slideSmoother
                                                 : t.mpe.modWheelSmoother;
        smoother.setTargetValue (c.target);

        float firstStep = 0.0f;
        int reached = -1;
        // Stops at the first step that equals the target exactly, or after 5000 steps with reached
        // still at -1.
        for (int i = 1; i <= 5000 && reached < 0; ++i)
        {
            const float value = t.step()[(size_t) c.output];
            if (i == 1)
                firstStep = value;
            if (value == c.target)
                reached = i;
        }

        // A linear ramp from 0 moves target / steps on its first step, for example 1.0 / 250 =
        // 0.004 for pressure; one-step ramps skip this check because their first value is the
        // target itself.
        if (c.expectedSteps > 1)
        {
            EXPECT_NEAR (firstStep, c.target / (float) c.expectedSteps, 1e-6f) << *c.parameter;
        }
        EXPECT_EQ (reached, c.expectedSteps) << *c.parameter << " " << c.time;
    }
}

TEST (MPEModulator, PrepareSizesTheSmoothersAndSettlesEverything)
{
    MPEModulator mpe ("MPE@0");
    mpe.pressureSmoother.setTargetValue (0.4f); // no steps yet: followed at once
    EXPECT_EQ (mpe.pressureSmoother.getCurrentValue(), 0.4f);
    // Triggering before prepare lets the test show that prepare returns the envelope to Idle at 0.
    mpe.trigger (1.0f);

    mpe.prepare (512, 44100.0); // 512 Hz: 0.1 s is floor(51.2) = 51 steps
    ASSERT_EQ (mpe.modulationRate, 512.0);
    EXPECT_EQ (mpe.getEnvelopeStage(), MPEModulator::Idle);
    EXPECT_EQ (mpe.getEnvelopeValue(), 0.0f);
    // The attack time is still the 0.01 s default, so the increment is 1 / (0.01 x 512).
    EXPECT_EQ (mpe.getAttackIncrement(), (float) (1.0 / (0.01f * 512.0)));

    // The smoother still holds 0.4 after prepare, so a target of 0 starts a ramp that takes 51
    // steps at the new rate.
    mpe.pressureSmoother.setTargetValue (0.0f);
    Outputs out {};
    for (int i = 1; i <= 51; ++i)
    {
        mpe.processOneSample (out.data(), 0);
        // At step 50 the ramp is one step short, so the value is still above 0.
        if (i == 50)
        {
            EXPECT_GT (out[Pressure], 0.0f);
        }
    }
    EXPECT_EQ (out[Pressure], 0.0f);
}

TEST (MPEModulator, NearlyEqualTargetLeavesARampInProgressAlone)
{
    TestMpe t; // 100 steps
    t.mpe.pressureSmoother.setTargetValue (1.0f);
    for (int i = 0; i < 30; ++i)
        t.step();
    // After 30 of the 100 steps of 0.01, the value is about 0.3.
    const float before = t.mpe.pressureSmoother.getCurrentValue();

    t.mpe.pressureSmoother.setTargetValue (std::nextafter (1.0f, 0.0f)); // within one epsilon
    // The running ramp continues, so the next step still adds 0.01.
    EXPECT_NEAR (t.step()[Pressure], before + 0.01f, 1e-5f);
    // The ramp toward 1.0 is still the one running: 31 of its steps are done, 69 remain, and the
    // value lands exactly on 1.0 rather than on the nearly equal target.
    EXPECT_EQ (t.stepsUntil (Pressure, [] (float v) { return v == 1.0f; }), 69);

    // A real change starts a new ramp from where the value is.
    t.mpe.pressureSmoother.setTargetValue (0.5f);
    // A new ramp from 1.0 to 0.5 over 100 steps moves 0.005 per step.
    EXPECT_NEAR (t.step()[Pressure], 1.0f - 0.005f, 1e-6f);
}

TEST (MPEModulator, SlideModesShapeTheTimbreAroundTheStart)
{
    struct Case
    {
        int mode;
        bool fullRange;
        float start, slide, expected;
    };
    // Bipolar without full range doubles the distance from the start and clamps it to -1..1, for
    // example start 0.2 with slide 0 gives -0.4, and start 0.9 gives -1.8, clamped to -1. With
    // full range the distance is divided by the room on that side, for example start 0.8 with
    // slide 0.9 gives 0.1 / 0.2 = 0.5 and slide 0.4 gives -0.4 / 0.8 = -0.5. Unipolar gives the
    // same magnitudes without the sign, and absolute returns the slide unchanged.
    const Case cases[] = {
        { MPEModulator::RelativeBipolarSlide, false, 0.5f, 0.75f, 0.5f },
        { MPEModulator::RelativeBipolarSlide, false, 0.5f, 0.25f, -0.5f },
        { MPEModulator::RelativeBipolarSlide, false, 0.5f, 1.0f, 1.0f },
        { MPEModulator::RelativeBipolarSlide, false, 0.2f, 0.0f, -0.4f },
        { MPEModulator::RelativeBipolarSlide, false, 0.9f, 0.0f, -1.0f },
        { MPEModulator::RelativeBipolarSlide, true, 0.8f, 0.9f, 0.5f },
        { MPEModulator::RelativeBipolarSlide, true, 0.8f, 1.0f, 1.0f },
        { MPEModulator::RelativeBipolarSlide, true, 0.8f, 0.4f, -0.5f },
        { MPEModulator::RelativeBipolarSlide, true, 0.01f, 0.0f, -1.0f },
        { MPEModulator::RelativeUnipolarSlide, false, 0.5f, 0.25f, 0.5f },
        { MPEModulator::RelativeUnipolarSlide, false, 0.5f, 0.75f, 0.5f },
        { MPEModulator::RelativeUnipolarSlide, false, 0.1f, 0.9f, 1.0f },
        { MPEModulator::RelativeUnipolarSlide, true, 0.8f, 0.4f, 0.5f },
        { MPEModulator::RelativeUnipolarSlide, true, 0.8f, 0.9f, 0.5f },
        { MPEModulator::RelativeUnipolarSlide, true, 0.99f, 1.0f, 1.0f },
        { MPEModulator::AbsoluteSlide, false, 0.9f, 0.3f, 0.3f },
        { MPEModulator::AbsoluteSlide, true, 0.1f, 0.3f, 0.3f },
        { 7, true, 0.5f, 0.3f, 0.3f }, // unknown modes are absolute
    };

    // shapeSlide is called as a static function, so these cases need no modulator or config state.
    for (const auto& c : cases)
        EXPECT_NEAR (MPEModulator::shapeSlide (c.mode, c.fullRange, c.start, c.slide), c.expected, 1e-6f)
            << "mode " << c.mode << " full " << c.fullRange << " start " << c.start << " slide " << c.slide;
}

TEST (MPEModulator, SlideStartIsTheFirstTimbreAfterANoteStart)
{
    // Pinned to relative bipolar without full range, so each expected output is 2 x (slide -
    // start).
    ScopedSlideSettings settings (MPEModulator::RelativeBipolarSlide, false);
    TestMpe t;
    t.set (MPE_SLIDE_SMOOTH, 0.0f); // the slide output follows its target at once

    // Before any note the start is 0.5.
    t.mpe.updateSlide (0.3f);
    // 0.3 against the default start of 0.5 gives 2 x (0.3 - 0.5) = -0.4.
    EXPECT_NEAR (t.step()[Slide], -0.4f, 1e-6f);

    // The voice reports the timbre before it triggers: that value is measured against the old start,
    // and the next one becomes the new start.
    t.mpe.updateSlide (0.6f);
    t.mpe.trigger (1.0f);
    // 0.6 is measured against the old start of 0.5, giving 0.2; the trigger only arms the capture.
    EXPECT_NEAR (t.step()[Slide], 0.2f, 1e-6f);
    EXPECT_TRUE (t.mpe.isSlideCapturePending());
    t.mpe.updateSlide (0.7f);
    // The first update after the trigger clears the pending flag and becomes the start, so 0.7
    // measured against itself gives 0.
    EXPECT_FALSE (t.mpe.isSlideCapturePending());
    EXPECT_EQ (t.mpe.getSlideStart(), 0.7f);
    EXPECT_NEAR (t.step()[Slide], 0.0f, 1e-6f);
    t.mpe.updateSlide (0.8f);
    // 0.8 against the start of 0.7 gives 0.2.
    EXPECT_NEAR (t.step()[Slide], 0.2f, 1e-6f);

    // Captured starts stay inside 0.01..0.99.
    const std::array<std::array<float, 2>, 3> captures { { { 0.0f, 0.01f }, { 1.0f, 0.99f }, { 0.42f, 0.42f } } };
    // Each trigger re-arms the capture, so the update that follows it sets a new start.
    for (const auto& [slide, start] : captures)
    {
        t.mpe.trigger (1.0f);
        t.mpe.updateSlide (slide);
        EXPECT_EQ (t.mpe.getSlideStart(), start) << slide;
    }
}

TEST (MPEModulator, SlideModeIsReadFromTheSettingsAtEachUpdate)
{
    TestMpe t;
    t.set (MPE_SLIDE_SMOOTH, 0.0f);
    t.mpe.trigger (1.0f);
    t.mpe.updateSlide (0.8f); // start 0.8

    struct Case
    {
        int mode;
        bool fullRange;
        float expected;
    };
    // Slide 0.4 against the start of 0.8: absolute gives 0.4, bipolar gives 2 x -0.4 = -0.8,
    // full-range bipolar gives -0.4 / 0.8 = -0.5, and full-range unipolar gives 0.5.
    const Case cases[] = { { MPEModulator::AbsoluteSlide, false, 0.4f },
                           { MPEModulator::RelativeBipolarSlide, false, -0.8f },
                           { MPEModulator::RelativeBipolarSlide, true, -0.5f },
                           { MPEModulator::RelativeUnipolarSlide, true, 0.5f } };
    for (const auto& c : cases)
    {
        // Only the config changes between cases; the same modulator keeps its captured start and
        // reads the new mode on its next updateSlide.
        ScopedSlideSettings settings (c.mode, c.fullRange);
        t.mpe.updateSlide (0.4f);
        EXPECT_NEAR (t.step()[Slide], c.expected, 1e-6f) << c.mode << " " << c.fullRange;
    }
}

TEST (MPEModulator, ParameterValuesAreMatchedAndHeldToTheirRanges)
{
    struct Case
    {
        juce::String id;
        float value;
        float (MPEModulator::*getter)() const noexcept;
        float expected;
    };
    // As the cases show, attack clamps to 0.001..5 s, release to at least 0.001 s, pressure
    // smoothing to at least 0, bend smoothing to at most 1, and a NaN smoothing time becomes 0. An
    // id matches when it contains the parameter name, so a suffixed id still counts, while an
    // unrelated id leaves the attack at its 0.01 s default.
    const Case cases[] = {
        { MPE_ENV_ATTACK, 0.0f, &MPEModulator::getAttackTime, 0.001f },
        { MPE_ENV_ATTACK, 9.0f, &MPEModulator::getAttackTime, 5.0f },
        { MPE_ENV_RELEASE, 0.25f, &MPEModulator::getReleaseTime, 0.25f },
        { MPE_ENV_RELEASE, -1.0f, &MPEModulator::getReleaseTime, 0.001f },
        { MPE_PRESSURE_SMOOTH, -0.5f, &MPEModulator::getPressureSmoothTime, 0.0f },
        { MPE_BEND_SMOOTH, 3.0f, &MPEModulator::getBendSmoothTime, 1.0f },
        { MPE_SLIDE_SMOOTH, 0.3f, &MPEModulator::getSlideSmoothTime, 0.3f },
        { MPE_MODWHEEL_SMOOTH, 0.7f, &MPEModulator::getModWheelSmoothTime, 0.7f },
        { MPE_MODWHEEL_SMOOTH, std::nanf (""), &MPEModulator::getModWheelSmoothTime, 0.0f },
        { MPE_ENV_ATTACK + "_3", 0.2f, &MPEModulator::getAttackTime, 0.2f }, // matched by containment
        { "LFO1_RATE", 0.2f, &MPEModulator::getAttackTime, 0.01f }, // not ours
    };

    for (const auto& c : cases)
    {
        TestMpe t;
        // The change is only queued here; the step applies it before the getter reads it.
        t.mpe.parameterChanged (c.id, c.value);
        t.step();
        EXPECT_EQ ((t.mpe.*c.getter)(), c.expected) << c.id << " " << c.value;
    }

    // A new attack time changes the increment at once.
    TestMpe t;
    t.set (MPE_ENV_ATTACK, 0.25f);
    // The increment is recomputed when the time is applied rather than at the next trigger: 1 /
    // (0.25 x 1000).
    EXPECT_EQ (t.mpe.getAttackIncrement(), (float) (1.0 / (0.25f * 1000.0)));
}

TEST (MPEModulator, ChangesFromAnotherThreadArriveAtTheNextStep)
{
    TestMpe t;
    t.mpe.parameterChanged (MPE_ENV_ATTACK, 0.3f);
    EXPECT_EQ (t.mpe.getAttackTime(), 0.01f); // nothing changes until the audio thread steps
    t.step();
    EXPECT_EQ (t.mpe.getAttackTime(), 0.3f);

    std::atomic<bool> done { false };
    // The editor thread keeps sending changes to two parameters while this thread keeps stepping,
    // triggering every 50 steps and releasing 25 steps later.
    std::thread editor (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                t.mpe.parameterChanged (MPE_PRESSURE_SMOOTH, (float) (i % 5) * 0.1f);
                t.mpe.parameterChanged (MPE_ENV_RELEASE, (float) (i % 7) * 0.5f);
            }
            // A final value that is distinct, so the time applied after join is known.
            t.mpe.parameterChanged (MPE_PRESSURE_SMOOTH, 0.05f);
            done = true;
        });

    int note = 0;
    // Each step checks that every output is finite and the gate stays within 0..1 while changes
    // arrive.
    while (!done)
    {
        if (++note % 50 == 0)
            t.mpe.trigger (1.0f);
        if (note % 50 == 25)
            t.mpe.release (0.5f);
        t.mpe.pressureSmoother.setTargetValue ((float) (note % 3) * 0.5f);
        const auto out = t.step();
        for (const float v : out)
            ASSERT_TRUE (std::isfinite (v));
        ASSERT_GE (out[Gate], 0.0f);
        ASSERT_LE (out[Gate], 1.0f);
    }
    editor.join();
    // One more step applies whatever the editor queued last.
    t.step();
    EXPECT_EQ (t.mpe.getPressureSmoothTime(), 0.05f);
}

TEST (MPEModulator, DisplaysFillArraysEightToFourteenOfTheVoice)
{
    struct Case
    {
        int voice;
        bool withSharedData;
        bool writes;
    };
    // Writing needs both shared data and a voice index of 0 or more; voice -1 or a null sharedData
    // writes nothing at all.
    const Case cases[] = { { 4, true, true }, { -1, true, false }, { 2, false, false } };

    for (const auto& c : cases)
    {
        SharedDataObject shared;
        MPEModulator mpe ("MPE@4");
        mpe.sharedData = c.withSharedData ? &shared : nullptr;
        mpe.voiceIndex = c.voice;
        mpe.visualizationEnabled = true;
        mpe.prepare (480, 48000.0); // a display value every 400 samples
        mpe.trigger (0.6f);

        // 10 blocks of 480 samples are 4800 samples, so one value every 400 gives 12 writes per
        // array.
        for (int block = 0; block < 10; ++block)
            mpe.process (480);

        for (int array = 0; array < SharedDataObject::numDisplayArrays; ++array)
            for (int voice = 0; voice < SharedDataObject::numVoices; ++voice)
            {
                // Only display arrays 8..14 of the modulator's own voice advance; every other slot
                // stays at write index 0.
                const bool ours = c.writes && voice == c.voice && array >= 8 && array <= 14;
                EXPECT_EQ (shared.modulatorDisplays[(size_t) array][(size_t) voice].getWriteIndex(), ours ? 12 : 0)
                    << "voice " << c.voice << " array " << array;
            }

        if (c.writes)
        {
            // The last write, at index 11, equals the value held for each output.
            for (int k = 0; k < MPEModulator::numOutputsTotal; ++k)
                EXPECT_EQ (shared.modulatorDisplays[(size_t) (8 + k)][(size_t) c.voice].getValueAt (11),
                           mpe.heldValues[(size_t) k]);
            // Array 9 is 8 + NoteOnVelocity, so it holds the 0.6 the note started with.
            EXPECT_EQ (shared.modulatorDisplays[9][(size_t) c.voice].getValueAt (11), 0.6f);
        }
    }
}

using modulatortest::ConstantSource;

TEST (MPEModulator, ModulatedEnvelopeTimesApplyAtTheNextNoteEvent)
{
    // A voice-1 context whose matrix has MPE@1's attack and pressure-smoothing targets, plus a
    // source whose output is 1.
    VoiceModulationContext context ("voice_1", 1);
    auto* matrix = context.getMatrix();
    matrix->registerTarget ("MPE_ENV_ATTACK@1", juce::NormalisableRange<float> (0.001f, 5.0f));
    matrix->registerTarget ("MPE_PRESSURE_SMOOTH@1", juce::NormalisableRange<float> (0.0f, 1.0f));
    context.addModulator (std::make_unique<ConstantSource> ("CONST@1", 1.0f));
    auto owner = std::make_unique<MPEModulator> ("MPE@1");
    auto* mpe = owner.get();
    context.addModulator (std::move (owner));
    // Adding the modulator to the context gives it the context's module name and voice index.
    EXPECT_EQ (mpe->moduleName, "voice_1");
    EXPECT_EQ (mpe->voiceIndex, 1);

    // attack 0.01 s + 4.999 s x 0.1 = 0.5099 s
    matrix->addConnection (matrix->getIndex ("CONST@1#0"), matrix->getIndex ("MPE_ENV_ATTACK@1"), 0.1f, 0.0f);
    // Full-depth routing to pressure smoothing, so the end of the test can show that smoothing
    // times ignore it.
    matrix->addConnection (matrix->getIndex ("CONST@1#0"), matrix->getIndex ("MPE_PRESSURE_SMOOTH@1"), 1.0f, 0.0f);
    matrix->handleAsyncUpdates();
    context.prepare (512, 44100.0);
    // Runs the constant source so the matrix has a value for the attack target.
    context.processLocalModulatorsOnly (512, 44100.0);

    const float unmodulated = mpe->getAttackIncrement();
    EXPECT_EQ (unmodulated, (float) (1.0 / (0.01f * 512.0))); // prepare ran before the source had a value

    // The trigger reads the modulated attack time again, so the increment becomes 1 / (0.5099 x
    // 512).
    mpe->trigger (1.0f);
    // The depth of 0.1 scales the 0.001..5 target span and adds the result to the 0.01 s knob.
    const double attack = 0.01 + (double) (5.0f - 0.001f) * 0.1;
    EXPECT_NEAR (mpe->getAttackIncrement(), 1.0 / (attack * 512.0), 1e-6);

    // Smoothing times always follow the knob: 0.1 s at 512 Hz is 51 steps, whatever the routing.
    mpe->pressureSmoother.setTargetValue (1.0f);
    Outputs out {};
    mpe->processOneSample (out.data(), 0);
    // 1 / 51 is the first step of a 51-step ramp from 0 to 1.
    EXPECT_NEAR (out[Pressure], 1.0f / 51.0f, 1e-6f);
}

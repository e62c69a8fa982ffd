/*
 * Tests for the VEKsc oscillator, which rotates a four-component quaternion state a little each
 * sample and turns it into stereo output. The tests cover several stages: renormalisation towards
 * unit length, the per-sample rotation cap, axis choice under CLIP, tuning, bit reduction,
 * sample-and-hold, output buckets, bypass, retrigger kicks, display frames and per-block
 * modulation. Most tests begin with prepareDeterministic. It restores a chosen state, which clears
 * the start-up kick, so two oscillators given the same state and parameters produce identical
 * output. The remaining tests probe the static helpers reduceBitDepth and holdRate directly.
 */
#include "dsp/VEKsc.h"
#include "dsp/OscillatorTestSupport.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using osctest::StereoBlock;
using Quat = VEKsc::Quaternion;

// Squared norm over all four components. It normalises the dot product between successive states
// and checks that the state stays near unit length.
float squaredLength (const Quat& q) { return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]; }

// Sends the three P-axis components and the three M-axis components through parameterChanged, as
// CLIP and the axis tests need them.
void setAxes (VEKsc& osc, float ip, float jp, float kp, float im, float jm, float km)
{
    osc.parameterChanged (VEKSC_IP, ip);
    osc.parameterChanged (VEKSC_JP, jp);
    osc.parameterChanged (VEKSC_KP, kp);
    osc.parameterChanged (VEKSC_IM, im);
    osc.parameterChanged (VEKSC_JM, jm);
    osc.parameterChanged (VEKSC_KM, km);
}

// A prepared oscillator at 48 kHz whose state and kick are fixed, so that two of them run alike.
void prepareDeterministic (VEKsc& osc, const Quat& state)
{
    // Restoring after prepare makes the given state the one the first sample starts from, with the
    // kick weight at zero.
    osc.prepare (osctest::specAt (48000.0));
    osc.restoreQuaternion (state);
}
} // namespace

TEST (VEKscTest, ZeroStateRestartsFromMinusOneAndSettlesOnTheUnitSphere)
{
    VEKsc osc;
    prepareDeterministic (osc, { 0.0f, 0.0f, 0.0f, 0.0f });
    setAxes (osc, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

    // With no axis and no kick the rotation is the identity, so the renormalisation alone moves
    // the state: (-1, 0, -1, 0), then Newton steps towards unit length.
    const float expectedL[] = { -1.0f, -0.5f, -0.625f, -0.693359375f };
    // Worked trace: the first sample restarts the zero state at (-1, 0, -1, 0), with squared
    // length 2. Each Newton step scales by (3 - len²) / 2. That gives -1·0.5 = -0.5, then len² 0.5
    // gives -0.5·1.25 = -0.625, then len² 0.78125 gives -0.625·1.109375 = -0.693359375.
    for (float expected : expectedL)
    {
        osc.Oscillate();
        const auto q = osc.getQuaternion();
        EXPECT_FLOAT_EQ (q[0], expected);
        EXPECT_FLOAT_EQ (q[2], expected);
        EXPECT_EQ (q[1], 0.0f);
        EXPECT_EQ (q[3], 0.0f);
    }

    // 2000 more samples let the Newton steps converge. With two equal components, the fixed point
    // has each one at -sqrt(0.5).
    StereoBlock block (2000);
    block.render (osc);
    const auto settled = osc.getQuaternion();
    EXPECT_NEAR (settled[0], -std::sqrt (0.5f), 1e-6f);
    EXPECT_NEAR (settled[2], -std::sqrt (0.5f), 1e-6f);

    // Default output pair: left (J + L) / 2, right (K + I) / 2; constant once settled.
    EXPECT_NEAR (block.left()[block.size() - 1], -std::sqrt (0.5f), 1e-6f);
    EXPECT_EQ (block.right()[block.size() - 1], 0.0f);
    // Once the state stops moving, neighbouring samples must be bit-identical.
    EXPECT_EQ (block.left()[block.size() - 1], block.left()[block.size() - 2]);
}

TEST (VEKscTest, StateSettlesToUnitLengthAndRotatesAtMostHalfARadianPerSample)
{
    VEKsc osc;
    prepareDeterministic (osc, { 0.3f, -0.2f, 0.5f, 0.1f });
    setAxes (osc, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f);
    osc.parameterChanged (VEKSC_FREQ, 2000.0f);
    // Note 127 with 24 semitones of bend asks for a rotation far larger than the per-sample cap,
    // so the cap must engage.
    osc.SetFreq (127, 24.0f); // far above what one sample can follow

    // Warm-up samples let the length settle before the loop below checks it.
    for (int i = 0; i < 200; ++i)
        osc.Oscillate();

    int saturatedSteps = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const auto before = osc.getQuaternion();
        osc.Oscillate();
        const auto after = osc.getQuaternion();

        const float dot = before[0] * after[0] + before[1] * after[1] + before[2] * after[2] + before[3] * after[3];
        // The clamp keeps rounding from pushing the normalised dot product outside acos's domain.
        const float angle =
            std::acos (std::clamp (dot / std::sqrt (squaredLength (before) * squaredLength (after)), -1.0f, 1.0f));
        EXPECT_LE (angle, 0.5f + 1e-3f);
        // Counting near-cap steps proves the 0.5 rad limit is actually reached, not merely never
        // exceeded.
        saturatedSteps += angle > 0.49f ? 1 : 0;
        EXPECT_NEAR (squaredLength (after), 1.0f, 0.05f);
    }
    // The unit-length check above runs on every saturated step as well, so the cap cannot come at
    // the cost of normalisation.
    EXPECT_GT (saturatedSteps, 0);
}

TEST (VEKscTest, ClipZeroRotatesAboutTheMeanOfBothAxes)
{
    // With CLIP 0 the axis is (P + M) / 2 whatever the state, so swapping P and M changes nothing;
    // with CLIP 1 the state's signs pick between them.
    for (float clip : { 0.0f, 1.0f })
    {
        VEKsc forward, swapped;
        for (auto* osc : { &forward, &swapped })
        {
            prepareDeterministic (*osc, { 0.3f, -0.6f, 0.2f, 0.5f });
            osc->parameterChanged (VEKSC_CLIP, clip);
        }
        // The swapped oscillator gets the same numbers with its P and M axes exchanged (IP 1 ↔ IM
        // 1, JP 0.2 ↔ JM 0.2, KP 0 ↔ KM 1).
        setAxes (forward, 1.0f, 0.2f, 0.0f, 0.0f, 0.3f, 1.0f);
        setAxes (swapped, 0.0f, 0.3f, 1.0f, 1.0f, 0.2f, 0.0f);

        StereoBlock a (500), b (500);
        a.render (forward);
        b.render (swapped);

        // CLIP 0 must produce bit-identical states. CLIP 1 must let the state's signs pick a
        // different axis, so the runs diverge.
        if (clip == 0.0f)
            EXPECT_EQ (forward.getQuaternion(), swapped.getQuaternion());
        else
            EXPECT_NE (forward.getQuaternion(), swapped.getQuaternion());
    }
}

TEST (VEKscTest, SetFreqTunesFromTheFrequencyAtNote69)
{
    struct Case
    {
        float freqSetting;
        int note;
        float bend;
        float expectedHz;
    };
    // Cases: note 81 is 12 semitones above 69, giving 880 Hz. Note 57 plus 0.5 bend is -11.5
    // semitones. A FREQ of 100 with 12 semitones of bend gives 200, which shows FREQ sets the
    // pitch at note 69.
    const Case cases[] = {
        { 440.0f, 69, 0.0f, 440.0f },
        { 440.0f, 81, 0.0f, 880.0f },
        { 440.0f, 57, 0.5f, 440.0f * std::pow (2.0f, -11.5f / 12.0f) },
        { 100.0f, 69, 12.0f, 200.0f },
    };

    for (const auto& c : cases)
    {
        VEKsc osc;
        osc.prepare (osctest::specAt (48000.0));
        osc.parameterChanged (VEKSC_FREQ, c.freqSetting);
        osc.SetFreq (c.note, c.bend);
        EXPECT_NEAR (osc.getFrequency(), c.expectedHz, c.expectedHz * 1e-6f) << c.note << " " << c.bend;
        // The phase increment is frequency over sample rate, for example 440 / 48000 ≈ 0.0091667.
        EXPECT_FLOAT_EQ (osc.getPhaseIncrement(), osc.getFrequency() / 48000.0f);
    }
}

TEST (VEKscTest, BitReductionKeepsTheTopBitsAndWraps)
{
    struct Case
    {
        float x;
        float bits;
        float expected;
    };
    // Cases at 1 bit keep only the sign, so values become -1 or 0. At 2 bits the steps are 0.5 and
    // at 3 bits 0.25, with two's-complement floor rounding: -0.1 goes to -0.5. A fractional depth
    // such as 2.5 lands halfway between the neighbouring depths: 0.5 and 0.75 give 0.625. A value
    // of +1.0 wraps to -1.0.
    const Case cases[] = {
        { 0.3f, 24.0f, 0.3f }, // full depth passes the value
        { 0.7f, 1.0f, 0.0f }, // only the sign bit is left
        { -0.3f, 1.0f, -1.0f }, { 1.0f, 1.0f, -1.0f }, // +1.0 wraps to -1.0 in 32 bits
        { 1.0f, 23.5f, -1.0f }, { 0.74f, 2.0f, 0.5f }, // steps of 0.5
        { 0.74f, 3.0f, 0.5f }, // steps of 0.25
        { 0.8f, 3.0f, 0.75f },  { 0.8f, 2.5f, 0.625f }, // halfway between the 2- and 3-bit values
        { -0.1f, 2.0f, -0.5f }, // two's complement rounds towards minus infinity
        { 0.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (VEKsc::reduceBitDepth (c.x, c.bits), c.expected) << c.x << " at " << c.bits << " bits";
}

TEST (VEKscTest, HoldRateRunsFrom100HzToTheSampleRate)
{
    // A setting of 0 holds at 100 Hz, 0.7 reaches 22050 Hz, and 1 holds at the sample rate itself,
    // whatever that rate is.
    EXPECT_FLOAT_EQ (VEKsc::holdRate (0.0f, 48000.0f), 100.0f);
    // Just below 0.7 must land within 1 Hz of 22050, so the curve has no jump at that breakpoint.
    EXPECT_NEAR (VEKsc::holdRate (0.6999999f, 48000.0f), 22050.0f, 1.0f);
    EXPECT_NEAR (VEKsc::holdRate (0.7f, 48000.0f), 22050.0f, 0.01f);
    EXPECT_EQ (VEKsc::holdRate (1.0f, 48000.0f), 48000.0f);
    EXPECT_EQ (VEKsc::holdRate (1.0f, 96000.0f), 96000.0f);
}

TEST (VEKscTest, SampleAndHoldFollowsTheDownsampleSetting)
{
    {
        VEKsc osc;
        prepareDeterministic (osc, { 0.5f, 0.5f, 0.5f, 0.5f });
        StereoBlock block (64);
        block.render (osc);
        // With the default DOWNSAMPLE the held quaternion is refreshed every sample, so it equals
        // the live state.
        EXPECT_EQ (osc.getHeldQuaternion(), osc.getQuaternion()); // DOWNSAMPLE 1 holds every sample
    }
    {
        VEKsc osc;
        prepareDeterministic (osc, { 0.5f, 0.5f, 0.5f, 0.5f });
        osc.parameterChanged (VEKSC_DOWNSAMPLE, 0.0f);
        // East/West puts a single component (index 0) on the left, so each new held value shows up
        // as a change in the left channel.
        osc.parameterChanged (VEKSC_BUCKET, VEKsc::bucketEastWest);
        StereoBlock block (4800);
        block.render (osc);

        // 100 Hz at 48 kHz: a new held value every 480 samples.
        int changes = 0;
        for (int i = 1; i < block.size(); ++i)
            changes += block.left()[i] != block.left()[i - 1] ? 1 : 0;
        // 4800 samples at one hold per 480 gives 10 changes. The ±1 allows for where the first
        // hold lands.
        EXPECT_NEAR (changes, 10, 1);
    }
}

TEST (VEKscTest, BucketsPickTheOutputPair)
{
    struct Case
    {
        int bucket;
        int leftA, leftB, rightA, rightB; // components averaged into each side
    };
    // Cases give, for each bucket, the two output components averaged into each side. North/South
    // and East/West average a component with itself.
    const Case cases[] = {
        { VEKsc::bucketNorthSouth, 2, 2, 3, 3 },
        { VEKsc::bucketEastWest, 0, 0, 1, 1 },
        { VEKsc::bucketMixed, 2, 0, 3, 1 },
    };

    for (const auto& c : cases)
    {
        VEKsc osc;
        prepareDeterministic (osc, { 0.1f, 0.2f, 0.4f, 0.8f });
        osc.parameterChanged (VEKSC_BUCKET, static_cast<float> (c.bucket));
        StereoBlock block (1);
        block.render (osc);

        // After a one-sample block, the output quaternion is the one that produced block sample 0.
        const auto& out = osc.getOutputQuaternion();
        EXPECT_FLOAT_EQ (block.left()[0], 0.5f * (out[(size_t) c.leftA] + out[(size_t) c.leftB])) << c.bucket;
        EXPECT_FLOAT_EQ (block.right()[0], 0.5f * (out[(size_t) c.rightA] + out[(size_t) c.rightB])) << c.bucket;
    }
}

TEST (VEKscTest, BypassedBlockAdvancesTheStateAndWritesNothing)
{
    VEKsc rendered, bypassed;
    for (auto* osc : { &rendered, &bypassed })
    {
        prepareDeterministic (*osc, { 0.2f, -0.4f, 0.1f, 0.7f });
        osc->parameterChanged (VEKSC_DOWNSAMPLE, 0.3f);
        osc->parameterChanged (VEKSC_BITDEPTH, 6.5f);
    }

    // The bypassed block is pre-filled with 7.0, so any write shows up.
    StereoBlock renderedBlock (300), bypassedBlock (300, 7.0f);
    renderedBlock.render (rendered);
    bypassedBlock.render (bypassed, true);

    // Bypass must still advance the state, hold and output stages exactly as rendering does.
    EXPECT_EQ (bypassed.getQuaternion(), rendered.getQuaternion());
    EXPECT_EQ (bypassed.getHeldQuaternion(), rendered.getHeldQuaternion());
    EXPECT_EQ (bypassed.getOutputQuaternion(), rendered.getOutputQuaternion());
    for (int i = 0; i < bypassedBlock.size(); ++i)
        ASSERT_TRUE (bypassedBlock.left()[i] == 7.0f && bypassedBlock.right()[i] == 7.0f) << i;
}

TEST (VEKscTest, RetriggerModesAtNoteOn)
{
    const Quat running { 0.3f, 0.4f, -0.5f, 0.6f };

    {
        VEKsc osc;
        prepareDeterministic (osc, running);
        // retriggerNone leaves both the state and the kick weight untouched at note-on.
        osc.parameterChanged (VEKSC_RETRIG_MODE, VEKsc::retriggerNone);
        osc.noteOn (60, 1.0f, 0.0f);
        EXPECT_EQ (osc.getQuaternion(), running);
        EXPECT_EQ (osc.getKickWeight(), 0.0f);
    }
    {
        VEKsc osc;
        prepareDeterministic (osc, running);
        osc.parameterChanged (VEKSC_RETRIG_MODE, VEKsc::retriggerRestart);
        StereoBlock block (10);
        block.render (osc);
        const auto heldBefore = osc.getHeldQuaternion();

        osc.noteOn (60, 1.0f, 0.0f);
        // Restart zeroes the live state without kicking it, but leaves the held value from the
        // last render in place.
        EXPECT_EQ (osc.getQuaternion(), (Quat { 0.0f, 0.0f, 0.0f, 0.0f }));
        EXPECT_EQ (osc.getKickWeight(), 0.0f);
        EXPECT_EQ (osc.getHeldQuaternion(), heldBefore);
    }
    {
        VEKsc osc;
        prepareDeterministic (osc, running);
        osc.setRandomSeed (1234);
        juce::Random reference (1234);
        // The random kick draws one nextFloat per component from the seeded generator and maps it
        // to 0.5·x - 0.25. That lies in [-0.25, 0.25), which is why the generator is seeded
        // identically here.
        osc.noteOn (60, 1.0f, 0.0f); // mode 2 is the default

        EXPECT_EQ (osc.getQuaternion(), running);
        EXPECT_EQ (osc.getKickWeight(), 1.0f);
        for (float component : osc.getKickVector())
        {
            EXPECT_EQ (component, 0.5f * reference.nextFloat() - 0.25f);
            EXPECT_GE (component, -0.25f);
            EXPECT_LT (component, 0.25f);
        }
    }
}

TEST (VEKscTest, FirstSampleAfterConstructionCarriesAKick)
{
    VEKsc kicked, calm;
    for (auto* osc : { &kicked, &calm })
    {
        osc->prepare (osctest::specAt (48000.0));
        setAxes (*osc, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Restoring clears the start-up kick for calm. Kicked keeps the weight 1 it has after
    // construction.
    calm.restoreQuaternion ({ 0.0f, 0.0f, 0.0f, 0.0f });

    EXPECT_EQ (kicked.getKickWeight(), 1.0f);
    kicked.Oscillate();
    calm.Oscillate();
    // With no axes the only difference between the two is the kick. It is spent on that one
    // sample, so the weight drops to 0.
    EXPECT_NE (kicked.getQuaternion(), calm.getQuaternion());
    EXPECT_EQ (kicked.getKickWeight(), 0.0f);
}

TEST (VEKscTest, DisplayGetsFramesAt44100PerSecondOnlyWithFocus)
{
    for (bool focused : { false, true })
    {
        // The capacity of 100000 exceeds one second of frames, so the write index counts every
        // frame.
        CircularBuffer<OscillatorFrame> frames (100000);
        std::atomic<float> level { 0.0f };
        VEKsc osc;
        prepareDeterministic (osc, { 0.5f, 0.5f, 0.5f, 0.5f });
        osc.setDisplayTargets (&frames, &level);
        osc.setFocus (focused);

        StereoBlock block (48000);
        block.render (osc);

        // Without focus, neither the ring nor the level may be touched.
        if (!focused)
        {
            EXPECT_EQ (frames.getWriteIndex(), 0);
            EXPECT_EQ (level.load(), 0.0f);
            continue;
        }

        // 48000 samples is one second at 48 kHz, so about 44100 frames.
        EXPECT_NEAR (frames.getWriteIndex(), 44100, 1);

        // A frame is the output quaternion of the sample that wrote it.
        const int before = frames.getWriteIndex();
        StereoBlock one (1);
        // Frames come on roughly 44100 of every 48000 samples, so within three single samples one
        // must be written.
        for (int i = 0; i < 3 && frames.getWriteIndex() == before; ++i)
            one.render (osc);
        // The newest frame is the one just before the write index.
        const auto frame = frames.getValueAt (frames.getWriteIndex() - 1);
        const auto& out = osc.getOutputQuaternion();
        EXPECT_EQ (frame.x, out[0]);
        EXPECT_EQ (frame.y, out[1]);
        EXPECT_EQ (frame.z, out[2]);
        EXPECT_EQ (frame.w, out[3]);
        EXPECT_GE (level.load(), 0.0f);
        EXPECT_LE (level.load(), 10.0f);
    }
}

TEST (VEKscTest, ModulatedParametersAreReadAtTheFirstSample)
{
    const juce::StringArray ids { VEKSC_IP, VEKSC_IM,   VEKSC_JP,   VEKSC_JM,       VEKSC_KP,
                                  VEKSC_KM, VEKSC_CLIP, VEKSC_FREQ, VEKSC_BITDEPTH, VEKSC_DOWNSAMPLE };
    osctest::ScriptedModulationContext context (ids);
    juce::StringArray seen;
    int latestSample = -1;
    context.script = [&] (const juce::String& id, float base, int sample)
    {
        seen.addIfNotAlreadyThere (id);
        latestSample = std::max (latestSample, sample);
        if (id == VEKSC_FREQ)
            return 880.0f;
        if (id == VEKSC_BITDEPTH)
            return 1.0f;
        return base;
    };

    VEKsc osc;
    osctest::attach (osc, context);
    prepareDeterministic (osc, { 0.5f, -0.5f, 0.5f, -0.5f });
    osc.parameterChanged (VEKSC_BUCKET, VEKsc::bucketEastWest);
    osc.SetFreq (69, 0.0f);

    StereoBlock block (256);
    block.render (osc);

    EXPECT_EQ (seen.size(), ids.size());
    // Every modulated parameter is read, and only at sample 0 of the block, as latestSample shows.
    EXPECT_EQ (latestSample, 0);
    EXPECT_FLOAT_EQ (osc.getFrequency(), 880.0f);
    // BITDEPTH 1 leaves only the sign bit, so every output is -1 or 0. FREQ 880 shows the block
    // took the modulated value.
    for (int i = 0; i < block.size(); ++i)
        for (float value : { block.left()[i], block.right()[i] })
            ASSERT_TRUE (value == -1.0f || value == 0.0f) << value;
}

TEST (VEKscTest, FrequencyModulationSurvivesARetune)
{
    osctest::ScriptedModulationContext context ({ VEKSC_FREQ });
    // The script doubles whatever base it is given, so FREQ and each re-tune both come back
    // doubled.
    context.script = [] (const juce::String&, float base, int) { return base * 2.0f; };

    VEKsc osc;
    osctest::attach (osc, context);
    prepareDeterministic (osc, { 0.5f, 0.5f, 0.5f, 0.5f });

    StereoBlock block (64);
    block.render (osc);
    EXPECT_FLOAT_EQ (osc.getFrequency(), 880.0f);

    // A re-tune reads the unmodulated FREQ; the next sample must bring the modulation back even
    // though the modulated value itself did not change.
    osc.SetFreq (81, 0.0f);
    // Note 81 is an octave above 69, so the doubled base reaches 1760 Hz.
    block.render (osc);
    EXPECT_FLOAT_EQ (osc.getFrequency(), 1760.0f);
}

TEST (VEKscTest, QuaternionParametersOverwriteTheLiveStateAndRejectNonFiniteValues)
{
    struct Case
    {
        juce::String id;
        float value;
        size_t component;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Cases: finite values write the named component directly. NaN and infinity become 0, and 1e30
    // is limited to 1000.
    const Case cases[] = {
        { VEKSC_QUAT_L + "3", 0.25f, 0, 0.25f },   { VEKSC_QUAT_I + "3", -0.5f, 1, -0.5f },
        { VEKSC_QUAT_J + "3", 0.75f, 2, 0.75f },   { VEKSC_QUAT_K + "3", -1.0f, 3, -1.0f },
        { VEKSC_QUAT_L + "3", nan, 0, 0.0f },      { VEKSC_QUAT_I + "3", inf, 1, 0.0f },
        { VEKSC_QUAT_J + "3", 1e30f, 2, 1000.0f },
    };

    for (const auto& c : cases)
    {
        VEKsc osc;
        osc.restoreQuaternion ({ 0.1f, 0.1f, 0.1f, 0.1f });
        osc.parameterChanged (c.id, c.value);
        EXPECT_EQ (osc.getQuaternion()[c.component], c.expected) << c.id << " " << c.value;
    }

    VEKsc hostile;
    // A state made of NaN, ±infinity and 1e30 must still render only finite samples.
    prepareDeterministic (hostile, { nan, inf, -inf, 1e30f });
    StereoBlock block (512);
    block.render (hostile);
    for (int i = 0; i < block.size(); ++i)
        ASSERT_TRUE (std::isfinite (block.left()[i]) && std::isfinite (block.right()[i])) << i;
}

TEST (VEKscTest, RestoreDuringARenderedBlockKeepsTheRestoredState)
{
    VEKsc osc;
    prepareDeterministic (osc, { 0.5f, 0.5f, 0.5f, 0.5f });
    StereoBlock block (16);
    block.render (osc);

    const Quat restored { 0.1f, 0.2f, 0.3f, 0.4f };
    osc.restoreQuaternion (restored);
    EXPECT_EQ (osc.getQuaternion(), restored);
    // Restoring also cancels any pending kick, so the restored state is kept exactly.
    EXPECT_EQ (osc.getKickWeight(), 0.0f);
}

TEST (VEKscTest, DisplayLevelStaysBoundedWhenBypassedAtExtremePitch)
{
    CircularBuffer<OscillatorFrame> frames (256);
    std::atomic<float> level { 0.0f };
    VEKsc osc;
    prepareDeterministic (osc, { 0.5f, 0.5f, 0.5f, 0.5f });
    osc.parameterChanged (VEKSC_FREQ, 2000.0f);
    // Note 127 with 24 semitones of bend drives the level smoothing into overshoot, while bypass
    // still runs the display path.
    osc.SetFreq (127, 24.0f); // the level's smoothing step overshoots at this pitch
    osc.setDisplayTargets (&frames, &level);
    osc.setFocus (true);

    StereoBlock block (4096);
    block.render (osc, true);
    EXPECT_TRUE (std::isfinite (level.load()));
    EXPECT_LE (std::abs (level.load()), 10.0f);
}

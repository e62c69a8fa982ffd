/*
 * Checks the Envelope<float, double> generator through its public calls: the curve-to-ratio
 * mapping, segment lengths under each curve, stage reports, retriggering, sustain glides, curve
 * changes in mid-segment, hold, degenerate times and block output. Most tests build an envelope
 * with makeEnvelope, call NoteOn, step it with GetNextValue and measure when onStageChange reports
 * a stage as left, using samplesUntilLeaving or StageLog. Both helpers assign onStageChange, so
 * whichever one attaches last replaces the other's callback.
 */
#include "modulation/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Env = Envelope<float, double>;

// Records each onStageChange call in three vectors that always grow together, so index i describes
// the i-th report: the stage that was left, the stage GetStage returns inside the callback, and
// the sample counter the test was at.
struct StageLog
{
    void attach (Env& envelope)
    {
        // The lambda captures the envelope by reference, so the envelope must stay where it is
        // while the log is attached; assigning the callback replaces any earlier one.
        envelope.onStageChange = [this, &envelope] (Env::eEnvStage left)
        {
            leftStages.push_back (left);
            stagesAfter.push_back (envelope.GetStage());
            // The callback never advances sample; the test's loop sets it before each
            // GetNextValue, so each report is stamped with the 1-based step it happened in.
            samples.push_back (sample);
        };
    }

    std::vector<Env::eEnvStage> leftStages;
    std::vector<Env::eEnvStage> stagesAfter;
    std::vector<int> samples;
    int sample = 0;
};

// Runs the envelope until the callback reports `stage` as left; returns the 1-based sample count.
int samplesUntilLeaving (Env& envelope, Env::eEnvStage stage, int limit = 10'000'000)
{
    bool left = false;
    // This replaces any callback already attached, so a StageLog stops recording from here. Once
    // the wanted stage has been seen, later reports of other stages keep left true.
    envelope.onStageChange = [&] (Env::eEnvStage s) { left = left || s == stage; };
    for (int n = 1; n <= limit; ++n)
    {
        envelope.GetNextValue();
        // The check follows the step, so a stage left during step n returns n. A result of -1
        // means the limit ran out, and EXPECT_NEAR then reports it as far from any expected count.
        if (left)
            return n;
    }
    return -1;
}

// Times are in seconds at the given rate: an attack of 0.2 at 48000 becomes the 9600 samples
// checked further down.
Env makeEnvelope (double sampleRate, double attack, double decay, double sustain, double release, double curve)
{
    Env envelope;
    envelope.SetSampleRate (sampleRate);
    envelope.SetAttackTime (attack);
    envelope.SetDecayTime (decay);
    envelope.SetReleaseTime (release);
    envelope.SetContinuousCurve (curve);
    envelope.SetSustain (sustain);
    return envelope;
}
} // namespace

TEST (Envelope, CurveMapsToTheTargetRatio)
{
    struct Case
    {
        double curve;
        double ratio;
        double tolerance;
    };
    const Case cases[] = {
        { 1.0, 1e-5, 1e-12 },      { 0.8, 0.056, 1e-8 },  { 0.5, 0.875, 1e-12 },
        { 0.0, 7.0, 1e-12 },       { -1e-9, -8.0, 1e-6 }, { -0.5, -1.875, 1e-12 },
        { -1.0, -1.00001, 1e-12 }, { 2.0, 1e-5, 1e-12 },  { -3.0, -1.00001, 1e-12 }, // held to the valid range
    };

    for (const auto& c : cases)
        EXPECT_NEAR (Env::curveToRatio (c.curve), c.ratio, c.tolerance) << "curve " << c.curve;
}

// A fresh envelope that is only given a sample rate already has all three coefficients, and its
// decay and release coefficients are equal.
TEST (Envelope, InitialCoefficientsAreThoseOfCurve08At48k)
{
    Env envelope;
    envelope.SetSampleRate (48000.0);
    EXPECT_NEAR (envelope.GetCoefficient (Env::Attack), 0.9996941205511709, 1e-15);
    EXPECT_NEAR (envelope.GetCoefficient (Env::Decay), 0.9998776369893447, 1e-15);
    EXPECT_NEAR (envelope.GetCoefficient (Env::Release), 0.9998776369893447, 1e-15);
}

TEST (Envelope, HalfwayFractionFollowsTheCurve)
{
    struct Case
    {
        double curve;
        double fractionAtHalf;
    };
    // The level is read after 4800 of the 9600 attack samples (0.2 s at 48 kHz). It is near 1 for
    // curve 1, near the straight line's 0.5 for curve 0 and near 0 for curve -1.
    const Case cases[] = { { 1.0, 0.99685 }, { 0.8, 0.81282 }, { 0.0, 0.51669 }, { -0.5, 0.40587 }, { -1.0, 0.00315 } };

    for (const auto& c : cases)
    {
        auto envelope = makeEnvelope (48000.0, 0.2, 0.5, 0.5, 0.5, c.curve);
        envelope.NoteOn();
        float value = 0.0f;
        for (int n = 0; n < 4800; ++n)
            value = envelope.GetNextValue();
        EXPECT_NEAR (value, c.fractionAtHalf, 1e-4) << "curve " << c.curve;
    }
}

// Every segment must end within one sample of its set time for every curve. At 48 kHz that is an
// attack of 0.2 s = 9600 samples, a decay of 0.1 s = 4800 and a release of 0.05 s = 2400.
TEST (Envelope, SegmentsLastTheirSetTimeWhateverTheCurve)
{
    const double curves[] = { 1.0, 0.8, 0.3, 0.0, -0.01, -0.5, -1.0 };

    for (const double curve : curves)
    {
        auto envelope = makeEnvelope (48000.0, 0.2, 0.1, 0.5, 0.05, curve);
        envelope.NoteOn();
        EXPECT_NEAR (samplesUntilLeaving (envelope, Env::Attack), 9600, 1) << "curve " << curve;
        // Each call counts from zero, so 4800 is measured from the end of the attack, not from
        // NoteOn.
        EXPECT_NEAR (samplesUntilLeaving (envelope, Env::Decay), 4800, 1) << "curve " << curve;
        envelope.NoteOff();
        EXPECT_NEAR (samplesUntilLeaving (envelope, Env::Release), 2400, 1) << "curve " << curve;
        EXPECT_EQ (envelope.GetStage(), Env::Idle);
        // Once the envelope is idle, its output is exactly zero.
        EXPECT_EQ (envelope.GetNextValue(), 0.0f);
    }
}

// At 1 kHz each 0.01 s segment lasts about 10 samples. The attack ends near sample 10 and the
// decay near 20; the release is started by NoteOff after sample 50 and ends near 60. Neither
// NoteOn nor NoteOff produces a report.
TEST (Envelope, CallbackReportsTheStageLeftAndNotNoteOnOrOff)
{
    auto envelope = makeEnvelope (1000.0, 0.01, 0.01, 0.5, 0.01, 0.0);
    StageLog log;
    log.attach (envelope);

    envelope.NoteOn();
    // log.sample doubles as the loop counter, so the stamp in each report is the 1-based step
    // number.
    for (log.sample = 1; log.sample <= 50; ++log.sample)
        envelope.GetNextValue();
    envelope.NoteOff();
    for (log.sample = 51; log.sample <= 100; ++log.sample)
        envelope.GetNextValue();

    const std::vector<Env::eEnvStage> expectedLeft { Env::Attack, Env::Decay, Env::Release };
    // Inside the callback GetStage already returns the next stage, so the callback runs after the
    // switch.
    const std::vector<Env::eEnvStage> expectedAfter { Env::Decay, Env::Sustain, Env::Idle };
    EXPECT_EQ (log.leftStages, expectedLeft);
    EXPECT_EQ (log.stagesAfter, expectedAfter);
    ASSERT_EQ (log.samples.size(), 3u);
    EXPECT_NEAR (log.samples[0], 10, 1);
    EXPECT_NEAR (log.samples[1], 20, 2);
    EXPECT_NEAR (log.samples[2], 60, 1);
}

// SetOutput(1.0) puts the level at the attack's top. A NoteOn from there leaves the attack on the
// first step and keeps the level at 1.
TEST (Envelope, NoteOnAtTheTopEndsTheAttackAtOnce)
{
    auto envelope = makeEnvelope (1000.0, 0.01, 0.01, 0.5, 0.01, 0.0);
    envelope.NoteOn();
    for (int n = 0; n < 10; ++n)
        envelope.GetNextValue();
    ASSERT_EQ (envelope.GetStage(), Env::Decay);

    envelope.SetOutput (1.0);
    envelope.NoteOn();
    EXPECT_EQ (samplesUntilLeaving (envelope, Env::Attack), 1);
    EXPECT_EQ (envelope.GetStage(), Env::Decay);
    EXPECT_EQ (envelope.GetOutput(), 1.0);
}

TEST (Envelope, NoteOnDuringReleaseRisesFromThePresentLevelInTheFullTime)
{
    // Sustain 1.0 with an attack and release of 0.1 s at 1 kHz. After the release falls below 0.4,
    // a new NoteOn rises from that level and still spends about the full 100 steps in attack: one
    // step is taken before the count, and 99 after it.
    auto envelope = makeEnvelope (1000.0, 0.1, 0.01, 1.0, 0.1, 0.0);
    envelope.NoteOn();
    for (int n = 0; n < 200; ++n)
        envelope.GetNextValue();
    envelope.NoteOff();

    float value = 1.0f;
    while (value > 0.4f)
        value = envelope.GetNextValue();

    envelope.NoteOn();
    const float first = envelope.GetNextValue();
    EXPECT_GE (first, value);
    EXPECT_LT (first - value, 0.02f); // no jump
    EXPECT_NEAR (samplesUntilLeaving (envelope, Env::Attack), 99, 1);
}

TEST (Envelope, FullSustainSitsJustAboveThePeak)
{
    // With sustain 1.0 the held level is 1.001, just above the attack's top. The decay therefore
    // rises slightly instead of falling, and from step 10 on the output never drops below 1.
    auto envelope = makeEnvelope (1000.0, 0.01, 0.01, 1.0, 0.01, 0.0);
    envelope.NoteOn();
    float value = 0.0f;
    float lowest = 2.0f;
    for (int n = 0; n < 100; ++n)
    {
        value = envelope.GetNextValue();
        if (n >= 10)
            lowest = std::min (lowest, value);
    }
    EXPECT_EQ (envelope.GetStage(), Env::Sustain);
    EXPECT_NEAR (value, 1.001f, 1e-6);
    EXPECT_GE (lowest, 1.0f); // the decay rises from 1 to 1.001
}

TEST (Envelope, SustainChangesGlideOverThreeMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int steps;
    };
    // A sustain change glides in a straight line over 3 ms. That is 0.003 × 48000 = 144 steps,
    // while 0.003 × 44100 = 132.3, of which 132 steps are checked.
    const Case cases[] = { { 48000.0, 144 }, { 44100.0, 132 } };

    for (const auto& c : cases)
    {
        auto envelope = makeEnvelope (c.sampleRate, 0.001, 0.001, 0.3, 0.01, 0.0);
        envelope.NoteOn();
        for (int n = 0; n < 1000; ++n)
            envelope.GetNextValue();
        ASSERT_EQ (envelope.GetStage(), Env::Sustain);
        ASSERT_NEAR (envelope.GetOutput(), 0.3, 1e-12);

        envelope.SetSustain (0.2);
        for (int n = 1; n <= c.steps; ++n)
        {
            const float value = envelope.GetNextValue();
            // Step n sits at 0.3 - 0.1·n/steps, so step 72 of 144 at 48 kHz is 0.25.
            EXPECT_NEAR (value, 0.3 - 0.1 * n / c.steps, 1e-6) << "rate " << c.sampleRate << " step " << n;
        }
        EXPECT_NEAR (envelope.GetNextValue(), 0.2f, 1e-7);

        // Asking again for the same level leaves the level alone.
        envelope.SetSustain (0.2 + 1e-18);
        EXPECT_NEAR (envelope.GetNextValue(), 0.2f, 1e-7);
    }
}

TEST (Envelope, CurveMinusOneStaysNearTheStartUntilTheEnd)
{
    // Curve -1 over a 1 s attack at 1 kHz keeps the level under 0.04 for 700 samples, and the
    // attack still ends after 300 more.
    auto envelope = makeEnvelope (1000.0, 1.0, 0.01, 0.5, 0.01, -1.0);
    envelope.NoteOn();
    float value = 0.0f;
    for (int n = 0; n < 700; ++n)
        value = envelope.GetNextValue();
    EXPECT_LT (value, 0.04f);
    EXPECT_NEAR (samplesUntilLeaving (envelope, Env::Attack), 300, 1);
}

// Changes the curve 50 steps into an attack or a release. The segment must go on from its present
// level, keep moving the same way, stay between 0 and 1.0011, and end within 101 steps.
TEST (Envelope, CurveChangeMidSegmentBendsTheRestWithoutAJump)
{
    struct Case
    {
        Env::eEnvStage segment;
        double from, to;
    };
    // Changes across 0 flip the sign of the ratio: the worst case for a jump.
    const Case cases[] = { { Env::Attack, 0.0, 0.8 },   { Env::Attack, -0.5, 0.5 },  { Env::Attack, 0.5, -0.5 },
                           { Env::Release, -0.5, 0.5 }, { Env::Release, 0.5, -1.0 }, { Env::Release, -1.0, 1.0 } };

    for (const auto& c : cases)
    {
        // Sustain 1.0 holds the level at 1.001, which is why the upper bound allows 1.0011.
        auto envelope = makeEnvelope (1000.0, 0.1, 0.01, 1.0, 0.1, c.from);
        envelope.NoteOn();
        if (c.segment == Env::Release)
        {
            // 200 steps carry the envelope through attack and decay into sustain, so the release
            // starts from the held level.
            for (int n = 0; n < 200; ++n)
                envelope.GetNextValue();
            envelope.NoteOff();
        }

        float previous = 0.0f;
        for (int n = 0; n < 50; ++n)
            previous = envelope.GetNextValue();

        const double ratioBefore = envelope.GetRatio();
        envelope.SetContinuousCurve (c.to);
        // A different ratio confirms that each case really changed the curve.
        EXPECT_NE (envelope.GetRatio(), ratioBefore);

        // The segment goes on from where it is, and still ends at its target.
        float value = envelope.GetNextValue();
        // No jump beyond the steepest step of the new curve (curve -1 moves fast near its end).
        EXPECT_LT (std::abs (value - previous), 0.12f) << "from " << c.from << " to " << c.to;
        // remaining starts at 1 for the step already taken after the change, and the cap of 1000
        // stops a segment that never ends.
        int remaining = 1;
        while (envelope.GetStage() == c.segment && remaining < 1000)
        {
            const float next = envelope.GetNextValue();
            if (c.segment == Env::Attack)
                EXPECT_GE (next, value - 1e-6f);
            else
                EXPECT_LE (next, value + 1e-6f);
            EXPECT_LE (next, 1.0011f);
            EXPECT_GE (next, -1e-6f);
            value = next;
            ++remaining;
        }
        // The rest of the segment is bent by the new curve; at worst it takes a whole segment again.
        EXPECT_LE (remaining, 101) << "from " << c.from << " to " << c.to;
    }
}

// Calling Reset during a running attack reports the attack as left through the callback, then
// leaves the envelope idle at zero.
TEST (Envelope, ResetAfterARunningAttackReportsTheAttackAsLeft)
{
    auto envelope = makeEnvelope (1000.0, 0.1, 0.01, 0.5, 0.01, 0.0);
    StageLog log;
    log.attach (envelope);
    envelope.NoteOn();
    envelope.GetNextValue();
    envelope.Reset();

    EXPECT_EQ (envelope.GetNextValue(), 0.0f);
    ASSERT_EQ (log.leftStages.size(), 1u);
    EXPECT_EQ (log.leftStages[0], Env::Attack);
    EXPECT_EQ (envelope.GetStage(), Env::Idle);
}

// When the release follows the decay, the release coefficient equals the decay's, even after a
// later SetReleaseTime.
TEST (Envelope, ReleaseCanFollowTheDecay)
{
    auto envelope = makeEnvelope (1000.0, 0.01, 0.05, 0.5, 0.5, 0.0);
    envelope.SetReleaseFollowsDecay (true);
    EXPECT_EQ (envelope.GetCoefficient (Env::Release), envelope.GetCoefficient (Env::Decay));
    envelope.SetReleaseTime (2.0);
    EXPECT_EQ (envelope.GetCoefficient (Env::Release), envelope.GetCoefficient (Env::Decay));
}

// At 1 kHz a hold of 0.02 s is exactly 20 samples after the attack's 10 or so, and it is checked
// with no tolerance.
TEST (Envelope, HoldKeepsThePeakForItsLength)
{
    auto envelope = makeEnvelope (1000.0, 0.01, 0.01, 0.5, 0.01, 0.0);
    envelope.SetHoldTime (0.02);
    envelope.NoteOn();
    EXPECT_NEAR (samplesUntilLeaving (envelope, Env::Attack), 10, 1);
    EXPECT_EQ (envelope.GetStage(), Env::Hold);
    EXPECT_EQ (samplesUntilLeaving (envelope, Env::Hold), 20);
}

// Zero and negative times, with curves on both sides of 0, must give finite output and reach idle
// within 10 steps after NoteOff.
TEST (Envelope, DegenerateTimesStayFinite)
{
    const double curves[] = { 0.5, -0.5 };
    const double times[] = { 0.0, -1.0 };
    for (const double curve : curves)
        for (const double time : times)
        {
            auto envelope = makeEnvelope (48000.0, time, time, 0.5, time, curve);
            envelope.NoteOn();
            for (int n = 0; n < 10; ++n)
                EXPECT_TRUE (std::isfinite (envelope.GetNextValue()));
            envelope.NoteOff();
            for (int n = 0; n < 10; ++n)
                EXPECT_TRUE (std::isfinite (envelope.GetNextValue()));
            EXPECT_EQ (envelope.GetStage(), Env::Idle) << "curve " << curve << " time " << time;
        }
}

// The block form gives every value and stage report that the same number of single steps gives:
// through attack, decay, sustain and release, with the sustain level gliding, a hold stage, and a
// callback that changes the envelope in the middle of a block.
TEST (Envelope, BlocksGiveWhatSingleStepsGive)
{
    struct Case
    {
        const char* name;
        double hold;
        bool retriggerOnDecay;
        int blockSize;
    };
    const Case cases[] = {
        { "plain", 0.0, false, 64 },
        { "odd blocks", 0.0, false, 37 },
        { "hold", 0.002, false, 64 },
        { "callback retriggers", 0.0, true, 100 },
    };

    // Two envelopes with the same settings run side by side: one one step at a time, the other
    // through GetNextValues. Each block's values, output and stage must match exactly, not within
    // a tolerance.
    for (const auto& c : cases)
    {
        auto single = makeEnvelope (48000.0, 0.004, 0.01, 0.3, 0.008, 0.5);
        auto blocks = makeEnvelope (48000.0, 0.004, 0.01, 0.3, 0.008, 0.5);
        std::vector<Env::eEnvStage> singleLeft, blockLeft;
        for (auto* envelope : { &single, &blocks })
        {
            envelope->SetHoldTime (c.hold);
            auto& left = envelope == &single ? singleLeft : blockLeft;
            // In the retrigger case the callback calls NoteOn on the envelope that reported the
            // attack as left, but only while fewer than three reports of any stage have arrived,
            // so the envelope changes in the middle of a block.
            envelope->onStageChange = [&left, envelope, &c] (Env::eEnvStage stage)
            {
                left.push_back (stage);
                if (c.retriggerOnDecay && stage == Env::Attack && left.size() < 3)
                    envelope->NoteOn();
            };
            envelope->NoteOn();
        }

        std::vector<float> values ((size_t) c.blockSize);
        for (int block = 0; block < 40; ++block)
        {
            // The sustain glide starts at block 10 and the release at block 25. Both happen
            // between blocks, so both envelopes see them at the same sample.
            if (block == 10)
                for (auto* envelope : { &single, &blocks })
                    envelope->SetSustain (0.6); // glides over the next blocks
            if (block == 25)
                for (auto* envelope : { &single, &blocks })
                    envelope->NoteOff();

            // Each block is produced first and then compared, value by value, against as many
            // single steps.
            blocks.GetNextValues (values.data(), c.blockSize);
            for (int i = 0; i < c.blockSize; ++i)
                ASSERT_EQ (values[(size_t) i], single.GetNextValue())
                    << c.name << " block " << block << " sample " << i;
            ASSERT_EQ (blocks.GetOutput(), single.GetOutput()) << c.name;
            ASSERT_EQ (blocks.GetStage(), single.GetStage()) << c.name;
        }
        EXPECT_EQ (blockLeft, singleLeft) << c.name;
        EXPECT_EQ (blocks.GetStage(), Env::Idle) << c.name;
    }
}

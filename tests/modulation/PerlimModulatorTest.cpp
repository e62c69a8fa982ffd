/*
 * Checks PerlimModulator, which places four probes on a drifting two-dimensional noise terrain and
 * outputs the height under each probe. Each height is equalised through a table chosen by octave
 * count, bent by contrast, then scaled by the probe's gain and, when unipolar, mapped to 0..1
 * first. heightUnderProbe rebuilds the expected height from a terrain state alone (drift, seed,
 * scale, contrast, octaves) using generators built here, and tests compare it with the outputs or
 * a published snapshot. Other tests cover range handling of parameters, changes made on another
 * thread arriving at the next step, display snapshots, and modulation of the field's own
 * parameters in a voice context.
 */
#include "modulation/PerlimModulator.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulatorTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "services/PerlinTables.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace
{
using Outputs = std::array<float, PerlimModulator::numProbes>;
using FieldPoint = PerlimModulator::Point;

// A noise-field source whose steps run at exactly 1000 Hz.
struct TestField
{
    TestField()
    {
        // Prepared first, then the rate is forced to 1000 Hz so each step covers exactly one
        // millisecond of drift.
        field.prepare (512, 48000.0);
        field.modulationRate = 1000.0;
    }

    void set (const juce::String& parameterId, float value)
    {
        // Calls applyPendingChanges straight after, so the change takes effect now instead of at
        // the next step.
        field.parameterChanged (parameterId, value);
        field.applyPendingChanges();
    }

    Outputs step()
    {
        Outputs out {};
        field.processOneSample (out.data(), 0);
        return out;
    }

    PerlimModulator field { "PIM2@0" };
};

// The generators the terrain is made of, built independently of the modulator.
std::shared_ptr<const platform::NoiseGenerator> referenceGenerator (int octaves)
{
    // One octave is bare Perlin noise. More octaves are fractal Brownian motion over that Perlin
    // noise with gain 0.5 and lacunarity 2.
    auto perlin = std::make_shared<platform::PerlinNoise>();
    if (octaves == 1)
        return perlin;

    auto fractal = std::make_shared<platform::FractalFBmNoise>();
    fractal->setSource (perlin);
    fractal->setOctaveCount (octaves);
    fractal->setGain (0.5f);
    fractal->setLacunarity (2.0f);
    return fractal;
}

struct Terrain
{
    PerlimModulator::Offset drift;
    int32_t seed;
    float scale;
    float contrast;
    int octaves;
};

// The equalised, contrast-shaped height under a probe, from the terrain's state alone.
float heightUnderProbe (const Terrain& terrain, FieldPoint probe)
{
    // Samples one grid cell at frequency scale × 0.01 with the terrain's seed, then equalises it
    // and applies contrast. Gain and polarity are left to the caller.
    const auto [gx, gy] = PerlimModulator::gridPoint (probe, terrain.drift);
    float raw = 0.0f;
    referenceGenerator (terrain.octaves)->genUniformGrid2D (&raw, gx, gy, 1, 1, terrain.scale * 0.01f, terrain.seed);
    return PerlimModulator::applyContrast (PerlimModulator::equalise (raw, terrain.octaves), terrain.contrast);
}

Terrain terrainOf (const PerlimModulator& field)
{
    return { field.getDrift(),
             field.getSeed(),
             field.getCurrentScale(),
             field.getCurrentContrast(),
             field.getCurrentOctaves() };
}
} // namespace

TEST (PerlimModulator, EqualisationInterpolatesItsTableAndClampsTheRawRange)
{
    for (int octaves = 1; octaves <= 3; ++octaves)
    {
        const float* table = noisefield::perlinTableForOctaves (octaves);
        SCOPED_TRACE (octaves);

        // Raw 0 lies half way between entries 511 and 512.
        EXPECT_NEAR (PerlimModulator::equalise (0.0f, octaves), 0.5f * (table[511] + table[512]), 1e-6f);
        EXPECT_EQ (PerlimModulator::equalise (1.0f, octaves), table[1023]);
        EXPECT_EQ (PerlimModulator::equalise (-1.0f, octaves), table[0]);
        // A raw value beyond ±1 gives exactly ±1.
        EXPECT_EQ (PerlimModulator::equalise (3.0f, octaves), 1.0f);
        EXPECT_EQ (PerlimModulator::equalise (-3.0f, octaves), -1.0f);

        // A raw value on an entry gives that entry; a quarter of the way on, a quarter of the step.
        for (const int i : { 200, 384, 480, 576, 700 })
        {
            // For example, i = 200 gives raw -1 + 400/1023, about -0.609. The tolerance covers
            // float rounding of that index.
            const float onEntry = -1.0f + 2.0f * (float) i / 1023.0f;
            EXPECT_NEAR (PerlimModulator::equalise (onEntry, octaves), table[i], 2e-4f) << i;

            const float quarterOn = -1.0f + 2.0f * ((float) i + 0.25f) / 1023.0f;
            EXPECT_NEAR (
                PerlimModulator::equalise (quarterOn, octaves), table[i] + 0.25f * (table[i + 1] - table[i]), 2e-4f)
                << i;
        }
    }

    // Octave counts outside 1..3 use the nearest table.
    EXPECT_EQ (PerlimModulator::equalise (0.3f, 0), PerlimModulator::equalise (0.3f, 1));
    EXPECT_EQ (PerlimModulator::equalise (0.3f, 9), PerlimModulator::equalise (0.3f, 3));
}

TEST (PerlimModulator, ContrastBendsMagnitudesAndKeepsTheSign)
{
    struct Case
    {
        float equalised, contrast, expected;
    };
    // The magnitude is raised to 1/contrast and the sign kept: 0.25^(1/2) = 0.5 and 0.5^(1/0.5) =
    // 0.25. Contrast 0 sends every magnitude below 1 to 0 and keeps ±1 at ±1, and the result must
    // stay finite.
    const Case cases[] = {
        { 0.25f, 2.0f, 0.5f },  { -0.25f, 2.0f, -0.5f }, { 0.5f, 0.5f, 0.25f },  { -0.5f, 0.5f, -0.25f },
        { 0.3f, 1.0f, 0.3f },   { 1.0f, 7.0f, 1.0f },    { -1.0f, 0.2f, -1.0f }, { 0.0f, 3.0f, 0.0f },
        { 0.999f, 0.0f, 0.0f }, { -0.5f, 0.0f, 0.0f },   { 1.0f, 0.0f, 1.0f },   { -1.0f, 0.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        const float shaped = PerlimModulator::applyContrast (c.equalised, c.contrast);
        EXPECT_NEAR (shaped, c.expected, 1e-6f) << c.equalised << " ^ 1/" << c.contrast;
        EXPECT_TRUE (std::isfinite (shaped));
    }
}

TEST (PerlimModulator, ProbesReadTruncatedGridPointsWithTheYAxisTurnedOver)
{
    struct Case
    {
        FieldPoint probe;
        PerlimModulator::Offset drift;
        int x, y;
    };
    // Cells are truncated from probe × 127 plus drift, with y taken from 1 - probe.y. For example,
    // (0.25, 0.75) with drift (10.6, -3.2) gives x 31.75 + 10.6 = 42.35 → 42 and y 31.75 - 3.2 =
    // 28.55 → 28. A drift far beyond int range is held at ±2,000,000,000.
    const Case cases[] = {
        { { 0.0f, 0.0f }, { 0.0f, 0.0f }, 0, 127 },
        { { 1.0f, 1.0f }, { 0.0f, 0.0f }, 127, 0 },
        { { 0.25f, 0.75f }, { 0.0f, 0.0f }, 31, 31 },
        { { 0.25f, 0.75f }, { 10.6f, -3.2f }, 42, 28 },
        { { 0.25f, 0.25f }, { -40.0f, -200.0f }, -8, -104 }, // toward zero, not down
        { { 0.5f, 0.5f }, { 3.0e9f, -3.0e9f }, 2000000000, -2000000000 },
    };

    for (const auto& c : cases)
    {
        const auto [x, y] = PerlimModulator::gridPoint (c.probe, c.drift);
        EXPECT_EQ (x, c.x) << c.probe.x << "," << c.probe.y << " drift " << c.drift.x << "," << c.drift.y;
        EXPECT_EQ (y, c.y) << c.probe.x << "," << c.probe.y << " drift " << c.drift.x << "," << c.drift.y;
    }
}

TEST (PerlimModulator, OutputsAreTheHeightsUnderTheProbesScaledByGainAndPolarity)
{
    struct Case
    {
        int octaves;
        float scale, contrast, gain;
        bool bipolar;
    };
    const Case cases[] = {
        { 1, 1.0f, 1.0f, 1.0f, true },   { 2, 3.5f, 1.0f, -0.5f, true }, { 3, 0.7f, 2.0f, 1.0f, false },
        { 2, 1.0f, 0.5f, -1.0f, false }, { 1, 10.0f, 0.2f, 0.8f, true },
    };

    for (const auto& c : cases)
    {
        TestField t;
        t.set (PIM2_OCTAVES, (float) c.octaves);
        t.set (PIM2_SCALE, c.scale);
        t.set (PIM2_CONTRAST, c.contrast);
        t.set (PIM2_SPEED, 7.3f);
        t.set (PIM2_POS3_X, 0.6f);
        t.set (PIM2_POS3_Y, 0.1f);
        for (const auto* id : { &PIM2_AMP1, &PIM2_AMP2, &PIM2_AMP3, &PIM2_AMP4 })
            t.set (*id, c.gain);
        for (const auto* id : { &PIM2_BIPOLAR1, &PIM2_BIPOLAR2, &PIM2_BIPOLAR3, &PIM2_BIPOLAR4 })
            t.set (*id, c.bipolar ? 1.0f : 0.0f);

        std::set<float> distinct;
        // Over 300 steps, each output is checked against the height rebuilt from the terrain state
        // reported just after that step.
        for (int i = 0; i < 300; ++i)
        {
            const auto out = t.step();
            const auto terrain = terrainOf (t.field);
            ASSERT_EQ (terrain.octaves, c.octaves);

            for (int probe = 0; probe < PerlimModulator::numProbes; ++probe)
            {
                const float e = heightUnderProbe (terrain, t.field.getProbePosition (probe));
                // A bipolar output is the height times the gain. A unipolar output maps the height
                // to 0..1 first. For example, a height of 0.4 with gain -1 gives 0.7 × -1 = -0.7.
                const float expected = c.bipolar ? e * c.gain : (e * 0.5f + 0.5f) * c.gain;
                ASSERT_NEAR (out[(size_t) probe], expected, 1e-6f) << "octaves " << c.octaves << " step " << i;
                if (c.bipolar)
                    ASSERT_LE (std::abs (out[(size_t) probe]), std::abs (c.gain) + 1e-6f);
                else
                    ASSERT_GE (out[(size_t) probe] * c.gain, -1e-6f); // same sign as the gain
            }
            distinct.insert (out[0]);
        }
        EXPECT_GT (distinct.size(), 10u) << "the drift moves the probes over the terrain";
    }
}

TEST (PerlimModulator, DriftFollowsSpeedAndDirection)
{
    struct Case
    {
        float speed, dirX, dirY;
        float perStepX, perStepY; // grid units per step at 1000 Hz
    };
    // Per step, x moves by speed × dirX × 0.1 and y by speed × dirY × -0.1. For example, speed 4
    // with direction (-0.5, 0.25) gives -0.2 and -0.1. A speed of 0.2 moves like speed 1.
    const Case cases[] = {
        { 1.0f, 1.0f, 0.0f, 0.1f, 0.0f },     { 1.0f, 0.0f, 1.0f, 0.0f, -0.1f },
        { 4.0f, -0.5f, 0.25f, -0.2f, -0.1f }, { 0.2f, 1.0f, 0.0f, 0.1f, 0.0f }, // below 1 the speed is 1
        { 1.0f, 0.5f, -0.5f, 0.05f, 0.05f }, // the defaults
    };

    for (const auto& c : cases)
    {
        TestField t;
        t.set (PIM2_SPEED, c.speed);
        t.set (PIM2_DIR_X, c.dirX);
        t.set (PIM2_DIR_Y, c.dirY);
        for (int i = 0; i < 100; ++i)
            t.step();
        EXPECT_NEAR (t.field.getDrift().x, 100.0f * c.perStepX, 1e-3f) << c.speed << " " << c.dirX << " " << c.dirY;
        EXPECT_NEAR (t.field.getDrift().y, 100.0f * c.perStepY, 1e-3f) << c.speed << " " << c.dirX << " " << c.dirY;
    }

    // Without a modulation rate nothing drifts.
    TestField still;
    // With a rate of 0 the step computes no drift.
    still.field.modulationRate = 0.0;
    still.step();
    EXPECT_EQ (still.field.getDrift().x, 0.0f);
    EXPECT_EQ (still.field.getDrift().y, 0.0f);
}

TEST (PerlimModulator, DriftKeepsMovingAfterHoursAndWrapsWhereTheTerrainRepeats)
{
    // At speed 1 and 1000 steps a second the drift moves 0.1 grid units a step: a float drift stops
    // moving near 2^21, about six hours in. Each start below is further than that.
    const FieldPoint direction { -1.0f, 1.0f };
    for (const double start : { 0.0, 3.0e6, 4.0e7, -6.0e7 })
    {
        // Drift is held in doubles. At three million, forty million or minus sixty million a step
        // of 0.1 still lands within 1e-6.
        const auto next = PerlimModulator::advanced ({ start, start }, direction, 0.1);
        EXPECT_NEAR (next.x - start, 0.1, 1e-6) << start;
        EXPECT_NEAR (next.y - start, 0.1, 1e-6) << start;
    }

    // From 0.05 before the period, a 0.1 step wraps to 0.05 past zero.
    const auto wrapped = PerlimModulator::advanced ({ noisefield::driftPeriod - 0.05, 0.0 }, direction, 0.1);
    EXPECT_NEAR (wrapped.x, 0.05, 1e-6);

    // Across the wrap the terrain is the same for scales on a 0.1 step (up to the rounding of the
    // float frequency, a fraction of a cell), so the terrain does not jump.
    const platform::PerlinNoise perlin;
    for (const float scale : { 0.1f, 1.0f, 2.5f })
        for (const int x : { 0, 17, 90 })
        {
            float before = 0.0f, after = 0.0f;
            // Compares the same row one period apart at seed 5462. The heights must agree within
            // 0.05.
            perlin.genUniformGrid2D (&before, x, 40, 1, 1, scale * 0.01f, 5462);
            perlin.genUniformGrid2D (&after, x + (int) noisefield::driftPeriod, 40, 1, 1, scale * 0.01f, 5462);
            EXPECT_NEAR (after, before, 0.05f) << scale << " " << x;
        }
}

TEST (PerlimModulator, AProbeHoldsItsValueUntilItsGridPointChanges)
{
    TestField t;
    t.set (PIM2_DIR_X, 1.0f);
    t.set (PIM2_DIR_Y, 0.0f);

    auto previousPoint = PerlimModulator::gridPoint (t.field.getProbePosition (0), t.field.getDrift());
    float previousValue = t.step()[0];
    // A probe's value may change only when its grid cell changes. With x drifting 0.1 per step,
    // 200 steps cross about 20 cells.
    int moves = 0;
    for (int i = 0; i < 200; ++i)
    {
        const float value = t.step()[0];
        const auto point = PerlimModulator::gridPoint (t.field.getProbePosition (0), t.field.getDrift());
        if (point == previousPoint)
        {
            ASSERT_EQ (value, previousValue) << i;
        }
        else
        {
            ++moves;
        }
        previousPoint = point;
        previousValue = value;
    }
    EXPECT_NEAR (moves, 20, 1); // 0.1 grid units per step
}

TEST (PerlimModulator, ParameterValuesAreMatchedAndHeldToTheirRanges)
{
    struct Case
    {
        juce::String id;
        float value;
        std::function<float (const PerlimModulator&)> read;
        float expected;
    };
    const auto octaves = [] (const PerlimModulator& f) { return (float) f.getOctaves(); };
    const auto dirX = [] (const PerlimModulator& f) { return f.getDirection().x; };
    const auto dirY = [] (const PerlimModulator& f) { return f.getDirection().y; };
    // Octaves are truncated and held to 1..3, with 2 as the default. Direction values come back
    // negated and held to ±1. Speed is at least 1, scale 0.1..10 and contrast 0..10. Positions are
    // held to 0..1, and setting probe 4's x leaves its y at 0.75. Gains are held to ±1. A bipolar
    // switch is on at 0.6 and off at 0.4. An id the field does not own changes nothing.
    const Case cases[] = {
        { PIM2_OCTAVES, 0.0f, octaves, 1.0f },
        { PIM2_OCTAVES, -4.0f, octaves, 1.0f },
        { PIM2_OCTAVES, 1.9f, octaves, 1.0f },
        { PIM2_OCTAVES, 2.7f, octaves, 2.0f },
        { PIM2_OCTAVES, 3.0f, octaves, 3.0f },
        { PIM2_OCTAVES, 5.0f, octaves, 3.0f },
        { PIM2_DIR_X, 0.5f, dirX, -0.5f },
        { PIM2_DIR_X, 3.0f, dirX, -1.0f },
        { PIM2_DIR_X, -3.0f, dirX, 1.0f },
        { PIM2_DIR_Y, -0.25f, dirY, 0.25f },
        { PIM2_SPEED, 0.3f, [] (const PerlimModulator& f) { return f.getSpeed(); }, 1.0f },
        { PIM2_SPEED, 12.0f, [] (const PerlimModulator& f) { return f.getSpeed(); }, 12.0f },
        { PIM2_SCALE, 0.01f, [] (const PerlimModulator& f) { return f.getScale(); }, 0.1f },
        { PIM2_SCALE, 20.0f, [] (const PerlimModulator& f) { return f.getScale(); }, 10.0f },
        { PIM2_CONTRAST, -1.0f, [] (const PerlimModulator& f) { return f.getContrast(); }, 0.0f },
        { PIM2_CONTRAST, 11.0f, [] (const PerlimModulator& f) { return f.getContrast(); }, 10.0f },
        { PIM2_POS1_X, -0.5f, [] (const PerlimModulator& f) { return f.getProbePosition (0).x; }, 0.0f },
        { PIM2_POS3_Y, 1.5f, [] (const PerlimModulator& f) { return f.getProbePosition (2).y; }, 1.0f },
        { PIM2_POS4_X, 0.4f, [] (const PerlimModulator& f) { return f.getProbePosition (3).x; }, 0.4f },
        { PIM2_POS4_X, 0.4f, [] (const PerlimModulator& f) { return f.getProbePosition (3).y; }, 0.75f },
        { PIM2_AMP2, -2.0f, [] (const PerlimModulator& f) { return f.getAmplitude (1); }, -1.0f },
        { PIM2_AMP4, 0.3f, [] (const PerlimModulator& f) { return f.getAmplitude (3); }, 0.3f },
        { PIM2_BIPOLAR3, 0.4f, [] (const PerlimModulator& f) { return f.isProbeBipolar (2) ? 1.0f : 0.0f; }, 0.0f },
        { PIM2_BIPOLAR3, 0.6f, [] (const PerlimModulator& f) { return f.isProbeBipolar (2) ? 1.0f : 0.0f; }, 1.0f },
        { "LFO1_RATE", 3.0f, octaves, 2.0f }, // not ours
    };

    for (const auto& c : cases)
    {
        TestField t;
        t.set (c.id, c.value);
        EXPECT_EQ (c.read (t.field), c.expected) << c.id << " " << c.value;
    }
}

TEST (PerlimModulator, OctaveCountPicksTheGeneratorAndTable)
{
    for (const float setting : { -1.0f, 1.0f, 2.0f, 3.0f, 4.0f })
    {
        TestField t;
        t.set (PIM2_OCTAVES, setting);
        const auto out = t.step();
        const int expectedOctaves = setting <= 1.0f ? 1 : (setting >= 3.0f ? 3 : 2);
        ASSERT_EQ (t.field.getCurrentOctaves(), expectedOctaves);
        EXPECT_NEAR (out[1], heightUnderProbe (terrainOf (t.field), t.field.getProbePosition (1)), 1e-6f) << setting;
    }

    TestField t;
    // Only counts 1 to 3 have a generator: 0 and 4 give null.
    EXPECT_EQ (t.field.getGenerator (0), nullptr);
    EXPECT_EQ (t.field.getGenerator (4), nullptr);
    for (int count = 1; count <= 3; ++count)
        EXPECT_NE (t.field.getGenerator (count), nullptr);
}

TEST (PerlimModulator, ReseedDrawsANewSeedOnlyWhenSwitchedOn)
{
    TestField t;
    // 5462 is the seed before any reseed.
    EXPECT_EQ (t.field.getSeed(), 5462);
    t.set (PIM2_RESEED, 0.0f);
    EXPECT_EQ (t.field.getSeed(), 5462);

    std::set<int32_t> seeds { t.field.getSeed() };
    // Each switch to 1 draws a new seed, so the starting seed plus four new ones make five
    // distinct values.
    for (int i = 0; i < 4; ++i)
    {
        t.set (PIM2_RESEED, 1.0f);
        seeds.insert (t.field.getSeed());
    }
    EXPECT_EQ (seeds.size(), 5u);

    // A survey asked for on the editor's thread reaches the audio thread at its next step.
    const int32_t before = t.field.getSeed();
    // From another thread the request is only queued. The seed stays the same until the next step
    // applies it.
    std::thread editor ([&] { t.field.parameterChanged (PIM2_RESEED, 1.0f); });
    editor.join();
    EXPECT_EQ (t.field.getSeed(), before);
    t.step();
    EXPECT_NE (t.field.getSeed(), before);
}

TEST (PerlimModulator, ChangesFromAnotherThreadArriveAtTheNextStep)
{
    TestField t;
    std::atomic<bool> done { false };
    std::thread editor (
        [&]
        {
            // Changes octaves, contrast, probe 2's y and the seed while the test thread keeps
            // stepping. Every output must stay finite and within ±1 meanwhile.
            for (int i = 0; i < 20000; ++i)
            {
                t.field.parameterChanged (PIM2_OCTAVES, (float) (i % 5));
                t.field.parameterChanged (PIM2_CONTRAST, (float) (i % 11));
                t.field.parameterChanged (PIM2_POS2_Y, (float) (i % 3) * 0.5f);
                if (i % 1000 == 0)
                    t.field.parameterChanged (PIM2_RESEED, 1.0f);
            }
            t.field.parameterChanged (PIM2_SCALE, 4.0f);
            done = true;
        });

    while (!done)
    {
        const auto out = t.step();
        for (const float v : out)
        {
            ASSERT_TRUE (std::isfinite (v));
            ASSERT_LE (std::abs (v), 1.0f);
        }
    }
    editor.join();
    // Applies the last queued change, so both the set scale and the scale in use read 4.
    t.step();
    EXPECT_EQ (t.field.getScale(), 4.0f);
    EXPECT_EQ (t.field.getCurrentScale(), 4.0f);
}

TEST (PerlimModulator, SnapshotIsPublishedAtTheDisplayRateAndMatchesTheOutputs)
{
    SharedDataObject shared;
    PerlimModulator field ("PIM2@2");
    field.sharedData = &shared;
    field.voiceIndex = 2;
    field.visualizationEnabled = true;
    // These changes are made before prepare and before any step. The snapshot checks below show
    // they were applied, including the reseed.
    field.parameterChanged (PIM2_OCTAVES, 3.0f);
    field.parameterChanged (PIM2_CONTRAST, 2.5f);
    field.parameterChanged (PIM2_SCALE, 4.0f);
    field.parameterChanged (PIM2_SPEED, 9.0f);
    field.parameterChanged (PIM2_RESEED, 1.0f);
    field.prepare (480, 48000.0); // a display value every 400 samples

    for (int block = 0; block < 10; ++block)
        field.process (480);

    // Ten blocks of 480 samples make 4800 samples, or 12 display values at one per 400 samples.
    // Only voice 2's arrays 4 to 7, one per probe, are written.
    for (int array = 0; array < SharedDataObject::numDisplayArrays; ++array)
        for (int voice = 0; voice < SharedDataObject::numVoices; ++voice)
            EXPECT_EQ (shared.modulatorDisplays[(size_t) array][(size_t) voice].getWriteIndex(),
                       (voice == 2 && array >= 4 && array <= 7) ? 12 : 0)
                << "array " << array << " voice " << voice;

    // The editor redraws the terrain from the snapshot alone: it must give what the probes output.
    Outputs out {};
    field.processOneSample (out.data(), 0);
    // Publishes the terrain state to voice 2's view. Rebuilding the height from that view alone
    // must give each probe's output, and ring slot 12 must hold it.
    field.writeVisualizationData (out.data());

    const auto& view = shared.noiseFieldViews[2];
    const Terrain published { { view.driftX.load(), view.driftY.load() },
                              (int32_t) view.seed.load(),
                              view.scale.load(),
                              view.contrast.load(),
                              view.octaves.load() };
    EXPECT_EQ (published.drift.x, field.getDrift().x);
    EXPECT_EQ (published.drift.y, field.getDrift().y);
    EXPECT_EQ (published.seed, field.getSeed());
    EXPECT_NE (published.seed, 5462);
    EXPECT_EQ (published.scale, 4.0f);
    EXPECT_EQ (published.contrast, 2.5f);
    EXPECT_EQ (published.octaves, 3);

    for (int probe = 0; probe < PerlimModulator::numProbes; ++probe)
    {
        EXPECT_NEAR (out[(size_t) probe], heightUnderProbe (published, field.getProbePosition (probe)), 1e-6f);
        EXPECT_EQ (shared.modulatorDisplays[(size_t) (4 + probe)][2].getValueAt (12), out[(size_t) probe]);
    }

    // Other voices' snapshots are untouched.
    EXPECT_EQ (shared.noiseFieldViews[1].seed.load(), 0u);
    EXPECT_EQ (shared.noiseFieldViews[1].driftX.load(), 0.0f);
}

TEST (PerlimModulator, WritesNoSnapshotOutsideAVoice)
{
    SharedDataObject shared;
    // No voiceIndex is set here, so no view or display ring may be written.
    PerlimModulator field ("PIM2@-1");
    field.sharedData = &shared;
    field.visualizationEnabled = true;
    field.prepare (480, 48000.0);
    for (int block = 0; block < 10; ++block)
        field.process (480);

    for (const auto& view : shared.noiseFieldViews)
        EXPECT_EQ (view.driftX.load(), 0.0f);
    for (const auto& array : shared.modulatorDisplays)
        for (const auto& ring : array)
            EXPECT_EQ (ring.getWriteIndex(), 0);
}

namespace
{
using modulatortest::ConstantSource;

// A noise field in a voice context with one constant source routed to some of its parameters.
struct RoutedField
{
    explicit RoutedField (const std::vector<std::pair<juce::String, float>>& routes)
    {
        // Registers each target with its range, adds a constant source of 1 and the field, and
        // routes the source with the given amounts. handleAsyncUpdates applies the queued
        // connections before prepare.
        auto* matrix = context.getMatrix();
        matrix->registerTarget ("PIM2_DIR_X@0", juce::NormalisableRange<float> (-1.0f, 1.0f));
        matrix->registerTarget ("PIM2_DIR_Y@0", juce::NormalisableRange<float> (-1.0f, 1.0f));
        matrix->registerTarget ("PIM2_OCTAVES@0", juce::NormalisableRange<float> (1.0f, 3.0f, 1.0f));
        matrix->registerTarget ("PIM2_AMP2@0", juce::NormalisableRange<float> (-1.0f, 1.0f));
        matrix->registerTarget ("PIM2_SPEED@0", juce::NormalisableRange<float> (1.0f, 20.0f));
        context.addModulator (std::make_unique<ConstantSource> ("CONST@0", 1.0f));
        auto owner = std::make_unique<PerlimModulator> ("PIM2@0");
        field = owner.get();
        context.addModulator (std::move (owner));

        for (const auto& [target, amount] : routes)
            matrix->addConnection (matrix->getIndex ("CONST@0#0"), matrix->getIndex (target + "@0"), amount, 0.0f);
        matrix->handleAsyncUpdates();
        context.prepare (512, 44100.0);
    }

    void run (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
            context.processLocalModulatorsOnly (512, 44100.0);
    }

    // The context owns both modulators. field is a raw pointer into it and stays valid only while
    // context lives.
    VoiceModulationContext context { "voice_0", 0 };
    PerlimModulator* field = nullptr;
};
} // namespace

TEST (PerlimModulator, ModulatedDirectionMovesTheDriftLikeTurningTheKnob)
{
    // Knob at 0, modulated up by half its range...
    RoutedField modulated ({ { PIM2_DIR_X, 0.25f }, { PIM2_DIR_Y, -0.25f } });
    modulated.field->parameterChanged (PIM2_DIR_X, 0.0f);
    modulated.field->parameterChanged (PIM2_DIR_Y, 0.0f);

    // ...drifts like the knob turned to 0.5, unmodulated.
    RoutedField turned ({});
    turned.field->parameterChanged (PIM2_DIR_X, 0.5f);
    turned.field->parameterChanged (PIM2_DIR_Y, -0.5f);

    modulated.run (20);
    turned.run (20);
    // Twenty blocks of 512 samples must move the drift more than one cell, so matching drifts are
    // not trivially zero.
    EXPECT_GT (turned.field->getDrift().x, 1.0f);
    EXPECT_GT (turned.field->getDrift().y, 1.0f);
    EXPECT_NEAR (modulated.field->getDrift().x, turned.field->getDrift().x, 1e-3f);
    EXPECT_NEAR (modulated.field->getDrift().y, turned.field->getDrift().y, 1e-3f);
}

TEST (PerlimModulator, ModulatedOctavesSpeedAndGainAreReadEachStep)
{
    // Octaves 2 + 2 x 0.3 = 2.6 truncates to 2; speed 1 + 19 x 0.5 = 10.5; gain 1 - 2 x 1 = -1.
    RoutedField routed ({ { PIM2_OCTAVES, 0.3f }, { PIM2_SPEED, 0.5f }, { PIM2_AMP2, -1.0f } });
    routed.run (3);
    EXPECT_EQ (routed.field->getCurrentOctaves(), 2);
    EXPECT_NEAR (routed.field->getCurrentSpeed(), 10.5f, 1e-5f);

    const auto* field = routed.field;
    const float e = heightUnderProbe (terrainOf (*field), field->getProbePosition (1));
    // With gain -1 and probe 1 bipolar, the held value is the negated height.
    EXPECT_NEAR (field->heldValues[1], -e, 1e-6f);

    // Octaves pushed past the top clamp to 3.
    RoutedField high ({ { PIM2_OCTAVES, 0.9f } });
    high.run (2);
    EXPECT_EQ (high.field->getCurrentOctaves(), 3);
    EXPECT_NEAR (
        high.field->heldValues[0], heightUnderProbe (terrainOf (*high.field), high.field->getProbePosition (0)), 1e-6f);
}

/*
 * Drives each of the four filter designs through a fixed input burst at every internal rate and
 * then feeds it silence. filterKinds pairs each design with a factory and its patches: fixed
 * corner settings plus six seeded random points. dissipativeKinds reuses those factories with
 * settings, some depending on the rate, kept below self-oscillation. excite applies a patch,
 * prepares the filter, plays a note through the burst and releases it. The three tests then check
 * that the output stays bounded, that it rings out to silence, and that known self-oscillation
 * stays bounded.
 */
#include "dsp/PolyvoksFilter.h"
#include "dsp/WestCoastFilter.h"
#include "dsp/XpanderFilter.h"
#include "dsp/ladder.h"
#include "parameters/ParameterConstants.h"
#include "services/XpanderFilterBankLoader.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

// Every filter, fed parameter values from the corners and the inside of their ranges at every
// internal rate the plug-in can run at, stays finite and bounded; below self-oscillation it rings out
// to silence once its input stops.
namespace
{
using namespace filtertest;

struct Setting
{
    // Handed to the filter's parameterChanged as is.
    juce::String parameterId;
    float value;
};

struct Patch
{
    juce::String name;
    std::vector<Setting> settings;
    // Used as both the virtual MIDI note and the note number played, so keytracking settings meet
    // the note range. Corners set 0 or 127 to reach its ends.
    float virtualNote = 60.0f;
};

const XpanderFilterBank& builtInBank()
{
    // Built once on first use and shared by every Xpander the tests create.
    static const XpanderFilterBank bank = []
    {
        XpanderFilterBank b;
        b.modes = XpanderFilterBankLoader::builtInModes();
        return b;
    }();
    return bank;
}

// A few fixed corners, then seeded random points inside the ranges.
std::vector<Patch> patchesFor (const std::vector<std::pair<juce::String, juce::Range<float>>>& ranges,
                               const std::vector<Patch>& corners,
                               int numRandom)
{
    auto patches = corners;
    // A fixed seed, so every run tests the same random patches and a failure can be reproduced
    // from its label.
    juce::Random random (1234);

    for (int n = 0; n < numRandom; ++n)
    {
        // The note is drawn from 24 up to just below 108.
        Patch patch { "random " + juce::String (n), {}, 24.0f + random.nextFloat() * 84.0f };
        for (const auto& [id, range] : ranges)
            patch.settings.push_back ({ id, range.getStart() + random.nextFloat() * range.getLength() });
        patches.push_back (patch);
    }

    return patches;
}

struct FilterKind
{
    juce::String name;
    std::function<std::unique_ptr<FilterBase>()> make;
    std::vector<Patch> patches;
};

std::vector<FilterKind> filterKinds()
{
    using R = juce::Range<float>;
    // The order Ladder, Xpander, WestCoast, Polyvoks matters: dissipativeKinds takes the factories
    // by index from 0 to 3.
    std::vector<FilterKind> kinds;

    kinds.push_back (
        { "Ladder",
          [] { return std::make_unique<Ladder>(); },
          patchesFor (
              { { LADDER_FREQ, R (40.0f, 16000.0f) },
                { LADDER_RES, R (0.0f, 1.0f) },
                { LADDER_DRIVE, R (0.0f, 10.0f) },
                { LADDER_KEYTRACK, R (0.0f, 2.0f) },
                { CONTOUR_AMOUNT, R (-1.0f, 1.0f) },
                { CONTOUR_ATTACK, R (0.001f, 1.0f) },
                { CONTOUR_DECAY, R (0.001f, 1.0f) },
                { CONTOUR_SUSTAIN, R (0.0f, 1.0f) } },
              { { "top",
                  { { LADDER_FREQ, 16000.0f },
                    { LADDER_RES, 1.0f },
                    { LADDER_DRIVE, 10.0f },
                    { LADDER_KEYTRACK, 2.0f },
                    { CONTOUR_AMOUNT, 1.0f } },
                  127.0f },
                { "bottom",
                  { { LADDER_FREQ, 40.0f }, { LADDER_RES, 1.0f }, { LADDER_DRIVE, 10.0f }, { CONTOUR_AMOUNT, -1.0f } },
                  0.0f },
                { "loud resonance", { { LADDER_FREQ, 2000.0f }, { LADDER_RES, 0.95f }, { LADDER_DRIVE, 10.0f } } } },
              6) });

    std::vector<Patch> xpanderCorners;
    // One corner per mode from 0 to 15, each with frequency, resonance and drive at their tops and
    // the channel offsets at their ends.
    for (int mode = 0; mode < 16; ++mode)
        xpanderCorners.push_back ({ "mode " + juce::String (mode),
                                    { { XPANDER_MODE, (float) mode },
                                      { XPANDER_FREQ, 20000.0f },
                                      { XPANDER_RES, 1.0f },
                                      { XPANDER_DRIVE, 10.0f },
                                      { XPANDER_FREQ_L_OFFSET, 5.0f },
                                      { XPANDER_FREQ_R_OFFSET, -5.0f },
                                      { XPANDER_RES_R_OFFSET, 1.0f } } });
    xpanderCorners.push_back (
        { "low", { { XPANDER_FREQ, 20.0f }, { XPANDER_RES, 1.0f }, { XPANDER_KEYTRACK, 2.0f } }, 0.0f });

    kinds.push_back ({ "Xpander",
                       [] { return std::make_unique<XpanderFilter> (&builtInBank()); },
                       patchesFor ({ { XPANDER_FREQ, R (20.0f, 20000.0f) },
                                     { XPANDER_RES, R (0.0f, 1.0f) },
                                     { XPANDER_DRIVE, R (1.0f, 10.0f) },
                                     { XPANDER_KEYTRACK, R (0.0f, 2.0f) },
                                     { XPANDER_MODE, R (0.0f, 15.99f) },
                                     { XPANDER_FREQ_L_OFFSET, R (-5.0f, 5.0f) },
                                     { XPANDER_FREQ_R_OFFSET, R (-5.0f, 5.0f) },
                                     { XPANDER_RES_L_OFFSET, R (-1.0f, 1.0f) },
                                     { XPANDER_RES_R_OFFSET, R (-1.0f, 1.0f) } },
                                   xpanderCorners,
                                   6) });

    kinds.push_back ({ "WestCoast",
                       [] { return std::make_unique<WestCoastFilter>(); },
                       patchesFor ({ { WESTCOAST_DRIVE, R (0.0f, 10.0f) },
                                     { WESTCOAST_SYMMETRY, R (-1.0f, 1.0f) },
                                     { WESTCOAST_LPG_MODE, R (0.0f, 2.99f) },
                                     { WESTCOAST_CONTROL, R (0.0f, 1.0f) },
                                     { WESTCOAST_VACTROL_PROFILE, R (0.0f, 4.99f) },
                                     { WESTCOAST_SPAN, R (0.5f, 6.0f) },
                                     { WESTCOAST_KEYBOARD_STRIKE, R (0.0f, 2.99f) },
                                     { WESTCOAST_LPG_POLES, R (0.0f, 1.99f) },
                                     { WESTCOAST_MIRROR, R (0.0f, 1.0f) },
                                     { WESTCOAST_WAVEFOLDER_TONE, R (0.0f, 1.99f) } },
                                   { { "open filter",
                                       { { WESTCOAST_DRIVE, 10.0f },
                                         { WESTCOAST_SYMMETRY, 1.0f },
                                         { WESTCOAST_LPG_MODE, 1.0f },
                                         { WESTCOAST_CONTROL, 1.0f },
                                         { WESTCOAST_SPAN, 6.0f },
                                         { WESTCOAST_WAVEFOLDER_TONE, 1.0f } } },
                                     { "open combo one pole",
                                       { { WESTCOAST_DRIVE, 10.0f },
                                         { WESTCOAST_SYMMETRY, -1.0f },
                                         { WESTCOAST_CONTROL, 1.0f },
                                         { WESTCOAST_SPAN, 6.0f },
                                         { WESTCOAST_LPG_POLES, 0.0f },
                                         { WESTCOAST_VACTROL_PROFILE, 3.0f } } },
                                     { "held strike",
                                       { { WESTCOAST_KEYBOARD_STRIKE, 2.0f },
                                         { WESTCOAST_CONTROL, 0.0f },
                                         { WESTCOAST_VACTROL_PROFILE, 4.0f } } } },
                                   6) });

    kinds.push_back (
        { "Polyvoks",
          []
          {
              auto filter = std::make_unique<PolyvoksFilter>();
              // Every Polyvoks under test is made with channel offsets of -0.1 and 0.1.
              filter->setChannelOffsets (-0.1f, 0.1f);
              return filter;
          },
          patchesFor (
              { { POLYVOKS_FREQ, R (20.0f, 20000.0f) },
                { POLYVOKS_RES, R (0.0f, 1.0f) },
                { POLYVOKS_CHAOS, R (0.0f, 1.0f) },
                { POLYVOKS_DRIVE, R (0.0f, 10.0f) },
                { POLYVOKS_MODE, R (0.0f, 1.99f) },
                { POLYVOKS_KEYTRACK, R (0.0f, 2.0f) } },
              { { "top",
                  { { POLYVOKS_FREQ, 20000.0f },
                    { POLYVOKS_RES, 1.0f },
                    { POLYVOKS_CHAOS, 1.0f },
                    { POLYVOKS_DRIVE, 10.0f },
                    { POLYVOKS_KEYTRACK, 2.0f } },
                  127.0f },
                { "band-pass chaos",
                  { { POLYVOKS_FREQ, 3000.0f },
                    { POLYVOKS_RES, 1.0f },
                    { POLYVOKS_CHAOS, 1.0f },
                    { POLYVOKS_DRIVE, 10.0f },
                    { POLYVOKS_MODE, 1.0f } } },
                { "bottom", { { POLYVOKS_FREQ, 20.0f }, { POLYVOKS_RES, 0.9f }, { POLYVOKS_DRIVE, 10.0f } }, 0.0f } },
              6) });

    return kinds;
}

// Settings below each design's self-oscillation, per internal rate.
struct DissipativeKind
{
    juce::String name;
    std::function<std::unique_ptr<FilterBase>()> make;
    std::function<std::vector<Patch> (double sampleRate)> patchesAt;
};

std::vector<DissipativeKind> dissipativeKinds()
{
    using R = juce::Range<float>;
    std::vector<DissipativeKind> kinds;
    // Built only to borrow the factories and the WestCoast patches.
    const auto all = filterKinds();

    const auto ladderPatches = patchesFor (
        { { LADDER_FREQ, R (40.0f, 16000.0f) },
          { LADDER_RES, R (0.0f, 0.95f) },
          { LADDER_DRIVE, R (0.0f, 10.0f) },
          { LADDER_KEYTRACK, R (0.0f, 2.0f) },
          { CONTOUR_AMOUNT, R (-1.0f, 1.0f) },
          { CONTOUR_ATTACK, R (0.001f, 1.0f) },
          { CONTOUR_DECAY, R (0.001f, 1.0f) },
          { CONTOUR_SUSTAIN, R (0.0f, 1.0f) } },
        { { "top",
            { { LADDER_FREQ, 16000.0f },
              { LADDER_RES, 0.95f },
              { LADDER_DRIVE, 10.0f },
              { LADDER_KEYTRACK, 2.0f },
              { CONTOUR_AMOUNT, 1.0f } },
            127.0f },
          { "bottom",
            { { LADDER_FREQ, 40.0f }, { LADDER_RES, 0.95f }, { LADDER_DRIVE, 10.0f }, { CONTOUR_AMOUNT, -1.0f } },
            0.0f } },
        6);
    kinds.push_back ({ "Ladder", all[0].make, [ladderPatches] (double) { return ladderPatches; } });

    // The Xpander's feedback comes from the fourth stage's state, whose high-frequency content grows
    // with tan(pi f / rate): resonance 0.3 stays below oscillation up to a quarter of the rate.
    kinds.push_back ({ "Xpander",
                       all[1].make,
                       [] (double sampleRate)
                       {
                           // One quarter of the rate, capped at 20 kHz: 8000 Hz at 32 kHz, 11025
                           // at 44.1 kHz, 12000 at 48 kHz, and 20000 at 96 and 192 kHz.
                           const auto quarter = std::min (20000.0f, static_cast<float> (sampleRate / 4.0));
                           std::vector<Patch> patches;
                           for (int mode = 0; mode < 16; ++mode)
                           {
                               const auto m = static_cast<float> (mode);
                               patches.push_back ({ "mode " + juce::String (mode) + " high",
                                                    { { XPANDER_MODE, m },
                                                      { XPANDER_FREQ, quarter },
                                                      { XPANDER_RES, 0.3f },
                                                      { XPANDER_DRIVE, 10.0f } } });
                               patches.push_back ({ "mode " + juce::String (mode) + " low",
                                                    { { XPANDER_MODE, m },
                                                      { XPANDER_FREQ, 20.0f },
                                                      { XPANDER_RES, 0.3f },
                                                      { XPANDER_DRIVE, 10.0f },
                                                      { XPANDER_KEYTRACK, 2.0f } },
                                                    0.0f });
                           }
                           patches.push_back ({ "offsets",
                                                { { XPANDER_FREQ, 1000.0f },
                                                  { XPANDER_RES, 0.1f },
                                                  { XPANDER_RES_R_OFFSET, 0.2f },
                                                  { XPANDER_FREQ_L_OFFSET, -5.0f },
                                                  { XPANDER_FREQ_R_OFFSET, std::log2 (quarter / 1000.0f) } } });
                           return patches;
                       } });

    // The WestCoast uses the same patches in both tests, at every rate.
    const auto westCoastPatches = all[2].patches;
    kinds.push_back ({ "WestCoast", all[2].make, [westCoastPatches] (double) { return westCoastPatches; } });

    // Chaos raises the integrators' loop gain: it stays below oscillation while 2 pi f / rate is small.
    kinds.push_back ({ "Polyvoks",
                       all[3].make,
                       [] (double sampleRate)
                       {
                           std::vector<Patch> patches;
                           // Three cutoffs times two resonances gives six plain patches. A
                           // resonant one also switches the mode to 1. The names repeat, but
                           // describe adds every setting, so the labels still differ.
                           for (const auto cutoff : { 20.0f, 1000.0f, 20000.0f })
                               for (const auto resonance : { 0.0f, 0.5f })
                                   patches.push_back ({ "plain " + juce::String (cutoff) + " Hz",
                                                        { { POLYVOKS_FREQ, cutoff },
                                                          { POLYVOKS_RES, resonance },
                                                          { POLYVOKS_DRIVE, 10.0f },
                                                          { POLYVOKS_MODE, resonance > 0.0f ? 1.0f : 0.0f } } });

                           // The higher chaos cutoff follows the rate, so 2 pi f / rate stays at
                           // about 0.31. For example, 48000 / 20 = 2400 Hz. With two chaos amounts
                           // that adds four patches, ten in all.
                           for (const auto cutoff : { 20.0f, static_cast<float> (sampleRate / 20.0) })
                               for (const auto chaos : { 0.4f, 1.0f })
                                   patches.push_back (
                                       { "chaos " + juce::String (chaos) + " at " + juce::String (cutoff) + " Hz",
                                         { { POLYVOKS_FREQ, cutoff },
                                           { POLYVOKS_RES, 0.6f },
                                           { POLYVOKS_CHAOS, chaos },
                                           { POLYVOKS_DRIVE, 10.0f } } });
                           return patches;
                       } });

    return kinds;
}

// Loud noise with a burst of full-scale square wave, the kind of input a driven oscillator gives.
juce::AudioBuffer<float> excitation (double sampleRate)
{
    // 0.2 seconds: 9600 samples at 48 kHz.
    const auto length = static_cast<int> (sampleRate * 0.2);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (99);

    for (int i = 0; i < length; ++i)
    {
        // The square flips every 37 samples, a period of 74 samples, about 649 Hz at 48 kHz.
        const auto square = (i / 37) % 2 == 0 ? 1.0f : -1.0f;
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, i < length / 2 ? random.nextFloat() * 2.0f - 1.0f : square);
    }

    return buffer;
}

juce::String describe (const juce::String& kind, const Patch& patch, double sampleRate)
{
    // Holds the kind, patch, rate, note and every setting to three decimals, so a failure message
    // alone is enough to rebuild the case.
    auto label =
        kind + " " + patch.name + " at " + juce::String (sampleRate) + " (note " + juce::String (patch.virtualNote);
    for (const auto& setting : patch.settings)
        label << ", " << setting.parameterId << " " << juce::String (setting.value, 3);
    return label + ")";
}

std::unique_ptr<FilterBase> excite (const FilterKind& kind, const Patch& patch, double sampleRate, float& peakOut)
{
    auto filter = kind.make();

    // Settings are applied before prepare, and the note only after it.
    for (const auto& setting : patch.settings)
        filter->parameterChanged (setting.parameterId, setting.value);

    filter->prepare (specAt (sampleRate, 512));
    filter->setVirtualMidiNote (patch.virtualNote);
    filter->noteOn ((int) patch.virtualNote, 1.0f, 0.0f);

    auto input = excitation (sampleRate);
    processInBlocks (*filter, input, 512);
    // Any non-finite sample turns the peak into infinity. Both the bound check and the isfinite
    // check then fail instead of comparing with NaN.
    peakOut = allFinite (input) ? peak (input, 0, input.getNumSamples()) : std::numeric_limits<float>::infinity();

    // The note is released before the filter is returned, so the silence the callers feed
    // afterwards follows a release.
    filter->noteOff (0.0f, true);
    return filter;
}

const std::initializer_list<double> internalRates { 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
} // namespace

TEST (FilterRobustnessTest, EveryFilterStaysFiniteAndBoundedAcrossItsRanges)
{
    // The loudest a filter may get: the Xpander's mode mix weights sum to up to 27, times its feedback.
    constexpr float bound = 1000.0f;

    for (const auto& kind : filterKinds())
    {
        for (const auto sampleRate : internalRates)
        {
            for (const auto& patch : kind.patches)
            {
                const auto label = describe (kind.name, patch, sampleRate);
                float excitedPeak = 0.0f;
                auto filter = excite (kind, patch, sampleRate, excitedPeak);
                // ASSERT stops at the first failing patch, so the message names exactly one case.
                ASSERT_LT (excitedPeak, bound) << label;

                auto silence = constant (0.0f, static_cast<int> (sampleRate * 0.5));
                processInBlocks (*filter, silence, 512);
                ASSERT_TRUE (allFinite (silence)) << label;
                ASSERT_LT (peak (silence, 0, silence.getNumSamples()), bound) << label;
            }
        }
    }
}

// Below self-oscillation every filter rings out to silence once its input stops. The settings
// here stay below the regions where the designs oscillate on their own (see the test after this).
TEST (FilterRobustnessTest, FiltersRingOutToSilenceBelowSelfOscillation)
{
    constexpr float silenceThreshold = 1.0e-4f;
    constexpr double maximumRingSeconds = 20.0;

    for (const auto& kind : dissipativeKinds())
    {
        for (const auto sampleRate : internalRates)
        {
            for (const auto& patch : kind.patchesAt (sampleRate))
            {
                const auto label = describe (kind.name, patch, sampleRate);
                float excitedPeak = 0.0f;
                // excite reads only make from the kind, so an empty patch list is enough.
                auto filter = excite ({ kind.name, kind.make, {} }, patch, sampleRate, excitedPeak);
                ASSERT_TRUE (std::isfinite (excitedPeak)) << label;

                // Silence, a second at a time, until the last 10 ms are below the threshold.
                const auto second = static_cast<int> (sampleRate);
                // At 48 kHz a second is 48000 samples, and the window is its last 480, starting at
                // 47520.
                const auto window = static_cast<int> (sampleRate * 0.01);
                auto quiet = false;
                // Stops at the first quiet second. A filter still above the threshold after 20
                // seconds fails.
                for (double elapsed = 0.0; elapsed < maximumRingSeconds && !quiet; elapsed += 1.0)
                {
                    auto silence = constant (0.0f, second);
                    processInBlocks (*filter, silence, 512);
                    ASSERT_TRUE (allFinite (silence)) << label;
                    quiet = peak (silence, second - window, window) < silenceThreshold;
                }

                EXPECT_TRUE (quiet) << label << " still rings after " << maximumRingSeconds << " s";
            }
        }
    }
}

// Where the designs oscillate on their own once excited: the ladder at full resonance, the
// Xpander's state feedback at high cutoffs relative to the rate, and the Polyvoks integrators when
// chaos raises their loop gain at high cutoffs. The oscillation is held by the saturators; it stays
// finite and bounded, and a bypass (a silent voice) clears the ladder and the Polyvoks.
TEST (FilterRobustnessTest, SelfOscillationStaysBounded)
{
    struct Case
    {
        juce::String kind;
        Patch patch;
        double sampleRate;
        float maximumPeak;
    };

    const std::vector<Case> cases {
        { "Ladder",
          { "full resonance", { { LADDER_FREQ, 1000.0f }, { LADDER_RES, 1.0f }, { LADDER_DRIVE, 10.0f } } },
          48000.0,
          50.0f },
        { "Xpander",
          { "high cutoff", { { XPANDER_FREQ, 20000.0f }, { XPANDER_RES, 0.3f }, { XPANDER_DRIVE, 10.0f } } },
          48000.0,
          50.0f },
        { "Polyvoks",
          { "chaos at no resonance",
            { { POLYVOKS_FREQ, 20000.0f },
              { POLYVOKS_RES, 0.0f },
              { POLYVOKS_CHAOS, 1.0f },
              { POLYVOKS_DRIVE, 10.0f } } },
          48000.0,
          50.0f },
    };

    for (const auto& c : cases)
    {
        // Rebuilt for each case so the kind can be looked up by name. find_if must find it, as the
        // result is dereferenced unchecked.
        const auto kinds = filterKinds();
        const auto& kind =
            *std::find_if (kinds.begin(), kinds.end(), [&] (const FilterKind& k) { return k.name == c.kind; });
        float excitedPeak = 0.0f;
        auto filter = excite (kind, c.patch, c.sampleRate, excitedPeak);

        // Two seconds of silence: 96000 samples at 48 kHz.
        auto silence = constant (0.0f, static_cast<int> (c.sampleRate * 2.0));
        processInBlocks (*filter, silence, 512);
        // The last 4800 samples, a tenth of a second at 48 kHz, measure the sustained oscillation
        // rather than the decaying burst.
        const auto ringing = peak (silence, silence.getNumSamples() - 4800, 4800);
        // The lower bound checks that these settings still oscillate, so the regions excluded by
        // the ring-out test stay accurate.
        EXPECT_GT (ringing, 1.0e-3f) << c.kind << " no longer oscillates: update the documented regions";
        EXPECT_LT (ringing, c.maximumPeak) << c.kind;
        EXPECT_TRUE (allFinite (silence)) << c.kind;

        // The Xpander is left out here, since only the ladder and the Polyvoks are expected to be
        // cleared by a bypass.
        if (c.kind != "Xpander")
        {
            auto bypassed = constant (0.0f, 512);
            // One block with the bypass flag set. The following block of silence must then come
            // out exactly zero.
            processInBlocks (*filter, bypassed, 512, true);
            auto after = constant (0.0f, 512);
            processInBlocks (*filter, after, 512);
            EXPECT_EQ (peak (after, 0, 512), 0.0f) << c.kind;
        }
    }
}

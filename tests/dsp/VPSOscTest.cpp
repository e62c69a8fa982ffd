/*
 * Tests for VPSOsc, which mixes seven detuned sub-voices of a phase-mapped cosine into stereo,
 * with an optional anti-aliasing path that ends in a high-pass stage. Most tests start from
 * preparePureCosine, a single-frequency cosine aligned to an FFT bin. renderLeft collects the left
 * channel in 512-sample blocks, and spectrumOf with peakBin reads its Hann-windowed spectrum. The
 * static kernels subModeRatios, spreadPolynomial, mixGains, phaseMap and shapedCosine are checked
 * on their own and then against the rendered mix. Other tests cover bypass and unheard
 * advancement, retrigger modes, the 3 ms host-change ramps, per-sample modulation and the
 * modulator's display.
 */
#include "dsp/VPSOsc.h"
#include "dsp/LinearRamp.h"
#include "dsp/OscillatorTestSupport.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using osctest::StereoBlock;

constexpr double sampleRate = 48000.0;
constexpr int fftOrder = 13;
// 2^13 = 8192 points, with a bin width of 48000 / 8192 = 5.859375 Hz.
constexpr int fftSize = 1 << fftOrder;
// 200 bins of an 8192-point transform at 48 kHz, so that f, f/2 and f/4 all sit on bins.
constexpr float binAlignedFrequency = 1171.875f;
// 200 bins × 5.859375 Hz = 1171.875 Hz. Half and quarter of that sit on bins 100 and 50.
constexpr int fundamentalBin = 200;

// An oscillator playing a pure cosine (d = v = 1 maps the phase onto itself, and an integer v leaves
// the anti-aliasing path nothing to crossfade) at the bin-aligned frequency, phases reset.
void preparePureCosine (VPSOsc& osc, bool antiAliased)
{
    osc.parameterChanged (VPS_D_VAL, 1.0f);
    osc.parameterChanged (VPS_V_VAL, 1.0f);
    osc.parameterChanged (VPS_FREQ, binAlignedFrequency);
    osc.parameterChanged (VPS_AA, antiAliased ? 1.0f : 0.0f);
    osc.parameterChanged (VPS_RETRIG_MODE, VPSOsc::retriggerReset);
    // The parameters are set before prepare, and the note-on with retriggerReset zeroes the
    // sub-voice phases, so each run starts from the same point.
    osc.prepare (osctest::specAt (sampleRate));
    osc.SetFreq (69, 0.0f);
    osc.noteOn (69, 1.0f, 0.0f);
}

std::vector<float> renderLeft (VPSOsc& osc, int numSamples)
{
    std::vector<float> result;
    StereoBlock block (512);
    // The output is rendered in whole 512-sample blocks and the excess trimmed. The oscillator
    // therefore runs past numSamples, for example 512 samples for a request of 480.
    while ((int) result.size() < numSamples)
    {
        block.render (osc);
        result.insert (result.end(), block.left(), block.left() + block.size());
    }
    result.resize ((size_t) numSamples);
    return result;
}

// Magnitudes of the Hann-windowed spectrum, bins 0 to fftSize / 2.
std::vector<float> spectrumOf (const std::vector<float>& signal)
{
    // JUCE's frequency-only transform works in place on 2·N floats, so the buffer is twice
    // fftSize. The zeroed upper half also serves as working space.
    std::vector<float> data ((size_t) fftSize * 2, 0.0f);
    for (int i = 0; i < fftSize; ++i)
    {
        // A Hann window keeps leakage from the bin-aligned peaks low enough for the 1 % threshold
        // used in the sub-mode test.
        const float window = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / fftSize);
        data[(size_t) i] = signal[(size_t) i] * window;
    }

    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (data.data());
    // Bins 0 to N/2 are kept, which is 4097 values for N = 8192.
    data.resize (fftSize / 2 + 1);
    return data;
}

int peakBin (const std::vector<float>& spectrum)
{
    // The search starts at bin 1 so DC never counts as the peak, and the distance is measured from
    // begin, so the result is a bin number.
    return (int) std::distance (spectrum.begin(), std::max_element (spectrum.begin() + 1, spectrum.end()));
}
} // namespace

TEST (VPSOscTest, PlaysItsFundamental)
{
    for (bool antiAliased : { false, true })
    {
        VPSOsc osc;
        preparePureCosine (osc, antiAliased);
        const auto signal = renderLeft (osc, fftSize);

        // The check runs with and without anti-aliasing, since an integer v must play the same
        // fundamental either way.
        EXPECT_EQ (peakBin (spectrumOf (signal)), fundamentalBin) << "anti-aliasing " << antiAliased;

        int upwardCrossings = 0;
        for (size_t i = 1; i < signal.size(); ++i)
            upwardCrossings += signal[i - 1] < 0.0f && signal[i] >= 0.0f ? 1 : 0;
        // 1171.875 Hz over 8192 samples is exactly 200 cycles, so about 200 upward zero crossings.
        EXPECT_NEAR (upwardCrossings, fundamentalBin, 1) << "anti-aliasing " << antiAliased;
    }
}

TEST (VPSOscTest, PureCosineHasTheMixedLevelOfAllSevenSubVoices)
{
    VPSOsc osc;
    preparePureCosine (osc, false);
    const auto signal = renderLeft (osc, 480);

    // Centre 0.99785 and six sides of 0.044372, divided by seven; phases advance before the first output.
    const float amplitude = (0.99785f + 6.0f * 0.044372f) / 7.0f;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        // Uses i + 1 because each phase advances before its first output, so sample 0 is already
        // one increment in.
        const double phase = binAlignedFrequency * double (i + 1) / sampleRate;
        ASSERT_NEAR (signal[i], amplitude * std::cos (2.0 * juce::MathConstants<double>::pi * phase), 1e-3) << i;
    }
}

TEST (VPSOscTest, SubModesTransposeTheOuterPairs)
{
    struct Case
    {
        int mode;
        float outer; // sub-voices 0 and 6
        float inner; // sub-voices 1 and 5
    };
    // The nine modes combine outer (sub-voices 0 and 6) and inner (1 and 5) ratios of 1, 0.5 and
    // 0.25. Sub-voices 2 to 4 always stay at 1.
    const Case cases[] = { { 0, 1.0f, 1.0f },  { 1, 0.5f, 1.0f },  { 2, 1.0f, 0.5f },
                           { 3, 0.5f, 0.5f },  { 4, 0.25f, 1.0f }, { 5, 0.25f, 0.5f },
                           { 6, 1.0f, 0.25f }, { 7, 0.5f, 0.25f }, { 8, 0.25f, 0.25f } };

    for (const auto& c : cases)
    {
        const auto ratios = VPSOsc::subModeRatios (c.mode);
        EXPECT_EQ (ratios, (std::array<float, 7> { c.outer, c.inner, 1.0f, 1.0f, 1.0f, c.inner, c.outer }));

        VPSOsc osc;
        osc.parameterChanged (VPS_SPREAD_INTENSITY, 1.0f); // loud side sub-voices
        osc.parameterChanged (VPS_SUB_MODE, (float) c.mode);
        preparePureCosine (osc, false);
        const auto spectrum = spectrumOf (renderLeft (osc, fftSize));
        const float peak = *std::max_element (spectrum.begin(), spectrum.end());

        for (float ratio : { 0.25f, 0.5f, 1.0f })
        {
            // Ratios 0.25, 0.5 and 1 map to bins 50, 100 and 200 respectively.
            const auto bin = (size_t) std::lround (fundamentalBin * ratio);
            // Present ratios must reach 10 % of the peak and absent ones stay below 1 %.
            // SPREAD_INTENSITY 1 makes the side sub-voices loud enough for this to show.
            const bool expected = ratio == 1.0f || ratio == c.outer || ratio == c.inner;
            if (expected)
                EXPECT_GT (spectrum[bin], 0.1f * peak) << "mode " << c.mode << " ratio " << ratio;
            else
                EXPECT_LT (spectrum[bin], 0.01f * peak) << "mode " << c.mode << " ratio " << ratio;
        }
    }

    // Out-of-range modes on either side fall back to mode 0, so no sub-voice is transposed.
    EXPECT_EQ (VPSOsc::subModeRatios (9), VPSOsc::subModeRatios (0));
    EXPECT_EQ (VPSOsc::subModeRatios (-1), VPSOsc::subModeRatios (0));
}

TEST (VPSOscTest, SpreadPolynomialEndsAndDetune)
{
    EXPECT_EQ (VPSOsc::spreadPolynomial (0.0f), 0.0f);
    // Tiny inputs snap to the ends: 1e-9 gives exactly 0, and 1 - 5e-8 gives exactly 1.
    EXPECT_EQ (VPSOsc::spreadPolynomial (1e-9f), 0.0f);
    EXPECT_EQ (VPSOsc::spreadPolynomial (1.0f), 1.0f);
    EXPECT_EQ (VPSOsc::spreadPolynomial (1.0f - 5e-8f), 1.0f);
    for (float s : { 0.01f, 0.25f, 0.5f, 0.75f, 0.99f })
    {
        const float p = VPSOsc::spreadPolynomial (s);
        EXPECT_GE (p, 0.0f) << s;
        EXPECT_LE (p, 1.0f) << s;
    }

    for (float spread : { 0.0f, 1.0f })
    {
        VPSOsc osc;
        osc.parameterChanged (VPS_SPREAD, spread);
        preparePureCosine (osc, false);
        StereoBlock block (1);
        block.render (osc);

        for (size_t k = 0; k < 7; ++k)
        {
            // After one sample each phase equals one increment, f·(1 + detune[k]·p) / sr. Because
            // the polynomial is exactly 0 and 1 at these two ends, the spread value itself stands
            // in for p.
            const float expected = binAlignedFrequency * (1.0f + VPSOsc::detuneTable[k] * spread) / (float) sampleRate;
            EXPECT_NEAR (osc.getPhases()[k], expected, 1e-6f) << "spread " << spread << " sub-voice " << k;
        }
    }
}

TEST (VPSOscTest, MixLinesAndSize)
{
    struct Case
    {
        float intensity, size;
        float a, b, centre;
    };
    // Cases give, for each intensity and size, the side gains a and b and the centre gain. A size
    // of 1 puts each side sub-voice on one channel only: a = 0 and b = 2 × 0.590832.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.044372f, 0.044372f, 0.99785f },
        { 1.0f, 0.0f, 0.590832f, 0.590832f, 0.44419f },
        { 1.0f, 1.0f, 0.0f, 1.181664f, 0.44419f }, // each side sub-voice on one channel, twice as loud
        { 0.5f, 0.5f, 0.251006f, 0.753018f, 0.72102f },
    };

    for (const auto& c : cases)
    {
        const auto g = VPSOsc::mixGains (c.intensity, c.size);
        // Left follows a, b, a, centre, b, a, b over the seven sub-voices. Right mirrors it, so
        // every side sub-voice leans opposite its neighbours.
        const std::array<float, 7> left { c.a, c.b, c.a, c.centre, c.b, c.a, c.b };
        const std::array<float, 7> right { c.b, c.a, c.b, c.centre, c.a, c.b, c.a };
        for (size_t k = 0; k < 7; ++k)
        {
            EXPECT_NEAR (g.left[k], left[k], 1e-5f) << c.intensity << " " << c.size << " " << k;
            EXPECT_NEAR (g.right[k], right[k], 1e-5f) << c.intensity << " " << c.size << " " << k;
        }
    }
}

TEST (VPSOscTest, PhaseMapEdges)
{
    // d = 1 uses the first segment only; v = 0 there is cos 0 = 1 whatever the phase.
    for (float p : { 0.0f, 0.3f, 0.999f })
    {
        // With d = 1 only the first segment is used, so the map is a plain scale, for example 3 ×
        // 0.3 = 0.9.
        EXPECT_FLOAT_EQ (VPSOsc::phaseMap (p, 3.0f, 1.0f), 3.0f * p);
        EXPECT_NEAR (VPSOsc::shapedCosine (p, 0.0f, 1.0f, false), 1.0f, 1e-4f);
    }

    // An integer v gives the anti-aliased path nothing to crossfade.
    for (float p : { 0.0f, 0.1f, 0.5f, 0.77f })
        for (float d : { 1e-7f, 0.3f, 1.0f })
            EXPECT_EQ (VPSOsc::shapedCosine (p, 2.0f, d, true), VPSOsc::shapedCosine (p, 2.0f, d, false))
                << p << " " << d;

    // A fractional v crossfades between its neighbours.
    EXPECT_NEAR (VPSOsc::shapedCosine (0.3f, 1.25f, 0.6f, true),
                 0.25f * VPSOsc::shapedCosine (0.3f, 2.0f, 0.6f, false)
                     + 0.75f * VPSOsc::shapedCosine (0.3f, 1.0f, 0.6f, false),
                 1e-6f);
}

TEST (VPSOscTest, ConstantShapeGivesDcThatOnlyTheAntiAliasingPathBlocks)
{
    for (bool antiAliased : { false, true })
    {
        VPSOsc osc;
        preparePureCosine (osc, antiAliased);
        osc.parameterChanged (VPS_V_VAL, 0.0f);
        const auto signal = renderLeft (osc, 48000);

        // v = 0 makes every sub-voice a constant 1, so the output is the mixed level (0.99785 + 6
        // × 0.044372) / 7 throughout.
        const float level = (0.99785f + 6.0f * 0.044372f) / 7.0f;
        // Even with anti-aliasing the first sample passes at full level. The high-pass starts from
        // zero history, so y0 = x0.
        EXPECT_NEAR (signal.front(), level, 1e-4f);
        if (antiAliased)
            EXPECT_LT (std::abs (signal.back()), 1e-4f); // 5 Hz high-pass over one second
        else
            EXPECT_EQ (signal.back(), signal.front());
    }
}

TEST (VPSOscTest, ExtremeShapesStayFinite)
{
    struct Case
    {
        float d, v, modD, modV;
    };
    // Cases push d and v to their extremes with full modulation depth. The modulator's LFO setting
    // is 0 before prepare. Every output must stay finite and below 4 in magnitude.
    const Case cases[] = { { 0.0f, 10.0f, 1.0f, 1.0f }, { 1.0f, 10.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 1.0f } };

    for (const auto& c : cases)
    {
        VPSOsc osc;
        osc.getModulator().parameterChanged (LISSAJOU_LFO, 0.0f);
        preparePureCosine (osc, true);
        osc.parameterChanged (VPS_D_VAL, c.d);
        osc.parameterChanged (VPS_V_VAL, c.v);
        osc.parameterChanged (VPS_MOD_D, c.modD);
        osc.parameterChanged (VPS_MOD_V, c.modV);
        for (float value : renderLeft (osc, 4096))
            ASSERT_TRUE (std::isfinite (value) && std::abs (value) < 4.0f) << value;
    }
}

TEST (VPSOscTest, BypassedBlockWritesZerosAndAdvancesWithoutSubModeRatios)
{
    VPSOsc osc;
    osc.parameterChanged (VPS_SUB_MODE, 8.0f);
    preparePureCosine (osc, true);
    const float modulatorPhaseBefore = osc.getModulator().getPhaseX();

    // The block is pre-filled with 7.0 so the zeros the bypass writes are visible.
    StereoBlock block (100, 7.0f);
    block.render (osc, true);

    for (int i = 0; i < block.size(); ++i)
        ASSERT_TRUE (block.left()[i] == 0.0f && block.right()[i] == 0.0f) << i;

    // Worked value: 100 × 1171.875 / 48000 = 2.44140625, so each phase ends at 0.44140625. Mode
    // 8's quarter ratios must not apply while bypassed.
    const float expected = 100.0f * binAlignedFrequency / (float) sampleRate;
    for (float phase : osc.getPhases())
        EXPECT_NEAR (phase, expected - std::trunc (expected), 1e-4f);
    // The modulator keeps running through a bypassed block.
    EXPECT_NE (osc.getModulator().getPhaseX(), modulatorPhaseBefore);
}

// A silent voice lets its oscillator skip writing the block; it must land exactly where a bypassed
// block leaves it, smoothers moving or not.
TEST (VPSOscTest, UnheardBlocksAdvanceAsBypassedOnesAndLeaveTheBlockAlone)
{
    VPSOsc bypassed;
    VPSOsc unheard;
    for (auto* osc : { &bypassed, &unheard })
    {
        osc->parameterChanged (VPS_SUB_MODE, 8.0f);
        preparePureCosine (*osc, true);
        // Changing D after prepare leaves a ramp in progress, so both paths must also advance the
        // smoother identically.
        osc->parameterChanged (VPS_D_VAL, 0.3f);
    }

    for (int b = 0; b < 3; ++b)
    {
        StereoBlock block (100, 7.0f);
        block.render (bypassed, true);

        StereoBlock untouched (100, 7.0f);
        juce::dsp::AudioBlock<float> untouchedAudio (untouched.buffer);
        juce::dsp::ProcessContextReplacing<float> untouchedContext (untouchedAudio);
        untouchedContext.isBypassed = true;
        // advanceUnheard is called with a bypassed context on its own block and must leave that
        // block's contents untouched.
        unheard.advanceUnheard (untouchedContext);
        ASSERT_EQ (untouched.left()[0], 7.0f);
    }

    EXPECT_EQ (bypassed.getPhases(), unheard.getPhases());
    EXPECT_EQ (bypassed.getModulator().getPhaseX(), unheard.getModulator().getPhaseX());
    // Identical output after three such blocks shows that every piece of state matched, not only
    // the phases and the modulator.
    EXPECT_EQ (renderLeft (bypassed, 512), renderLeft (unheard, 512));
}

TEST (VPSOscTest, RetriggerModesAtNoteOn)
{
    const std::array<float, 7> running { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f };

    {
        VPSOsc osc;
        osc.setPhases (running);
        osc.parameterChanged (VPS_RETRIG_MODE, VPSOsc::retriggerNone);
        osc.noteOn (60, 1.0f, 0.0f);
        EXPECT_EQ (osc.getPhases(), running);
    }
    {
        VPSOsc osc;
        osc.setPhases (running);
        osc.parameterChanged (VPS_RETRIG_MODE, VPSOsc::retriggerReset);
        osc.noteOn (60, 1.0f, 0.0f);
        // retriggerReset sets all seven phases to exactly zero.
        EXPECT_EQ (osc.getPhases(), (std::array<float, 7> {}));
    }
    {
        VPSOsc osc;
        osc.setPhases (running);
        osc.setRandomSeed (99);
        juce::Random reference (99);
        // The random mode draws one nextFloat per sub-voice from the seeded generator, in order.
        osc.noteOn (60, 1.0f, 0.0f); // "Rand" is the default
        for (float phase : osc.getPhases())
            EXPECT_EQ (phase, reference.nextFloat());
    }
    {
        VPSOsc osc;
        // With LISSAJOU_RETRIG on, a note-on also returns both modulator phases to zero.
        osc.getModulator().parameterChanged (LISSAJOU_RETRIG, 1.0f);
        osc.prepare (osctest::specAt (sampleRate));
        StereoBlock block (100);
        block.render (osc);
        ASSERT_NE (osc.getModulator().getPhaseX(), 0.0f);
        osc.noteOn (60, 1.0f, 0.0f);
        EXPECT_EQ (osc.getModulator().getPhaseX(), 0.0f);
        EXPECT_EQ (osc.getModulator().getPhaseY(), 0.0f);
    }
}

TEST (VPSOscTest, HostChangesRampOverThreeMilliseconds)
{
    struct Case
    {
        double rate;
        int rampLength;
    };
    // 3 ms of samples: 44100 × 0.003 = 132.3 gives 132, then 144 at 48 kHz and 288 at 96 kHz.
    const Case cases[] = { { 44100.0, 132 }, { 48000.0, 144 }, { 96000.0, 288 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (linearRampLength (c.rate), c.rampLength);

        VPSOsc osc;
        osc.prepare (osctest::specAt (c.rate));
        osc.parameterChanged (VPS_SPREAD, 1.0f);

        StereoBlock almost (c.rampLength - 1);
        // Rendering bypassed still moves the ramp, so the spread is still short of its target one
        // sample before the end.
        almost.render (osc, true);
        EXPECT_LT (osc.getSpreadValue(), 1.0f) << c.rate;

        StereoBlock last (1);
        last.render (osc, true);
        // The final ramp sample must land exactly on the target, not merely near it.
        EXPECT_EQ (osc.getSpreadValue(), 1.0f) << c.rate;
    }
}

TEST (VPSOscTest, ModulatedParametersAreReadPerSample)
{
    const juce::StringArray ids { VPS_FREQ,  VPS_SPREAD, VPS_SPREAD_INTENSITY, VPS_SIZE, VPS_D_VAL, VPS_V_VAL,
                                  VPS_MOD_D, VPS_MOD_V,  VPS_SUB_MODE };
    osctest::ScriptedModulationContext context (ids);
    juce::StringArray seen;
    std::vector<int> vSamples;
    context.script = [&] (const juce::String& id, float base, int sample)
    {
        seen.addIfNotAlreadyThere (id);
        if (id == VPS_V_VAL)
            vSamples.push_back (sample);
        return id == VPS_SUB_MODE ? 3.0f : base;
    };

    VPSOsc osc;
    osctest::attach (osc, context);
    osc.prepare (osctest::specAt (sampleRate));
    vSamples.reserve (64);
    StereoBlock block (64);
    block.render (osc);

    EXPECT_EQ (seen.size(), ids.size());
    ASSERT_EQ (vSamples.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (vSamples[(size_t) i], i);
    // The SUB_MODE modulated to 3 must reach the ratios the next block uses.
    EXPECT_EQ (osc.getRatios(), VPSOsc::subModeRatios (3));
}

TEST (VPSOscTest, FocusDrivesTheModulatorDisplayAndActivationClearsTheRing)
{
    CircularBuffer<OscillatorFrame> frames (16);
    for (int i = 0; i < 16; ++i)
        frames.push ({ 1.0f, 1.0f, 1.0f, 1.0f });

    VPSOsc osc;
    osc.getModulator().setDisplayRing (&frames);

    // setActive clears the display ring only while the oscillator has focus.
    osc.setActive(); // without focus the ring is left alone
    EXPECT_EQ (frames.getValueAt (3).x, 1.0f);

    osc.setFocus (true);
    EXPECT_TRUE (osc.hasFocus());
    EXPECT_TRUE (osc.getModulator().isDisplayEnabled());
    osc.setActive();
    // With focus, activation zeroes every frame and rewinds the write index.
    EXPECT_EQ (frames.getWriteIndex(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (frames.getValueAt (i).x, 0.0f) << i;

    osc.setFocus (false);
    // Losing focus turns the modulator's display off again.
    EXPECT_FALSE (osc.getModulator().isDisplayEnabled());
}

// The rendered mix against the scalar kernels sample by sample, with a fractional v (so the
// anti-aliasing path crossfades), a bent phase map, detuned sub-voices and unequal stereo gains.
TEST (VPSOscTest, RenderedMixFollowsTheScalarKernels)
{
    constexpr float d = 0.3f, v = 2.7f, spread = 0.5f, frequency = 440.0f;

    for (bool antiAliased : { false, true })
    {
        VPSOsc osc;
        osc.parameterChanged (VPS_D_VAL, d);
        osc.parameterChanged (VPS_V_VAL, v);
        osc.parameterChanged (VPS_FREQ, frequency);
        osc.parameterChanged (VPS_SPREAD, spread);
        osc.parameterChanged (VPS_SPREAD_INTENSITY, 0.3f);
        osc.parameterChanged (VPS_SIZE, 0.4f);
        osc.parameterChanged (VPS_AA, antiAliased ? 1.0f : 0.0f);
        osc.parameterChanged (VPS_RETRIG_MODE, VPSOsc::retriggerReset);
        osc.prepare (osctest::specAt (sampleRate));
        osc.SetFreq (69, 0.0f);
        osc.noteOn (69, 1.0f, 0.0f);

        // The reference model below rebuilds the mix from the kernels: per-voice detuned
        // increments, wrapping with trunc, shapedCosine, the stereo gains, and a division by 7.
        const auto gains = VPSOsc::mixGains (0.3f, 0.4f);
        const auto p = VPSOsc::spreadPolynomial (spread);
        // The pole sits 2π·5 / 48000 below 1, a one-pole high-pass near 5 Hz that the
        // anti-aliasing path applies per channel.
        const auto r = 1.0f - 31.415928f / (float) sampleRate;
        std::array<float, 7> phases {};
        float previousIn[2] {}, previousOut[2] {};

        StereoBlock block (512);
        // Three 512-sample blocks make the phases and filter history carry across block
        // boundaries.
        for (int pass = 0; pass < 3; ++pass)
        {
            block.render (osc);
            for (int i = 0; i < block.size(); ++i)
            {
                float sums[2] {};
                for (size_t k = 0; k < 7; ++k)
                {
                    const auto increment = frequency * (1.0f + VPSOsc::detuneTable[k] * p) / (float) sampleRate;
                    phases[k] += increment;
                    phases[k] -= std::trunc (phases[k]);
                    const auto out = VPSOsc::shapedCosine (phases[k], v, d, antiAliased);
                    sums[0] += out * gains.left[k];
                    sums[1] += out * gains.right[k];
                }

                for (int c = 0; c < 2; ++c)
                {
                    auto expected = sums[c] / 7.0f;
                    if (antiAliased)
                    {
                        // The difference equation y = x - x_prev + r·y_prev, with its history kept
                        // separately for each channel.
                        const auto filtered = expected - previousIn[c] + r * previousOut[c];
                        previousIn[c] = expected;
                        previousOut[c] = expected = filtered;
                    }
                    const auto* rendered = c == 0 ? block.left() : block.right();
                    ASSERT_NEAR (rendered[i], expected, 1e-4f) << "anti-aliasing " << antiAliased << " sample " << i;
                }
            }
        }
    }
}

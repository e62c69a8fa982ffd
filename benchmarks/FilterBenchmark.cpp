/*
 * Measures five voice stages one at a time. Each benchmark sets up a filter, or the amplifier with
 * its drive stage, and fixes a few parameters. It prepares the stage at the rate given as the
 * benchmark's argument, then processes the same stereo noise block over and over. The four filters
 * share runFilter, which starts a note, refills the working buffer from the noise on each
 * iteration and passes the core share to reportCorePercent. The amplifier runs its own loop with
 * the same block and the same report.
 */
#include "dsp/PolyvoksFilter.h"
#include "dsp/VCA.h"
#include "dsp/VoiceGain.h"
#include "dsp/WestCoastFilter.h"
#include "dsp/XpanderFilter.h"
#include "dsp/ladder.h"
#include "parameters/ParameterConstants.h"
#include "services/XpanderFilterBankLoader.h"

#include "BenchmarkReport.h"

#include <memory>

// Cost of one voice's filter on stereo audio, reported as the share of one core that one second of
// audio takes at the benchmark's rate (second argument: 48000 or 96000), in 256-sample blocks.
namespace
{
constexpr int blockSize = 256;

const XpanderFilterBank& builtInBank()
{
    // Built once on first use by the lambda and shared by every Xpander run, so loading the modes
    // happens before any timed loop.
    static const XpanderFilterBank bank = []
    {
        XpanderFilterBank b;
        b.modes = XpanderFilterBankLoader::builtInModes();
        return b;
    }();
    return bank;
}

juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // A fixed seed gives every benchmark and every run the same input, spread evenly between -0.8
    // and 0.8.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
    return buffer;
}

template <typename Filter>
void runFilter (benchmark::State& state, Filter& filter)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    filter.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
    filter.noteOn (60, 1.0f, 0.0f);

    const auto source = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        // Processing replaces the buffer's contents, so without this copy each pass would filter
        // the previous pass's output instead of the same noise.
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::ProcessContextReplacing<float> context (block);
        filter.process (context);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // At 256 samples and 48000 Hz one iteration stands for about 5.33 ms of audio, so an iteration
    // taking 0.053 ms reports 1 %.
    reportCorePercent (state, blockSize, sampleRate);
}

void BM_LadderFilter (benchmark::State& state)
{
    Ladder filter;
    filter.parameterChanged (LADDER_FREQ, 2000.0f);
    filter.parameterChanged (LADDER_RES, 0.7f);
    filter.parameterChanged (CONTOUR_AMOUNT, 0.3f);
    runFilter (state, filter);
}

void BM_XpanderFilter (benchmark::State& state)
{
    XpanderFilter filter (&builtInBank());
    filter.parameterChanged (XPANDER_FREQ, 2000.0f);
    filter.parameterChanged (XPANDER_RES, 0.7f);
    filter.parameterChanged (XPANDER_FREQ_L_OFFSET, 0.5f);
    runFilter (state, filter);
}

void BM_WestCoastFilter (benchmark::State& state)
{
    WestCoastFilter filter;
    filter.parameterChanged (WESTCOAST_DRIVE, 4.0f);
    filter.parameterChanged (WESTCOAST_SYMMETRY, 0.2f);
    runFilter (state, filter);
}

void BM_PolyvoksFilter (benchmark::State& state)
{
    PolyvoksFilter filter;
    filter.setChannelOffsets (-0.05f, 0.07f);
    filter.parameterChanged (POLYVOKS_RES, 0.7f);
    filter.parameterChanged (POLYVOKS_CHAOS, 0.8f);
    runFilter (state, filter);
}

// The amplifier's gains plus the drive and balance stage, as a voice applies them.
void BM_AmplifierAndDrive (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    VEKVCA vca;
    VoiceGain gain;
    vca.parameterChanged (ADSR_AMOUNT, 1.0f);
    vca.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
    gain.prepare (sampleRate);
    vca.startNote (1.0f);

    juce::ScopedNoDenormals noDenormals;
    const auto source = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        // The gains for the whole block are computed once and the same curve is multiplied into
        // both channels, before the drive and balance stage works on the pair.
        vca.computeGains (blockSize);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::multiply (
                buffer.getWritePointer (c), vca.gains.getRawDataPointer(), blockSize);
        gain.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportCorePercent (state, blockSize, sampleRate);
}
} // namespace

BENCHMARK (BM_LadderFilter)->Arg (48000)->Arg (96000);
BENCHMARK (BM_XpanderFilter)->Arg (48000)->Arg (96000);
BENCHMARK (BM_WestCoastFilter)->Arg (48000)->Arg (96000);
BENCHMARK (BM_PolyvoksFilter)->Arg (48000)->Arg (96000);
BENCHMARK (BM_AmplifierAndDrive)->Arg (48000)->Arg (96000);

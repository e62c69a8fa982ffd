/*
 * Times each oscillator on its own through renderBlocks. That function prepares the oscillator at
 * 48 kHz and starts note 57. On every iteration it renders into the same 256-sample stereo buffer,
 * then passes the core share to reportCorePercent. The benchmarks differ only in the parameters
 * set beforehand, in the display targets attached, or in a bypassed context.
 */
#include "dsp/NoiseOsc.h"
#include "dsp/VEKsc.h"
#include "dsp/VPSOsc.h"
#include "feed/CircularBuffer.h"
#include "parameters/ParameterConstants.h"

#include "BenchmarkReport.h"

// Render cost of each oscillator on its own, reported as the share of one core that one second of
// audio at 48 kHz takes, rendered in 256-sample blocks.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

template <typename Osc>
void renderBlocks (benchmark::State& state, Osc& osc, bool bypassed = false)
{
    osc.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
    osc.SetFreq (57, 0.3f);
    osc.noteOn (57, 0.8f, 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    // The bypassed variant still calls process, so it measures what the oscillator does when the
    // context is marked bypassed.
    context.isBypassed = bypassed;

    for (auto _ : state)
    {
        osc.process (context);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // Together with DoNotOptimize this keeps the compiler from dropping the buffer writes as
        // unused.
        benchmark::ClobberMemory();
    }

    reportCorePercent (state, blockSize, sampleRate);
}

void BM_VEKsc (benchmark::State& state)
{
    VEKsc osc;
    osc.parameterChanged (VEKSC_DOWNSAMPLE, 0.8f);
    osc.parameterChanged (VEKSC_BITDEPTH, 12.5f);
    renderBlocks (state, osc);
}

void BM_VEKscWithDisplay (benchmark::State& state)
{
    // The oscillator keeps pointers to these two display targets, so they are declared before it
    // and outlive it.
    CircularBuffer<OscillatorFrame> frames (4096);
    std::atomic<float> level { 0.0f };
    VEKsc osc;
    osc.setDisplayTargets (&frames, &level);
    osc.setFocus (true);
    renderBlocks (state, osc);
}

void BM_VPSOscAntiAliased (benchmark::State& state)
{
    VPSOsc osc;
    osc.parameterChanged (VPS_SPREAD, 0.6f);
    osc.parameterChanged (VPS_V_VAL, 2.7f);
    osc.parameterChanged (VPS_MOD_V, 0.3f);
    osc.getModulator().parameterChanged (LISSAJOU_LFO, 0.0f);
    renderBlocks (state, osc);
}

void BM_VPSOscPlain (benchmark::State& state)
{
    VPSOsc osc;
    osc.parameterChanged (VPS_AA, 0.0f);
    osc.parameterChanged (VPS_SPREAD, 0.6f);
    osc.parameterChanged (VPS_V_VAL, 2.7f);
    renderBlocks (state, osc);
}

void BM_VPSOscBypassed (benchmark::State& state)
{
    VPSOsc osc;
    renderBlocks (state, osc, true);
}

void BM_NoiseOsc (benchmark::State& state)
{
    NoiseOsc osc;
    renderBlocks (state, osc);
}
} // namespace

BENCHMARK (BM_VEKsc);
BENCHMARK (BM_VEKscWithDisplay);
BENCHMARK (BM_VPSOscAntiAliased);
BENCHMARK (BM_VPSOscPlain);
BENCHMARK (BM_VPSOscBypassed);
BENCHMARK (BM_NoiseOsc);

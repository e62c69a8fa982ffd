#include "processor/PluginProcessor.h"

#include "BenchmarkReport.h"

// Render cost through the whole processor, reported as the share of one core that one second
// of audio takes at 48 kHz with 256-sample blocks.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void BM_ProcessorIdle (benchmark::State& state)
{
    VEKAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportCorePercent (state, blockSize, sampleRate);
}
} // namespace

BENCHMARK (BM_ProcessorIdle);

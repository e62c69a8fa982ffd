#include "modulation/ModulatableModule.h"
#include "modulation/ModulationContext.h"

#include "BenchmarkReport.h"

// Reading a modulated parameter per sample is the hottest call of the synthesiser. A voice context with
// 20 targets, of which 10 are fed by one connection each, read at every sample through the module base.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numTargets = 20;
constexpr int numConnections = 10;

class RampSource : public ModulationSource
{
public:
    RampSource (const juce::String& modulatorId, int outputs)
        : ModulationSource (modulatorId, outputs)
    {
    }

    using ModulationSource::processOneSample;

    void processOneSample (float* outputs, int) override
    {
        phase = phase >= 1.0f ? 0.0f : phase + 0.01f;
        for (int k = 0; k < numOutputs; ++k)
            outputs[k] = phase;
    }

private:
    float phase = 0.0f;
};

class ReadingModule : public ModulatableModule
{
public:
    void setupModulation() override
    {
        for (int t = 0; t < numTargets; ++t)
            cacheParameterIndex ("PARAM_" + juce::String (t), indices[(size_t) t]);
    }

    std::array<int, numTargets> indices {};
};

struct BenchVoice
{
    // Even targets are linear, odd ones skewed; the connections feed either the ten linear targets or
    // targets 0..9 (five of each kind), since a skewed target costs a power and a logarithm per read.
    explicit BenchVoice (bool mixedTargets)
    {
        auto& matrix = *context.getMatrix();
        for (int t = 0; t < numTargets; ++t)
            matrix.registerTarget ("PARAM_" + juce::String (t) + "@0",
                                   t % 2 == 0 ? juce::NormalisableRange<float> (0.0f, 1.0f)
                                              : juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.3f));

        module.modulationContext = &context;
        module.moduleName = "voice_0";
        module.setupModulation();

        const std::initializer_list<std::pair<const char*, int>> modulators {
            { "MPE", 7 }, { "MLFO1", 2 }, { "MLFO2", 2 }, { "PIM2", 4 }, { "DSLOPE1", 4 }
        };
        for (const auto& [base, outputs] : modulators)
            context.addModulator (std::make_unique<RampSource> (juce::String (base) + "@0", outputs));

        for (int c = 0; c < numConnections; ++c)
            matrix.addConnection (numTargets + c, module.indices[(size_t) (mixedTargets ? c : 2 * c)], 0.3f, 0.0f);
        matrix.handleAsyncUpdates();

        context.prepare (blockSize, sampleRate);
        context.processLocalModulatorsOnly (blockSize, sampleRate);
    }

    float readBlock() const
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            for (int t = 0; t < numTargets; ++t)
                sum += module.getModulatedParameter (module.indices[(size_t) t], 0.5f + 0.01f * (float) t, i);
        return sum;
    }

    VoiceModulationContext context { "voice_0", 0 };
    ReadingModule module;
};

void BM_ModulatedParameterRead (benchmark::State& state)
{
    BenchVoice voice (state.range (0) != 0);

    for (auto _ : state)
        benchmark::DoNotOptimize (voice.readBlock());

    // The inverted rate of (reads / 1e9) per iteration gives nanoseconds per read.
    state.counters["ns_per_read"] =
        benchmark::Counter (double (blockSize * numTargets) / 1e9,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VoiceContextBlockWithReads (benchmark::State& state)
{
    BenchVoice voice (true);

    for (auto _ : state)
    {
        voice.context.processLocalModulatorsOnly (blockSize, sampleRate);
        benchmark::DoNotOptimize (voice.readBlock());
    }

    reportCorePercent (state, blockSize, sampleRate);
}
} // namespace

BENCHMARK (BM_ModulatedParameterRead)->ArgName ("mixedTargets")->Arg (0)->Arg (1);
BENCHMARK (BM_VoiceContextBlockWithReads);

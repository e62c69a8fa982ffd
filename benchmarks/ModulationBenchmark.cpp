#include "modulation/ModulatableModule.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulationMatrix.h"
#include "modulation/ModulationSystem.h"
#include "processor/PluginProcessor.h"
#include "services/VEKSingleton.h"

#include "BenchmarkReport.h"

#include <memory>
#include <vector>

// Reading a modulated parameter per sample is the hottest call of the synthesiser. A voice context with
// 20 targets, of which 10 are fed by one connection each, read at every sample through the module base.
// Then the modulation step of one real voice: its five modulators and its connections, once per block.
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
        : mixed (mixedTargets)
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

    // Every target, or only the ten fed by a connection, or only the ten without one.
    enum class Reads
    {
        all,
        connected,
        unconnected
    };

    bool isConnected (int t) const { return mixed ? t < numConnections : t % 2 == 0; }

    float readBlock (Reads reads = Reads::all) const
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            for (int t = 0; t < numTargets; ++t)
                if (reads == Reads::all || (reads == Reads::connected) == isConnected (t))
                    sum += module.getModulatedParameter (module.indices[(size_t) t], 0.5f + 0.01f * (float) t, i);
        return sum;
    }

    bool mixed;
    VoiceModulationContext context { "voice_0", 0 };
    ReadingModule module;
};

// Reads of the targets with a connection (linear ones, or half linear and half skewed) and of the
// targets without one.
void BM_ModulatedParameterRead (benchmark::State& state)
{
    const bool connected = state.range (0) != 0;
    BenchVoice voice (state.range (1) != 0);
    const auto reads = connected ? BenchVoice::Reads::connected : BenchVoice::Reads::unconnected;

    for (auto _ : state)
        benchmark::DoNotOptimize (voice.readBlock (reads));

    // The inverted rate of (reads / 1e9) per iteration gives nanoseconds per read.
    const auto readsPerBlock = blockSize * (connected ? numConnections : numTargets - numConnections);
    state.counters["ns_per_read"] = benchmark::Counter (
        double (readsPerBlock) / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

// One voice of the real processor playing a note: the modulation step of its context (the MPE
// modulator, both LFOs, the noise field and the dual slope) with eight connections to the voice's
// parameters, run once per block at the internal rate.
class RealVoiceModulation
{
public:
    static constexpr int typicalConnections = 8;

    explicit RealVoiceModulation (int oversamplingExponent)
    {
        VEKSingleton::get()->config.generalOversamplingFactor.store (oversamplingExponent);
        processor = std::make_unique<VEKAudioProcessor>();
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        factor = processor->overSamplingExponent >= 1 ? (int) processor->overSamplingFactor : 1;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        processor->processBlock (buffer, midi);

        context = contextOfSoundingVoice();
        if (context != nullptr)
            connect (*context->getMatrix());
    }

    void step() { context->processLocalModulatorsOnly (internalBlock(), sampleRate * factor); }
    int internalBlock() const noexcept { return blockSize * factor; }
    bool isReady() const noexcept { return context != nullptr; }
    int connections = 0;

private:
    VoiceModulationContext* contextOfSoundingVoice() const
    {
        for (int v = 0; v < processor->synth.getNumVoices(); ++v)
            if (auto* voice = processor->synth.getVoice (v); voice != nullptr && voice->isActive())
                return processor->modulationSystem->getVoiceContext (v);
        return nullptr;
    }

    // Tops the voice's connections up to the typical count, from every modulator output in turn to
    // the voice's parameters in table order.
    void connect (ModulationMatrix& matrix)
    {
        const int voiceTargets = (int) processor->getModulatableParameters().size();
        const int numSources = matrix.getNumIndices() - voiceTargets;

        for (int target = 0; target < voiceTargets && (int) matrix.getConnections().size() < typicalConnections;
             ++target)
        {
            matrix.addConnection (voiceTargets + target % numSources, target, 0.3f, 0.0f);
            matrix.handleAsyncUpdates();
            step(); // adopts the new routing outside the measurement
        }
        connections = (int) matrix.getConnections().size();
    }

    std::unique_ptr<VEKAudioProcessor> processor;
    VoiceModulationContext* context = nullptr;
    int factor = 1;
};

void BM_VoiceModulationStep (benchmark::State& state)
{
    RealVoiceModulation voice ((int) state.range (0));
    if (!voice.isReady())
    {
        state.SkipWithError ("no voice sounding");
        return;
    }
    state.SetLabel (std::to_string (voice.connections) + " connections");

    for (auto _ : state)
        voice.step();

    // Nanoseconds per internal sample, and the share of a core for one second at the host rate.
    state.counters["ns_per_sample"] =
        benchmark::Counter (double (voice.internalBlock()) / 1e9,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reportCorePercent (state, blockSize, sampleRate);
}
} // namespace

BENCHMARK (BM_ModulatedParameterRead)
    ->ArgNames ({ "connected", "mixedTargets" })
    ->Args ({ 1, 0 })
    ->Args ({ 1, 1 })
    ->Args ({ 0, 1 });
BENCHMARK (BM_VoiceContextBlockWithReads);
BENCHMARK (BM_VoiceModulationStep)->ArgName ("oversampling")->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

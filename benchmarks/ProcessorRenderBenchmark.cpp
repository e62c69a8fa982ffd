#include "BenchmarkReport.h"
#include "parameters/ModuleTypes.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"
#include "services/VEKSingleton.h"

#include <memory>

// Render cost through the whole processor, as the host drives it: the share of one core that one
// second of audio takes at 48 kHz with 256-sample blocks.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int heldNotes[] = { 48, 52, 55, 59, 60, 64, 67, 71 };

// The oversampling exponent is read from the settings when a processor is built.
std::unique_ptr<VEKAudioProcessor> makeProcessor (int oversamplingExponent)
{
    VEKSingleton::get()->config.generalOversamplingFactor.store (oversamplingExponent);
    auto processor = std::make_unique<VEKAudioProcessor>();
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void setChoice (VEKAudioProcessor& processor, const juce::String& id, int index)
{
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (id)))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

template <typename SetType>
void setTypeOfEveryVoice (VEKAudioProcessor& processor, SetType&& setType)
{
    for (int v = 0; v < processor.synth.getNumVoices(); ++v)
        setType (*processor.synth.getVoice (v));
}

void render (benchmark::State& state, VEKAudioProcessor& processor, bool holdNotes)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    if (holdNotes)
        for (const auto note : heldNotes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

    // Let the notes reach their sustain before measuring.
    for (int i = 0; i < 200; ++i)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportCorePercent (state, blockSize, sampleRate);
}

void BM_FactorySoundEightVoices (benchmark::State& state)
{
    const auto processor = makeProcessor ((int) state.range (0));
    state.SetLabel ("oversampling x" + std::to_string (1 << state.range (0)));
    render (state, *processor, true);
}

// Every oscillator with every filter type at 2x. The type parameters offer the first two
// oscillators and the first three filters; the voices still play the noise oscillator and the
// Polyvoks filter when told their type numbers, which is how their rows reach them.
void BM_OscillatorWithFilter (benchmark::State& state)
{
    const auto processor = makeProcessor (1);
    const auto oscType = (int) state.range (0);
    const auto filterType = (int) state.range (1);

    if (oscType == OscTypeNoise)
        setTypeOfEveryVoice (*processor, [] (VEKVoice& voice) { voice.setOscType (OscTypeNoise); });
    else
        setChoice (*processor, OSC_TYPE, oscType);

    if (filterType == FilterTypePolyvoks)
        setTypeOfEveryVoice (*processor, [] (VEKVoice& voice) { voice.setFilterType (FilterTypePolyvoks); });
    else
        setChoice (*processor, FILTER_TYPE, filterType);

    state.SetLabel ((OSC_TYPE_CHOICES[oscType] + " + " + FILTER_TYPE_CHOICES[filterType]).toStdString());
    render (state, *processor, true);
}

// No note: every voice still runs its modulators, so this is the cost of a plug-in left open.
void BM_ProcessorIdle (benchmark::State& state)
{
    const auto processor = makeProcessor ((int) state.range (0));
    state.SetLabel ("oversampling x" + std::to_string (1 << state.range (0)));
    render (state, *processor, false);
}
} // namespace

BENCHMARK (BM_FactorySoundEightVoices)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OscillatorWithFilter)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessorIdle)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

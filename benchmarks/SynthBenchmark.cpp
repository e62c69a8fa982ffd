#include "dsp/SynthTestRig.h"

#include "BenchmarkReport.h"

// Render cost of the synthesiser with eight sounding voices at 48 kHz in 256-sample blocks, as the
// share of one core that one second of audio takes. The processor later multiplies this by the
// oversampling factor (the voices then run at 2x or 4x the rate).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void holdEightNotes (synthtest::SynthTestRig& rig)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 5 * i, (juce::uint8) 100), 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    rig.render (buffer, midi);
}

void renderBlocks (benchmark::State& state, synthtest::SynthTestRig& rig, int retriggerEveryBlocks = 0)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    int block = 0;

    for (auto _ : state)
    {
        if (retriggerEveryBlocks > 0 && ++block % retriggerEveryBlocks == 0)
        {
            // New notes every so often keep every voice gliding.
            juce::MidiBuffer midi;
            for (int i = 0; i < 8; ++i)
                midi.addEvent (
                    juce::MidiMessage::noteOn (1, 48 + 5 * i + (block / retriggerEveryBlocks) % 12, (juce::uint8) 100),
                    0);
            rig.render (buffer, midi);
        }
        else
        {
            rig.render (buffer, none);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportCorePercent (state, blockSize, sampleRate);
}

std::unique_ptr<synthtest::SynthTestRig> eightVoiceRig (float oscType, float filterType)
{
    auto rig = std::make_unique<synthtest::SynthTestRig>();
    rig->prepare (sampleRate, blockSize);
    rig->enableVoices (8);
    rig->set (OSC_TYPE, oscType);
    rig->set (FILTER_TYPE, filterType);
    rig->set (VCA_AMOUNT, 0.0f);
    rig->set (ADSR_AMOUNT, 1.0f);
    rig->set (ADSR_SUSTAIN, 1.0f);
    return rig;
}

void BM_Synth8VoicesVEKscLadder (benchmark::State& state)
{
    auto rig = eightVoiceRig (0.0f, 0.0f);
    holdEightNotes (*rig);
    renderBlocks (state, *rig);
}

void BM_Synth8VoicesVPSLadder (benchmark::State& state)
{
    auto rig = eightVoiceRig (1.0f, 0.0f);
    holdEightNotes (*rig);
    renderBlocks (state, *rig);
}

void BM_Synth8VoicesVEKscXpander (benchmark::State& state)
{
    auto rig = eightVoiceRig (0.0f, 1.0f);
    holdEightNotes (*rig);
    renderBlocks (state, *rig);
}

void BM_Synth8VoicesVEKscWestCoast (benchmark::State& state)
{
    auto rig = eightVoiceRig (0.0f, 2.0f);
    holdEightNotes (*rig);
    renderBlocks (state, *rig);
}

// Every voice gliding: the pitch is re-tuned on every sample.
void BM_Synth8VoicesGliding (benchmark::State& state)
{
    auto rig = eightVoiceRig (1.0f, 0.0f);
    rig->set (PORTAMENTO_TIME, 2.0f);
    holdEightNotes (*rig);
    renderBlocks (state, *rig, 50);
}

// Eight enabled voices without notes: only the modulators and the silent-voice path run.
void BM_Synth8VoicesSilent (benchmark::State& state)
{
    auto rig = eightVoiceRig (0.0f, 0.0f);
    renderBlocks (state, *rig);
}
} // namespace

BENCHMARK (BM_Synth8VoicesVEKscLadder)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Synth8VoicesVPSLadder)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Synth8VoicesVEKscXpander)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Synth8VoicesVEKscWestCoast)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Synth8VoicesGliding)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Synth8VoicesSilent)->Unit (benchmark::kMicrosecond);

#include "processor/PluginProcessor.h"

#include "services/VEKSingleton.h"

#include <cmath>

namespace
{
// Stage filters: (up transition, up stopband dB, down transition, down stopband dB). The first stage
// sits next to the host rate and needs the steepest filters; every further stage runs at a rate where
// the audible band is a smaller fraction of its Nyquist range, so it may be gentler.
constexpr float firstStage[] = { 0.05f, -90.0f, 0.06f, -75.0f };
constexpr float furtherStageWidths[] = { 0.1f, 0.12f };

// The default exponent and limit of a fresh settings file, for a process without shared services.
constexpr int defaultExponent = 2;
constexpr int defaultSampleRateLimit = 200000;

// Enough for thousands of MIDI events in one block, so that the copies made for the oversampled
// render never allocate on the audio thread.
constexpr int spanMidiReservedBytes = 64 * 1024;

// The synthesiser always renders a stereo pair; a narrower output gets it folded down.
constexpr int internalChannels = 2;

// +6 dBFS. The soft clip runs before the down-sampling filters, whose steep stages overshoot on
// clipped, bright material, and the main level can raise a clipped signal by up to 16 dB: with the
// soft clip on, nothing above this leaves the plug-in.
constexpr float softClipCeiling = 1.9953f;

// Set by the first block of any instance in the process, so the processing line is logged once.
std::atomic<bool> processingLogged { false };

struct OversamplingSettings
{
    int exponent = defaultExponent;
    int sampleRateLimit = defaultSampleRateLimit;
};

OversamplingSettings readOversamplingSettings()
{
    OversamplingSettings settings;
    if (const auto* services = VEKSingleton::getInstanceWithoutCreating())
    {
        settings.exponent = services->config.generalOversamplingFactor.load();
        settings.sampleRateLimit = services->config.generalOversamplingFactorSampleRateLimit.load();
    }
    return settings;
}

// 2^exponent as the integer factor; a negative exponent gives 0 like the integer conversion of 2^e.
// Exponents beyond any usable oversampling are capped so the shift cannot overflow.
int factorFor (int exponent) noexcept
{
    if (exponent < 0)
        return 0;
    return 1 << juce::jmin (exponent, 30);
}

// Copies the events of [start, start + length) of `source` into `target`, moved to start at 0 and
// their positions multiplied by `factor`.
void copySpanMidi (const juce::MidiBuffer& source, int start, int length, int factor, juce::MidiBuffer& target)
{
    target.clear();
    for (auto it = source.findNextSamplePosition (start); it != source.cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= start + length)
            break;
        target.addEvent (event.data, event.numBytes, (event.samplePosition - start) * factor);
    }
}
} // namespace

void VEKAudioProcessor::UpdateOverSamplingFactor()
{
    const auto settings = readOversamplingSettings();
    auto exponent = settings.exponent;
    auto factor = factorFor (exponent);

    if (exponent < 1)
    {
        overSamplingExponent = exponent;
        overSamplingFactor = (float) factor;
        return;
    }

    while (currentSampleRate * (float) factor > (float) settings.sampleRateLimit)
    {
        --exponent;
        factor = factorFor (exponent);

        if (exponent == 0)
        {
            overSamplingExponent = 0;
            overSamplingFactor = 1.0f;
            return;
        }
    }

    overSamplingExponent = exponent;
    overSamplingFactor = (float) factor;

    auto sampler = std::make_unique<AudioBufferOverSamplerSampler<float>>();
    using FilterType = AudioBufferOverSamplerSampler<float>::FilterType;
    sampler->addOversamplingStage (
        FilterType::polyphaseIIR, firstStage[0], firstStage[1], firstStage[2], firstStage[3]);

    for (int stage = 2; stage <= exponent; ++stage)
    {
        const auto gentler = 10.0f * (float) (stage - 1);
        sampler->addOversamplingStage (FilterType::polyphaseIIR,
                                       furtherStageWidths[0],
                                       firstStage[1] + gentler,
                                       furtherStageWidths[1],
                                       firstStage[3] + gentler);
    }

    overSampler = std::move (sampler);
}

int VEKAudioProcessor::largestFilterLatency() const
{
    int largest = 0;
    for (int index = 0; index < synth.getNumVoices(); ++index)
    {
        const juce::ScopedLock lock (synth.getVoicesLock());
        if (const auto* voice = synth.getVoice (index))
            if (const auto* filter = voice->getCurrentFilter())
                largest = juce::jmax (largest, filter->getLatency());
    }
    return largest;
}

void VEKAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    prepared.store (false);
    samplesPerBlock = juce::jmax (1, samplesPerBlock);

    if ((double) currentSampleRate != sampleRate)
    {
        currentSampleRate = (float) sampleRate;
        UpdateOverSamplingFactor();
    }

    auto internalRate = sampleRate;
    auto internalBlockSize = samplesPerBlock;
    double latency = 0.0;

    const bool oversampling = overSamplingExponent >= 1 && overSampler != nullptr;
    if (oversampling)
    {
        overSampler->reset();
        overSampler->initProcessing ((size_t) samplesPerBlock);
        latency = (double) overSampler->getLatencyInSamples();
        internalRate = sampleRate * overSamplingFactor;
        internalBlockSize = (int) (overSamplingFactor * (float) samplesPerBlock);
    }

    setLatencySamples ((int) std::nearbyint (latency + (double) largestFilterLatency()));

    const auto channels = juce::jmax (internalChannels, getTotalNumOutputChannels());
    synth.setCurrentPlaybackSampleRate (internalRate);
    synth.outStage.prepare (channels, internalRate);

    // Every source buffer and matrix is sized for the longest span rendered at the internal rate.
    if (modulationSystem != nullptr)
        modulationSystem->getGlobalContext()->prepare (internalBlockSize, internalRate);

    const juce::dsp::ProcessSpec spec { internalRate,
                                        (juce::uint32) internalBlockSize,
                                        (juce::uint32) juce::jmax (1, channels) };
    for (int index = 0; index < synth.getNumVoices(); ++index)
    {
        VEKVoice* voice = nullptr;
        {
            const juce::ScopedLock lock (synth.getVoicesLock());
            voice = synth.getVoice (index);
        }
        if (voice != nullptr)
            voice->prepare (spec);
    }

    spanMidi.ensureSize (spanMidiReservedBytes);
    foldedSpanMidi.ensureSize (spanMidiReservedBytes);
    stereoScratch.setSize (internalChannels, samplesPerBlock, false, false, true);
    preparedBlockSize.store (samplesPerBlock);
    prepared.store (true);
}

void VEKAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (!processingLogged.exchange (true) && threadSafeLogger != nullptr)
        threadSafeLogger->log ("VEKAudioProcessor::processBlock() called. Thread-safe logger is working.");

    juce::ScopedNoDenormals noDenormals;
    controllerValueReport.sendMarkedValues();
    buffer.clear();

    const auto numSamples = buffer.getNumSamples();
    if (tempoSyncManager != nullptr)
        tempoSyncManager->updateFromPlayHead (getPlayHead(), numSamples, (double) currentSampleRate);

    if (!prepared.load() || numSamples <= 0)
        return;

    if (buffer.getNumChannels() < internalChannels)
        renderFoldedToMono (buffer, midi);
    else
        renderInSpans (buffer, midi);

    if (synth.outStage.isSoftClipOn())
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clip (buffer.getWritePointer (channel),
                                               buffer.getReadPointer (channel),
                                               -softClipCeiling,
                                               softClipCeiling,
                                               numSamples);
}

void VEKAudioProcessor::renderInSpans (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    const auto maximum = preparedBlockSize.load();
    const auto factor = overSamplingExponent >= 1 ? (int) overSamplingFactor : 1;

    if (numSamples <= maximum && factor == 1)
    {
        renderSpan (buffer, midi, numSamples);
        return;
    }

    // A block longer than the host announced is rendered in spans of the prepared size, so no
    // buffer sized in prepareToPlay is ever overrun.
    for (int start = 0; start < numSamples; start += maximum)
    {
        const auto length = juce::jmin (maximum, numSamples - start);
        juce::AudioBuffer<float> span (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        copySpanMidi (midi, start, length, factor, spanMidi);
        renderSpan (span, spanMidi, length);
    }
}

// The voices, the output stage and the oversampler work on a stereo pair; a mono output receives the
// mean of the two channels.
void VEKAudioProcessor::renderFoldedToMono (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    const auto maximum = juce::jmin (preparedBlockSize.load(), stereoScratch.getNumSamples());
    if (maximum <= 0)
        return;

    for (int start = 0; start < numSamples; start += maximum)
    {
        const auto length = juce::jmin (maximum, numSamples - start);
        juce::AudioBuffer<float> stereo (stereoScratch.getArrayOfWritePointers(), internalChannels, 0, length);
        stereo.clear();
        copySpanMidi (midi, start, length, 1, foldedSpanMidi);
        renderInSpans (stereo, foldedSpanMidi);

        if (buffer.getNumChannels() > 0)
        {
            auto* mono = buffer.getWritePointer (0, start);
            juce::FloatVectorOperations::add (mono, stereo.getReadPointer (0), stereo.getReadPointer (1), length);
            juce::FloatVectorOperations::multiply (mono, 0.5f, length);
        }
    }
}

// `midi` holds positions at the internal rate, starting at 0.
void VEKAudioProcessor::renderSpan (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int numSamples)
{
    if (overSamplingExponent >= 1)
    {
        renderOversampled (output, midi, numSamples);
        return;
    }

    if (modulationSystem != nullptr)
        modulationSystem->getGlobalContext()->processLocalModulatorsOnly (numSamples, (double) currentSampleRate);

    synth.renderNextBlock (output, midi, 0, numSamples);
}

void VEKAudioProcessor::renderOversampled (juce::AudioBuffer<float>& output,
                                           const juce::MidiBuffer& midi,
                                           int numSamples)
{
    auto* top = overSampler != nullptr ? overSampler->getTopStageBuffer() : nullptr;
    if (top == nullptr)
        return;

    const auto factor = (int) overSamplingFactor;
    const auto internalSamples = numSamples * factor;

    for (int channel = 0; channel < top->getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (top->getWritePointer (channel),
                                            juce::jmin (internalSamples, top->getNumSamples()));

    if (modulationSystem != nullptr)
        modulationSystem->getGlobalContext()->processLocalModulatorsOnly (internalSamples,
                                                                          (double) currentSampleRate * factor);

    synth.renderNextBlock (*top, midi, 0, internalSamples);

    if (overSampler->isReady())
        overSampler->processSamplesDown (output);
}

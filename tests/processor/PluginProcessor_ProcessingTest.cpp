/*
 * Checks the processor's audio path after preparation: how the config and sample rate pick the
 * oversampling stages and the latency, how the modulation matrices are sized for the internal
 * block, the factory sound's silence, onset, pitch and release, sample-exact note timing inside
 * oversampled blocks, blocks of odd or broken sizes, an unprepared processor, play-head tracking,
 * allocation-free processing, mono output and the soft clip. Rendering, MIDI scheduling and
 * measurement come from the processortest and audioanalysis helpers. The oversampling settings sit
 * in the shared config, so tests change them only through ScopedOversamplingSettings.
 */
#include "dsp/AllocationProbe.h"
#include "parameters/ParameterConstants.h"
#include "processor/AudioAnalysis.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorTestSupport.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Level under which the release tail counts as ended.
constexpr float silence = 1.0e-5f;

// Sets the two oversampling settings for the life of the object and puts them back afterwards.
class ScopedOversamplingSettings
{
public:
    // Members are initialised in declaration order, and config is declared first, so both saved
    // values are read through an already bound reference.
    ScopedOversamplingSettings (int exponent, int limit)
        : config (VEKSingleton::get()->config)
        , previousExponent (config.generalOversamplingFactor.load())
        , previousLimit (config.generalOversamplingFactorSampleRateLimit.load())
    {
        config.generalOversamplingFactor = exponent;
        config.generalOversamplingFactorSampleRateLimit = limit;
    }

    // The destructor restores the settings even when an ASSERT ends the test early, since the
    // scope still unwinds.
    ~ScopedOversamplingSettings()
    {
        config.generalOversamplingFactor = previousExponent;
        config.generalOversamplingFactorSampleRateLimit = previousLimit;
    }

private:
    ConfigLoader& config;
    int previousExponent;
    int previousLimit;
};

// The oversampler the processor should have built: the first stage steep, each further one 10 dB gentler.
float expectedLatency (int stages)
{
    // A separate oversampler is built with the stage settings the processor is expected to use,
    // and its latency is read back. For example, stage 2 uses -80 and -65 dB, and stage 3 uses -70
    // and -60 dB.
    AudioBufferOverSamplerSampler<float> reference;
    using FilterType = AudioBufferOverSamplerSampler<float>::FilterType;
    for (int k = 1; k <= stages; ++k)
    {
        if (k == 1)
            reference.addOversamplingStage (FilterType::polyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
        else
            reference.addOversamplingStage (FilterType::polyphaseIIR,
                                            0.1f,
                                            -90.0f + 10.0f * (float) (k - 1),
                                            0.12f,
                                            -75.0f + 10.0f * (float) (k - 1));
    }
    // The latency may be fractional, so callers round it with nearbyint before comparing with the
    // integer the processor reports.
    return reference.getLatencyInSamples();
}

class FixedPlayHead final : public juce::AudioPlayHead
{
public:
    // Every call returns the same stored position, so each block sees the same tempo, transport
    // state and ppq.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};
} // namespace

TEST (PluginProcessorProcessing, ChoosesStagesFromSettingsAndRateAndReportsTheirLatency)
{
    struct Case
    {
        int exponentSetting;
        int limit;
        double rate;
        int expectedExponent;
    };

    // Every case keeps the largest exponent not above the setting for which rate times 2^exponent
    // stays within the limit. For example, 88200 × 4 = 352800 exceeds 200000 but 88200 × 2 =
    // 176400 does not, giving 1; 48000 × 2 = 96000 exceeds 50000, giving 0.
    const Case cases[] = {
        { 2, 200000, 44100.0, 2 }, { 2, 200000, 48000.0, 2 },  { 2, 200000, 88200.0, 1 },
        { 2, 200000, 96000.0, 1 }, { 2, 200000, 192000.0, 0 }, { 0, 200000, 44100.0, 0 },
        { 3, 200000, 22050.0, 3 }, { 1, 50000, 48000.0, 0 },   { 4, 8000000, 48000.0, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, setting " + juce::String (c.exponentSetting));
        const ScopedOversamplingSettings settings (c.exponentSetting, c.limit);
        VEKAudioProcessor processor;
        processortest::prepare (processor, c.rate, 256);

        EXPECT_EQ (processor.overSamplingExponent, c.expectedExponent);
        EXPECT_EQ (processor.overSamplingFactor, (float) (1 << c.expectedExponent));

        // Exponent 0 means no oversampler, so zero latency is expected.
        const auto latency = c.expectedExponent >= 1 ? expectedLatency (c.expectedExponent) : 0.0f;
        EXPECT_EQ (processor.getLatencySamples(), (int) std::nearbyint (latency));
        if (c.expectedExponent >= 1)
        {
            ASSERT_NE (processor.overSampler, nullptr);
            EXPECT_EQ ((int) processor.overSampler->getNumStages(), c.expectedExponent);
            EXPECT_GT (processor.getLatencySamples(), 0);
        }
    }
}

TEST (PluginProcessorProcessing, RateChangeRebuildsOversamplingAndPreparesModulationForTheInternalBlock)
{
    VEKAudioProcessor processor;
    // The matrices are prepared for the internal block: 300 × 4 = 1200 samples at 44100 × 4 =
    // 176400 Hz.
    processortest::prepare (processor, 44100.0, 300);
    EXPECT_EQ (processor.overSamplingExponent, 2);
    // The context pointer is taken once and reused after each new prepare, so the test expects the
    // same context to be prepared again rather than replaced.
    const auto* context = processor.modulationSystem->getVoiceContext (3);
    ASSERT_NE (context, nullptr);
    EXPECT_EQ (context->getMatrix()->getBlockSize(), 1200);
    EXPECT_EQ (context->getMatrix()->getSampleRate(), 176400.0);

    processortest::prepare (processor, 96000.0, 300);
    EXPECT_EQ (processor.overSamplingExponent, 1);
    EXPECT_EQ (context->getMatrix()->getBlockSize(), 600);
    EXPECT_EQ (context->getMatrix()->getSampleRate(), 192000.0);

    processortest::prepare (processor, 192000.0, 300);
    EXPECT_EQ (processor.overSamplingExponent, 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (context->getMatrix()->getBlockSize(), 300);
}

TEST (PluginProcessorProcessing, FactorySoundIsSilentWithoutNotesAndPlaysANoteAtItsPitch)
{
    struct Case
    {
        double rate;
        int block;
    };

    for (const auto& c : { Case { 44100.0, 512 }, Case { 96000.0, 64 }, Case { 192000.0, 1000 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.block));
        VEKAudioProcessor processor;
        processortest::prepare (processor, c.rate, c.block);

        // The extra 17 samples keep the note-on off a block boundary. At 44100 Hz the note starts
        // at 11042, ends at 46322, and rendering stops at 112472.
        const auto noteOn = (int) (0.25 * c.rate) + 17;
        const auto noteOff = noteOn + (int) (0.8 * c.rate);
        const auto total = noteOff + (int) (1.5 * c.rate);
        const auto audio =
            processortest::render (processor, c.block, total, processortest::singleNote (noteOn, noteOff));

        ASSERT_TRUE (audioanalysis::allFinite (audio));
        const auto onset = audioanalysis::firstSampleAbove (audio, 0.0f);
        EXPECT_GE (onset, noteOn) << "nothing may sound before the note";
        // The onset may trail the note by the reported latency plus up to 64 samples.
        EXPECT_LE (onset, noteOn + processor.getLatencySamples() + 64);
        EXPECT_GT (audioanalysis::peakBetween (audio, noteOn, noteOff), 0.05f);
        EXPECT_LT (audioanalysis::peakBetween (audio, noteOn, noteOff), 1.0f);

        // Pitch is measured over 0.1 s starting 0.3 s after the note-on, searched around 220 Hz,
        // and must land within 0.5 %, that is ±1.1 Hz.
        const auto pitch =
            audioanalysis::estimatePitch (audio, c.rate, 220.0, noteOn + (int) (0.3 * c.rate), (int) (0.1 * c.rate));
        EXPECT_NEAR (pitch.frequency, 220.0, 220.0 * 0.005);
        EXPECT_GT (pitch.correlation, 0.8);

        // From one second after the note-off until the end, the tail must stay below the silence
        // threshold.
        EXPECT_LT (audioanalysis::peakBetween (audio, noteOff + (int) (1.0 * c.rate), total), silence)
            << "the release tail must end";
    }
}

TEST (PluginProcessorProcessing, NoteOnLandsAtTheScaledPositionInsideAnOversampledBlock)
{
    // Two renders that differ only by where the note starts in the block must differ by that offset.
    const auto onsetFor = [] (int offset)
    {
        VEKAudioProcessor processor;
        processortest::prepare (processor, 48000.0, 512);
        // At 48 kHz the settings give 4× oversampling, so block positions are scaled to internal
        // ones.
        EXPECT_EQ (processor.overSamplingFactor, 4.0f);
        const auto audio = processortest::render (processor, 512, 4096, processortest::singleNote (offset, 4000));
        return audioanalysis::firstSampleAbove (audio, 0.0f);
    };

    // Both note-ons fall in the block starting at 1024, at offsets 0 and 100. A gap of exactly 100
    // output samples shows the offset is kept after scaling and is not rounded to a block or an
    // internal step.
    const auto early = onsetFor (1024);
    const auto late = onsetFor (1124);
    ASSERT_GT (early, 0);
    EXPECT_EQ (late - early, 100);
}

TEST (PluginProcessorProcessing, BlocksLongerThanPreparedAndShorterBlocksRenderSafely)
{
    VEKAudioProcessor processor;
    processortest::prepare (processor, 44100.0, 64);

    // A host breaking its promise: 1000-sample blocks after preparing for 64.
    const auto audio = processortest::render (processor, 1000, 20000, processortest::singleNote (100, 15000));
    ASSERT_TRUE (audioanalysis::allFinite (audio));
    EXPECT_GT (audioanalysis::peakBetween (audio, 2000, 15000), 0.05f);

    VEKAudioProcessor single;
    // Preparing and rendering with single-sample blocks is the smallest case.
    processortest::prepare (single, 44100.0, 1);
    const auto samples = processortest::render (single, 1, 8000, processortest::singleNote (10, 7000));
    ASSERT_TRUE (audioanalysis::allFinite (samples));
    EXPECT_GT (audioanalysis::peakBetween (samples, 1000, 7000), 0.05f);
}

TEST (PluginProcessorProcessing, UnpreparedProcessorStaysSilent)
{
    VEKAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 10, 0.5f); // whatever the host left in the buffer
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    // The processor was never prepared, so processBlock must clear the host's data and must not
    // start the note.
    processor.processBlock (buffer, midi);
    EXPECT_EQ (audioanalysis::peakBetween (buffer, 0, 256), 0.0f);
}

TEST (PluginProcessorProcessing, TempoClockFollowsThePlayHead)
{
    VEKAudioProcessor processor;
    processortest::prepare (processor, 48000.0, 128);
    FixedPlayHead playHead;
    playHead.position.setBpm (137.0);
    playHead.position.setIsPlaying (true);
    playHead.position.setPpqPosition (4.0);
    processor.setPlayHead (&playHead);

    // Two 128-sample blocks move the clock's sample position to 256.
    processortest::render (processor, 128, 256, {});
    EXPECT_DOUBLE_EQ (processor.tempoSyncManager->bpm.load(), 137.0);
    EXPECT_TRUE (processor.tempoSyncManager->playing.load());
    EXPECT_EQ (processor.tempoSyncManager->samplePosition.load(), 256);
    // The play head is detached before the test ends, so the processor never holds a pointer to it
    // after it is destroyed.
    processor.setPlayHead (nullptr);
}

TEST (PluginProcessorProcessing, ProcessingAllocatesNothingAfterTheFirstBlock)
{
    struct Case
    {
        double rate;
        int block;
    };

    for (const auto& c : { Case { 48000.0, 256 }, Case { 192000.0, 256 } })
    {
        SCOPED_TRACE (c.rate);
        VEKAudioProcessor processor;
        processortest::prepare (processor, c.rate, c.block);
        // The first block renders outside the probe, since allocations are allowed there.
        processortest::render (processor, c.block, c.block, {});

        // Notes on every voice, a chord stolen over, expression and releases.
        std::vector<processortest::TimedMessage> messages;
        // Ten notes on eight voices force voice stealing. Each note also brings pitch wheel, mod
        // wheel (CC 1) and pressure messages, and all notes are released later.
        for (int i = 0; i < 10; ++i)
        {
            messages.push_back ({ 100 + i * 300, juce::MidiMessage::noteOn (1, 48 + i * 3, 0.7f) });
            messages.push_back ({ 150 + i * 300, juce::MidiMessage::pitchWheel (1, 8192 + i * 300) });
            messages.push_back ({ 170 + i * 300, juce::MidiMessage::controllerEvent (1, 1, i * 10) });
            messages.push_back ({ 190 + i * 300, juce::MidiMessage::channelPressureChange (1, i * 12) });
            messages.push_back ({ 2500 + i * 250, juce::MidiMessage::noteOff (1, 48 + i * 3) });
        }

        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        int allocations = 0;

        // MIDI events are added before the probe opens, so only allocations inside processBlock
        // are counted, over 47 blocks of 256 samples.
        for (int start = 0; start < 12000; start += c.block)
        {
            midi.clear();
            for (const auto& timed : messages)
                if (timed.sample >= start && timed.sample < start + c.block)
                    midi.addEvent (timed.message, timed.sample - start);

            allocationprobe::Scope probe;
            processor.processBlock (buffer, midi);
            allocations += probe.count();
        }

        EXPECT_EQ (allocations, 0);
    }
}

TEST (PluginProcessorProcessing, MonoOutputPlaysTheFactorySound)
{
    struct Case
    {
        double rate;
        int block; // longer than the prepared 256 samples in one case, as some hosts send them
    };

    for (const auto& c : { Case { 48000.0, 700 }, Case { 192000.0, 256 } })
    {
        SCOPED_TRACE (c.rate);
        const auto rate = c.rate;
        VEKAudioProcessor processor;
        juce::AudioProcessor::BusesLayout mono;
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        // The mono layout is set before preparation, so the processor prepares for one output
        // channel.
        ASSERT_TRUE (processor.setBusesLayout (mono));
        processortest::prepare (processor, rate, 256);

        // Rendering covers one second at the given rate, with the note held from sample 1000 to
        // 20000.
        const auto audio =
            processortest::render (processor, c.block, (int) rate, processortest::singleNote (1000, 20000));
        ASSERT_EQ (audio.getNumChannels(), 1);
        ASSERT_TRUE (audioanalysis::allFinite (audio));
        EXPECT_GE (audioanalysis::firstSampleAbove (audio, 0.0f), 1000);
        EXPECT_GT (audioanalysis::peakBetween (audio, 1000, 20000), 0.05f);
    }
}

TEST (PluginProcessorProcessing, SoftClipKeepsTheOutputUnderSixDecibelsAtAnyLevel)
{
    for (const auto softClip : { true, false })
    {
        SCOPED_TRACE (softClip);
        VEKAudioProcessor processor;
        auto setValue = [&] (const juce::String& id, float value)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };
        // Both the soft clip switch and the main level are set before preparation, in real units
        // through convertTo0to1.
        setValue (OUT_SOFT_CLIP, softClip ? 1.0f : 0.0f);
        setValue (OUT_MAIN_LEVEL, 16.0f);
        processortest::prepare (processor, 44100.0, 256);

        std::vector<processortest::TimedMessage> chord;
        // An eight-note chord at full velocity starts at sample 100 and is rendered for half a
        // second.
        for (const auto note : { 36, 48, 55, 60, 64, 67, 72, 84 })
            chord.push_back ({ 100, juce::MidiMessage::noteOn (1, note, 1.0f) });
        const auto audio = processortest::render (processor, 256, 22050, chord);

        ASSERT_TRUE (audioanalysis::allFinite (audio));
        const auto peak = audioanalysis::peakBetween (audio, 0, audio.getNumSamples());
        // 1.9953 is 10^(6/20), the linear gain for 6 dB. With the soft clip off, the peak must go
        // above it.
        if (softClip)
            EXPECT_LE (peak, 1.9953f);
        else
            EXPECT_GT (peak, 1.9953f) << "without the soft clip the level is not limited";
    }
}

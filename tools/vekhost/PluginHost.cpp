/*
 * Loads the first VST3 type found in a bundle and provides what the command-line tool does with
 * it. It describes the plug-in (parameters sorted by wrapper kind, buses, layouts, programs),
 * renders a MIDI sequence offline block by block into one buffer, and measures peak and RMS per
 * channel. It also writes the audio as 24-bit WAV and saves or restores the state chunk. render
 * calls prepareToPlay and releaseResources itself, so callers need not prepare the instance.
 * describe builds its lines from countParameters and probeLayouts.
 */
#include "vekhost/PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace vekhost
{
// Only the first description found is used, so a bundle with several types loads just that one.
// When creation fails, instance is null and error holds the message from
// createInstanceFromDescription.
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    LoadedPlugin result;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return result;
    }

    result.description = *found.getFirst();
    result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize, error);
    return result;
}

ParameterCounts countParameters (juce::AudioPluginInstance& instance)
{
    ParameterCounts counts;
    // The bypass parameter is matched by pointer rather than name and is tested before the name
    // rules. When the plug-in has none, bypass is null and no parameter matches it.
    const auto* bypass = instance.getBypassParameter();

    for (auto* parameter : instance.getParameters())
    {
        // Sorting goes by name text alone: a "MIDI CC " prefix, or exactly "Program". Anything
        // else counts as the plug-in's own parameter.
        const auto name = parameter->getName (128);

        if (parameter == bypass)
            ++counts.bypass;
        else if (name.startsWith ("MIDI CC "))
            ++counts.midiController;
        else if (name == "Program")
            ++counts.program;
        else
            ++counts.own;
    }

    return counts;
}

LayoutSupport probeLayouts (juce::AudioPluginInstance& instance)
{
    // Each probe copies the current layout and replaces only output bus 0. It only asks whether
    // that layout is supported and applies nothing. With no output buses, both answers are false.
    const auto supports = [&instance] (const juce::AudioChannelSet& set)
    {
        auto layout = instance.getBusesLayout();
        if (layout.outputBuses.isEmpty())
            return false;
        layout.outputBuses.getReference (0) = set;
        return instance.checkBusesLayoutSupported (layout);
    };

    return { supports (juce::AudioChannelSet::stereo()), supports (juce::AudioChannelSet::mono()) };
}

juce::String describe (const LoadedPlugin& plugin)
{
    auto& instance = *plugin.instance;
    const auto& d = plugin.description;
    const auto counts = countParameters (instance);
    const auto layouts = probeLayouts (instance);

    juce::StringArray lines;
    lines.add ("name: " + d.name);
    lines.add ("vendor: " + d.manufacturerName);
    lines.add ("category: " + d.category);
    lines.add ("version: " + d.version);
    lines.add ("instrument: " + juce::String (d.isInstrument ? "yes" : "no"));
    lines.add ("parameters: " + juce::String (counts.own));
    lines.add ("wrapper parameters: bypass " + juce::String (counts.bypass) + ", program "
               + juce::String (counts.program) + ", midi cc " + juce::String (counts.midiController));

    // Buses for which getBus returns null are skipped, so there can be fewer lines than
    // getBusCount.
    for (int i = 0; i < instance.getBusCount (false); ++i)
        if (auto* bus = instance.getBus (false, i))
            lines.add ("output bus: " + bus->getName() + " (" + bus->getCurrentLayout().getDescription() + ")");

    lines.add ("input buses: " + juce::String (instance.getBusCount (true)));
    lines.add ("layouts: stereo " + juce::String (layouts.stereoOutput ? "yes" : "no") + ", mono "
               + juce::String (layouts.monoOutput ? "yes" : "no"));
    lines.add ("accepts midi: " + juce::String (instance.acceptsMidi() ? "yes" : "no"));
    lines.add ("produces midi: " + juce::String (instance.producesMidi() ? "yes" : "no"));
    lines.add ("latency: " + juce::String (instance.getLatencySamples()));
    lines.add ("programs: " + juce::String (instance.getNumPrograms()));

    for (int i = 0; i < instance.getNumPrograms(); ++i)
        lines.add ("  program " + juce::String (i) + ": " + instance.getProgramName (i));

    return lines.joinIntoString ("\n");
}

juce::MidiMessageSequence demoPhrase()
{
    juce::MidiMessageSequence sequence;
    // Each note is a note-on and a note-off on MIDI channel 1, with times in seconds;
    // updateMatchedPairs links the pairs afterwards.
    const auto note = [&sequence] (int number, double start, double length, float velocity)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, number, velocity), start);
        sequence.addEvent (juce::MidiMessage::noteOff (1, number), start + length);
    };

    // The chord's four notes all start at 0 s and are held for 1.5 s.
    for (const auto n : { 48, 55, 60, 64 })
        note (n, 0.0, 1.5, 0.8f);

    const int melody[] = { 67, 69, 72, 71 };
    // The melody notes start at 0.25, 0.625, 1.0 and 1.375 s and last 0.3 s each, so the phrase's
    // last event is at 1.675 s.
    for (int i = 0; i < 4; ++i)
        note (melody[i], 0.25 + 0.375 * i, 0.3, 0.7f);

    sequence.updateMatchedPairs();
    return sequence;
}

std::vector<ChannelStats> measure (const juce::AudioBuffer<float>& audio)
{
    std::vector<ChannelStats> stats;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        ChannelStats s;
        double sumSquares = 0.0;
        const auto* data = audio.getReadPointer (ch);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // Non-finite samples are left out of peak and sum but still count in the RMS divisor,
            // which lowers the RMS.
            if (!std::isfinite (data[i]))
            {
                s.allFinite = false;
                continue;
            }
            s.peak = std::max (s.peak, std::abs (data[i]));
            // The sum is kept in double so rounding does not build up over long buffers.
            sumSquares += double (data[i]) * data[i];
        }

        // Example: samples 0.5, -0.5, 0.5, -0.5 give sqrt(1.0 / 4) = 0.5. An empty buffer gives 0.
        s.rms = audio.getNumSamples() > 0 ? float (std::sqrt (sumSquares / audio.getNumSamples())) : 0.0f;
        stats.push_back (s);
    }

    return stats;
}

RenderResult render (juce::AudioPluginInstance& instance,
                     const juce::MidiMessageSequence& sequence,
                     double sampleRate,
                     int blockSize,
                     double tailSeconds)
{
    // getEndTime is the last event's time. For the demo phrase at 48000 Hz with a 2 s tail,
    // ceil(3.675 * 48000) gives 176400 samples.
    const auto lastEvent = sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
    const auto totalSamples = int (std::ceil ((lastEvent + tailSeconds) * sampleRate));
    // At least one channel is used, so the buffers stay valid for a plug-in without outputs.
    const auto channels = std::max (1, instance.getTotalNumOutputChannels());

    instance.setNonRealtime (true);
    instance.prepareToPlay (sampleRate, blockSize);

    RenderResult result;
    result.audio.setSize (channels, totalSamples);
    result.audio.clear();

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int eventIndex = 0;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, totalSamples - start);
        midi.clear();

        // Events are taken in sequence order and eventIndex carries over between blocks, so each
        // event goes into exactly one block. Example: block 512 at 48000 Hz puts an event at 0.25
        // s (sample 12000) into the block starting at 11776, at offset 224.
        while (eventIndex < sequence.getNumEvents())
        {
            const auto& message = sequence.getEventPointer (eventIndex)->message;
            const auto samplePosition = juce::roundToInt (message.getTimeStamp() * sampleRate);
            if (samplePosition >= start + length)
                break;
            // An event whose rounded position falls before the block start is placed at offset 0
            // rather than dropped.
            midi.addEvent (message, std::max (0, samplePosition - start));
            ++eventIndex;
        }

        // The last block can be shorter. 176400 samples is 344 blocks of 512 plus one of 272.
        // Keeping the allocation avoids reallocating for that block.
        block.setSize (channels, length, false, false, true);
        block.clear();
        instance.processBlock (block, midi);

        for (int ch = 0; ch < channels; ++ch)
            result.audio.copyFrom (ch, start, block, ch, 0, length);
    }

    instance.releaseResources();
    // Measured over the whole render, tail included.
    result.channels = measure (result.audio);
    return result;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // createOutputStream appends to an existing file, so the old file goes first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    // When no writer can be made, the stream is still owned here and freed on return.
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool saveState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return file.replaceWithData (state.getData(), state.getSize());
}

bool restoreState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    if (!file.loadFileAsData (state))
        return false;
    // true only means the file was read; how the plug-in took the data is not reported.
    instance.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
} // namespace vekhost

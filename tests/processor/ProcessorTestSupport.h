/*
 * Builds timed MIDI events and feeds them to a VEKAudioProcessor block by block. prepare sets the
 * rate and block size, then render places each event into its block and calls processBlock. It
 * copies every block's output into one buffer.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <JuceHeader.h>

#include <vector>

// Drives a processor directly, block by block, the way a host does.
namespace processortest
{
struct TimedMessage
{
    // Absolute sample from the start of render; render turns it into an offset within its block.
    int sample;
    juce::MidiMessage message;
};

inline std::vector<TimedMessage> singleNote (int noteOnSample, int noteOffSample, int note = 57, float velocity = 0.8f)
{
    return { { noteOnSample, juce::MidiMessage::noteOn (1, note, velocity) },
             { noteOffSample, juce::MidiMessage::noteOff (1, note) } };
}

inline void prepare (VEKAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// Renders `totalSamples` samples in blocks of `blockSize` (the last one shorter), with the messages
// placed at their sample positions.
inline juce::AudioBuffer<float>
render (VEKAudioProcessor& processor, int blockSize, int totalSamples, const std::vector<TimedMessage>& messages)
{
    const auto channels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> result (channels, totalSamples);
    result.clear();
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        // Example: 1000 samples in blocks of 256 gives three full blocks and a final one of 232.
        const auto length = juce::jmin (blockSize, totalSamples - start);
        midi.clear();
        for (const auto& timed : messages)
            if (timed.sample >= start && timed.sample < start + length)
                midi.addEvent (timed.message, timed.sample - start);

        // avoidReallocating keeps the memory when the last block shrinks.
        block.setSize (channels, length, false, false, true);
        processor.processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
            result.copyFrom (c, start, block, c, 0, length);
    }

    return result;
}
} // namespace processortest

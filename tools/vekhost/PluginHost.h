#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Test tooling: drives a VST3 bundle the way a DAW does, through JUCE's VST3 hosting.
namespace vekhost
{
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Scans the bundle and creates an instance; empty instance and a message in `error` on failure.
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

struct ParameterCounts
{
    int own = 0;
    int bypass = 0;
    int program = 0;
    int midiController = 0;
};

// The wrapper adds a bypass, a program and many MIDI-controller parameters of its own.
ParameterCounts countParameters (juce::AudioPluginInstance& instance);

struct LayoutSupport
{
    bool stereoOutput = false;
    bool monoOutput = false;
};

LayoutSupport probeLayouts (juce::AudioPluginInstance& instance);

juce::String describe (const LoadedPlugin& plugin);

// A short built-in phrase: a chord and a melody over two seconds.
juce::MidiMessageSequence demoPhrase();

struct ChannelStats
{
    float peak = 0.0f;
    float rms = 0.0f;
    bool allFinite = true;
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    std::vector<ChannelStats> channels;
};

// Renders the sequence (timestamps in seconds) plus `tailSeconds` after its last event.
RenderResult render (juce::AudioPluginInstance& instance,
                     const juce::MidiMessageSequence& sequence,
                     double sampleRate,
                     int blockSize,
                     double tailSeconds);

std::vector<ChannelStats> measure (const juce::AudioBuffer<float>& audio);

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

bool saveState (juce::AudioPluginInstance& instance, const juce::File& file);
bool restoreState (juce::AudioPluginInstance& instance, const juce::File& file);
} // namespace vekhost

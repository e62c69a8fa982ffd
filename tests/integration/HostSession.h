#pragma once

#include "vekhost/PluginHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What the host-state and robustness tests share: loading the built bundle, telling the plug-in's own
// parameters from those the VST3 wrapper adds, and reaching the plug-in's own state block inside the
// block JUCE's VST3 hosting saves.
//
// The hosting layer wraps the plug-in's block: its state is a "VC2!" block whose XML
// (VST3PluginState) carries the component state in base64, and the component state is the plug-in's
// block followed by the wrapper's private data.
namespace hostsession
{
inline std::unique_ptr<juce::AudioPluginInstance> loadInstance (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto plugin = vekhost::loadPlugin (juce::File (VEK_VST3_BUNDLE), sampleRate, blockSize, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return std::move (plugin.instance);
}

// The plug-in's own parameters, in host order, by the rule vekhost::countParameters uses.
inline std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : instance.getParameters())
    {
        const auto name = parameter->getName (128);
        if (parameter != instance.getBypassParameter() && !name.startsWith ("MIDI CC ") && name != "Program")
            own.push_back (parameter);
    }
    return own;
}

inline std::vector<float> valuesOf (const std::vector<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (const auto* parameter : parameters)
        values.push_back (parameter->getValue());
    return values;
}

// Sets every parameter from the generator: one in eight at 0, one in eight at 1, the rest anywhere.
// A stepped parameter gets one of its steps, as a host's automation would send it: the plug-in keeps
// a switch's value as sent, so a value between the steps would not read back the same after a restore.
inline void randomise (const std::vector<juce::AudioProcessorParameter*>& parameters, juce::Random& random)
{
    for (auto* parameter : parameters)
    {
        const auto pick = random.nextInt (8);
        auto value = pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat();

        if (const auto steps = parameter->getNumSteps();
            steps > 1 && steps < juce::AudioProcessor::getDefaultNumParameterSteps())
            value = (float) juce::roundToInt (value * (float) (steps - 1)) / (float) (steps - 1);

        parameter->setValueNotifyingHost (value);
    }
}

// The host parameter of a plug-in parameter identifier: the VST3 wrapper numbers parameters by the
// identifier's hash with the top bit cleared.
inline juce::AudioProcessorParameter* parameterWithId (juce::AudioPluginInstance& instance, const juce::String& id)
{
    const auto vstId = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
    for (int index = 0; index < instance.getParameters().size(); ++index)
        if (auto* parameter = instance.getHostedParameter (index);
            parameter != nullptr && parameter->getParameterID() == vstId)
            return parameter;
    return nullptr;
}

inline juce::MemoryBlock hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

// A hosting-layer block that hands exactly these bytes to the plug-in as its component state.
inline juce::MemoryBlock hostStateCarrying (const juce::MemoryBlock& pluginBlock)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBlock.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

inline void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostBlock)
{
    instance.setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
}

// The plug-in's own "VC2!" block (magic, length, text, zero byte) at the start of a component state,
// which JUCE's wrapper follows with data of its own; an empty block when there is none.
inline juce::MemoryBlock pluginBlockOfComponentState (const juce::MemoryBlock& component)
{
    if (component.getSize() < 9)
        return {};

    const auto* bytes = static_cast<const char*> (component.getData());
    if (juce::ByteOrder::littleEndianInt (bytes) != juce::ByteOrder::littleEndianInt ("VC2!"))
        return {};

    const auto total = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 9;
    return total <= component.getSize() ? juce::MemoryBlock (bytes, total) : juce::MemoryBlock();
}

// The plug-in's own "VC2!" block inside a saved host block, or an empty block when there is none.
inline juce::MemoryBlock pluginBlockOf (const juce::MemoryBlock& hostBlock)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    if (!component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
        return {};
    return pluginBlockOfComponentState (component);
}

// The XML of a plug-in block, checked for its framing: the length field counts the text, and a zero
// byte ends it.
inline std::unique_ptr<juce::XmlElement> xmlOfPluginBlock (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return nullptr;

    const auto* bytes = static_cast<const char*> (block.getData());
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));
}

inline std::unique_ptr<juce::XmlElement> pluginXml (juce::AudioPluginInstance& instance)
{
    return xmlOfPluginBlock (pluginBlockOf (hostState (instance)));
}

inline juce::MemoryBlock pluginBlockFor (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Makes the host's view of every parameter the plug-in's own value. A host parameter shows what the
// host last set until the plug-in's state is re-read, and the plug-in rounds what it receives to its
// steps. An empty component state is refused by the wrapper before the plug-in sees it, and the host
// then re-reads every value.
inline void refreshHostView (juce::AudioPluginInstance& instance) { restore (instance, hostStateCarrying ({})); }

// Renders blocks of one size with the given MIDI at the start, and answers the audio.
inline juce::AudioBuffer<float> renderSeconds (juce::AudioPluginInstance& instance,
                                               double sampleRate,
                                               int blockSize,
                                               double seconds,
                                               const juce::MidiBuffer& midiAtStart = {})
{
    const auto channels = std::max (1, instance.getTotalNumOutputChannels());
    const auto total = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> audio (channels, total);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = std::min (blockSize, total - start);
        midi.clear();
        if (start == 0)
            midi = midiAtStart;
        block.setSize (channels, length, false, false, true);
        block.clear();
        instance.processBlock (block, midi);
        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, start, block, ch, 0, length);
    }
    return audio;
}
} // namespace hostsession

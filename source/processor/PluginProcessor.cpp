#include "processor/PluginProcessor.h"

VEKAudioProcessor::VEKAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

VEKAudioProcessor::~VEKAudioProcessor() = default;

const juce::String VEKAudioProcessor::getName() const { return JucePlugin_Name; }

void VEKAudioProcessor::prepareToPlay (double, int) {}

void VEKAudioProcessor::releaseResources() {}

void VEKAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

void VEKAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

double VEKAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VEKAudioProcessor::acceptsMidi() const { return true; }
bool VEKAudioProcessor::producesMidi() const { return false; }
bool VEKAudioProcessor::supportsMPE() const { return true; }
bool VEKAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VEKAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VEKAudioProcessor::hasEditor() const { return true; }

int VEKAudioProcessor::getNumPrograms() { return 1; }
int VEKAudioProcessor::getCurrentProgram() { return 0; }
void VEKAudioProcessor::setCurrentProgram (int) {}
const juce::String VEKAudioProcessor::getProgramName (int) { return {}; }
void VEKAudioProcessor::changeProgramName (int, const juce::String&) {}

void VEKAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void VEKAudioProcessor::setStateInformation (const void*, int) {}

bool VEKAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return layouts.inputBuses.isEmpty()
        && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VEKAudioProcessor();
}

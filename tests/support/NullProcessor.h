/*
 * A juce::AudioProcessor that does nothing, for tests that need a processor to own parameters. It
 * declares one stereo output bus, accepts MIDI but produces none, and has no editor, a single
 * program and empty state.
 */
#pragma once

#include <JuceHeader.h>

namespace vektest
{
// The smallest processor that can own a parameter state: one stereo output bus, no processing.
class NullProcessor : public juce::AudioProcessor
{
public:
    // The final true enables the output bus by default, so the processor has a stereo layout with
    // no bus set-up.
    NullProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "NullProcessor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // Returns nullptr, which matches hasEditor() returning false.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Saves nothing, and setStateInformation ignores its data.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace vektest

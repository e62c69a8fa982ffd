#pragma once

#include <JuceHeader.h>

// Parameters that hold internal state the host must save but must never automate (the oscillators'
// quaternion state, the voice-shuffle switch). They carry no user lock.
class NonAutomatableFloatParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    bool isAutomatable() const override { return false; }
};

class NonAutomatableBoolParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    bool isAutomatable() const override { return false; }
};

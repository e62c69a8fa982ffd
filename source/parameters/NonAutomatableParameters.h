#pragma once

#include "parameters/FiniteParameterValues.h"

#include <JuceHeader.h>

// Parameters that hold internal state the host must save but must never automate (the oscillators'
// quaternion state, the voice-shuffle switch). They carry no user lock.
class NonAutomatableFloatParameter : public juce::AudioParameterFloat
{
public:
    // Text that reads as "nan" or "inf" gives the default, as it does for every other parameter.
    NonAutomatableFloatParameter (const juce::ParameterID& parameterID,
                                  const juce::String& parameterName,
                                  juce::NormalisableRange<float> valueRange,
                                  float defaultValue,
                                  const juce::AudioParameterFloatAttributes& attributes = {})
        : juce::AudioParameterFloat (
            parameterID,
            parameterName,
            std::move (valueRange),
            defaultValue,
            attributes.withValueFromStringFunction (
                [read = attributes.getValueFromStringFunction(), defaultValue] (const juce::String& text)
                {
                    const auto parsed = read != nullptr ? read (text) : text.getFloatValue();
                    return finitevalues::finiteOr (parsed, defaultValue);
                }))
    {
    }

    bool isAutomatable() const override { return false; }
};

class NonAutomatableBoolParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    bool isAutomatable() const override { return false; }
};

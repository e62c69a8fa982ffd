#pragma once

#include <JuceHeader.h>

#include <atomic>

// A ranged parameter the user can lock against randomisation, preset loads and modulation restores.
// The lock is only a flag: it never blocks a value change, and the code that randomises, loads presets
// or restores modulation is what honours it. Reach it from any parameter with a dynamic cast; a
// parameter that is not lockable fails the cast and counts as unlocked.
class LockableRangeAudioParameter : public juce::RangedAudioParameter
{
public:
    LockableRangeAudioParameter (const juce::ParameterID& parameterID,
                                 const juce::String& parameterName,
                                 const juce::AudioProcessorParameterWithIDAttributes& attributes);

    virtual void setUserLocked (bool shouldBeLocked);
    virtual bool isUserLocked() const;

private:
    std::atomic<bool> userLocked { false };
};

// Behaves towards the host like juce::AudioParameterFloat.
class LockableFloatParameter : public LockableRangeAudioParameter
{
public:
    LockableFloatParameter (const juce::ParameterID& parameterID,
                            const juce::String& parameterName,
                            juce::NormalisableRange<float> valueRange,
                            float defaultValue,
                            const juce::AudioParameterFloatAttributes& attributes = {});

    // The current value in the range's units.
    float get() const noexcept { return value; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    const juce::NormalisableRange<float> range;

protected:
    // Called after every setValue with the new value in the range's units.
    virtual void valueChanged (float newValue);

private:
    std::atomic<float> value;
    const float valueDefault;
    std::function<juce::String (float, int)> stringFromValueFunction;
    std::function<float (const juce::String&)> valueFromStringFunction;
};

// Behaves towards the host like juce::AudioParameterChoice: the value is the item index.
class LockableAudioParameterChoice : public LockableRangeAudioParameter
{
public:
    LockableAudioParameterChoice (const juce::ParameterID& parameterID,
                                  const juce::String& parameterName,
                                  const juce::StringArray& choiceTexts,
                                  int defaultItemIndex,
                                  const juce::AudioParameterChoiceAttributes& attributes = {});

    int getIndex() const noexcept { return juce::roundToInt (value.load()); }
    juce::String getCurrentChoiceName() const { return choices[getIndex()]; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    const juce::StringArray choices;
    const juce::NormalisableRange<float> range;

protected:
    // Called after every setValue with the new item index.
    virtual void valueChanged (int newIndex);

private:
    std::atomic<float> value;
    const float defaultValue;
    std::function<juce::String (int, int)> stringFromIndexFunction;
    std::function<int (const juce::String&)> indexFromStringFunction;
};

// Behaves towards the host like juce::AudioParameterBool: the stored value is what the host set,
// and it reads as on from 0.5 upwards.
class LockableAudioParameterBool : public LockableRangeAudioParameter
{
public:
    LockableAudioParameterBool (const juce::ParameterID& parameterID,
                                const juce::String& parameterName,
                                bool defaultValue,
                                const juce::AudioParameterBoolAttributes& attributes = {});

    bool get() const noexcept { return value >= 0.5f; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };

protected:
    // Called after every setValue with the new switch state.
    virtual void valueChanged (bool newValue);

private:
    std::atomic<float> value;
    const float valueDefault;
    std::function<juce::String (bool, int)> stringFromBoolFunction;
    std::function<bool (const juce::String&)> boolFromStringFunction;
};

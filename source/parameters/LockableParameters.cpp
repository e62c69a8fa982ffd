/*
 * Implements float, choice and switch host parameters that share a base holding an atomic
 * user-lock flag. Each keeps its value in an atomic float. Before storing, it swaps a NaN or
 * infinite host value for the default. It then calls a valueChanged hook that subclasses may
 * override. Text conversion uses the functions given in the attributes, or defaults the
 * constructors build: fixed decimals derived from the float interval, the item list for choices,
 * and on/off words for switches.
 */
#include "parameters/LockableParameters.h"

#include "parameters/FiniteParameterValues.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
// Magnitudes up to the smallest normal float count as zero, so an interval of 1e-40 is no interval.
bool isNegligible (float x) { return std::abs (x) <= std::numeric_limits<float>::min(); }

// Decimals that show every step of the interval and no more: 0.01 and 0.25 show two, 0.5 one, 1 none.
int decimalPlacesForInterval (float interval)
{
    // Upper bound on shown decimals, used both for an interval of zero and as the starting point
    // of the trailing-zero strip below.
    constexpr int maximumDecimals = 7;

    // A zero interval means a continuous range, so the full precision is shown.
    if (isNegligible (interval))
        return maximumDecimals;

    // Whole-number intervals such as 1 or 5 need no decimals. Checking this first also keeps large
    // whole intervals out of the scaled count below.
    if (isNegligible (interval - std::floor (interval)))
        return 0;

    // Scales the interval to a count of 1e-7 units. Example: 0.25 gives 2500000, and the loop
    // strips five zeros to 25, leaving 2 decimals. For 0.01, float's 0.0099999998 rounds to 100000
    // and also ends at 2.
    auto steps = std::abs (juce::roundToInt (interval * std::pow (10.0, maximumDecimals)));
    auto decimals = maximumDecimals;

    while (steps % 10 == 0 && decimals > 0)
    {
        --decimals;
        steps /= 10;
    }

    return decimals;
}

// Always plain notation, whatever the magnitude, and independent of the host's C locale.
juce::String toFixedText (float value, int decimals)
{
    // Fixed notation never switches to an exponent, so 1e-5 shows as 0.00001 at five decimals. The
    // classic locale keeps the decimal point a dot even when the host has set a comma locale.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios_base::fixed);
    stream.precision (decimals);
    stream << static_cast<double> (value);
    return juce::String (stream.str());
}

juce::NormalisableRange<float> makeChoiceRange (int numChoices)
{
    // With 3 choices the end is 2, so normalised 0.5 maps to plain 1. The plain value keeps any
    // fraction, and only the snap function and getIndex round it to an item.
    juce::NormalisableRange<float> choiceRange {
        0.0f,
        static_cast<float> (numChoices - 1),
        [] (float, float end, float normalised) { return juce::jlimit (0.0f, end, normalised * end); },
        // A one-item list has end 0: every value is that item rather than a division by zero.
        [] (float, float end, float plain) { return end > 0.0f ? juce::jlimit (0.0f, 1.0f, plain / end) : 0.0f; },
        [] (float start, float end, float plain)
        { return static_cast<float> (juce::roundToInt (juce::jlimit (start, end, plain))); }
    };
    // An interval of 1 marks whole-item steps for code that reads the range, such as its
    // legal-value snapping.
    choiceRange.interval = 1.0f;
    return choiceRange;
}

bool textMeansOn (const juce::String& text)
{
    // The word lists are built once and compared against lower-cased input, so "YES" counts as on.
    static const juce::StringArray onTexts { TRANS ("on"), TRANS ("yes"), TRANS ("true") };
    static const juce::StringArray offTexts { TRANS ("off"), TRANS ("no"), TRANS ("false") };

    const auto lowerCaseText = text.toLowerCase();

    if (onTexts.contains (lowerCaseText))
        return true;

    if (offTexts.contains (lowerCaseText))
        return false;

    // Text that is neither list's word falls back to its integer reading: "1" or "2" is on, while
    // "0" or "maybe" (which reads as 0) is off.
    return text.getIntValue() != 0;
}
} // namespace

//==============================================================================
LockableRangeAudioParameter::LockableRangeAudioParameter (
    const juce::ParameterID& parameterID,
    const juce::String& parameterName,
    const juce::AudioProcessorParameterWithIDAttributes& attributes)
    : juce::RangedAudioParameter (parameterID, parameterName, attributes)
{
}

// Stored atomically so the editor and the audio or preset code can set and read the lock from
// different threads.
void LockableRangeAudioParameter::setUserLocked (bool shouldBeLocked) { userLocked.store (shouldBeLocked); }

bool LockableRangeAudioParameter::isUserLocked() const { return userLocked.load(); }

//==============================================================================
LockableFloatParameter::LockableFloatParameter (const juce::ParameterID& parameterID,
                                                const juce::String& parameterName,
                                                juce::NormalisableRange<float> valueRange,
                                                float defaultValue,
                                                const juce::AudioParameterFloatAttributes& attributes)
    : LockableRangeAudioParameter (parameterID, parameterName, attributes.getAudioProcessorParameterWithIDAttributes())
    , range (std::move (valueRange))
    , value (defaultValue)
    , valueDefault (defaultValue)
    , stringFromValueFunction (attributes.getStringFromValueFunction())
    , valueFromStringFunction (attributes.getValueFromStringFunction())
{
    if (stringFromValueFunction == nullptr)
    {
        // The decimal count is worked out once from the interval at construction and captured, so
        // each call only formats the text.
        stringFromValueFunction = [decimals = decimalPlacesForInterval (range.interval)] (float v, int maximumLength)
        {
            const auto text = toFixedText (v, decimals);
            // A maximum length of 0 or less means no limit. Otherwise the text is cut from the
            // end, which can drop trailing decimals.
            return maximumLength > 0 ? text.substring (0, maximumLength) : text;
        };
    }

    // The default parse takes the leading number of the text. getValueForText then catches the NaN
    // or infinity that texts like "nan" or "inf" produce.
    if (valueFromStringFunction == nullptr)
        valueFromStringFunction = [] (const juce::String& text) { return text.getFloatValue(); };
}

float LockableFloatParameter::getValue() const { return convertTo0to1 (value); }

// A value that is not a number gives the default: a range clamp lets NaN through.
void LockableFloatParameter::setValue (float newValue)
{
    // newValue is normalised, so the fallback is the normalised default. Only after that is it
    // converted into range units for storage and for the hook.
    value = convertFrom0to1 (finitevalues::finiteOr (newValue, getDefaultValue()));
    valueChanged (value);
}

float LockableFloatParameter::getDefaultValue() const { return convertTo0to1 (valueDefault); }

// Hosts get the continuous default, whatever the interval, as with JUCE's own float parameter.
int LockableFloatParameter::getNumSteps() const { return juce::AudioProcessor::getDefaultNumParameterSteps(); }

juce::String LockableFloatParameter::getText (float normalisedValue, int maximumLength) const
{
    return stringFromValueFunction (convertFrom0to1 (normalisedValue), maximumLength);
}

// "nan" and "inf" read as numbers; they give the default rather than a value no range can hold.
float LockableFloatParameter::getValueForText (const juce::String& text) const
{
    const auto plain = valueFromStringFunction (text);
    // convertTo0to1 clamps, so typing "500" into a 0..100 range gives 1.0.
    return std::isfinite (plain) ? convertTo0to1 (plain) : getDefaultValue();
}

void LockableFloatParameter::valueChanged (float) {}

//==============================================================================
LockableAudioParameterChoice::LockableAudioParameterChoice (const juce::ParameterID& parameterID,
                                                            const juce::String& parameterName,
                                                            const juce::StringArray& choiceTexts,
                                                            int defaultItemIndex,
                                                            const juce::AudioParameterChoiceAttributes& attributes)
    : LockableRangeAudioParameter (parameterID, parameterName, attributes.getAudioProcessorParameterWithIDAttributes())
    , choices (choiceTexts)
    , range (makeChoiceRange (choices.size()))
    , value (static_cast<float> (defaultItemIndex))
    , defaultValue (convertTo0to1 (static_cast<float> (defaultItemIndex)))
    , stringFromIndexFunction (attributes.getStringFromValueFunction())
    , indexFromStringFunction (attributes.getValueFromStringFunction())
{
    // StringArray's index operator gives empty text outside the list.
    if (stringFromIndexFunction == nullptr)
        stringFromIndexFunction = [this] (int index, int) { return choices[index]; };

    // The default lookup is an exact, case-sensitive match, and it gives -1 for unknown text.
    if (indexFromStringFunction == nullptr)
        indexFromStringFunction = [this] (const juce::String& text) { return choices.indexOf (text); };
}

float LockableAudioParameterChoice::getValue() const { return convertTo0to1 (value); }

void LockableAudioParameterChoice::setValue (float newValue)
{
    // The stored plain value can lie between items, for example 0.6 with three items, and the hook
    // receives it rounded to the index 1.
    value = convertFrom0to1 (finitevalues::finiteOr (newValue, getDefaultValue()));
    valueChanged (getIndex());
}

float LockableAudioParameterChoice::getDefaultValue() const { return defaultValue; }

int LockableAudioParameterChoice::getNumSteps() const { return choices.size(); }

bool LockableAudioParameterChoice::isDiscrete() const { return true; }

juce::String LockableAudioParameterChoice::getText (float normalisedValue, int maximumLength) const
{
    return stringFromIndexFunction (static_cast<int> (convertFrom0to1 (normalisedValue)), maximumLength);
}

float LockableAudioParameterChoice::getValueForText (const juce::String& text) const
{
    // An unknown text's -1 becomes -0.5 in the range's conversion and is clamped to 0, so it
    // selects the first item.
    return convertTo0to1 (static_cast<float> (indexFromStringFunction (text)));
}

void LockableAudioParameterChoice::valueChanged (int) {}

//==============================================================================
LockableAudioParameterBool::LockableAudioParameterBool (const juce::ParameterID& parameterID,
                                                        const juce::String& parameterName,
                                                        bool defaultValue,
                                                        const juce::AudioParameterBoolAttributes& attributes)
    : LockableRangeAudioParameter (parameterID, parameterName, attributes.getAudioProcessorParameterWithIDAttributes())
    , value (defaultValue ? 1.0f : 0.0f)
    , valueDefault (defaultValue ? 1.0f : 0.0f)
    , stringFromBoolFunction (attributes.getStringFromValueFunction())
    , boolFromStringFunction (attributes.getValueFromStringFunction())
{
    if (stringFromBoolFunction == nullptr)
        stringFromBoolFunction = [] (bool on, int) { return on ? TRANS ("On") : TRANS ("Off"); };

    if (boolFromStringFunction == nullptr)
        boolFromStringFunction = textMeansOn;
}

// Returns the raw host value, for example 0.7, rather than snapping it to 0 or 1.
float LockableAudioParameterBool::getValue() const { return value; }

void LockableAudioParameterBool::setValue (float newValue)
{
    // A non-finite host value becomes the stored default of 0 or 1. Any finite value is kept as it
    // is, and the hook receives only its 0.5 threshold reading.
    const auto finiteValue = finitevalues::finiteOr (newValue, getDefaultValue());
    value = finiteValue;
    valueChanged (finiteValue >= 0.5f);
}

float LockableAudioParameterBool::getDefaultValue() const { return valueDefault; }

int LockableAudioParameterBool::getNumSteps() const { return 2; }

bool LockableAudioParameterBool::isDiscrete() const { return true; }

bool LockableAudioParameterBool::isBoolean() const { return true; }

juce::String LockableAudioParameterBool::getText (float normalisedValue, int maximumLength) const
{
    // Uses the same 0.5 threshold as get(), so the shown text always agrees with the switch state.
    return stringFromBoolFunction (normalisedValue >= 0.5f, maximumLength);
}

float LockableAudioParameterBool::getValueForText (const juce::String& text) const
{
    // The parsed text maps to the two exact ends, so a typed value never lands between them.
    return boolFromStringFunction (text) ? 1.0f : 0.0f;
}

void LockableAudioParameterBool::valueChanged (bool) {}

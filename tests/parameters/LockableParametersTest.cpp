/*
 * Unit tests pin down how the lockable float, choice and bool parameters, and the non-automatable
 * float and bool ones, convert between normalised values, plain values and text. They also check
 * what each kind reports to a host and how it treats out-of-range, non-numeric and non-finite
 * input. Each test builds its parameters directly, mostly through the helpers below, and drives
 * them through the juce::AudioProcessorParameter interface or their own typed accessors.
 * Subclasses that record their change hook check which plain value each kind passes on, and a
 * dynamic_cast to LockableRangeAudioParameter checks which kinds carry the user lock flag.
 */
#include "parameters/LockableParameters.h"
#include "parameters/NonAutomatableParameters.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace
{
// Builds an ID with version hint 0, which is enough because no parameter here is added to a
// processor.
juce::ParameterID idOf (const char* identifier) { return { identifier, 0 }; }

// Every float built here shares the ID "FLOAT"; that does not matter because each test owns its
// parameter alone.
LockableFloatParameter makeFloat (juce::NormalisableRange<float> range, float defaultValue = 0.0f)
{
    return { idOf ("FLOAT"), "Float", range, defaultValue };
}

// Three items give a plain range of 0 to 2, so each item's normalised value is its index divided
// by 2: 0, 0.5 and 1.
const juce::StringArray threeItems { "Gate", "Filter", "Beat Trigger" };
} // namespace

TEST (LockableFloatParameter, ValueToTextShowsTheDecimalsOfTheInterval)
{
    struct Case
    {
        juce::NormalisableRange<float> range;
        float value;
        int maximumLength;
        const char* expected;
    };

    const std::vector<Case> cases {
        { { 0.0f, 100.0f, 0.01f }, 0.5f, 0, "0.50" },
        { { 0.0f, 100.0f, 0.25f }, 0.5f, 0, "0.50" },
        { { 0.0f, 1.0f, 0.001f }, 0.5f, 0, "0.500" },
        { { 0.0f, 10.0f, 0.5f }, 1.5f, 0, "1.5" },
        { { -5.0f, 5.0f, 0.1f }, -2.5f, 0, "-2.5" },
        { { 0.0f, 10.0f, 1.0f }, 3.0f, 0, "3" },
        { { -2.0f, 2.0f, 1.0f }, -2.0f, 0, "-2" },
        { { 0.0f, 1.0f, 0.0f }, 0.5f, 0, "0.5000000" },
        { { -1.0f, 1.0f, 0.0002f }, 0.25f, 0, "0.2500" },
        // Whole-number intervals stay in plain notation however large the value.
        { { 0.0f, 2.0e6f, 1.0f }, 1.0e6f, 0, "1000000" },
        // The maximum length cuts the text, decimal point included.
        { { 0.0f, 100.0f, 0.01f }, 12.5f, 3, "12." },
        { { 0.0f, 100.0f, 0.01f }, 12.5f, 100, "12.50" },
    };

    for (const auto& c : cases)
    {
        auto parameter = makeFloat (c.range);
        // The plain value is normalised first because getText takes a 0..1 value. For example, 0.5
        // in 0..100 becomes 0.005 before getText turns it back into plain text.
        EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (c.value), c.maximumLength), juce::String (c.expected))
            << "interval " << c.range.interval << ", value " << c.value;
    }
}

TEST (LockableFloatParameter, TextToValueIsNormalisedClampedAndSnapped)
{
    struct Case
    {
        const char* text;
        float expectedNormalised;
    };

    // With -1..1 and a step of 0.25, the normalised value is (plain + 1) / 2. "0.5" gives 0.75,
    // and "0.6" first snaps to 0.5, so it also gives 0.75. "  0.25" gives 0.625, so leading blanks
    // are skipped. Text with no number reads as plain 0, which is 0.5 here.
    auto parameter = makeFloat ({ -1.0f, 1.0f, 0.25f });

    const std::vector<Case> cases {
        { "0.5", 0.75f },     { "-1", 0.0f },     { "0.6", 0.75f }, // snapped to the interval
        { "500", 1.0f }, // clamped to the end
        { "-3e2", 0.0f }, // clamped to the start
        { "  0.25", 0.625f }, { "volume", 0.5f }, // no number reads as 0
        { "", 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (parameter.getValueForText (c.text), c.expectedNormalised, 1.0e-6f) << c.text;
}

TEST (LockableFloatParameter, BehavesLikeAContinuousHostParameter)
{
    // The step count and flags stay the same whether the interval is 0, fine or whole, so a host
    // sees every lockable float as continuous.
    for (const auto interval : { 0.0f, 0.01f, 1.0f })
    {
        auto parameter = makeFloat ({ 0.0f, 4.0f, interval }, 1.0f);
        // 2147483647 is the largest int; a whole-number interval still does not turn into a
        // discrete step count.
        EXPECT_EQ (parameter.getNumSteps(), 2147483647) << interval;
        EXPECT_FALSE (parameter.isDiscrete());
        EXPECT_FALSE (parameter.isBoolean());
        EXPECT_TRUE (parameter.isAutomatable());
        // The default of 1 in 0..4 normalises to 1 / 4 = 0.25, while get() returns the plain value
        // 1.
        EXPECT_FLOAT_EQ (parameter.getDefaultValue(), 0.25f);
        EXPECT_FLOAT_EQ (parameter.get(), 1.0f);
    }

    auto snapped = makeFloat ({ 0.0f, 1.0f, 0.25f });
    // 0.3 snaps to the nearest step, 0.25, and getValue then reports the snapped value rather than
    // the one that was set.
    snapped.setValue (0.3f);
    EXPECT_FLOAT_EQ (snapped.get(), 0.25f);
    EXPECT_FLOAT_EQ (snapped.getValue(), 0.25f);

    // Out-of-range normalised input is clamped, so 7 reads back as the range end, 1.
    snapped.setValue (7.0f);
    EXPECT_FLOAT_EQ (snapped.get(), 1.0f);
}

TEST (LockableFloatParameter, TextConversionsFromTheAttributesReplaceTheDefaults)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction ([] (float v, int) { return juce::String (v, 1) + " dB"; })
                                .withValueFromStringFunction ([] (const juce::String&) { return 3.0f; });
    // getText(0.5) passes plain 2.0 (halfway through 0..4) to the attribute function, giving "2.0
    // dB". The fixed parse result 3.0 normalises to 3 / 4 = 0.75 whatever the text is.
    LockableFloatParameter parameter (idOf ("LEVEL"), "Level", { 0.0f, 4.0f, 0.01f }, 0.0f, attributes);

    EXPECT_EQ (parameter.getText (0.5f, 0), "2.0 dB");
    EXPECT_FLOAT_EQ (parameter.getValueForText ("anything"), 0.75f);
}

TEST (LockableAudioParameterChoice, ConvertsBetweenItemsAndText)
{
    struct Case
    {
        const char* text;
        float expectedNormalised;
    };

    LockableAudioParameterChoice parameter (idOf ("CHOICE"), "Choice", threeItems, 0);

    // Only exact item names match; anything else, including empty text, gives index 0 and so 0.
    const std::vector<Case> textCases {
        { "Gate", 0.0f },
        { "Filter", 0.5f },
        { "Beat Trigger", 1.0f },
        { "filter", 0.0f }, // case-sensitive: not an item, so the first item
        { "Not an item", 0.0f }, //
        { "", 0.0f },
    };

    for (const auto& c : textCases)
        EXPECT_FLOAT_EQ (parameter.getValueForText (c.text), c.expectedNormalised) << c.text;

    EXPECT_EQ (parameter.getText (0.0f, 0), "Gate");
    EXPECT_EQ (parameter.getText (0.5f, 0), "Filter");
    EXPECT_EQ (parameter.getText (1.0f, 0), "Beat Trigger");
    EXPECT_EQ (parameter.getText (1.0f, 4), "Beat Trigger") << "the maximum length is ignored";
    // getText rounds to the nearest item: 0.24 is plain 0.48 and so "Gate", while 0.26 is plain
    // 0.52 and so "Filter".
    EXPECT_EQ (parameter.getText (0.24f, 0), "Gate");
    EXPECT_EQ (parameter.getText (0.26f, 0), "Filter");
}

TEST (LockableAudioParameterChoice, StoresTheNearestItemIndex)
{
    struct Case
    {
        float normalised;
        int expectedIndex;
    };

    LockableAudioParameterChoice parameter (idOf ("CHOICE"), "Choice", threeItems, 2);
    EXPECT_EQ (parameter.getIndex(), 2);
    // Default index 2 of three normalises to 2 / 2 = 1, and getNumSteps counts the items rather
    // than the gaps between them.
    EXPECT_FLOAT_EQ (parameter.getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter.getNumSteps(), 3);
    EXPECT_TRUE (parameter.isDiscrete());
    EXPECT_FALSE (parameter.isBoolean());

    // Each normalised value is scaled by 2 and rounded. 0.74 gives 1.48 and index 1, while 0.76
    // gives 1.52 and index 2. -3 and 9 clamp to the first and last items.
    const std::vector<Case> cases {
        { 0.0f, 0 }, { 0.24f, 0 }, { 0.26f, 1 }, { 0.74f, 1 }, { 0.76f, 2 }, { 1.0f, 2 }, { -3.0f, 0 }, { 9.0f, 2 },
    };

    for (const auto& c : cases)
    {
        parameter.setValue (c.normalised);
        EXPECT_EQ (parameter.getIndex(), c.expectedIndex) << c.normalised;
        // getValue reports the chosen item's exact position, not the raw value that was set.
        EXPECT_FLOAT_EQ (parameter.getValue(), static_cast<float> (c.expectedIndex) / 2.0f);
        EXPECT_EQ (parameter.getCurrentChoiceName(), threeItems[c.expectedIndex]);
    }
}

TEST (LockableAudioParameterChoice, RangeSnapsPlainValuesToItems)
{
    LockableAudioParameterChoice parameter (idOf ("CHOICE"), "Choice", threeItems, 0);
    // The range holds plain item indices 0..2 with step 1, so its own snap and convert calls
    // clamp. 1.4 snaps to 1, 7 snaps to 2, and 5 normalises to 1.
    const auto& range = parameter.getNormalisableRange();

    EXPECT_FLOAT_EQ (range.start, 0.0f);
    EXPECT_FLOAT_EQ (range.end, 2.0f);
    EXPECT_FLOAT_EQ (range.interval, 1.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (1.4f), 1.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (7.0f), 2.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (5.0f), 1.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (-1.0f), 0.0f);
    // An index past the end, as an old state might hold, lands on the last item.
    EXPECT_FLOAT_EQ (parameter.convertTo0to1 (16.0f), 1.0f);
}

TEST (LockableAudioParameterChoice, SingleItemListNeverDividesByZero)
{
    // With one item the plain range is 0..0, so normalising by its length would divide by zero.
    // Every value must instead land on index 0.
    LockableAudioParameterChoice parameter (idOf ("CHOICE"), "Choice", juce::StringArray { "Only" }, 0);

    EXPECT_FLOAT_EQ (parameter.getDefaultValue(), 0.0f);
    EXPECT_FLOAT_EQ (parameter.getValueForText ("Only"), 0.0f);
    parameter.setValue (0.7f);
    EXPECT_EQ (parameter.getIndex(), 0);
    EXPECT_EQ (parameter.getText (parameter.getValue(), 0), "Only");
}

TEST (LockableAudioParameterBool, ReadsTextAsOnOrOff)
{
    struct Case
    {
        const char* text;
        float expected;
    };

    LockableAudioParameterBool parameter (idOf ("SWITCH"), "Switch", false);

    // Besides the words, a number reads as on when it is non-zero, so "2", "-1" and "1.0" turn the
    // switch on and "0" turns it off. Unknown words and empty text read as off.
    const std::vector<Case> cases {
        { "On", 1.0f }, { "YES", 1.0f }, { "true", 1.0f }, { "Off", 0.0f },   { "no", 0.0f }, { "FALSE", 0.0f },
        { "2", 1.0f },  { "-1", 1.0f },  { "0", 0.0f },    { "maybe", 0.0f }, { "", 0.0f },   { "1.0", 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parameter.getValueForText (c.text), c.expected) << c.text;

    // getText splits at 0.5: 0.49 gives "Off" and 0.5 gives "On".
    EXPECT_EQ (parameter.getText (0.0f, 0), "Off");
    EXPECT_EQ (parameter.getText (0.49f, 0), "Off");
    EXPECT_EQ (parameter.getText (0.5f, 0), "On");
    EXPECT_EQ (parameter.getText (1.0f, 1), "On") << "the maximum length is ignored";
}

TEST (LockableAudioParameterBool, KeepsTheHostsValueUnrounded)
{
    LockableAudioParameterBool parameter (idOf ("SWITCH"), "Switch", true);
    EXPECT_FLOAT_EQ (parameter.getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
    EXPECT_EQ (parameter.getNumSteps(), 2);
    EXPECT_TRUE (parameter.isDiscrete());
    EXPECT_TRUE (parameter.isBoolean());

    // The normalised 0.3 is stored as given and only rounded when read. So get() is false and the
    // text is "Off", while getValue still returns 0.3.
    parameter.setValue (0.3f);
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.3f);
    EXPECT_FALSE (parameter.get());
    EXPECT_EQ (parameter.getText (parameter.getValue(), 0), "Off");

    const auto& range = parameter.getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, 0.0f);
    EXPECT_FLOAT_EQ (range.end, 1.0f);
    EXPECT_FLOAT_EQ (range.interval, 1.0f);
    EXPECT_FLOAT_EQ (range.skew, 1.0f);
}

namespace
{
// Records what each class passes to its change hook.
struct RecordingFloat : LockableFloatParameter
{
    using LockableFloatParameter::LockableFloatParameter;
    // Runs from setValue, as the test below relies on, and appends the plain value in call order.
    void valueChanged (float newValue) override { received.push_back (newValue); }
    std::vector<float> received;
};

struct RecordingChoice : LockableAudioParameterChoice
{
    using LockableAudioParameterChoice::LockableAudioParameterChoice;
    // Receives the rounded item index rather than the normalised value.
    void valueChanged (int newIndex) override { received.push_back (newIndex); }
    std::vector<int> received;
};

struct RecordingBool : LockableAudioParameterBool
{
    using LockableAudioParameterBool::LockableAudioParameterBool;
    // Receives the rounded on/off answer rather than the stored normalised value.
    void valueChanged (bool newValue) override { received.push_back (newValue); }
    std::vector<bool> received;
};
} // namespace

TEST (LockableParameters, ChangeHookReceivesThePlainValue)
{
    RecordingFloat floatParameter (idOf ("F"), "F", { 0.0f, 10.0f, 0.5f }, 0.0f);
    // 0.34 of 0..10 is plain 3.4, which snaps to the step 3.5 before the hook sees it.
    floatParameter.setValue (0.34f);
    EXPECT_EQ (floatParameter.received, std::vector<float> { 3.5f });

    RecordingChoice choiceParameter (idOf ("C"), "C", threeItems, 0);
    // 0.74 scales to 1.48 and rounds to index 1.
    choiceParameter.setValue (0.74f);
    EXPECT_EQ (choiceParameter.received, std::vector<int> { 1 });

    RecordingBool boolParameter (idOf ("B"), "B", false);
    // The bool hook gets the rounded answer, so 0.3 passes false and 0.5 passes true.
    boolParameter.setValue (0.3f);
    boolParameter.setValue (0.5f);
    EXPECT_EQ (boolParameter.received, (std::vector<bool> { false, true }));
}

TEST (LockableParameters, LockIsAFlagThatNeverBlocksChanges)
{
    LockableFloatParameter floatParameter (idOf ("F"), "F", { 0.0f, 1.0f, 0.01f }, 0.0f);
    LockableAudioParameterChoice choiceParameter (idOf ("C"), "C", threeItems, 0);
    LockableAudioParameterBool boolParameter (idOf ("B"), "B", false);

    for (juce::AudioProcessorParameter* parameter :
         std::initializer_list<juce::AudioProcessorParameter*> { &floatParameter, &choiceParameter, &boolParameter })
    {
        // All three kinds share the LockableRangeAudioParameter base, which holds the lock flag.
        auto* lockable = dynamic_cast<LockableRangeAudioParameter*> (parameter);
        ASSERT_NE (lockable, nullptr);
        EXPECT_FALSE (lockable->isUserLocked());

        lockable->setUserLocked (true);
        EXPECT_TRUE (lockable->isUserLocked());

        // The flag is only something to read back: setValueNotifyingHost still stores 1 while the
        // parameter is locked.
        parameter->setValueNotifyingHost (1.0f);
        EXPECT_FLOAT_EQ (parameter->getValue(), 1.0f) << "a locked parameter still takes host changes";
        EXPECT_TRUE (lockable->isUserLocked());

        lockable->setUserLocked (false);
        EXPECT_FALSE (lockable->isUserLocked());
    }
}

TEST (LockableParameters, LockIsSafeToFlipFromManyThreads)
{
    LockableAudioParameterBool parameter (idOf ("B"), "B", false);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&parameter, t]
            {
                // Four threads each flip the flag 10000 times with offset phases, so their writes
                // overlap. Once every thread has joined, the last write must be the one read back.
                for (int i = 0; i < 10000; ++i)
                    parameter.setUserLocked (((i + t) % 2) == 0);
            });

    for (auto& thread : threads)
        thread.join();

    parameter.setUserLocked (true);
    EXPECT_TRUE (parameter.isUserLocked());
}

TEST (NonAutomatableParameters, ReportThemselvesNotAutomatableAndCannotBeLocked)
{
    NonAutomatableFloatParameter floatParameter (idOf ("Q"), "Q", { -1000.0f, 1000.0f, 0.01f }, 0.0f);
    NonAutomatableBoolParameter boolParameter (idOf ("S"), "S", true);

    for (juce::AudioProcessorParameter* parameter :
         std::initializer_list<juce::AudioProcessorParameter*> { &floatParameter, &boolParameter })
    {
        EXPECT_FALSE (parameter->isAutomatable());
        // These kinds do not derive from LockableRangeAudioParameter, so the cast gives null and
        // no lock can be set on them.
        EXPECT_EQ (dynamic_cast<LockableRangeAudioParameter*> (parameter), nullptr);
    }

    // Everything else is JUCE's own behaviour.
    const juce::AudioProcessorParameter& asFloat = floatParameter;
    const juce::AudioProcessorParameter& asBool = boolParameter;
    // 12.5 with a step of 0.01 gets two decimals, the same as the lockable float gives.
    EXPECT_EQ (asFloat.getText (floatParameter.convertTo0to1 (12.5f), 0), "12.50");
    EXPECT_FLOAT_EQ (asBool.getDefaultValue(), 1.0f);
}

TEST (LockableParameters, ValuesThatAreNoNumbersGiveTheDefault)
{
    // The skew of 0.3 makes the expected default a skewed normalised value rather than a linear
    // one, so the test also covers that mapping.
    LockableFloatParameter lockableFloat (idOf ("F"), "F", { 20.0f, 20000.0f, 0.0f, 0.3f }, 1000.0f);
    LockableAudioParameterChoice choice (idOf ("C"), "C", threeItems, 1);
    LockableAudioParameterBool toggle (idOf ("B"), "B", true);
    NonAutomatableFloatParameter stateValue (idOf ("Q"), "Q", { -1000.0f, 1000.0f, 0.01f }, 0.5f);
    // Text reads as a number only for the continuous kinds; a list or a switch reads it as an item or
    // an answer, which these texts are not.
    const std::vector<juce::AudioProcessorParameter*> continuous { &lockableFloat, &stateValue };

    for (const auto* text : { "nan", "-nan", "NaN", "inf", "-inf", "Infinity" })
    {
        SCOPED_TRACE (text);
        for (auto* parameter : continuous)
            EXPECT_FLOAT_EQ (parameter->getValueForText (text), parameter->getDefaultValue()) << parameter->getName (8);
    }

    // Huge numbers are still clamped to the range's ends.
    EXPECT_FLOAT_EQ (lockableFloat.getValueForText ("1e30"), 1.0f);
    // The cast reaches getValueForText through the base interface, where -1e30 clamps to the
    // start, 0.
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter&> (stateValue).getValueForText ("-1e30"), 0.0f);

    for (const auto value : { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (value);
        for (auto* parameter : { static_cast<juce::AudioProcessorParameter*> (&lockableFloat),
                                 static_cast<juce::AudioProcessorParameter*> (&choice),
                                 static_cast<juce::AudioProcessorParameter*> (&toggle) })
        {
            // 0.25 matches none of the three defaults (skewed 1000, 0.5 for index 1, and 1 for
            // true). So a match afterwards shows that the non-finite value reset the parameter
            // rather than leaving the earlier value in place.
            parameter->setValueNotifyingHost (0.25f);
            parameter->setValueNotifyingHost (value);
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (8);
        }
    }
}

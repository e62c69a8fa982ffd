/*
 * Checks that the plug-in's state survives JUCE's VST3 hosting, that damaged state blocks are
 * ignored, and how the host program list is ordered. Each test loads the bundle through
 * hostsession, sets or plays a state, calls refreshHostView so the host's parameter view matches
 * the plug-in, and saves with hostState. The saved block is then restored into the same or a fresh
 * instance, and the results are compared as parameter vectors (valuesOf over ownParameters) or as
 * parts of the plug-in's XML. Parameter vectors are compared by index, so they must all come from
 * ownParameters in the same order.
 */
#include "integration/HostSession.h"
#include "processor/AudioAnalysis.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

using namespace hostsession;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// The first test stops unless ownParameters returns exactly this many, because the vectors below
// are lined up by index.
constexpr int ownParameterCount = 205;
// A fixed seed makes every random value repeat from run to run; the tests print it through
// SCOPED_TRACE.
constexpr juce::int64 seed = 0x5eed2026;

juce::MidiBuffer chord()
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto note : { 48, 55, 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), position++);
    return midi;
}

// Random values everywhere, then the quaternion oscillator on and every voice switched on, so that
// rendering moves the voices' quaternions away from what their parameters hold.
void randomiseSoundingState (juce::AudioPluginInstance& instance, juce::Random& random)
{
    // The overrides below run after the random pass, so it cannot undo them.
    randomise (ownParameters (instance), random);
    parameterWithId (instance, "OSC_TYPE_")->setValueNotifyingHost (0.0f);
    // Sets VOICES_ENABLED_NUM_0 through VOICES_ENABLED_NUM_7 to 1.
    for (int voice = 0; voice < 8; ++voice)
        parameterWithId (instance, "VOICES_ENABLED_NUM_" + juce::String (voice))->setValueNotifyingHost (1.0f);
}

// Prepares, renders the chord, checks that every sample is finite, then releases, so the instance
// is left unprepared.
void play (juce::AudioPluginInstance& instance, double seconds)
{
    instance.prepareToPlay (rate, blockSize);
    const auto audio = renderSeconds (instance, rate, blockSize, seconds, chord());
    EXPECT_TRUE (audioanalysis::allFinite (audio));
    instance.releaseResources();
}

// "id=value" of every PARAM child, for comparing quaternion lists.
std::map<juce::String, float> paramValues (const juce::XmlElement* parent)
{
    std::map<juce::String, float> values;
    // A missing child yields an empty map, so a state without QUAT compares equal only to another
    // state without one.
    if (parent != nullptr)
        for (const auto* param : parent->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}

// Attribute name to value, so two elements compare equal whatever order their attributes are in.
std::map<juce::String, juce::String> attributes (const juce::XmlElement* element)
{
    std::map<juce::String, juce::String> all;
    if (element != nullptr)
        for (int i = 0; i < element->getNumAttributes(); ++i)
            all[element->getAttributeName (i)] = element->getAttributeValue (i);
    return all;
}

// The connection list of a state's MODULATION_SYSTEM without its time stamps: source, target and the
// float values of amount and offset.
std::vector<juce::String> connections (const juce::XmlElement& state)
{
    std::vector<juce::String> list;
    const auto* modulation = state.getChildByName ("MODULATION_SYSTEM");
    const auto* connectionList =
        modulation != nullptr ? modulation->getChildByName ("MODULATION_CONNECTIONS") : nullptr;
    if (connectionList != nullptr)
        for (const auto* c : connectionList->getChildWithTagNameIterator ("CONNECTION"))
            list.push_back (c->getStringAttribute ("sourceId") + " -> " + c->getStringAttribute ("targetId") + " "
                            + juce::String ((float) c->getDoubleAttribute ("amount"), 9) + " "
                            + juce::String ((float) c->getDoubleAttribute ("offset"), 9));
    return list;
}

juce::String describeDifferences (juce::AudioPluginInstance& instance,
                                  const std::vector<float>& expected,
                                  const std::vector<float>& actual,
                                  float tolerance)
{
    juce::StringArray lines;
    const auto parameters = ownParameters (instance);
    // Only the shared prefix is compared; names come from ownParameters of the instance, so both
    // vectors must follow that order.
    for (size_t i = 0; i < std::min (expected.size(), actual.size()); ++i)
        if (std::abs (expected[i] - actual[i]) > tolerance)
            lines.add (parameters[i]->getName (64) + ": " + juce::String (expected[i], 7) + " became "
                       + juce::String (actual[i], 7));
    return lines.joinIntoString ("\n");
}

void expectSameValues (juce::AudioPluginInstance& instance, const std::vector<float>& expected, float tolerance)
{
    const auto actual = valuesOf (ownParameters (instance));
    // Sizes are checked first, so describeDifferences never indexes past the instance's
    // parameters; with tolerance 0 any change at all is listed.
    ASSERT_EQ (actual.size(), expected.size());
    const auto differences = describeDifferences (instance, expected, actual, tolerance);
    EXPECT_TRUE (differences.isEmpty()) << differences;
}

juce::MemoryBlock bytes (const juce::String& text)
{
    // The raw UTF-8 bytes, with no terminating zero byte.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A block with the given header fields and payload.
juce::MemoryBlock framed (const char* magic, juce::uint32 length, const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    // The length is written as given, independent of the payload, so header and data can disagree
    // on purpose; 0x80000000 becomes a negative int.
    out.writeInt ((int) length);
    out.write (payload.getData(), payload.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock textOf (const juce::MemoryBlock& pluginBlock)
{
    // Drops the 8-byte magic and length header and keeps the rest, including the trailing zero
    // byte.
    return juce::MemoryBlock (static_cast<const char*> (pluginBlock.getData()) + 8, pluginBlock.getSize() - 8);
}
} // namespace

TEST (HostState, RoundTripsParametersQuaternionsAndConnectionsIntoAFreshInstance)
{
    SCOPED_TRACE ("random seed " + juce::String::toHexString (seed));
    juce::Random random (seed);

    auto original = loadInstance (rate, blockSize);
    ASSERT_NE (original, nullptr);
    ASSERT_EQ (ownParameters (*original).size(), (size_t) ownParameterCount);

    randomiseSoundingState (*original, random);
    play (*original, 1.0);
    // Without this, the values read next would show what the host last set rather than what the
    // plug-in rounded or kept.
    refreshHostView (*original);
    const auto expected = valuesOf (ownParameters (*original));

    const auto saved = hostState (*original);
    const auto savedXml = xmlOfPluginBlock (pluginBlockOf (saved));
    ASSERT_NE (savedXml, nullptr);
    ASSERT_EQ (savedXml->getTagName(), "PARAMETERS");

    // The live quaternions must differ from the per-voice quaternion parameters, or the comparison
    // below could not tell the QUAT child from those parameters.
    const auto savedQuaternions = paramValues (savedXml->getChildByName ("QUAT"));
    // The saved QUAT child must hold exactly 32 PARAM entries.
    ASSERT_EQ (savedQuaternions.size(), 32u);
    const auto savedParameters = paramValues (savedXml.get());
    int moved = 0;
    // Counts quaternion ids that also appear as top-level PARAM entries with a different value.
    for (const auto& [id, value] : savedQuaternions)
        moved += savedParameters.count (id) == 1 && savedParameters.at (id) != value ? 1 : 0;
    ASSERT_GT (moved, 0) << "rendering moved no quaternion";

    auto fresh = loadInstance (rate, blockSize);
    ASSERT_NE (fresh, nullptr);
    restore (*fresh, saved);
    // A tolerance of 1e-6 allows for float rounding through the XML text.
    expectSameValues (*fresh, expected, 1.0e-6f);

    const auto resavedXml = pluginXml (*fresh);
    ASSERT_NE (resavedXml, nullptr);
    EXPECT_EQ (paramValues (resavedXml->getChildByName ("QUAT")), savedQuaternions);
    EXPECT_EQ (attributes (resavedXml->getChildByName ("LOCKS")), attributes (savedXml->getChildByName ("LOCKS")));
    EXPECT_EQ (connections (*resavedXml), connections (*savedXml));
    EXPECT_EQ (resavedXml->getStringAttribute ("presetName"), savedXml->getStringAttribute ("presetName"));

    // The restored instance plays.
    fresh->prepareToPlay (rate, blockSize);
    // The fresh instance was never prepared before, so this is its first render.
    const auto audio = renderSeconds (*fresh, rate, blockSize, 0.5, chord());
    EXPECT_TRUE (audioanalysis::allFinite (audio));
}

TEST (HostState, LocksAndConnectionsOfARestoredBlockSurviveTheNextSave)
{
    auto source = loadInstance (rate, blockSize);
    ASSERT_NE (source, nullptr);
    // The default state of a fresh instance is the starting point that gets edited.
    auto xml = pluginXml (*source);
    ASSERT_NE (xml, nullptr);

    auto* locks = xml->getChildByName ("LOCKS");
    ASSERT_NE (locks, nullptr);
    locks->setAttribute ("LADDER_FREQ", "1");
    locks->setAttribute ("LADDER_RES", "1");
    // Only the two real ids are checked later, so the unknown lock may be dropped or kept.
    locks->setAttribute ("NOT_A_PARAMETER", "1");

    // The existing modulation system is removed so that only the two crafted connections are left.
    xml->removeChildElement (xml->getChildByName ("MODULATION_SYSTEM"), true);
    auto* modulation = xml->createNewChildElement ("MODULATION_SYSTEM");
    modulation->setAttribute ("version", "1.1");
    modulation->setAttribute ("numVoices", 8);
    auto* list = modulation->createNewChildElement ("MODULATION_CONNECTIONS");
    list->setAttribute ("version", "1.1");
    list->setAttribute ("numConnections", 2);
    const auto addConnection = [list] (const char* sourceId, const char* targetId, double amount)
    {
        auto* connection = list->createNewChildElement ("CONNECTION");
        connection->setAttribute ("sourceId", sourceId);
        connection->setAttribute ("targetId", targetId);
        connection->setAttribute ("amount", amount);
        connection->setAttribute ("offset", 0.0);
    };
    addConnection ("MLFO1@0#0", "LADDER_RES@0", 0.5);
    // The double value of the float, so reading it back as a float gives exactly -0.376f.
    addConnection ("MPE@0#2", "VCA_AMOUNT@0", (double) -0.376f);
    // The expected list, taken from the edited XML before any instance sees it.
    const auto crafted = connections (*xml);

    auto restored = loadInstance (rate, blockSize);
    ASSERT_NE (restored, nullptr);
    restore (*restored, hostStateCarrying (pluginBlockFor (*xml)));

    // Saved before any editor was opened: the locks still wait to be applied, and must not be lost.
    const auto resaved = pluginXml (*restored);
    ASSERT_NE (resaved, nullptr);
    const auto resavedLocks = attributes (resaved->getChildByName ("LOCKS"));
    for (const auto* id : { "LADDER_FREQ", "LADDER_RES" })
    {
        ASSERT_EQ (resavedLocks.count (id), 1u) << id;
        EXPECT_EQ (resavedLocks.at (id), "1") << id;
    }
    EXPECT_EQ (connections (*resaved), crafted);

    // And once more through a third instance.
    auto third = loadInstance (rate, blockSize);
    ASSERT_NE (third, nullptr);
    // This restores from a state that the second instance saved itself, not from the crafted
    // block.
    restore (*third, hostState (*restored));
    const auto again = pluginXml (*third);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (attributes (again->getChildByName ("LOCKS")), resavedLocks);
    EXPECT_EQ (connections (*again), crafted);
}

TEST (HostState, MalformedBlocksChangeNothingAndTheInstanceStillPlays)
{
    SCOPED_TRACE ("random seed " + juce::String::toHexString (seed));
    juce::Random random (seed);

    // The instance under test holds random values; the blocks carry the state of another instance, so
    // that a block wrongly taken would show in the values.
    auto other = loadInstance (rate, blockSize);
    ASSERT_NE (other, nullptr);
    const auto otherBlock = pluginBlockOf (hostState (*other));
    // The block must be larger than its 9 bytes of framing, so it carries some text.
    ASSERT_GT (otherBlock.getSize(), 9u);
    refreshHostView (*other);
    const auto otherValues = valuesOf (ownParameters (*other));
    // otherText ends with the zero byte; halfText keeps its first half and therefore has no
    // terminator.
    const auto otherText = textOf (otherBlock);
    const auto halfText = juce::MemoryBlock (otherText.getData(), otherText.getSize() / 2);

    auto instance = loadInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    randomise (ownParameters (*instance), random);
    play (*instance, 0.2);
    refreshHostView (*instance);
    // Each case first restores this state, so every case starts from the same values, whatever the
    // previous case did.
    const auto ownState = hostState (*instance);
    const auto before = valuesOf (ownParameters (*instance));

    juce::MemoryBlock randomBytes (4096);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());
    // One hundred thousand nested elements inside PARAMETERS.
    juce::String deep;
    deep.preallocateBytes (800000);
    deep << "<PARAMETERS>";
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    for (int i = 0; i < 100000; ++i)
        deep << "</a>";
    deep << "</PARAMETERS>";
    // The length counts the UTF-8 bytes and no zero byte follows, so these blocks are 8 bytes plus
    // the text.
    const auto text = [] (const juce::String& t)
    { return framed ("VC2!", (juce::uint32) t.getNumBytesAsUTF8(), bytes (t)); };

    struct Case
    {
        juce::String label;
        juce::MemoryBlock block;
        bool restores = false;
    };
    std::vector<Case> cases;
    // Prefixes of 1 to 8 bytes, all shorter than the 9-byte minimum of magic, length and
    // terminator.
    for (size_t size = 1; size <= 8; ++size)
        cases.push_back ({ juce::String ((int) size) + " bytes", juce::MemoryBlock (otherBlock.getData(), size) });
    // The length excludes the zero byte, so only the magic is wrong.
    cases.push_back ({ "wrong magic", framed ("VC2?", (juce::uint32) otherText.getSize() - 1, otherText) });
    cases.push_back ({ "zero length", framed ("VC2!", 0, otherText) });
    cases.push_back ({ "negative length", framed ("VC2!", 0x80000000u, otherText) });
    cases.push_back ({ "length of all ones", framed ("VC2!", 0xffffffffu, otherText) });
    cases.push_back ({ "length 0x7fffffff, cut text", framed ("VC2!", 0x7fffffffu, halfText) });
    cases.push_back (
        { "length beyond the data, cut text", framed ("VC2!", (juce::uint32) otherText.getSize() + 100, halfText) });
    // Length 4 followed by four zero bytes.
    cases.push_back ({ "zero byte first", framed ("VC2!", 4, juce::MemoryBlock (4, true)) });
    cases.push_back ({ "text that is no XML", text ("hello world") });
    cases.push_back ({ "XML that does not parse", text ("<PARAMETERS><PARAM id=\"x\" ") });
    cases.push_back ({ "XML nested too deep", text (deep) });
    cases.push_back ({ "random bytes", randomBytes });
    cases.push_back (
        { "random bytes after the header", framed ("VC2!", (juce::uint32) randomBytes.getSize(), randomBytes) });
    // A length beyond the data is cut to the bytes present: a complete text is still a state.
    cases.push_back ({ "length beyond the data, whole text",
                       framed ("VC2!", (juce::uint32) otherText.getSize() + 1000, otherText),
                       true });

    // Each case fails or is restored on its own: blocks that are rejected must leave the values
    // exactly as they were, and the one accepted case must match the other instance within 1e-6.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        restore (*instance, ownState);
        restore (*instance, hostStateCarrying (c.block));
        expectSameValues (*instance, c.restores ? otherValues : before, c.restores ? 1.0e-6f : 0.0f);

        // Every case also has to render finite audio afterwards.
        instance->prepareToPlay (rate, blockSize);
        const auto audio = renderSeconds (*instance, rate, blockSize, 0.1, chord());
        instance->releaseResources();
        EXPECT_TRUE (audioanalysis::allFinite (audio));
    }
}

TEST (HostPrograms, ListsTheLibraryFactoryFirstThenBanksIgnoringCaseAndSelectingOneChangesNothing)
{
    const juce::File home (vektest::temporaryHome());
    const auto presets =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("dorvane/VEK/Presets");
    // The test stops before deleting anything unless the presets folder lies under the temporary
    // home.
    ASSERT_TRUE (vektest::temporaryHome().size() > 0 && presets.isAChildOf (home)) << presets.getFullPathName();

    // The library is scanned when an instance is created, so this tree is what the next instance lists.
    presets.deleteRecursively();
    const auto writePreset = [&presets] (const juce::String& bank, const juce::String& name)
    {
        const auto file = presets.getChildFile (bank).getChildFile (name + ".noodle");
        // ASSERT inside the lambda only leaves the lambda, so the preset writes that follow still
        // run.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (
            file.replaceWithText ("<PRESET presetName=\"" + name + "\" Version=\"1.2.6.4\"><PARAMETERS/></PRESET>"));
    };
    writePreset ("Zeta", "Omega");
    writePreset ("aardvark", "Zed");
    writePreset ("aardvark", "beta");
    writePreset ("Mango", "Pulp");
    writePreset ("Factory", "Bass 1");
    writePreset ("Factory", "alpha");

    auto instance = loadInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);

    juce::StringArray listed;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        listed.add (instance->getProgramName (i));
    // Factory comes first, then the banks by name ignoring case (aardvark, Mango, Zeta), and
    // within each bank the names ignoring case: alpha before Bass 1, beta before Zed.
    EXPECT_EQ (listed, juce::StringArray ({ "alpha", "Bass 1", "beta", "Zed", "Pulp", "Omega" }));

    instance->prepareToPlay (rate, blockSize);
    renderSeconds (*instance, rate, blockSize, 0.05);
    refreshHostView (*instance);
    const auto before = valuesOf (ownParameters (*instance));

    for (const auto program : { 3, 1, 5 })
    {
        SCOPED_TRACE ("program " + juce::String (program));
        // Programs are picked out of list order to cover banks other than Factory.
        instance->setCurrentProgram (program);
        renderSeconds (*instance, rate, blockSize, 0.05);
        refreshHostView (*instance);
        // Selecting a program changes no parameter, and the current program still reads 0.
        expectSameValues (*instance, before, 0.0f);
        EXPECT_EQ (instance->getCurrentProgram(), 0);
    }
    instance->releaseResources();

    // Removes the preset tree so later instances scan an empty library.
    presets.deleteRecursively();
}

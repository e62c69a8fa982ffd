/*
 * Tests how the processor saves and restores its state block, and how it answers the host about
 * presets, programs and bypass. Helpers at the top save a block, strip its binary header to reach
 * the XML text, rebuild a block from edited XML and restore it. Most tests therefore follow one
 * path: save, edit the XML, restore, then compare parameter values, quaternions, modulation
 * connections, locks or the preset path. StateFixture clears the current preset path so that no
 * test depends on where the factory file lies. Helpers near the end plant non-finite or huge
 * numbers in states and preset files, then check that parameters, voices, host notifications and
 * the next save all stay finite.
 */
#include "processor/PluginProcessor.h"
#include "processor/ProcessorTestSupport.h"

#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

namespace
{
// Returns the block in the form getStateInformation hands to a host, header included, so tests can
// inspect or corrupt its bytes.
juce::MemoryBlock saveState (VEKAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Skips the 8 header bytes (4 of magic, 4 of length) and drops the trailing zero byte, so a
// 100-byte block gives 91 bytes of text. It needs a block of at least 9 bytes and never reads the
// length field.
juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Returns null when the text does not parse.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block) { return juce::parseXML (xmlTextOf (block)); }

// Writes the XML behind the same header that getStateInformation produces, so edited states reach
// setStateInformation in the form a host would send them.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

void restore (VEKAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Normalised values in the processor's parameter order, so two vectors compare equal only if each
// parameter matches at the same index.
std::vector<float> parameterValues (VEKAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Seeded, so each seed gives the same values on every run; BrokenBlocksChangeNothing asserts that
// undo is possible after this has run.
void randomiseParameters (VEKAudioProcessor& processor, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Legal values only: a switch holds any normalised value it is given, but a state keeps its setting.
    for (auto* parameter : processor.getParameters())
    {
        auto value = unit (random);
        if (const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            value = ranged->convertTo0to1 (ranged->convertFrom0to1 (value));
        parameter->setValueNotifyingHost (value);
    }
}

LockableRangeAudioParameter& lockable (VEKAudioProcessor& processor, const juce::String& id)
{
    // Looks the parameter up by id in the value-tree state; the expectation reports the id if it
    // is not a lockable parameter.
    auto* parameter = dynamic_cast<LockableRangeAudioParameter*> (processor.parameters.getParameter (id));
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

// One quaternion per voice in the preset manager's voice order; the block test indexes this by i /
// 4 for its 32 saved components.
std::vector<VEKsc::Quaternion> quaternions (VEKAudioProcessor& processor)
{
    std::vector<VEKsc::Quaternion> result;
    for (auto* voice : processor.presetManager->voices)
        result.push_back (voice->quaternionOsc.getQuaternion());
    return result;
}

// Renders each connection of the saved modulation tree as "source > target amount", so two
// processors can be compared as plain strings in list order.
juce::StringArray connectionsOf (VEKAudioProcessor& processor)
{
    juce::StringArray result;
    const auto modulation = processor.modulationSystem->saveModulationState();
    for (const auto& connection : modulation.getChildWithName ("MODULATION_CONNECTIONS"))
        result.add (connection.getProperty ("sourceId").toString() + " > "
                    + connection.getProperty ("targetId").toString() + " "
                    + connection.getProperty ("amount").toString());
    return result;
}

// Null when the state has no modulation system, or that system has no connection list.
juce::XmlElement* connectionList (juce::XmlElement& state)
{
    auto* modulation = state.getChildByName ("MODULATION_SYSTEM");
    return modulation != nullptr ? modulation->getChildByName ("MODULATION_CONNECTIONS") : nullptr;
}

// Replaces all connections in the state with one from MLFO1@0#0 to OUT_DRIVE@0. An empty version
// removes the attribute, giving the version-less list that the upgrade test converts.
void setConnections (juce::XmlElement& state, const juce::String& version, float amount)
{
    auto* list = connectionList (state);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_NE (list, nullptr);
    list->deleteAllChildElements();
    if (version.isEmpty())
        list->removeAttribute ("version");
    else
        list->setAttribute ("version", version);

    auto* connection = list->createNewChildElement ("CONNECTION");
    connection->setAttribute ("sourceId", "MLFO1@0#0");
    connection->setAttribute ("targetId", "OUT_DRIVE@0");
    connection->setAttribute ("amount", amount);
    connection->setAttribute ("offset", 0.0);
}

// A processor with no current preset, so that nothing a test does rests on the factory file's path.
struct StateFixture : ::testing::Test
{
    // Runs after the processor member is built, so whatever path its construction set is cleared
    // before the test body starts.
    StateFixture() { processor.presetManager->currentPresetPath = {}; }

    VEKAudioProcessor processor;
};
} // namespace

// The block is the magic, the little-endian length of the text, the text itself and a closing
// zero. The length counts neither the 8 header bytes nor the zero, so it equals the size minus 9.
TEST_F (StateFixture, BlockIsTheMagicTheLengthAndOneLineOfXml)
{
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    // Written on one line: the XML declaration and the root's start are joined by a single space,
    // and no line break appears anywhere.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The length field counts UTF-8 bytes, so it agrees with the text even if a character takes
    // several bytes.
    EXPECT_EQ ((size_t) text.getNumBytesAsUTF8(), block.getSize() - 9);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Version"), "1.2.6.4");

    // Parameters first, then the four extra children in their order.
    juce::StringArray extras;
    for (auto* child : xml->getChildIterator())
        if (child->getTagName() != "PARAM")
            extras.add (child->getTagName());
    EXPECT_EQ (extras.joinIntoString (" "), "LOCKS QUAT MODULATION_SYSTEM INFO");
    // A fresh processor has no lock, yet LOCKS is written empty rather than left out. INFO
    // likewise keeps an empty Path, the one the fixture cleared.
    EXPECT_EQ (xml->getChildByName ("LOCKS")->getNumAttributes(), 0);
    EXPECT_TRUE (xml->getChildByName ("INFO")->hasAttribute ("Path"));
    EXPECT_EQ (xml->getChildByName ("INFO")->getStringAttribute ("Path"), "");

    // 32 entries, voice by voice in the order L I J K, each exact to the float.
    const auto* quat = xml->getChildByName ("QUAT");
    ASSERT_EQ (quat->getNumChildElements(), 32);
    const auto live = quaternions (processor);
    const char* prefixes[] = { "VEKSC_QUAT_L_", "VEKSC_QUAT_I_", "VEKSC_QUAT_J_", "VEKSC_QUAT_K_" };
    for (int i = 0; i < 32; ++i)
    {
        const auto* entry = quat->getChildElement (i);
        // Entry i belongs to voice i / 4 and component i % 4: entry 9 is VEKSC_QUAT_I_2, compared
        // with component 1 of voice 2.
        EXPECT_EQ (entry->getStringAttribute ("id"), prefixes[i % 4] + juce::String (i / 4));
        EXPECT_EQ ((float) entry->getDoubleAttribute ("value"), live[(size_t) i / 4][(size_t) i % 4]);
    }
}

TEST_F (StateFixture, QuaternionTextKeepsEveryDigitOfTheFloat)
{
    // 0.1f is not exact in binary. Its float value widened to double reads 0.10000000149011612,
    // and writing all those digits lets it be read back as the same float. Exact values such as
    // -0.5 keep a short form with one decimal.
    processor.presetManager->voices[0]->quaternionOsc.restoreQuaternion ({ 0.1f, 0.0f, -0.5f, 1.0f });
    const auto xml = xmlOf (saveState (processor));
    const auto* quat = xml->getChildByName ("QUAT");
    EXPECT_EQ (quat->getChildElement (0)->getStringAttribute ("value"), "0.10000000149011612");
    EXPECT_EQ (quat->getChildElement (1)->getStringAttribute ("value"), "0.0");
    EXPECT_EQ (quat->getChildElement (2)->getStringAttribute ("value"), "-0.5");
    EXPECT_EQ (quat->getChildElement (3)->getStringAttribute ("value"), "1.0");
}

// A state that has been through audio, random values, a lock and a restored connection must arrive
// whole in a second processor.
TEST (PluginProcessorState, RoundTripIntoAFreshInstanceKeepsEverything)
{
    VEKAudioProcessor original;
    randomiseParameters (original, 7);
    // A note is rendered before saving, so the state comes from a processor that has played.
    processortest::prepare (original, 48000.0, 256);
    processortest::render (original, 256, 4800, processortest::singleNote (0, 4000, 60));
    lockable (original, LADDER_FREQ).setUserLocked (true);

    auto state = xmlOf (saveState (original));
    // The original gets one versioned connection through a restore of its own, so both processors
    // hold their list after the same restore path before they are compared.
    setConnections (*state, "1.1", 0.25f);
    restore (original, blockOf (*state));

    const auto saved = saveState (original);
    VEKAudioProcessor copy;
    restore (copy, saved);

    EXPECT_EQ (parameterValues (copy), parameterValues (original));
    EXPECT_EQ (quaternions (copy), quaternions (original));
    EXPECT_EQ (connectionsOf (copy), connectionsOf (original));
    EXPECT_EQ (connectionsOf (copy).size(), 1);
    EXPECT_EQ (copy.parameters.state.getProperty ("presetName"), original.parameters.state.getProperty ("presetName"));
    // After a restore, the kick weight of all eight voices is zero.
    for (int voice = 0; voice < 8; ++voice)
        EXPECT_EQ (copy.presetManager->voices[(size_t) voice]->quaternionOsc.getKickWeight(), 0.0f);

    // The locks wait for the editor, yet a project saved before it opens still carries them.
    EXPECT_FALSE (lockable (copy, LADDER_FREQ).isUserLocked());
    // The pending locks are written back into LOCKS, so a save made before the editor opens does
    // not lose them.
    EXPECT_TRUE (xmlOf (saveState (copy))->getChildByName ("LOCKS")->getBoolAttribute (LADDER_FREQ));
}

TEST_F (StateFixture, RestoredLocksTakeEffectOnceWhenTheEditorOpens)
{
    // Restoring only records the LOCKS entries as pending; creating an editor applies them and
    // clears the pending set.
    auto state = xmlOf (saveState (processor));
    auto* locks = state->getChildByName ("LOCKS");
    locks->setAttribute (LADDER_FREQ, true);
    // An unknown id and a switch are listed too; neither may stop LADDER_FREQ from being applied,
    // and the pending set must still end empty.
    locks->setAttribute ("NOT_A_PARAMETER", true);
    locks->setAttribute (VOICES_ENABLED + "0", true); // a switch, which has no lock
    restore (processor, blockOf (*state));

    EXPECT_FALSE (lockable (processor, LADDER_FREQ).isUserLocked());
    {
        // The editor is destroyed at the end of this scope; the lock stays after it closes.
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
    }
    EXPECT_TRUE (lockable (processor, LADDER_FREQ).isUserLocked());
    EXPECT_EQ (processor.pendingUserLocks.getNumProperties(), 0);

    // A second editor applies nothing again: an unlock in between stays.
    lockable (processor, LADDER_FREQ).setUserLocked (false);
    const std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    EXPECT_FALSE (lockable (processor, LADDER_FREQ).isUserLocked());

    // A state without locks drops whatever was still pending.
    locks->removeAllAttributes();
    locks->setAttribute (LADDER_FREQ, true);
    // locks still points into state, since nothing has been removed from it yet. The first restore
    // leaves LADDER_FREQ pending because no editor opens; the state without LOCKS then clears it.
    restore (processor, blockOf (*state));
    state->removeChildElement (state->getChildByName ("LOCKS"), true);
    restore (processor, blockOf (*state));
    EXPECT_FALSE (processor.pendingUserLocks.isValid());
}

// Each malformed block must be ignored as a whole: parameters, undo history, the tree's type, the
// preset name and the loading log all stay as they were.
TEST_F (StateFixture, BrokenBlocksChangeNothing)
{
    randomiseParameters (processor, 3);
    const auto before = parameterValues (processor);
    const auto good = saveState (processor);
    // Checked first, so the later canUndo checks show that the history was not cleared.
    ASSERT_TRUE (processor.undoManager->canUndo());

    // Copies the good block with only its length field replaced, written little-endian whatever
    // the host's byte order.
    auto withLength = [&] (juce::uint32 length)
    {
        juce::MemoryBlock block (good);
        auto* bytes = static_cast<char*> (block.getData());
        const auto swapped = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (bytes + 4, &swapped, 4);
        return block;
    };
    // Builds a well-formed header around any text, so a case can fail only because of its content:
    // the length is the UTF-8 byte count, and a zero byte closes the block.
    auto withText = [] (const juce::String& text)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
        block.append (&length, 4);
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        block.append ("", 1);
        return block;
    };
    // A whole state of this processor under another root: taken, it would change the tree's type.
    const auto foreignRoot = [&good] (const juce::String& tag)
    {
        auto xml = xmlOf (good);
        xml->setTagName (tag);
        xml->setAttribute ("presetName", "Foreign");
        // The root keeps every child of a real state and gets another preset name, so a reader
        // that ignored the root's name would change both the values and the name.
        return xml->toString (juce::XmlElement::TextFormat().singleLine());
    };
    // Only the fourth magic byte changes, leaving a valid length and text behind it.
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    // 4096 bytes from a fixed seed, so the random case is the same on every run.
    juce::MemoryBlock noise (4096);
    juce::Random random (11);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // Header cases come first: too short, wrong magic, a length of zero, or one with the sign bit
    // set. Then come text that does not parse, random bytes, and three readable states whose root
    // is not PARAMETERS, the last of them differing only in letter case.
    const std::vector<Case> cases {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "negative length", withLength (0x80000000u) },
        { "text starting with a zero byte", withText (juce::String()) },
        { "text that is not xml", withText ("not xml at all <") },
        { "unterminated element", withText ("<PARAMETERS><PARAM id=\"OUT_DRIVE\" value=\"1\">") },
        { "nesting too deep to read", withText (juce::String ("<a>").repeatedString ("<a>", 20000)) },
        { "random bytes", noise },
        { "a preset instead of a state", withText (foreignRoot ("PRESET")) },
        { "a root of another name", withText (foreignRoot ("SOMETHING_ELSE")) },
        { "the root's name in other letter case", withText (foreignRoot ("parameters")) },
    };

    // The loading log is compared whole before and after each case, so any line written for a
    // rejected block shows up.
    const auto log = VEKSingleton::getLogsFolder().getChildFile ("LoadingLog.txt");
    const auto presetName = processor.parameters.state.getProperty ("presetName");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto logBefore = log.loadFileAsString();
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (parameterValues (processor), before);
        EXPECT_TRUE (processor.undoManager->canUndo()) << "the undo history survives a block that is not read";
        EXPECT_EQ (processor.parameters.state.getType().toString(), "PARAMETERS");
        EXPECT_EQ (processor.parameters.state.getProperty ("presetName"), presetName);
        EXPECT_EQ (log.loadFileAsString(), logBefore) << "nothing is logged as restored";
    }
    // A null pointer with a non-zero size must be ignored as well.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (parameterValues (processor), before);
}

// A length field larger than the bytes present must not reject the block: the text that is there
// is read, so a fresh processor still gets each value.
TEST_F (StateFixture, LengthBeyondTheDataIsCutToTheBytesPresent)
{
    randomiseParameters (processor, 5);
    auto block = saveState (processor);
    const auto expected = parameterValues (processor);

    // 0x7fffffff is the largest positive 32-bit signed length, far beyond this block's size.
    const auto huge = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7fffffff);
    std::memcpy (static_cast<char*> (block.getData()) + 4, &huge, 4);

    VEKAudioProcessor fresh;
    restore (fresh, block);
    EXPECT_EQ (parameterValues (fresh), expected);
}

TEST_F (StateFixture, OldStatesAreUpgradedAndTheirModulationConverted)
{
    auto state = xmlOf (saveState (processor));
    state->setAttribute ("Version", "1.2.6.2");
    setConnections (*state, {}, 10.0f);

    // What the library's own conversion makes of the version-less list.
    auto expected = juce::ValueTree::fromXml (*state->getChildByName ("MODULATION_SYSTEM"));
    // expected is a tree built from the XML, so the conversion works on a copy and not on the
    // state about to be restored.
    processor.presetManager->convertModulationTreeToV11 (expected, processor.parameters.state);
    const auto expectedAmount =
        (float) expected.getChildWithName ("MODULATION_CONNECTIONS").getChild (0).getProperty ("amount");

    const auto log = VEKSingleton::getLogsFolder().getChildFile ("LoadingLog.txt");
    // Only the text this restore appends is inspected, found by remembering the log's length
    // before it.
    const auto logBefore = log.loadFileAsString().length();
    restore (processor, blockOf (*state));
    const auto logged = log.loadFileAsString().substring (logBefore);
    EXPECT_TRUE (logged.contains ("VEK V1.2.6.4\nValid Xml Tree\nXmlState = \n"));
    EXPECT_TRUE (logged.contains ("\nNew Tree = \n"));
    EXPECT_TRUE (logged.contains ("\nUpdated Tree = \n"));

    EXPECT_EQ (processor.parameters.state.getProperty ("Version").toString(), "1.2.6.4");
    // After the restore the connections are found in each voice's matrix, and the parameter tree
    // carries no MODULATION_SYSTEM child.
    EXPECT_FALSE (processor.parameters.state.getChildWithName ("MODULATION_SYSTEM").isValid());
    EXPECT_FALSE (processor.undoManager->canUndo());
    // Each of the eight voices gets the single connection with the converted amount.
    for (int voice = 0; voice < 8; ++voice)
    {
        const auto connections =
            processor.modulationSystem->getVoiceContext (voice)->getMatrix()->copyConnectionSnapshot();
        ASSERT_EQ (connections.size(), 1u);
        EXPECT_FLOAT_EQ (connections[0].amount, expectedAmount);
    }
    EXPECT_NE (expectedAmount, 10.0f) << "the conversion should have rescaled the amount";
}

// With no QUAT child, voice 3's quaternion comes from its four VEKSC_QUAT_*_3 parameters. The
// oscillator is first set to (1, 0, 0, 0), so a restore that left it alone would fail.
TEST_F (StateFixture, WithoutQuaternionsTheOscillatorsKeepTheirParameters)
{
    auto state = xmlOf (saveState (processor));
    state->removeChildElement (state->getChildByName ("QUAT"), true);
    const VEKsc::Quaternion stored { 0.5f, 0.5f, 0.5f, 0.5f };
    const char* prefixes[] = { "VEKSC_QUAT_L_", "VEKSC_QUAT_I_", "VEKSC_QUAT_J_", "VEKSC_QUAT_K_" };
    // Each PARAM whose id names voice 3 gets the matching component, so VEKSC_QUAT_J_3 takes
    // stored[2].
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        for (size_t c = 0; c < 4; ++c)
            if (param->getStringAttribute ("id") == prefixes[c] + juce::String (3))
                param->setAttribute ("value", stored[c]);

    processor.presetManager->voices[3]->quaternionOsc.restoreQuaternion ({ 1.0f, 0.0f, 0.0f, 0.0f });
    restore (processor, blockOf (*state));
    const auto live = processor.presetManager->voices[3]->quaternionOsc.getQuaternion();
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR (live[c], stored[c], 1.0e-6f);
}

// The restored preset path must name an existing preset inside the factory or user folder, or else
// be empty. In these cases, a path from another machine is matched by its bank folder and file
// name, and a state without INFO is looked up by preset name.
TEST (PluginProcessorState, PresetPathOnlyEverNamesAPresetInsideTheLibrary)
{
    const auto presets = PresetManager::defaultDirectoryList();
    const auto factory = PresetManager::defaultDirectoryFactory();
    ASSERT_TRUE (factory.createDirectory());
    const auto bass = factory.getChildFile ("Bass 1.noodle");
    ASSERT_TRUE (bass.replaceWithText ("<PRESET/>"));
    const auto user = PresetManager::defaultDirectoryUser();
    ASSERT_TRUE (user.createDirectory());
    const auto lead = user.getChildFile ("Lead.noodle");
    ASSERT_TRUE (lead.replaceWithText ("<PRESET/>"));
    const auto outside = presets.getParentDirectory().getChildFile ("outside.noodle");
    ASSERT_TRUE (outside.replaceWithText ("<PRESET/>"));
    // A symbolic link inside the factory folder points to the file outside the library; it is
    // deleted first so that the link can be made on every run.
    const auto escape = factory.getChildFile ("escape.noodle");
    escape.deleteFile();
    ASSERT_TRUE (outside.createSymbolicLink (escape, true));

    struct Case
    {
        const char* what;
        std::optional<juce::String> path; // none: the state has no INFO
        juce::String presetName;
        juce::String expected;
    };
    // "Bass 1 .noodle", with its trailing space, resolves to the local Bass 1.noodle. An INFO with
    // an empty Path stays empty even though the preset name would match.
    const std::vector<Case> cases {
        { "an existing preset", bass.getFullPathName(), {}, bass.getFullPathName() },
        { "empty", "", "Bass 1 ", "" },
        { "the same bank and name on another machine",
          "/Users/someone/Presets/Factory/Bass 1 .noodle",
          {},
          bass.getFullPathName() },
        { "a bank with no such preset here", "/Users/someone/Presets/Factory/Missing.noodle", {}, "" },
        { "a bank that does not exist here", "/Users/someone/Presets/Elsewhere/Bass 1.noodle", {}, "" },
        { "a file outside the library", outside.getFullPathName(), {}, "" },
        { "a way out through ..", factory.getFullPathName() + "/../../outside.noodle", {}, "" },
        { "a link leading out", escape.getFullPathName(), {}, "" },
        { "a file of another kind", "/etc/passwd", {}, "" },
        { "no INFO: a factory name ends in a space", std::nullopt, "Bass 1 ", bass.getFullPathName() },
        { "no INFO: a user name", std::nullopt, "Lead", lead.getFullPathName() },
        { "no INFO: a name that climbs out", std::nullopt, "../../outside", "" },
    };

    VEKAudioProcessor processor;
    const auto base = xmlOf (saveState (processor));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::XmlElement state (*base);
        state.setAttribute ("presetName", c.presetName);
        if (c.path.has_value())
            state.getChildByName ("INFO")->setAttribute ("Path", *c.path);
        else
            state.removeChildElement (state.getChildByName ("INFO"), true);

        // Set before each restore, so a case that expects an empty path proves the restore wrote
        // it, not that it was empty already.
        processor.presetManager->currentPresetPath = "unchanged";
        restore (processor, blockOf (state));
        EXPECT_EQ (processor.presetManager->currentPresetPath, c.expected);
        // The escape cases must not delete or alter the file the link points to.
        EXPECT_TRUE (outside.existsAsFile()) << "nothing outside the library is touched";
    }

    escape.deleteFile();
    outside.deleteFile();
}

// The program list is built from the preset manager's rows and rebuilt only when programListDirty
// is set. Names out of range read as empty, and choosing or renaming a program changes nothing.
TEST (PluginProcessorHost, ProgramListShowsThePresetsAndChoosingOneChangesNothing)
{
    VEKAudioProcessor processor;
    auto& presets = *processor.presetManager;

    // No preset found anywhere: no program.
    presets.presetsData.deleteAllChildElements();
    presets.programListDirty = true;
    // With the flag set and no rows, the rebuild yields an empty list, and program 0 has no name.
    EXPECT_EQ (processor.getNumPrograms(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    auto addRow = [&] (const juce::String& name, const juce::String& bank)
    {
        auto* row = presets.presetsData.createNewChildElement ("PRESET");
        row->setAttribute ("Name", name);
        row->setAttribute ("Bank", bank);
        row->setAttribute ("Path", "/p/" + bank + "/" + name + ".noodle");
    };
    addRow ("b", "user");
    addRow ("A", "Factory");
    addRow ("a", "User");

    // The list is rebuilt only once the library says it changed.
    EXPECT_EQ (processor.getNumPrograms(), 0);
    presets.programListDirty = true;
    ASSERT_EQ (processor.getNumPrograms(), 3);
    EXPECT_FALSE (presets.programListDirty);
    // The rows were added as b, A, a and are listed as A, a, b.
    EXPECT_EQ (processor.getProgramName (0), "A");
    EXPECT_EQ (processor.getProgramName (1), "a");
    EXPECT_EQ (processor.getProgramName (2), "b");
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (processor.getNumPrograms()), "");

    const auto before = parameterValues (processor);
    // 3 is one past the last program. Neither this nor the rename changes a parameter, the current
    // program stays 0, and program 0 still shows the name held in programList.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (parameterValues (processor), before);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), presets.programList[0].name);
}

TEST (PluginProcessorHost, AHostThreadReadsAnUnchangedProgramListWithoutHoldingTheMessageThread)
{
    VEKAudioProcessor processor;
    auto& presets = *processor.presetManager;
    presets.presetsData.deleteAllChildElements();
    // 1000 rows, named with four digits so that they list in the order they were made.
    for (int i = 0; i < 1000; ++i)
    {
        auto* row = presets.presetsData.createNewChildElement ("PRESET");
        row->setAttribute ("Name", "p" + juce::String (i).paddedLeft ('0', 4));
        row->setAttribute ("Bank", "User");
        row->setAttribute ("Path", "/p/User/" + juce::String (i) + ".noodle");
    }
    presets.programListDirty = true;
    ASSERT_EQ (processor.getNumPrograms(), 1000); // built here, on the message thread

    // The message thread is busy waiting for the host thread: a call that had to hold it would wait
    // for its whole patience on every name, and only a handful would arrive before the host gives up.
    const auto start = std::chrono::steady_clock::now();
    juce::StringArray names;
    // The test thread blocks in join while the host thread reads, so it cannot serve any call that
    // needs it.
    std::thread host (
        [&]
        {
            const auto giveUp = start + std::chrono::seconds (30);
            // Both the count and each name are read on the host thread, which stops after 30
            // seconds.
            for (int i = 0; i < processor.getNumPrograms() && std::chrono::steady_clock::now() < giveUp; ++i)
                names.add (processor.getProgramName (i));
        });
    host.join();

    ASSERT_EQ (names.size(), 1000) << "the host thread gave up waiting";
    EXPECT_EQ (names[0], "p0000");
    EXPECT_EQ (names[999], "p0999");
}

// Bypassed processing writes silence over input of 0.5 on both channels and leaves the MIDI event
// in the buffer.
TEST (PluginProcessorHost, BypassedBlocksAreSilent)
{
    VEKAudioProcessor processor;
    processortest::prepare (processor, 48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
    EXPECT_EQ (midi.getNumEvents(), 1);
}

// A block whose root is PRESET is rejected and the tree keeps the type PARAMETERS. A preset saved
// afterwards must load back into another processor with the same values and its new name.
TEST_F (StateFixture, AfterABlockWithAForeignRootAPresetSavedLoadsBack)
{
    randomiseParameters (processor, 13);
    auto foreign = xmlOf (saveState (processor));
    foreign->setTagName ("PRESET");
    foreign->setAttribute ("presetName", "Foreign");
    restore (processor, blockOf (*foreign));
    ASSERT_EQ (processor.parameters.state.getType().toString(), "PARAMETERS");

    const auto file = PresetManager::defaultDirectoryUser().getChildFile ("After Foreign.noodle");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_NE (processor.presetManager->savePresetToPath ("After Foreign", file.getFullPathName(), true), nullptr);
    const auto saved = parameterValues (processor);

    VEKAudioProcessor other;
    EXPECT_TRUE (other.presetManager->loadPresetFile (file));
    EXPECT_EQ (other.parameters.state.getProperty ("presetName").toString(), "After Foreign");
    EXPECT_EQ (parameterValues (other), saved);
    file.deleteFile();
}

namespace
{
// Every number a saved state or preset carries for a parameter or a connection.
void expectOnlyFiniteNumbers (const juce::XmlElement& element, const juce::String& where)
{
    for (const auto* attribute : { "value", "amount", "offset" })
    {
        if (element.hasAttribute (attribute))
        {
            EXPECT_TRUE (std::isfinite (element.getDoubleAttribute (attribute)))
                << where << ": " << element.getTagName() << " " << element.getStringAttribute ("id") << " " << attribute
                << "=\"" << element.getStringAttribute (attribute) << "\"";
        }
    }

    for (const auto* child : element.getChildIterator())
        expectOnlyFiniteNumbers (*child, where);
}

// Counts what the parameters tell their listeners, the host among them, that is not a number.
struct NonFiniteNotifications : juce::AudioProcessorParameter::Listener
{
    // Listens to all parameters from construction to destruction, so it must not outlive the
    // processor it refers to.
    explicit NonFiniteNotifications (VEKAudioProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~NonFiniteNotifications() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // Adds one for each non-finite value reported; gesture changes are not counted.
    void parameterValueChanged (int, float value) override { count += std::isfinite (value) ? 0 : 1; }
    void parameterGestureChanged (int, bool) override {}

    VEKAudioProcessor& processor;
    int count = 0;
};

// One parameter of each kind the layout uses, the soft clip among them so that it meets whatever the
// others let through.
const juce::StringArray hostileTargets { LADDER_FREQ,   OUT_BALANCE,          FILTER_TYPE,       LADDER_ENABLED,
                                         OUT_SOFT_CLIP, VOICES_ENABLED + "1", VEKSC_QUAT_L + "0" };

// Writes the same text into each PARAM whose id is one of the hostile targets; the other
// parameters keep their saved values.
void setHostileValues (juce::XmlElement& parameters, const juce::String& text)
{
    for (auto* param : parameters.getChildWithTagNameIterator ("PARAM"))
        if (hostileTargets.contains (param->getStringAttribute ("id")))
            param->setAttribute ("value", text);
}

// Writes three connections under version 1.1. The first carries the text as its amount and the
// second as its offset; the third, to OUT_BALANCE@0, is finite and must be kept.
void setHostileConnection (juce::XmlElement& modulation, const juce::String& text)
{
    auto* list = modulation.getChildByName ("MODULATION_CONNECTIONS");
    ASSERT_NE (list, nullptr);
    list->deleteAllChildElements();
    list->setAttribute ("version", "1.1");
    const auto add = [list] (const char* target, const juce::String& amount, const juce::String& offset)
    {
        auto* connection = list->createNewChildElement ("CONNECTION");
        connection->setAttribute ("sourceId", "MLFO1@0#0");
        connection->setAttribute ("targetId", target);
        connection->setAttribute ("amount", amount);
        connection->setAttribute ("offset", offset);
    };
    add ("LADDER_FREQ@0", text, "0.0");
    add ("LADDER_RES@0", "0.25", text);
    add ("OUT_BALANCE@0", "0.25", "0.0");
    list->setAttribute ("numConnections", 3);
}

// Before 1.2.6.3 the output drive was stored as "OUT_LEVEL".
void renameOutputDriveToOldName (juce::XmlElement& parameters, const juce::String& text)
{
    for (auto* param : parameters.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "OUT_DRIVE")
        {
            param->setAttribute ("id", "OUT_LEVEL");
            param->setAttribute ("value", text);
        }
}

// The drive is checked for finiteness in every case. It must equal its default only when the text
// is not a number and the state is old, so that the value came in as OUT_LEVEL.
void expectFiniteDrive (VEKAudioProcessor& processor, bool valueIsNoNumber)
{
    const auto* drive = processor.parameters.getParameter ("OUT_DRIVE");
    EXPECT_TRUE (std::isfinite (drive->getValue()));
    if (valueIsNoNumber)
    {
        EXPECT_FLOAT_EQ (drive->getValue(), drive->getDefaultValue());
    }
}

// After a hostile state or preset: every parameter holds a finite value, those that read as no number
// hold their default, the voices play finite audio, and what is saved next carries finite numbers.
void expectFiniteEverywhere (VEKAudioProcessor& processor, bool valuesAreNoNumbers, int nonFiniteNotifications)
{
    // Each normalised value must be finite and within 0 to 1, not only those of the hostile
    // targets.
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
            << parameter->getName (64) << " holds " << value;
    }

    if (valuesAreNoNumbers)
        for (const auto& id : hostileTargets)
        {
            const auto* parameter = processor.parameters.getParameter (id);
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
        }

    EXPECT_EQ (nonFiniteNotifications, 0) << "the host was told a value that is not a number";

    for (auto* voice : processor.presetManager->voices)
        for (const auto component : voice->quaternionOsc.getQuaternion())
            EXPECT_TRUE (std::isfinite (component));

    // Every voice plays, the soft clip and the balance in the path.
    for (int voice = 0; voice < 8; ++voice)
        processor.parameters.getParameter (VOICES_ENABLED + juce::String (voice))->setValueNotifyingHost (1.0f);
    // Prepared after the restore, then six notes are played for 9600 samples, 0.2 s at 48 kHz, so
    // the restored settings shape real audio.
    processortest::prepare (processor, 48000.0, 256);
    std::vector<processortest::TimedMessage> chord;
    for (const auto note : { 48, 55, 60, 64, 67, 72 })
        chord.push_back ({ 0, juce::MidiMessage::noteOn (1, note, 0.9f) });
    const auto audio = processortest::render (processor, 256, 9600, chord);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << "channel " << c << ", sample " << i;

    // The state written after the restore must itself hold only finite numbers.
    expectOnlyFiniteNumbers (*xmlOf (saveState (processor)), "saved state");
}
} // namespace

// Each text is tried in a host state and in a preset file, each at the current version and at
// 1.2.6.2. Texts that overflow a float, such as 1e39 or 1e300, still read as numbers, so only the
// NaN and infinity texts require defaults.
TEST (PluginProcessorState, NonFiniteAndHugeNumbersInStatesAndPresetsRestoreAsFiniteValues)
{
    struct Case
    {
        const char* text;
        bool isNoNumber;
    };
    // 3e38 fits in a float, whose largest finite value is about 3.4e38; 1e39 and 1e300 do not.
    const Case cases[] { { "nan", true },    { "-nan", true },    { "NaN", true },   { "inf", true },  { "-inf", true },
                         { "1e300", false }, { "-1e300", false }, { "3e38", false }, { "1e39", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);

        // A host project, of the current version and of an old one whose output level the upgrade
        // chain renames after the state is replaced.
        for (const auto* version : { "1.2.6.4", "1.2.6.2" })
        {
            SCOPED_TRACE (juce::String ("host state of version ") + version);
            VEKAudioProcessor processor;
            NonFiniteNotifications notifications (processor);
            auto state = xmlOf (saveState (processor));
            state->setAttribute ("Version", version);
            setHostileValues (*state, c.text);
            // Old states store the drive as OUT_LEVEL, so the hostile text reaches it only through
            // the rename.
            if (juce::String (version) == "1.2.6.2")
                renameOutputDriveToOldName (*state, c.text);
            // The stored quaternion components are made hostile as well.
            for (auto* param : state->getChildByName ("QUAT")->getChildWithTagNameIterator ("PARAM"))
                param->setAttribute ("value", c.text);
            setHostileConnection (*state->getChildByName ("MODULATION_SYSTEM"), c.text);

            restore (processor, blockOf (*state));
            expectFiniteEverywhere (processor, c.isNoNumber, notifications.count);
            expectFiniteDrive (processor, c.isNoNumber && juce::String (version) == "1.2.6.2");
            const auto kept = connectionsOf (processor);
            // The finite connection must survive whatever became of the two hostile ones.
            EXPECT_TRUE (kept.contains ("MLFO1@0#0 > OUT_BALANCE@0 0.25")) << kept.joinIntoString (", ");
        }

        // A preset file, of the current layout and of an old one that the upgrade chain renames.
        for (const auto* version : { "1.2.6.4", "1.2.6.2" })
        {
            SCOPED_TRACE (juce::String ("preset of version ") + version);
            VEKAudioProcessor processor;
            NonFiniteNotifications notifications (processor);

            auto state = xmlOf (saveState (processor));
            // The preset is laid out as a PRESET root with presetName and Version. Its children
            // are a PARAMETERS element holding copies of the state's PARAM entries, and a copy of
            // the modulation system.
            juce::XmlElement preset ("PRESET");
            preset.setAttribute ("presetName", "Hostile");
            preset.setAttribute ("Version", version);
            auto* parameters = preset.createNewChildElement ("PARAMETERS");
            for (const auto* param : state->getChildWithTagNameIterator ("PARAM"))
                parameters->addChildElement (new juce::XmlElement (*param));
            setHostileValues (*parameters, c.text);
            if (juce::String (version) == "1.2.6.2")
                renameOutputDriveToOldName (*parameters, c.text);
            // addChildElement takes ownership of the new element; the pointer stays usable, so the
            // hostile connections are written after it is added.
            auto* modulation = new juce::XmlElement (*state->getChildByName ("MODULATION_SYSTEM"));
            preset.addChildElement (modulation);
            setHostileConnection (*modulation, c.text);

            const auto file = PresetManager::defaultDirectoryUser().getChildFile ("Hostile.noodle");
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (preset.writeTo (file));
            // Loading goes through the preset manager rather than setStateInformation.
            ASSERT_TRUE (processor.presetManager->loadPresetFile (file));

            expectFiniteEverywhere (processor, c.isNoNumber, notifications.count);
            expectFiniteDrive (processor, c.isNoNumber && juce::String (version) == "1.2.6.2");

            // Saving writes finite numbers only.
            ASSERT_NE (processor.presetManager->savePresetToPath ("Hostile", file.getFullPathName(), true), nullptr);
            const auto written = juce::parseXML (file);
            ASSERT_NE (written, nullptr);
            expectOnlyFiniteNumbers (*written, "saved preset");
            file.deleteFile();
        }
    }
}

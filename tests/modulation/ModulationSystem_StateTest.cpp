/*
 * Checks how the modulation system saves its routing to a value tree and loads it back. Helpers
 * build trees by hand, or load XML fixtures, and throughXmlText passes a tree through XML text the
 * way a host state or preset would. Tests save from one FacadeHarness and load into another. They
 * check each voice's connection strings, the result of the load, and how many change broadcasts a
 * BroadcastCounter sees. A successful load replaces the existing routing, and every voice ends up
 * holding voice 0's routing under its own voice identifiers.
 */
#include "modulation/ModulationSystemTestSupport.h"

#include <gtest/gtest.h>

using facadetest::BroadcastCounter;
using facadetest::FacadeHarness;

namespace
{
// Resolves the file under VEK_TEST_FIXTURES/modulation. On a parse failure it records a non-fatal
// failure and returns an invalid tree, so the test goes on and its load assertion reports against
// that invalid tree.
juce::ValueTree loadFixture (const char* fileName)
{
    const auto file = juce::File (VEK_TEST_FIXTURES).getChildFile ("modulation").getChildFile (fileName);
    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr)
    {
        ADD_FAILURE() << "fixture does not parse: " << fileName;
        return {};
    }
    return juce::ValueTree::fromXml (*xml);
}

// The tree as the host state or a preset file carries it: written as XML text and read back.
juce::ValueTree throughXmlText (const juce::ValueTree& tree)
{
    // If the text does not parse back, an invalid tree is returned, and a later child lookup on it
    // finds nothing.
    const auto text = tree.toXmlString();
    const auto xml = juce::XmlDocument::parse (text);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// Names come back in stored order, so comparing against a vector checks both which properties were
// written and their order.
std::vector<juce::String> propertyNames (const juce::ValueTree& tree)
{
    std::vector<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).toString());
    return names;
}

// Carries no version or count properties, only the rows appended in the given order.
juce::ValueTree connectionList (std::initializer_list<juce::ValueTree> connections)
{
    juce::ValueTree list ("MODULATION_CONNECTIONS");
    for (const auto& c : connections)
        list.appendChild (c, nullptr);
    return list;
}

// Amount and offset are vars, so a case can store a double, a string, a non-finite value or a void
// var in them.
juce::ValueTree
connection (const juce::String& source, const juce::String& target, const juce::var& amount, const juce::var& offset)
{
    juce::ValueTree c ("CONNECTION");
    c.setProperty ("sourceId", source, nullptr);
    c.setProperty ("targetId", target, nullptr);
    c.setProperty ("amount", amount, nullptr);
    c.setProperty ("offset", offset, nullptr);
    return c;
}

// Gives the root only a version. Passing an invalid child leaves the root with no children, which
// the refusal cases use.
juce::ValueTree systemTree (const juce::ValueTree& child)
{
    juce::ValueTree tree ("MODULATION_SYSTEM");
    tree.setProperty ("version", "1.1", nullptr);
    if (child.isValid())
        tree.appendChild (child, nullptr);
    return tree;
}

// Starts at voice 1 because voice 0 is the reference. Each voice's strings must equal voice 0's
// rewritten with that voice's index.
void expectEveryVoiceHoldsVoice0Routing (const FacadeHarness& h)
{
    for (int v = 1; v < 8; ++v)
        EXPECT_EQ (h.connectionsOf (v), h.voice0ConnectionsAs (v)) << "voice " << v;
}
} // namespace

TEST (ModulationSystemState, AnEmptyRoutingIsWrittenWithItsHeaders)
{
    FacadeHarness h;
    // The timestamp must fall between the clock reads taken just before and just after the save.
    const auto before = juce::Time::currentTimeMillis();
    const auto state = h.system->saveModulationState();
    const auto after = juce::Time::currentTimeMillis();

    ASSERT_TRUE (state.hasType ("MODULATION_SYSTEM"));
    EXPECT_EQ (propertyNames (state), (std::vector<juce::String> { "version", "numVoices", "timestamp" }));
    EXPECT_EQ (state["version"].toString(), "1.1");
    EXPECT_EQ ((int) state["numVoices"], 8);
    EXPECT_GE ((juce::int64) state["timestamp"], before);
    EXPECT_LE ((juce::int64) state["timestamp"], after);

    ASSERT_EQ (state.getNumChildren(), 1);
    const auto list = state.getChild (0);
    ASSERT_TRUE (list.hasType ("MODULATION_CONNECTIONS"));
    EXPECT_EQ (propertyNames (list), (std::vector<juce::String> { "version", "numConnections", "timestamp" }));
    EXPECT_EQ (list["version"].toString(), "1.1");
    EXPECT_EQ ((int) list["numConnections"], 0);
    EXPECT_GE ((juce::int64) list["timestamp"], before);
    EXPECT_EQ (list.getNumChildren(), 0);
}

// The setter takes the target without a voice suffix and the source with one. For example,
// "VPS_SPREAD_" is saved as "VPS_SPREAD_@0".
TEST (ModulationSystemState, ConnectionsAreWrittenWithVoice0IdsAndWidenedAmounts)
{
    FacadeHarness h;
    h.system->setConnectionAmountAllVoicesInternal ("VPS_SPREAD_", "MPE@0#6", 0.712f);
    h.system->setConnectionAmountAllVoicesInternal ("LADDER_RES", "MLFO1@0#1", -0.376f);

    const auto state = h.system->saveModulationState();
    // Both forms are checked: the in-memory tree for exact widening, and the text round trip for
    // what a preset file really holds.
    const auto inMemory = state.getChildWithName ("MODULATION_CONNECTIONS");
    const auto asText = throughXmlText (state).getChildWithName ("MODULATION_CONNECTIONS");
    EXPECT_EQ ((int) asText["numConnections"], 2);
    ASSERT_EQ (inMemory.getNumChildren(), 2);
    ASSERT_EQ (asText.getNumChildren(), 2);

    struct Expected
    {
        const char* source;
        const char* target;
        float amount;
    };
    // Rows are expected in the order the connections were made.
    const Expected expected[] { { "MPE@0#6", "VPS_SPREAD_@0", 0.712f }, { "MLFO1@0#1", "LADDER_RES@0", -0.376f } };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto saved = asText.getChild (i);
        EXPECT_EQ (propertyNames (saved), (std::vector<juce::String> { "sourceId", "targetId", "amount", "offset" }));
        EXPECT_EQ (saved["sourceId"].toString(), expected[i].source);
        EXPECT_EQ (saved["targetId"].toString(), expected[i].target);
        EXPECT_EQ ((double) saved["offset"], 0.0);

        // The tree holds the float widened exactly. JUCE's text of a double keeps fewer digits than a
        // double needs, so the text is compared as a number: it reads back to the same float.
        EXPECT_EQ ((double) inMemory.getChild (i)["amount"], (double) expected[i].amount);
        EXPECT_DOUBLE_EQ ((double) saved["amount"], (double) expected[i].amount);
        // EXPECT_DOUBLE_EQ allows a few ulps of difference. Narrowing back to float must then give
        // exactly the float that was set.
        EXPECT_EQ ((float) (double) saved["amount"], expected[i].amount);
    }
}

TEST (ModulationSystemState, ASavedTreeReloadsIntoAFreshSystemOnEveryVoice)
{
    FacadeHarness original;
    auto& system = *original.system;
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", "MLFO1@0#0", 0.5f);
    system.setConnectionAmountAllVoicesInternal ("VPS_SPREAD_", "MPE@0#6", -0.712f);
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", "DSLOPE1@0#3", 1.0f);
    // Offsets are never made in the editor but must survive the round trip: set one on voice 0 directly.
    auto& voice0 = original.matrix (0);
    voice0.addConnection (voice0.getIndex ("PIM2@0#2"), voice0.getIndex ("CONTOUR_AMOUNT@0"), 0.25f, -0.125f);
    voice0.handleAsyncUpdates();

    const auto saved = throughXmlText (system.saveModulationState());

    FacadeHarness fresh;
    // The counter is created on the fresh system before the load, so it sees only what the load
    // broadcasts.
    BroadcastCounter counter (*fresh.system);
    ASSERT_TRUE (fresh.system->loadModulationState (saved));
    EXPECT_EQ (counter.deliver(), 1);

    EXPECT_EQ (fresh.connectionsOf (0), original.connectionsOf (0));
    // Four connections: the three made through the all-voices setter plus the one added directly
    // with an offset.
    EXPECT_EQ (fresh.numConnections (0), 4);
    expectEveryVoiceHoldsVoice0Routing (fresh);
    // Voice 5 gets its own identifiers.
    EXPECT_EQ (fresh.connectionsOf (5)[3],
               "PIM2@5#2 -> CONTOUR_AMOUNT@5 " + juce::String (0.25f) + " " + juce::String (-0.125f));
}

TEST (ModulationSystemState, TheLegacyPerVoiceLayoutLoadsVoice0IntoEveryVoice)
{
    FacadeHarness h;
    // This prior connection must be gone after the load, since voice 0 then lists only the
    // fixture's two rows.
    h.system->setConnectionAmountAllVoicesInternal ("LFO1_RATE", "MLFO2@0#0", 0.9f);

    ASSERT_TRUE (h.system->loadModulationState (loadFixture ("legacy_voice_layout.xml")));

    EXPECT_EQ (h.connectionsOf (0),
               (std::vector<juce::String> {
                   "MLFO1@0#0 -> LADDER_RES@0 " + juce::String (0.25f) + " " + juce::String (0.0f),
                   "MPE@0#6 -> VPS_SPREAD_@0 " + juce::String (-0.5f) + " " + juce::String (0.125f),
               }));
    expectEveryVoiceHoldsVoice0Routing (h);
}

TEST (ModulationSystemState, TreesWithoutAConnectionListAreRefused)
{
    // A VOICE child for voice 0 with no rows. The cases below expect it to load as an empty
    // routing.
    juce::ValueTree legacyVoice0WithoutList ("MODULATION_SYSTEM");
    legacyVoice0WithoutList.appendChild (juce::ValueTree ("VOICE", { { "voiceIndex", 0 } }), nullptr);

    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        bool loaded;
        int connectionsAfter;
        int broadcasts;
    };
    // A refused tree returns false, leaves the one prior connection on every voice and broadcasts
    // nothing. An accepted tree with no rows clears every voice and broadcasts once. A list that
    // is not under MODULATION_SYSTEM is refused.
    const std::vector<Case> cases {
        { "legacy layout without voice 0", loadFixture ("legacy_without_voice0.xml"), false, 1, 0 },
        { "no list and no voices", systemTree ({}), false, 1, 0 },
        { "another tree type", juce::ValueTree ("PRESET"), false, 1, 0 },
        { "invalid tree", juce::ValueTree(), false, 1, 0 },
        { "bare connection list", connectionList ({}), false, 1, 0 },
        { "empty connection list", systemTree (connectionList ({})), true, 0, 1 },
        { "legacy voice 0 without a list", legacyVoice0WithoutList, true, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FacadeHarness h;
        h.system->setConnectionAmountAllVoicesInternal ("LADDER_RES", "MLFO1@0#0", 0.3f);
        // Delivers the broadcast from making the prior connection before the counter exists, so it
        // is not counted.
        h.system->dispatchPendingMessages();
        BroadcastCounter counter (*h.system);

        EXPECT_EQ (h.system->loadModulationState (c.tree), c.loaded);
        EXPECT_EQ (counter.deliver(), c.broadcasts);
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ (h.numConnections (v), c.connectionsAfter) << "voice " << v;
    }
}

TEST (ModulationSystemState, AbsurdValuesFromASharedPresetAreSkipped)
{
    FacadeHarness h;
    // Only two connections survive the load. An amount of 5 is kept as it stands.
    ASSERT_TRUE (h.system->loadModulationState (loadFixture ("hostile_amounts.xml")));

    EXPECT_EQ (h.connectionsOf (0),
               (std::vector<juce::String> {
                   "MLFO1@0#0 -> LADDER_RES@0 " + juce::String (5.0f) + " " + juce::String (0.0f),
                   "MPE@0#2 -> VCA_AMOUNT@0 " + juce::String ((float) -0.3760000169277191) + " " + juce::String (0.0f),
               }));
    // The text of this row is a float step away from -0.376f; it loads as the float nearest to it.
    EXPECT_EQ (h.system->getConnectionAmount ("VCA_AMOUNT", "MPE@0#2", 0), (float) -0.3760000169277191);
    expectEveryVoiceHoldsVoice0Routing (h);
}

// Values out of range by magnitude, non-finite values and non-numeric text each cause that row
// alone to be dropped. For example, 9e29 loads but 1e30 does not, "0.5" loads as text, "nan" does
// not, and a void amount and offset load.
TEST (ModulationSystemState, EachValueIsJudgedAsANumber)
{
    struct Case
    {
        juce::var amount;
        juce::var offset;
        bool loaded;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    for (const auto& c : std::initializer_list<Case> {
             { 5.0, 0.0, true },
             { -0.5, 0.25, true },
             { 9.0e29, 0.0, true },
             { 1.0e30, 0.0, false },
             { -1.0e31, 0.0, false },
             { 0.5, -1.0e30, false },
             { 1.0e39, 0.0, false }, // beyond float: infinite once narrowed
             { nan, 0.0, false },
             { 0.5, nan, false },
             { inf, 0.0, false },
             { 0.5, -inf, false },
             { "nan", 0.0, false },
             { "0.5", "0.0", true },
             { juce::var(), juce::var(), true }, // missing: 0
         })
    {
        SCOPED_TRACE (c.amount.toString() + " / " + c.offset.toString());
        FacadeHarness h;
        ASSERT_TRUE (h.system->loadModulationState (
            systemTree (connectionList ({ connection ("MLFO1@0#0", "LADDER_RES@0", c.amount, c.offset) }))));
        // Checks the first and last voices, so a row that loads must also reach voice 7.
        EXPECT_EQ (h.numConnections (0), c.loaded ? 1 : 0);
        EXPECT_EQ (h.numConnections (7), c.loaded ? 1 : 0);
    }
}

// One row has an unknown target and one an unknown source. Only these two are dropped, and the
// third row still loads.
TEST (ModulationSystemState, ConnectionsUnknownToTheVoicesAreSkippedAlone)
{
    FacadeHarness h;
    ASSERT_TRUE (h.system->loadModulationState (systemTree (connectionList ({
        connection ("MLFO1@0#0", "NOT_A_TARGET@0", 0.5, 0.0),
        connection ("GONE@0#0", "LADDER_RES@0", 0.5, 0.0),
        connection ("MLFO2@0#1", "LADDER_RES@0", 0.5, 0.0),
    }))));

    EXPECT_EQ (h.numConnections (0), 1);
    // Reaches voice 5 under its own identifiers.
    EXPECT_EQ (
        h.connectionsOf (5),
        std::vector<juce::String> { "MLFO2@5#1 -> LADDER_RES@5 " + juce::String (0.5f) + " " + juce::String (0.0f) });
}

TEST (ModulationSystemState, AFacadeWithoutVoicesWritesNoListAndLoadsNothing)
{
    // A harness with zero voices. Saving writes numVoices 0 and no connection list, and a load
    // returns false yet still broadcasts once.
    FacadeHarness h (0);
    const auto state = h.system->saveModulationState();
    EXPECT_EQ ((int) state["numVoices"], 0);
    EXPECT_EQ (state.getNumChildren(), 0);

    BroadcastCounter counter (*h.system);
    EXPECT_FALSE (h.system->loadModulationState (systemTree (connectionList ({}))));
    EXPECT_EQ (counter.deliver(), 1);
}

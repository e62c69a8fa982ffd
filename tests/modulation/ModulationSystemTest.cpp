/*
 * Exercises ModulationSystem over the harness's voice contexts and matrices. Each test builds a
 * fresh FacadeHarness, edits through the facade and reads back through the facade, the voice
 * matrices or the undo manager. Edits name a source by its voice-0 output id, and the facade
 * carries them to every voice. The audio-side connection list changes only when
 * adoptPublishedRouting runs or a block is processed. Broadcasts stay pending until
 * BroadcastCounter::deliver() dispatches them, so count checks must come after that call.
 */
#include "modulation/ModulationSystemTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using facadetest::BroadcastCounter;
using facadetest::FacadeHarness;

namespace
{
// Keys take the form base@voice#output, as BuildsVoiceSourceIds checks; edits and queries always
// take the voice-0 key.
const juce::String lfo1 ("MLFO1@0#0");
const juce::String lfo1Second ("MLFO1@0#1");
const juce::String mpeTimbre ("MPE@0#6");
} // namespace

TEST (ModulationSystem, BuildsVoiceSourceIds)
{
    struct Case
    {
        const char* base;
        int voice;
        int output;
        const char* expected;
    };

    // The voice number is formatted as given, with no range check: voice -1 gives MPE@-1#6.
    for (const auto& c : std::initializer_list<Case> {
             { "MPE", 3, 6, "MPE@3#6" },
             { "MPE", -1, 6, "MPE@-1#6" },
             { "DSLOPE1", 0, 0, "DSLOPE1@0#0" },
             { "MLFO2", 7, 1, "MLFO2@7#1" },
         })
        EXPECT_EQ (ModulationSystem::buildVoiceSourceId (c.base, c.voice, c.output), c.expected);
}

TEST (ModulationSystem, RegistrationLinksVoicesAndBuildsTheSourceTable)
{
    FacadeHarness h;
    auto& system = *h.system;

    // FacadeHarness defaults to SharedDataObject::numVoices voices, and indices past either end
    // must give null.
    ASSERT_EQ (system.getNumVoiceContexts(), 8);
    EXPECT_EQ (system.getVoiceContext (-1), nullptr);
    EXPECT_EQ (system.getVoiceContext (8), nullptr);
    EXPECT_EQ (system.getGlobalContext()->getName(), "synth");
    // Each voice context hangs under the global "synth" context and is named voice_ plus its
    // index.
    EXPECT_EQ (system.getGlobalContext()->getChildren().size(), 8u);
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (system.getVoiceContext (v)->getParent(), system.getGlobalContext());
        EXPECT_EQ (system.getVoiceContext (v)->getName(), "voice_" + juce::String (v));
    }

    // 7 + 2 + 2 + 4 + 4 outputs, each under its voice-0 output id.
    const auto& infos = system.getSourceInfos();
    // Only voice-0 output ids become keys, so the other voices add no entries.
    EXPECT_EQ (infos.size(), 19u);

    const auto& timbre = infos.at (mpeTimbre);
    EXPECT_EQ (timbre.outputId, mpeTimbre);
    EXPECT_EQ (timbre.baseId, "MPE");
    // Display names count outputs from one, so output 6 reads "#7".
    EXPECT_EQ (timbre.displayName, "MPE #7");
    EXPECT_EQ (timbre.outputIndex, 6);
    EXPECT_TRUE (timbre.perVoice);
    EXPECT_TRUE (timbre.available);
    ASSERT_NE (timbre.source, nullptr);
    // The entry points at the voice-0 modulator, whose id has no #output suffix.
    EXPECT_EQ (timbre.source->getId(), "MPE@0");
    // The buffer comes from the getter passed at registration: the shared display for MPE, output
    // 6, voice 0.
    EXPECT_EQ (timbre.visualizationBuffer, h.shared.getModulatorDisplay ("MPE", 6, 0));
    // sortOrder is the source's list position times 100 plus the output: MPE sits at 3 in
    // sourceOrder, so output 6 gives 306, and DSLOPE1 at 4 with output 3 gives 403.
    EXPECT_EQ (timbre.sortOrder, 306);
    EXPECT_EQ (infos.at ("DSLOPE1@0#3").sortOrder, 403);
}

TEST (ModulationSystem, SourceTableTakesNamesOrderAndAvailabilityFromTheDescriptor)
{
    FacadeHarness h;
    auto& system = *h.system;

    // A later registration under the same name replaces the earlier one.
    system.registerSource ({ "MLFO2",
                             3,
                             true,
                             "LFO 2",
                             juce::Colours::red,
                             {},
                             {},
                             [] (int output) { return "Wave " + juce::String (output); },
                             7,
                             { 2, 0 } });
    // No voice-0 modulator carries this base id, and a shared-only source gets no entries.
    system.registerSource ({ "GHOST", 1, true, "Ghost", juce::Colours::red });
    // Registered with the per-voice flag false, so it must produce no table entries.
    system.registerSource ({ "GLOBAL", 2, false, "Global", juce::Colours::red });
    system.setSourceMuted (lfo1, true);
    // initialize rebuilds the table from the current descriptors, so the registrations above only
    // show after this call.
    system.initialize (&h.shared);

    const auto& infos = system.getSourceInfos();
    // MLFO2 grows from the harness's two outputs to three, and GHOST adds one entry.
    EXPECT_EQ (infos.size(), 19u + 1u + 1u);
    EXPECT_EQ (infos.count ("GLOBAL@0#0"), 0u);
    // GHOST has a descriptor but no voice-0 modulator, so its entry exists but is unavailable and
    // has neither source nor buffer.
    EXPECT_FALSE (infos.at ("GHOST@0#0").available);
    EXPECT_EQ (infos.at ("GHOST@0#0").source, nullptr);
    EXPECT_EQ (infos.at ("GHOST@0#0").visualizationBuffer, nullptr);

    struct Case
    {
        const char* key;
        const char* name;
        int sortOrder;
        bool hasBuffer;
    };
    // The display order maps each output to a position: output 0 goes to 2 and output 1 to 0,
    // giving 702 and 700 under sort position 7. Output 2 has no slot and uses its own number, 2,
    // so it ties with output 0. No getter was given, so no output has a buffer.
    for (const auto& c : std::initializer_list<Case> {
             { "MLFO2@0#0", "Wave 0", 702, false },
             { "MLFO2@0#1", "Wave 1", 700, false },
             { "MLFO2@0#2", "Wave 2", 702, false }, // beyond the display order: its own output number
         })
    {
        SCOPED_TRACE (c.key);
        const auto& info = infos.at (c.key);
        EXPECT_EQ (info.displayName, c.name);
        EXPECT_EQ (info.sortOrder, c.sortOrder);
        EXPECT_EQ (info.visualizationBuffer != nullptr, c.hasBuffer);
    }

    // Re-initialising keeps the mute flags.
    EXPECT_TRUE (system.isSourceMuted (lfo1));
}

TEST (ModulationSystem, AnEditReadsBackOnEveryVoiceBeforeAnyAudioBlock)
{
    FacadeHarness h;
    auto& system = *h.system;

    struct Step
    {
        float amount;
        int connectionsPerVoice;
    };
    // Each step overwrites the previous amount; amount 0 removes the connection rather than
    // storing a zero.
    for (const auto& step : std::initializer_list<Step> { { 0.5f, 1 }, { 0.2f, 1 }, { -0.7f, 1 }, { 0.0f, 0 } })
    {
        SCOPED_TRACE (step.amount);
        system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, step.amount);

        for (int v = 0; v < 8; ++v)
        {
            SCOPED_TRACE (v);
            // The read comes before any block, so it reflects what the facade wrote, not what the
            // audio side adopted.
            EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", lfo1, v), step.amount);
            ASSERT_EQ (h.numConnections (v), step.connectionsPerVoice);
            if (step.connectionsPerVoice == 1)
            {
                // connectionsOf prints source, target, amount and offset; these edits leave the
                // offset at 0.
                EXPECT_EQ (h.connectionsOf (v)[0],
                           "MLFO1@" + juce::String (v) + "#0 -> LADDER_RES@" + juce::String (v) + " "
                               + juce::String (step.amount) + " " + juce::String (0.0f));
            }
        }
    }
}

TEST (ModulationSystem, TheAudioSideTakesAnEditAsOneBatchAtItsNextBlock)
{
    FacadeHarness h;
    h.system->setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f);
    h.system->setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", lfo1Second, 0.25f);

    for (int v = 0; v < 8; ++v)
    {
        auto& matrix = h.matrix (v);
        // getConnections is the audio-side list, which stays empty until a batch is adopted.
        EXPECT_TRUE (matrix.getConnections().empty()); // no block has run yet
        // Both edits arrive in the single batch adopted here.
        EXPECT_TRUE (matrix.adoptPublishedRouting());
        EXPECT_EQ (matrix.getConnections().size(), 2u);
    }
}

TEST (ModulationSystem, QueriesGiveNeutralAnswersForUnknownKeysVoicesAndParameters)
{
    FacadeHarness h;
    auto& system = *h.system;
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f);

    struct Case
    {
        const char* parameter;
        const char* key;
        int voice;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "LADDER_RES", "MLFO1@0#0", -1 },
             { "LADDER_RES", "MLFO1@0#0", 8 },
             { "LADDER_RES", "MLFO1@3#0", 3 }, // a voice's own id is not a source key
             { "LADDER_RES", "NOPE@0#0", 0 },
             { "NOT_A_TARGET", "MLFO1@0#0", 0 },
         })
    {
        SCOPED_TRACE (juce::String (c.parameter) + " " + c.key + " " + juce::String (c.voice));
        EXPECT_EQ (system.getConnectionAmount (c.parameter, c.key, c.voice), 0.0f);
    }

    // Voices out of range give no modulation and return the base value 0.3 unchanged.
    for (const int voice : { -1, 8 })
    {
        EXPECT_FALSE (system.hasActiveModulation ("LADDER_RES", voice));
        EXPECT_EQ (system.getTotalModulationDepth ("LADDER_RES", voice), 0.0f);
        EXPECT_EQ (system.getCurrentModulatedValue ("LADDER_RES", 0.3f, 0.0f, 1.0f, voice), 0.3f);
    }
    EXPECT_EQ (system.getTotalModulationDepth ("NOT_A_TARGET", 0), 0.0f);
    EXPECT_EQ (system.getCurrentModulatedValue ("NOT_A_TARGET", 0.3f, 0.0f, 1.0f, 0), 0.3f);

    // An unknown key resolves to a null matrix and index -1.
    EXPECT_EQ (system.resolveVoice0Source ("NOPE@0#0"), std::make_pair (static_cast<ModulationMatrix*> (nullptr), -1));
    const auto resolved = system.resolveVoice0Source (lfo1);
    // A known key resolves to voice 0's matrix and that matrix's index for the key.
    EXPECT_EQ (resolved.first, &h.matrix (0));
    EXPECT_EQ (resolved.second, h.matrix (0).getIndex (lfo1));
    EXPECT_TRUE (system.getConnectionsFromSource ("NOPE@0#0").empty());
}

TEST (ModulationSystem, EditsBroadcastExceptForUnknownKeys)
{
    struct Case
    {
        const char* name;
        std::function<void (ModulationSystem&)> edit;
        int broadcasts;
        int presetChangeFlags; // one per voice matrix that applied a batch
    };

    // A known key broadcasts even when the target does not exist or nothing is connected. Only
    // edits that reach the matrices raise presetChangeFlags. Mutes and unmute-all broadcast
    // without flagging a matrix, and unknown keys do neither.
    for (const auto& c :
         std::initializer_list<Case> {
             { "unknown key",
               [] (auto& s) { s.setConnectionAmountAllVoicesInternal ("LADDER_RES", "NOPE@0#0", 0.5f); },
               0,
               0 },
             { "known key, no such target",
               [] (auto& s) { s.setConnectionAmountAllVoicesInternal ("NOT_A_TARGET", lfo1, 0.5f); },
               1,
               0 },
             { "set amount",
               [] (auto& s) { s.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f); },
               1,
               8 },
             { "clear source without connections", [] (auto& s) { s.clearAllConnectionsFromSource (lfo1); }, 1, 8 },
             { "clear unknown source", [] (auto& s) { s.clearAllConnectionsFromSource ("NOPE@0#0"); }, 0, 0 },
             { "mute", [] (auto& s) { s.setSourceMuted (lfo1, true); }, 1, 0 },
             { "mute unknown", [] (auto& s) { s.setSourceMuted ("NOPE@0#0", true); }, 0, 0 },
             { "unmute all", [] (auto& s) { s.unmuteAllSources(); }, 1, 0 },
         })
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh harness, and the counter is attached after construction, so only
        // the edit's messages count.
        FacadeHarness h;
        BroadcastCounter counter (*h.system);
        c.edit (*h.system);
        // JUCE change messages are coalesced, so several changes before delivery may count as one
        // callback.
        EXPECT_EQ (counter.deliver(), c.broadcasts);
        EXPECT_EQ (h.presetChangeFlags, c.presetChangeFlags);
    }
}

TEST (ModulationSystem, ActiveModulationAndDepthCountEveryNonZeroConnection)
{
    FacadeHarness h;
    auto& system = *h.system;

    // An output registered in the matrices but without a voice-0 modulator is not available.
    for (int v = 0; v < 8; ++v)
        h.matrix (v).registerSourceOutput (nullptr, 0, "GHOST@" + juce::String (v) + "#0", 512.0);
    system.registerSource ({ "GHOST", 1, true, "Ghost", juce::Colours::red });
    system.initialize (&h.shared);
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", "GHOST@0#0", 0.9f);
    EXPECT_EQ (system.getConnectionAmount ("VCA_AMOUNT", "GHOST@0#0", 4), 0.9f);
    // Connected but not backed by a voice-0 modulator, so it does not count as active.
    EXPECT_FALSE (system.hasActiveModulation ("VCA_AMOUNT", 4));

    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.00001f);
    // Any nonzero amount counts, however small.
    EXPECT_TRUE (system.hasActiveModulation ("LADDER_RES", 5));
    EXPECT_FALSE (system.hasActiveModulation ("LADDER_FREQ", 5));

    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.3f);
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", mpeTimbre, -0.2f);
    system.setSourceMuted (mpeTimbre, true);
    // Depth sums magnitudes: 0.3 plus 0.2 from the negative MPE amount gives 0.5, and muting the
    // MPE output does not take it out of the sum.
    EXPECT_FLOAT_EQ (system.getTotalModulationDepth ("LADDER_RES", 6), 0.5f);
}

TEST (ModulationSystem, CurrentModulatedValueFollowsTheAppliedConnectionsAndMutes)
{
    FacadeHarness h;
    auto& system = *h.system;
    auto& matrix = h.matrix (2);
    // Sets voice 2's MLFO1 output 0 to 1.0, so the modulated value is base + amount × value ×
    // range span.
    modtest::fillSource (matrix, matrix.getIndex ("MLFO1@2#0"), 1.0f);

    EXPECT_EQ (system.getCurrentModulatedValue ("LADDER_RES", 0.2f, 0.0f, 1.0f, 2), 0.2f);

    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f);
    // 0.2 + 0.5 × 1.0 = 0.7. From 0.8 the same sum gives 1.3, which is clamped to the maximum,
    // 1.0.
    EXPECT_FLOAT_EQ (system.getCurrentModulatedValue ("LADDER_RES", 0.2f, 0.0f, 1.0f, 2), 0.7f);
    EXPECT_FLOAT_EQ (system.getCurrentModulatedValue ("LADDER_RES", 0.8f, 0.0f, 1.0f, 2), 1.0f);
    // A linear 0..10 range moves by half its span.
    system.setConnectionAmountAllVoicesInternal ("LFO1_RATE", lfo1, 0.5f);
    // 2 + 0.5 × (10 − 0) = 7.
    EXPECT_FLOAT_EQ (system.getCurrentModulatedValue ("LFO1_RATE", 2.0f, 0.0f, 10.0f, 2), 7.0f);

    system.setSourceMuted (lfo1, true);
    // A muted source adds nothing, so the base value comes back.
    EXPECT_EQ (system.getCurrentModulatedValue ("LADDER_RES", 0.2f, 0.0f, 1.0f, 2), 0.2f);
}

TEST (ModulationSystem, ListsTheConnectionsOfASourceWithDisplayNames)
{
    FacadeHarness h;
    auto& system = *h.system;
    system.setConnectionAmountAllVoicesInternal ("VPS_SPREAD_", lfo1, 0.4f);
    system.setConnectionAmountAllVoicesInternal ("CONTOUR_AMOUNT", lfo1, -0.3f);
    system.setConnectionAmountAllVoicesInternal ("PIM2_SPEED", lfo1, 0.1f);
    // A connection from the other output of MLFO1 is not listed under lfo1.
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1Second, 0.9f);

    // Listed in the order the connections were made, each with the target's display name.
    const auto listed = system.getConnectionsFromSource (lfo1);
    struct Expected
    {
        juce::String parameterId;
        juce::String displayName;
        float amount;
    };
    const std::vector<Expected> expected {
        { "VPS_SPREAD_", "VPS Spread", 0.4f },
        { "CONTOUR_AMOUNT", "CONTOUR_AMOUNT", -0.3f },
        { "PIM2_SPEED", facadetest::utf8 ("PIM\xc2\xb2 Speed"), 0.1f },
    };

    ASSERT_EQ (listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (listed[i].parameterId, expected[i].parameterId);
        EXPECT_EQ (listed[i].displayName, expected[i].displayName);
        EXPECT_EQ (listed[i].amount, expected[i].amount);
    }
    EXPECT_EQ (listed[2].displayName.length(), 10); // "²" is one character
}

TEST (ModulationSystem, ClearingASourceRemovesItsConnectionsOnEveryVoiceOnly)
{
    FacadeHarness h;
    auto& system = *h.system;
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.4f);
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", lfo1, 0.3f);
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", mpeTimbre, 0.2f);

    // Only lfo1's two connections go; the MPE connection must survive on all eight voices.
    system.clearAllConnectionsFromSource (lfo1);

    for (int v = 0; v < 8; ++v)
    {
        ASSERT_EQ (h.numConnections (v), 1);
        EXPECT_EQ (system.getConnectionAmount ("VCA_AMOUNT", mpeTimbre, v), 0.2f);
    }
}

TEST (ModulationSystem, UndoableClearOfOneConnection)
{
    struct Case
    {
        float voice0Amount;
        bool withUndoManager;
        bool removed;
        bool recorded;
    };

    // An amount of magnitude 0.00005 counts as no connection here, so nothing is removed or
    // recorded. A real amount is removed on every voice either way, but only an undo manager
    // records it.
    for (const auto& c : std::initializer_list<Case> {
             { 0.00005f, true, false, false },
             { -0.00005f, false, false, false },
             { 0.3f, true, true, true },
             { -0.3f, false, true, false },
         })
    {
        SCOPED_TRACE (juce::String (c.voice0Amount) + (c.withUndoManager ? " with undo" : " without undo"));
        FacadeHarness h;
        auto& system = *h.system;
        system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, c.voice0Amount);

        // Amount 0 asks for removal, and the last argument becomes the undo description.
        system.setConnectionAmountWithUndo (
            "LADDER_RES", lfo1, 0.0f, c.withUndoManager ? &h.undoManager : nullptr, "Clear Modulation: " + lfo1);

        for (int v = 0; v < 8; ++v)
            EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", lfo1, v), c.removed ? 0.0f : c.voice0Amount);
        EXPECT_EQ (h.undoManager.canUndo(), c.recorded);
        if (!c.recorded)
            continue;

        EXPECT_EQ (h.undoManager.getUndoDescription(), "Clear Modulation: MLFO1@0#0");
        // Undo restores the amount on all eight voices, and redo removes it again, down to voice
        // 7.
        ASSERT_TRUE (h.undoManager.undo());
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", lfo1, v), c.voice0Amount);
        ASSERT_TRUE (h.undoManager.redo());
        EXPECT_EQ (h.numConnections (7), 0);
    }
}

TEST (ModulationSystem, UndoableClearOfAllSourcesOfAParameter)
{
    const std::vector<juce::String> keys { lfo1, lfo1Second, mpeTimbre };

    FacadeHarness h;
    auto& system = *h.system;
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.3f);
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", mpeTimbre, -0.2f);
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", lfo1, 0.6f);

    // Only keys with a LADDER_RES connection are cleared: lfo1 and mpeTimbre, not lfo1Second. The
    // VCA_AMOUNT connection stays.
    system.clearAllConnectionsWithUndo ("LADDER_RES", keys, &h.undoManager);

    EXPECT_EQ (h.undoManager.getUndoDescription(), "Clear All Modulation: LADDER_RES");
    EXPECT_EQ (h.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 48 + 24 * 2); // two entries recorded
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ (h.connectionsOf (v),
                   std::vector<juce::String> { "MLFO1@" + juce::String (v) + "#0 -> VCA_AMOUNT@" + juce::String (v)
                                               + " " + juce::String (0.6f) + " " + juce::String (0.0f) });

    // One undo brings back both cleared connections, so the clear is a single transaction.
    ASSERT_TRUE (h.undoManager.undo());
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", lfo1, v), 0.3f);
        EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", mpeTimbre, v), -0.2f);
    }

    // Nothing to clear: no transaction.
    h.undoManager.clearUndoHistory();
    // None of these keys feeds LADDER_FREQ.
    system.clearAllConnectionsWithUndo ("LADDER_FREQ", keys, &h.undoManager);
    EXPECT_FALSE (h.undoManager.canUndo());

    // Without an undo manager every listed key is cleared directly.
    system.clearAllConnectionsWithUndo ("LADDER_RES", keys, nullptr);
    // After the direct clear, only the VCA_AMOUNT connection remains on each voice.
    EXPECT_EQ (h.numConnections (3), 1);
    EXPECT_FALSE (h.undoManager.canUndo());
}

TEST (ModulationSystem, MutingReachesEveryVoiceMatrix)
{
    FacadeHarness h;
    auto& system = *h.system;

    // A mute reaches each voice's own id for that output, and other outputs of the same source
    // stay unmuted.
    system.setSourceMuted (lfo1Second, true);
    system.setSourceMuted (mpeTimbre, true);
    EXPECT_TRUE (system.isSourceMuted (lfo1Second));
    EXPECT_FALSE (system.isSourceMuted (lfo1));
    EXPECT_FALSE (system.isSourceMuted ("NOPE@0#0"));
    for (int v = 0; v < 8; ++v)
    {
        const auto& matrix = h.matrix (v);
        EXPECT_TRUE (matrix.isSourceMuted (matrix.getIndex ("MLFO1@" + juce::String (v) + "#1")));
        EXPECT_TRUE (matrix.isSourceMuted (matrix.getIndex ("MPE@" + juce::String (v) + "#6")));
        EXPECT_FALSE (matrix.isSourceMuted (matrix.getIndex ("MLFO1@" + juce::String (v) + "#0")));
    }

    system.setSourceMuted (mpeTimbre, false);
    EXPECT_FALSE (system.isSourceMuted (mpeTimbre));
    EXPECT_FALSE (h.matrix (4).isSourceMuted (h.matrix (4).getIndex ("MPE@4#6")));

    // An unknown key cannot be muted, so it still reads as unmuted.
    system.setSourceMuted ("NOPE@0#0", true);
    EXPECT_FALSE (system.isSourceMuted ("NOPE@0#0"));

    // Clears every mute, both on the facade and in each matrix.
    system.unmuteAllSources();
    EXPECT_FALSE (system.isSourceMuted (lfo1Second));
    for (int v = 0; v < 8; ++v)
        EXPECT_FALSE (h.matrix (v).isSourceMuted (h.matrix (v).getIndex ("MLFO1@" + juce::String (v) + "#1")));
}

TEST (ModulationSystem, OutputColoursComeFromTheCurrentThemeAndFollowItsChanges)
{
    FacadeHarness h;
    auto& system = *h.system;

    // Before any theme is loaded the theme answers its default colour for every output.
    const auto defaultColour = h.themes.getCurrentTheme().getModulationColorsForSource ("MLFO1").front();
    EXPECT_EQ (system.getSourceInfos().at (lfo1).colour, defaultColour);

    // A theme with exactly two output colours.
    themetest::writeTheme (h.themesFolder.get(),
                           "Pair.xml",
                           "<Theme name=\"Pair\"><VariousColors><modulationOutputColors>"
                           "<color value=\"#FF112233\"/><color value=\"#FF445566\"/>"
                           "</modulationOutputColors></VariousColors></Theme>");
    h.themes.loadThemes();
    // Attached before the switch so that the broadcast caused by the theme change is counted.
    BroadcastCounter counter (*h.system);
    h.themes.setCurrentTheme ("Pair");
    // The theme folder's watcher may announce the new file first: wait for the change that brings the
    // theme's colours.
    const juce::Colour first (0xFF112233), second (0xFF445566);
    ASSERT_TRUE (themetest::pumpMessagesUntil (
        [&] { return counter.count > 0 && system.getSourceInfos().at (lfo1).colour == second; }));

    // The list's colours run on across the sources: MLFO1 starts at position 7 of the list.
    EXPECT_EQ (system.getSourceInfos().at (lfo1).colour, second);
    EXPECT_EQ (system.getSourceInfos().at (lfo1Second).colour, first);
    EXPECT_EQ (system.getSourceInfos().at ("MPE@0#0").colour, first);

    // A source with more outputs than the theme gives colours repeats them from the first one.
    system.registerSource ({ "MLFO1", 3, true, "LFO 1", juce::Colours::red });
    system.initialize (&h.shared);
    EXPECT_EQ (system.getSourceInfos().at ("MLFO1@0#2").colour, system.getSourceInfos().at (lfo1).colour);
}

TEST (ModulationSystem, AFacadeWithoutVoicesAnswersNeutrally)
{
    // With no voices nothing is registered; the table stays empty and edits must return with no
    // voice to reach.
    facadetest::FacadeHarness h (0);
    auto& system = *h.system;

    EXPECT_EQ (system.getNumVoiceContexts(), 0);
    EXPECT_TRUE (system.getSourceInfos().empty());
    // A null context is refused and answered with null.
    EXPECT_EQ (system.addVoiceContext (nullptr), nullptr);
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f);
    system.clearAllConnectionsFromSource (lfo1);
    system.unmuteAllSources();
    EXPECT_EQ (system.resolveVoice0Source (lfo1), std::make_pair (static_cast<ModulationMatrix*> (nullptr), -1));
}

// Edits on the message thread while an audio thread renders the same voices: the audio side sees each
// batch whole, and after the edits stop one block brings every voice to the last edit.
TEST (ModulationSystem, EditsWhileTheAudioThreadRendersReachItWhole)
{
    FacadeHarness h;
    auto& system = *h.system;
    // Prepares for the 64-sample, 44.1 kHz blocks that the audio thread then processes.
    system.getGlobalContext()->prepare (64, 44100.0);

    std::atomic<bool> stop { false };
    std::atomic<int> tornBatches { 0 };
    std::thread audio (
        [&]
        {
            while (!stop.load())
            {
                for (int v = 0; v < 8; ++v)
                {
                    auto* context = system.getVoiceContext (v);
                    // Each block may adopt a newly published batch for this voice.
                    context->processLocalModulatorsOnly (64, 44100.0);
                    // Every batch sets both connections to the same amount.
                    const auto& connections = context->getMatrix()->getConnections();
                    // Every batch gives both connections one amount, so unequal amounts would mean
                    // a block saw parts of two batches.
                    if (connections.size() == 2 && connections[0].amount != connections[1].amount)
                        ++tornBatches;
                }
            }
        });

    for (int i = 1; i <= 200; ++i)
    {
        const float amount = (float) i / 200.0f;
        for (int v = 0; v < 8; ++v)
        {
            auto& matrix = h.matrix (v);
            // Adding to an existing source-target pair replaces its amount, so each voice keeps
            // two connections through all 200 rounds.
            const int s = matrix.getIndex ("MLFO1@" + juce::String (v) + "#0");
            matrix.addConnection (s, matrix.getIndex ("LADDER_RES@" + juce::String (v)), amount, 0.0f);
            matrix.addConnection (s, matrix.getIndex ("VCA_AMOUNT@" + juce::String (v)), amount, 0.0f);
        }
        system.setConnectionAmountAllVoicesInternal ("LADDER_FREQ", lfo1, 0.0f); // applies both at once
    }

    // The audio thread is stopped and joined before the counts and final blocks are read.
    stop = true;
    audio.join();
    EXPECT_EQ (tornBatches.load(), 0);

    for (int v = 0; v < 8; ++v)
    {
        auto* context = system.getVoiceContext (v);
        // One more block adopts the last batch, whose amount is 200 / 200 = 1.0.
        context->processLocalModulatorsOnly (64, 44100.0);
        ASSERT_EQ (context->getMatrix()->getConnections().size(), 2u);
        EXPECT_EQ (context->getMatrix()->getConnections()[0].amount, 1.0f);
    }
}

TEST (ModulationSystem, ListensToTheProcessWideThemeServiceUntilItIsGone)
{
    auto& themes = ThemeManager::getInstance();
    {
        // The colours follow the process-wide ThemeManager, which the facade listens to while it
        // exists.
        ModulationSystem system (ThemeSourceColours::forProcessThemes());
        BroadcastCounter counter (system);
        // One theme change message yields one facade broadcast.
        themes.sendChangeMessage();
        themes.dispatchPendingMessages();
        EXPECT_EQ (counter.deliver(), 1);
    }

    // A theme change after the facade is gone reaches nobody.
    themes.sendChangeMessage();
    themes.dispatchPendingMessages();
}

// The render-thread read follows what the voice's blocks computed: an edit shows once a block ran with it.
TEST (ModulationSystem, DisplayedModulatedValueFollowsTheRenderedBlocks)
{
    FacadeHarness h;
    auto& system = *h.system;
    auto& matrix = h.matrix (2);

    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo1, 0.5f);
    modtest::fillSource (matrix, matrix.getIndex ("MLFO1@2#0"), 1.0f);
    // The displayed value reads the display snapshot, which neither the edit nor fillSource
    // updates.
    EXPECT_EQ (system.getDisplayedModulatedValue ("LADDER_RES", 0.2f, 2), 0.2f) << "no block ran with the edit yet";
    // The current value already follows the edit: 0.2 + 0.5 × 1.0.
    EXPECT_FLOAT_EQ (system.getCurrentModulatedValue ("LADDER_RES", 0.2f, 0.0f, 1.0f, 2), 0.7f);

    // Once the routing is adopted and a snapshot published, the displayed value matches the
    // current one.
    matrix.adoptPublishedRouting();
    matrix.publishDisplaySnapshot();
    EXPECT_FLOAT_EQ (system.getDisplayedModulatedValue ("LADDER_RES", 0.2f, 2), 0.7f);

    // Voices out of range and unknown targets return the base value.
    EXPECT_EQ (system.getDisplayedModulatedValue ("LADDER_RES", 0.2f, 8), 0.2f);
    EXPECT_EQ (system.getDisplayedModulatedValue ("LADDER_RES", 0.2f, -1), 0.2f);
    EXPECT_EQ (system.getDisplayedModulatedValue ("NOT_A_TARGET", 0.2f, 2), 0.2f);
}

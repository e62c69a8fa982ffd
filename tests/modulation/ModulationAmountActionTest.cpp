/*
 * Tests the modulation undo actions through FacadeHarness, which holds a ModulationSystem and an
 * UndoManager. A knob drag sets the amount on all voices without undo, and recordDrag then stores
 * one action from the start amount to the end amount, which undo and redo apply to every voice.
 * Other tests check the threshold below which a drag is not recorded, the path with no undo
 * manager, transaction names and undo sizes. They also check that actions without a system, or
 * with unknown ids, change nothing.
 */
#include "modulation/ModulationAmountAction.h"
#include "modulation/ModulationBulkClearAction.h"
#include "modulation/ModulationSourceClearAction.h"
#include "modulation/ModulationSystemTestSupport.h"

#include <gtest/gtest.h>

using facadetest::FacadeHarness;

namespace
{
const juce::String lfo1 ("MLFO1@0#0");

// Reads the amount back for voices 0 to 7, one at a time.
void expectAmountOnEveryVoice (const FacadeHarness& h, const juce::String& parameter, float amount)
{
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ (h.system->getConnectionAmount (parameter, lfo1, v), amount) << "voice " << v;
}

// What a knob does during a modulation drag: every step sets the amount on all voices without undo.
void drag (ModulationSystem& system, const juce::String& parameter, std::initializer_list<float> steps)
{
    for (const float amount : steps)
        system.setConnectionAmountAllVoicesInternal (parameter, lfo1, amount);
}
} // namespace

TEST (ModulationAmountAction, ADragIsOneTransactionThatUndoesAndRedoesOnEveryVoice)
{
    FacadeHarness h;
    drag (*h.system, "LADDER_RES", { 0.2f });
    // Clears the setup history, so the only undo step left is the drag recorded below.
    h.undoManager.clearUndoHistory();

    drag (*h.system, "LADDER_RES", { 0.3f, 0.4f, 0.5f });
    // The amounts are already 0.5; recordDrag stores the 0.2 to 0.5 change as one undoable action
    // without setting anything new.
    ASSERT_TRUE (ModulationAmountAction::recordDrag (h.system.get(), &h.undoManager, "LADDER_RES", lfo1, 0.2f, 0.5f));

    EXPECT_EQ (h.undoManager.getUndoDescription(), "Modulation: LADDER_RES");
    // A single amount action takes 40 units.
    EXPECT_EQ (h.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 40);
    expectAmountOnEveryVoice (h, "LADDER_RES", 0.5f);

    ASSERT_TRUE (h.undoManager.undo());
    expectAmountOnEveryVoice (h, "LADDER_RES", 0.2f);
    // The whole three-step drag undoes as one transaction, leaving nothing more to undo.
    EXPECT_FALSE (h.undoManager.canUndo());

    ASSERT_TRUE (h.undoManager.redo());
    expectAmountOnEveryVoice (h, "LADDER_RES", 0.5f);
}

TEST (ModulationAmountAction, OnlyADragThatMovedTheAmountIsRecorded)
{
    struct Case
    {
        float start;
        float end;
        bool recorded;
    };

    // The amount has to move by more than 0.0001: a change of exactly 0.0001 or of 0.00005 is
    // skipped, while 0.00011 and a sign change are recorded.
    for (const auto& c : std::initializer_list<Case> {
             { 0.3f, 0.3f, false },
             { 0.0f, 0.0001f, false }, // exactly the threshold
             { 0.2f, 0.20005f, false },
             { 0.0f, 0.00011f, true },
             { 0.5f, -0.5f, true },
         })
    {
        SCOPED_TRACE (juce::String (c.start) + " -> " + juce::String (c.end));
        FacadeHarness h;
        // The drag sets the end amount first, as a real knob does before recordDrag.
        drag (*h.system, "VCA_AMOUNT", { c.end });

        EXPECT_EQ (
            ModulationAmountAction::recordDrag (h.system.get(), &h.undoManager, "VCA_AMOUNT", lfo1, c.start, c.end),
            c.recorded);
        EXPECT_EQ (h.undoManager.canUndo(), c.recorded);
    }
}

TEST (ModulationAmountAction, WithoutAnUndoManagerTheDragEndIsAppliedDirectly)
{
    FacadeHarness h;
    // With no undo manager, the end amount is written to all voices and the call still returns
    // true.
    EXPECT_TRUE (ModulationAmountAction::recordDrag (h.system.get(), nullptr, "LADDER_RES", lfo1, 0.0f, 0.6f));
    expectAmountOnEveryVoice (h, "LADDER_RES", 0.6f);
    EXPECT_FALSE (h.undoManager.canUndo());
}

TEST (ModulationAmountAction, TransactionNames)
{
    EXPECT_EQ (ModulationAmountAction::dragTransactionName ("LADDER_RES"), "Modulation: LADDER_RES");
    EXPECT_EQ (ModulationAmountAction::clearTransactionName ("MPE@0#6"), "Clear Modulation: MPE@0#6");
    EXPECT_EQ (ModulationBulkClearAction::clearAllTransactionName ("VPS_MIX_"), "Clear All Modulation: VPS_MIX_");
    EXPECT_EQ (ModulationBulkClearAction::xyTransactionName, "Clear All XY Modulations");
    EXPECT_EQ (ModulationBulkClearAction::xyPadLabel, "XY_PAD");
    EXPECT_EQ (ModulationSourceClearAction::transactionName ("DSLOPE1@0#3"), "Clear All from DSLOPE1@0#3");
}

TEST (ModulationUndoActions, SizesCountTheirEntries)
{
    ModulationAmountAction amount (nullptr, "LADDER_RES", lfo1, 0.1f, 0.2f);
    ModulationBulkClearAction bulk (
        nullptr, "LADDER_RES", { { "A", lfo1, 0.1f }, { "B", lfo1, 0.2f }, { "C", lfo1, 0.3f } });
    ModulationBulkClearAction emptyBulk (nullptr, "LADDER_RES", {});
    ModulationSourceClearAction source (nullptr, lfo1, { { "A", 0.1f }, { "B", 0.2f } });

    // An amount action is 40 units, a bulk clear is 48 plus 24 per entry (48 + 3 x 24 = 120), and
    // this two-entry source clear is 80.
    EXPECT_EQ (amount.getSizeInUnits(), 40);
    EXPECT_EQ (bulk.getSizeInUnits(), 120);
    EXPECT_EQ (emptyBulk.getSizeInUnits(), 48);
    EXPECT_EQ (source.getSizeInUnits(), 80);
}

TEST (ModulationUndoActions, AnActionWithoutAFacadeIsNotRecorded)
{
    juce::UndoManager undoManager;
    std::vector<std::unique_ptr<juce::UndoableAction>> actions;
    actions.push_back (std::make_unique<ModulationAmountAction> (nullptr, "LADDER_RES", lfo1, 0.1f, 0.2f));
    actions.push_back (std::make_unique<ModulationBulkClearAction> (
        nullptr, "LADDER_RES", std::vector<ModulationConnectionState> { { "LADDER_RES", lfo1, 0.1f } }));
    actions.push_back (std::make_unique<ModulationSourceClearAction> (
        nullptr, lfo1, std::vector<SourceConnectionState> { { "LADDER_RES", 0.1f } }));

    for (auto& action : actions)
    {
        // Without a system, undo returns false, and so does perform, so the UndoManager drops the
        // action and nothing can be undone.
        EXPECT_FALSE (action->undo());
        undoManager.beginNewTransaction ("Modulation: LADDER_RES");
        // release hands ownership to the UndoManager, which deletes the action when perform fails.
        EXPECT_FALSE (undoManager.perform (action.release()));
        EXPECT_FALSE (undoManager.canUndo());
    }

    // recordDrag with a null system records nothing and returns false, even though the amount
    // moved.
    EXPECT_FALSE (ModulationAmountAction::recordDrag (nullptr, &undoManager, "LADDER_RES", lfo1, 0.0f, 1.0f));
}

TEST (ModulationUndoActions, ActionsForUnknownIdsChangeNothing)
{
    FacadeHarness h;
    drag (*h.system, "LADDER_RES", { 0.4f });

    ModulationAmountAction unknownSource (h.system.get(), "LADDER_RES", "GONE@0#0", 0.0f, 0.9f);
    ModulationAmountAction unknownParameter (h.system.get(), "GONE", lfo1, 0.0f, 0.9f);
    ModulationSourceClearAction unknownClear (h.system.get(), "GONE@0#0", { { "LADDER_RES", 0.9f } });
    for (auto* action :
         std::initializer_list<juce::UndoableAction*> { &unknownSource, &unknownParameter, &unknownClear })
    {
        // Unknown sources and parameters make perform and undo report success, while the single
        // existing connection and its 0.4 amount stay untouched on every voice.
        EXPECT_TRUE (action->perform());
        EXPECT_TRUE (action->undo());
    }

    for (int v = 0; v < 8; ++v)
        EXPECT_EQ (h.connectionsOf (v).size(), 1u);
    expectAmountOnEveryVoice (h, "LADDER_RES", 0.4f);
}

/*
 * Tests that clearing every modulation connection of the two pad axes is recorded as a single
 * named undo transaction, and that amounts which are too small or on other targets stay in place.
 * Each test builds a FacadeHarness and sets amounts for all voices. It then calls
 * ModulationBulkClearAction either through the static clearAllXYModulations entry or as a directly
 * built action. Afterwards it checks the amounts per voice, before and after undo. With no
 * connections the clear returns false and records nothing. With a null undo manager it still
 * clears but leaves nothing to undo.
 */
#include "modulation/ModulationBulkClearAction.h"
#include "modulation/ModulationSystemTestSupport.h"

#include <gtest/gtest.h>

using facadetest::FacadeHarness;

namespace
{
// Connection keys shared by the tests; each test chooses which parameter each key is paired with.
const std::vector<juce::String> keys { "MLFO1@0#0", "MLFO2@0#1", "PIM2@0#3" };
} // namespace

TEST (ModulationBulkClearAction, ClearingBothPadAxesIsOneTransaction)
{
    FacadeHarness h;
    auto& system = *h.system;
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", keys[0], 0.3f);
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", keys[1], 0.00005f); // too small to record
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", keys[2], -0.4f);
    system.setConnectionAmountAllVoicesInternal ("LADDER_FREQ", keys[0], 0.7f); // not an axis

    ASSERT_TRUE (
        ModulationBulkClearAction::clearAllXYModulations (&system, &h.undoManager, "VCA_AMOUNT", "LADDER_RES", keys));

    EXPECT_EQ (h.undoManager.getUndoDescription(), "Clear All XY Modulations");
    // The stored size covers the two connections that were actually recorded, keys[0] on
    // VCA_AMOUNT and keys[2] on LADDER_RES.
    EXPECT_EQ (h.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 48 + 24 * 2);
    // Every voice from 0 to 7 is checked, because the amounts were set for all voices at once.
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (system.getConnectionAmount ("VCA_AMOUNT", keys[0], v), 0.0f);
        EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", keys[2], v), 0.0f);
        // The sub-threshold amount on an axis survives the clear, so the clear only touches
        // amounts it recorded.
        EXPECT_EQ (system.getConnectionAmount ("VCA_AMOUNT", keys[1], v), 0.00005f);
        EXPECT_EQ (system.getConnectionAmount ("LADDER_FREQ", keys[0], v), 0.7f);
    }

    ASSERT_TRUE (h.undoManager.undo());
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (system.getConnectionAmount ("VCA_AMOUNT", keys[0], v), 0.3f);
        EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", keys[2], v), -0.4f);
    }
}

TEST (ModulationBulkClearAction, PadWithoutConnectionsOrUndoManager)
{
    FacadeHarness h;
    auto& system = *h.system;
    // Nothing is connected to either axis yet, so the call reports false and no transaction is
    // opened.
    EXPECT_FALSE (
        ModulationBulkClearAction::clearAllXYModulations (&system, &h.undoManager, "VCA_AMOUNT", "LADDER_RES", keys));
    EXPECT_FALSE (h.undoManager.canUndo());

    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", keys[1], 0.2f);
    // A null undo manager still performs the clear and returns true; it only skips recording.
    EXPECT_TRUE (ModulationBulkClearAction::clearAllXYModulations (&system, nullptr, "VCA_AMOUNT", "LADDER_RES", keys));
    EXPECT_EQ (h.numConnections (6), 0);
    EXPECT_FALSE (h.undoManager.canUndo());
}

TEST (ModulationBulkClearAction, UndoSetsTheRecordedAmountsWhateverTheConnectionsHoldNow)
{
    FacadeHarness h;
    auto& system = *h.system;
    // The action is built straight from recorded (parameter, key, amount) entries, without reading
    // the system first.
    ModulationBulkClearAction action (
        &system, "LADDER_RES", { { "LADDER_RES", keys[0], 0.3f }, { "VCA_AMOUNT", keys[1], -0.6f } });

    // The live amount is changed to 0.9 before undo; undo must write back the recorded 0.3
    // regardless.
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", keys[0], 0.9f);
    ASSERT_TRUE (action.undo());
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", keys[0], v), 0.3f);
        EXPECT_EQ (system.getConnectionAmount ("VCA_AMOUNT", keys[1], v), -0.6f);
    }

    // Performing again clears the entries the action recorded.
    ASSERT_TRUE (action.perform());
    EXPECT_EQ (h.numConnections (0), 0);
}

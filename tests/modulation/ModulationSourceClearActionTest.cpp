/*
 * Tests clearAllFromSource against a facade harness. Given an undo manager, it records the removal
 * of every connection from one source output on every voice as a single undoable step. With a null
 * undo manager it clears at once, and with a null system it returns false.
 */
#include "modulation/ModulationSourceClearAction.h"
#include "modulation/ModulationSystemTestSupport.h"

#include <gtest/gtest.h>

using facadetest::FacadeHarness;

namespace
{
const juce::String lfo2 ("MLFO2@0#0");
} // namespace

TEST (ModulationSourceClearAction, ClearAllFromASourceUndoesTheRecordedConnectionsOnEveryVoice)
{
    FacadeHarness h;
    auto& system = *h.system;
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo2, 0.3f);
    system.setConnectionAmountAllVoicesInternal ("VCA_AMOUNT", lfo2, -0.5f);
    system.setConnectionAmountAllVoicesInternal ("VPS_SPREAD_", lfo2, 0.8f);
    // This connection comes from a different source and must survive the clear, which leaves one
    // connection per voice.
    system.setConnectionAmountAllVoicesInternal ("LADDER_FREQ", "MPE@0#2", 0.1f);

    ASSERT_TRUE (ModulationSourceClearAction::clearAllFromSource (&system, &h.undoManager, lfo2));
    EXPECT_EQ (h.undoManager.getUndoDescription(), "Clear All from MLFO2@0#0");
    EXPECT_EQ (h.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 48 + 16 * 3);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ (h.numConnections (v), 1);

    // Undo restores the three recorded connections on every voice, each with its original amount.
    ASSERT_TRUE (h.undoManager.undo());
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (h.numConnections (v), 4);
        EXPECT_EQ (system.getConnectionAmount ("LADDER_RES", lfo2, v), 0.3f);
        EXPECT_EQ (system.getConnectionAmount ("VCA_AMOUNT", lfo2, v), -0.5f);
        EXPECT_EQ (system.getConnectionAmount ("VPS_SPREAD_", lfo2, v), 0.8f);
    }

    // Redo removes every connection of the source, also one made after the clear was recorded; a
    // further undo brings back only the recorded ones.
    system.setConnectionAmountAllVoicesInternal ("CONTOUR_AMOUNT", lfo2, 0.6f);
    ASSERT_TRUE (h.undoManager.redo());
    EXPECT_EQ (h.numConnections (5), 1);
    ASSERT_TRUE (h.undoManager.undo());
    EXPECT_EQ (h.numConnections (5), 4);
    // CONTOUR_AMOUNT was added after the clear was recorded, so undo does not bring it back and
    // its amount reads 0.
    EXPECT_EQ (system.getConnectionAmount ("CONTOUR_AMOUNT", lfo2, 5), 0.0f);
}

TEST (ModulationSourceClearAction, WithoutAnUndoManagerTheSourceIsClearedDirectly)
{
    FacadeHarness h;
    auto& system = *h.system;
    system.setConnectionAmountAllVoicesInternal ("LADDER_RES", lfo2, 0.3f);

    EXPECT_TRUE (ModulationSourceClearAction::clearAllFromSource (&system, nullptr, lfo2));
    EXPECT_EQ (h.numConnections (2), 0);
    // The direct path leaves nothing on the undo stack.
    EXPECT_FALSE (h.undoManager.canUndo());
    EXPECT_FALSE (ModulationSourceClearAction::clearAllFromSource (nullptr, &h.undoManager, lfo2));
}

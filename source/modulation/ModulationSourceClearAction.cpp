/*
 * Builds and runs the undoable "clear all connections from a source" edit. clearAllFromSource
 * reads the source's voice-0 connections through the facade and keeps those with a meaningful
 * amount. It then either clears the source directly or hands a new action to the undo manager.
 * perform hands removal to the facade's clearAllConnectionsFromSource, and undo reassigns each
 * recorded amount on all voices.
 */
#include "modulation/ModulationSourceClearAction.h"

#include "modulation/ModulationSystem.h"

#include <cmath>

namespace
{
// Below this magnitude a connection counts as absent and is not recorded.
constexpr float negligibleAmount = 0.0001f;
} // namespace

ModulationSourceClearAction::ModulationSourceClearAction (ModulationSystem* system_,
                                                          const juce::String& sourceId_,
                                                          std::vector<SourceConnectionState> entries_)
    : system (system_)
    , sourceId (sourceId_)
    , entries (std::move (entries_))
{
}

bool ModulationSourceClearAction::perform()
{
    if (system == nullptr)
        return false;

    system->clearAllConnectionsFromSource (sourceId);
    return true;
}

bool ModulationSourceClearAction::undo()
{
    if (system == nullptr)
        return false;

    // Each entry is reassigned on its own, and each call applies and broadcasts, so undoing three
    // recorded connections broadcasts three times. Connections added after recording and removed
    // by perform are not brought back.
    for (const auto& entry : entries)
        system->setConnectionAmountAllVoicesInternal (entry.parameterId, sourceId, entry.amount);
    return true;
}

juce::String ModulationSourceClearAction::transactionName (const juce::String& sourceKey)
{
    return "Clear All from " + sourceKey;
}

bool ModulationSourceClearAction::clearAllFromSource (ModulationSystem* system,
                                                      juce::UndoManager* undoManager,
                                                      const juce::String& sourceKey)
{
    if (system == nullptr)
        return false;

    std::vector<SourceConnectionState> entries;
    // Only voice 0 is read, since all voices hold the same routing. With amounts 0.5 and -0.00005,
    // only 0.5 is recorded, yet perform still removes both.
    for (const auto& connection : system->getConnectionsFromSource (sourceKey))
        if (std::abs (connection.amount) > negligibleAmount)
            entries.push_back ({ connection.parameterId, connection.amount });

    // Nothing worth restoring: no edit, so no empty step in the undo history either.
    if (entries.empty())
        return false;

    if (undoManager == nullptr)
    {
        system->clearAllConnectionsFromSource (sourceKey);
        return true;
    }

    undoManager->beginNewTransaction (transactionName (sourceKey));
    // The undo manager owns the new action, and the result of its perform is returned as is.
    return undoManager->perform (new ModulationSourceClearAction (system, sourceKey, std::move (entries)));
}

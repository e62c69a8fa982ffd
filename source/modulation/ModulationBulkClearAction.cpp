/*
 * Clears the modulation connections of an XY pad's two parameters as a single undoable step.
 * collectConnections reads each listed source's amount and records those that are not negligible.
 * perform sets every recorded connection to 0 on all voices, and undo puts back the recorded
 * amounts. clearAllXYModulations collects for the x parameter and then the y parameter, and then
 * either clears directly or performs one action under the XY transaction name.
 */
#include "modulation/ModulationBulkClearAction.h"

#include "modulation/ModulationSystem.h"

#include <cmath>

namespace
{
// Below this magnitude a connection counts as absent and is not recorded.
constexpr float negligibleAmount = 0.0001f;
} // namespace

void ModulationBulkClearAction::collectConnections (const ModulationSystem& system,
                                                    const juce::String& parameterId,
                                                    const std::vector<juce::String>& sourceKeys,
                                                    std::vector<ModulationConnectionState>& entries)
{
    for (const auto& key : sourceKeys)
    {
        // The amount is read from voice 0 only. Entries are appended, so the x entries come before
        // the y entries.
        const float amount = system.getConnectionAmount (parameterId, key, 0);
        // An amount of -0.00005 is skipped and -0.3 is recorded; a key listed twice gives two
        // entries.
        if (std::abs (amount) > negligibleAmount)
            entries.push_back ({ parameterId, key, amount });
    }
}

const juce::String ModulationBulkClearAction::xyTransactionName ("Clear All XY Modulations");
const juce::String ModulationBulkClearAction::xyPadLabel ("XY_PAD");

ModulationBulkClearAction::ModulationBulkClearAction (ModulationSystem* system_,
                                                      const juce::String& parameterId_,
                                                      std::vector<ModulationConnectionState> entries_)
    : system (system_)
    , parameterId (parameterId_)
    , entries (std::move (entries_))
{
}

bool ModulationBulkClearAction::perform()
{
    if (system == nullptr)
        return false;

    // Each entry carries its own parameter id, so one action covers both axes even though the
    // action's parameterId is only a label.
    for (const auto& entry : entries)
        system->setConnectionAmountAllVoicesInternal (entry.parameterId, entry.sourceId, 0.0f);
    return true;
}

bool ModulationBulkClearAction::undo()
{
    if (system == nullptr)
        return false;

    for (const auto& entry : entries)
        system->setConnectionAmountAllVoicesInternal (entry.parameterId, entry.sourceId, entry.amount);
    return true;
}

juce::String ModulationBulkClearAction::clearAllTransactionName (const juce::String& parameterId)
{
    return "Clear All Modulation: " + parameterId;
}

bool ModulationBulkClearAction::clearAllXYModulations (ModulationSystem* system,
                                                       juce::UndoManager* undoManager,
                                                       const juce::String& xParameterId,
                                                       const juce::String& yParameterId,
                                                       const std::vector<juce::String>& sourceKeys)
{
    if (system == nullptr)
        return false;

    std::vector<ModulationConnectionState> entries;
    collectConnections (*system, xParameterId, sourceKeys, entries);
    collectConnections (*system, yParameterId, sourceKeys, entries);
    // When nothing is worth clearing, no transaction is opened and the answer is false.
    if (entries.empty())
        return false;

    if (undoManager == nullptr)
    {
        for (const auto& entry : entries)
            system->setConnectionAmountAllVoicesInternal (entry.parameterId, entry.sourceId, 0.0f);
        return true;
    }

    undoManager->beginNewTransaction (xyTransactionName);
    // The entries are moved into the action, and xyPadLabel stands in its parameterId in place of
    // either axis.
    return undoManager->perform (new ModulationBulkClearAction (system, xyPadLabel, std::move (entries)));
}

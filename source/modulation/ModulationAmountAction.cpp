/*
 * Undoable edits of one modulation connection's amount across every voice. perform and undo both
 * go through setAmount, which hands the new or old amount to the system's all-voices setter.
 * recordDrag turns the end of a drag into one such action in its own transaction, or applies the
 * end amount at once when there is no undo manager.
 */
#include "modulation/ModulationAmountAction.h"

#include "modulation/ModulationSystem.h"

#include <cmath>

namespace
{
// A drag that moved the amount by no more than this leaves no undo step.
constexpr float smallestRecordedChange = 0.0001f;
} // namespace

ModulationAmountAction::ModulationAmountAction (ModulationSystem* system_,
                                                const juce::String& parameterId_,
                                                const juce::String& sourceId_,
                                                float oldAmount_,
                                                float newAmount_)
    : system (system_)
    , parameterId (parameterId_)
    , sourceId (sourceId_)
    , oldAmount (oldAmount_)
    , newAmount (newAmount_)
{
}

bool ModulationAmountAction::setAmount (float amount)
{
    // Without a system nothing is set and the answer is false.
    if (system == nullptr)
        return false;

    system->setConnectionAmountAllVoicesInternal (parameterId, sourceId, amount);
    return true;
}

bool ModulationAmountAction::perform() { return setAmount (newAmount); }

bool ModulationAmountAction::undo() { return setAmount (oldAmount); }

juce::String ModulationAmountAction::dragTransactionName (const juce::String& parameterId)
{
    return "Modulation: " + parameterId;
}

juce::String ModulationAmountAction::clearTransactionName (const juce::String& sourceKey)
{
    return "Clear Modulation: " + sourceKey;
}

bool ModulationAmountAction::recordDrag (ModulationSystem* system,
                                         juce::UndoManager* undoManager,
                                         const juce::String& parameterId,
                                         const juce::String& sourceKey,
                                         float startAmount,
                                         float endAmount)
{
    // The negated compare also rejects a difference that is NaN; a drag from 0.5 to 0.50005 moves
    // 0.00005, records nothing and answers false.
    if (system == nullptr || !(std::abs (endAmount - startAmount) > smallestRecordedChange))
        return false;

    if (undoManager == nullptr)
    {
        system->setConnectionAmountAllVoicesInternal (parameterId, sourceKey, endAmount);
        return true;
    }

    // A fresh transaction keeps the drag a separate undo step, not merged into earlier actions.
    undoManager->beginNewTransaction (dragTransactionName (parameterId));
    // The undo manager takes the new action and calls perform, whose answer is returned.
    return undoManager->perform (new ModulationAmountAction (system, parameterId, sourceKey, startAmount, endAmount));
}

#pragma once

#include <JuceHeader.h>

class ModulationSystem;

// Changes one connection on every voice: perform sets the new amount, undo the old one.
class ModulationAmountAction : public juce::UndoableAction
{
public:
    ModulationAmountAction (ModulationSystem* system,
                            const juce::String& parameterId,
                            const juce::String& sourceId,
                            float oldAmount,
                            float newAmount);

    // Both do nothing and answer false without a facade, so the undo manager drops the action.
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 40; }

    // "Modulation: " + parameter identifier, the transaction of a modulation drag.
    static juce::String dragTransactionName (const juce::String& parameterId);
    // "Clear Modulation: " + source key, the name callers give the facade's undoable single clear.
    static juce::String clearTransactionName (const juce::String& sourceKey);

    // Records the end of a modulation drag on a knob or pad. The drag has already set the amount on
    // every voice, so the first perform sets it again; undo restores the start amount. A drag that moved
    // the amount by 0.0001 or less records nothing. Without an undo manager the end amount is applied
    // directly. True when the edit was recorded or applied.
    static bool recordDrag (ModulationSystem* system,
                            juce::UndoManager* undoManager,
                            const juce::String& parameterId,
                            const juce::String& sourceKey,
                            float startAmount,
                            float endAmount);

    ModulationSystem* const system;
    const juce::String parameterId;
    const juce::String sourceId;
    const float oldAmount;
    const float newAmount;

private:
    bool setAmount (float amount);
};

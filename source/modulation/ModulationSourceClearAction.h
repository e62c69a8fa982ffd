#pragma once

#include <JuceHeader.h>

#include <vector>

class ModulationSystem;

// One connection of a source as recorded for undo: target parameter identifier and amount.
struct SourceConnectionState
{
    juce::String parameterId;
    float amount = 0.0f;
};

// Removes every connection of one source output on every voice. Perform removes all of them, also
// those made after the action was recorded; undo restores only the recorded ones.
class ModulationSourceClearAction : public juce::UndoableAction
{
public:
    ModulationSourceClearAction (ModulationSystem* system,
                                 const juce::String& sourceId,
                                 std::vector<SourceConnectionState> entries);

    // Both do nothing and answer false without a facade, so the undo manager drops the action.
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 48 + 16 * (int) entries.size(); }

    // "Clear All from " + source key.
    static juce::String transactionName (const juce::String& sourceKey);

    // The source button's "Clear All Connections from": records the source's connections whose amount
    // exceeds 0.0001 in magnitude and removes every connection of the source, as one transaction.
    // Without an undo manager the source is cleared directly. When no connection exceeds 0.0001 nothing
    // is removed or recorded. True when the edit was recorded or applied.
    static bool
    clearAllFromSource (ModulationSystem* system, juce::UndoManager* undoManager, const juce::String& sourceKey);

    ModulationSystem* const system;
    const juce::String sourceId;
    const std::vector<SourceConnectionState> entries;
};

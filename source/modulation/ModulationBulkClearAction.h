#pragma once

#include <JuceHeader.h>

#include <vector>

class ModulationSystem;

// One connection as recorded for undo: target parameter identifier, source key and amount.
struct ModulationConnectionState
{
    juce::String parameterId;
    juce::String sourceId;
    float amount = 0.0f;
};

// Removes a list of connections on every voice; undo sets each recorded amount again.
class ModulationBulkClearAction : public juce::UndoableAction
{
public:
    // `parameterId` only labels the action (the parameter, or "XY_PAD" for both axes of a pad); perform
    // and undo use the entries' own identifiers.
    ModulationBulkClearAction (ModulationSystem* system,
                               const juce::String& parameterId,
                               std::vector<ModulationConnectionState> entries);

    // Both do nothing and answer false without a facade, so the undo manager drops the action.
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 48 + 24 * (int) entries.size(); }

    // "Clear All Modulation: " + parameter identifier.
    static juce::String clearAllTransactionName (const juce::String& parameterId);
    static const juce::String xyTransactionName; // "Clear All XY Modulations"
    static const juce::String xyPadLabel; // "XY_PAD"

    // Appends, in key order, the listed sources' connections into the parameter whose voice-0 amount
    // exceeds 0.0001 in magnitude: the connections an undoable clear records.
    static void collectConnections (const ModulationSystem& system,
                                    const juce::String& parameterId,
                                    const std::vector<juce::String>& sourceKeys,
                                    std::vector<ModulationConnectionState>& entries);

    // The XY pad's "clear all": removes the connections of both axes from the listed sources whose
    // voice-0 amount exceeds 0.0001 in magnitude, the X axis first, as one transaction. Without an undo
    // manager the same removals are applied directly. False when there was nothing to clear.
    static bool clearAllXYModulations (ModulationSystem* system,
                                       juce::UndoManager* undoManager,
                                       const juce::String& xParameterId,
                                       const juce::String& yParameterId,
                                       const std::vector<juce::String>& sourceKeys);

    ModulationSystem* const system;
    const juce::String parameterId;
    const std::vector<ModulationConnectionState> entries;
};

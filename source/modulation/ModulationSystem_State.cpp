// The saved form of the connections: the MODULATION_SYSTEM subtree shared by the host state and the
// preset files. Only voice 0 is written (every voice holds the same routing); the reader copies what it
// reads into every voice, translating the identifiers to each voice.

#include "modulation/ModulationSystem.h"

namespace
{
const juce::Identifier modulationSystemType ("MODULATION_SYSTEM");
const juce::Identifier connectionsType ("MODULATION_CONNECTIONS");
const juce::Identifier connectionType ("CONNECTION");
const juce::Identifier legacyVoiceType ("VOICE");

const juce::Identifier versionProperty ("version");
const juce::Identifier numVoicesProperty ("numVoices");
const juce::Identifier numConnectionsProperty ("numConnections");
const juce::Identifier timestampProperty ("timestamp");
const juce::Identifier sourceIdProperty ("sourceId");
const juce::Identifier targetIdProperty ("targetId");
const juce::Identifier amountProperty ("amount");
const juce::Identifier offsetProperty ("offset");
const juce::Identifier voiceIndexProperty ("voiceIndex");

const juce::String currentVersion ("1.1");

juce::var now() { return juce::var (juce::Time::currentTimeMillis()); }

juce::ValueTree emptyConnectionList()
{
    juce::ValueTree connections (connectionsType);
    connections.setProperty (versionProperty, currentVersion, nullptr);
    connections.setProperty (numConnectionsProperty, 0, nullptr);
    connections.setProperty (timestampProperty, now(), nullptr);
    return connections;
}

// Older versions kept one connection list per voice; only voice 0's is used. Answers an invalid tree
// when the layout holds no voice 0.
juce::ValueTree workingTreeFromLegacyLayout (const juce::ValueTree& tree)
{
    juce::ValueTree voice0;
    for (const auto& child : tree)
        if (child.hasType (legacyVoiceType) && (int) child.getProperty (voiceIndexProperty, -1) == 0)
            voice0 = child;

    if (!voice0.isValid())
        return {};

    juce::ValueTree working (modulationSystemType);
    working.copyPropertiesFrom (tree, nullptr);

    const auto connections = voice0.getChildWithName (connectionsType);
    working.appendChild (connections.isValid() ? connections.createCopy() : emptyConnectionList(), nullptr);
    return working;
}
} // namespace

juce::ValueTree ModulationSystem::saveModulationState() const
{
    juce::ValueTree state (modulationSystemType);
    state.setProperty (versionProperty, currentVersion, nullptr);
    state.setProperty (numVoicesProperty, getNumVoiceContexts(), nullptr);
    state.setProperty (timestampProperty, now(), nullptr);

    const auto* matrix = matrixOf (0);
    if (matrix == nullptr)
        return state;

    juce::ValueTree connections (connectionsType);
    {
        const juce::ScopedLock lock (matrix->snapshotLock);

        for (const auto& connection : matrix->connectionSnapshot)
        {
            const auto sourceId = matrix->getName (connection.sourceIndex);
            const auto targetId = matrix->getName (connection.targetIndex);
            if (sourceId.isEmpty() || targetId.isEmpty())
                continue;

            juce::ValueTree saved (connectionType);
            saved.setProperty (sourceIdProperty, sourceId, nullptr);
            saved.setProperty (targetIdProperty, targetId, nullptr);
            saved.setProperty (amountProperty, (double) connection.amount, nullptr);
            saved.setProperty (offsetProperty, (double) connection.offset, nullptr);
            connections.appendChild (saved, nullptr);
        }

        connections.setProperty (versionProperty, currentVersion, nullptr);
        connections.setProperty (numConnectionsProperty, (int) matrix->connectionSnapshot.size(), nullptr);
        connections.setProperty (timestampProperty, now(), nullptr);
    }

    state.appendChild (connections, nullptr);
    return state;
}

bool ModulationSystem::loadModulationState (const juce::ValueTree& tree)
{
    if (!tree.isValid() || !tree.hasType (modulationSystemType))
        return false;

    auto working = tree;
    if (!tree.getChildWithName (connectionsType).isValid())
        if (auto legacy = workingTreeFromLegacyLayout (tree); legacy.isValid())
            working = legacy;

    const auto connections = working.getChildWithName (connectionsType);
    if (!connections.isValid())
        return false;

    if (voiceContexts.empty())
    {
        sendChangeMessage();
        return false;
    }

    // Each matrix skips, for its own voice, connections it does not know and values that are absurd
    // (1e30 or more, or not a number at all: preset files come from other users).
    int voicesLoaded = 0;
    for (int voice = 0; voice < getNumVoiceContexts(); ++voice)
    {
        if (auto* matrix = matrixOf (voice))
        {
            matrix->loadConnectionsTree (connections);
            ++voicesLoaded;
        }
    }

    applyAllVoiceMatrices();
    sendChangeMessage();
    return voicesLoaded > 0;
}

// Whether the current sound still equals the loaded preset: the parameter tree compared value by value
// after snapping to each parameter's range, and the modulation compared connection by connection.
// Both tolerate the rounding that a trip through a preset file and the parameter state brings.

#include "presets/PresetIdentifiers.h"
#include "presets/PresetManager.h"
#include "util/LinearSmoother.h"

#include <cmath>
#include <limits>

namespace
{
// Momentary trigger switches and per-voice modulation targets say nothing about the sound.
bool isComparedParameter (const juce::String& id) { return !id.containsChar ('@') && !id.contains ("TRIGGER"); }

juce::ValueTree emptyConnectionList()
{
    juce::ValueTree connections (presetids::modulationConnections);
    connections.setProperty (presetids::modulationVersion, "1.0", nullptr);
    connections.setProperty (presetids::numConnections, 0, nullptr);
    return connections;
}
} // namespace

// Root properties must match exactly, but only those present on current are looked up in baseline;
// parameter values among the children are compared after snapping, so stored rounding does not
// count as a change.
bool PresetManager::areCoreParametersEquivalent (const juce::ValueTree& current, const juce::ValueTree& baseline) const
{
    // With no current tree there is nothing to differ, so it counts as unchanged.
    if (!current.isValid())
        return true;

    for (int i = 0; i < current.getNumProperties(); ++i)
    {
        const auto name = current.getPropertyName (i);
        if (!(current.getProperty (name) == baseline.getProperty (name)))
            return false;
    }

    for (const auto& child : current)
    {
        const auto id = child.getProperty (presetids::id).toString();
        if (!isComparedParameter (id))
            continue;

        // Ids the parameter state does not know have no range to snap to and are skipped.
        const auto* parameter = parameterState->getParameter (id);
        if (parameter == nullptr)
            continue;

        // If baseline lacks this id, partner is invalid and its value reads as 0.
        const auto partner = baseline.getChildWithProperty (presetids::id, child.getProperty (presetids::id));

        const auto& range = parameter->getNormalisableRange();
        // Snapping maps nearby values onto the same legal step: with an interval of 1, stored
        // 2.9999 and live 3.0 both become 3.
        const auto currentValue = range.snapToLegalValue (static_cast<float> (child.getProperty (presetids::value)));
        const auto baselineValue = range.snapToLegalValue (static_cast<float> (partner.getProperty (presetids::value)));

        if (!smoothing::approximatelyEqual (currentValue, baselineValue))
            return false;
    }

    return true;
}

bool PresetManager::compareModulationTreesSmart (const juce::ValueTree& a, const juce::ValueTree& b) const
{
    // Both sides are first brought to one layout, so an old per-voice tree and a current one with
    // the same routing compare equal.
    const auto connectionsA = extractConnectionMap (normalizeModulationTree (a));
    const auto connectionsB = extractConnectionMap (normalizeModulationTree (b));

    if (connectionsA.empty() && connectionsB.empty())
        return true;

    // Equal sizes plus every key of A found in B with a near-equal amount means the maps hold the
    // same connections.
    if (connectionsA.size() != connectionsB.size())
        return false;

    for (const auto& [key, amount] : connectionsA)
    {
        const auto other = connectionsB.find (key);
        if (other == connectionsB.end() || !smoothing::approximatelyEqual (amount, other->second))
            return false;
    }

    return true;
}

juce::ValueTree PresetManager::normalizeModulationTree (const juce::ValueTree& tree) const
{
    if (!tree.isValid())
        return createEmptyModulationTree();

    // A tree already holding the connection list is in the current layout and is copied whole.
    if (tree.getChildWithName (presetids::modulationConnections).isValid())
        return tree.createCopy();

    // The per-voice layout of older versions: every voice held the same routing, so voice 0 stands for it.
    for (const auto& child : tree)
    {
        // A voice without voiceIndex reads as -1 and is skipped, so only voice 0 is used.
        if (!child.hasType (presetids::voice) || static_cast<int> (child.getProperty (presetids::voiceIndex, -1)) != 0)
            continue;

        juce::ValueTree normalised (presetids::modulationSystem);
        const auto connections = child.getChildWithName (presetids::modulationConnections);
        normalised.appendChild (connections.isValid() ? connections.createCopy() : emptyConnectionList(), nullptr);
        return normalised;
    }

    // A tree with neither layout counts as having no modulation.
    return createEmptyModulationTree();
}

std::map<juce::String, float> PresetManager::extractConnectionMap (const juce::ValueTree& tree) const
{
    std::map<juce::String, float> connections;

    for (const auto& connection : tree.getChildWithName (presetids::modulationConnections))
    {
        if (!connection.hasType (presetids::connection))
            continue;

        const auto amount = static_cast<float> (connection.getProperty (presetids::amount, 0.0));
        // A near-zero amount does nothing, so such a connection is treated as absent: a routing at
        // 0 equals no routing.
        if (smoothing::approximatelyEqual (amount, 0.0f))
            continue;

        // Connections sharing source and target give one key, and the later one's amount
        // overwrites the earlier.
        const auto key = connection.getProperty (presetids::sourceId).toString() + "->"
                         + connection.getProperty (presetids::targetId).toString();
        connections[key] = amount;
    }

    return connections;
}

juce::ValueTree PresetManager::createEmptyModulationTree() const
{
    juce::ValueTree tree (presetids::modulationSystem);
    tree.appendChild (emptyConnectionList(), nullptr);
    return tree;
}

// The result is cached in isModified; a full comparison runs only when checkPending was set.
bool PresetManager::checkIfModified()
{
    // Cleared before comparing, so a change that arrives meanwhile asks for another check.
    if (!checkPending.exchange (false))
        return isModified;

    // Without a loaded baseline there is nothing to match, so the sound counts as modified.
    if (!loadedState.isValid())
    {
        isModified = true;
        return isModified;
    }

    const bool parametersEqual = areCoreParametersEquivalent (parameterState->state, loadedState);
    // Without a modulation callback, modulation cannot differ and only parameters decide.
    const bool modulationEqual =
        getModulationState == nullptr || compareModulationTreesSmart (getModulationState(), loadedModulation);

    isModified = !(parametersEqual && modulationEqual);
    return isModified;
}

juce::String PresetManager::getDisplayedPresetName()
{
    auto text = presetNameValue.toString();
    if (text.isEmpty())
        text = "(EMPTY)";

    // Each call may run the comparison, so reading the name refreshes the modified flag; an
    // unsaved change shows as a trailing asterisk.
    return text.trim() + (checkIfModified() ? "*" : "");
}

// Loading a preset: unwrap the file layout, convert modulation stored in old units (rewriting the file
// once), upgrade, keep what the user has locked, replace the parameter state and restore the modulation,
// then take the preset as the new baseline.

#include "parameters/FiniteParameterValues.h"
#include "parameters/LockableParameters.h"
#include "presets/PresetFileIO.h"
#include "presets/PresetIdentifiers.h"
#include "presets/PresetManager.h"
#include "services/VEKSingleton.h"

namespace
{
juce::var now() { return juce::var (juce::Time::currentTimeMillis()); }

bool isOldModulationVersion (const juce::ValueTree& connections)
{
    return connections.getProperty (presetids::modulationVersion, "1.0").toString() == "1.0";
}

// The new state and the preset's modulation from a preset tree of the current layout (PRESET root) or
// of the layout before 1.2.0.0 (PARAMETERS root holding its modulation). False for anything else.
bool unwrapPreset (const juce::ValueTree& preset, juce::ValueTree& newState, juce::ValueTree& modulation)
{
    if (preset.hasType (presetids::preset))
    {
        const auto parameters = preset.getChildWithName (presetids::parameters);
        if (!parameters.isValid())
            return false;

        newState = parameters.createCopy();
        for (const auto& property : presetids::metadataProperties)
            newState.setProperty (property, preset.getProperty (property), nullptr);

        modulation = preset.getChildWithName (presetids::modulationSystem);
    }
    else if (preset.hasType (presetids::parameters))
    {
        newState = preset.createCopy();
        modulation = newState.getChildWithName (presetids::modulationSystem);
        newState.removeChild (modulation, nullptr);
    }
    else
    {
        return false;
    }

    if (!modulation.isValid())
        modulation = juce::ValueTree (presetids::modulationSystem);

    return true;
}

// The file's own content with only its modulation replaced; a file of the old layout is moved into the
// current one on the way, keeping every old property and child. Invalid when the file is not a preset.
juce::ValueTree withConvertedModulation (const juce::ValueTree& fileTree, const juce::ValueTree& modulation)
{
    juce::ValueTree preset;

    if (fileTree.hasType (presetids::preset))
    {
        preset = fileTree;
    }
    else if (fileTree.hasType (presetids::parameters))
    {
        preset = juce::ValueTree (presetids::preset);
        preset.copyPropertiesFrom (fileTree, nullptr);

        juce::ValueTree parameters (presetids::parameters);
        parameters.copyPropertiesFrom (fileTree, nullptr);
        for (const auto& child : fileTree)
            parameters.appendChild (child.createCopy(), nullptr);

        preset.appendChild (parameters, nullptr);
    }
    else
    {
        return {};
    }

    preset.removeChild (preset.getChildWithName (presetids::modulationSystem), nullptr);
    preset.appendChild (modulation.createCopy(), nullptr);
    return preset;
}
} // namespace

juce::XmlElement*
PresetManager::loadPresetFromValueTree (juce::ValueTree& preset, const juce::String& path, const juce::File& file)
{
    applyPreset (preset, path, file);
    return nullptr;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    const auto preset = presetio::readTree (file);
    if (!preset.isValid())
        return false;

    const auto previousPath = currentPresetPath;
    currentPresetPath = file.getFullPathName();

    if (applyPreset (preset, currentPresetPath, file))
        return true;

    currentPresetPath = previousPath;
    return false;
}

bool PresetManager::applyPreset (const juce::ValueTree& preset, const juce::String& path, const juce::File& file)
{
    juce::ValueTree newState, modulation;
    if (!unwrapPreset (preset, newState, modulation))
        return false;

    if (file.getFullPathName().isNotEmpty())
    {
        convertOldModulation (modulation, newState, file);
        SetTreeFolderProperties (newState, file);
    }
    else
    {
        newState.setProperty (presetids::bank, "Factory", nullptr);
        newState.setProperty (presetids::path, path, nullptr);
    }

    // Upgraded before the parameter state sees the tree: a parameter state bound to an old tree would
    // append defaults for the parameters it misses and keep them beside the upgraded entries.
    UpdateTree (newState);
    finitevalues::replaceNonFiniteValues (newState, *parameterState);

    parameterState->replaceState (withLockedValuesKept (newState));

    checkPending = true;
    isModified = false;
    presetNameValue = parameterState->state.getProperty (presetids::presetName).toString();

    restoreModulationKeepingLocks (modulation);

    loadedState = parameterState->state.createCopy();
    loadedModulation = modulation.createCopy();
    UpdateTree (loadedState);

    checkIfModified();
    return true;
}

void PresetManager::convertOldModulation (juce::ValueTree& modulation,
                                          const juce::ValueTree& newState,
                                          const juce::File& file)
{
    const auto connections = modulation.getChildWithName (presetids::modulationConnections);
    if (!connections.isValid() || !isOldModulationVersion (connections))
        return;

    if (!convertModulationTreeToV11 (modulation, newState) || !file.existsAsFile())
        return;

    // The file is rewritten with the converted modulation so that the next load need not convert again.
    const auto rewritten = withConvertedModulation (presetio::readTree (file), modulation);
    if (!rewritten.isValid())
        return;

    if (!presetio::writeTree (file, rewritten))
        if (auto* services = VEKSingleton::get())
            services->logLoadingMessage ("Failed to rewrite preset \"" + file.getFullPathName()
                                         + "\" with converted modulation");
}

bool PresetManager::convertModulationTreeToV11 (juce::ValueTree& modulation, const juce::ValueTree& parameters) const
{
    if (!modulation.isValid())
        return false;

    auto connections = modulation.getChildWithName (presetids::modulationConnections);

    if (!connections.isValid())
    {
        juce::ValueTree emptyConnections (presetids::modulationConnections);
        emptyConnections.setProperty (presetids::modulationVersion, "1.1", nullptr);
        emptyConnections.setProperty (presetids::numConnections, 0, nullptr);
        emptyConnections.setProperty (presetids::timestamp, now(), nullptr);
        modulation.appendChild (emptyConnections, nullptr);
        modulation.setProperty (presetids::modulationVersion, "1.1", nullptr);
        modulation.setProperty (presetids::timestamp, now(), nullptr);
        return true;
    }

    if (!isOldModulationVersion (connections))
        return false;

    for (auto connection : connections)
    {
        if (!connection.hasType (presetids::connection))
            continue;

        const auto targetId = connection.getProperty (presetids::targetId).toString();
        const auto amount = static_cast<float> (connection.getProperty (presetids::amount, 0.0));

        if (targetId.isEmpty() || amount == 0.0f)
            continue;

        const auto separator = targetId.indexOfChar ('@');
        const auto parameterId = separator >= 1 ? targetId.substring (0, separator) : targetId;

        const auto* parameter = parameterState->getParameter (parameterId);
        if (parameter == nullptr)
        {
            connection.setProperty (presetids::amount, static_cast<double> (amount), nullptr);
            continue;
        }

        // An old amount moved the target by that many of its own units from the preset's stored value;
        // the same move is now expressed in the target's normalised range, clipped at its ends.
        const auto& range = parameter->getNormalisableRange();
        auto base = range.start;
        for (const auto& child : parameters)
            if (child.hasType (presetids::param) && child.getProperty (presetids::id).toString() == parameterId)
            {
                base = static_cast<float> (child.getProperty (presetids::value, range.start));
                break;
            }

        const auto moved = juce::jlimit (range.start, range.end, base + amount);
        const auto normalisedAmount = range.convertTo0to1 (moved) - range.convertTo0to1 (base);
        connection.setProperty (presetids::amount, static_cast<double> (normalisedAmount), nullptr);
    }

    connections.setProperty (presetids::modulationVersion, "1.1", nullptr);
    modulation.setProperty (presetids::modulationVersion, "1.1", nullptr);
    connections.setProperty (presetids::timestamp, now(), nullptr);
    modulation.setProperty (presetids::timestamp, now(), nullptr);
    return true;
}

juce::ValueTree PresetManager::withLockedValuesKept (const juce::ValueTree& newState) const
{
    auto applied = newState.createCopy();

    const auto lockedParameter = [this] (const juce::String& id) -> LockableRangeAudioParameter*
    {
        auto* parameter = dynamic_cast<LockableRangeAudioParameter*> (parameterState->getParameter (id));
        return parameter != nullptr && parameter->isUserLocked() ? parameter : nullptr;
    };
    const auto currentValue = [] (const juce::RangedAudioParameter& parameter)
    { return static_cast<double> (parameter.getNormalisableRange().convertFrom0to1 (parameter.getValue())); };

    for (auto child : applied)
    {
        if (!child.hasType (presetids::param) || !child.hasProperty (presetids::id))
            continue;

        if (const auto* parameter = lockedParameter (child.getProperty (presetids::id).toString()))
            child.setProperty (presetids::value, currentValue (*parameter), nullptr);
    }

    // A locked parameter the preset does not mention must keep its value too. Left without an entry,
    // the parameter state would append one and reset the parameter to its default.
    for (auto* processorParameter : parameterState->processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processorParameter);
        if (withId == nullptr || applied.getChildWithProperty (presetids::id, withId->getParameterID()).isValid())
            continue;

        if (const auto* parameter = lockedParameter (withId->getParameterID()))
        {
            juce::ValueTree entry (presetids::param);
            entry.setProperty (presetids::id, withId->getParameterID(), nullptr);
            entry.setProperty (presetids::value, currentValue (*parameter), nullptr);
            applied.appendChild (entry, nullptr);
        }
    }

    return applied;
}

void PresetManager::restoreModulationKeepingLocks (const juce::ValueTree& modulation)
{
    if (restoreModulation == nullptr)
        return;

    if (isParameterLocked == nullptr)
    {
        restoreModulation (modulation);
        return;
    }

    const auto targetsLockedParameter = [this] (const juce::ValueTree& connection)
    {
        return connection.hasType (presetids::connection)
               && isParameterLocked (
                   presetio::parameterIdOfTarget (connection.getProperty (presetids::targetId).toString()));
    };

    const auto current =
        getModulationState != nullptr ? getModulationState() : juce::ValueTree (presetids::modulationSystem);

    juce::ValueTree kept (presetids::modulationConnections);
    for (const auto& connection : current.getChildWithName (presetids::modulationConnections))
        if (targetsLockedParameter (connection))
            kept.appendChild (connection.createCopy(), nullptr);

    auto merged = modulation.createCopy();
    auto connections = merged.getChildWithName (presetids::modulationConnections);

    if (connections.isValid())
    {
        for (int index = connections.getNumChildren(); --index >= 0;)
            if (targetsLockedParameter (connections.getChild (index)))
                connections.removeChild (index, nullptr);

        for (const auto& connection : kept)
            connections.appendChild (connection.createCopy(), nullptr);

        connections.setProperty (presetids::numConnections, connections.getNumChildren(), nullptr);
    }
    else
    {
        merged = juce::ValueTree (presetids::modulationSystem);
        merged.appendChild (kept, nullptr);
    }

    restoreModulation (merged);
}

#pragma once

#include "parameters/LockableParameters.h"
#include "parameters/VEKParameters.h"
#include "presets/PresetManager.h"
#include "support/NullProcessor.h"

#include <JuceHeader.h>

#include <memory>

namespace presettest
{
using DummyProcessor = vektest::NullProcessor;

// A processor's parameter state with a preset manager over it, wired the way the processor wires them:
// the modulation system is stood in for by one tree that the callbacks read and replace.
struct PresetRig
{
    explicit PresetRig (
        juce::AudioProcessorValueTreeState::ParameterLayout layout = VEKParameters::createParameterLayout())
        : state (host, nullptr, "PARAMETERS", std::move (layout))
    {
        state.state.setProperty (PresetManager::presetNameProperty, juce::String(), nullptr);
        state.state.setProperty ("Version", "1.2.6.4", nullptr);

        manager = std::make_unique<PresetManager> (state);
        manager->getModulationState = [this] { return modulation.createCopy(); };
        manager->restoreModulation = [this] (const juce::ValueTree& tree)
        {
            modulation = tree.createCopy();
            ++restoreCount;
        };
        manager->isParameterLocked = [this] (const juce::String& id)
        {
            auto* parameter = dynamic_cast<LockableRangeAudioParameter*> (state.getParameter (id));
            return parameter != nullptr && parameter->isUserLocked();
        };
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        auto* found = state.getParameter (id);
        if (found == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *found;
    }

    void setValue (const juce::String& id, float plainValue) const
    {
        auto& target = parameter (id);
        target.setValueNotifyingHost (target.convertTo0to1 (plainValue));
    }

    float value (const juce::String& id) const
    {
        const auto& target = parameter (id);
        return target.convertFrom0to1 (target.getValue());
    }

    void lock (const juce::String& id) const
    {
        dynamic_cast<LockableRangeAudioParameter&> (parameter (id)).setUserLocked (true);
    }

    // The number of PARAM children of the live state carrying this identifier.
    int entriesOf (const juce::String& id) const
    {
        int count = 0;
        for (const auto& child : state.state)
            count += child.getProperty ("id").toString() == id ? 1 : 0;
        return count;
    }

    DummyProcessor host;
    // Declared before the state so that, as in the processor, the state goes first.
    std::unique_ptr<PresetManager> manager;
    juce::AudioProcessorValueTreeState state;
    juce::ValueTree modulation { "MODULATION_SYSTEM" };
    int restoreCount = 0;
};

inline juce::ValueTree
connection (const juce::String& source, const juce::String& target, double amount, double offset = 0.0)
{
    juce::ValueTree tree ("CONNECTION");
    tree.setProperty ("sourceId", source, nullptr);
    tree.setProperty ("targetId", target, nullptr);
    tree.setProperty ("amount", amount, nullptr);
    tree.setProperty ("offset", offset, nullptr);
    return tree;
}

// A MODULATION_SYSTEM tree of the current layout holding the given connections.
inline juce::ValueTree modulationTree (std::initializer_list<juce::ValueTree> connections,
                                       const juce::String& version = "1.1")
{
    juce::ValueTree system ("MODULATION_SYSTEM");
    system.setProperty ("version", version, nullptr);
    juce::ValueTree list ("MODULATION_CONNECTIONS");
    if (version.isNotEmpty())
        list.setProperty ("version", version, nullptr);
    list.setProperty ("numConnections", (int) connections.size(), nullptr);
    for (const auto& c : connections)
        list.appendChild (c.createCopy(), nullptr);
    system.appendChild (list, nullptr);
    return system;
}

inline juce::File fixture (const juce::String& name)
{
    return juce::File (VEK_TEST_FIXTURES).getChildFile ("presets").getChildFile (name);
}

// A fresh Presets folder for each test: the whole test process shares one temporary home.
inline void clearPresetsFolder() { PresetManager::defaultDirectoryList().deleteRecursively(); }

// Copies a fixture into a bank folder, so that a test may let the library rewrite it.
inline juce::File installFixture (const juce::String& name, const juce::String& bank = "User")
{
    const auto target = PresetManager::defaultDirectoryList().getChildFile (bank).getChildFile (name);
    target.getParentDirectory().createDirectory();
    fixture (name).copyFileTo (target);
    return target;
}
} // namespace presettest

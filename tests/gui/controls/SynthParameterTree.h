#pragma once

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "parameters/VEKParameters.h"
#include "services/VEKSingleton.h"
#include "support/NullProcessor.h"

#include <JuceHeader.h>

namespace guitest
{
// The synthesiser's whole parameter tree with an undo manager, without the engine, and the shared
// look-and-feels the panels read from the services.
struct SynthParameterTree
{
    SynthParameterTree()
    {
        if (auto* services = VEKSingleton::get(); services != nullptr && services->defaultLookAndFeel.get() == nullptr)
            createModuleLookAndFeels (*services);

        sharedData.undoManager = &undoManager;
    }

    juce::RangedAudioParameter& operator[] (const juce::String& identifier) const
    {
        auto* parameter = state.getParameter (identifier);
        jassert (parameter != nullptr);
        return *parameter;
    }

    float valueOf (const juce::String& identifier) const { return state.getRawParameterValue (identifier)->load(); }

    void set (const juce::String& identifier, float plainValue)
    {
        auto& parameter = (*this)[identifier];
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    }

    // Waits until the tree has copied parameter values into its state, which is when edits reach the
    // undo manager.
    void flushToUndo (int timeoutMs = 3000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        const auto before = undoManager.getNumActionsInCurrentTransaction();

        while (undoManager.getNumActionsInCurrentTransaction() == before
               && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    vektest::NullProcessor processor;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state {
        processor, &undoManager, "PARAMETERS", VEKParameters::createParameterLayout()
    };
    SharedDataObject sharedData;
};
} // namespace guitest

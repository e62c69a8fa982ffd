#pragma once

#include "parameters/LockableParameters.h"
#include "support/NullProcessor.h"

#include <JuceHeader.h>

#include <memory>

namespace guitest
{
// A parameter tree with one lockable choice parameter ("MODE", choices One / Two / Three,
// default Three), one lockable switch ("SWITCH", off) and one plain JUCE switch ("PLAIN").
struct ControlParameters
{
    ControlParameters()
        : state (processor, &undoManager, "PARAMETERS", makeLayout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<LockableAudioParameterChoice> (
            juce::ParameterID { "MODE", 1 }, "Mode", juce::StringArray { "One", "Two", "Three" }, 2));
        layout.add (std::make_unique<LockableAudioParameterBool> (juce::ParameterID { "SWITCH", 1 }, "Active", false));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "PLAIN", 1 }, "Plain", false));
        return layout;
    }

    LockableAudioParameterChoice& mode()
    {
        return dynamic_cast<LockableAudioParameterChoice&> (*state.getParameter ("MODE"));
    }
    LockableAudioParameterBool& toggle()
    {
        return dynamic_cast<LockableAudioParameterBool&> (*state.getParameter ("SWITCH"));
    }

    vektest::NullProcessor processor;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
};
} // namespace guitest

#pragma once

#include "feed/CircularBuffer.h"
#include "modulation/ModulationContext.h"

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ModulatableModule;
class ModulationSource;
struct SharedDataObject;

namespace modulation_registration
{
// The five per-voice modulators, in the order every voice context adds them.
struct ModulatorKind
{
    const char* baseId;
    int numOutputs;
};

inline constexpr std::array<ModulatorKind, 5> perVoiceModulators {
    { { "MPE", 7 }, { "MLFO1", 2 }, { "MLFO2", 2 }, { "PIM2", 4 }, { "DSLOPE1", 4 } }
};

// One modulatable parameter that the parameter tree holds: its identifier text and its range.
struct TargetDefinition
{
    juce::String parameterId;
    juce::NormalisableRange<float> range;
};

using BufferGetter = std::function<std::vector<CircularBuffer<float>*> (SharedDataObject*)>;

// What one voice brings to the registration.
struct VoiceWiring
{
    int voiceIndex = 0;
    // The voice's modulatable modules in the order they are attached (the voice itself first).
    std::vector<ModulatableModule*> modules;
    // Builds the modulator of one kind for this voice, for example ("MLFO1", "MLFO1@3", 2); null skips it.
    std::function<std::unique_ptr<ModulationSource> (
        const juce::String& baseId, const juce::String& modulatorId, int numOutputs)>
        createModulator;
    // Called once the context owns the modulator: the voice keeps the pointer and subscribes the
    // modulator to its own parameters.
    std::function<void (const juce::String& baseId, ModulationSource& modulator)> modulatorAdded;
};

// The steps that belong to the modulation system facade and the processor, in the order they run.
struct Steps
{
    // 1. Registers one source descriptor (base id, output count, getter of its voice-0 display buffers).
    std::function<void (const juce::String& baseId, int numOutputs, BufferGetter bufferGetter)> registerSource;
    // 2. Takes ownership of a new voice context and links it under the global context "synth".
    std::function<VoiceModulationContext*(std::unique_ptr<VoiceModulationContext>)> addVoiceContext;
    // 3. Attaches the modulation UI state to the facade.
    std::function<void()> attachUiManager;
    // 4. Initialises the facade with the shared data.
    std::function<void()> initialise;
    // 5. Refreshes the UI state's list of available sources.
    std::function<void()> refreshAvailableSources;
    // 6. The change callback every voice matrix gets, replacing the one initialisation gave voice 0.
    std::function<std::function<void()> (int voiceIndex)> matrixChangeCallback;
};

// The registration order the engine depends on: per voice, the targets before any module looks up its
// indices and before any modulator registers its outputs (so target indices run from 0 in table order),
// the shared data before the modulators write displays, and the modulators in the fixed order above.
// Returns the voice contexts in voice order (null for a voice whose context was not taken).
std::vector<VoiceModulationContext*> registerModulations (const std::vector<TargetDefinition>& targets,
                                                          std::vector<VoiceWiring>& voices,
                                                          SharedDataObject* sharedData,
                                                          const Steps& steps);

// The voice-0 display buffers of one source, for its descriptor's buffer getter.
BufferGetter displayBufferGetter (const juce::String& baseId);
} // namespace modulation_registration

/*
 * Wires the modulation system for every voice. Each per-voice modulator kind is first registered
 * once as a source. Then each voice gets a context, and that context's matrix receives, in order,
 * the voice-suffixed targets, the shared data, the voice's modules and the voice's modulators. The
 * facade steps (UI manager, initialise, source refresh) run only after all voices are wired. The
 * per-voice matrix change callbacks are installed last, so they replace whatever initialisation
 * set. Every member of Steps may be empty, and an empty step is skipped.
 */
#include "modulation/ModulationRegistration.h"

#include "feed/SharedDataObject.h"
#include "modulation/ModulatableModule.h"
#include "modulation/ModulationSource.h"

namespace modulation_registration
{
namespace
{
VoiceModulationContext* createVoiceContext (const VoiceWiring& voice, const Steps& steps)
{
    auto context =
        std::make_unique<VoiceModulationContext> ("voice_" + juce::String (voice.voiceIndex), voice.voiceIndex);
    // Without addVoiceContext the new context is destroyed on return and the voice is recorded as
    // null.
    return steps.addVoiceContext ? steps.addVoiceContext (std::move (context)) : nullptr;
}

void registerTargets (ModulationMatrix& matrix, const std::vector<TargetDefinition>& targets, int voiceIndex)
{
    for (const auto& target : targets)
        matrix.registerTarget (target.parameterId + "@" + juce::String (voiceIndex), target.range);
}

void attachModules (VoiceModulationContext& context, const VoiceWiring& voice)
{
    for (auto* module : voice.modules)
    {
        if (module == nullptr)
            continue;

        // All modules of one voice share this context and name, and setupModulation runs only
        // after registerTargets, so their target lookups find the registered entries.
        module->modulationContext = &context;
        module->moduleName = "voice_" + juce::String (voice.voiceIndex);
        module->setupModulation();
    }
}

void addModulators (VoiceModulationContext& context, const VoiceWiring& voice, SharedDataObject* sharedData)
{
    if (!voice.createModulator)
        return;

    for (const auto& kind : perVoiceModulators)
    {
        const juce::String baseId (kind.baseId);
        // The id passed on is the base id plus the voice, for example "MPE@0", while baseId stays
        // the shared source name.
        auto modulator =
            voice.createModulator (baseId, baseId + "@" + juce::String (voice.voiceIndex), kind.numOutputs);
        if (modulator == nullptr)
            continue;

        modulator->sharedData = sharedData;
        modulator->visualizationEnabled = true;

        // The reference is taken before ownership moves into the context, so modulatorAdded still
        // reaches the object the context now owns.
        auto& added = *modulator;
        context.addModulator (std::move (modulator));

        if (voice.modulatorAdded)
            voice.modulatorAdded (baseId, added);
    }
}
} // namespace

BufferGetter displayBufferGetter (const juce::String& baseId)
{
    return [baseId] (SharedDataObject* data)
    { return data != nullptr ? data->getVoice0DisplayBuffers (baseId) : std::vector<CircularBuffer<float>*>(); };
}

std::vector<VoiceModulationContext*> registerModulations (const std::vector<TargetDefinition>& targets,
                                                          std::vector<VoiceWiring>& voices,
                                                          SharedDataObject* sharedData,
                                                          const Steps& steps)
{
    if (steps.registerSource)
        for (const auto& kind : perVoiceModulators)
            steps.registerSource (kind.baseId, kind.numOutputs, displayBufferGetter (kind.baseId));

    std::vector<VoiceModulationContext*> contexts;

    for (const auto& voice : voices)
    {
        auto* context = createVoiceContext (voice, steps);
        // Null contexts are pushed too, so contexts stays index-aligned with voices, which the
        // change-callback loop below relies on.
        contexts.push_back (context);
        if (context == nullptr || context->getMatrix() == nullptr)
            continue;

        registerTargets (*context->getMatrix(), targets, voice.voiceIndex);
        context->setSharedData (sharedData);
        context->getMatrix()->setSharedData (sharedData);
        attachModules (*context, voice);
        addModulators (*context, voice, sharedData);
    }

    if (steps.attachUiManager)
        steps.attachUiManager();
    if (steps.initialise)
        steps.initialise();
    if (steps.refreshAvailableSources)
        steps.refreshAvailableSources();

    if (steps.matrixChangeCallback)
        for (size_t i = 0; i < contexts.size(); ++i)
            if (contexts[i] != nullptr && contexts[i]->getMatrix() != nullptr)
                contexts[i]->getMatrix()->setChangeCallback (steps.matrixChangeCallback (voices[i].voiceIndex));

    return contexts;
}
} // namespace modulation_registration

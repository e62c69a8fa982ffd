#include "modulation/ModulatableModule.h"

#include "modulation/ModulationContext.h"

juce::String ModulatableModule::buildTargetKey (const juce::String& parameterId) const
{
    // "voice_3" gives "3"; a name without "_" is used whole.
    const auto voiceText =
        moduleName.containsChar ('_') ? moduleName.fromLastOccurrenceOf ("_", false, false) : moduleName;
    return parameterId + "@" + voiceText;
}

void ModulatableModule::cacheParameterIndex (const juce::String& parameterId, int& index)
{
    const auto* matrix = modulationContext != nullptr ? modulationContext->getMatrix() : nullptr;
    index = matrix != nullptr ? matrix->getIndex (buildTargetKey (parameterId)) : -1;
}

float ModulatableModule::getModulatedParameter (int cachedIndex, float baseValue, int sampleIndex) const
{
    if (cachedIndex < 0 || modulationContext == nullptr)
        return baseValue;

    return modulationContext->getModulatedParameterValue (cachedIndex, baseValue, sampleIndex);
}

bool ModulatableModulator::shouldUseDelayedModulation (const juce::String&) const { return true; }

float ModulatableModulator::getDelayedModulatedParameter (int cachedIndex, float baseValue) const
{
    if (cachedIndex < 0 || modulationContext == nullptr)
        return baseValue;

    return modulationContext->getDelayedModulatedParameterValue (cachedIndex, baseValue);
}

#pragma once

#include "modulation/ITriggerable.h"

#include <JuceHeader.h>

class ModulationContext;

// Base of every object whose own parameters can be modulation targets: the DSP modules of a voice
// and the modulators whose parameters can in turn be modulated. It ties the object to its voice's
// context and turns each parameter id into a matrix target index once, at set-up, so the per-sample
// code only passes integers.
class ModulatableModule
{
public:
    virtual ~ModulatableModule() = default;

    // Caches the target index of every modulatable parameter with cacheParameterIndex.
    virtual void setupModulation() = 0;

    // index = the matrix index of "<parameterId>@<voice text>" in this module's context, where the voice
    // text is what follows the last "_" of moduleName ("voice_3" gives "3"); -1 when there is no
    // context, no matrix or no such target.
    void cacheParameterIndex (const juce::String& parameterId, int& index);

    // The target key cacheParameterIndex looks up ("ADSR_ATTACK" in "voice_3" gives "ADSR_ATTACK@3").
    juce::String buildTargetKey (const juce::String& parameterId) const;

    // Per-sample read for DSP modules: the modulated value at a sample of the current block, or the
    // base value when the parameter is not modulated here (index below 0 or no context).
    float getModulatedParameter (int cachedIndex, float baseValue, int sampleIndex) const;

    ModulationContext* modulationContext = nullptr;
    juce::String moduleName;
};

// A modulator whose own parameters can be modulation targets. It reads them through the context's
// delayed path: its own outputs for the block are still being produced while it reads.
class ModulatableModulator : public ModulatableModule
{
public:
    virtual bool shouldUseDelayedModulation (const juce::String& parameterId) const;

    // The value from the sources' latest outputs, or the base value when not modulated here.
    float getDelayedModulatedParameter (int cachedIndex, float baseValue) const;
};

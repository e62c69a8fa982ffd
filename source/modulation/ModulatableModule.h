#pragma once

#include "modulation/ITriggerable.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulationTarget.h"

#include <JuceHeader.h>

#include <array>
#include <limits>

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

// Reads one modulated parameter through a block for a DSP module, giving the same values as
// getModulatedParameter at a fraction of the cost: a parameter nothing modulates costs one compare
// per read, a modulated one skips the range conversion while its sources hold their value (they are
// sampled and held at the modulation rate). Call startBlock at the top of each block, after the
// context took its routing for the block; the reader is only valid until the next block.
class ModulatedParameterReader
{
public:
    void startBlock (const ModulatableModule& module, int cachedIndex) noexcept;

    // True when the context computes values its own way, so each read asks it again.
    bool asksContextEachTime() const noexcept { return mode == Mode::scripted; }

    // True when the modulated value depends only on the base value for the whole block.
    bool isConstantOverBlock() const noexcept { return mode != Mode::scripted && (target == nullptr || constantSum); }

    float read (float baseValue, int sampleIndex) noexcept
    {
        switch (mode)
        {
            case Mode::unmodulated:
                return baseValue;
            case Mode::scripted:
                return module->getModulatedParameter (index, baseValue, sampleIndex);
            case Mode::direct:
                break;
        }

        const auto sum = constantSum ? target->offset : modulationSum (sampleIndex);
        if (sum != lastSum || baseValue != lastBase)
        {
            lastSum = sum;
            lastBase = baseValue;
            lastValue = target->applyModulationSum (baseValue, sum);
        }
        return lastValue;
    }

    // read (baseValue, start + i) into out[i] for i in [0, count), in sample order.
    void readBlock (float baseValue, int start, int count, float* out) noexcept;

private:
    enum class Mode
    {
        unmodulated,
        direct,
        scripted
    };

    // The target's sum, from the sources listed at the block's start where they can all be read.
    float modulationSum (int sampleIndex) const noexcept
    {
        if (!sourcesListed || sampleIndex < 0 || sampleIndex >= listedLength)
            return target->getModulationSum (sampleIndex);

        float sum = target->offset;
        for (int k = 0; k < numListed; ++k)
            sum = modulation_detail::multiplyAdd (
                listed[(size_t) k].amount, listed[(size_t) k].samples[sampleIndex], sum);
        return sum;
    }

    void listSources() noexcept;

    struct ListedSource
    {
        const float* samples = nullptr;
        float amount = 0.0f;
    };

    static constexpr int maximumListed = 4;
    std::array<ListedSource, maximumListed> listed {};
    int numListed = 0;
    int listedLength = 0;
    bool sourcesListed = false;

    Mode mode = Mode::unmodulated;
    const ModulatableModule* module = nullptr;
    const ModulationTarget* target = nullptr;
    int index = -1;
    bool constantSum = true;
    // Start from NaN, which compares unequal to everything, so the first read always evaluates.
    float lastSum = std::numeric_limits<float>::quiet_NaN();
    float lastBase = std::numeric_limits<float>::quiet_NaN();
    float lastValue = 0.0f;
};

// A modulator whose own parameters can be modulation targets. It reads them through the context's
// delayed path: its own outputs for the block are still being produced while it reads.
class ModulatableModulator : public ModulatableModule
{
public:
    virtual bool shouldUseDelayedModulation (const juce::String& parameterId) const;

    // The value from the sources' latest outputs, or the base value when not modulated here.
    float getDelayedModulatedParameter (int cachedIndex, float baseValue) const noexcept
    {
        if (cachedIndex < 0 || modulationContext == nullptr)
            return baseValue;
        return modulationContext->getDelayedModulatedParameterValue (cachedIndex, baseValue);
    }
};

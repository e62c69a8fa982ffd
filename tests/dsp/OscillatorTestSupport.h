#pragma once

#include "modulation/ModulationContext.h"

#include <JuceHeader.h>

#include <functional>
#include <initializer_list>

namespace osctest
{
// A voice context whose matrix knows the given parameters as targets of voice 0 and whose
// modulated values come from a script, so a test can see which parameter a module reads at which
// sample.
class ScriptedModulationContext : public ModulationContext
{
public:
    using Script = std::function<float (const juce::String& parameterId, float baseValue, int sample)>;

    explicit ScriptedModulationContext (const juce::StringArray& parameterIds)
        : ModulationContext ("voice_0")
    {
        for (const auto& id : parameterIds)
            getMatrix()->registerTarget (id + "@0", juce::NormalisableRange<float> (-100000.0f, 100000.0f));
    }

    ScriptedModulationContext (std::initializer_list<juce::String> parameterIds)
        : ScriptedModulationContext (juce::StringArray (parameterIds.begin(), (int) parameterIds.size()))
    {
    }

    float getModulatedParameterValue (int targetIndex, float baseValue, int sample) const override
    {
        const auto id = getMatrix()->getName (targetIndex).upToFirstOccurrenceOf ("@", false, false);
        return script ? script (id, baseValue, sample) : baseValue;
    }

    Script script;
};

// Points a module at a context as the modulation registration does, then lets it cache its indices.
template <typename Module>
void attach (Module& module, ModulationContext& context)
{
    module.modulationContext = &context;
    module.moduleName = "voice_0";
    module.setupModulation();
}

// A stereo buffer and a replacing context over it.
struct StereoBlock
{
    explicit StereoBlock (int numSamples, float fill = 0.0f)
        : buffer (2, numSamples)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), fill, numSamples);
    }

    template <typename Osc>
    void render (Osc& osc, bool bypassed = false)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::ProcessContextReplacing<float> context (block);
        context.isBypassed = bypassed;
        osc.process (context);
    }

    const float* left() const { return buffer.getReadPointer (0); }
    const float* right() const { return buffer.getReadPointer (1); }
    int size() const { return buffer.getNumSamples(); }

    juce::AudioBuffer<float> buffer;
};

inline juce::dsp::ProcessSpec specAt (double sampleRate, int blockSize = 512)
{
    return { sampleRate, static_cast<juce::uint32> (blockSize), 2 };
}
} // namespace osctest

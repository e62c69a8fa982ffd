#pragma once

#include "modulation/ModulatableModule.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulationMatrix.h"
#include "modulation/ModulationSource.h"

#include <JuceHeader.h>

#include <atomic>
#include <vector>

namespace modtest
{
// A modulator whose outputs are value + k at each update, and which counts its updates.
class SteppingSource : public ModulationSource
{
public:
    SteppingSource (const juce::String& modulatorId, int outputs)
        : ModulationSource (modulatorId, outputs)
    {
    }

    using ModulationSource::processOneSample;

    void processOneSample (float* outputs, int sampleIndex) override
    {
        ++updates;
        updateSamples.push_back (sampleIndex);
        for (int k = 0; k < numOutputs; ++k)
            outputs[k] = value + (float) k;
    }

    void writeVisualizationData (const float*) override { ++displayWrites; }

    float value = 1.0f;
    int updates = 0;
    int displayWrites = 0;
    std::vector<int> updateSamples;
};

// The same, but its own parameters can be modulation targets.
class ModulatableSteppingSource : public SteppingSource, public ModulatableModulator
{
public:
    using SteppingSource::SteppingSource;

    void setupModulation() override
    {
        ++setupCalls;
        cacheParameterIndex ("STEP_RATE", rateIndex);
    }

    int setupCalls = 0;
    int rateIndex = -2;
};

// A module that caches one parameter's index.
class ProbeModule : public ModulatableModule
{
public:
    explicit ProbeModule (juce::String parameter = "LADDER_FREQ")
        : parameterId (std::move (parameter))
    {
    }

    void setupModulation() override { cacheParameterIndex (parameterId, index); }

    juce::String parameterId;
    int index = -2;
};

// Applies every queued edit and lets the audio side take the result, as one block start would.
inline void applyAndAdopt (ModulationMatrix& matrix)
{
    matrix.handleAsyncUpdates();
    matrix.adoptPublishedRouting();
}

// Fills a whole source buffer with one value.
inline void fillSource (ModulationMatrix& matrix, int sourceIndex, float value)
{
    std::vector<float> samples ((size_t) matrix.getSourceBufferSize (sourceIndex), value);
    matrix.updateSourceBuffer (sourceIndex, samples.data(), (int) samples.size(), 0);
    // As the end of a block does: the displays read what the block published.
    matrix.publishDisplaySnapshot();
}
} // namespace modtest

#pragma once

#include "modulation/ModulationSource.h"

#include <JuceHeader.h>

namespace modulatortest
{
// A source that always outputs one value: routed into a modulator's own parameters, it shows how the
// modulator reads them through its voice context.
class ConstantSource final : public ModulationSource
{
public:
    ConstantSource (const juce::String& sourceId, float valueToOutput)
        : ModulationSource (sourceId, 1)
        , value (valueToOutput)
    {
    }

    void processOneSample (float* outputs, int) override { outputs[0] = value; }
    using ModulationSource::processOneSample;

    float value;
};
} // namespace modulatortest

/*
 * Checks that ModulatedParameterReader, set up for each block by startBlock, gives the same value
 * at every sample from both read and readBlock as getModulatedParameter on the module. The cases
 * cover a skewed, modulated cutoff and an unmodulated linear resonance, with the source muted and
 * unmuted, and with bases inside and outside each range. Without a context or a valid target
 * index, the reader returns the base value.
 */
#include "dsp/FilterTestSupport.h"
#include "modulation/ModulatableModule.h"
#include "modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int blockSize = 256;

TEST (ModulatedParameterReader, ReadsWhatTheContextAnswersAtEverySample)
{
    // A skewed target modulated by a held staircase and a linear one nothing modulates.
    filtertest::RoutedModulation routing (
        { { "LADDER_FREQ", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f) },
          { "LADDER_RES", filtertest::linearRange (0.0f, 1.0f) } },
        blockSize);
    modtest::ProbeModule cutoff ("LADDER_FREQ");
    modtest::ProbeModule resonance ("LADDER_RES");
    routing.attach (cutoff);
    routing.attach (resonance);
    routing.connect ("LADDER_FREQ", 0.4f, 0.05f);

    std::vector<float> staircase (blockSize);
    // A held staircase that starts at -1 and rises 0.25 every 40 samples.
    for (size_t i = 0; i < staircase.size(); ++i)
        staircase[i] = -1.0f + 0.25f * (float) (i / 40);
    routing.setSourceSamples (staircase);

    auto& matrix = *routing.context.getMatrix();
    const auto source = matrix.getIndex ("TEST@0#0");

    for (const bool muted : { false, true })
    {
        matrix.setMuteBit (source, muted);

        for (const auto* module : { &cutoff, &resonance })
        {
            for (const float base : { 20.0f, 440.0f, 19000.0f, 30000.0f, 0.5f, -3.0f })
            {
                SCOPED_TRACE (module->parameterId + " muted " + juce::String ((int) muted) + " base "
                              + juce::String (base));
                ModulatedParameterReader reader;
                reader.startBlock (*module, module->index);
                // Only the unmodulated resonance reports a constant block; the routed cutoff does
                // not, even when its source is muted.
                EXPECT_EQ (reader.isConstantOverBlock(), module == &resonance);

                std::vector<float> block (blockSize);
                reader.readBlock (base, 0, blockSize, block.data());

                for (int i = 0; i < blockSize; ++i)
                {
                    const auto expected = module->getModulatedParameter (module->index, base, i);
                    ASSERT_EQ (reader.read (base, i), expected) << i;
                    ASSERT_EQ (block[(size_t) i], expected) << i;
                }
            }
        }
    }
}

TEST (ModulatedParameterReader, WithoutContextOrTargetReadsTheBaseValue)
{
    modtest::ProbeModule module;
    ModulatedParameterReader reader;

    reader.startBlock (module, 3);
    EXPECT_TRUE (reader.isConstantOverBlock());
    EXPECT_EQ (reader.read (0.7f, 10), 0.7f);

    VoiceModulationContext voice ("voice_0", 0);
    module.modulationContext = &voice;
    // Index -1, or an index that is not a target in this context, also reads the base value.
    reader.startBlock (module, -1);
    EXPECT_EQ (reader.read (-2.0f, 0), -2.0f);
    reader.startBlock (module, 5);
    EXPECT_EQ (reader.read (4.0f, 0), 4.0f) << "an index that is not a target";
}
} // namespace

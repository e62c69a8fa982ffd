/*
 * Tests ModulatableModule through ProbeModule. The cases show that setupModulation builds a key
 * from the parameter id and the part of moduleName after its underscore, joined by @. It caches
 * that key's matrix index, or -1 when there is no context, the name is empty or the key is not a
 * target. getModulatedParameter adds the routed modulation to the base value and returns the base
 * alone for index -1 or a null context.
 */
#include "modulation/ModulatableModule.h"
#include "modulation/ModulationContext.h"
#include "modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using modtest::ProbeModule;

TEST (ModulatableModule, CachesTheTargetIndexOfItsVoice)
{
    VoiceModulationContext voice3 ("voice_3", 3);
    voice3.getMatrix()->registerTarget ("LFO1_RATE@3", { 0.0f, 1.0f });
    voice3.getMatrix()->registerTarget ("ADSR_ATTACK@3", { 0.0f, 1.0f });
    SynthModulationContext synth ("synth");
    synth.getMatrix()->registerTarget ("ADSR_ATTACK@synth", { 0.0f, 1.0f });

    struct Case
    {
        const char* what;
        ModulationContext* context;
        const char* moduleName;
        const char* parameterId;
        const char* expectedKey;
        int expectedIndex;
    };

    // A name without an underscore is used whole, and keys are matched case-sensitively.
    for (const auto& c : std::initializer_list<Case> {
             { "voice module", &voice3, "voice_3", "LFO1_RATE", "LFO1_RATE@3", 0 },
             { "second parameter", &voice3, "voice_3", "ADSR_ATTACK", "ADSR_ATTACK@3", 1 },
             { "name without underscore", &synth, "synth", "ADSR_ATTACK", "ADSR_ATTACK@synth", 0 },
             { "not yet named", &voice3, "", "ADSR_ATTACK", "ADSR_ATTACK@", -1 },
             { "not a target here", &voice3, "voice_3", "LADDER_RES", "LADDER_RES@3", -1 },
             { "case-sensitive", &voice3, "voice_3", "adsr_attack", "adsr_attack@3", -1 },
             { "no context", nullptr, "voice_3", "ADSR_ATTACK", "ADSR_ATTACK@3", -1 },
         })
    {
        ProbeModule module (c.parameterId);
        module.modulationContext = c.context;
        module.moduleName = c.moduleName;
        module.setupModulation();

        EXPECT_EQ (module.buildTargetKey (c.parameterId), c.expectedKey) << c.what;
        EXPECT_EQ (module.index, c.expectedIndex) << c.what;
    }
}

TEST (ModulatableModule, UnmodulatedParametersReadTheirBaseValue)
{
    VoiceModulationContext voice ("voice_0", 0);
    voice.getMatrix()->registerTarget ("LADDER_FREQ@0", { 0.0f, 10.0f });
    auto lfo = std::make_unique<modtest::SteppingSource> ("MLFO1@0", 1);
    const auto* lfoRaw = lfo.get();
    voice.addModulator (std::move (lfo));
    voice.prepare (128, 44100.0);

    ProbeModule module;
    module.modulationContext = &voice;
    module.moduleName = "voice_0";
    module.setupModulation();
    ASSERT_EQ (module.index, 0);

    voice.getMatrix()->addConnection (lfoRaw->outputMatrixIndices[0], module.index, 0.5f, 0.0f);
    voice.getMatrix()->handleAsyncUpdates();
    voice.processLocalModulatorsOnly (128, 44100.0);

    // With a depth of 0.5 on the 0..10 target, the source moves the base of 2 to 7 at sample 100.
    EXPECT_FLOAT_EQ (module.getModulatedParameter (module.index, 2.0f, 100), 7.0f);
    EXPECT_FLOAT_EQ (module.getModulatedParameter (-1, 2.0f, 100), 2.0f);
    module.modulationContext = nullptr;
    EXPECT_FLOAT_EQ (module.getModulatedParameter (0, 2.0f, 100), 2.0f);

    modtest::ModulatableSteppingSource modulator ("MLFO2@0", 1);
    // A modulator that can itself be modulated reports delayed modulation for any id, and without
    // a context it returns the base value.
    EXPECT_TRUE (modulator.shouldUseDelayedModulation ("ANY_ID"));
    EXPECT_FLOAT_EQ (modulator.getDelayedModulatedParameter (0, 0.25f), 0.25f) << "no context";
}
} // namespace

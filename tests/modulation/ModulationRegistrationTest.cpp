/*
 * Checks that registerModulations registers the global sources, then builds one voice context per
 * voice under the "synth" parent, then attaches the UI, initialises and refreshes, in that order.
 * The harness below stands in for every hook and logs each call as a string in steps, so the tests
 * check ordering by comparing slices of that log. Getters captured by registerSource let a test
 * call the display-buffer lookups directly. Change callbacks are counted per voice in changes, so
 * a test can tell which voice matrix fired.
 */
#include "modulation/ModulationRegistration.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace reg = modulation_registration;

// Stands in for the processor and the facade: owns the contexts under "synth" and records each step.
struct RegistrationHarness
{
    RegistrationHarness()
    {
        // The trailing underscore in "VEKSC_CLIP_" checks that underscores survive when the voice
        // suffix is appended.
        for (const auto* id : { "LADDER_FREQ", "VEKSC_CLIP_", "STEP_RATE" })
            targets.push_back ({ id, { 0.0f, 1.0f } });

        for (int v = 0; v < SharedDataObject::numVoices; ++v)
        {
            // Each probe lives on the heap behind a unique_ptr, so the raw pointers handed to the
            // wiring stay valid even when the outer vector reallocates and moves its inner
            // vectors.
            auto& probes = modules.emplace_back();
            probes.push_back (std::make_unique<modtest::ProbeModule> ("LADDER_FREQ"));
            probes.push_back (std::make_unique<modtest::ProbeModule> ("VEKSC_CLIP_"));

            reg::VoiceWiring wiring;
            wiring.voiceIndex = v;
            for (auto& probe : probes)
                wiring.modules.push_back (probe.get());
            // Only MLFO1 gets a modulatable source, so a test can check that a modulator resolves
            // its own target index after registration.
            wiring.createModulator = [] (const juce::String& baseId,
                                         const juce::String& id,
                                         int outputs) -> std::unique_ptr<ModulationSource>
            {
                if (baseId == "MLFO1")
                    return std::make_unique<modtest::ModulatableSteppingSource> (id, outputs);
                return std::make_unique<modtest::SteppingSource> (id, outputs);
            };
            wiring.modulatorAdded = [this, v] (const juce::String& baseId, ModulationSource& modulator)
            {
                // Only voice 5 logs its additions, which keeps the log short while still showing
                // the per-voice modulator order.
                if (v == 5)
                    steps.push_back ("added " + baseId + " as " + modulator.getId());
            };
            voices.push_back (std::move (wiring));
        }

        hooks.registerSource = [this] (const juce::String& baseId, int outputs, reg::BufferGetter getter)
        {
            steps.push_back ("source " + baseId + " " + juce::String (outputs));
            // Getters are keyed by base id, so a second registration of the same base would
            // replace the first.
            getters[baseId] = std::move (getter);
        };
        // Links the context to the synth parent and keeps ownership here, returning the raw
        // pointer that registration goes on to use.
        hooks.addVoiceContext = [this] (std::unique_ptr<VoiceModulationContext> context)
        {
            steps.push_back ("context " + context->getName());
            synth.addChild (context.get());
            owned.push_back (std::move (context));
            return owned.back().get();
        };
        hooks.attachUiManager = [this] { steps.push_back ("attach ui"); };
        hooks.initialise = [this] { steps.push_back ("initialise"); };
        hooks.refreshAvailableSources = [this] { steps.push_back ("refresh"); };
        // Returns a separate callback bound to its voice index, so a change on one matrix
        // increments only that voice's counter.
        hooks.matrixChangeCallback = [this] (int voice) { return [this, voice] { ++changes[(size_t) voice]; }; };
    }

    SharedDataObject shared;
    // The owner of the voice contexts outlives the global context, which unlinks them when it goes.
    std::vector<std::unique_ptr<VoiceModulationContext>> owned;
    SynthModulationContext synth { "synth" };
    std::vector<std::vector<std::unique_ptr<modtest::ProbeModule>>> modules;
    std::vector<reg::TargetDefinition> targets;
    std::vector<reg::VoiceWiring> voices;
    reg::Steps hooks;
    std::vector<juce::String> steps;
    std::map<juce::String, reg::BufferGetter> getters;
    // Value-initialised to zero, so any count above zero comes from a callback.
    std::array<int, SharedDataObject::numVoices> changes {};
};

TEST (ModulationRegistration, RegistersInTheOrderTheEngineDependsOn)
{
    RegistrationHarness h;
    const auto contexts = reg::registerModulations (h.targets, h.voices, &h.shared, h.hooks);

    ASSERT_EQ (contexts.size(), 8u);
    EXPECT_EQ (h.synth.getChildren().size(), 8u);

    // Five sources with 7 + 2 + 2 + 4 + 4 = 19 outputs are registered before the first voice
    // context is created.
    const std::vector<juce::String> expectedStart { "source MPE 7",  "source MLFO1 2",   "source MLFO2 2",
                                                    "source PIM2 4", "source DSLOPE1 4", "context voice_0" };
    EXPECT_EQ (std::vector<juce::String> (h.steps.begin(), h.steps.begin() + 6), expectedStart);
    const std::vector<juce::String> expectedEnd { "context voice_7", "attach ui", "initialise", "refresh" };
    EXPECT_EQ (std::vector<juce::String> (h.steps.end() - 4, h.steps.end()), expectedEnd);

    // The five lines after voice 5's context entry must be its modulator additions, in
    // registration order.
    const auto voice5Start = std::find (h.steps.begin(), h.steps.end(), "context voice_5");
    ASSERT_NE (voice5Start, h.steps.end());
    const std::vector<juce::String> voice5Modulators { "added MPE as MPE@5",
                                                       "added MLFO1 as MLFO1@5",
                                                       "added MLFO2 as MLFO2@5",
                                                       "added PIM2 as PIM2@5",
                                                       "added DSLOPE1 as DSLOPE1@5" };
    EXPECT_EQ (std::vector<juce::String> (voice5Start + 1, voice5Start + 6), voice5Modulators);
}

TEST (ModulationRegistration, EveryVoiceGetsTargetsFirstThenModulesThenModulators)
{
    RegistrationHarness h;
    const auto contexts = reg::registerModulations (h.targets, h.voices, &h.shared, h.hooks);

    for (int v = 0; v < 8; ++v)
    {
        auto* context = contexts[(size_t) v];
        ASSERT_NE (context, nullptr);
        // Dereferenced without a null check; the ASSERT above only guards the context itself.
        auto& matrix = *context->getMatrix();
        const auto voice = juce::String (v);

        EXPECT_EQ (context->getName(), "voice_" + voice);
        EXPECT_EQ (context->voiceIndex, v);
        EXPECT_EQ (context->getParent(), &h.synth);
        EXPECT_EQ (context->getSharedData(), &h.shared);
        EXPECT_EQ (matrix.getSharedData(), &h.shared);

        // Targets take indices 0 .. T-1 in table order, underscores kept before the "@".
        EXPECT_EQ (matrix.getIndex ("LADDER_FREQ@" + voice), 0);
        EXPECT_EQ (matrix.getIndex ("VEKSC_CLIP_@" + voice), 1);
        EXPECT_EQ (matrix.getIndex ("STEP_RATE@" + voice), 2);
        // Then the nineteen outputs of the five modulators, in order.
        EXPECT_EQ (matrix.getIndex ("MPE@" + voice + "#0"), 3);
        // MPE's seven outputs take indices 3..9, so MLFO1#0 is 10 and #1 is 11. MLFO2 takes
        // 12..13, PIM2 14..17 and DSLOPE1 18..21, for 22 indices in total.
        EXPECT_EQ (matrix.getIndex ("MLFO1@" + voice + "#1"), 11);
        EXPECT_EQ (matrix.getIndex ("DSLOPE1@" + voice + "#3"), 21);
        EXPECT_EQ (matrix.getNumIndices(), 22);

        for (const auto& probe : h.modules[(size_t) v])
        {
            EXPECT_EQ (probe->modulationContext, context);
            EXPECT_EQ (probe->moduleName, "voice_" + voice);
        }
        // Modules are numbered in the order they were placed in the wiring.
        EXPECT_EQ (h.modules[(size_t) v][0]->index, 0);
        EXPECT_EQ (h.modules[(size_t) v][1]->index, 1);

        ASSERT_EQ (context->getModulators().size(), 5u);
        for (const auto& modulator : context->getModulators())
        {
            EXPECT_EQ (modulator->sharedData, &h.shared);
            EXPECT_TRUE (modulator->visualizationEnabled);
            EXPECT_EQ (modulator->getVoiceIndex(), v);
        }
        // Index 1 is MLFO1, the second modulator registered. A rateIndex of 2 matches the index of
        // STEP_RATE in the target table.
        const auto* lfo = dynamic_cast<modtest::ModulatableSteppingSource*> (context->getModulators()[1].get());
        ASSERT_NE (lfo, nullptr);
        EXPECT_EQ (lfo->rateIndex, 2) << "a modulator finds its own targets";
    }
}

TEST (ModulationRegistration, EveryVoiceMatrixGetsItsOwnChangeCallback)
{
    RegistrationHarness h;
    const auto contexts = reg::registerModulations (h.targets, h.voices, &h.shared, h.hooks);

    auto& matrix = *contexts[2]->getMatrix();
    // The connection is only queued until handleAsyncUpdates applies it, and applying it is what
    // fires the change callback.
    matrix.addConnection (matrix.getIndex ("MPE@2#0"), 0, 0.5f, 0.0f);
    matrix.handleAsyncUpdates();

    EXPECT_EQ (h.changes[2], 1);
    // The sum shows that no other voice's callback fired.
    EXPECT_EQ (std::accumulate (h.changes.begin(), h.changes.end(), 0), 1);
}

TEST (ModulationRegistration, SourceDescriptorsSeeTheVoice0DisplayBuffers)
{
    RegistrationHarness h;
    reg::registerModulations (h.targets, h.voices, &h.shared, h.hooks);

    struct Case
    {
        const char* baseId;
        int firstArray;
        size_t outputs;
    };

    // The display arrays are laid out as MLFO1 0-1, MLFO2 2-3, PIM2 4-7, MPE 8-14 and DSLOPE1
    // 15-18. Each getter must return element 0 (voice 0) of each of its arrays.
    for (const auto& c : std::initializer_list<Case> {
             { "MLFO1", 0, 2 }, { "MLFO2", 2, 2 }, { "PIM2", 4, 4 }, { "MPE", 8, 7 }, { "DSLOPE1", 15, 4 } })
    {
        const auto buffers = h.getters.at (c.baseId) (&h.shared);
        ASSERT_EQ (buffers.size(), c.outputs) << c.baseId;
        for (size_t k = 0; k < c.outputs; ++k)
            EXPECT_EQ (buffers[k], &h.shared.modulatorDisplays[(size_t) c.firstArray + k][0]) << c.baseId << k;
        // A null shared-data pointer yields an empty list rather than pointers.
        EXPECT_TRUE (h.getters.at (c.baseId) (nullptr).empty());
    }
}
} // namespace

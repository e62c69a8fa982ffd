/*
 * Checks how the processor registers modulation: the 111-row table of modulatable parameters,
 * eight voice contexts under one global context, each with a matrix and five modulators wired into
 * its voice, the source list and descriptors the editor reads, the initial display focus,
 * modulators following their parameters, and the preset check raised by a matrix edit. Every test
 * runs on a new processor from the fixture, created before the test body and destroyed after it.
 * Source ids take the form base@voice#output, and target ids the form parameterId@voice.
 */
#include "modulation/LFOModulator.h"
#include "modulation/ModulationUIManager.h"
#include "modulation/PerlimModulator.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Reads the bytes as UTF-8, so non-ASCII characters in expected display names compare correctly
// with juce::String values.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Each test builds its own processor: no instance may outlive a test (the update-check owner and
// the shared services follow the instances).
class ProcessorModulationRegistration : public ::testing::Test
{
protected:
    VEKAudioProcessor processor;
};

using ModulatableParameterTable = ProcessorModulationRegistration;
} // namespace

TEST_F (ModulatableParameterTable, HasTheRowsOfEveryModuleInTargetOrder)
{
    const auto rows = processor.getModulatableParameters();
    // The total is the sum of the module block sizes below: 8 + 9 + 5 + 5 + 8 + 10 + 9 + 1 + 2 + 2
    // + 4 + 14 + 18 + 10 + 6 = 111.
    ASSERT_EQ (rows.size(), 111u);

    // insert().second is false when an id repeats, which flags duplicates.
    std::set<juce::String> ids;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_TRUE (ids.insert (row.id).second) << "duplicate";
        EXPECT_NE (processor.parameters.getParameter (row.id), nullptr) << "names no parameter";
        EXPECT_TRUE (row.targetFlag);
        EXPECT_TRUE (row.modulatable);
        // No row overrides its range, so min and max come from the parameter alone.
        EXPECT_EQ (row.rangeStartOverride, 0.0f);
        EXPECT_EQ (row.rangeEndOverride, 0.0f);
    }

    // Module blocks, in order, with their sizes.
    const std::pair<const char*, int> modules[] = { { "ladder", 8 },   { "xpander", 9 },  { "westcoast", 5 },
                                                    { "polyvoks", 5 }, { "vca", 8 },      { "vek", 10 },
                                                    { "vps", 9 },      { "noise", 1 },    { "output", 2 },
                                                    { "voice", 2 },    { "lissajou", 4 }, { "lfo", 14 },
                                                    { "pim2", 18 },    { "dslope", 10 },  { "mpe", 6 } };
    // The row counter runs through the table, so each module must fill one consecutive block. For
    // example, ladder takes rows 0 to 7 and xpander rows 8 to 16, so row 12 below lies in the
    // xpander block and row 77 is the first pim2 row.
    size_t row = 0;
    for (const auto& [module, count] : modules)
        for (int i = 0; i < count; ++i, ++row)
            EXPECT_EQ (rows[row].module, module) << "row " << row;

    // Spot checks of single rows, each by index, with its id, display name and range as the table
    // holds them. Some ids end in an underscore, and they are compared that way.
    struct Telling
    {
        size_t row;
        const char* id;
        const char* name;
        float min, max;
    };
    const Telling telling[] = {
        { 0, "LADDER_FREQ", "Filter Cutoff", 40.0f, 16000.0f },
        { 12, "XPANDER_MODE", "Xpander Filter Mode", 0.0f, 255.0f },
        { 20, "WESTCOAST_VACTROL_PROFILE", "West Coast Vactrol Profile", 0.0f, 4.0f },
        { 35, "VEKSC_CLIP_", "VEK Clip", 0.0f, 100.0f },
        { 45, "VPS_D_VALUE_", "VPS U Value", 0.0f, 1.0f },
        { 48, "VPS_MIX_", "VPS Mix", 0.0f, 1.0f },
        { 55, "OUT_DRIVE", "Voice Drive", -100.0f, 16.0f },
        { 58, "VOICE_OCTAVE_SWITCH_", "Voice Octave Switch", -2.0f, 2.0f },
        { 68, "LFO1_OUTPUT_2_PHI", "LFO1 Phase Offset", -180.0f, 180.0f },
        { 110, "MPE_MODWHEEL_SMOOTH", "MPE ModWheel Smoothing", 0.0f, 1.0f },
    };
    for (const auto& t : telling)
    {
        EXPECT_EQ (rows[t.row].id, t.id);
        EXPECT_EQ (rows[t.row].displayName, t.name);
        EXPECT_EQ (rows[t.row].min, t.min);
        EXPECT_EQ (rows[t.row].max, t.max);
    }
    // Row 77, the first pim2 row, has a non-ASCII display name and is checked on its own.
    EXPECT_EQ (rows[77].displayName, utf8 ("PIM\xc2\xb2 Speed"));
}

TEST_F (ProcessorModulationRegistration, EveryVoiceHasTheTableAsTargetsAndFiveModulatorsInOrder)
{
    auto& system = *processor.modulationSystem;
    const auto rows = processor.getModulatableParameters();
    ASSERT_EQ (system.getNumVoiceContexts(), 8);

    // The modulators keep this order in every voice. Their output counts add up to 7 + 2 + 2 + 4 +
    // 4 = 19 sources per matrix.
    const char* modulatorBases[] = { "MPE", "MLFO1", "MLFO2", "PIM2", "DSLOPE1" };
    const int outputs[] = { 7, 2, 2, 4, 4 };

    for (int voice = 0; voice < 8; ++voice)
    {
        SCOPED_TRACE (voice);
        auto* context = system.getVoiceContext (voice);
        ASSERT_NE (context, nullptr);
        EXPECT_EQ (context->getName(), "voice_" + juce::String (voice));
        EXPECT_EQ (context->getParent(), system.getGlobalContext());
        auto* matrix = context->getMatrix();

        // Targets first, so their indices are the table's rows; then the nineteen source outputs.
        for (size_t row = 0; row < rows.size(); ++row)
            EXPECT_EQ (matrix->getIndex (rows[row].id + "@" + juce::String (voice)), (int) row) << rows[row].id;
        EXPECT_EQ (matrix->getNumIndices(), 111 + 19);

        const auto& modulators = context->getModulators();
        ASSERT_EQ (modulators.size(), 5u);
        for (size_t m = 0; m < 5; ++m)
        {
            EXPECT_EQ (modulators[m]->getId(), juce::String (modulatorBases[m]) + "@" + juce::String (voice));
            EXPECT_EQ (modulators[m]->getNumOutputs(), outputs[m]);
            EXPECT_TRUE (modulators[m]->visualizationEnabled);
            EXPECT_EQ (modulators[m]->sharedData, &processor.sharedData);
        }

        // Each voice's direct modulator pointers must be the very objects its context owns, in the
        // same order. They are compared as void* because the pointer types differ.
        auto* v = processor.synth.getVoice (voice);
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->modulationContext, context);
        EXPECT_EQ ((void*) v->mpeModulator, (void*) modulators[0].get());
        EXPECT_EQ ((void*) v->lfo1, (void*) modulators[1].get());
        EXPECT_EQ ((void*) v->lfo2, (void*) modulators[2].get());
        EXPECT_EQ ((void*) v->noiseField, (void*) modulators[3].get());
        EXPECT_EQ ((void*) v->dualSlope, (void*) modulators[4].get());
        EXPECT_EQ (v->ladder.modulationContext, context);
        EXPECT_EQ (v->vpsOsc.getModulator().modulationContext, context);
        // Unlike the ladder and the VPS modulator, polyvoks is given no modulation context.
        EXPECT_EQ (v->polyvoks.modulationContext, nullptr);
    }

    // Matrix names add the voice suffix to the table id: row 35 on voice 5 is "VEKSC_CLIP_@5".
    EXPECT_EQ (system.getVoiceContext (5)->getMatrix()->getName (35), "VEKSC_CLIP_@5");

    // The global context only groups the eight voice contexts. It has no modulators and its matrix
    // has no indices.
    auto* global = system.getGlobalContext();
    EXPECT_EQ (global->getName(), "synth");
    EXPECT_EQ (global->getChildren().size(), 8u);
    EXPECT_TRUE (global->getModulators().empty());
    EXPECT_EQ (global->getMatrix()->getNumIndices(), 0);
}

TEST_F (ProcessorModulationRegistration, EditorListsNineteenSourcesInDisplayOrder)
{
    const auto& available = processor.sharedData.uiManager->getAvailableSources();

    // The editor lists voice 0's outputs only. The MPE outputs follow the descriptor's
    // displayOrder, read as each output's display position: output 6 has position 1, so MPE@0#6
    // comes second.
    const std::vector<juce::String> expectedIds { "MPE@0#0",     "MPE@0#6",     "MPE@0#4",    "MPE@0#1",
                                                  "MPE@0#2",     "MPE@0#3",     "MPE@0#5",    "MLFO1@0#0",
                                                  "MLFO1@0#1",   "MLFO2@0#0",   "MLFO2@0#1",  "PIM2@0#0",
                                                  "PIM2@0#1",    "PIM2@0#2",    "PIM2@0#3",   "DSLOPE1@0#0",
                                                  "DSLOPE1@0#1", "DSLOPE1@0#2", "DSLOPE1@0#3" };
    ASSERT_EQ (available, expectedIds);

    const auto& infos = processor.modulationSystem->getSourceInfos();
    const std::vector<juce::String> expectedNames { "Gate Env",
                                                    "Mod Wheel",
                                                    "Pitch Bend",
                                                    "Note On Vel",
                                                    "Release Vel",
                                                    "Pressure",
                                                    "Slide",
                                                    "MLFO1",
                                                    utf8 ("MLFO1 + \xcf\x86"),
                                                    "MLFO2",
                                                    utf8 ("MLFO2 + \xcf\x86"),
                                                    utf8 ("PIM\xc2\xb2 \xce\xb1"),
                                                    utf8 ("PIM\xc2\xb2 \xce\xb2"),
                                                    utf8 ("PIM\xc2\xb2 \xce\xb3"),
                                                    utf8 ("PIM\xc2\xb2 \xcf\x89"),
                                                    "DSlope1",
                                                    "DSlope2",
                                                    "DSlope Sum",
                                                    "DSlope Mult" };
    // sortOrder is 100 times the modulator's position plus the output's display position. For
    // example, MLFO2@0#1 gives 201, and MPE@0#6, shown second, gives 1.
    const int expectedOrder[] = { 0, 1, 2, 3, 4, 5, 6, 100, 101, 200, 201, 300, 301, 302, 303, 400, 401, 402, 403 };

    for (size_t i = 0; i < expectedIds.size(); ++i)
    {
        // at() throws for an id missing from the source infos, which fails the test.
        const auto& info = infos.at (expectedIds[i]);
        EXPECT_EQ (info.displayName, expectedNames[i]);
        EXPECT_EQ (info.sortOrder, expectedOrder[i]);
        EXPECT_TRUE (info.available);
        EXPECT_NE (info.visualizationBuffer, nullptr);
    }
}

TEST_F (ProcessorModulationRegistration, DescriptorsCarryNamesColoursAndFallbackOutputNames)
{
    const auto& descriptors = processor.modulationSystem->getSourceDescriptors();
    ASSERT_EQ (descriptors.size(), 5u);

    const auto& mpe = descriptors.at ("MPE");
    EXPECT_EQ (mpe.displayName, "MPE Controls");
    EXPECT_EQ (mpe.colour, juce::Colours::magenta);
    EXPECT_EQ (mpe.order, 0);
    // Entry i is the display position of MPE output i, the order the editor list above follows.
    EXPECT_EQ (mpe.displayOrder, (std::vector<int> { 0, 3, 4, 5, 2, 6, 1 }));
    EXPECT_EQ (mpe.outputColours.size(), 7u);
    EXPECT_EQ (mpe.outputNameGetter (4), "Pitch Bend");
    // Past the named outputs the getter falls back to a one-based name: MPE index 7 gives "MPE
    // Output 8", while Dual Slope index 4 gives the shorter "Output 5".
    EXPECT_EQ (mpe.outputNameGetter (7), "MPE Output 8");

    EXPECT_EQ (descriptors.at ("MLFO2").outputNameGetter (1), utf8 ("MLFO2 + \xcf\x86"));
    EXPECT_EQ (descriptors.at ("PIM2").displayName, utf8 ("PIM\xc2\xb2"));
    EXPECT_EQ (descriptors.at ("PIM2").outputNameGetter (2), utf8 ("PIM\xc2\xb2 \xce\xb3"));
    EXPECT_EQ (descriptors.at ("DSLOPE1").displayName, "Dual Slope");
    EXPECT_EQ (descriptors.at ("DSLOPE1").outputNameGetter (3), "DSlope Mult");
    EXPECT_EQ (descriptors.at ("DSLOPE1").outputNameGetter (4), "Output 5");

    for (const auto& [id, descriptor] : descriptors)
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (descriptor.perVoice);
        EXPECT_EQ ((int) descriptor.outputColours.size(), descriptor.numOutputs);
        // ASSERT stops the loop before an empty std::function could be called.
        ASSERT_TRUE (descriptor.bufferGetter);
        const auto buffers = descriptor.bufferGetter (&processor.sharedData);
        EXPECT_EQ ((int) buffers.size(), descriptor.numOutputs);
        // The first buffer must equal the display buffer sharedData returns for the same id with
        // both further arguments zero.
        EXPECT_EQ (buffers.front(), processor.sharedData.getModulatorDisplay (id, 0, 0));
    }
}

TEST_F (ProcessorModulationRegistration, VoiceZeroHoldsTheDisplayFocusAfterConstruction)
{
    // After construction, voice 0's oscillator holds the display focus and the shared focus index
    // agrees.
    EXPECT_TRUE (processor.synth.getVoice (0)->getCurrentOsc()->hasFocus());
    EXPECT_EQ (processor.sharedData.focusedVoice.load(), 0);
}

TEST_F (ProcessorModulationRegistration, ModulatorsFollowTheirParameters)
{
    // Values are set in real units through convertTo0to1, so the modulators must see 7.5 and 3.0
    // after the normalised round trip.
    auto* rate = processor.parameters.getParameter (LFO2_RATE);
    rate->setValueNotifyingHost (rate->convertTo0to1 (7.5f));
    auto* speed = processor.parameters.getParameter (PIM2_SPEED);
    speed->setValueNotifyingHost (speed->convertTo0to1 (3.0f));

    for (int voice = 0; voice < 8; ++voice)
    {
        auto* v = processor.synth.getVoice (voice);
        // Parameter changes wait until applyPendingChanges, so they are applied before each read.
        v->lfo2->applyPendingChanges();
        v->noiseField->applyPendingChanges();
        EXPECT_NEAR (v->lfo2->getRate(), 7.5f, 0.01f);
        EXPECT_NEAR (v->noiseField->getSpeed(), 3.0f, 0.01f);
    }
}

TEST_F (ProcessorModulationRegistration, AModulationEditOnAnyVoiceMarksThePresetForACheck)
{
    for (const int voice : { 0, 3, 7 })
    {
        SCOPED_TRACE (voice);
        // The flag is cleared for each voice, so each iteration proves the edit on that voice
        // alone set it again.
        processor.presetManager->checkPending = false;
        auto* matrix = processor.modulationSystem->getVoiceContext (voice)->getMatrix();
        const auto source = matrix->getIndex ("MLFO1@" + juce::String (voice) + "#0");
        // Target index 0 is the first table row, and the source is that voice's first MLFO1
        // output.
        matrix->addConnection (source, 0, 0.25f, 0.0f);
        // Running the pending async update synchronously lets the flag be checked straight away.
        matrix->handleAsyncUpdates();
        EXPECT_TRUE (processor.presetManager->checkPending.load());
    }
}

/*
 * Checks SharedDataObject's starting state, that its oscillator frame ring takes its size from the
 * config when the object is constructed, and how a modulator id and output map to a display array.
 * Display lookups go from id and output to one of 19 arrays, then by the last argument to one of 8
 * rings of 256 values; anything out of range gives -1, null or an empty list.
 */
#include "feed/SharedDataObject.h"
#include "modulation/ModulationUIManager.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

namespace
{
TEST (SharedDataObject, StartsWithEverythingInPlace)
{
    SharedDataObject shared;

    EXPECT_EQ (shared.focusedVoice.load(), 0);
    EXPECT_FALSE (shared.modulationSectionExpanded.load());
    EXPECT_EQ (shared.chaosLevel.load(), 0.0f);
    EXPECT_EQ (shared.modulationSystem, nullptr);
    EXPECT_EQ (shared.logger, nullptr);
    EXPECT_EQ (shared.undoManager, nullptr);
    ASSERT_NE (shared.uiManager, nullptr);
    EXPECT_EQ (shared.uiManager->getModulationSystem(), nullptr);

    for (const auto& active : shared.voiceActive)
        EXPECT_FALSE (active.load());

    for (const auto& view : shared.noiseFieldViews)
    {
        EXPECT_EQ (view.driftX.load(), 0.0f);
        EXPECT_EQ (view.seed.load(), 0u);
        EXPECT_EQ (view.scale.load(), 1.0f);
        EXPECT_EQ (view.contrast.load(), 1.0f);
        EXPECT_EQ (view.octaves.load(), 2);
    }

    // 19 source arrays, each with 8 rings of 256 values.
    EXPECT_EQ (shared.modulatorDisplays.size(), 19u);
    for (const auto& perVoice : shared.modulatorDisplays)
    {
        ASSERT_EQ (perVoice.size(), 8u);
        for (const auto& ring : perVoice)
            ASSERT_EQ (ring.size(), 256);
    }
}

TEST (SharedDataObject, TheFrameRingTakesTheChaosGraphSizeInForceAtConstruction)
{
    auto& config = VEKSingleton::get()->config;
    // The config lives in the shared singleton, so the old size is saved and written back for
    // later tests.
    const int saved = config.chaosGraphArraySize.load();

    config.chaosGraphArraySize = 1234;
    SharedDataObject shared;
    config.chaosGraphArraySize = 5000;

    EXPECT_EQ (shared.oscillatorFrames.size(), 1234) << "a later change does not resize it";
    config.chaosGraphArraySize = saved;
}

TEST (SharedDataObject, DisplayArraysFollowTheFixedSourceOrder)
{
    struct Case
    {
        const char* id;
        int output;
        int expectedArray;
    };

    // MPE outputs 0 .. 6 map to arrays 8 .. 14, and DSLOPE1 outputs 0 .. 3 map to 15 .. 18. An
    // output past a source's count, a negative output or an unknown id gives -1.
    for (const auto& c : std::initializer_list<Case> { { "MLFO1", 0, 0 },
                                                       { "MLFO1", 1, 1 },
                                                       { "MLFO2", 1, 3 },
                                                       { "PIM2", 3, 7 },
                                                       { "MPE", 0, 8 },
                                                       { "MPE", 6, 14 },
                                                       { "DSLOPE1", 0, 15 },
                                                       { "DSLOPE1", 3, 18 },
                                                       { "DSLOPE1", 4, -1 },
                                                       { "MPE", -1, -1 },
                                                       { "LFO1", 0, -1 } })
        EXPECT_EQ (SharedDataObject::getDisplayArrayIndex (c.id, c.output), c.expectedArray) << c.id << c.output;

    SharedDataObject shared;
    // The part after "@" does not change the array: output 3 of MPE is array 11, and the last
    // argument, 5, picks the ring. A ring index of 8 or -1 falls outside the eight rings and gives
    // null.
    EXPECT_EQ (shared.getModulatorDisplay ("MPE@5", 3, 5), &shared.modulatorDisplays[11][5]);
    EXPECT_EQ (shared.getModulatorDisplay ("DSLOPE1", 2, 0), &shared.modulatorDisplays[17][0]);
    EXPECT_EQ (shared.getModulatorDisplay ("MPE@5", 3, 8), nullptr);
    EXPECT_EQ (shared.getModulatorDisplay ("MPE@5", 3, -1), nullptr);
    EXPECT_EQ (shared.getModulatorDisplay ("XYZ@0", 0, 0), nullptr);
    EXPECT_TRUE (shared.getVoice0DisplayBuffers ("XYZ").empty());
}
} // namespace

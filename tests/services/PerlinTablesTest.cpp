#include "services/PerlinTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PerlinTables, EachTableRisesFromMinusOneToOneWithOddSymmetryAndFlatEnds)
{
    for (int octaves = 1; octaves <= 3; ++octaves)
    {
        const auto* table = noisefield::perlinTableForOctaves (octaves);
        SCOPED_TRACE (octaves);

        for (int i = 0; i <= 128; ++i)
        {
            EXPECT_EQ (table[i], -1.0f) << i;
            EXPECT_EQ (table[1023 - i], 1.0f) << i;
        }

        for (int i = 0; i < 1023; ++i)
            ASSERT_LE (table[i], table[i + 1]) << i;

        for (int i = 0; i < 1024; ++i)
            EXPECT_NEAR (table[1023 - i], -table[i], 0.05f) << i;

        // The middle of the table is where the raw values cluster: it must spread them out.
        EXPECT_LT (table[384], -0.5f);
        EXPECT_GT (table[640], 0.5f);
    }
}

TEST (PerlinTables, MoreOctavesGiveANarrowerRawDistribution)
{
    // Summed octaves cluster nearer 0, so the same raw value ranks further out.
    EXPECT_LT (noisefield::_perlinLUT_2oct[384], noisefield::_perlinLUT_1oct[384]);
    EXPECT_LT (noisefield::_perlinLUT_3oct[384], noisefield::_perlinLUT_2oct[384]);
    EXPECT_EQ (noisefield::perlinTableForOctaves (0), noisefield::_perlinLUT_1oct);
    EXPECT_EQ (noisefield::perlinTableForOctaves (7), noisefield::_perlinLUT_3oct);
}

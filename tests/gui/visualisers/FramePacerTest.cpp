#include "gui/visualisers/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (FramePacer, BudgetFollowsTheRefreshRateCappedAt22AndNeverDividesByZero)
{
    const struct
    {
        int rate;
        double budget;
    } table[] = {
        { 20, 1000.0 / 18.0 }, { 22, 50.0 },  { 30, 50.0 },  { 240, 50.0 }, { 5, 1000.0 / 3.0 },
        { 3, 1000.0 },         { 2, 1000.0 }, { 1, 1000.0 }, { 0, 1000.0 }, { -7, 1000.0 },
    };
    for (const auto& row : table)
    {
        const double budget = FramePacer::budgetForRefreshRate (row.rate);
        EXPECT_TRUE (std::isfinite (budget)) << row.rate;
        EXPECT_NEAR (budget, row.budget, 1.0e-9) << row.rate;
    }
}

namespace
{
// Which ticks of a sequence ask for a frame, with the request costing `costMs` of the fake clock.
std::vector<bool> requestsFor (int refreshRate, const std::vector<double>& tickTimes, double costMs)
{
    double now = 0.0;
    FramePacer pacer (refreshRate, [&] { return now; });
    std::vector<bool> requested;
    for (const double t : tickTimes)
    {
        now = t;
        requested.push_back (pacer.tick ([&] { now += costMs; }));
    }
    return requested;
}
} // namespace

TEST (FramePacer, Rates22And240PaceTheSameFrames)
{
    const std::vector<double> ticks { 0, 33, 66, 99, 160, 193, 250, 283, 316, 349, 420, 453 };
    for (const double cost : { 0.0, 5.0, 20.0 })
        EXPECT_EQ (requestsFor (22, ticks, cost), requestsFor (240, ticks, cost)) << "cost " << cost;
}

TEST (FramePacer, SkipsATickWhenTheIntervalPlusTheAverageCostReachesTheBudget)
{
    // Budget 50 ms: regular 33 ms ticks ask every time; a 61 ms gap (a stalled message thread)
    // skips that one tick, and the next regular tick asks again.
    const auto requested = requestsFor (30, { 1000, 1033, 1066, 1127, 1160 }, 0.0);
    EXPECT_EQ (requested, (std::vector<bool> { false, true, true, false, true }));

    // A request that costs time raises the average that later ticks add to their interval.
    double now = 0.0;
    FramePacer pacer (30, [&] { return now; });
    now = 40.0;
    pacer.tick ([&] { now += 100.0; });
    EXPECT_NEAR (pacer.getAverageRequestCostMs(), 2.0, 1.0e-9);
}

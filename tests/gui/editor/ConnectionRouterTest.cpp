#include "gui/editor/ConnectionRouter.h"

#include <gtest/gtest.h>

namespace
{
using Router = ConnectionRouter;
using Pt = juce::Point<float>;
using Zone = juce::Rectangle<float>;

Router::SlotRequest requestTo (const ConnectionSlotSet& slots, Zone targetArea)
{
    Router::SlotRequest request;
    request.buttonArea = { 0.0f, 300.0f, 90.0f, 60.0f };
    request.leaveTop = true;
    request.targetArea = targetArea;
    request.targetSlots = slots;
    return request;
}

std::vector<Pt> pathPoints (const juce::Path& path)
{
    std::vector<Pt> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });
    return points;
}

// True when the straight segment from a to b runs through the inside of a cell of the given cost or more.
// A diagonal step may graze the corner of such a cell; a point counts as inside only when every cell
// around it is one.
bool crossesCellsCosting (Pt a, Pt b, const Router::CellCosts& costs, float cost)
{
    const auto steps = 4 * static_cast<int> (a.getDistanceFrom (b)) + 1;
    for (int i = 0; i <= steps; ++i)
    {
        const auto p = a + (b - a) * (static_cast<float> (i) / static_cast<float> (steps));
        bool inside = true;
        for (const auto nudge : { Pt (-0.01f, -0.01f), Pt (0.01f, -0.01f), Pt (-0.01f, 0.01f), Pt (0.01f, 0.01f) })
            inside = inside && Router::costOf (costs, Router::cellOf (p + nudge)) >= cost;
        if (inside)
            return true;
    }
    return false;
}

bool routeCrosses (const std::vector<Pt>& route, const Router::CellCosts& costs, float cost)
{
    for (size_t i = 0; i + 1 < route.size(); ++i)
        if (crossesCellsCosting (route[i], route[i + 1], costs, cost))
            return true;
    return false;
}
} // namespace

TEST (ConnectionRouter, SourceSlotsSpreadOverTheButtonEdgeThenStartAgain)
{
    Router::SlotUsage usage;
    const ConnectionSlotSet slots { { { 45.0f, 100.0f } }, {}, {}, {} };

    // A 90 px button offers x = 15, 30, 45, 60, 75, each snapped to its cell centre.
    const std::vector<float> expected { 17.5f, 32.5f, 47.5f, 62.5f, 77.5f, 17.5f };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto slot = Router::chooseSlots (requestTo (slots, { 20.0f, 100.0f, 60.0f, 60.0f }), usage);
        EXPECT_FLOAT_EQ (slot.sourcePoint.x, expected[i]) << "connection " << i;
        EXPECT_FLOAT_EQ (slot.sourcePoint.y, 300.0f);
        EXPECT_EQ (slot.sourceSide, Router::top);
    }

    auto below = requestTo (slots, { 20.0f, 500.0f, 60.0f, 60.0f });
    below.leaveTop = false;
    Router::SlotUsage fresh;
    const auto down = Router::chooseSlots (below, fresh);
    EXPECT_EQ (down.sourceSide, Router::bottom);
    EXPECT_FLOAT_EQ (down.sourcePoint.y, 360.0f);
}

TEST (ConnectionRouter, ATakenTargetSlotCountsFiftyPixelsFarther)
{
    struct Case
    {
        float fartherSlotExtraDistance;
        Pt secondTarget;
    };
    const std::vector<Case> cases {
        { 40.0f, { 157.5f, 300.0f } }, // moves to the free slot 40 px farther
        { 60.0f, { 117.5f, 300.0f } }, // stays: the free one is more than 50 px farther
    };

    for (const auto& c : cases)
    {
        // Slots level with the button's top edge, so distances run along x only.
        const ConnectionSlotSet slots {
            { { 117.5f, 300.0f }, { 117.5f + c.fartherSlotExtraDistance, 300.0f } }, {}, {}, {}
        };
        Router::SlotUsage usage;
        auto request = requestTo (slots, { 100.0f, 300.0f, 200.0f, 40.0f });

        const auto first = Router::chooseSlots (request, usage); // leaves at x = 15
        EXPECT_EQ (first.targetPoint, Pt (117.5f, 300.0f));

        request.buttonArea = { 5.0f, 300.0f, 30.0f, 60.0f }; // leaves at x = 10: the near slot is 107.5 + 50 away
        const auto second = Router::chooseSlots (request, usage);
        EXPECT_EQ (second.targetPoint, c.secondTarget) << "extra distance " << c.fartherSlotExtraDistance;
    }
}

TEST (ConnectionRouter, TargetSlotsSnapToCellCentresWithinTheControlAndPickTheNearestSide)
{
    Router::SlotUsage usage;
    const Zone area { 203.0f, 100.0f, 40.0f, 40.0f };
    const ConnectionSlotSet slots {
        { { 204.0f, 100.0f } }, { { 243.0f, 121.0f } }, { { 223.0f, 140.0f } }, { { 203.0f, 121.0f } }
    };
    auto request = requestTo (slots, area);
    request.buttonArea = { 200.0f, 300.0f, 90.0f, 60.0f };

    const auto slot = Router::chooseSlots (request, usage);
    // The bottom slot faces the button; x 223 snaps to the cell centre 222.5.
    EXPECT_EQ (slot.targetSide, Router::bottom);
    EXPECT_EQ (slot.targetPoint, Pt (222.5f, 140.0f));

    // A top slot left of the control's edge after snapping is held at the edge.
    request.targetSlots = { { { 204.0f, 100.0f } }, {}, {}, {} };
    EXPECT_EQ (Router::chooseSlots (request, usage).targetPoint, Pt (203.0f, 100.0f));

    // No slot component: both points stay at the origin; no slots: the target does.
    request.targetArea.reset();
    const auto none = Router::chooseSlots (request, usage);
    EXPECT_EQ (none.sourcePoint, Pt());
    EXPECT_EQ (none.targetPoint, Pt());

    request.targetArea = area;
    request.targetSlots = {};
    const auto empty = Router::chooseSlots (request, usage);
    EXPECT_EQ (empty.targetPoint, Pt());
    EXPECT_EQ (empty.targetSide, Router::top);
}

TEST (ConnectionRouter, LinesLeaveTwoCellsOutAndEnterFromOneCellOut)
{
    struct Case
    {
        Pt point;
        int side;
        Pt exit, entry;
    };
    const std::vector<Case> cases {
        { { 17.5f, 300.0f }, Router::top, { 17.5f, 292.5f }, { 17.5f, 297.5f } },
        { { 17.5f, 340.0f }, Router::bottom, { 17.5f, 352.5f }, { 17.5f, 347.5f } },
        { { 100.0f, 42.5f }, Router::right, { 112.5f, 42.5f }, { 107.5f, 42.5f } },
        { { 100.0f, 42.5f }, Router::left, { 92.5f, 42.5f }, { 97.5f, 42.5f } },
        { { 100.0f, 42.5f }, 7, {}, {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Router::exitPoint (c.point, c.side), c.exit) << "side " << c.side;
        EXPECT_EQ (Router::entryPoint (c.point, c.side), c.entry) << "side " << c.side;
    }
}

TEST (ConnectionRouter, CellCostsMarkTouchedCellsAndANoGoZoneBeatsAnAvoidanceZone)
{
    Router::CellCosts costs;
    // The avoidance zone overlaps the no-go zone's right column; zones touching a cell's edge only
    // leave it free; nothing is stored outside the 100 x 50 grid.
    Router::computeCellCosts (
        costs,
        { { 10.0f, 10.0f, 10.0f, 5.0f } },
        { { 17.0f, 10.0f, 13.0f, 5.0f }, { 90.0f, 40.0f, 30.0f, 30.0f }, { 50.0f, 0.0f, 0.0f, 9.0f } },
        100,
        50);

    struct Case
    {
        int column, row;
        float cost;
    };
    const std::vector<Case> cases {
        { 1, 2, Router::freeCellCost },  { 2, 2, Router::noGoCost },       { 3, 2, Router::noGoCost },
        { 4, 2, Router::avoidanceCost }, { 5, 2, Router::avoidanceCost },  { 6, 2, Router::freeCellCost },
        { 2, 1, Router::freeCellCost },  { 2, 3, Router::freeCellCost },   { 19, 9, Router::avoidanceCost },
        { 20, 9, Router::freeCellCost }, { 19, 10, Router::freeCellCost }, { 10, 0, Router::freeCellCost },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Router::costOf (costs, { c.column, c.row }), c.cost) << c.column << ", " << c.row;

    EXPECT_EQ (costs.size(), 2u + 2u + 4u); // the no-go pair, two avoidance cells beside it, the corner's four
}

TEST (ConnectionRouter, StraightRunsThinToTheirEndsAndStaircasesKeepEveryCorner)
{
    const std::vector<Pt> run { { 2.5f, 2.5f }, { 7.5f, 2.5f }, { 12.5f, 2.5f }, { 17.5f, 2.5f } };
    EXPECT_EQ (Router::thinRoute (run), (std::vector<Pt> { run.front(), run.back() }));

    const std::vector<Pt> staircase {
        { 2.5f, 2.5f }, { 7.5f, 7.5f }, { 12.5f, 7.5f }, { 17.5f, 12.5f }, { 22.5f, 12.5f }
    };
    EXPECT_EQ (Router::thinRoute (staircase), staircase);

    // A point where one step has no length is no corner.
    const std::vector<Pt> repeated { { 2.5f, 2.5f }, { 2.5f, 2.5f }, { 2.5f, 7.5f } };
    EXPECT_EQ (Router::thinRoute (repeated), (std::vector<Pt> { repeated.front(), repeated.back() }));

    // The search itself hands back a thinned straight run on a free grid.
    const auto route = Router::findRoute ({ 12.5f, 52.5f }, { 112.5f, 52.5f }, {});
    ASSERT_TRUE (route.has_value());
    EXPECT_EQ (*route, (std::vector<Pt> { { 12.5f, 52.5f }, { 112.5f, 52.5f } }));

    // So does one far outside the overlay's grid, where cells are free.
    const auto outside = Router::findRoute ({ -997.5f, -497.5f }, { -497.5f, -497.5f }, {});
    ASSERT_TRUE (outside.has_value());
    EXPECT_EQ (*outside, (std::vector<Pt> { { -997.5f, -497.5f }, { -497.5f, -497.5f } }));
}

TEST (ConnectionRouter, RoutesGoAroundNoGoZonesAndPreferToGoAroundAvoidanceZones)
{
    const Zone wall { 0.0f, 45.0f, 100.0f, 15.0f };
    const Pt exit { 2.5f, 27.5f }, entry { 2.5f, 87.5f };

    // The shortest way round a wall that starts at the overlay's left edge leaves the grid at
    // column -1; the route still runs from the start cell to the goal cell.
    Router::CellCosts noGo;
    Router::computeCellCosts (noGo, { wall }, {}, 200, 200);
    const auto around = Router::findRoute (exit, entry, noGo);
    ASSERT_TRUE (around.has_value());
    EXPECT_EQ (around->front(), exit);
    EXPECT_EQ (around->back(), entry);
    EXPECT_FALSE (routeCrosses (*around, noGo, Router::noGoCost));

    // The same wall as an avoidance zone: going round is cheaper than 3 cells at cost 10 each.
    Router::CellCosts avoid;
    Router::computeCellCosts (avoid, {}, { wall }, 200, 200);
    const auto aside = Router::findRoute (exit, entry, avoid);
    ASSERT_TRUE (aside.has_value());
    EXPECT_FALSE (routeCrosses (*aside, avoid, Router::avoidanceCost));

    // A goal among controls is still reached, where a goal inside a view is not (below).
    const auto intoAvoidance = Router::findRoute (exit, { 52.5f, 52.5f }, avoid);
    ASSERT_TRUE (intoAvoidance.has_value());
    EXPECT_EQ (intoAvoidance->back(), Pt (52.5f, 52.5f));
}

TEST (ConnectionRouter, AGoalInsideANoGoZoneGivesTheStraightFourPointLine)
{
    Router::CellCosts costs;
    Router::computeCellCosts (costs, { { 80.0f, 80.0f, 40.0f, 40.0f } }, {}, 200, 200);

    const Pt source { 17.5f, 300.0f }, target { 100.0f, 100.0f };
    const auto exit = Router::exitPoint (source, Router::top);
    const auto entry = Router::entryPoint (target, Router::top);
    EXPECT_FALSE (Router::findRoute (exit, entry, costs).has_value());

    const auto path = Router::routeConnection (source, exit, entry, target, costs);
    EXPECT_EQ (pathPoints (path), (std::vector<Pt> { source, exit, entry, target }));

    // With the zone moved off the goal the line is routed: exit, route, entry in between.
    Router::computeCellCosts (costs, { { 40.0f, 150.0f, 40.0f, 40.0f } }, {}, 200, 200);
    const auto routed = pathPoints (Router::routeConnection (source, exit, entry, target, costs));
    EXPECT_GT (routed.size(), 4u);
    EXPECT_EQ (routed.front(), source);
    EXPECT_EQ (routed[1], exit);
    EXPECT_EQ (routed.back(), target);
    EXPECT_FALSE (routeCrosses ({ routed.begin() + 1, routed.end() - 1 }, costs, Router::noGoCost));
}

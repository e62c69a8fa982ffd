#include "gui/editor/ConnectionRouter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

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

namespace
{
// The search written plainly, with every node in maps: the reused, windowed search space must give the same
// cell path for every pair of ends (same costs, estimate, neighbour order and heap ties).
std::optional<std::vector<Pt>> plainRoute (Pt exit, Pt entry, const Router::CellCosts& costs)
{
    using Cell = juce::Point<int>;
    const auto start = Router::cellOf (exit), goal = Router::cellOf (entry);
    const auto costOf = [&costs] (Cell c) { return Router::costOf (costs, c); };
    if (costOf (start) >= Router::noGoCost || costOf (goal) >= Router::noGoCost)
        return std::nullopt;

    const auto key = [] (Cell c) { return std::pair { c.x, c.y }; };
    const auto estimate = [goal] (Cell c) { return (float) (std::abs (c.x - goal.x) + std::abs (c.y - goal.y)); };
    const auto sgn = [] (int v) { return (v > 0) - (v < 0); };
    std::map<std::pair<int, int>, std::pair<float, std::optional<Cell>>> best; // g and parent
    std::set<std::pair<int, int>> closed;
    using Entry = std::pair<float, Cell>;
    std::vector<Entry> open;
    const auto later = [] (const Entry& a, const Entry& b) { return a.first > b.first; };
    best[key (start)] = { 0.0f, std::nullopt };
    open.push_back ({ estimate (start), start });

    const int steps[8][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 0 }, { 1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 } };
    bool reached = false;
    for (int pops = 0; !open.empty() && pops < Router::maxSearchPops; ++pops)
    {
        std::pop_heap (open.begin(), open.end(), later);
        const auto current = open.back().second;
        open.pop_back();
        if (!closed.insert (key (current)).second)
            continue;
        if (current == goal)
        {
            reached = true;
            break;
        }
        const auto [g, parent] = best[key (current)];
        for (const auto& s : steps)
        {
            const Cell next { current.x + s[0], current.y + s[1] };
            const auto cost = costOf (next);
            if (cost >= Router::noGoCost || closed.count (key (next)) != 0)
                continue;
            auto tentative = g + (s[0] != 0 && s[1] != 0 ? 1.414f : 1.0f) * cost;
            if (parent.has_value())
            {
                const Cell before { sgn (current.x - parent->x), sgn (current.y - parent->y) };
                const Cell after { s[0], s[1] };
                const auto dot = before.x * after.x + before.y * after.y;
                tentative += before == after ? 0.0f : dot == 0 ? 3.0f : std::abs (dot) == 1 ? 1.0f : 0.0f;
            }
            auto found = best.find (key (next));
            if (found == best.end() || tentative < found->second.first)
            {
                best[key (next)] = { tentative, current };
                open.push_back ({ tentative + estimate (next), next });
                std::push_heap (open.begin(), open.end(), later);
            }
        }
    }
    if (!reached)
        return std::nullopt;

    std::vector<Pt> points;
    for (std::optional<Cell> c = goal; c.has_value(); c = best[key (*c)].second)
        points.push_back ({ c->x * 5.0f + 2.5f, c->y * 5.0f + 2.5f });
    std::reverse (points.begin(), points.end());
    return Router::thinRoute (points);
}
} // namespace

TEST (ConnectionRouter, AReusedSearchSpaceFindsThePathsOfThePlainSearch)
{
    juce::Random random (34);
    std::vector<Zone> noGo, avoid;
    for (int i = 0; i < 4; ++i)
        noGo.push_back ({ random.nextFloat() * 500.0f,
                          random.nextFloat() * 300.0f,
                          40.0f + random.nextFloat() * 120.0f,
                          20.0f + random.nextFloat() * 100.0f });
    for (int i = 0; i < 40; ++i)
        avoid.push_back ({ random.nextFloat() * 580.0f,
                           random.nextFloat() * 380.0f,
                           10.0f + random.nextFloat() * 50.0f,
                           10.0f + random.nextFloat() * 50.0f });
    Router::CellCosts costs;
    Router::computeCellCosts (costs, noGo, avoid, 600, 400);
    Router::SearchSpace space (costs);

    // Ends all over the grid, some in the margin around it and some far outside, so searches leave the window.
    for (int i = 0; i < 60; ++i)
    {
        const auto spread = i % 10 == 0 ? 1000.0f : 680.0f;
        const Pt exit { random.nextFloat() * spread - 40.0f, random.nextFloat() * spread * 0.66f - 40.0f };
        const Pt entry { random.nextFloat() * 640.0f - 20.0f, random.nextFloat() * 440.0f - 20.0f };
        const auto expected = plainRoute (exit, entry, costs);
        const auto actual = Router::findRoute (exit, entry, space);
        ASSERT_EQ (expected.has_value(), actual.has_value()) << i;
        if (expected.has_value())
        {
            EXPECT_EQ (*expected, *actual) << i;
        }
    }
}

TEST (ConnectionRouter, TheOpenListYieldsEqualCostsInTheStandardHeapsOrder)
{
    // Equal f values are common (whole cells, 1.414 diagonals, whole penalties) and the order they leave in
    // decides between equally cheap ways: it must be exactly the standard heap's.
    using Entry = Router::OpenList::Entry;
    const auto later = [] (const Entry& a, const Entry& b) { return a.f > b.f; };
    juce::Random random (7);
    for (const auto values : { 3, 40 })
    {
        Router::OpenList list;
        std::vector<Entry> reference;
        int32_t next = 0;
        for (int operation = 0; operation < 20000; ++operation)
        {
            if (reference.empty() || random.nextInt (5) < 3)
            {
                const Entry entry { static_cast<float> (random.nextInt (values)) * 0.5f, next++ };
                list.push (entry);
                reference.push_back (entry);
                std::push_heap (reference.begin(), reference.end(), later);
                continue;
            }

            std::pop_heap (reference.begin(), reference.end(), later);
            const auto expected = reference.back();
            reference.pop_back();
            const auto popped = list.pop();
            ASSERT_EQ (popped.cell, expected.cell) << values << " values, operation " << operation;
            ASSERT_EQ (popped.f, expected.f);
            ASSERT_EQ (list.size(), reference.size());
        }
    }
}

TEST (ConnectionRouter, ZonesWrittenIntoTheSearchSpaceGiveTheCostsAndPathsOfTheCellCostMap)
{
    // An editor-sized layout: rows of knobs on panels above and below a selector row, two views among them.
    constexpr int width = 1670, height = 960;
    std::vector<Zone> noGo { { 40.0f, 60.0f, 400.0f, 220.0f }, { 1180.5f, 640.0f, 300.0f, 180.0f } };
    std::vector<Zone> avoid;
    for (int panel = 0; panel < 4; ++panel)
        for (int row = 0; row < 2; ++row)
            for (int knob = 0; knob < 6; ++knob)
                avoid.push_back ({ 470.0f + (float) panel * 290.0f + (float) knob * 46.0f,
                                   70.0f + (float) row * 110.0f,
                                   38.0f,
                                   52.5f });
    avoid.push_back ({ 0.0f, 470.0f, (float) width, 60.0f }); // the selector row
    for (int knob = 0; knob < 24; ++knob)
        avoid.push_back ({ 30.0f + (float) knob * 48.0f, 600.0f + (float) (knob % 3) * 90.0f, 40.0f, 48.0f });

    Router::CellCosts costs;
    Router::computeCellCosts (costs, noGo, avoid, width, height);
    Router::SearchSpace space;
    space.setZones (noGo, avoid, width, height);
    for (int row = -30; row < height / 5 + 30; ++row)
        for (int column = -30; column < width / 5 + 30; ++column)
            ASSERT_EQ (space.costOf ({ column, row }), Router::costOf (costs, { column, row }))
                << column << ", " << row;

    // Lines from slots on the selector row's edges to the knobs' edges, and some from outside the grid.
    juce::Random random (64);
    for (int i = 0; i < 40; ++i)
    {
        const auto& knob = avoid[static_cast<size_t> (random.nextInt (static_cast<int> (avoid.size()) - 1))];
        const Pt exit { 2.5f + 5.0f * (float) random.nextInt (width / 5), i % 2 == 0 ? 457.5f : 542.5f };
        const Pt entry { knob.getCentreX(), i % 8 == 7 ? -60.0f : knob.getY() - 2.5f };
        const auto expected = plainRoute (exit, entry, costs);
        const auto actual = Router::findRoute (exit, entry, space);
        ASSERT_EQ (expected.has_value(), actual.has_value()) << i;
        if (expected.has_value())
        {
            EXPECT_EQ (*expected, *actual) << i;
        }
    }
}

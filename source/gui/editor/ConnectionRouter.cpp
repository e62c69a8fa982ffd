#include "gui/editor/ConnectionRouter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace
{
// Halves away from zero, as std::round does.
float roundToCell (float cells) { return std::round (cells); }

// The centre of the cell nearest to a coordinate along one axis.
float snapToCellCentre (float coordinate)
{
    return roundToCell (coordinate * 0.2f - 0.5f) * ConnectionRouter::cellSize + 0.5f * ConnectionRouter::cellSize;
}

// Moves a coordinate to the nearest cell centre, kept within [low, high].
float snapWithin (float coordinate, float low, float high)
{
    const auto snapped = snapToCellCentre (coordinate);
    return snapped < low ? low : juce::jmin (snapped, high);
}

float cellCentre (float cells) { return cells * ConnectionRouter::cellSize + 0.5f * ConnectionRouter::cellSize; }

int sign (int value) { return (value > 0) - (value < 0); }

int usageOf (const ConnectionRouter::SlotUsage& slotUsage, juce::Point<float> point)
{
    const auto found = slotUsage.find (point);
    return found != slotUsage.end() ? found->second : 0;
}

// Button-local candidate points spread over the button's edge: five, at sixths of its width.
juce::Point<float> leastUsedSourceCandidate (const ConnectionRouter::SlotRequest& request,
                                             const ConnectionRouter::SlotUsage& slotUsage)
{
    const auto step = request.buttonArea.getWidth() / 6.0f;
    const auto y = request.leaveTop ? 0.0f : request.buttonArea.getHeight();

    juce::Point<float> best;
    auto bestCount = std::numeric_limits<int>::max();
    for (int i = 0; i < 5; ++i)
    {
        const juce::Point<float> candidate {
            static_cast<float> (static_cast<int> (static_cast<float> (i) * step + step)), y
        };
        const auto count = usageOf (slotUsage, candidate);
        if (count < bestCount)
        {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

// The turn penalty of going on from `current` to `next` after arriving from `parent`: a right angle costs
// 3, a 45 or 135 degree turn 1, going straight (or turning back diagonally) nothing.
float turnPenalty (juce::Point<int> parent, juce::Point<int> current, juce::Point<int> next)
{
    const juce::Point<int> before { sign (current.x - parent.x), sign (current.y - parent.y) };
    const juce::Point<int> after { sign (next.x - current.x), sign (next.y - current.y) };
    if (before == after)
        return 0.0f;

    const auto dot = before.x * after.x + before.y * after.y;
    if (dot == 0)
        return 3.0f;
    return std::abs (dot) == 1 ? 1.0f : 0.0f;
}

int manhattan (juce::Point<int> a, juce::Point<int> b) { return std::abs (a.x - b.x) + std::abs (a.y - b.y); }

struct Neighbour
{
    int dx, dy;
    float length;
};

constexpr Neighbour neighbours[] = { { -1, -1, 1.414f }, { 0, -1, 1.0f },   { 1, -1, 1.414f }, { -1, 0, 1.0f },
                                     { 1, 0, 1.0f },     { -1, 1, 1.414f }, { 0, 1, 1.0f },    { 1, 1, 1.414f } };
} // namespace

bool ConnectionRouter::PointEqual::operator() (juce::Point<float> a, juce::Point<float> b) const noexcept
{
    // Relative to the larger magnitude, so that negative coordinates compare as positive ones do.
    const auto close = [] (float u, float v)
    {
        const auto difference = std::abs (u - v);
        return difference <= std::numeric_limits<float>::min()
               || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (u), std::abs (v));
    };
    return close (a.x, b.x) && close (a.y, b.y);
}

size_t ConnectionRouter::PointHash::operator() (juce::Point<float> p) const noexcept
{
    // +0 and -0 are the same point.
    const auto hashOf = [] (float v) { return v == 0.0f ? size_t { 0 } : std::hash<float> {}(v); };
    return hashOf (p.x) ^ (hashOf (p.y) << 1);
}

ConnectionRouter::SlotAssignment ConnectionRouter::chooseSlots (const SlotRequest& request, SlotUsage& slotUsage)
{
    SlotAssignment result;
    result.sourceSide = request.leaveTop ? top : bottom;

    const auto candidate = leastUsedSourceCandidate (request, slotUsage);
    ++slotUsage[candidate];

    if (!request.targetArea.has_value())
        return result;

    const auto source = candidate + request.buttonArea.getPosition();
    const auto& area = *request.targetArea;

    auto bestScore = std::numeric_limits<float>::max();
    const std::vector<juce::Point<float>>* sides[] = {
        &request.targetSlots.top, &request.targetSlots.right, &request.targetSlots.bottom, &request.targetSlots.left
    };
    for (int side = top; side <= left; ++side)
    {
        for (const auto& slot : *sides[side])
        {
            auto snapped = slot;
            if (side == top || side == bottom)
                snapped.x = snapWithin (slot.x, area.getX(), area.getRight());
            else
                snapped.y = snapWithin (slot.y, area.getY(), area.getBottom());

            const auto score =
                source.getDistanceFrom (snapped) + usedSlotPenalty * (float) usageOf (slotUsage, snapped);
            if (score < bestScore)
            {
                bestScore = score;
                result.targetPoint = snapped;
                result.targetSide = side;
            }
        }
    }

    const auto& button = request.buttonArea;
    result.sourcePoint = { snapWithin (source.x, button.getX(), button.getX() + button.getWidth()), source.y };

    ++slotUsage[result.sourcePoint];
    ++slotUsage[result.targetPoint];
    return result;
}

juce::Point<float> ConnectionRouter::exitPoint (juce::Point<float> p, int side)
{
    switch (side)
    {
        case top:
            return { p.x, cellCentre (roundToCell (0.2f * p.y - 2.0f)) };
        case right:
            return { cellCentre (roundToCell (0.2f * p.x + 2.0f)), p.y };
        case bottom:
            return { p.x, cellCentre (roundToCell (0.2f * p.y + 2.0f)) };
        case left:
            return { cellCentre (roundToCell (0.2f * p.x - 2.0f)), p.y };
        default:
            return {};
    }
}

juce::Point<float> ConnectionRouter::entryPoint (juce::Point<float> p, int side)
{
    switch (side)
    {
        case top:
            return { p.x, cellCentre (roundToCell (0.2f * p.y - 1.0f)) };
        case right:
            return { cellCentre (roundToCell (0.2f * p.x + 1.0f)), p.y };
        case bottom:
            return { p.x, cellCentre (roundToCell (0.2f * p.y + 1.0f)) };
        case left:
            return { cellCentre (roundToCell (0.2f * p.x - 1.0f)), p.y };
        default:
            return {};
    }
}

void ConnectionRouter::computeCellCosts (CellCosts& cellCosts,
                                         const std::vector<juce::Rectangle<float>>& noGoZones,
                                         const std::vector<juce::Rectangle<float>>& avoidanceZones,
                                         int width,
                                         int height)
{
    cellCosts.clear();
    // At least 100 per zone; more when the zones are large, so that filling the map never rehashes.
    size_t coveredCells = 0;
    for (const auto* zones : { &noGoZones, &avoidanceZones })
        for (const auto& zone : *zones)
            coveredCells += static_cast<size_t> (juce::jmax (0.0f, zone.getWidth() * zone.getHeight()) / 25.0f) + 4;
    cellCosts.reserve (juce::jmax (100 * (noGoZones.size() + avoidanceZones.size()), coveredCells));

    const auto columns = static_cast<int> (std::ceil (0.2f * static_cast<float> (width)));
    const auto rows = static_cast<int> (std::ceil (0.2f * static_cast<float> (height)));
    if (columns <= 0 || rows <= 0)
        return;

    // Visits only the cells a zone overlaps (a zone touching a cell's edge does not), within the grid.
    const auto forEachCellOf = [columns, rows] (const juce::Rectangle<float>& zone, auto&& visit)
    {
        if (!(zone.getWidth() > 0.0f && zone.getHeight() > 0.0f))
            return;

        const auto firstColumn = juce::jmax (0, static_cast<int> (std::floor (zone.getX() / cellSize)));
        const auto lastColumn = juce::jmin (columns - 1, static_cast<int> (std::ceil (zone.getRight() / cellSize)) - 1);
        const auto firstRow = juce::jmax (0, static_cast<int> (std::floor (zone.getY() / cellSize)));
        const auto lastRow = juce::jmin (rows - 1, static_cast<int> (std::ceil (zone.getBottom() / cellSize)) - 1);

        for (auto row = firstRow; row <= lastRow; ++row)
            for (auto column = firstColumn; column <= lastColumn; ++column)
                visit (std::pair { column, row });
    };

    // A cell touching both kinds is a no-go cell: the views are never crossed, controls only avoided.
    for (const auto& zone : noGoZones)
        forEachCellOf (zone, [&cellCosts] (std::pair<int, int> cell) { cellCosts[cell] = noGoCost; });

    for (const auto& zone : avoidanceZones)
        forEachCellOf (zone, [&cellCosts] (std::pair<int, int> cell) { cellCosts.try_emplace (cell, avoidanceCost); });
}

juce::Point<int> ConnectionRouter::cellOf (juce::Point<float> point) noexcept
{
    return { static_cast<int> (std::floor (0.2f * point.x)), static_cast<int> (std::floor (0.2f * point.y)) };
}

float ConnectionRouter::costOf (const CellCosts& cellCosts, juce::Point<int> cell) noexcept
{
    const auto found = cellCosts.find ({ cell.x, cell.y });
    return found != cellCosts.end() ? found->second : freeCellCost;
}

// ---- Search space ---------------------------------------------------------------------------------------------------

ConnectionRouter::SearchSpace::SearchSpace (const CellCosts& cellCosts)
    : sparseCosts (cellCosts)
{
    for (const auto& [cell, cost] : cellCosts)
    {
        columns = juce::jmax (columns, cell.first + 1);
        rows = juce::jmax (rows, cell.second + 1);
    }

    costs.assign (static_cast<size_t> (columns) * static_cast<size_t> (rows), freeCellCost);
    for (const auto& [cell, cost] : cellCosts)
        if (cell.first >= 0 && cell.second >= 0)
            costs[static_cast<size_t> (cell.second) * static_cast<size_t> (columns)
                  + static_cast<size_t> (cell.first)] = cost;

    windowWidth = columns + 2 * margin;
    windowHeight = rows + 2 * margin;
    const auto windowSize = static_cast<size_t> (windowWidth) * static_cast<size_t> (windowHeight);
    nodes.resize (windowSize);
    seenIn.assign (windowSize, 0);
    closedIn.assign (windowSize, 0);
}

void ConnectionRouter::SearchSpace::beginSearch()
{
    ++search;
    outsideNodes.clear();
    outsideClosed.clear();
}

// ---- Search ---------------------------------------------------------------------------------------------------------

std::optional<std::vector<juce::Point<float>>>
ConnectionRouter::findRoute (juce::Point<float> sourceExit, juce::Point<float> targetEntry, const CellCosts& cellCosts)
{
    SearchSpace space (cellCosts);
    return findRoute (sourceExit, targetEntry, space);
}

std::optional<std::vector<juce::Point<float>>>
ConnectionRouter::findRoute (juce::Point<float> sourceExit, juce::Point<float> targetEntry, SearchSpace& space)
{
    const auto start = cellOf (sourceExit);
    const auto goal = cellOf (targetEntry);
    if (space.costOf (start) >= noGoCost || space.costOf (goal) >= noGoCost)
        return std::nullopt;

    space.beginSearch();

    // A min-heap on f alone, kept in the search space so its storage is reused from search to search.
    using Entry = SearchSpace::OpenEntry;
    const auto laterFirst = [] (const Entry& a, const Entry& b) { return a.first > b.first; };
    auto& open = space.open;
    open.clear();
    const auto push = [&open, &laterFirst] (Entry entry)
    {
        open.push_back (entry);
        std::push_heap (open.begin(), open.end(), laterFirst);
    };

    bool isNew = false;
    auto& startNode = space.node (start, isNew);
    startNode.cell = start;
    startNode.costFromStart = 0.0f;
    startNode.estimateToGoal = static_cast<float> (manhattan (start, goal));
    push ({ startNode.estimateToGoal, start });

    bool reached = false;
    for (int pops = 0; !open.empty() && pops < maxSearchPops; ++pops)
    {
        std::pop_heap (open.begin(), open.end(), laterFirst);
        const auto current = open.back().second;
        open.pop_back();

        if (!space.close (current))
            continue;

        if (current == goal)
        {
            reached = true;
            break;
        }

        // Copied: making a neighbour's node may move the nodes kept outside the window.
        const auto currentNode = space.nodeAt (current);
        for (const auto& step : neighbours)
        {
            const juce::Point<int> next { current.x + step.dx, current.y + step.dy };
            const auto cost = space.costOf (next);
            if (cost >= noGoCost || space.isClosed (next))
                continue;

            auto tentative = currentNode.costFromStart + step.length * cost;
            if (currentNode.hasParent)
                tentative += turnPenalty (currentNode.parent, current, next);

            auto& node = space.node (next, isNew);
            if (isNew)
            {
                node.cell = next;
                node.estimateToGoal = static_cast<float> (manhattan (next, goal));
            }

            if (tentative < node.costFromStart)
            {
                node.costFromStart = tentative;
                node.parent = current;
                node.hasParent = true;
                push ({ tentative + node.estimateToGoal, next });
            }
        }
    }

    if (!reached)
        return std::nullopt;

    std::vector<juce::Point<float>> points;
    for (const auto* node = &space.nodeAt (goal);; node = &space.nodeAt (node->parent))
    {
        points.push_back ({ cellCentre ((float) node->cell.x), cellCentre ((float) node->cell.y) });
        if (!node->hasParent)
            break;
    }
    std::reverse (points.begin(), points.end());
    return thinRoute (points);
}

std::vector<juce::Point<float>> ConnectionRouter::thinRoute (const std::vector<juce::Point<float>>& points)
{
    if (points.size() <= 2)
        return points;

    std::vector<juce::Point<float>> kept { points.front() };
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        const auto in = points[i] - points[i - 1];
        const auto out = points[i + 1] - points[i];
        const auto inLength = in.getDistanceFromOrigin();
        const auto outLength = out.getDistanceFromOrigin();
        if (inLength > 0.001f && outLength > 0.001f && in.getDotProduct (out) / (inLength * outLength) < 0.999f)
            kept.push_back (points[i]);
    }
    kept.push_back (points.back());
    return kept;
}

juce::Path ConnectionRouter::routeConnection (juce::Point<float> sourcePoint,
                                              juce::Point<float> sourceExit,
                                              juce::Point<float> targetEntry,
                                              juce::Point<float> targetPoint,
                                              const CellCosts& cellCosts)
{
    SearchSpace space (cellCosts);
    return routeConnection (sourcePoint, sourceExit, targetEntry, targetPoint, space);
}

juce::Path ConnectionRouter::routeConnection (juce::Point<float> sourcePoint,
                                              juce::Point<float> sourceExit,
                                              juce::Point<float> targetEntry,
                                              juce::Point<float> targetPoint,
                                              SearchSpace& space)
{
    juce::Path path;
    path.startNewSubPath (sourcePoint);
    path.lineTo (sourceExit);

    if (const auto route = findRoute (sourceExit, targetEntry, space))
        for (const auto& point : *route)
            path.lineTo (point);

    path.lineTo (targetEntry);
    path.lineTo (targetPoint);
    return path;
}

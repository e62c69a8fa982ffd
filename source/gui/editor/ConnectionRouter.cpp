/*
 * Routes connection lines around the editor's controls on a grid of cells. chooseSlots picks a
 * source point on a button edge and a target point on the sides of a target area, counting how
 * often each point is used so later lines spread out. exitPoint and entryPoint step two cells and
 * one cell off those edges. computeCellCosts or SearchSpace::setZones turns no-go and avoidance
 * rectangles into cell costs. findRoute runs an A* search over eight neighbours with turn
 * penalties and a Manhattan estimate, thinRoute keeps only the corners, and routeConnection joins
 * everything into one path.
 */
#include "gui/editor/ConnectionRouter.h"

#include <algorithm>
#include <bit>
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
    // Shifts by half a cell before rounding, so the result is a cell centre: 13 gives round(2.1) =
    // 2, then 2 × 5 + 2.5 = 12.5.
    return roundToCell (coordinate * 0.2f - 0.5f) * ConnectionRouter::cellSize + 0.5f * ConnectionRouter::cellSize;
}

// Moves a coordinate to the nearest cell centre, kept within [low, high].
float snapWithin (float coordinate, float low, float high)
{
    const auto snapped = snapToCellCentre (coordinate);
    // Clamping happens after snapping, so a clamped result may not be a cell centre: with low =
    // 11, the coordinate 9 snaps to 7.5 and comes back as 11.
    return snapped < low ? low : juce::jmin (snapped, high);
}

float cellCentre (float cells) { return cells * ConnectionRouter::cellSize + 0.5f * ConnectionRouter::cellSize; }

int usageOf (const ConnectionRouter::SlotUsage& slotUsage, juce::Point<float> point)
{
    // Uses find rather than operator[], so asking about an unseen point adds no entry and answers
    // 0.
    const auto found = slotUsage.find (point);
    return found != slotUsage.end() ? found->second : 0;
}

// Button-local candidate points spread over the button's edge: five, at sixths of its width.
juce::Point<float> leastUsedSourceCandidate (const ConnectionRouter::SlotRequest& request,
                                             const ConnectionRouter::SlotUsage& slotUsage)
{
    // Candidates lie at the integer part of (i + 1) × width / 6: a 60-wide button offers 10, 20,
    // 30, 40 and 50 along its top or bottom edge.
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
        // Strict less-than keeps the leftmost candidate among those used equally often.
        if (count < bestCount)
        {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

int manhattan (juce::Point<int> a, juce::Point<int> b) { return std::abs (a.x - b.x) + std::abs (a.y - b.y); }

struct Neighbour
{
    int dx, dy;
    float length;
};

// arrivedBy stores an entry's index, and the turn-penalty table is indexed the same way, so the
// order must stay as it is.
constexpr Neighbour neighbours[] = { { -1, -1, 1.414f }, { 0, -1, 1.0f },   { 1, -1, 1.414f }, { -1, 0, 1.0f },
                                     { 1, 0, 1.0f },     { -1, 1, 1.414f }, { 0, 1, 1.0f },    { 1, 1, 1.414f } };

// The grid over the overlay: ceil(w / 5) columns and ceil(h / 5) rows.
struct GridSize
{
    GridSize (int width, int height)
        : columns (static_cast<int> (std::ceil (0.2f * static_cast<float> (width))))
        , rows (static_cast<int> (std::ceil (0.2f * static_cast<float> (height))))
    {
    }

    bool isEmpty() const noexcept { return columns <= 0 || rows <= 0; }

    int columns, rows;
};

// Visits the cells of the grid a zone overlaps (a zone touching a cell's edge does not), row by row.
template <typename Visit>
void forEachCellOf (const juce::Rectangle<float>& zone, GridSize grid, Visit&& visit)
{
    // The negated test makes zero, negative and NaN sizes all visit nothing.
    if (!(zone.getWidth() > 0.0f && zone.getHeight() > 0.0f))
        return;

    const auto cellSize = ConnectionRouter::cellSize;
    // A zone from x 12 to x 23 covers columns floor(2.4) = 2 to ceil(4.6) − 1 = 4; one ending
    // exactly at 20 stops at column 3. The ranges are clamped to the grid, so a zone wholly
    // outside it visits nothing.
    const auto firstColumn = juce::jmax (0, static_cast<int> (std::floor (zone.getX() / cellSize)));
    const auto lastColumn =
        juce::jmin (grid.columns - 1, static_cast<int> (std::ceil (zone.getRight() / cellSize)) - 1);
    const auto firstRow = juce::jmax (0, static_cast<int> (std::floor (zone.getY() / cellSize)));
    const auto lastRow = juce::jmin (grid.rows - 1, static_cast<int> (std::ceil (zone.getBottom() / cellSize)) - 1);

    for (auto row = firstRow; row <= lastRow; ++row)
        for (auto column = firstColumn; column <= lastColumn; ++column)
            visit (column, row);
}

// One past the last neighbour index. It marks a cell that no step reached (the start) and selects
// the all-zero penalty row.
constexpr uint8_t noParent = 8;

// The turn penalty of each step after each arriving step (noParent: none): a right angle costs 3, a 45 or
// 135 degree turn 1, going straight (or turning back diagonally) nothing.
struct TurnPenalties
{
    constexpr TurnPenalties()
    {
        for (int before = 0; before < 8; ++before)
            for (int after = 0; after < 8; ++after)
            {
                // Up then up-right has dot 1 and costs 1. Up then right has dot 0 and costs 3, as
                // do up-right then down-right. Up then down has dot −1 and costs 1. Up-right then
                // down-left has dot −2 and costs 0.
                const auto dot =
                    neighbours[before].dx * neighbours[after].dx + neighbours[before].dy * neighbours[after].dy;
                const auto straight = before == after;
                penalty[before][after] = straight ? 0.0f : dot == 0 ? 3.0f : (dot == 1 || dot == -1) ? 1.0f : 0.0f;
            }
    }

    // The loops never write row noParent, so it stays zero from the brace initialiser.
    float penalty[noParent + 1][8] {};
};

constexpr TurnPenalties turnPenalties;
} // namespace

bool ConnectionRouter::PointEqual::operator() (juce::Point<float> a, juce::Point<float> b) const noexcept
{
    // Relative to the larger magnitude, so that negative coordinates compare as positive ones do.
    const auto close = [] (float u, float v)
    {
        const auto difference = std::abs (u - v);
        // The absolute test catches values at or near zero, where the relative bound shrinks to
        // nothing.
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
    // The button-local candidate is counted at once, so a second call for the same button moves on
    // to the next least used candidate.
    ++slotUsage[candidate];

    // Without a target area, only the source side and this count are produced; the points keep
    // their initial values.
    if (!request.targetArea.has_value())
        return result;

    // Converts to the overlay's coordinates by adding the button's position.
    const auto source = candidate + request.buttonArea.getPosition();
    const auto& area = *request.targetArea;

    auto bestScore = std::numeric_limits<float>::max();
    // Walked in the order top, right, bottom, left, and indexed by the same side constants the
    // loop uses.
    const std::vector<juce::Point<float>>* sides[] = {
        &request.targetSlots.top, &request.targetSlots.right, &request.targetSlots.bottom, &request.targetSlots.left
    };
    for (int side = top; side <= left; ++side)
    {
        for (const auto& slot : *sides[side])
        {
            auto snapped = slot;
            // A top or bottom slot slides along x to a cell centre inside the area's width and
            // keeps its y. A left or right slot slides along y instead.
            if (side == top || side == bottom)
                snapped.x = snapWithin (slot.x, area.getX(), area.getRight());
            else
                snapped.y = snapWithin (slot.y, area.getY(), area.getBottom());

            // Straight-line distance plus a penalty for each earlier use of the same point, so
            // lines spread over free slots unless the detour costs more than the penalty. Strict
            // less-than keeps the first slot on a tie.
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
    // The source point is the snapped absolute x inside the button's span, with the edge's y
    // unchanged.
    result.sourcePoint = { snapWithin (source.x, button.getX(), button.getX() + button.getWidth()), source.y };

    // Both chosen points are counted in the shared map, so later requests see them as used. If
    // every target list is empty, targetPoint keeps its initial value and that value is counted.
    ++slotUsage[result.sourcePoint];
    ++slotUsage[result.targetPoint];
    return result;
}

// Goes two cells straight out from the side p lies on, rounded to a cell centre along the normal
// and unchanged along the edge. Leaving the top at y 40 gives round(8 − 2) = 6, so y 32.5; leaving
// the bottom gives y 52.5. Any other side value yields (0, 0).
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

// Goes one cell out instead of two: entering from the top at y 40 gives round(7) = 7, so y 37.5.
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

    const GridSize grid (width, height);
    // With an empty grid the map stays empty, and every cell reads as free.
    if (grid.isEmpty())
        return;

    // A cell touching both kinds is a no-go cell: the views are never crossed, controls only avoided.
    for (const auto& zone : noGoZones)
        forEachCellOf (zone, grid, [&cellCosts] (int column, int row) { cellCosts[{ column, row }] = noGoCost; });

    for (const auto& zone : avoidanceZones)
        forEachCellOf (zone,
                       grid,
                       [&cellCosts] (int column, int row) {
                           // try_emplace leaves an existing entry alone, so a no-go cell stays
                           // no-go.
                           cellCosts.try_emplace ({ column, row }, avoidanceCost);
                       });
}

juce::Point<int> ConnectionRouter::cellOf (juce::Point<float> point) noexcept
{
    // Uses floor rather than truncation, so points just left of or above the origin land in cell
    // −1: x −0.1 gives column −1.
    return { static_cast<int> (std::floor (0.2f * point.x)), static_cast<int> (std::floor (0.2f * point.y)) };
}

float ConnectionRouter::costOf (const CellCosts& cellCosts, juce::Point<int> cell) noexcept
{
    const auto found = cellCosts.find ({ cell.x, cell.y });
    return found != cellCosts.end() ? found->second : freeCellCost;
}

// ---- Search space ---------------------------------------------------------------------------------------------------

ConnectionRouter::SearchSpace::SearchSpace (const CellCosts& cellCosts)
{
    // The window spans from column 0 to the largest column in the map and from row 0 to the
    // largest row, plus the margin on every side. An empty map leaves only the margin.
    int columns = 0, rows = 0;
    for (const auto& [cell, cost] : cellCosts)
    {
        columns = juce::jmax (columns, cell.first + 1);
        rows = juce::jmax (rows, cell.second + 1);
    }

    resizeWindow (columns, rows);
    for (const auto& [cell, cost] : cellCosts)
    {
        // Cells outside the window keep their cost in outsideCosts, which costOf reads.
        if (const auto index = windowIndex ({ cell.first, cell.second }); index >= 0)
            costs[static_cast<size_t> (index)] = cost;
        else
            outsideCosts.emplace (cell, cost);
    }
}

void ConnectionRouter::SearchSpace::setZones (const std::vector<juce::Rectangle<float>>& noGoZones,
                                              const std::vector<juce::Rectangle<float>>& avoidanceZones,
                                              int width,
                                              int height)
{
    const GridSize grid (width, height);
    // Sizes the window to the grid and resets every cost to free, so nothing from earlier zones
    // survives.
    resizeWindow (juce::jmax (0, grid.columns), juce::jmax (0, grid.rows));
    // From here on, cells outside the grid read as free, unlike after the constructor.
    outsideCosts.clear();
    if (grid.isEmpty())
        return;

    const auto indexOf = [this] (int column, int row)
    { return static_cast<size_t> ((row + margin) * windowWidth + column + margin); };

    for (const auto& zone : noGoZones)
        forEachCellOf (zone, grid, [this, &indexOf] (int column, int row) { costs[indexOf (column, row)] = noGoCost; });

    // An avoidance zone leaves a no-go cell as it is.
    for (const auto& zone : avoidanceZones)
        forEachCellOf (zone,
                       grid,
                       [this, &indexOf] (int column, int row)
                       {
                           auto& cost = costs[indexOf (column, row)];
                           // Taking the maximum makes the result independent of the order in which
                           // zones are applied.
                           cost = juce::jmax (cost, avoidanceCost);
                       });
}

void ConnectionRouter::SearchSpace::resizeWindow (int columns, int rows)
{
    windowWidth = columns + 2 * margin;
    windowHeight = rows + 2 * margin;
    const auto windowSize = static_cast<size_t> (windowWidth) * static_cast<size_t> (windowHeight);

    // Costs are rebuilt outright. states and arrivedBy are only resized, so old entries keep their
    // values, which belong to other cells once the width changes.
    costs.assign (windowSize, freeCellCost);
    // Cells keep their stamps: every stamp left from earlier searches is older than the next search's.
    states.resize (windowSize, CellState { 0.0f, 0 });
    // A stale arrivedBy does no harm: a cell's entry is written whenever its cost improves, and
    // the start's entry is set explicitly.
    arrivedBy.resize (windowSize, noParent);
}

float ConnectionRouter::SearchSpace::costOf (juce::Point<int> cell) const noexcept
{
    if (const auto index = windowIndex (cell); index >= 0)
        return costs[static_cast<size_t> (index)];
    return ConnectionRouter::costOf (outsideCosts, cell);
}

juce::Point<int> ConnectionRouter::SearchSpace::cellAt (int32_t reference) const noexcept
{
    // Negative references count outside cells from −1: −1 is the first and −2 the second.
    if (reference < 0)
        return outsideCells[static_cast<size_t> (-1 - reference)].cell;
    // Non-negative references are row-major window indices: with windowWidth 10, reference 23 is
    // window column 3, row 2, each minus the margin.
    return { reference % windowWidth - margin, reference / windowWidth - margin };
}

int32_t ConnectionRouter::SearchSpace::referenceOf (juce::Point<int> cell)
{
    if (const auto index = windowIndex (cell); index >= 0)
        return index;

    // An outside cell gets a slot the first time it is seen in a search and keeps it until
    // beginSearch. Adding one can move outsideCells, so references from stateOf or arrivedByOf to
    // outside cells must not be held across this call.
    const auto [found, inserted] = outsideSlots.try_emplace (cell, static_cast<int32_t> (outsideCells.size()));
    if (inserted)
        outsideCells.push_back ({ cell, CellState { 0.0f, 0 }, noParent });
    return -1 - found->second;
}

ConnectionRouter::SearchSpace::CellState& ConnectionRouter::SearchSpace::stateOf (int32_t reference) noexcept
{
    return reference < 0 ? outsideCells[static_cast<size_t> (-1 - reference)].state
                         : states[static_cast<size_t> (reference)];
}

uint8_t& ConnectionRouter::SearchSpace::arrivedByOf (int32_t reference) noexcept
{
    return reference < 0 ? outsideCells[static_cast<size_t> (-1 - reference)].arrivedBy
                         : arrivedBy[static_cast<size_t> (reference)];
}

void ConnectionRouter::SearchSpace::beginSearch()
{
    // Each search uses two stamps, open and closed, both larger than any stamp an earlier search
    // left. Just before the counter would run out, every window stamp goes back to 0 and numbering
    // restarts at 2.
    if (openStamp >= std::numeric_limits<uint32_t>::max() - 4)
    {
        for (auto& state : states)
            state.stamp = 0;
        openStamp = 0;
    }
    openStamp += 2;
    open.clear();
    // Outside cells carry their own state, so clearing them forgets the last search's visits
    // there.
    outsideCells.clear();
    outsideSlots.clear();
}

// ---- Open list ------------------------------------------------------------------------------------------------------

namespace
{
// +0 for -0, so that the two compare equal as integers too.
int32_t keyOf (float f) noexcept { return std::bit_cast<int32_t> (f + 0.0f); }
} // namespace

// Moves the entry up from a hole towards the root while its parent comes out later, as the standard heap does.
void ConnectionRouter::OpenList::siftUp (ptrdiff_t hole, int32_t key, int32_t cell) noexcept
{
    // A min-heap on keys. An entry stops below a parent whose key is equal to its own.
    auto* const k = keys.data();
    auto* const c = cells.data();
    auto parent = (hole - 1) / 2;
    while (hole > 0 && k[parent] > key)
    {
        k[hole] = k[parent];
        c[hole] = c[parent];
        hole = parent;
        parent = (hole - 1) / 2;
    }
    k[hole] = key;
    c[hole] = cell;
}

void ConnectionRouter::OpenList::push (Entry entry)
{
    // Keeps at least count + 8 slots. pop reads four grandchild keys up to index 2 × right + 2,
    // which can lie past count, and this slack keeps those reads inside the vector. A full list
    // grows to twice its size plus 64.
    if (keys.size() < 2 * count + 8)
    {
        keys.resize (2 * keys.size() + 64);
        cells.resize (keys.size());
    }
    // The key is the f value's bit pattern read as a signed integer. For f ≥ 0 that integer orders
    // as the float does, so the heap compares integers.
    siftUp (static_cast<ptrdiff_t> (count++), keyOf (entry.f), entry.cell);
}

ConnectionRouter::OpenList::Entry ConnectionRouter::OpenList::pop() noexcept
{
    auto* const k = keys.data();
    auto* const c = cells.data();
    // Requires a non-empty list.
    const Entry top { std::bit_cast<float> (k[0]), c[0] };
    const auto length = static_cast<ptrdiff_t> (--count);
    if (length == 0)
        return top;

    // The last entry leaves its place; the hole left by the top goes down to a leaf along the earlier child of
    // each pair (the right one on a tie), then the last entry rises from there. The four grandchildren's keys
    // are read before the choice between their parents is made, which keeps the loads off the chain of choices.
    const auto lastKey = k[length], lastCell = c[length];
    const auto limit = (length - 1) / 2;
    ptrdiff_t hole = 0, child = 0;
    if (child < limit)
    {
        ptrdiff_t right = 2;
        auto leftKey = k[1], rightKey = k[2];
        for (;;)
        {
            // g0 and g1 are the children of the left child; g2 and g3 are the children of the
            // right child.
            const auto* const grandchildren = k + 2 * right - 1;
            const auto g0 = grandchildren[0], g1 = grandchildren[1], g2 = grandchildren[2], g3 = grandchildren[3];
            const auto takeLeft = rightKey > leftKey;
            child = right - static_cast<ptrdiff_t> (takeLeft);
            k[hole] = k[child];
            c[hole] = c[child];
            hole = child;
            if (child >= limit)
                break;
            right = 2 * (child + 1);
            leftKey = takeLeft ? g0 : g2;
            rightKey = takeLeft ? g1 : g3;
        }
    }
    // With an even length, the last parent, at (length − 2) / 2, has only a left child, and the
    // loop stops short of it, so the hole moves down into that child. For length 4 with the hole
    // at 1, k[3] rises to index 1 and the hole moves to 3.
    if ((length & 1) == 0 && child == (length - 2) / 2)
    {
        child = 2 * (child + 1);
        k[hole] = k[child - 1];
        c[hole] = c[child - 1];
        hole = child - 1;
    }
    siftUp (hole, lastKey, lastCell);
    return top;
}

// ---- Search ---------------------------------------------------------------------------------------------------------

std::optional<std::vector<juce::Point<float>>>
ConnectionRouter::findRoute (juce::Point<float> sourceExit, juce::Point<float> targetEntry, const CellCosts& cellCosts)
{
    // Builds a fresh search space from the map. The SearchSpace overload lets a caller reuse one
    // space, set up by setZones, across many routes.
    SearchSpace space (cellCosts);
    return findRoute (sourceExit, targetEntry, space);
}

std::optional<std::vector<juce::Point<float>>>
ConnectionRouter::findRoute (juce::Point<float> sourceExit, juce::Point<float> targetEntry, SearchSpace& space)
{
    const auto start = cellOf (sourceExit);
    const auto goal = cellOf (targetEntry);
    // A blocked start or goal fails at once, before any search state changes.
    if (space.costOf (start) >= noGoCost || space.costOf (goal) >= noGoCost)
        return std::nullopt;

    space.beginSearch();
    const auto openStamp = space.openStamp;
    const auto closedStamp = openStamp + 1;

    auto& open = space.open;
    const auto push = [&open] (float f, int32_t cell) { open.push ({ f, cell }); };

    const auto startReference = space.referenceOf (start);
    // arrivedBy may still hold a step from an earlier search, so the start is set to noParent
    // explicitly; the walk back stops there.
    space.stateOf (startReference) = { 0.0f, openStamp };
    space.arrivedByOf (startReference) = noParent;
    push (static_cast<float> (manhattan (start, goal)), startReference);

    // Raw pointers into the window vectors. Nothing in the loop resizes them, since referenceOf
    // only adds outside cells.
    auto* const costs = space.costs.data();
    auto* const states = space.states.data();
    auto* const arrivedBy = space.arrivedBy.data();
    const auto windowWidth = space.windowWidth, windowHeight = space.windowHeight;
    int offsets[8];
    // The index offset of each neighbour in the window: with windowWidth 100, the up-left step is
    // −101.
    for (int step = 0; step < 8; ++step)
        offsets[step] = neighbours[step].dy * windowWidth + neighbours[step].dx;
    const auto goalX = goal.x + SearchSpace::margin, goalY = goal.y + SearchSpace::margin;

    bool reached = false;
    // Stops after maxSearchPops entries even if the goal has not been reached; that case reports
    // no route.
    for (int pops = 0; !open.empty() && pops < maxSearchPops; ++pops)
    {
        const auto reference = open.pop().cell;

        auto& currentState = space.stateOf (reference);
        // The list can hold several entries for one cell, pushed each time its cost improved. Once
        // the cell is closed, the remaining entries are skipped.
        if (currentState.stamp == closedStamp)
            continue;
        currentState.stamp = closedStamp;

        const auto current = space.cellAt (reference);
        // The goal is tested when it is taken from the list, not when it is pushed.
        if (current == goal)
        {
            reached = true;
            break;
        }

        // Copied before the loop because the slow path may add outside cells, which can move the
        // state this reference points to.
        const auto costFromStart = currentState.costFromStart;
        const auto* penalties = turnPenalties.penalty[space.arrivedByOf (reference)];
        const auto x = current.x + SearchSpace::margin, y = current.y + SearchSpace::margin;

        // Every neighbour of a cell within the window's edge lies in the window: the cheap path, through
        // raw pointers (the stores below could otherwise alias the vectors and force reloads).
        if (reference >= 0 && x > 0 && y > 0 && x < windowWidth - 1 && y < windowHeight - 1)
        {
            for (int step = 0; step < 8; ++step)
            {
                const auto next = reference + offsets[step];
                const auto cost = costs[next];
                if (cost >= noGoCost)
                    continue;

                auto& state = states[next];
                if (state.stamp == closedStamp)
                    continue;

                // The penalty row of the start is all zero: adding nothing leaves the cost as it was.
                auto tentative = costFromStart + neighbours[step].length * cost;
                // A step costs its length times the cost of the cell entered, plus the turn
                // penalty: entering a cell of cost 2 diagonally after an orthogonal step adds
                // 1.414 × 2 + 1 = 3.828.
                tentative += penalties[step];
                // A stamp from an earlier search means the cell is untouched in this one. Its cost
                // resets to 1e20, so any real tentative cost wins.
                if (state.stamp != openStamp)
                    state = { 1.0e20f, openStamp };

                if (tentative < state.costFromStart)
                {
                    state.costFromStart = tentative;
                    arrivedBy[next] = static_cast<uint8_t> (step);
                    // Both sides are in window coordinates, so the margin cancels and this equals
                    // the Manhattan distance in grid cells.
                    const auto estimate =
                        std::abs (x + neighbours[step].dx - goalX) + std::abs (y + neighbours[step].dy - goalY);
                    push (tentative + static_cast<float> (estimate), next);
                }
            }
            continue;
        }

        // Cells on the window's border ring and outside cells take the general path through costOf
        // and referenceOf.
        for (uint8_t step = 0; step < 8; ++step)
        {
            const juce::Point<int> next { current.x + neighbours[step].dx, current.y + neighbours[step].dy };
            const auto cost = space.costOf (next);
            if (cost >= noGoCost)
                continue;

            // Resolved after the cost check, so a no-go neighbour outside the window never gets a
            // slot.
            const auto resolved = space.referenceOf (next);
            auto& state = space.stateOf (resolved);
            if (state.stamp == closedStamp)
                continue;

            auto tentative = costFromStart + neighbours[step].length * cost;
            tentative += penalties[step];
            if (state.stamp != openStamp)
                state = { 1.0e20f, openStamp };

            if (tentative < state.costFromStart)
            {
                state.costFromStart = tentative;
                space.arrivedByOf (resolved) = step;
                push (tentative + static_cast<float> (manhattan (next, goal)), resolved);
            }
        }
    }

    if (!reached)
        return std::nullopt;

    std::vector<juce::Point<float>> points;
    for (auto cell = goal;;)
    {
        points.push_back ({ cellCentre ((float) cell.x), cellCentre ((float) cell.y) });
        // The goal and every cell on the walk already have references, so this call adds none. The
        // start was closed first and never updated afterwards, so its noParent ends the walk.
        const auto step = space.arrivedByOf (space.referenceOf (cell));
        if (step == noParent)
            break;
        cell -= { neighbours[step].dx, neighbours[step].dy };
    }
    std::reverse (points.begin(), points.end());
    return thinRoute (points);
}

// Keeps the endpoints and every point where the direction changes. A point is dropped when the
// cosine of its turn is 0.999 or more, or when a segment on either side is shorter than 0.001.
// From (2.5, 2.5), (7.5, 2.5), (12.5, 2.5), (12.5, 7.5) it keeps the first point, the corner at
// (12.5, 2.5) and the last point.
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

// Builds a fresh search space for a single path; the SearchSpace overload reuses an existing one.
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

    // Without a route, the path runs straight from the exit to the entry. With one, it passes
    // through the centres of the exit and entry cells on the way.
    if (const auto route = findRoute (sourceExit, targetEntry, space))
        for (const auto& point : *route)
            path.lineTo (point);

    path.lineTo (targetEntry);
    path.lineTo (targetPoint);
    return path;
}

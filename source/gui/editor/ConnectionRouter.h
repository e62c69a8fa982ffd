#pragma once

#include "gui/controls/ConnectionSlotSet.h"

#include <JuceHeader.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The geometry of the modulation connection lines: where a line leaves its source button and enters its
// control, and the way it takes between them on a fixed grid of 5 px cells, around the controls and
// never through the OpenGL views. Pure: everything it needs comes in as arguments, in the coordinates of
// the overlay that draws the lines (which covers the whole editor content).
//
// Cell (c, r) covers x from 5c to 5c + 5 and y from 5r to 5r + 5; its centre is (5c + 2.5, 5r + 2.5).
class ConnectionRouter
{
public:
    static constexpr float cellSize = 5.0f;
    // A cell costing this much or more is never entered.
    static constexpr float noGoCost = 1.0e9f;
    static constexpr float avoidanceCost = 10.0f;
    static constexpr float freeCellCost = 1.0f;
    // A target slot already taken in this rebuild counts as this many pixels farther away.
    static constexpr float usedSlotPenalty = 50.0f;
    static constexpr int maxSearchPops = 25000;

    // Sides of a button or control a line leaves or enters by.
    enum Side
    {
        top = 0,
        right = 1,
        bottom = 2,
        left = 3
    };

    // Float points are equal within JUCE's approximate comparison on both axes.
    struct PointEqual
    {
        bool operator() (juce::Point<float> a, juce::Point<float> b) const noexcept;
    };

    struct PointHash
    {
        size_t operator() (juce::Point<float> p) const noexcept;
    };

    struct PointHashInt
    {
        size_t operator() (juce::Point<int> p) const noexcept { return static_cast<size_t> (p.x ^ (p.y << 1)); }
    };

    struct PointEqualInt
    {
        bool operator() (juce::Point<int> a, juce::Point<int> b) const noexcept { return a == b; }
    };

    struct PairHash
    {
        size_t operator() (const std::pair<int, int>& cell) const noexcept
        {
            return PointHashInt {}({ cell.first, cell.second });
        }
    };

    // How often each slot point was taken in the current rebuild, so later lines spread over other slots.
    using SlotUsage = std::unordered_map<juce::Point<float>, int, PointHash, PointEqual>;
    // Cost of each cell that touches a zone; a cell without an entry costs freeCellCost.
    using CellCosts = std::unordered_map<std::pair<int, int>, float, PairHash>;

    struct SlotAssignment
    {
        juce::Point<float> sourcePoint;
        juce::Point<float> targetPoint;
        int sourceSide = top;
        int targetSide = top;
    };

    // One node of a search.
    struct GridNode
    {
        juce::Point<int> cell;
        float costFromStart = 1.0e20f;
        float estimateToGoal = 0.0f;
        juce::Point<int> parent { -1, 0 };
        // Kept apart from `parent`: the search may leave the overlay, so (-1, r) is a real cell.
        bool hasParent = false;
    };

    // What the slot choice needs to know of one connection, in overlay coordinates.
    struct SlotRequest
    {
        juce::Rectangle<float> buttonArea;
        // The line leaves the button's top (towards the main panels above it), else its bottom.
        bool leaveTop = true;
        // Null when the control shows its slots on no component: both points are then (0, 0).
        std::optional<juce::Rectangle<float>> targetArea;
        ConnectionSlotSet targetSlots;
    };

    // Picks the least used source slot on the button's edge and the nearest, least used target slot,
    // both snapped to cell centres along their edge, and counts both as used.
    static SlotAssignment chooseSlots (const SlotRequest& request, SlotUsage& slotUsage);

    // The grid point two cells out from the source point and one cell out from the target point.
    static juce::Point<float> exitPoint (juce::Point<float> sourcePoint, int side);
    static juce::Point<float> entryPoint (juce::Point<float> targetPoint, int side);

    // No-go cells first, then avoidance cells, over the overlay's grid of width x height pixels.
    static void computeCellCosts (CellCosts& cellCosts,
                                  const std::vector<juce::Rectangle<float>>& noGoZones,
                                  const std::vector<juce::Rectangle<float>>& avoidanceZones,
                                  int width,
                                  int height);

    // The cell costs laid out densely over the grid, and the nodes of one search at a time, reused from
    // search to search so that routing many connections allocates once. The search may leave the grid; the
    // cells of a margin around it are kept densely too, those farther out in maps.
    class SearchSpace
    {
    public:
        explicit SearchSpace (const CellCosts& cellCosts);

        float costOf (juce::Point<int> cell) const noexcept
        {
            if (cell.x >= 0 && cell.y >= 0 && cell.x < columns && cell.y < rows)
                return costs[static_cast<size_t> (cell.y * columns + cell.x)];
            return ConnectionRouter::costOf (sparseCosts, cell);
        }

        void beginSearch();

        using OpenEntry = std::pair<float, juce::Point<int>>;
        std::vector<OpenEntry> open;

        GridNode& node (juce::Point<int> cell, bool& isNew)
        {
            const auto index = windowIndex (cell);
            if (index < 0)
            {
                auto [found, inserted] = outsideNodes.try_emplace (cell);
                isNew = inserted;
                return found->second;
            }

            const auto i = static_cast<size_t> (index);
            isNew = seenIn[i] != search;
            if (isNew)
            {
                seenIn[i] = search;
                nodes[i] = GridNode {};
            }
            return nodes[i];
        }

        const GridNode& nodeAt (juce::Point<int> cell) const
        {
            const auto index = windowIndex (cell);
            return index < 0 ? outsideNodes.at (cell) : nodes[static_cast<size_t> (index)];
        }

        bool isClosed (juce::Point<int> cell) const
        {
            const auto index = windowIndex (cell);
            return index < 0 ? outsideClosed.count (cell) != 0 : closedIn[static_cast<size_t> (index)] == search;
        }

        // False when the cell was closed already.
        bool close (juce::Point<int> cell)
        {
            const auto index = windowIndex (cell);
            if (index < 0)
                return outsideClosed.insert (cell).second;

            auto& mark = closedIn[static_cast<size_t> (index)];
            if (mark == search)
                return false;
            mark = search;
            return true;
        }

    private:
        static constexpr int margin = 24;

        int windowIndex (juce::Point<int> cell) const noexcept
        {
            const auto x = cell.x + margin, y = cell.y + margin;
            if (x < 0 || y < 0 || x >= windowWidth || y >= windowHeight)
                return -1;
            return y * windowWidth + x;
        }

        const CellCosts& sparseCosts;
        int columns = 0, rows = 0;
        std::vector<float> costs;
        int windowWidth = 0, windowHeight = 0;
        std::vector<GridNode> nodes;
        std::vector<uint32_t> seenIn, closedIn;
        uint32_t search = 0;
        std::unordered_map<juce::Point<int>, GridNode, PointHashInt, PointEqualInt> outsideNodes;
        std::unordered_set<juce::Point<int>, PointHashInt, PointEqualInt> outsideClosed;
    };

    // The cell centres of the cheapest way from the exit cell to the entry cell, straight runs thinned
    // to their ends; nothing when either end lies in a no-go cell or no way was found within the budget.
    static std::optional<std::vector<juce::Point<float>>>
    findRoute (juce::Point<float> sourceExit, juce::Point<float> targetEntry, SearchSpace& space);
    static std::optional<std::vector<juce::Point<float>>>
    findRoute (juce::Point<float> sourceExit, juce::Point<float> targetEntry, const CellCosts& cellCosts);

    // Keeps the first and last point and every inner point where the direction changes.
    static std::vector<juce::Point<float>> thinRoute (const std::vector<juce::Point<float>>& points);

    // The whole line: source point, exit, the route (when there is one), entry, target point.
    static juce::Path routeConnection (juce::Point<float> sourcePoint,
                                       juce::Point<float> sourceExit,
                                       juce::Point<float> targetEntry,
                                       juce::Point<float> targetPoint,
                                       SearchSpace& space);
    static juce::Path routeConnection (juce::Point<float> sourcePoint,
                                       juce::Point<float> sourceExit,
                                       juce::Point<float> targetEntry,
                                       juce::Point<float> targetPoint,
                                       const CellCosts& cellCosts);

    static juce::Point<int> cellOf (juce::Point<float> point) noexcept;
    static float costOf (const CellCosts& cellCosts, juce::Point<int> cell) noexcept;
};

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

    // The open list of a search: a binary min-heap on f alone, whose entries of equal f leave in exactly the
    // order the standard library's heap (push_heap / pop_heap with a greater-than on f) gives them, since
    // that order decides between equally cheap ways. Written out for speed: the choice between two children
    // is as good as random, so it is made without a branch, and the keys lie apart from the cells, as
    // integers (f is never negative, and non-negative floats order as their bit patterns do).
    class OpenList
    {
    public:
        // f (not negative), and the cell as a search space window index (>= 0) or an outside cell (-1 - slot).
        struct Entry
        {
            float f;
            int32_t cell;
        };

        bool empty() const noexcept { return count == 0; }
        size_t size() const noexcept { return count; }
        void clear() noexcept { count = 0; }
        void push (Entry entry);
        Entry pop() noexcept;

    private:
        void siftUp (ptrdiff_t hole, int32_t key, int32_t cell) noexcept;

        // The heap's entries first; the rest is room, kept at least as long again so that popping may read
        // the next level of keys before it knows which pair it goes down to.
        std::vector<int32_t> keys, cells;
        size_t count = 0;
    };

    // The cell costs laid out densely over the grid and a margin around it, and the state of one search at a
    // time, reused from search to search so that routing many connections allocates nothing per search.
    // The search may leave the grid: cells beyond the margin are kept in maps, which a search seldom needs.
    class SearchSpace
    {
    public:
        SearchSpace() = default;
        // Costs from a sparse map, as computeCellCosts gives them.
        explicit SearchSpace (const CellCosts& cellCosts);

        // The costs computeCellCosts gives for these zones, written straight into the dense grid: no-go
        // cells first, then avoidance cells, over a grid of width x height pixels. Keeps its storage.
        void setZones (const std::vector<juce::Rectangle<float>>& noGoZones,
                       const std::vector<juce::Rectangle<float>>& avoidanceZones,
                       int width,
                       int height);

        float costOf (juce::Point<int> cell) const noexcept;

    private:
        friend class ConnectionRouter;

        // A searched cell: its cost from the start, and whether this search has reached or closed it.
        struct CellState
        {
            float costFromStart;
            uint32_t stamp;
        };

        // A cell beyond the window.
        struct OutsideCell
        {
            juce::Point<int> cell;
            CellState state;
            uint8_t arrivedBy;
        };

        static constexpr int margin = 24;

        void resizeWindow (int columns, int rows);
        int windowIndex (juce::Point<int> cell) const noexcept
        {
            const auto x = cell.x + margin, y = cell.y + margin;
            if (x < 0 || y < 0 || x >= windowWidth || y >= windowHeight)
                return -1;
            return y * windowWidth + x;
        }
        juce::Point<int> cellAt (int32_t reference) const noexcept;
        // The window index of a cell, or a new or existing outside cell's reference.
        int32_t referenceOf (juce::Point<int> cell);
        CellState& stateOf (int32_t reference) noexcept;
        uint8_t& arrivedByOf (int32_t reference) noexcept;
        void beginSearch();

        std::vector<float> costs;
        int windowWidth = 0, windowHeight = 0;
        // Costs of a sparse map's cells beyond the window.
        CellCosts outsideCosts;

        std::vector<CellState> states;
        // The neighbour step that last improved a cell, noParent for the start.
        std::vector<uint8_t> arrivedBy;
        // A cell reached in this search has openStamp, a closed one openStamp + 1; older stamps are stale.
        uint32_t openStamp = 0;
        OpenList open;
        std::vector<OutsideCell> outsideCells;
        std::unordered_map<juce::Point<int>, int32_t, PointHashInt, PointEqualInt> outsideSlots;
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

#pragma once

#include <functional>

// Decides on each 33 ms tick whether an animated view asks for a new frame: only while the time
// since the previous tick plus the average cost of a request stays under the frame budget.
class FramePacer
{
public:
    using Clock = std::function<double()>; // milliseconds

    explicit FramePacer (int refreshRate, Clock clockToUse = {});

    // 1000 / (min(rate, 22) - 2) ms. Rates under 3 would divide by zero or go negative; they are
    // treated as 3, the slowest rate the formula can pace.
    static double budgetForRefreshRate (int refreshRate) noexcept;

    double getBudgetMs() const noexcept { return budgetMs; }
    double getAverageRequestCostMs() const noexcept { return averageCostMs; }

    // Runs `requestFrame` when the budget allows; returns whether it did.
    bool tick (const std::function<void()>& requestFrame);

private:
    Clock clock;
    double budgetMs;
    double averageCostMs = 0.0;
    double previousTickMs = 0.0;
};

/*
 * Lets a view's timer ask for a frame only while the time between ticks plus the smoothed cost of
 * asking still fits the refresh budget.
 */
#include "gui/visualisers/FramePacer.h"

#include <JuceHeader.h>

#include <algorithm>

FramePacer::FramePacer (int refreshRate, Clock clockToUse)
    : clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
    , budgetMs (budgetForRefreshRate (refreshRate))
{
}

double FramePacer::budgetForRefreshRate (int refreshRate) noexcept
{
    // Rates clamp to 3..22: rate 22 or more gives 1000 / 20 = 50 ms, rate 3 or less gives 1000 ms.
    const int rate = std::clamp (refreshRate, 3, 22);
    return 1000.0 / (double) (rate - 2);
}

bool FramePacer::tick (const std::function<void()>& requestFrame)
{
    const double now = clock();
    const bool request = (now - previousTickMs) + averageCostMs < budgetMs;

    if (request)
    {
        requestFrame();
        // The cost is measured only when a request runs, smoothed over about fifty of them: one 5
        // ms request starting from 0 gives 0.1 ms.
        averageCostMs = 0.98 * averageCostMs + 0.02 * (clock() - now);
    }

    previousTickMs = now;
    return request;
}

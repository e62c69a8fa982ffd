#include "gui/visualisers/FrameLimiter.h"

#include <algorithm>

namespace
{
double median (std::vector<double> values)
{
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
} // namespace

void FrameLimiter::frameDrawn (double startMs, double finishedMs, double othersDrawingMs)
{
    if (pacing == Pacing::learning && hasPreviousFrame)
    {
        intervals.push_back (startMs - previousStartMs);
        waits.push_back (std::max (0.0, startMs - previousFinishedMs - std::max (0.0, othersDrawingMs)));
        if ((int) intervals.size() >= framesToLearnFrom)
            decide();
    }

    hasPreviousFrame = true;
    previousStartMs = startMs;
    previousFinishedMs = finishedMs;
}

void FrameLimiter::decide()
{
    // Medians: a frame that a busy machine held up, or whose interval took in an animated view's
    // unfinished drawing (flushed by its swap), says nothing.
    const auto interval = median (intervals);
    const auto wait = median (waits);
    pacing = interval > 0.0 && wait >= pacedWaitShare * interval ? Pacing::byDriver : Pacing::limited;
    intervals.clear();
    waits.clear();
}

void FrameLimiter::reset()
{
    pacing = Pacing::learning;
    hasPreviousFrame = false;
    intervals.clear();
    waits.clear();
}

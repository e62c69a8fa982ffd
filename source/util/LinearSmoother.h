#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace smoothing
{
// Equal within the smallest normal value or within one epsilon relative to the larger magnitude.
// JUCE 7's approximatelyEqual compares against the larger signed value, which fails for negatives,
// and its SmoothedValue restarts a ramp for any target that is not exactly equal.
template <typename T>
bool approximatelyEqual (T a, T b) noexcept
{
    if (!(std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const T difference = std::abs (a - b);
    return difference <= std::numeric_limits<T>::min()
           || difference <= std::numeric_limits<T>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// Linear ramp towards a target over a fixed number of steps. Equal targets (within a relative
// epsilon) leave a ramp in progress alone.
template <typename T>
class LinearSmoother
{
public:
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (T value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTargetValue (T value) noexcept
    {
        if (approximatelyEqual (value, target))
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (value);
            return;
        }

        target = value;
        countdown = stepsToTarget;
        step = (target - current) / static_cast<T> (countdown);
    }

    T getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        current = countdown > 0 ? current + step : target;
        return current;
    }

    T getCurrentValue() const noexcept { return current; }
    T getTargetValue() const noexcept { return target; }
    bool isSmoothing() const noexcept { return countdown > 0; }

private:
    T current {};
    T target {};
    int countdown = 0;
    T step {};
    int stepsToTarget = 0;
};
} // namespace smoothing

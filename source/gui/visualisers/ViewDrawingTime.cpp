/*
 * Keeps a single process-wide total in a function-local static atomic. Each Scope reads the
 * high-resolution millisecond counter when it is made and adds the elapsed time when it is
 * destroyed.
 */
#include "gui/visualisers/ViewDrawingTime.h"

#include <JuceHeader.h>

#include <atomic>

namespace
{
std::atomic<double>& drawingTotalMs()
{
    static std::atomic<double> total { 0.0 };
    return total;
}

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

double ViewDrawingTime::totalMs() noexcept { return drawingTotalMs().load (std::memory_order_relaxed); }

ViewDrawingTime::Scope::Scope() noexcept
    : startMs (nowMs())
{
}

ViewDrawingTime::Scope::~Scope() { drawingTotalMs().fetch_add (nowMs() - startMs, std::memory_order_relaxed); }

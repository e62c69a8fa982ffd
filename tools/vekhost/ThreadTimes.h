#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <utility>

// Processor time of every thread of this process, read from /proc, to tell which thread a cost is in.
namespace vekhost
{
// Thread id -> (name, user + system time in clock ticks).
using ThreadTimes = std::map<int, std::pair<juce::String, long>>;

ThreadTimes threadTimes();

struct ThreadLoad
{
    juce::String perThread; // one "id name: N % of a core" line per thread
    double totalPercent = 0.0;
};

// The share of one core each thread took between the two readings, `elapsedSeconds` apart.
ThreadLoad threadLoad (const ThreadTimes& before, const ThreadTimes& after, double elapsedSeconds);
} // namespace vekhost

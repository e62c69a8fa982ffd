#pragma once

#include <benchmark/benchmark.h>

// Adds "core_percent": the share of one core that rendering one second of audio takes,
// given that each iteration renders `samplesPerIteration` samples at `sampleRate`.
inline void reportCorePercent (benchmark::State& state, int samplesPerIteration, double sampleRate)
{
    // A rate counter divides by the elapsed time; inverting it gives elapsed time per unit.
    state.counters["core_percent"] = benchmark::Counter (
        double (samplesPerIteration) / (100.0 * sampleRate),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

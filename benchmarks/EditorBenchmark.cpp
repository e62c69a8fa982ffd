#include "gui/editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>

// The editor's two budgets: opening it (building the window and its content and showing it) takes at
// most 300 ms, and a shown editor left alone costs at most 5 % of one core. Software rendering.
namespace
{
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

void BM_EditorOpening (benchmark::State& state)
{
    VEKAudioProcessor processor;
    for (auto _ : state)
    {
        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The first paint is part of opening.
        benchmark::DoNotOptimize (editor->createComponentSnapshot (editor->getLocalBounds()));

        state.PauseTiming();
        editor.reset();
        pump (1);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorOpening)->Unit (benchmark::kMillisecond)->Iterations (10);

// The process's processor time over one second of idle message loop, as a share of one core.
double idleCorePercent()
{
    const auto cpuStart = std::clock();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    pump (1000);
    const auto cpuSeconds = double (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return 100.0 * cpuSeconds * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - wallStart);
}

// What a shown editor left alone adds to the idle process (the processor's own threads are not the
// editor's cost).
void BM_EditorIdle (benchmark::State& state)
{
    VEKAudioProcessor processor;
    pump (300);
    double withoutEditor = 0.0, withEditor = 0.0;

    for (auto _ : state)
    {
        withoutEditor += idleCorePercent();

        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (300);
        withEditor += idleCorePercent();
        editor.reset();
        pump (50);
    }

    const auto rounds = double (state.iterations());
    state.counters["process_idle_core_percent"] = withoutEditor / rounds;
    state.counters["core_percent"] = (withEditor - withoutEditor) / rounds;
}
BENCHMARK (BM_EditorIdle)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace

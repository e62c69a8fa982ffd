#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

// What the editor costs the player with the modulation section open, and the three editor figures
// taken the way a host sees them: through the built VST3 bundle, by the host harness in a process of
// its own. Budgets (software OpenGL): open collapsed in at most 300 ms (median of 10), the expanded
// layout at most 150 ms after the click, and the expanded editor at rest at most 40 % of one core for
// the whole process; two instances in one process with both expanded editors at rest, at most 80 %.
namespace
{
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

std::unique_ptr<juce::AudioProcessorEditor> showEditor (VEKAudioProcessor& processor)
{
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    return editor;
}

PluginEditorContent& contentOf (juce::AudioProcessorEditor& editor)
{
    return *static_cast<VEKAudioProcessorEditor&> (editor).getContent();
}

// From the collapse button's click to the expanded layout painted.
void BM_EditorExpanding (benchmark::State& state)
{
    VEKAudioProcessor processor;
    for (auto _ : state)
    {
        state.PauseTiming();
        processor.sharedData.modulationSectionExpanded = false;
        auto editor = showEditor (processor);
        pump (300);
        const auto collapsedHeight = editor->getHeight();
        state.ResumeTiming();

        contentOf (*editor).modulationSelectorRow.collapseButton->triggerClick();
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (editor->getHeight() == collapsedHeight && juce::Time::getMillisecondCounter() < deadline)
            pump (0);
        if (editor->getHeight() == collapsedHeight)
        {
            state.SkipWithError ("the editor did not expand");
            return;
        }
        benchmark::DoNotOptimize (editor->createComponentSnapshot (editor->getLocalBounds()));

        state.PauseTiming();
        editor.reset();
        pump (50);
        state.ResumeTiming();
    }
    processor.sharedData.modulationSectionExpanded = false;
}
BENCHMARK (BM_EditorExpanding)->Unit (benchmark::kMillisecond)->Iterations (10);

// The whole process's processor time over a stretch of message loop, as a share of one core.
double processCorePercent (int milliseconds)
{
    const auto cpuStart = std::clock();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    pump (milliseconds);
    const auto cpuSeconds = double (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return 100.0 * cpuSeconds * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - wallStart);
}

// The expanded editor left alone: the terrain pad renders continuously. "core_percent" is the whole
// process (render threads included), "editor_core_percent" what the shown editor adds to it.
void BM_EditorExpandedIdle (benchmark::State& state)
{
    VEKAudioProcessor processor;
    processor.sharedData.modulationSectionExpanded = true;
    pump (300);
    double withoutEditor = 0.0, withEditor = 0.0;

    for (auto _ : state)
    {
        withoutEditor += processCorePercent (1000);
        auto editor = showEditor (processor);
        pump (1000); // the contexts are made and the pad has learnt how its swaps are paced
        withEditor += processCorePercent (2000);
        editor.reset();
        pump (50);
    }

    const auto rounds = double (state.iterations());
    state.counters["core_percent"] = withEditor / rounds;
    state.counters["editor_core_percent"] = (withEditor - withoutEditor) / rounds;
    processor.sharedData.modulationSectionExpanded = false;
}
BENCHMARK (BM_EditorExpandedIdle)->Unit (benchmark::kMillisecond)->Iterations (3);

// "name: value" lines of the harness's report.
std::map<juce::String, double> reportedFigures (const juce::String& output)
{
    std::map<juce::String, double> figures;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.containsChar (':'))
            figures[line.upToFirstOccurrenceOf (":", false, false).trim()] =
                line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    return figures;
}

// The built VST3 bundle opened by the host harness as a DAW opens it: ten opens, then the expanded
// editors of the argument's number of instances, side by side in one process, at rest. Needs a display
// of at least 1670 x 960 for one instance, 3350 x 960 for two.
void BM_EditorCostThroughVST3 (benchmark::State& state)
{
    std::map<juce::String, double> figures;
    for (auto _ : state)
    {
        juce::ChildProcess harness;
        const juce::StringArray command { VEK_HOST_EXECUTABLE,
                                          "editor-cost",
                                          VEK_VST3_BUNDLE,
                                          "--opens",
                                          "10",
                                          "--seconds",
                                          "5",
                                          "--instances",
                                          juce::String (state.range (0)) };
        if (!harness.start (command, juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError ("the host harness did not start");
            return;
        }
        const auto output = harness.readAllProcessOutput();
        if (harness.getExitCode() != 0)
        {
            state.SkipWithError (("the harness failed: " + output.getLastCharacters (200)).toRawUTF8());
            return;
        }
        figures = reportedFigures (output);
    }

    state.counters["open_median_ms"] = figures["open median ms"];
    state.counters["first_picture_median_ms"] = figures["first picture median ms"];
    state.counters["expand_ms"] = figures["expand ms"];
    state.counters["collapsed_idle_core_percent"] = figures["collapsed idle"];
    state.counters["expanded_idle_core_percent"] = figures["expanded idle"];
}
BENCHMARK (BM_EditorCostThroughVST3)
    ->ArgName ("instances")
    ->Arg (1)
    ->Arg (2)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
} // namespace

#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/ModulationSelectorRow.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

// Routing every connection of a state with 64 connections, as the connection overlay's first paint in
// Full mode does it on the message thread: collecting, slot choice, zones and cell costs, one search per
// connection. Budget: 20 ms.
namespace
{
constexpr int connectionCount = 64;

// The parameters of the controls that show lines in the expanded editor.
juce::StringArray shownTargets (PluginEditorContent& content)
{
    juce::StringArray targets;
    auto modules = content.guiModules;
    modules.insert (
        modules.end(), content.modulationSourceRow.modules.begin(), content.modulationSourceRow.modules.end());
    for (auto* module : modules)
        for (auto* control : module->getAllParameterControls())
            if (auto* visualizable = dynamic_cast<IModulationVisualizable*> (control))
                if (auto* slots = visualizable->getComponentForSlots(); slots != nullptr && slots->isShowing())
                    targets.addIfNotAlreadyThere (control->getParameterID());
    return targets;
}

// Connects the sources in turn to as many shown controls as it takes, until the system holds 64 connections.
void connectSources (VEKAudioProcessor& processor, PluginEditorContent& content)
{
    auto& context = processor.getEditorContext();
    const auto& sources = context.getModulationUIManager().getAvailableSources();
    const auto targets = shownTargets (content);

    auto& system = context.getModulationSystem();
    for (const auto& [id, info] : system.getSourceInfos())
        system.clearAllConnectionsFromSource (id); // the default sound's own
    int made = 0;
    for (int t = 0; t < targets.size() && made < connectionCount && !sources.empty(); ++t)
    {
        // One source per target, taken in turn: every line ends on its own control.
        const auto& source = sources[static_cast<size_t> (t) % sources.size()];
        system.setConnectionAmountAllVoicesInternal (targets[t], source, 0.5f);
        if (!juce::approximatelyEqual (system.getConnectionAmount (targets[t], source, 0), 0.0f))
            ++made;
    }
}

void BM_ConnectionOverlayRoutesAllConnections (benchmark::State& state)
{
    VEKAudioProcessor processor;
    processor.sharedData.modulationSectionExpanded = true;
    VEKAudioProcessorEditor editor (processor, processor.getEditorContext());
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& content = *editor.getContent();
    connectSources (processor, content);

    size_t routed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A fresh overlay has no path cache: every connection is routed.
        ModulationConnectionOverlay overlay (
            &processor.getEditorContext().getSharedData(), &content.modulationSelectorRow, &content);
        content.addChildComponent (overlay);
        overlay.setBounds (content.getLocalBounds());
        overlay.switchOn (ModulationConnectionOverlay::AllSources);
        state.ResumeTiming();

        overlay.rebuildConnectionList();

        state.PauseTiming();
        routed = overlay.getConnections().size();
        content.removeChildComponent (&overlay);
        state.ResumeTiming();
    }
    state.counters["connections"] = static_cast<double> (routed);
}
BENCHMARK (BM_ConnectionOverlayRoutesAllConnections)->Unit (benchmark::kMillisecond)->Iterations (20);
} // namespace

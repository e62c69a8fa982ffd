#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/presetbrowser/PresetsExplorer.h"
#include "parameters/VEKParameters.h"
#include "presets/PresetManager.h"
#include "services/VEKSingleton.h"
#include "support/NullProcessor.h"

#include <benchmark/benchmark.h>

// Scanning a library of 1,000 presets and showing it in the preset explorer: the preset manager's
// scan, the explorer's construction with its caches and initial sort, and one full paint of the
// table. The budget is 200 ms per iteration.
namespace
{
constexpr int presetCount = 1000;

// A parameter state with a preset manager over it, as the processor holds them.
struct Library
{
    Library()
        : state (host, nullptr, "PARAMETERS", VEKParameters::createParameterLayout())
    {
        manager = std::make_unique<PresetManager> (state);
    }

    vektest::NullProcessor host;
    // Declared before the state so that, as in the processor, the state goes first.
    std::unique_ptr<PresetManager> manager;
    juce::AudioProcessorValueTreeState state;
};

void writeLibrary (PresetManager& manager)
{
    const auto bank = PresetManager::defaultDirectoryList().getChildFile ("Bench");
    bank.createDirectory();
    const auto first = bank.getChildFile ("Preset 0." + PresetManager::extension);
    manager.savePreset ("Preset 0", first, false);
    auto xml = juce::XmlDocument::parse (first);

    const juce::StringArray genres { "Bass", "Lead", "Pad", "Keys", "FX" };
    const juce::StringArray authors { "Ann", "Bob", "Cid", "Dee" };
    for (int i = 0; i < presetCount; ++i)
    {
        const auto name = "Preset " + juce::String (i);
        xml->setAttribute ("presetName", name);
        xml->setAttribute ("Genre", genres[i % genres.size()]);
        xml->setAttribute ("Author", authors[i % authors.size()]);
        xml->writeTo (bank.getChildFile (name + "." + PresetManager::extension));
    }
}

void BM_ScanAndShowPresetLibrary (benchmark::State& state)
{
    PresetManager::defaultDirectoryList().deleteRecursively();
    Library rig;
    writeLibrary (*rig.manager);

    auto* services = VEKSingleton::get();
    services->defaultLookAndFeel = new DefaultLookAndFeel();
    services->presetExplorerLookAndFeel = new PresetExplorerLookAndFeel();

    for (auto _ : state)
    {
        rig.manager->presetsData.deleteAllChildElements();
        rig.manager->columnHeaders.deleteAllChildElements();
        rig.manager->createPresetList();

        PresetsExplorer explorer (*rig.manager, [] {});
        explorer.setSize (1200, 800);
        explorer.sortOrderChanged (2, true);
        auto image = explorer.createComponentSnapshot (explorer.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 40));

        if (explorer.getNumRows() != presetCount)
            state.SkipWithError ("the library did not list every preset");
    }

    services->cleanupLookAndFeels();
    PresetManager::defaultDirectoryList().deleteRecursively();
}

// The two halves apart: the manager's scan alone, and the explorer over an already scanned list.
void BM_ScanPresetLibraryOnly (benchmark::State& state)
{
    PresetManager::defaultDirectoryList().deleteRecursively();
    Library rig;
    writeLibrary (*rig.manager);
    for (auto _ : state)
    {
        rig.manager->presetsData.deleteAllChildElements();
        rig.manager->columnHeaders.deleteAllChildElements();
        rig.manager->createPresetList();
    }
    PresetManager::defaultDirectoryList().deleteRecursively();
}

void BM_ShowPresetLibraryOnly (benchmark::State& state)
{
    PresetManager::defaultDirectoryList().deleteRecursively();
    Library rig;
    writeLibrary (*rig.manager);
    rig.manager->createPresetList();
    auto* services = VEKSingleton::get();
    services->defaultLookAndFeel = new DefaultLookAndFeel();
    services->presetExplorerLookAndFeel = new PresetExplorerLookAndFeel();
    for (auto _ : state)
    {
        PresetsExplorer explorer (*rig.manager, [] {});
        explorer.setSize (1200, 800);
        explorer.sortOrderChanged (2, true);
        auto image = explorer.createComponentSnapshot (explorer.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 40));
    }
    services->cleanupLookAndFeels();
    PresetManager::defaultDirectoryList().deleteRecursively();
}
} // namespace

BENCHMARK (BM_ScanPresetLibraryOnly)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_ShowPresetLibraryOnly)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_ScanAndShowPresetLibrary)->Unit (benchmark::kMillisecond)->Iterations (5);

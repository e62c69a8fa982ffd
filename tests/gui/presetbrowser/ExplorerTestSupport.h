#pragma once

#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/presetbrowser/PresetsExplorer.h"
#include "presets/PresetTestRig.h"
#include "services/VEKSingleton.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace explorertest
{
struct PresetEntry
{
    juce::String bank, name, author, genre;
    bool isProtected = false;
    juce::String description {};
};

// Writes a real preset file (so that it loads) into a bank folder and stamps its metadata.
inline juce::File writePreset (PresetManager& manager, const PresetEntry& entry)
{
    const auto file = PresetManager::defaultDirectoryList()
                          .getChildFile (entry.bank)
                          .getChildFile (entry.name + "." + PresetManager::extension);
    file.getParentDirectory().createDirectory();
    manager.savePreset (entry.name, file, false);

    auto xml = juce::XmlDocument::parse (file);
    xml->setAttribute ("presetName", entry.name);
    xml->setAttribute ("Author", entry.author);
    xml->setAttribute ("Genre", entry.genre);
    xml->setAttribute ("Description", entry.description);
    xml->setAttribute ("Protected", entry.isProtected ? "1" : "0");
    xml->writeTo (file);
    return file;
}

// A library of presets in the Presets folder of the test's home, scanned by a preset manager, with the
// shared look-and-feels the explorer draws with. The explorer is made by the test and destroyed
// before the look-and-feels go.
class ExplorerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presettest::clearPresetsFolder();
        auto* services = VEKSingleton::get();
        services->defaultLookAndFeel = new DefaultLookAndFeel();
        services->presetExplorerLookAndFeel = new PresetExplorerLookAndFeel();
        services->config.godMode = false;
    }

    void TearDown() override
    {
        explorer.reset();
        VEKSingleton::get()->config.godMode = false;
        VEKSingleton::get()->cleanupLookAndFeels();
        presettest::clearPresetsFolder();
    }

    void buildLibrary (const std::vector<PresetEntry>& entries)
    {
        for (const auto& entry : entries)
            files.push_back (writePreset (*rig.manager, entry));
        rig.manager->currentPresetPath = {};
        rig.manager->presetsData.deleteAllChildElements();
        rig.manager->columnHeaders.deleteAllChildElements();
        rig.manager->createPresetList();
    }

    PresetsExplorer& makeExplorer (int width = 1000, int height = 600)
    {
        explorer = std::make_unique<PresetsExplorer> (*rig.manager, [this] { ++selectionCallbacks; });
        explorer->setSize (width, height);
        guitest::handlePostedMessages(); // the initial sort by name arrives asynchronously
        return *explorer;
    }

    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    // Runs the message loop until the condition holds or the limit passes, so a loaded machine only
    // makes a test slower.
    template <typename Condition>
    static bool pumpUntil (Condition condition, int limitMilliseconds = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMilliseconds;
        while (!condition() && juce::Time::getMillisecondCounter() < end)
            pump (5);
        return condition();
    }

    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (const auto& row : explorer->presets)
            names.add (row.name);
        return names;
    }

    int rowNamed (const juce::String& name) const
    {
        for (size_t i = 0; i < explorer->presets.size(); ++i)
            if (explorer->presets[i].name == name)
                return (int) i;
        return -1;
    }

    presettest::PresetRig rig;
    std::vector<juce::File> files;
    std::unique_ptr<PresetsExplorer> explorer;
    int selectionCallbacks = 0;
};
} // namespace explorertest

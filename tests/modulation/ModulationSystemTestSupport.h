#pragma once

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "gui/lookandfeel/ThemeSourceColours.h"
#include "gui/lookandfeel/ThemeTestSupport.h"
#include "modulation/ModulationRegistration.h"
#include "modulation/ModulationSystem.h"
#include "modulation/ModulationTestSupport.h"
#include "modulation/ModulationUIManager.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace facadetest
{
namespace reg = modulation_registration;

// Counts the change messages a broadcaster delivers; deliver() hands over what is pending at once.
class BroadcastCounter final : public juce::ChangeListener
{
public:
    explicit BroadcastCounter (juce::ChangeBroadcaster& source)
        : broadcaster (source)
    {
        broadcaster.addChangeListener (this);
    }

    ~BroadcastCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int deliver()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    int count = 0;

private:
    juce::ChangeBroadcaster& broadcaster;
};

// The parameters the harness registers as targets in every voice, all with a linear 0..1 range except
// LFO1_RATE (0..10).
inline const std::vector<juce::String> targetParameters {
    "LADDER_FREQ", "LADDER_RES", "VPS_SPREAD_", "CONTOUR_AMOUNT", "VCA_AMOUNT", "PIM2_SPEED", "LFO1_RATE",
};

// Position of each source in the editor's list, as a processor might give them.
inline const std::map<juce::String, int> sourceOrder {
    { "MPE", 3 }, { "MLFO1", 0 }, { "MLFO2", 1 }, { "PIM2", 2 }, { "DSLOPE1", 4 },
};

// A processor stand-in: a facade over its own theme service, eight voices registered through the same
// registration steps as the processor's (targets, five stepping modulators per voice, descriptors, UI
// state), and an undo manager.
struct FacadeHarness
{
    explicit FacadeHarness (int numVoices = SharedDataObject::numVoices)
    {
        std::vector<reg::TargetDefinition> targets;
        for (const auto& id : targetParameters)
            targets.push_back ({ id,
                                 id == "LFO1_RATE" ? juce::NormalisableRange<float> (0.0f, 10.0f)
                                                   : juce::NormalisableRange<float> (0.0f, 1.0f) });

        std::vector<reg::VoiceWiring> voices;
        for (int v = 0; v < numVoices; ++v)
        {
            reg::VoiceWiring wiring;
            wiring.voiceIndex = v;
            wiring.createModulator =
                [] (const juce::String&, const juce::String& id, int outputs) -> std::unique_ptr<ModulationSource>
            { return std::make_unique<modtest::SteppingSource> (id, outputs); };
            voices.push_back (std::move (wiring));
        }

        reg::Steps steps;
        steps.registerSource = [this] (const juce::String& baseId, int outputs, reg::BufferGetter getter)
        {
            system->registerSource ({ baseId,
                                      outputs,
                                      true,
                                      baseId,
                                      juce::Colours::grey,
                                      std::move (getter),
                                      {},
                                      {},
                                      sourceOrder.at (baseId),
                                      {} });
        };
        steps.addVoiceContext = [this] (std::unique_ptr<VoiceModulationContext> context)
        { return system->addVoiceContext (std::move (context)); };
        steps.attachUiManager = [this] { shared.uiManager->attach (system.get(), &shared); };
        steps.initialise = [this] { system->initialize (&shared); };
        steps.refreshAvailableSources = [this] { shared.uiManager->refreshAvailableSources(); };
        steps.matrixChangeCallback = [this] (int) { return [this] { ++presetChangeFlags; }; };

        reg::registerModulations (targets, voices, &shared, steps);
    }

    ModulationMatrix& matrix (int voice) const { return *system->getVoiceContext (voice)->getMatrix(); }

    // The voice's applied connections as "source -> target amount offset" lines, in snapshot order.
    std::vector<juce::String> connectionsOf (int voice) const
    {
        std::vector<juce::String> lines;
        const auto& m = matrix (voice);
        for (const auto& c : m.copyConnectionSnapshot())
            lines.push_back (m.getName (c.sourceIndex) + " -> " + m.getName (c.targetIndex) + " "
                             + juce::String (c.amount) + " " + juce::String (c.offset));
        return lines;
    }

    // The same lines with voice 0's identifiers translated to `voice`.
    std::vector<juce::String> voice0ConnectionsAs (int voice) const
    {
        auto lines = connectionsOf (0);
        for (auto& line : lines)
            line = line.replace ("@0", "@" + juce::String (voice));
        return lines;
    }

    int numConnections (int voice) const { return (int) matrix (voice).copyConnectionSnapshot().size(); }

    themetest::TemporaryFolder themesFolder;
    ThemeManager themes { themesFolder.get(), [] { return juce::String(); } };
    SharedDataObject shared;
    ThemeSourceColours colours { themes };
    std::unique_ptr<ModulationSystem> system = std::make_unique<ModulationSystem> (colours);
    juce::UndoManager undoManager;
    int presetChangeFlags = 0;
};

inline juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace facadetest

/*
 * Checks what a freshly constructed VEKAudioProcessor looks like before any audio is prepared: the
 * factory preset it loads and tags, the eight modulation connections restored on every voice, the
 * preset manager's links to locks, modulation and voices, the services shared through
 * VEKSingleton, the MPE zone chosen from the config, the lifetime of the update-check owner, and
 * the answers given to a host. Most tests build their own processors and let them go at the end of
 * the test. The one test that changes the shared config puts the earlier value back afterwards.
 * The helpers below read the loading log and count saved connections.
 */
#include "processor/PluginProcessor.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

namespace
{
// Counts lines that contain the text, not occurrences, so a line holding it twice counts once. The
// log keeps lines from earlier tests, so callers compare counts taken before and after a
// construction rather than absolute values.
int countLines (const juce::File& log, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    int count = 0;
    for (const auto& line : lines)
        count += line.contains (text) ? 1 : 0;
    return count;
}

// The path is resolved on every call, so each read sees lines written since the previous one.
juce::File loadingLog() { return VEKSingleton::getLogsFolder().getChildFile ("LoadingLog.txt"); }

// A tree without a MODULATION_CONNECTIONS child yields an invalid ValueTree, whose child count is
// zero.
int connectionCount (const juce::ValueTree& modulation)
{
    return modulation.getChildWithName ("MODULATION_CONNECTIONS").getNumChildren();
}
} // namespace

TEST (PluginProcessorConstruction, StartsOnTheFactorySoundUpgradedToTheCurrentVersion)
{
    ::testing::internal::CaptureStdout();
    VEKAudioProcessor processor;
    const auto console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE (console.find ("Perlin sample generation disabled. Set GENERATE_PERLIN_SAMPLES=true to enable.\n"),
               std::string::npos);

    // The state tree carries the factory preset's tags as the constructor left them, including the
    // version it was brought to.
    const auto& state = processor.parameters.state;
    EXPECT_EQ (state.getProperty ("presetName").toString(), "IdiomNeutral");
    EXPECT_EQ (state.getProperty ("Version").toString(), "1.2.6.4");
    EXPECT_EQ (state.getProperty ("Bank").toString(), "Factory");
    EXPECT_EQ (state.getProperty ("Author").toString(), "Factory");
    EXPECT_TRUE ((bool) state.getProperty ("Protected"));

    const auto expectedPath = PresetManager::defaultDirectoryFactory().getChildFile ("IdiomNeutral.noodle");
    EXPECT_EQ (processor.presetManager->currentPresetPath, expectedPath.getFullPathName());
    // Loading the preset at construction must not count as a user edit.
    EXPECT_FALSE (processor.presetManager->isModified);

    // A playable polyphonic sound: every voice on, the amplifier closed without a note.
    for (int voice = 0; voice < 8; ++voice)
        EXPECT_EQ (processor.parameters.getRawParameterValue (VOICES_ENABLED + juce::String (voice))->load(), 1.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue (VCA_AMOUNT)->load(), 0.0f);
    EXPECT_GT (processor.parameters.getRawParameterValue (ADSR_AMOUNT)->load(), 0.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue (OSC_TYPE)->load(), 1.0f);

    // Eight connections from MPE and the dual slope, on every voice.
    const auto modulation = processor.modulationSystem->saveModulationState();
    // ASSERT stops the test here, so the loop below never runs over a wrong set of connections.
    // The saved tree names voice 0's sources only, hence the "@0#" prefixes.
    ASSERT_EQ (connectionCount (modulation), 8);
    for (const auto& connection : modulation.getChildWithName ("MODULATION_CONNECTIONS"))
    {
        const auto source = connection.getProperty ("sourceId").toString();
        EXPECT_TRUE (source.startsWith ("MPE@0#") || source.startsWith ("DSLOPE1@0#")) << source;
    }
    for (int voice = 0; voice < 8; ++voice)
    {
        // The snapshot is read under its own snapshotLock, so a concurrent matrix update cannot
        // change it during the size check.
        const juce::ScopedLock lock (processor.modulationSystem->getVoiceContext (voice)->getMatrix()->snapshotLock);
        EXPECT_EQ (processor.modulationSystem->getVoiceContext (voice)->getMatrix()->connectionSnapshot.size(), 8u);
    }

    // The load at construction must leave nothing on the undo stack.
    EXPECT_FALSE (processor.undoManager->canUndo());
    EXPECT_TRUE (processor.threadSafeLogger->isThreadRunning());
    // sharedData holds plain pointers to objects the processor owns, so these must match the
    // owners' get() results.
    EXPECT_EQ (processor.sharedData.logger, processor.threadSafeLogger.get());
    EXPECT_EQ (processor.sharedData.modulationSystem, processor.modulationSystem.get());
    EXPECT_EQ (processor.sharedData.undoManager, processor.undoManager.get());
}

TEST (PluginProcessorConstruction, PresetCallbacksReachModulationAndLocks)
{
    VEKAudioProcessor processor;
    auto& presets = *processor.presetManager;

    // The preset manager's callback hands back the modulation system's saved tree, with the same
    // eight connections.
    EXPECT_EQ (presets.getModulationState().getType().toString(), "MODULATION_SYSTEM");
    EXPECT_EQ (connectionCount (presets.getModulationState()), 8);

    auto* cutoff = dynamic_cast<LockableRangeAudioParameter*> (processor.parameters.getParameter (LADDER_FREQ));
    ASSERT_NE (cutoff, nullptr);
    EXPECT_FALSE (presets.isParameterLocked (LADDER_FREQ));
    // The lock is set on the parameter object itself; isParameterLocked reads it back from there.
    cutoff->setUserLocked (true);
    EXPECT_TRUE (presets.isParameterLocked (LADDER_FREQ));
    // An unknown id and a parameter that is not a LockableRangeAudioParameter both answer false
    // rather than failing.
    EXPECT_FALSE (presets.isParameterLocked ("NOT_A_PARAMETER"));
    EXPECT_FALSE (presets.isParameterLocked (VOICES_ENABLED + "0")) << "a switch of another class has no lock";

    // Restoring an empty connection list empties every voice.
    juce::ValueTree empty ("MODULATION_SYSTEM");
    empty.setProperty ("version", "1.1", nullptr);
    empty.appendChild (juce::ValueTree ("MODULATION_CONNECTIONS"), nullptr);
    presets.restoreModulation (empty);
    EXPECT_EQ (connectionCount (presets.getModulationState()), 0);

    // The preset manager's voice list holds the synthesiser's voices in the same order.
    for (int voice = 0; voice < 8; ++voice)
        EXPECT_EQ (presets.voices[(size_t) voice], processor.synth.getVoice (voice));

    // The preset bar's save holds every voice's quaternion; a cancelled dialog lets go again.
    presets.holdVoiceQuaternions();
    for (auto* voice : presets.voices)
        EXPECT_TRUE (voice->isSnapshotPending());
    presets.releaseVoiceQuaternions();
    for (auto* voice : presets.voices)
        EXPECT_FALSE (voice->isSnapshotPending());
}

TEST (PluginProcessorConstruction, SecondInstanceSharesTheServicesAndStillLoadsTheFactorySound)
{
    VEKAudioProcessor first;
    // The first instance has set up the shared services; a baseline of theme lines is taken after
    // it.
    auto* services = VEKSingleton::get();
    DefaultLookAndFeel* lookAndFeel = services->defaultLookAndFeel;
    ASSERT_NE (lookAndFeel, nullptr);
    ASSERT_NE (services->settingsLookAndFeel, nullptr);
    const auto themeLines = countLines (loadingLog(), "Initializing theme system...");

    // A second instance reuses the same singleton and look-and-feel objects and writes no further
    // theme line, yet still loads the factory preset and its eight connections.
    VEKAudioProcessor second;
    EXPECT_EQ (VEKSingleton::get(), services);
    EXPECT_EQ (services->defaultLookAndFeel, lookAndFeel);
    EXPECT_EQ (countLines (loadingLog(), "Initializing theme system..."), themeLines);
    EXPECT_EQ (second.parameters.state.getProperty ("presetName").toString(), "IdiomNeutral");
    EXPECT_EQ (connectionCount (second.modulationSystem->saveModulationState()), 8);

    // Once the slots are emptied, the next instance builds them again and says so.
    services->cleanupLookAndFeels();
    VEKAudioProcessor third;
    EXPECT_NE (services->defaultLookAndFeel, nullptr);
    EXPECT_NE (services->settingsLookAndFeel, nullptr);
    EXPECT_EQ (countLines (loadingLog(), "Initializing theme system..."), themeLines + 1);
    EXPECT_EQ (countLines (loadingLog(), "Theme system initialized - Current theme: "), themeLines + 1);
}

TEST (PluginProcessorConstruction, MpeModeSettingStartsTheSynthesiserInTrueMpeMode)
{
    // The config lives in the shared singleton and outlasts the test, so its earlier value is
    // saved here and restored at the end.
    auto& config = VEKSingleton::get()->config;
    const auto previous = config.mpeMode.load();

    // The setting is read when the processor is constructed, so each scope builds a new processor
    // after changing it.
    config.mpeMode = true;
    {
        VEKAudioProcessor processor;
        EXPECT_TRUE (processor.synth.isTrueMpeMode());
        EXPECT_TRUE (processor.mpeInstrument.getZoneLayout().getLowerZone().isActive());
        // True MPE mode uses an active lower zone with 15 member channels.
        EXPECT_EQ (processor.mpeInstrument.getZoneLayout().getLowerZone().numMemberChannels, 15);
    }

    config.mpeMode = false;
    {
        VEKAudioProcessor processor;
        EXPECT_FALSE (processor.synth.isTrueMpeMode());
        // With the setting off, the MPE instrument runs in legacy mode instead.
        EXPECT_TRUE (processor.mpeInstrument.isLegacyModeEnabled());
    }

    config.mpeMode = previous;
}

TEST (PluginProcessorConstruction, UpdateCheckOwnerIsReleasedWithTheLastInstance)
{
    {
        VEKAudioProcessor processor;
        // All live instances share one owner, which stays registered as current while any instance
        // exists.
        ASSERT_NE (processor.updateChecks, nullptr);
        EXPECT_EQ (version::UpdateCheckOwner::current(), processor.updateChecks);
        {
            VEKAudioProcessor another;
            EXPECT_EQ (another.updateChecks, processor.updateChecks);
        }
        // Destroying one of two instances leaves the owner in place for the other.
        EXPECT_NE (version::UpdateCheckOwner::current(), nullptr);
    }

    // Nothing of the update check may outlive the instances: the module can be unloaded now.
    EXPECT_EQ (version::UpdateCheckOwner::current(), nullptr);
}

TEST (PluginProcessorConstruction, HostAnswersAndLayouts)
{
    VEKAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "VEK");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.supportsMPE());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    // Stereo and mono outputs are accepted; a 5.1 layout is refused.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

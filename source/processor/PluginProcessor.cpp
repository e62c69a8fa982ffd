/*
 * Builds the synthesiser instance and answers the host's plain queries. The constructor wires its
 * parts in a fixed order: look-and-feels, voices, preset manager callbacks, voice links to the
 * shared data, modulation, logger and tempo clock. It then loads the embedded factory preset,
 * marks its non-default values for the edit controller, and only then builds the editor context
 * from the finished parts. Host program names come from a shared snapshot of the preset list,
 * rebuilt under a HostCallGuard only after the preset manager flags it dirty.
 */
#include "processor/PluginProcessor.h"

#include "gui/editor/PluginEditor.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "gui/lookandfeel/ThemeSourceColours.h"
#include "modulation/DualSlopeModulator.h"
#include "modulation/LFOModulator.h"
#include "modulation/ModulationUIManager.h"
#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"
#include "parameters/VEKParameters.h"
#include "processor/HostCallGuard.h"
#include "processor/ProcessorAudioCommands.h"
#include "services/VEKSingleton.h"
#include "services/version/VersionChecker.h"

#if __has_include(<BinaryData.h>)
#include <BinaryData.h>
#define VEK_HAS_EMBEDDED_RESOURCES 1
#endif

#include <iostream>

namespace
{
// Passed to setMaxNumberOfStoredUnits: the undo history is capped at 500 units but keeps at least
// 30 transactions.
constexpr int undoMaxUnits = 500;
constexpr int undoMinTransactions = 30;
constexpr const char* stateVersion = "1.2.6.4";
// The name forms the preset path the manager reports; the resource name is what BinaryData is
// searched for.
constexpr const char* factoryPresetName = "IdiomNeutral";
constexpr const char* factoryPresetResource = "IdiomNeutral_noodle";
} // namespace

// parameters is given undoManager.get(), which needs undoManager declared before parameters, since
// members are built in declaration order.
VEKAudioProcessor::VEKAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , updateChecks (version::UpdateCheckOwner::acquire())
    , undoManager (std::make_unique<juce::UndoManager>())
    , parameters (*this, undoManager.get(), "PARAMETERS", VEKParameters::createParameterLayout())
    , synth (mpeInstrument)
{
    undoManager->setMaxNumberOfStoredUnits (undoMaxUnits, undoMinTransactions);
    // The shared data holds only a raw pointer; ownership stays with undoManager.
    sharedData.undoManager = undoManager.get();

    createSharedLookAndFeels();

    // The MPE mode is read once, from the shared config; with no singleton the synth keeps its own
    // setting.
    if (auto* services = VEKSingleton::get())
        synth.setTrueMpeMode (services->config.mpeMode.load());

    createVoices();

    // The empty preset name and the state version are written into the tree before the preset
    // manager is created over it.
    parameters.state.setProperty (PresetManager::presetNameProperty, juce::String(), nullptr);
    parameters.state.setProperty ("Version", stateVersion, nullptr);

    setUpPresetManager();
    // Needs both the preset manager, whose voices array it fills, and the voices that createVoices
    // added.
    connectVoicesToSharedData();
    UpdateOverSamplingFactor();
    createModulationSystem();
    startLogger();
    tempoSyncManager = std::make_unique<TempoSyncManager>();
    RegisterModulations();
    // Needs tempoSyncManager, which is created two lines above.
    handTempoClockToModulators();

    std::cout << "Perlin sample generation disabled. Set GENERATE_PERLIN_SAMPLES=true to enable." << std::endl;

    // The factory preset is loaded first so that markValuesOffTheirDefaults compares the preset's
    // values with the defaults a new edit controller starts from.
    loadFactoryPreset();
    controllerValueReport.markValuesOffTheirDefaults();
    focusFirstVoice();
    // Comes after the others because the editor context takes references to the parameters,
    // modulation system, preset manager and audio commands.
    createEditorContext();
    version::VersionChecker::checkVersionIfNeeded();
}

VEKAudioProcessor::~VEKAudioProcessor() = default;

// ---- Construction ---------------------------------------------------------------------------------------------

void VEKAudioProcessor::createSharedLookAndFeels()
{
    auto* services = VEKSingleton::get();
    // Look-and-feels are shared through the singleton, so only an instance that finds no default
    // look-and-feel builds them.
    if (services == nullptr || services->defaultLookAndFeel != nullptr)
        return;

    try
    {
        services->logLoadingMessage ("Initializing theme system...");
        auto& themes = ThemeManager::getInstance();
        themes.loadThemes();
        services->logLoadingMessage ("Theme system initialized - Current theme: " + themes.getCurrentTheme().name);
        services->logLoadingMessage ("Creating LookAndFeel instances with data-driven theming...");

        createModuleLookAndFeels (*services);

        services->logGeneralMessage ("Look and feel initialization completed successfully");
    }
    catch (const std::exception& error)
    {
        // Empty slots make the next instance try again from the start.
        services->cleanupLookAndFeels();
        services->logGeneralMessage ("Error initializing look and feels: " + juce::String (error.what()));
        // Rethrown after logging, so this processor's construction fails.
        throw;
    }
}

void VEKAudioProcessor::createVoices()
{
    for (int index = 0; index < VEKParameters::numVoices; ++index)
    {
        auto voice = std::make_unique<VEKVoice> (index, parameters);
        voice->setFilterType (0);
        voice->setOscType (0);

        // The reference stays valid after the move because the synth now owns the voice; listeners
        // are registered only once the voice is in the synth.
        auto& added = *voice;
        synth.addVoice (std::move (voice));
        added.addParameterListeners();
    }

    // Shuffle, stealing, the eight voice switches and the output stage's two parameters.
    synth.addParameterListeners (parameters);
}

void VEKAudioProcessor::setUpPresetManager()
{
    presetManager = std::make_unique<PresetManager> (parameters);

    // Until createModulationSystem has run, saving gives an empty MODULATION_SYSTEM tree.
    presetManager->getModulationState = [this]
    {
        if (modulationSystem != nullptr)
            return modulationSystem->saveModulationState();
        return juce::ValueTree ("MODULATION_SYSTEM");
    };

    presetManager->restoreModulation = [this] (const juce::ValueTree& modulation) { RestoreModulation (modulation); };

    presetManager->isParameterLocked = [this] (const juce::String& parameterId)
    {
        // Only a LockableRangeAudioParameter can be user-locked; any other parameter, or an
        // unknown id, counts as unlocked.
        const auto* lockable = dynamic_cast<const LockableRangeAudioParameter*> (parameters.getParameter (parameterId));
        return lockable != nullptr && lockable->isUserLocked();
    };

    presetManager->saveQuaternionState = [] (VEKVoice* voice)
    {
        if (voice != nullptr)
            voice->SaveQuaternionState();
    };

    // True captures a quaternion snapshot and false releases it; a null voice is ignored.
    presetManager->holdQuaternionState = [] (VEKVoice* voice, bool hold)
    {
        if (voice == nullptr)
            return;
        if (hold)
            voice->captureQuaternionSnapshot();
        else
            voice->releaseQuaternionSnapshot();
    };
}

void VEKAudioProcessor::connectVoicesToSharedData()
{
    for (int index = 0; index < VEKParameters::numVoices; ++index)
    {
        VEKVoice* voice = nullptr;
        {
            // The voices lock is held only for the lookup, not for the wiring that follows.
            const juce::ScopedLock lock (synth.getVoicesLock());
            voice = synth.getVoice (index);
        }

        if (voice == nullptr)
            continue;

        // The voices array is indexed by voice number, so a missing voice leaves its slot
        // untouched.
        presetManager->voices[(size_t) index] = voice;
        voice->setSharedData (&sharedData);
        voice->quaternionOsc.setDisplayTargets (&sharedData.oscillatorFrames, &sharedData.chaosLevel);
        voice->vpsOsc.getModulator().setDisplayRing (&sharedData.oscillatorFrames);
    }
}

void VEKAudioProcessor::createModulationSystem()
{
    // The facade builds its global context "synth" and follows the theme for the source colours.
    modulationSystem = std::make_unique<ModulationSystem> (ThemeSourceColours::forProcessThemes());
    sharedData.modulationSystem = modulationSystem.get();
}

void VEKAudioProcessor::startLogger()
{
    threadSafeLogger = std::make_unique<ThreadSafeLogger>();
    threadSafeLogger->startThread (juce::Thread::Priority::background);
    sharedData.logger = threadSafeLogger.get();
}

void VEKAudioProcessor::handTempoClockToModulators()
{
    // Counts the voices the synth actually holds, rather than numVoices.
    for (int index = 0; index < synth.getNumVoices(); ++index)
    {
        VEKVoice* voice = nullptr;
        {
            const juce::ScopedLock lock (synth.getVoicesLock());
            voice = synth.getVoice (index);
        }

        if (voice == nullptr)
            continue;

        // Each modulator may be absent on a voice; absent ones are skipped.
        if (voice->dualSlope != nullptr)
            voice->dualSlope->setTempoSyncManager (tempoSyncManager.get());
        if (voice->lfo1 != nullptr)
            voice->lfo1->setTempoSyncManager (tempoSyncManager.get());
        if (voice->lfo2 != nullptr)
            voice->lfo2->setTempoSyncManager (tempoSyncManager.get());
    }
}

void VEKAudioProcessor::loadFactoryPreset()
{
    int size = 0;
#if VEK_HAS_EMBEDDED_RESOURCES
    const auto* data = BinaryData::getNamedResource (factoryPresetResource, size);
#else
    // A build without embedded resources starts on the parameters' defaults.
    const char* data = nullptr;
    juce::ignoreUnused (factoryPresetResource);
#endif
    // A missing, empty or unparsable resource leaves every parameter on its default.
    if (data == nullptr || size <= 0)
        return;

    const auto text = juce::String::fromUTF8 (data, size);
    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return;

    auto preset = juce::ValueTree::fromXml (*xml);
    // The reported path is the preset's place in the factory directory, built from name and
    // extension, even though the data comes from the binary.
    const auto file = PresetManager::defaultDirectoryFactory().getChildFile (juce::String (factoryPresetName) + "."
                                                                             + PresetManager::extension);
    presetManager->currentPresetPath = file.getFullPathName();
    presetManager->loadPresetFromValueTree (preset, file.getFullPathName(), juce::File());
}

void VEKAudioProcessor::createEditorContext()
{
    audioCommands = std::make_unique<ProcessorAudioCommands> (synth, sharedData);
    editorContext = std::make_unique<EditorContext> (EditorContext::Parts {
        parameters, undoManager.get(), *modulationSystem, *presetManager, sharedData, *audioCommands });
}

void VEKAudioProcessor::focusFirstVoice()
{
    // Switching voices on moves the display focus to the voice switched; a sound that switches on
    // several voices would leave the editor showing the last of them instead of the first. No block
    // renders yet, so the synthesiser carries out what the construction asked of it here.
    synth.requestVoiceFocus (0);
    synth.applyPendingCommands();
}

// ---- Host answers ---------------------------------------------------------------------------------------------

const juce::String VEKAudioProcessor::getName() const { return JucePlugin_Name; }

void VEKAudioProcessor::releaseResources() {}

// JUCE's VST3 wrapper hands a bypassed instrument the host's output buffers as they are, which may
// still hold an earlier block: a bypassed synthesiser must be silent, not repeat itself.
void VEKAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Marked values still go out while bypassed, so the controller learns them even when no normal
    // block runs.
    controllerValueReport.sendMarkedValues();
    buffer.clear();
}

double VEKAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VEKAudioProcessor::acceptsMidi() const { return true; }
bool VEKAudioProcessor::producesMidi() const { return false; }
bool VEKAudioProcessor::supportsMPE() const { return true; }
bool VEKAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VEKAudioProcessor::createEditor()
{
    // Held in a unique_ptr until returned, so an exception from applying locks or refreshing
    // sources frees the editor.
    auto editor = std::make_unique<VEKAudioProcessorEditor> (*this, *editorContext);

    // An open editor learns of the applied locks and the refreshed source list through broadcasts.
    applyPendingUserLocks();
    editorContext->locksApplied.sendChangeMessage();

    if (auto* uiManager = sharedData.uiManager.get())
    {
        uiManager->refreshAvailableSources();
        uiManager->sendChangeMessage();
    }

    return editor.release();
}

bool VEKAudioProcessor::hasEditor() const { return true; }

// The host's program list shows the presets, rebuilt only after the library has changed. Choosing or
// renaming a program from the host changes nothing: presets are loaded from the editor.
VEKAudioProcessor::ProgramNames VEKAudioProcessor::currentProgramNames()
{
    // Fast path without the guard: when the list is not dirty and a snapshot exists, that snapshot
    // is returned as it is.
    if (!presetManager->programListDirty.load())
        if (auto names = hostProgramNames.load())
            return names;

    const HostCallGuard serialisedWithMessageThread;
    // Checked again under the guard. The exchange clears the flag, so only one caller rebuilds,
    // and a missing snapshot is built even when the flag was already clear.
    if (presetManager->programListDirty.exchange (false) || hostProgramNames.load() == nullptr)
    {
        presetManager->buildSortedProgramList();
        auto names = std::make_shared<std::vector<juce::String>>();
        names->reserve (presetManager->programList.size());
        for (const auto& program : presetManager->programList)
            names->push_back (program.name);
        // The new list replaces the snapshot whole; a caller still holding the previous shared_ptr
        // keeps a complete list.
        hostProgramNames.store (std::move (names));
    }
    return hostProgramNames.load();
}

int VEKAudioProcessor::getNumPrograms()
{
    // Before the preset manager exists, a single program is reported.
    if (presetManager == nullptr)
        return 1;

    return (int) currentProgramNames()->size();
}

// The host always sees program 0, and setCurrentProgram ignores the index it is given.
int VEKAudioProcessor::getCurrentProgram() { return 0; }
void VEKAudioProcessor::setCurrentProgram (int) {}

const juce::String VEKAudioProcessor::getProgramName (int index)
{
    if (presetManager == nullptr)
        return "Default";

    const auto names = currentProgramNames();
    // An out-of-range index gives an empty name.
    if (index < 0 || index >= (int) names->size())
        return {};
    return (*names)[(size_t) index];
}

void VEKAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VEKAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    // Only a mono or stereo main output is accepted; the constructor's default bus is stereo.
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

// JUCE's plug-in entry point; the wrapper takes ownership of the returned processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VEKAudioProcessor(); }

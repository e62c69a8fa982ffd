#pragma once

#include "dsp/AudioBufferOverSampler.h"
#include "dsp/MPENoteTracker.h"
#include "dsp/VEKSynth.h"
#include "feed/SharedDataObject.h"
#include "gui/editor/EditorContext.h"
#include "modulation/ModulationSystem.h"
#include "parameters/TempoSyncManager.h"
#include "presets/PresetManager.h"
#include "processor/ControllerValueReport.h"
#include "services/ThreadSafeLogger.h"
#include "services/version/UpdateCheckOwner.h"

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <vector>

// The object the host creates for every plug-in instance. It owns the whole engine of one instance:
// the parameter state, the synthesiser with its eight voices, the modulation system, the preset
// library, the oversampler and the tempo clock. The process-wide services (settings, loggers,
// look-and-feel objects, themes) are shared with the other instances.
//
// Members are public: the editor, the modulation registration and the state code read them directly.
// The declaration order is the construction order, and the reverse is the tear-down order the
// members depend on (voices before the parameter state they listen to, the parameter state before
// the preset manager that listens to it, the modulators before the tempo clock they registered with).
//
// Threads: construction, destruction, registration and the preset callbacks on the message thread;
// prepareToPlay on the host's preparation thread while no block is processed; processBlock on the
// audio thread.
class VEKAudioProcessor final : public juce::AudioProcessor
{
public:
    // One row of the table of parameters that can be modulation targets.
    struct ModulatableParam
    {
        ModulatableParam (const juce::String& identifier,
                          const juce::String& moduleTag,
                          const juce::String& name,
                          float minimum,
                          float maximum)
            : id (identifier)
            , module (moduleTag)
            , displayName (name)
            , min (minimum)
            , max (maximum)
        {
        }

        juce::String id;
        juce::String module;
        juce::String displayName;
        float min = 0.0f;
        float max = 1.0f;
        bool targetFlag = true;
        bool modulatable = true;
        float rangeStartOverride = 0.0f;
        float rangeEndOverride = 0.0f;
    };

    VEKAudioProcessor();
    ~VEKAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Chooses the number of 2x stages from the settings and the current sample rate, and builds a new
    // oversampler for it. Called at construction and when the host sample rate changes.
    void UpdateOverSamplingFactor();

    // Wires the modulation system to the voices: source descriptors, one context per voice with its
    // targets, modules and modulators, the editor's source list and the change tracking. Once, from the
    // constructor.
    void RegisterModulations();

    // The parameters a per-voice modulator follows, by its base id ("MLFO1", "PIM2", ...); empty for
    // any other id.
    static std::vector<juce::String> getModulatorParameterIds (const juce::String& baseId);

    // The fixed list of the parameters that can be modulated, in target-index order.
    std::vector<ModulatableParam> getModulatableParameters() const;

    // Replaces every voice's connections from a MODULATION_SYSTEM tree and clears the source mutes.
    void RestoreModulation (const juce::ValueTree& modulation);

    // Gives the parameters named by the locks of the last restored state their user lock, once. Runs
    // when an editor is created.
    void applyPendingUserLocks();

    // Everything the editor may use of this instance; exists from construction to destruction.
    EditorContext& getEditorContext() noexcept { return *editorContext; }

    // The host-rate block size the last prepareToPlay announced (0 before the first).
    int getPreparedBlockSize() const noexcept { return preparedBlockSize.load (std::memory_order_relaxed); }

    // Keeps the update-check thread of the process alive only as long as some instance exists, so the
    // module can be unloaded as soon as the last instance is gone. Declared first: released last.
    std::shared_ptr<version::UpdateCheckOwner> updateChecks;

    MPENoteTracker mpeInstrument;
    std::unique_ptr<juce::UndoManager> undoManager;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<TempoSyncManager> tempoSyncManager;
    std::unique_ptr<ModulationSystem> modulationSystem;
    std::unique_ptr<ThreadSafeLogger> threadSafeLogger;
    juce::ValueTree pendingUserLocks;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<AudioBufferOverSamplerSampler<float>> overSampler;
    int overSamplingExponent = 2;
    float overSamplingFactor = 4.0f;
    SharedDataObject sharedData;
    VEKSynth synth;
    float currentSampleRate = 44100.0f;

private:
    // Construction steps, in the order the constructor runs them.
    void createSharedLookAndFeels();
    void createVoices();
    void setUpPresetManager();
    void connectVoicesToSharedData();
    void createModulationSystem();
    void startLogger();
    void handTempoClockToModulators();
    void loadFactoryPreset();
    void focusFirstVoice();
    void createEditorContext();

    // Host state.
    juce::ValueTree buildLocksTree() const;
    juce::ValueTree buildQuaternionTree() const;
    void restoreState (const juce::XmlElement& received, juce::ValueTree& restored);
    juce::String resolveRestoredPresetPath (const juce::ValueTree& restored) const;
    void restoreQuaternions (const juce::ValueTree& quaternions);
    void restoreModulationFromState (juce::ValueTree& modulation);

    using ProgramNames = std::shared_ptr<const std::vector<juce::String>>;
    ProgramNames currentProgramNames();

    // Block processing.
    void renderInSpans (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void renderFoldedToMono (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void renderSpan (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int numSamples);
    void renderOversampled (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int numSamples);
    int largestFilterLatency() const;

    // MIDI of one rendered span: the events of [start, start + length) moved to start at 0, their
    // positions multiplied by the oversampling factor. Its storage is reserved in prepareToPlay.
    juce::MidiBuffer spanMidi;
    // A narrower output than stereo is rendered in stereo here and folded down; sized in prepareToPlay.
    juce::AudioBuffer<float> stereoScratch;
    juce::MidiBuffer foldedSpanMidi;
    std::atomic<int> preparedBlockSize { 0 };
    std::atomic<bool> prepared { false };

    // The values the host's edit controller has not been told: the factory sound and what host state
    // restores change. Sent at the start of the next block.
    ControllerValueReport controllerValueReport { getParameters() };

    // The host's program names, rebuilt on the message thread's terms only after the library changed,
    // so that a host listing a thousand programs from a thread of its own does not stop the message
    // thread a thousand times.
    std::atomic<ProgramNames> hostProgramNames;

    // Built last and torn down first: they refer to the members above.
    std::unique_ptr<AudioCommandSink> audioCommands;
    std::unique_ptr<EditorContext> editorContext;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKAudioProcessor)
};

// The `value` of the first child of `tree` whose `id` is `identifier`, as a float; `defaultValue` when
// no child has that id.
float GetValueTreeVal (juce::ValueTree tree, juce::String identifier, float defaultValue);

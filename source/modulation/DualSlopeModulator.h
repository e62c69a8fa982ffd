#pragma once

#include "modulation/Envelope.h"
#include "modulation/ITriggerable.h"
#include "modulation/ModulatableModule.h"
#include "modulation/ModulationSource.h"
#include "modulation/ParameterMailbox.h"
#include "parameters/TempoSyncManager.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>

// A voice's two linked rise-and-fall generators ("DSLOPE1@<voice>"). Each slope rises over its attack
// time, then holds for its hold time ("Hold" mode) or stays at the top until the note ends, and falls
// over its release time. Slopes start from notes, from beat-division starts of the host transport,
// from retrigger controls or from their own loop. In quadrature mode the slopes are chained a quarter
// cycle apart. Outputs: slope 1 x level 1, slope 2 x level 2, their mean and their product.
//
// Threads: everything runs on the audio thread except parameterChanged (any thread), which only posts
// the new value; the audio thread applies it at its next step, so retriggers, resets and curve
// changes never touch an envelope while it is being computed.
class DualSlopeModulator : public ModulationSource,
                           public ModulatableModulator,
                           public ITriggerable,
                           public ITempoSyncable,
                           public juce::AudioProcessorValueTreeState::Listener
{
public:
    using SlopeEnvelope = Envelope<float, double>;

    enum class SlopeState : int32_t
    {
        Idle = 0,
        Rising = 1,
        Holding = 2,
        AtTop = 3,
        FallingAfterHold = 4,
        Falling = 5
    };

    enum TriggerSource : int32_t
    {
        NoTrigger = 0,
        NoteOrRetrigger = 1,
        TempoClock = 2
    };

    // Quadrature progress: not begun, slope 2 rising, slope 2 has risen, slope 1 has fallen.
    enum QuadraturePhase : int32_t
    {
        QuadratureNotBegun = 0,
        QuadratureSlope2Rising = 2,
        QuadratureSlope2Risen = 4,
        QuadratureSlope1Fallen = 5
    };

    // Everything one slope keeps: its settings, its tempo-sync state and its running state.
    struct Slope
    {
        SlopeEnvelope envelope;

        bool tempoSync = false;
        bool keyboardEnabled = true;
        int32_t beatDivision = TempoSyncManager::Div1_4;
        int32_t syncMode = 0;
        bool noteOffPending = false;
        double noteOffCountdown = 0.0;
        bool timingDirty = true;

        float attack = 0.2f;
        float hold = 0.0f;
        float release = 0.5f;
        float level = 1.0f;
        float curve = 0.0f;
        bool loop = false;
        bool holdMode = false;

        SlopeState state = SlopeState::Idle;
        double holdCounter = 0.0;
        double holdSamples = 0.0;
        bool releaseAfterAttack = false;
        bool restartPending = false;
        bool restartLoop = false;
        bool releaseAllowed = false;
        int32_t triggerSource = NoTrigger;
        bool releaseAtTop = false;

        bool isLocked() const noexcept { return syncMode == 1; }
        bool isRisingOrAtTop() const noexcept { return state == SlopeState::Rising || state == SlopeState::AtTop; }
    };

    explicit DualSlopeModulator (const juce::String& id);
    ~DualSlopeModulator() override;

    void prepare (int blockSize, double newSampleRate) override;
    bool prefersSingleSampleMode() const override { return true; }
    void processOneSample (float* outputs, int sampleIndex) override;
    using ModulationSource::processOneSample;
    void writeVisualizationData (const float* values) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void trigger (float velocity) override;
    void release (float velocity) override;
    void setTempoSyncManager (TempoSyncManager* manager) override;
    void onBeatStartAtSample (TempoSyncManager::BeatDivision division, int sample, double sampleRate) override;
    void onTempoChange (double bpm) override;
    void onTransportStart() override;
    void onTransportStop() override;
    void setupModulation() override;

    void checkQuadratureReleases();
    void recalculateEnv1ProportionalTiming (float attack, float hold, float release);
    void recalculateEnv2ProportionalTiming (float attack, float hold, float release);
    void scheduleEnv1NoteOff();
    void handleEnv2BeatTrigger (int sample);
    void restoreEnv1OriginalTiming();
    void restoreEnv2OriginalTiming();
    void forceEnv1Completion();
    void forceEnv2Completion();
    void resetBothEnvelopes();
    void retriggerEnv1();
    void retriggerEnv2();
    void retriggerBothEnvelopes();
    void handleEnv2Complete();

    // Applies the parameter changes posted since the last step (audio thread).
    void applyPendingChanges();

    const Slope& getSlope (int index) const noexcept { return index == 0 ? slope1 : slope2; }
    bool isQuadrature() const noexcept { return quadrature; }
    int32_t getQuadraturePhase() const noexcept { return quadraturePhase; }
    bool isKeyHeld() const noexcept { return keyHeld; }

    static constexpr int firstDisplayArray = 15;

private:
    enum Setting : size_t
    {
        Env1TempoSync,
        Env1Keyboard,
        Env1BeatDivision,
        Env1SyncMode,
        Env2TempoSync,
        Env2Keyboard,
        Env2BeatDivision,
        Env2SyncMode,
        Env1Attack,
        Env1Hold,
        Env1Release,
        Env1Level,
        Env1Curve,
        Env1Loop,
        Env1Mode,
        Env2Attack,
        Env2Hold,
        Env2Release,
        Env2Level,
        Env2Curve,
        Env2Loop,
        Env2Mode,
        Quadrature,
        Env1Retrigger,
        Env2Retrigger,
        RetriggerAll,
        numSettings
    };

    struct ModulatedTiming
    {
        float attack, hold, release, curve;
    };

    struct TargetIndices
    {
        int attack = -1, hold = -1, release = -1, level = -1, curve = -1;
    };

    static int settingFor (const juce::String& parameterID);
    void applySetting (size_t setting, float value);
    void applyTempoSync (Slope& slope, bool on);
    void applyBeatDivision (Slope& slope, float value);
    void applySyncMode (Slope& slope, float value);
    void applyLoop (Slope& slope, bool on);
    void applyHoldMode (Slope& slope, bool on);
    void refreshDirtyTimings();

    Slope& slopeAt (int index) noexcept { return index == 0 ? slope1 : slope2; }
    void startSlope (Slope& slope);
    void fall (Slope& slope, SlopeState why);
    void onStageLeft (int slopeIndex, SlopeEnvelope::eEnvStage left);
    void releaseIfAllowed (Slope& slope);
    void recalculateProportionalTiming (Slope& slope, float attack, float hold, float release);
    void restoreOriginalTiming (Slope& slope);
    void scheduleNoteOff (Slope& slope);
    void forceCompletion (Slope& slope);
    void beatStartEnv1();
    void countDownNoteOff (Slope& slope);
    void restartAfterModeChange (Slope& slope);
    ModulatedTiming readTiming (const Slope& slope, const TargetIndices& indices) const;
    void applyTiming (Slope& slope, const ModulatedTiming& timing);
    float advance (Slope& slope);
    void handleEnv1Complete();
    void clearRunningState (Slope& slope);

    Slope slope1;
    Slope slope2;

    bool quadrature = false;
    int32_t quadraturePhase = QuadratureNotBegun;
    bool keyHeld = false;
    std::atomic<TempoSyncManager*> tempoSyncManager { nullptr };

    TargetIndices env1Indices;
    TargetIndices env2Indices;

    ParameterMailbox<numSettings> pendingChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualSlopeModulator)
};

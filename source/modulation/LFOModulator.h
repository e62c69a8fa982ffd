#pragma once

#include "modulation/ITriggerable.h"
#include "modulation/ModulatableModule.h"
#include "modulation/ModulationSource.h"
#include "modulation/ParameterMailbox.h"
#include "parameters/TempoSyncManager.h"

#include <JuceHeader.h>

#include <atomic>

// One of a voice's two morphing LFOs ("MLFO1@<voice>" or "MLFO2@<voice>"). Output 0 follows the
// phase, output 1 the phase shifted by an adjustable angle with its own depth. The waveform morphs
// from square (0) through sine (1) to triangle (2); symmetry moves the middle of the cycle, and
// "spices" mixes in a random amplitude drawn once per cycle. The rate is free or locked to the host
// tempo; the phase can be reset by beat-division starts, notes and a retrigger control.
//
// Threads: everything runs on the audio thread except parameterChanged (any thread), which only
// posts the new value; the audio thread applies it at its next step.
class LFOModulator : public ModulationSource,
                     public ModulatableModulator,
                     public ITriggerable,
                     public ITempoSyncable,
                     public juce::AudioProcessorValueTreeState::Listener
{
public:
    // `id` is "MLFO1@<voice>" or "MLFO2@<voice>"; an id containing "MLFO2" reads the LFO2_* parameters.
    explicit LFOModulator (const juce::String& id);
    ~LFOModulator() override;

    void prepare (int blockSize, double newSampleRate) override;
    bool prefersSingleSampleMode() const override { return true; }
    void processOneSample (float* outputs, int sampleIndex) override;
    using ModulationSource::processOneSample;
    void writeVisualizationData (const float* values) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setupModulation() override;
    void trigger (float velocity) override;
    void release (float velocity) override;
    void setTempoSyncManager (TempoSyncManager* manager) override;
    void onBeatStartAtSample (TempoSyncManager::BeatDivision division, int sample, double sampleRate) override;
    void onTempoChange (double bpm) override;

    // Locked rate in Hz from the clock's tempo and the division; 0 unless tempo sync is on in "Lock".
    void recalculateRateForFreeRun();

    bool isSecondLfo() const noexcept { return secondLfo; }
    float getPhase() const noexcept { return phase; }
    float getSyncedRate() const noexcept { return syncedRate; }
    float getRandom1() const noexcept { return random1; }
    float getRandom2() const noexcept { return random2; }
    bool isTempoSyncEnabled() const noexcept { return tempoSyncEnabled; }
    bool isKeyboardEnabled() const noexcept { return keyboardEnabled; }
    int getBeatDivision() const noexcept { return beatDivision; }
    int getSyncMode() const noexcept { return syncMode; }
    float getRate() const noexcept { return rate; }
    float getDepth() const noexcept { return depth; }
    float getDepth2() const noexcept { return depth2; }
    float getMorph() const noexcept { return morph; }
    float getSymmetry() const noexcept { return symmetry; }
    float getSpices() const noexcept { return spices; }
    float getBipolar() const noexcept { return bipolar; }
    float getOutput2Phase() const noexcept { return output2Phase; }

    // Applies the parameter changes posted since the last step (audio thread).
    void applyPendingChanges();

    // Display arrays of this LFO's two outputs in the shared data (0-1 for LFO 1, 2-3 for LFO 2).
    int getFirstDisplayArray() const noexcept { return secondLfo ? 2 : 0; }

private:
    enum Setting : size_t
    {
        RateSetting,
        Depth2Setting,
        DepthSetting,
        MorphSetting,
        SymmetrySetting,
        SpicesSetting,
        BipolarSetting,
        Output2PhaseSetting,
        TempoSyncSetting,
        KeyboardSetting,
        BeatDivisionSetting,
        SyncModeSetting,
        RetriggerSetting,
        numSettings
    };

    struct Shape
    {
        float symmetry, morph, spices;
        bool bipolar;
    };

    static int settingFor (const juce::String& parameterID);
    static float waveform (float phaseRadians, const Shape& shape, float randomAmplitude) noexcept;

    void applySetting (size_t setting, float value);
    void resetPhase();
    bool isBeatTriggered() const noexcept { return tempoSyncEnabled && syncMode == 0; }
    bool isLocked() const noexcept { return tempoSyncEnabled && syncMode == 1; }
    void checkTransportReset (int sampleIndex);
    float delayed (int cachedIndex, float baseValue) const;

    const bool secondLfo;

    float rate = 2.0f;
    float depth = 1.0f;
    float morph = 1.0f;
    float symmetry = 0.5f;
    float spices = 0.0f;
    float bipolar = 1.0f;
    float output2Phase = 90.0f;
    float depth2 = 1.0f;
    float phase = 0.0f;
    float lastPhase = 0.0f;
    float lastPhase2 = 0.0f;
    float random1 = 0.0f;
    float random2 = 0.0f;
    bool tempoSyncEnabled = false;
    bool keyboardEnabled = false;
    int32_t beatDivision = TempoSyncManager::Div1_4;
    int32_t syncMode = 0;
    std::atomic<TempoSyncManager*> tempoSyncManager { nullptr };
    float syncedRate = 0.0f;

    int rateIndex = -1;
    int depthIndex = -1;
    int morphIndex = -1;
    int symmetryIndex = -1;
    int spicesIndex = -1;
    int output2PhaseIndex = -1;
    int depth2Index = -1;

    ParameterMailbox<numSettings> pendingChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOModulator)
};

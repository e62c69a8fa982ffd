#pragma once

#include "dsp/FilterBase.h"
#include "dsp/FilterCores.h"
#include "dsp/LadderCore.h"
#include "dsp/LinearRamp.h"
#include "modulation/Envelope.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>

// The four-pole tanh ladder low-pass with a tuning polynomial, resonance compensation, input drive,
// keyboard tracking and its own contour envelope sweeping the cutoff.
//
// The filters share one shape: control values are computed once per block sample into a shared
// parameter object that one core per channel reads; host-moved values are smoothed over
// floor(rate × 0.003) samples. parameterChanged may arrive on any thread, so it only stores values
// in atomics; the audio thread picks them up at the start of each block. Everything else runs on
// the thread rendering the voice.
class Ladder : public FilterBase
{
public:
    Ladder();
    ~Ladder() override;

    void setupModulation() override;
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    // Filters two, four or eight ladders' blocks in one pass, with the result of processing each on its
    // own. Does nothing and answers false unless every one filters a whole stereo block of the same
    // length.
    static bool processTogether (Ladder* const* ladders,
                                 const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                                 int count);
    // Whether this filter runs its whole stereo block in the lanes a group shares.
    bool runsWholeStereoBlock (const juce::dsp::ProcessContextReplacing<float>& context) const noexcept;
    void reset() override;

    void setCutoffFrequency (float frequency) override;
    void setResonance (float resonance) override;
    void setDrive (float drive) override;
    void setKeyboardTracking (float amount) override;
    void setPitchBendValue (float semitones) override;
    void setVirtualMidiNote (float note) override;

    void noteOn (int note, float velocity, float pitchBend) override;
    void noteOff (float velocity, bool allowTailOff) override;

    juce::String getFilterTypeName() const override { return "Ladder Filter"; }
    bool supportsResonance() const override { return true; }
    bool supportsDrive() const override { return true; }
    bool supportsKeyboardTracking() const override { return true; }
    int getLatency() const override { return 0; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Stage coefficient (divided by the thermal scale) and resonance compensation for a cutoff.
    static float tuneFor (float cutoff, float sampleRate) noexcept;
    static float compensationFor (float cutoff, float sampleRate) noexcept;

    // Observers for the editor's displays and for tests.
    float getCutoffTarget() const noexcept { return cutoffRamp.getTargetValue(); }
    float getLastControlCutoff() const noexcept { return lastControlCutoff; }
    int getNoteOffset() const noexcept { return noteOffset; }
    float getFeedback() const noexcept { return feedback; }
    const Envelope<float, double>& getContour() const noexcept { return contour; }
    const LadderParams<float>& getParams() const noexcept { return *cores.state; }
    size_t getNumCores() const noexcept { return cores.size(); }

    enum Parameter
    {
        cutoffParameter = 0,
        resonanceParameter,
        driveParameter,
        keyTrackingParameter,
        contourAmountParameter,
        contourAttackParameter,
        contourDecayParameter,
        contourSustainParameter,
        numParameters
    };

    int getTargetIndex (Parameter parameter) const noexcept { return targetIndices[(size_t) parameter]; }

private:
    void applyPendingTargets() noexcept;
    void pickUpCutoffAndTracking() noexcept;
    void retargetCutoff() noexcept;
    void applyContourTimes() noexcept;
    void updateTuning (float controlCutoff) noexcept;
    void computeControls (int firstSample, int numSamples) noexcept;
    bool holdsStill (bool anyRampMoves, const float* contourValues, int count) const noexcept;
    void computeSampleControls (float cutoff,
                                float resonance,
                                float drive,
                                float baseTracking,
                                float tracking,
                                float amount,
                                float contourValue,
                                float keyOffset,
                                float quarterRate,
                                int sample) noexcept;
    void startFilteredBlock() noexcept;
    void skipBlock (int numSamples) noexcept;

    Envelope<float, double> contour;
    std::atomic<float> contourAttack { 0.2f };
    std::atomic<float> contourDecay { 0.5f };
    std::atomic<float> contourSustain { 0.0f };
    float appliedAttack = -1.0f, appliedDecay = -1.0f, appliedSustain = -1.0f;

    std::atomic<float> cutoff { 10000.0f };
    std::atomic<float> keyTracking { 0.0f };
    float cutoffSeen = -1.0f, keyTrackingSeen = -1.0f;
    float lastControlCutoff = noControlCutoff;

    std::atomic<float> resonanceTarget { 0.05f };
    std::atomic<float> driveTarget { 1.0f };
    std::atomic<float> contourAmountTarget { 0.0f };

    LinearRamp cutoffRamp { 10000.0f };
    LinearRamp resonanceRamp { 0.05f };
    LinearRamp driveRamp { 1.0f };
    LinearRamp contourAmountRamp { 0.0f };

    float tune = 0.0f;
    float feedback = 0.0f;
    float compensation = 0.0f;
    float sampleRate = 44100.0f;
    int noteOffset = 0;

    PerChannelCores<LadderCore, LadderParams<float>> cores;
    std::array<int, numParameters> targetIndices;
    std::array<ModulatedParameterReader, numParameters> readers {};

    // A value no cutoff takes: forces the tuning to be computed on the first sample.
    static constexpr float noControlCutoff = -5462.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ladder)
};

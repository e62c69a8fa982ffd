#pragma once

#include "dsp/FilterBase.h"
#include "dsp/FilterCores.h"
#include "dsp/LinearRamp.h"
#include "dsp/XpanderCore.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>

// The Xpander-style multimode filter: four zero-delay-feedback one-pole stages with a tanh-limited
// resonance loop, whose output mix comes from a mode of the filter bank. The left and right
// channels can carry their own cutoff offset (octaves) and resonance offset.
//
// parameterChanged may arrive on any thread and only stores values in atomics; the audio thread
// picks them up at the start of each block.
class XpanderFilter : public FilterBase
{
public:
    // Uses the shared services object's filter bank.
    XpanderFilter();
    // Uses the given bank, which must outlive the filter (null: a plain four-pole low-pass).
    explicit XpanderFilter (const XpanderFilterBank* bank);
    ~XpanderFilter() override;

    void setupModulation() override;
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    // Filters two or four filters' blocks in one pass, with the result of processing each on its
    // own. Does nothing and answers false unless every one filters a whole stereo block of the same
    // length.
    static bool processTogether (XpanderFilter* const* filters,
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
    // Rule applied whenever the cutoff, the tracking or the note changes.
    void updateFrequency() noexcept;

    void noteOn (int note, float velocity, float pitchBend) override;
    void noteOff (float velocity, bool allowTailOff) override;

    // Selects a mode of the bank; values outside it select the nearest end.
    void setFilterMode (int mode) noexcept;
    int getFilterMode() const noexcept { return mode.load (std::memory_order_relaxed); }

    juce::String getFilterTypeName() const override { return "Xpander Filter"; }
    int getLatency() const override { return 0; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Observers for tests.
    float getCutoffTarget() const noexcept { return cutoffRamp.getTargetValue(); }
    int getNoteOffset() const noexcept { return noteOffset; }
    const XpanderParams<float>& getParams() const noexcept { return *cores.state; }
    const SimpleXpanderFilter<float>& getCore (size_t channel) const noexcept { return cores[channel]; }
    size_t getNumCores() const noexcept { return cores.size(); }

    enum Parameter
    {
        cutoffParameter = 0,
        resonanceParameter,
        driveParameter,
        keyTrackingParameter,
        leftCutoffOffsetParameter,
        rightCutoffOffsetParameter,
        leftResonanceOffsetParameter,
        rightResonanceOffsetParameter,
        numParameters
    };

    int getTargetIndex (Parameter parameter) const noexcept { return targetIndices[(size_t) parameter]; }

private:
    void applyPendingTargets() noexcept;
    void pickUpCutoffAndTracking() noexcept;
    void computeControls (int firstSample, int numSamples) noexcept;

    const XpanderFilterBank* filterBank = nullptr;

    std::atomic<float> baseCutoff { 1000.0f };
    std::atomic<float> keyTracking { 0.0f };
    float cutoffSeen = 1000.0f, keyTrackingSeen = 0.0f;
    std::atomic<float> resonanceTarget { 0.1f };
    std::atomic<float> driveTarget { 1.0f };
    std::atomic<int> mode { 0 };
    std::array<std::atomic<float>, 2> cutoffOffsets {};
    std::array<std::atomic<float>, 2> resonanceOffsets {};

    LinearRamp cutoffRamp { 1000.0f };
    LinearRamp resonanceRamp { 0.1f };
    LinearRamp driveRamp { 1.0f };
    int noteOffset = 0;

    PerChannelCores<SimpleXpanderFilter<float>, XpanderParams<float>> cores;
    std::array<int, numParameters> targetIndices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XpanderFilter)
};

#pragma once

#include "dsp/FilterBase.h"
#include "dsp/FilterCores.h"
#include "dsp/LinearRamp.h"
#include "dsp/PolyvoksCore.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>

// A Polyvoks-style filter: two saturating integrators in a state-variable loop with a tanh input
// drive, an exponential resonance law and a "chaos" control that reshapes the feedback and, above
// half, the output. Per-voice random offsets set by the voice make the channels and voices differ
// slightly, but only while chaos is above 0. Low-pass or band-pass output.
//
// parameterChanged may arrive on any thread and only stores values in atomics; the audio thread
// picks them up at the start of each block.
class PolyvoksFilter : public FilterBase
{
public:
    PolyvoksFilter();
    ~PolyvoksFilter() override;

    void setupModulation() override;
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    // Filters two or four filters' blocks in one pass, with the result of processing each on its
    // own. Does nothing and answers false unless every one filters a whole stereo block of the same
    // length.
    static bool processTogether (PolyvoksFilter* const* filters,
                                 const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                                 int count);
    // Whether this filter runs its whole stereo block in the lanes a group shares.
    bool runsWholeStereoBlock (const juce::dsp::ProcessContextReplacing<float>& context) const noexcept;
    void reset() override;

    void setCutoffFrequency (float frequency) override;
    void setResonance (float resonance) override;
    void setDrive (float drive) override;
    void setKeyboardTracking (float amount) override;
    void setPitchBendValue (float semitones) override { pitchOffset = semitones; }
    void setVirtualMidiNote (float note) override;

    void noteOn (int note, float velocity, float pitchBend) override;
    void noteOff (float, bool) override {}

    // The per-voice offsets (each -0.1..0.1) of channel index 0 and of the other channel index.
    void setChannelOffsets (float left, float right) noexcept;

    juce::String getFilterTypeName() const override { return "Polyvoks Filter"; }
    bool supportsResonance() const override { return true; }
    bool supportsDrive() const override { return true; }
    bool supportsKeyboardTracking() const override { return true; }
    int getLatency() const override { return 0; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    enum Mode
    {
        lowPass = 0,
        bandPass = 1
    };

    // Observers for tests.
    const PolyvoksParams<float>& getParams() const noexcept { return *cores.state; }
    const PolyvoksFilterCore<float>& getCore (size_t channel) const noexcept { return cores[channel]; }
    int getNoteOffset() const noexcept { return noteOffset; }

    enum Parameter
    {
        cutoffParameter = 0,
        resonanceParameter,
        chaosParameter,
        driveParameter,
        keyTrackingParameter,
        numParameters
    };

    int getTargetIndex (Parameter parameter) const noexcept { return targetIndices[(size_t) parameter]; }

private:
    static constexpr int numRamps = 4; // cutoff, resonance, chaos, drive

    void applyPendingTargets() noexcept;
    void computeControls (int numSamples) noexcept;
    void readControl (Parameter parameter, ModulatedParameterReader& reader, int count, float* out) noexcept;
    void prepareBlock (int numSamples) noexcept;

    std::array<std::atomic<float>, numRamps> pendingTargets;
    std::array<LinearRamp, numRamps> ramps;
    std::atomic<int> mode { lowPass };
    std::atomic<float> keyTracking { 0.0f };
    std::atomic<float> leftOffset { 0.0f };
    std::atomic<float> rightOffset { 0.0f };
    int noteOffset = 0;

    PerChannelCores<PolyvoksFilterCore<float>, PolyvoksParams<float>> cores;
    std::array<int, numParameters> targetIndices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolyvoksFilter)
};

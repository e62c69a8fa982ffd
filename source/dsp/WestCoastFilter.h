#pragma once

#include "dsp/FilterBase.h"
#include "dsp/FilterCores.h"
#include "dsp/LinearRamp.h"
#include "dsp/WestCoastCore.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>

// A west-coast channel: a five-cell wavefolder, a tone low-pass, a DC blocker and a low-pass gate
// driven by a vactrol model whose light comes from the control level plus a strike envelope that
// note-ons can fire. The gate acts as a VCA ("Gate"), a low-pass opening with the light ("Filter")
// or both ("Combo"), with one or two poles. It has no cutoff, resonance or key tracking of its own.
//
// parameterChanged may arrive on any thread and only stores values in atomics; the audio thread
// picks them up at the start of each block. Strikes are counted atomically in the shared params.
class WestCoastFilter : public FilterBase
{
public:
    WestCoastFilter();
    ~WestCoastFilter() override;

    void setupModulation() override;
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    // Filters two or four filters' blocks in one pass, with the result of processing each on its
    // own. Does nothing and answers false unless every one filters a whole stereo block of the same
    // length.
    static bool processTogether (WestCoastFilter* const* filters,
                                 const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                                 int count);
    // Whether this filter runs its whole stereo block in the lanes a group shares.
    bool runsWholeStereoBlock (const juce::dsp::ProcessContextReplacing<float>& context) const noexcept;
    void reset() override;

    void setCutoffFrequency (float) override {}
    void setResonance (float) override {}
    void setKeyboardTracking (float) override {}
    void setDrive (float drive) override;
    void setSpan (float octaves);
    void setPitchBendValue (float semitones) override { pitchOffset = semitones; }
    void setVirtualMidiNote (float note) override { pitchOffset = note - std::trunc (note); }

    void noteOn (int note, float velocity, float pitchBend) override;
    void noteOff (float velocity, bool allowTailOff) override;

    juce::String getFilterTypeName() const override { return "West Coast Channel"; }
    int getLatency() const override { return 0; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    enum GateMode
    {
        gateModeGate = 0,
        gateModeFilter = 1,
        gateModeCombo = 2
    };

    enum StrikeMode
    {
        strikeModeNone = 0,
        strikeModeStrike = 1,
        strikeModeHold = 2
    };

    // Observers for tests.
    const WestCoastParams<float>& getParams() const noexcept { return *cores.state; }
    const SimpleWestCoastFilter<float>& getCore (size_t channel) const noexcept { return cores[channel]; }
    size_t getNumCores() const noexcept { return cores.size(); }
    int getStrikeMode() const noexcept { return strikeMode.load (std::memory_order_relaxed); }

    enum Parameter
    {
        driveParameter = 0,
        symmetryParameter,
        controlParameter,
        profileParameter,
        spanParameter,
        numParameters
    };

    int getTargetIndex (Parameter parameter) const noexcept { return targetIndices[(size_t) parameter]; }

private:
    void applyPendingTargets() noexcept;
    void skipRamps (int numSamples) noexcept;
    void computeControls (int firstSample, int numSamples) noexcept;
    void readControls (int firstSample, int numSamples) noexcept;
    void readControl (Parameter parameter, ModulatedParameterReader& reader, int first, int count, float* out) noexcept;
    void advanceVactrol (int numSamples) noexcept;

    std::array<std::atomic<float>, numParameters> pendingTargets;
    std::array<LinearRamp, numParameters> ramps;

    std::atomic<int> gateMode { gateModeCombo };
    std::atomic<int> strikeMode { strikeModeStrike };
    std::atomic<int> poles { 1 };
    std::atomic<bool> mirror { false };
    std::atomic<int> tone { 0 };

    PerChannelCores<SimpleWestCoastFilter<float>, WestCoastParams<float>> cores;
    std::array<int, numParameters> targetIndices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WestCoastFilter)
};

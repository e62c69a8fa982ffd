#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/LissajouOsc.h"
#include "dsp/OscBase.h"
#include "modulation/ModulatableModule.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>

// The vector-phase-shaping oscillator: seven detuned sub-voices of a cosine whose phase is bent
// through the inflection point (d, v). d moves the peak, v sets how many cycles the first segment
// packs in. A centre sub-voice and six side sub-voices are mixed and panned; the outer pairs can be
// transposed down (sub mode). The anti-aliasing path crossfades between the two integer values of
// v around the current one, which removes the jump a fractional v leaves at each cycle's end, and
// blocks DC. The built-in Lissajous modulator moves d and v.
class VPSOsc : public OscBase, public juce::AudioProcessorValueTreeState::Listener, public ModulatableModule
{
public:
    static constexpr int numSubVoices = 7;

    enum RetriggerMode : int
    {
        retriggerNone = 0,
        retriggerReset = 1,
        retriggerRandom = 2
    };

    struct Gains
    {
        std::array<float, numSubVoices> left;
        std::array<float, numSubVoices> right;
    };

    VPSOsc();
    ~VPSOsc() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void noteOn (int note, float velocity, float pitchBend) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void advanceUnheard (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void SetFreq (int note, float bend) override;
    void SetPitchBendValue (float bend) override;
    void setFocus (bool shouldHaveFocus) override;
    void setActive() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setupModulation() override;

    // Sets the frequency ratios of the sub-voices from the sub-mode table. Audio thread only.
    void SetSubMode (int mode) noexcept;

    LissajouOsc& getModulator() noexcept { return modulator; }
    const LissajouOsc& getModulator() const noexcept { return modulator; }

    // Observers for tests.
    float getFrequency() const noexcept { return frequency; }
    float getSpreadValue() const noexcept { return spreadValue; }
    const std::array<float, numSubVoices>& getPhases() const noexcept { return phases; }
    const std::array<float, numSubVoices>& getRatios() const noexcept { return ratios; }
    const Gains& getGains() const noexcept { return gains; }
    void setPhases (const std::array<float, numSubVoices>& newPhases) noexcept { phases = newPhases; }
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // The spread polynomial: 0 at 0, exactly 1 at 1, a shaped curve clamped to [0, 1] between.
    static float spreadPolynomial (float spread) noexcept;

    // The two mix lines (centre against sides) and the stereo size.
    static Gains mixGains (float intensity, float size) noexcept;

    // A SUB_MODE value truncated towards zero; -1 (no transposition) for values no mode can come from.
    static int subModeFromValue (float value) noexcept;

    // The frequency ratio of the outer (A, sub-voices 0 and 6) and inner (B, 1 and 5) side pairs.
    static std::array<float, numSubVoices> subModeRatios (int mode) noexcept;

    // The two-segment phase map through (d, v).
    static float phaseMap (float phase, float v, float d) noexcept;

    // One sub-voice's output for a phase: the plain shaped cosine, or the crossfade between the
    // neighbouring integer values of v.
    static float shapedCosine (float phase, float v, float d, bool antiAliased) noexcept;

    static const std::array<float, numSubVoices> detuneTable;

private:
    // The longest stretch of samples whose controls are computed before the sub-voices are mixed.
    static constexpr int maximumStretch = 64;

    enum Parameter : int
    {
        pFREQ,
        pSPREAD,
        pSPREAD_INTENSITY,
        pSIZE,
        pD,
        pV,
        pMOD_D,
        pMOD_V,
        pSUB_MODE,
        numParameters
    };

    // Parameter changes arrive on any thread; ramps, gains and ratios belong to the audio thread,
    // which applies the staged changes at the start of its next call.
    enum PendingChange : std::uint32_t
    {
        pendingFrequency = 1u << 0,
        pendingSpread = 1u << 1,
        pendingIntensity = 1u << 2,
        pendingSize = 1u << 3,
        pendingSubMode = 1u << 4
    };

    struct DcBlocker
    {
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
        float coefficient = 0.995f;

        float process (float input) noexcept
        {
            const float result = input - previousInput + coefficient * previousOutput;
            previousInput = input;
            previousOutput = result;
            return result;
        }
    };

    void applyPendingChanges() noexcept;
    void stage (std::uint32_t change) noexcept { pendingChanges.fetch_or (change, std::memory_order_release); }
    // Inside renderBlock: the value of the stretch being rendered, read ahead by readStretch.
    float readParameter (Parameter parameter, int sample) const noexcept
    {
        if (constantOverBlock[parameter])
            return blockValues[parameter];
        return stretchValues[parameter][(size_t) (sample - stretchStart)];
    }
    void readStretch (int start, int count) noexcept;
    void startModulationBlock() noexcept;
    float base (Parameter parameter) const noexcept { return baseValues[parameter].load (std::memory_order_relaxed); }
    void recomputeGains() noexcept;
    void recomputeIncrements() noexcept;
    bool updateControls (int sample, float x, float y, float& shapedV, float& shapedD) noexcept;
    int nextControlChange (int from, int end) const noexcept;
    void shapeStretch (
        int start, int from, int to, const float* xs, const float* ys, float* shapedV, float* shapedD) noexcept;
    void mixSamples (const StereoOutput& out,
                     const float* shapedV,
                     const float* shapedD,
                     int first,
                     int end,
                     bool antiAliased) noexcept;
    void renderBlock (const StereoOutput& out, bool antiAliased) noexcept;
    void mixSubVoices (float v, float d, bool antiAliased, float& sumLeft, float& sumRight) noexcept;
    void loadLanes() noexcept;
    void loadIncrementLanes() noexcept;
    void loadGainLanes() noexcept;
    void advanceBypassed() noexcept;
    void advanceBypassedBlock (int numSamples) noexcept;
    void advanceSilentBlock (int numSamples) noexcept;

    LissajouOsc modulator;

    float frequency = 440.0f;
    float sampleRate = 48000.0f;
    int note = 69;
    float pitch = 69.0f;
    float bend = 0.0f;

    LinearRamp frequencyRamp { 440.0f };
    LinearRamp spreadRamp { 0.0f };
    LinearRamp intensityRamp { 0.0f };
    LinearRamp sizeRamp { 0.0f };

    float spreadValue = 0.0f;
    std::array<float, numSubVoices> phases {};
    std::array<float, numSubVoices> ratios {};
    Gains gains {};

    // Per-sample phase increments, with and without the sub-mode ratios (the bypassed path leaves
    // them out).
    std::array<float, numSubVoices> increments {};
    std::array<float, numSubVoices> bypassIncrements {};

    // The sub-voices' phases, increments and gains while a block renders, padded to a whole number
    // of vector lanes; the padding lane has no increment and no gain.
    static constexpr size_t numLanes = 8;
    struct SubVoiceLanes
    {
        alignas (16) std::array<float, numLanes> phase {};
        alignas (16) std::array<float, numLanes> increment {};
        alignas (16) std::array<float, numLanes> left {};
        alignas (16) std::array<float, numLanes> right {};
    };
    SubVoiceLanes subVoiceLanes;
    const bool useWideLanes;
    const bool useTwoSampleLanes;

    std::atomic<bool> antiAliasing { true };
    std::atomic<int> retriggerMode { retriggerRandom };
    int subMode = 0;
    float lastSubModeValue = 0.0f;
    DcBlocker dcLeft;
    DcBlocker dcRight;

    std::array<int, numParameters> targetIndices {};
    std::array<ModulatedParameterReader, numParameters> readers {};
    std::array<bool, numParameters> constantOverBlock {};
    std::array<float, numParameters> blockValues {};
    std::array<std::array<float, maximumStretch>, numParameters> stretchValues {};
    int stretchStart = 0;
    std::array<std::atomic<float>, numParameters> baseValues {};
    std::atomic<std::uint32_t> pendingChanges { 0 };

    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPSOsc)
};

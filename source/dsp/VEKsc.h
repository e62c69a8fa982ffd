#pragma once

#include "dsp/OscBase.h"
#include "feed/CircularBuffer.h"
#include "modulation/ModulatableModule.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>

// The quaternion-rotation oscillator: a four-component state is multiplied every sample by a small
// rotation whose axis is blended between two user axes by the signs of two state components, so
// the state wanders chaotically instead of circling. The state is then sample-and-held, bit-reduced
// and two components (or two averages) become the left and right outputs.
class VEKsc : public OscBase, public juce::AudioProcessorValueTreeState::Listener, public ModulatableModule
{
public:
    // L, I, J, K.
    using Quaternion = std::array<float, 4>;

    enum RetriggerMode : int
    {
        retriggerNone = 0,
        retriggerRestart = 1,
        retriggerRandomKick = 2
    };

    // Which components form the outputs: J/K, L/I, or the averages (J + L)/2 and (K + I)/2.
    enum Bucket : int
    {
        bucketNorthSouth = 0,
        bucketEastWest = 1,
        bucketMixed = 2
    };

    VEKsc();
    ~VEKsc() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void noteOn (int note, float velocity, float pitchBend) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void SetFreq (int note, float bend) override;
    void SetPitchBendValue (float bend) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setupModulation() override;

    // Advances the state by one sample (renormalise, choose the axis, rotate).
    void Oscillate();

    // The live state as saved into presets and the host state. Safe from any thread.
    Quaternion getQuaternion() const noexcept;

    // Restores a saved state and drops any pending kick. Safe from any thread: a block being
    // rendered meanwhile keeps the restored components instead of overwriting them.
    void restoreQuaternion (const Quaternion& state) noexcept;

    // Where the display frames and the display level go while the oscillator has the focus.
    void setDisplayTargets (CircularBuffer<OscillatorFrame>* frames, std::atomic<float>* level) noexcept;

    // Observers for the voice's state handling and for tests.
    const Quaternion& getHeldQuaternion() const noexcept { return held; }
    const Quaternion& getOutputQuaternion() const noexcept { return output; }
    float getFrequency() const noexcept { return frequency; }
    float getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getKickWeight() const noexcept { return kickWeight.load (std::memory_order_relaxed); }
    const std::array<float, 3>& getKickVector() const noexcept { return kick; }
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Bit reduction of one held component to `bits` bits, crossfading between the neighbouring
    // integer depths. The 32-bit conversion wraps, so +1.0 comes out as -1.0.
    static float reduceBitDepth (float x, float bits) noexcept;

    // The sample-and-hold rate in Hz for a DOWNSAMPLE setting d: exponential from 100 Hz up to
    // 22050 Hz at d = 0.7, then linear up to the sample rate at d = 1.
    static float holdRate (float d, float sampleRate) noexcept;

private:
    enum Parameter : int
    {
        pIP,
        pIM,
        pJP,
        pJM,
        pKP,
        pKM,
        pCLIP,
        pFREQ,
        pBITDEPTH,
        pDOWNSAMPLE,
        numParameters
    };

    // The modulated values one block runs on. Every read is at sample 0, so a block sees the
    // modulation of its first sample throughout.
    struct BlockSettings
    {
        float ip, im, jp, jm, kp, km, clip, freq, bitDepth, downsample;
    };

    BlockSettings readBlockSettings() const noexcept;
    float readParameter (Parameter parameter) const noexcept;
    void updateFrequency (float modulatedFreq) noexcept;
    void drawKick() noexcept;
    void retrigger() noexcept;
    void writeComponentFromOutside (int component, float value) noexcept;

    static void rotate (Quaternion& q,
                        const BlockSettings& settings,
                        float delta,
                        const std::array<float, 3>& kickVector,
                        float kickAmount) noexcept;

    void pushDisplay (float left, float right, bool bypassed) noexcept;

    // The live state. Written by the audio thread once per block and, rarely, by preset and state
    // restores; components written from outside during a block are not overwritten by its end.
    std::array<std::atomic<float>, 4> quaternion {};
    std::atomic<std::uint32_t> outsideWrites { 0 };

    Quaternion held {};
    Quaternion output {};
    float holdPhase = 0.0f;

    std::array<float, 3> kick {};
    std::atomic<float> kickWeight { 1.0f };
    juce::Random random;

    std::atomic<int> retriggerMode { retriggerRandomKick };
    std::atomic<int> bucket { bucketMixed };

    int note = 69;
    float pitch = 69.0f;
    float frequency = 440.0f;
    float sampleRate = 48000.0f;
    float phaseIncrement = 440.0f / 48000.0f;
    float storedBend = 0.0f;
    float displayStep = 1.0f;
    float displayPhase = 0.0f;

    std::array<std::atomic<float>, numParameters> baseValues {};
    float lastFrequencySetting = 440.0f;
    // Set when a re-tune used the unmodulated FREQ, so the next sample recomputes with the
    // modulated one instead of trusting the cached setting.
    std::atomic<bool> frequencyStale { false };
    std::array<int, numParameters> targetIndices {};

    CircularBuffer<OscillatorFrame>* displayFrames = nullptr;
    std::atomic<float>* displayLevel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKsc)
};

#pragma once

#include "dsp/LinearRamp.h"
#include "feed/CircularBuffer.h"
#include "modulation/ModulatableModule.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>

// The modulator built into the VPS oscillator: two cosines whose frequencies stand in a set ratio,
// the second with a phase offset, so that (x, y) traces a Lissajous figure. It runs at audio rate
// or, in LFO mode, a thousand times slower, and can follow the keyboard.
class LissajouOsc : public juce::AudioProcessorValueTreeState::Listener, public ModulatableModule
{
public:
    LissajouOsc();
    ~LissajouOsc() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setupModulation() override;

    // Recomputes both frequency targets from the frequency setting, ratio, key tracking and mode.
    void UpdateFreqs();

    // Advances one sample; the pair is then in getX() and getY(), each within [-0.5, 0.5].
    void oscillate();
    // numSamples calls of oscillate, with the pairs written to xs and ys.
    void oscillateBlock (int numSamples, float* xs, float* ys);
    // numSamples calls of oscillate whose pairs only the last one is kept of (a silent voice's
    // modulator). While nothing moves (no staged change, no modulation read per sample, no ramp, no
    // display), the phases leap the whole stretch at once: the same phases up to rounding, at the
    // cost of one sample instead of numSamples.
    void skip (int numSamples);
    // Between these two calls (around the owner's block) oscillate uses its modulated parameters as
    // read once at the block's start; outside them it asks the context each time.
    void startBlock() noexcept;
    void endBlock() noexcept { blockReadersReady = false; }

    // Set by the owning oscillator.
    void setSampleRate (float newSampleRate) noexcept;
    void prepareRamps (int rampLength) noexcept;
    void setNote (int newNote, float newPitch, float newBend) noexcept;
    void setBend (float newBend) noexcept { bend = newBend; }
    int getNote() const noexcept { return note; }
    float getBend() const noexcept { return bend; }
    void resetPhases() noexcept;
    bool shouldRetrigger() const noexcept { return retrigger.load (std::memory_order_relaxed); }

    // While set, every produced pair (one in a thousand in LFO mode) goes to the display ring.
    void setDisplayEnabled (bool enabled) noexcept { displayEnabled.store (enabled, std::memory_order_relaxed); }
    bool isDisplayEnabled() const noexcept { return displayEnabled.load (std::memory_order_relaxed); }
    void setDisplayRing (CircularBuffer<OscillatorFrame>* frames) noexcept { displayFrames = frames; }
    CircularBuffer<OscillatorFrame>* getDisplayRing() const noexcept { return displayFrames; }

    float getX() const noexcept { return x; }
    float getY() const noexcept { return y; }
    float getFrequencyXTarget() const noexcept { return frequencyX.getTargetValue(); }
    float getFrequencyYTarget() const noexcept { return frequencyY.getTargetValue(); }
    float getPhaseX() const noexcept { return phaseX; }
    float getPhaseY() const noexcept { return phaseY; }
    bool isPhaseOffsetRamping() const noexcept { return phaseOffset.isSmoothing(); }

    // 0.5·cos(2π·phase − π) = −0.5·cos(2π·phase), the [6/6] Padé form, for a phase in [0, 1).
    static float halfCosine (float phase) noexcept;

private:
    enum Parameter : int
    {
        pFREQ,
        pRATIO,
        pPHASE,
        pKEYTRACK,
        numParameters
    };

    // Parameter changes arrive on any thread; the ramps they retarget belong to the audio thread,
    // which applies them at its next sample.
    enum PendingChange : std::uint32_t
    {
        pendingFrequency = 1u << 0,
        pendingRatio = 1u << 1,
        pendingKeyTracking = 1u << 2,
        pendingMode = 1u << 3,
        pendingPhase = 1u << 4
    };

    void applyPendingChanges() noexcept;
    float readParameter (Parameter parameter) noexcept;
    // One sample of the phases: the phase the x output shows and the one the y output shows.
    void advancePhases (float& phaseOfX, float& phaseOfY) noexcept;
    // The per-sample control part of advancePhases: staged settings, modulation, frequency targets.
    void advanceControls() noexcept;
    void writeDisplay() noexcept;
    void writeDisplay (bool slowDisplay) noexcept;
    bool canLeap() const noexcept;
    template <typename Wrap>
    void skipToSlowDisplay (int numSamples, float incrementX, float incrementY, float delta, Wrap wrap) noexcept;

    int note = 69;
    float pitch = 69.0f;
    float bend = 0.0f;
    float phaseX = 0.0f;
    float phaseY = 0.0f;
    float sampleRate = 48000.0f;

    float frequencySetting = 440.0f;
    float ratio = 1.0f;
    float keyTracking = 0.0f;
    std::atomic<bool> lfoMode { true };
    std::atomic<bool> retrigger { false };

    LinearRamp frequencyX { 440.0f };
    LinearRamp frequencyY { 440.0f };
    LinearRamp phaseOffset { 0.0f };

    float x = 0.0f;
    float y = 0.0f;

    std::atomic<bool> displayEnabled { false };
    int displayCounter = 0;
    float lastDisplayedX = 0.0f;
    float lastDisplayedY = 0.0f;
    CircularBuffer<OscillatorFrame>* displayFrames = nullptr;

    std::array<int, numParameters> targetIndices {};
    std::array<std::atomic<float>, numParameters> baseValues {};
    std::array<float, numParameters> blockValues {};
    std::array<bool, numParameters> blockValueReady {};
    bool blockReadersReady = false;
    std::atomic<std::uint32_t> pendingChanges { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LissajouOsc)
};

#pragma once

#include "dsp/LinearRamp.h"
#include "modulation/Envelope.h"
#include "modulation/ModulatableModule.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>

// The amplifier of a voice: turns its attack-hold-decay-sustain-release envelope, the note velocity
// and a constant level into one gain per sample. The voice multiplies its signal by these gains and
// treats a sub-block without any gain above zero as silent.
//
// Threads: parameterChanged may arrive on any thread and only stores values; the audio thread picks
// them up at the next computeGains, so the envelope is only ever touched by the thread rendering.
class VEKVCA : public juce::AudioProcessorValueTreeState::Listener, public ModulatableModule
{
public:
    VEKVCA();
    ~VEKVCA() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setupModulation() override;

    // Sizes the gain list for the largest sub-block and sets the ramps and the envelope to the rate.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Fills gains[0 .. numSamples - 1] and answers whether any of them is above zero.
    bool computeGains (int numSamples);

    // True while the amplifier is closed and stays closed until a note starts or a setting opens it:
    // the envelope rests at 0, the level is 0 and unmodulated.
    bool isQuietAtRest() const noexcept;

    // Note start: stores the velocity (0..1) and starts the attack from the envelope's present level.
    void startNote (float noteVelocity);
    // Note stop: the envelope releases from its present level.
    void releaseNote();

    float getGain (int sampleIndex) const noexcept
    {
        return sampleIndex >= 0 && sampleIndex < gains.size() ? gains.getUnchecked (sampleIndex) : 0.0f;
    }

    // Constant level in decibel mode: 100 * level - 100 dB, and exactly 0 at -100 dB or below.
    static float levelToGain (float level) noexcept;
    // The sustain setting as the envelope applies it: the same decibel mapping, in double precision.
    static double sustainToLevel (double sustainSetting) noexcept;

    // The modulated parameters, in the order their target indices are cached.
    enum Parameter
    {
        levelParameter = 0,
        velocityAmountParameter,
        envelopeAmountParameter,
        attackParameter,
        decayParameter,
        sustainParameter,
        releaseParameter,
        curveParameter,
        numParameters
    };

    int getTargetIndex (Parameter parameter) const noexcept { return targetIndices[(size_t) parameter]; }

    Envelope<float, double> envelope;
    float velocity = 0.0f;
    juce::Array<float> gains;

private:
    struct EnvelopeSettings
    {
        float attack = 0.2f;
        float decay = 0.5f;
        float sustain = 0.0f;
        float release = 0.5f;
        float curve = 0.8f;
    };

    bool hasLiveTarget() const noexcept;
    float baseValue (Parameter parameter) const noexcept;
    float readParameter (Parameter parameter, int sampleIndex) const noexcept;
    void applyEnvelopeSettings (const EnvelopeSettings& wanted, bool force, float tolerance);
    void computePlainGains (int numSamples);
    void computeModulatedGains (int numSamples);
    float nextGain() noexcept;
    // The gain for an envelope value, taking the smoothers' next values.
    float gainFor (float envelopeValue) noexcept;

    std::array<std::atomic<float>, numParameters> baseValues;
    std::array<int, numParameters> targetIndices;
    EnvelopeSettings applied;
    std::atomic<bool> parametersChanged { false };

    LinearRamp levelSmoother { 1.0f };
    LinearRamp envelopeAmountSmoother { 0.0f };
    LinearRamp velocityAmountSmoother { 0.0f };

    bool anyAboveZero = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKVCA)
};

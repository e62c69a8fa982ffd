#pragma once

#include "dsp/LinearRamp.h"
#include "modulation/ModulatableModule.h"

#include <JuceHeader.h>

#include <atomic>

// The last module of a voice: scales the voice by a drive gain given in decibels and pans it with a
// balance control, both smoothed per sample. -100 dB or less mutes.
//
// Threads: parameterChanged may arrive on any thread and only stores the values; everything else
// runs on the thread rendering the voice.
class VoiceGain : public ModulatableModule, public juce::AudioProcessorValueTreeState::Listener
{
public:
    VoiceGain();
    ~VoiceGain() override;

    void setupModulation() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Sets both ramps to floor(rate × 0.003) samples and snaps them to their targets. Until a
    // parameter callback has delivered a value, the parameter's default is restored.
    void prepare (double sampleRate);

    // Scales and pans n samples in place. Without a right channel (a mono voice) only the drive
    // applies: there is nothing to balance.
    void process (float* left, float* right, int numSamples) noexcept;

    // Advances both ramps by n samples without touching audio (a silent voice).
    void skip (int numSamples) noexcept;

    // 10^(dB / 20), and exactly 0 at -100 dB or below.
    static float driveToGain (float decibels) noexcept;

    float getCurrentDriveGain() const noexcept { return driveRamp.getCurrentValue(); }
    float getCurrentBalance() const noexcept { return balanceRamp.getCurrentValue(); }

private:
    std::atomic<float> driveDb { -12.0f };
    std::atomic<float> balance { 0.0f };
    LinearRamp driveRamp { defaultDriveGain };
    LinearRamp balanceRamp { 0.0f };
    int driveTarget = -1;
    int balanceTarget = -1;
    ModulatedParameterReader driveReader;
    ModulatedParameterReader balanceReader;
    float sampleRate = 44100.0f;
    std::atomic<bool> driveSet { false };
    std::atomic<bool> balanceSet { false };

    static constexpr float defaultDriveGain = 0.25118864f; // -12 dB

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceGain)
};

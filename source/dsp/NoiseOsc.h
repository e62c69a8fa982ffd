#pragma once

#include "dsp/OscBase.h"
#include "modulation/ModulatableModule.h"

#include <JuceHeader.h>

#include <atomic>

// Stereo white noise with one level control. It has no pitch, ignores note events and feeds no
// display.
class NoiseOsc : public OscBase, public juce::AudioProcessorValueTreeState::Listener, public ModulatableModule
{
public:
    NoiseOsc();
    ~NoiseOsc() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void noteOn (int note, float velocity, float pitchBend) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // A bypassed block leaves the generator where it was, so an unheard one has nothing to do.
    void advanceUnheard (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void SetFreq (int note, float fraction) override;
    void SetPitchBendValue (float semitones) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setupModulation() override;

    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }
    juce::int64 getRandomSeed() const noexcept { return random.getSeed(); }

private:
    juce::Random random;
    std::atomic<float> level { 0.5f };
    int levelTarget = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseOsc)
};

#pragma once

#include "modulation/ModulatableModule.h"
#include "parameters/ModuleTypes.h"

#include <JuceHeader.h>

#include <atomic>

// What a voice needs of its current filter. A filter whose context is bypassed, or whose `enabled`
// flag is false, leaves the block unchanged; each filter decides what it keeps advancing meanwhile.
class FilterBase : public ModulatableModule, public juce::AudioProcessorValueTreeState::Listener
{
public:
    ~FilterBase() override = default;

    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual void process (const juce::dsp::ProcessContextReplacing<float>& context) = 0;
    virtual void reset() = 0;

    virtual void setCutoffFrequency (float frequency) = 0;
    virtual void setResonance (float resonance) = 0;
    virtual void setDrive (float drive) = 0;
    virtual void setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }

    virtual void noteOn (int note, float velocity, float pitchBend) = 0;
    virtual void noteOff (float velocity, bool allowTailOff) = 0;
    virtual void stopNote (float velocity, bool allowTailOff) { juce::ignoreUnused (velocity, allowTailOff); }

    // Both write the pitch offset that keyboard tracking reads (in semitones).
    virtual void setPitchBendValue (float semitones) = 0;
    // The fractional MIDI note number the voice is playing now.
    virtual void setVirtualMidiNote (float note) = 0;
    virtual void setKeyboardTracking (float amount) = 0;

    virtual juce::String getFilterTypeName() const = 0;
    virtual bool supportsResonance() const { return true; }
    virtual bool supportsDrive() const { return false; }
    virtual bool supportsKeyboardTracking() const { return true; }
    virtual int getLatency() const = 0;

    void parameterChanged (const juce::String& parameterID, float newValue) override = 0;

    // The voice never changes it; the flag exists so that a filter can be switched off as a whole.
    std::atomic<bool> enabled { true };
    float pitchOffset = 0.0f;
};

// Whether a group of filters of one type can run side by side in vector lanes: two, four or (where the
// type takes it) eight of them, each a different filter running its whole stereo block, every block as
// long as the first.
template <typename Filter>
bool canRunTogether (Filter* const* filters,
                     const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                     int count,
                     int largestGroup) noexcept
{
    if ((count != 2 && count != 4 && count != 8) || count > largestGroup)
        return false;

    const auto numSamples = contexts[0]->getOutputBlock().getNumSamples();
    for (int k = 0; k < count; ++k)
    {
        if (contexts[k]->getOutputBlock().getNumSamples() != numSamples
            || !filters[k]->runsWholeStereoBlock (*contexts[k]))
            return false;
        for (int other = 0; other < k; ++other)
            if (filters[other] == filters[k])
                return false;
    }
    return true;
}

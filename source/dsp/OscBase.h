#pragma once

#include "parameters/ModuleTypes.h"

#include <JuceHeader.h>

#include <atomic>

// The first two channels of an oscillator's output block (null where the block has fewer) and its
// length: an oscillator writes at most a stereo pair.
struct StereoOutput
{
    explicit StereoOutput (const juce::dsp::AudioBlock<float>& block) noexcept
        : left (block.getNumChannels() > 0 ? block.getChannelPointer (0) : nullptr)
        , right (block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr)
        , numSamples (static_cast<int> (block.getNumSamples()))
    {
    }

    void write (int sample, float leftValue, float rightValue) const noexcept
    {
        if (left != nullptr)
            left[sample] = leftValue;
        if (right != nullptr)
            right[sample] = rightValue;
    }

    void clear() const noexcept
    {
        for (auto* channel : { left, right })
            if (channel != nullptr)
                juce::FloatVectorOperations::clear (channel, numSamples);
    }

    float* const left;
    float* const right;
    const int numSamples;
};

// What a voice needs of its current oscillator. Oscillators are members of their voice and are
// never deleted through this interface, hence the protected, non-virtual destructor.
class OscBase
{
public:
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual void noteOn (int note, float velocity, float pitchBend) = 0;
    virtual void stopNote (float velocity, bool allowTailOff) = 0;

    // Replaces the context's block with the oscillator's signal. A bypassed context still
    // advances the oscillator; each oscillator documents what it writes meanwhile.
    virtual void process (const juce::dsp::ProcessContextReplacing<float>& context) = 0;

    // Moves the oscillator on over a bypassed block whose samples nobody reads: what process does
    // for that block, except that an oscillator may leave the block's samples as they were.
    virtual void advanceUnheard (const juce::dsp::ProcessContextReplacing<float>& context) { process (context); }

    // Tunes to the fractional MIDI note number note + fraction.
    virtual void SetFreq (int note, float fraction) = 0;
    virtual void SetPitchBendValue (float semitones) = 0;

    // The display focus decides which voice the editor's oscillator views follow. It can be moved
    // from the parameter thread as well as the audio thread, hence the atomic.
    virtual void setFocus (bool shouldHaveFocus) { focus.store (shouldHaveFocus, std::memory_order_relaxed); }
    virtual bool hasFocus() { return focus.load (std::memory_order_relaxed); }

    // Called each time the oscillator becomes the voice's current one.
    virtual void setActive() {}

protected:
    OscBase() = default;
    ~OscBase() = default;

    std::atomic<bool> focus { false };
};

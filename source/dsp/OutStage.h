#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <vector>

// The last step of the synthesiser: an optional anti-aliased soft clip (first-order antiderivative
// of tanh), then the main level. Runs at the rendering rate, before any down-sampling.
class OutStage final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct SoftClipState
    {
        float previousInput = 0.0f;
        float epsilon = 0.00001f;
        float previousAntiderivative = 0.0f;
    };

    OutStage();
    ~OutStage() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Keeps one soft-clip state per output channel; existing states keep their values.
    void prepare (int numChannels, double sampleRate);

    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // ln(cosh(x)) without overflow for large |x|.
    static float logCosh (float x) noexcept;

    bool isSoftClipOn() const noexcept { return softClip.load (std::memory_order_relaxed); }
    float getMainLevelDb() const noexcept { return mainLevel.load (std::memory_order_relaxed); }
    const std::vector<SoftClipState>& getChannelStates() const noexcept { return channelStates; }

private:
    void softClipChannel (float* samples, int numSamples, SoftClipState& state) noexcept;
    // NaN and infinities become silence.
    static void replaceNonFinite (float* samples, int numSamples) noexcept;

    juce::dsp::ProcessorState::Ptr state;
    std::vector<SoftClipState> channelStates;
    std::atomic<bool> softClip { false };
    std::atomic<float> mainLevel { 0.0f };
    double currentSampleRate = 44100.0;
};

#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

// Brings a signal rendered at 2^n times the host rate back down to the host rate through cascaded
// half-band polyphase IIR stages. The synthesiser renders straight into the top stage's buffer,
// so only the down path is ever driven; every stage works on plain AudioBuffers.
template <typename SampleType>
class AudioBufferOverSamplerSampler
{
public:
    enum class FilterType
    {
        polyphaseIIR
    };

    class OversamplingStage
    {
    public:
        OversamplingStage (size_t channels, size_t stageFactor)
            : numChannels (channels)
            , factor (stageFactor)
        {
        }
        virtual ~OversamplingStage() = default;

        virtual SampleType getLatencyInSamples() const = 0;

        virtual void initProcessing (size_t maximumSamples)
        {
            buffer.setSize ((int) numChannels, (int) (maximumSamples * factor), false, false, true);
        }

        virtual void reset() { buffer.clear(); }

        // Fills the first numSamples * factor samples of this stage's buffer from numSamples input samples.
        virtual void processSamplesUp (const juce::AudioBuffer<SampleType>& input, size_t numSamples) = 0;

        // Writes numSamples output samples from the first numSamples * factor samples of this stage's buffer.
        virtual void processSamplesDown (juce::AudioBuffer<SampleType>& output, size_t numSamples) = 0;

        size_t numChannels;
        size_t factor;
        juce::AudioBuffer<SampleType> buffer;
    };

    AudioBufferOverSamplerSampler() = default;

    void addOversamplingStage (FilterType,
                               SampleType upTransitionWidth,
                               SampleType upStopbandDb,
                               SampleType downTransitionWidth,
                               SampleType downStopbandDb);

    void reset() noexcept;
    void initProcessing (size_t maximumSamplesBeforeOversampling);

    // Latency in samples at the host rate.
    SampleType getLatencyInSamples() const noexcept;

    // Brings output.getNumSamples() samples down from the top stage into output.
    void processSamplesDown (juce::AudioBuffer<SampleType>& output) noexcept;

    // The top stage's buffer, which the synthesiser renders into; null when there is no stage.
    juce::AudioBuffer<SampleType>* getTopStageBuffer() noexcept;

    size_t getOversamplingFactor() const noexcept { return factor; }
    size_t getNumStages() const noexcept { return stages.size(); }
    bool isReady() const noexcept { return ready; }

private:
    size_t factor = 1;
    size_t numChannels = 2;
    std::vector<std::unique_ptr<OversamplingStage>> stages;
    bool ready = false;
};

// One 2x stage: a half-band low-pass built from two paths of cascaded first-order allpass sections.
template <typename SampleType>
class Oversampling2TimesPolyphaseIIR final : public AudioBufferOverSamplerSampler<SampleType>::OversamplingStage
{
public:
    using Stage = typename AudioBufferOverSamplerSampler<SampleType>::OversamplingStage;

    Oversampling2TimesPolyphaseIIR (size_t channels,
                                    SampleType upTransitionWidth,
                                    SampleType upStopbandDb,
                                    SampleType downTransitionWidth,
                                    SampleType downStopbandDb);

    SampleType getLatencyInSamples() const override { return latency; }
    void reset() override;
    void processSamplesUp (const juce::AudioBuffer<SampleType>& input, size_t numSamples) override;
    void processSamplesDown (juce::AudioBuffer<SampleType>& output, size_t numSamples) override;

private:
    using Structure = typename juce::dsp::FilterDesign<SampleType>::IIRPolyphaseAllpassStructure;

    static juce::dsp::IIR::Coefficients<SampleType> getCoefficients (const Structure& structure);
    static SampleType latencyOf (const Structure& structure);
    static void appendAllpassCoefficients (const Structure& structure, juce::Array<SampleType>& destination);

    juce::Array<SampleType> coefficientsUp, coefficientsDown;
    SampleType latency = 0;
    juce::AudioBuffer<SampleType> v1Up, v1Down;
    juce::Array<SampleType> delayDown;
};

#pragma once

#include "dsp/FilterCores.h"
#include "services/XpanderFilterBank.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Per-sample control values of the Xpander filter, shared by its channel cores. The left vectors
// serve channel index 0, the right ones every other channel.
template <typename SampleType>
struct XpanderParams : public juce::dsp::ProcessorState
{
    using Ptr = juce::ReferenceCountedObjectPtr<XpanderParams>;

    std::vector<SampleType> leftCutoff;
    std::vector<SampleType> rightCutoff;
    std::vector<SampleType> leftFeedback;
    std::vector<SampleType> rightFeedback;
    std::vector<SampleType> drive;

    int modeIndex = 0;
    const XpanderFilterBank* modes = nullptr;

    void resize (size_t numSamples)
    {
        for (auto* vector : { &leftCutoff, &rightCutoff, &leftFeedback, &rightFeedback, &drive })
            vector->resize (numSamples, SampleType (0));
    }
};

// One channel of the Xpander filter: four zero-delay-feedback one-pole low-pass stages with a
// tanh-limited resonance loop; the mode mixes the stage input and the four stage outputs.
template <typename SampleType>
class SimpleXpanderFilter
{
public:
    SimpleXpanderFilter (XpanderParams<SampleType>& sharedParams, int channel)
        : params (sharedParams)
        , channelIndex (channel)
    {
    }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = static_cast<SampleType> (newSampleRate);
        maximumCutoff = maximumCutoffFor (sampleRate);

        if (modes == nullptr)
            modes = params.modes;

        reset();
    }

    void reset() noexcept
    {
        s1 = s2 = s3 = s4 = SampleType (0);
        coefficientCutoff = std::numeric_limits<SampleType>::quiet_NaN();
    }

    void process (const SampleType* input, SampleType* output, int numSamples) noexcept
    {
        const auto& mode = currentMode();

        for (int i = 0; i < numSamples; ++i)
            output[i] = step (mode, i, input[i]);
    }

    // Both channels of a stereo pair in one pass: their recursions are independent, so each one's
    // chain of dependent stages fills the other's waits. Each channel gets what process would give it.
    void processPair (SimpleXpanderFilter& other,
                      const SampleType* input,
                      SampleType* output,
                      const SampleType* otherInput,
                      SampleType* otherOutput,
                      int numSamples) noexcept
    {
        const auto& mode = currentMode();
        const auto& otherMode = other.currentMode();

        for (int i = 0; i < numSamples; ++i)
        {
            output[i] = step (mode, i, input[i]);
            otherOutput[i] = other.step (otherMode, i, otherInput[i]);
        }
    }

    int getChannelIndex() const noexcept { return channelIndex; }
    SampleType getMaximumCutoff() const noexcept { return maximumCutoff; }

    // The cutoff is held below Nyquist so that tan(pi * cutoff / rate) stays finite and positive at
    // every internal rate, including unoversampled 32 and 44.1 kHz.
    static SampleType maximumCutoffFor (SampleType rate) noexcept
    {
        return std::min (SampleType (20000), SampleType (0.45) * std::max (rate, SampleType (1)));
    }

private:
    // The filter's lanes run this channel's recursion beside other channels'.
    friend class XpanderLanes;

    SampleType step (const XpanderModeData& mode, int i, SampleType input) noexcept
    {
        const auto index = static_cast<size_t> (i);
        const auto& c = mode.coeffs;
        const auto cutoff =
            std::min ((channelIndex == 0 ? params.leftCutoff : params.rightCutoff)[index], maximumCutoff);
        if (cutoff != coefficientCutoff)
        {
            coefficientCutoff = cutoff;
            g = std::tan (SampleType (3.1415927) * cutoff / sampleRate);
            inverse = SampleType (1) / (SampleType (1) + g);
        }

        const auto feedback = (channelIndex == 0 ? params.leftFeedback : params.rightFeedback)[index];
        const auto u = params.drive[index] * input - mode.kTrim * feedback * saturate (s4);

        SampleType y1;
        if (mode.bypassFirstStage)
        {
            y1 = u;
            s1 = u;
        }
        else
        {
            y1 = onePole (s1, u, g, inverse);
        }

        const auto y2 = onePole (s2, y1, g, inverse);
        const auto y3 = onePole (s3, y2, g, inverse);
        const auto y4 = onePole (s4, y3, g, inverse);

        return ((c[0] * u + c[1] * y1) + (c[2] * y2 + c[3] * y3) + c[4] * y4) * mode.makeupGain;
    }

    static SampleType onePole (SampleType& state, SampleType in, SampleType g, SampleType inverse) noexcept
    {
        const auto y = (state + g * in) * inverse;
        state = y + g * (in - y);
        return y;
    }

    const XpanderModeData& currentMode() const noexcept
    {
        if (modes != nullptr && !modes->modes.empty())
        {
            const auto index = params.modeIndex;
            const auto count = static_cast<int> (modes->modes.size());
            return modes->modes[static_cast<size_t> (index >= 0 && index < count ? index : 0)];
        }

        return fallbackMode;
    }

    // Used only when no bank is reachable: a plain four-pole low-pass.
    inline static const XpanderModeData fallbackMode { "24dB LP", { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, 1.0f, false, 1.0f };

    XpanderParams<SampleType>& params;
    const XpanderFilterBank* modes = nullptr;
    SampleType sampleRate = SampleType (44100);
    SampleType maximumCutoff = SampleType (19845);
    const int channelIndex;
    SampleType s1 = 0, s2 = 0, s3 = 0, s4 = 0;

    // The stage coefficient and the cutoff it was computed for: a cutoff that holds keeps it.
    SampleType coefficientCutoff = std::numeric_limits<SampleType>::quiet_NaN();
    SampleType g = 0, inverse = 1;
};

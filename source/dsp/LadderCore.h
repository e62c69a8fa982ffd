#pragma once

#include "dsp/FilterCores.h"

#include <JuceHeader.h>

#include <cmath>
#include <vector>

// Per-sample control values of the ladder, computed once per block sample by the filter and read by
// every channel's core.
template <typename SampleType>
struct LadderParams : public juce::dsp::ProcessorState
{
    using Ptr = juce::ReferenceCountedObjectPtr<LadderParams>;

    // Scales every tanh argument; the stage coefficient is divided by it, so the stages stay close
    // to linear at audio levels.
    static constexpr SampleType thermalScale = static_cast<SampleType> (2.5e-5);

    std::vector<SampleType> drive;
    std::vector<SampleType> tune;
    std::vector<SampleType> feedback;

    void resize (size_t numSamples)
    {
        drive.resize (numSamples, SampleType (0));
        tune.resize (numSamples, SampleType (0));
        feedback.resize (numSamples, SampleType (0));
    }
};

// One channel of the four-pole tanh ladder (Huovilainen model): four one-pole stages, the output
// averaged over two samples for the feedback tap, a softly limited feedback path and a 5 Hz DC
// blocker on the output.
class LadderCore
{
public:
    explicit LadderCore (LadderParams<float>& sharedParams)
        : params (sharedParams)
    {
    }

    void prepare (double sampleRate) noexcept
    {
        dcBlocker.prepare (sampleRate);
        reset();
    }

    void reset() noexcept
    {
        s1 = s2 = s3 = s4 = 0.0f;
        t1 = t2 = t3 = 0.0f;
        average = previousS4 = 0.0f;
        dcBlocker.reset();
    }

    void process (const float* input, float* output, int numSamples) noexcept
    {
        const auto thermal = params.thermalScale;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = input[i];
            const auto drive = params.drive[static_cast<size_t> (i)];
            const auto tune = params.tune[static_cast<size_t> (i)];
            const auto feedback = params.feedback[static_cast<size_t> (i)];

            const auto compensatedInput = inputCompensation * std::min (drive, 1.0f) * x;
            const auto limitedTap = 100.0f * saturate (0.01f * average);
            const auto u = saturate (thermal * (drive * x + feedback * (compensatedInput - limitedTap)));

            s1 += tune * (u - t1);
            t1 = saturate (thermal * s1);
            s2 += tune * (t1 - t2);
            t2 = saturate (thermal * s2);
            s3 += tune * (t2 - t3);
            t3 = saturate (thermal * s3);
            const auto s4New = s4 + tune * (t3 - saturate (thermal * s4));

            average = (s4New + previousS4) * 0.5f;
            s4 = previousS4 = s4New;

            output[i] = dcBlocker.process (average);
        }
    }

    float getDcBlockerPole() const noexcept { return dcBlocker.getPole(); }

private:
    LadderParams<float>& params;

    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float t1 = 0.0f, t2 = 0.0f, t3 = 0.0f;
    float average = 0.0f;
    float previousS4 = 0.0f;
    const float inputCompensation = 0.5f;
    DcBlocker dcBlocker;
};

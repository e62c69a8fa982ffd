#include "dsp/OutStage.h"

#include "parameters/ParameterConstants.h"

#include <bit>
#include <cmath>
#include <cstdint>

OutStage::OutStage()
    : state (new juce::dsp::ProcessorState())
{
}

OutStage::~OutStage() = default;

void OutStage::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID.contains (OUT_SOFT_CLIP))
        softClip.store (newValue > 0.5f, std::memory_order_relaxed);
    else if (parameterID.contains (OUT_MAIN_LEVEL))
        mainLevel.store (newValue, std::memory_order_relaxed);
}

void OutStage::prepare (int numChannels, double sampleRate)
{
    channelStates.resize ((size_t) juce::jmax (0, numChannels));
    currentSampleRate = sampleRate;
}

float OutStage::logCosh (float x) noexcept
{
    // ln cosh x = |x| - ln 2 + ln(1 + e^(-2|x|)): exact, and never overflows as cosh does past |x| ~ 89.
    const auto a = std::abs (x);
    if (a < 9.0f)
        return std::log (std::cosh (x));
    constexpr float ln2 = 0.693147180559945f;
    return a - ln2 + std::log1p (std::exp (-2.0f * a));
}

// A bit test rather than std::isfinite, so that no floating-point optimisation setting can drop it.
// Branch-free, so that the compiler vectorises the loop.
void OutStage::replaceNonFinite (float* samples, int numSamples) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto bits = std::bit_cast<std::uint32_t> (samples[i]);
        samples[i] = (bits & exponentBits) == exponentBits ? 0.0f : samples[i];
    }
}

void OutStage::softClipChannel (float* samples, int numSamples, SoftClipState& s) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        const auto antiderivative = logCosh (x);
        const auto difference = x - s.previousInput;

        const auto y = std::abs (difference) >= s.epsilon ? (antiderivative - s.previousAntiderivative) / difference
                                                          : std::tanh ((x + s.previousInput) * 0.5f);

        s.previousAntiderivative = antiderivative;
        s.previousInput = x;
        samples[i] = y;
    }
}

void OutStage::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto channels = juce::jmin (buffer.getNumChannels(), (int) channelStates.size());

    // Whatever went wrong upstream, a NaN or an infinity must neither reach the host nor settle in the
    // clip's memory, where it would poison every later sample of the channel.
    if (isSoftClipOn() && numSamples > 0)
        for (int c = 0; c < channels; ++c)
        {
            auto* samples = buffer.getWritePointer (c, startSample);
            replaceNonFinite (samples, numSamples);
            softClipChannel (samples, numSamples, channelStates[(size_t) c]);
        }

    const auto levelDb = getMainLevelDb();
    const auto gain = levelDb > -100.0f ? std::pow (10.0f, levelDb * 0.05f) : 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c, startSample);
        juce::FloatVectorOperations::multiply (samples, gain, numSamples);
        replaceNonFinite (samples, numSamples);
    }
}

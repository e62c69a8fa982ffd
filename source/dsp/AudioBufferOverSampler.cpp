/*
 * Turns a signal rendered at 2^n times the host rate back into host-rate audio through a chain of
 * 2x stages. Each stage is a half-band low-pass made of two paths of cascaded first-order allpass
 * sections, with coefficients from JUCE's polyphase allpass design. The sampler keeps its stages
 * in rate order: stage 0 is nearest the host rate, and the last is the top rate the synthesiser
 * renders into. Stages must be added before initProcessing, which sizes every stage's buffer and
 * sets the ready flag; until then reset and processSamplesDown do nothing. Going down, each stage
 * filters its own buffer into the buffer of the stage below, and stage 0 writes the host output.
 */
#include "dsp/AudioBufferOverSampler.h"

#include "dsp/SilenceCheck.h"

namespace
{
// One first-order allpass section: y = a x + s, s <- x - a y.
template <typename SampleType>
inline SampleType runAllpassChain (const SampleType* coefficients, SampleType* state, int first, int last, SampleType x)
{
    // Sections run in series, each one's output feeding the next. The state array holds one value
    // per section, so the direct path [0, directStages) and the delayed path [directStages,
    // numStages) share one row without overlapping.
    for (int n = first; n < last; ++n)
    {
        const auto y = coefficients[n] * x + state[n];
        state[n] = x - coefficients[n] * y;
        x = y;
    }
    return x;
}
} // namespace

//==============================================================================
template <typename SampleType>
Oversampling2TimesPolyphaseIIR<SampleType>::Oversampling2TimesPolyphaseIIR (size_t channels,
                                                                            SampleType upTransitionWidth,
                                                                            SampleType upStopbandDb,
                                                                            SampleType downTransitionWidth,
                                                                            SampleType downStopbandDb)
    : Stage (channels, 2)
{
    using Design = juce::dsp::FilterDesign<SampleType>;
    const auto structureUp = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (upTransitionWidth, upStopbandDb);
    const auto structureDown =
        Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (downTransitionWidth, downStopbandDb);

    // getLatencyInSamples divides each stage's sum by the cumulative factor to express it at the
    // host rate.
    latency = latencyOf (structureUp) + latencyOf (structureDown);
    appendAllpassCoefficients (structureUp, coefficientsUp);
    appendAllpassCoefficients (structureDown, coefficientsDown);

    // One state value per section and channel, matching the coefficient count.
    v1Up.setSize ((int) channels, coefficientsUp.size());
    v1Down.setSize ((int) channels, coefficientsDown.size());
    // Per channel, the delayed path's most recent output, carried to the next output sample and
    // across blocks.
    delayDown.resize ((int) channels);
    // The inherited buffer is still empty here; only initProcessing gives it a size.
    reset();
}

template <typename SampleType>
void Oversampling2TimesPolyphaseIIR<SampleType>::appendAllpassCoefficients (const Structure& structure,
                                                                            juce::Array<SampleType>& destination)
{
    // Each section is a first-order allpass; its first coefficient is all the cascade needs.
    for (int i = 0; i < structure.directPath.size(); ++i)
        destination.add (structure.directPath.getObjectPointer (i)->coefficients[0]);

    // The first delayed-path section is the pure delay that the polyphase split provides.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        destination.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
}

template <typename SampleType>
SampleType Oversampling2TimesPolyphaseIIR<SampleType>::latencyOf (const Structure& structure)
{
    // The phase at a frequency near DC, with a sample rate of 1, divided by -2πf gives the delay
    // in samples: a phase of -2π·0.0001·3 rad gives 3 samples.
    constexpr double probeFrequency = 0.0001;
    const auto coefficients = getCoefficients (structure);
    return static_cast<SampleType> (-coefficients.getPhaseForFrequency (probeFrequency, 1.0)
                                    / (probeFrequency * juce::MathConstants<double>::twoPi));
}

// Builds the whole filter as one transfer function. Each path's sections are multiplied into N/D,
// then the two paths are summed as (N1·D2 + N2·D1) / (D1·D2). Unlike appendAllpassCoefficients,
// this includes the delayed path's first section, so its delay counts toward the latency. The gain
// of the sum does not matter, because only its phase is read.
template <typename SampleType>
juce::dsp::IIR::Coefficients<SampleType>
Oversampling2TimesPolyphaseIIR<SampleType>::getCoefficients (const Structure& structure)
{
    using Polynomial = juce::dsp::Polynomial<SampleType>;
    constexpr auto one = static_cast<SampleType> (1);

    const auto combine = [] (const auto& path, Polynomial& numerator, Polynomial& denominator)
    {
        for (auto* section : path)
        {
            const auto* c = section->getRawCoefficients();
            // JUCE stores a first-order section as b0, b1, a1 and a second-order one as b0, b1,
            // b2, a1, a2, with a0 normalised to 1; hence the leading 1 in each denominator.
            if (section->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
            }
        }
    };

    Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });
    combine (structure.directPath, numerator1, denominator1);
    combine (structure.delayedPath, numerator2, denominator2);

    // Polynomial's element access is non-const in this JUCE version.
    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<SampleType> result;
    // Cleared so that only the values added below remain.
    result.coefficients.clear();
    // Dividing by the denominator's constant term yields JUCE's layout: b0..bN, then a1..aM, with
    // a0 taken as 1.
    const auto inversion = one / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        result.coefficients.add (numerator[i] * inversion);
    for (int i = 1; i <= denominator.getOrder(); ++i)
        result.coefficients.add (denominator[i] * inversion);

    return result;
}

template <typename SampleType>
void Oversampling2TimesPolyphaseIIR<SampleType>::reset()
{
    Stage::reset();
    v1Up.clear();
    v1Down.clear();
    delayDown.fill (0);
}

template <typename SampleType>
void Oversampling2TimesPolyphaseIIR<SampleType>::processSamplesUp (const juce::AudioBuffer<SampleType>& input,
                                                                   size_t numSamples)
{
    const auto* coefficients = coefficientsUp.getRawDataPointer();
    const auto numStages = coefficientsUp.size();
    // The first numStages - numStages / 2 coefficients belong to the direct path and the rest to
    // the delayed path; with 5 coefficients, these are sections 0..2 and 3..4.
    const auto directStages = numStages - numStages / 2;
    const auto channels = juce::jmin (input.getNumChannels(), this->buffer.getNumChannels());
    // Clamped so that the writes at 2i and 2i + 1 stay inside this stage's buffer: a 512-sample
    // buffer takes at most 256 input samples.
    numSamples = juce::jmin (numSamples, (size_t) input.getNumSamples(), (size_t) this->buffer.getNumSamples() / 2);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* out = this->buffer.getWritePointer (channel);
        auto* state = v1Up.getWritePointer (channel);
        const auto* in = input.getReadPointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
        {
            // Each input sample feeds both paths; the direct path fills the even slot and the
            // delayed path the odd one.
            out[i << 1] = runAllpassChain (coefficients, state, 0, directStages, in[i]);
            out[(i << 1) + 1] = runAllpassChain (coefficients, state, directStages, numStages, in[i]);
        }
    }
}

template <typename SampleType>
void Oversampling2TimesPolyphaseIIR<SampleType>::processSamplesDown (juce::AudioBuffer<SampleType>& output,
                                                                     size_t numSamples)
{
    const auto* coefficients = coefficientsDown.getRawDataPointer();
    const auto numStages = coefficientsDown.size();
    const auto directStages = numStages - numStages / 2;
    const auto channels = juce::jmin (output.getNumChannels(), this->buffer.getNumChannels());
    numSamples = juce::jmin (numSamples, (size_t) output.getNumSamples(), (size_t) this->buffer.getNumSamples() / 2);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* in = this->buffer.getReadPointer (channel);
        auto* state = v1Down.getWritePointer (channel);
        auto* out = output.getWritePointer (channel);
        // The delayed path's output for the previous odd sample, possibly one from the previous
        // block.
        auto delay = delayDown.getUnchecked (channel);

        // Silence into filters at rest comes out as silence and leaves them at rest: an idle
        // synthesiser costs nothing here.
        if (delay == 0 && silence::isExactlyZero (state, (size_t) numStages)
            && silence::isExactlyZero (in, numSamples * 2))
        {
            juce::FloatVectorOperations::clear (out, (int) numSamples);
            continue;
        }

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto direct = runAllpassChain (coefficients, state, 0, directStages, in[i << 1]);
            // Output i averages the direct path on sample 2i with the delayed path on sample 2i -
            // 1. Holding the delayed result for one step supplies the pure delay that
            // appendAllpassCoefficients leaves out.
            out[i] = (delay + direct) * static_cast<SampleType> (0.5);
            delay = runAllpassChain (coefficients, state, directStages, numStages, in[(i << 1) + 1]);
        }

        // Saved so that the next block's first output pairs with this block's last odd sample.
        delayDown.setUnchecked (channel, delay);
    }
}

//==============================================================================
template <typename SampleType>
void AudioBufferOverSamplerSampler<SampleType>::addOversamplingStage (FilterType,
                                                                      SampleType upTransitionWidth,
                                                                      SampleType upStopbandDb,
                                                                      SampleType downTransitionWidth,
                                                                      SampleType downStopbandDb)
{
    // The FilterType argument is not read: every stage is a 2x polyphase IIR placed on top of the
    // existing ones, so three calls give a factor of 8.
    stages.push_back (std::make_unique<Oversampling2TimesPolyphaseIIR<SampleType>> (
        numChannels, upTransitionWidth, upStopbandDb, downTransitionWidth, downStopbandDb));
    factor *= 2;
}

template <typename SampleType>
void AudioBufferOverSamplerSampler<SampleType>::reset() noexcept
{
    if (!ready)
        return;

    for (auto& stage : stages)
        stage->reset();
}

template <typename SampleType>
void AudioBufferOverSamplerSampler<SampleType>::initProcessing (size_t maximumSamplesBeforeOversampling)
{
    // Each stage's buffer holds its input count times its factor, and that count becomes the next
    // stage's input. For 256 samples and two 2x stages, the buffers hold 512 and 1024 samples.
    auto samples = maximumSamplesBeforeOversampling;
    for (auto& stage : stages)
    {
        stage->initProcessing (samples);
        samples *= stage->factor;
    }

    ready = true;
    // Clears the freshly sized buffers and every filter state, so a new preparation starts from
    // silence.
    reset();
}

template <typename SampleType>
SampleType AudioBufferOverSamplerSampler<SampleType>::getLatencyInSamples() const noexcept
{
    SampleType latency = 0;
    size_t order = 1;
    for (const auto& stage : stages)
    {
        order *= stage->factor;
        // Each stage's latency is counted at its buffer's rate, which is the cumulative factor
        // times the host rate. Two 2x stages with latencies L0 and L1 therefore give L0/2 + L1/4.
        latency += stage->getLatencyInSamples() / static_cast<SampleType> (order);
    }
    return latency;
}

template <typename SampleType>
void AudioBufferOverSamplerSampler<SampleType>::processSamplesDown (juce::AudioBuffer<SampleType>& output) noexcept
{
    // Without stages there is no top buffer, and output is left as it is.
    if (!ready || stages.empty())
        return;

    const auto n = (size_t) output.getNumSamples();

    // Stage k writes into stage k-1's buffer: n times the factors of the stages below it.
    for (size_t k = stages.size() - 1; k > 0; --k)
    {
        // With n = 256 and three 2x stages, k = 2 writes 1024 samples into stage 1's buffer from
        // 2048 of its own. Then k = 1 writes 512 into stage 0's buffer, and stage 0 finally writes
        // 256 into output.
        size_t samplesBelow = n;
        for (size_t j = 0; j + 1 < k; ++j)
            samplesBelow *= stages[j]->factor;
        // stage k-1 itself runs at n * (factors of stages 0..k-1); its lower-rate count is samplesBelow * factor_(k-1)
        stages[k]->processSamplesDown (stages[k - 1]->buffer, samplesBelow * stages[k - 1]->factor);
    }

    // A stage clamps the count to half its buffer, so output samples beyond the prepared maximum
    // are not written.
    stages.front()->processSamplesDown (output, n);
}

template <typename SampleType>
juce::AudioBuffer<SampleType>* AudioBufferOverSamplerSampler<SampleType>::getTopStageBuffer() noexcept
{
    // Its size is the prepared maximum times the overall factor: the most the synthesiser can
    // render per block.
    return stages.empty() ? nullptr : &stages.back()->buffer;
}

// The member templates are defined in this file, so only these float instantiations exist for
// other files to link against.
template class AudioBufferOverSamplerSampler<float>;
template class Oversampling2TimesPolyphaseIIR<float>;

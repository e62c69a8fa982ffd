#pragma once

#include <JuceHeader.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

// Building blocks shared by the four voice filters: one core object per channel over one shared,
// reference-counted parameter object, and the 5 Hz DC blocker several of them end with.

// One core per channel, all reading the same parameter object. Works like
// juce::dsp::ProcessorDuplicator, except that a core is told its channel index at construction and
// that index is its position here: re-preparing with another channel count never hands two cores
// the same side of a stereo pair.
template <typename Core, typename Params>
class PerChannelCores
{
public:
    explicit PerChannelCores (typename Params::Ptr sharedParams)
        : state (std::move (sharedParams))
    {
    }

    // Trims or appends cores to the channel count, then prepares every core for the rate.
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto numChannels = static_cast<size_t> (spec.numChannels);

        if (cores.size() > numChannels)
            cores.resize (numChannels);

        while (cores.size() < numChannels)
            cores.push_back (makeCore (static_cast<int> (cores.size())));

        for (auto& core : cores)
            core->prepare (spec.sampleRate);
    }

    void reset() noexcept
    {
        for (auto& core : cores)
            core->reset();
    }

    // Runs samples [start, start + count) of each channel through its core; the cores read the
    // parameter vectors from index 0 for the first of them. Channels beyond the prepared count are
    // left as they are.
    void process (const juce::dsp::ProcessContextReplacing<float>& context, size_t start, size_t count) noexcept
    {
        const auto& input = context.getInputBlock();
        auto& output = context.getOutputBlock();
        const auto numChannels =
            std::min ({ input.getNumChannels(), output.getNumChannels(), static_cast<size_t> (cores.size()) });

        size_t channel = 0;

        // A core that can run two channels in one pass interleaves their independent recursions,
        // which their per-sample dependency chains leave room for.
        if constexpr (requires (Core & core) { core.processPair (core, nullptr, nullptr, nullptr, nullptr, 0); })
        {
            for (; channel + 1 < numChannels; channel += 2)
                cores[channel]->processPair (*cores[channel + 1],
                                             input.getChannelPointer (channel) + start,
                                             output.getChannelPointer (channel) + start,
                                             input.getChannelPointer (channel + 1) + start,
                                             output.getChannelPointer (channel + 1) + start,
                                             static_cast<int> (count));
        }

        for (; channel < numChannels; ++channel)
            cores[channel]->process (input.getChannelPointer (channel) + start,
                                     output.getChannelPointer (channel) + start,
                                     static_cast<int> (count));
    }

    // Filters a whole block whose per-sample controls are computed for at most preparedSize samples
    // at a time: computeControls (start, count) fills the parameter vectors for samples
    // [start, start + count), which the cores then read. A block longer than the prepared one is thus
    // filtered in prepared-size pieces instead of overrunning the vectors.
    template <typename ComputeControls>
    void processInPreparedPieces (const juce::dsp::ProcessContextReplacing<float>& context,
                                  int numSamples,
                                  int preparedSize,
                                  ComputeControls&& computeControls) noexcept
    {
        if (preparedSize <= 0)
            return;

        for (int start = 0; start < numSamples; start += preparedSize)
        {
            const auto count = std::min (preparedSize, numSamples - start);
            computeControls (start, count);
            process (context, static_cast<size_t> (start), static_cast<size_t> (count));
        }
    }

    size_t size() const noexcept { return cores.size(); }
    Core& operator[] (size_t index) noexcept { return *cores[index]; }
    const Core& operator[] (size_t index) const noexcept { return *cores[index]; }

    typename Params::Ptr state;

private:
    std::unique_ptr<Core> makeCore (int channelIndex)
    {
        if constexpr (std::is_constructible_v<Core, Params&, int>)
            return std::make_unique<Core> (*state, channelIndex);
        else
            return std::make_unique<Core> (*state);
    }

    std::vector<std::unique_ptr<Core>> cores;
};

// tanh to single precision at a fraction of the library call's cost where the argument is small,
// which is where the filters' saturators spend most of their time: a [7/6] Pade approximant, whose
// error below |x| = 1 is about 2e-12. Larger arguments take the library call.
//
// Below |x| = 3e-4 every x² term of the approximant vanishes against 135135 in single precision, so
// the whole expression rounds to the short form below for every such float: the same result, from a
// much shorter dependency chain. The filters' stages run at that scale nearly all the time.
inline float saturate (float x) noexcept
{
    if (std::abs (x) < 3.0e-4f)
        return (x * 135135.0f) / 135135.0f;

    if (!(std::abs (x) < 1.0f))
        return std::tanh (x);

    const auto x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
           / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

inline double saturate (double x) noexcept { return std::tanh (x); }

#if defined(__SSE2__) || defined(_M_X64)
// saturate on four lanes, each lane the scalar function's result bit for bit: the short form where
// every lane is small, the approximant where one is not, the library call for lanes at or beyond 1.
inline __m128 saturateLanes (__m128 x) noexcept
{
    const auto magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    const auto small = _mm_cmplt_ps (magnitude, _mm_set1_ps (3.0e-4f));
    const auto shortForm = _mm_div_ps (_mm_mul_ps (x, _mm_set1_ps (135135.0f)), _mm_set1_ps (135135.0f));

    if (_mm_movemask_ps (small) == 0xf)
        return shortForm;

    const auto x2 = _mm_mul_ps (x, x);
    const auto numerator =
        _mm_mul_ps (x,
                    _mm_add_ps (_mm_set1_ps (135135.0f),
                                _mm_mul_ps (x2,
                                            _mm_add_ps (_mm_set1_ps (17325.0f),
                                                        _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (378.0f), x2))))));
    const auto denominator = _mm_add_ps (
        _mm_set1_ps (135135.0f),
        _mm_mul_ps (
            x2,
            _mm_add_ps (_mm_set1_ps (62370.0f),
                        _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (3150.0f), _mm_mul_ps (_mm_set1_ps (28.0f), x2))))));
    const auto approximant = _mm_div_ps (numerator, denominator);
    const auto result = _mm_or_ps (_mm_and_ps (small, shortForm), _mm_andnot_ps (small, approximant));

    const auto inside = _mm_cmplt_ps (magnitude, _mm_set1_ps (1.0f));
    if (_mm_movemask_ps (inside) == 0xf)
        return result;

    alignas (16) float lanes[4];
    alignas (16) float inputs[4];
    _mm_store_ps (lanes, result);
    _mm_store_ps (inputs, x);
    const auto insideMask = _mm_movemask_ps (inside);
    for (int k = 0; k < 4; ++k)
        if ((insideMask & (1 << k)) == 0)
            lanes[k] = std::tanh (inputs[k]);
    return _mm_load_ps (lanes);
}
#endif

// First-order DC blocker with its pole at 5 Hz: y = x - previous x + R * previous y.
class DcBlocker
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = static_cast<float> (newSampleRate);
        pole = 1.0f - 31.415928f / std::max (sampleRate, 1.0f);
    }

    void reset() noexcept { previousInput = previousOutput = 0.0f; }

    float process (float x) noexcept
    {
        const auto y = x - previousInput + pole * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

    float getPole() const noexcept { return pole; }
    float getPreviousInput() const noexcept { return previousInput; }
    float getPreviousOutput() const noexcept { return previousOutput; }
    // For code that runs several blockers side by side and hands their state back.
    void setState (float input, float output) noexcept
    {
        previousInput = input;
        previousOutput = output;
    }

private:
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
    float sampleRate = 48000.0f;
    float pole = 0.995f;
};

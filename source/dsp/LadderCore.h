/*
 * Runs a four-stage nonlinear ladder filter per audio channel, driven by per-sample control arrays
 * that one LadderParams object holds and several LadderCore objects read by reference. Each core
 * keeps its recursion state and a DC blocker and continues it from block to block. process filters
 * one channel, and processPair runs two cores on the first core's parameters. processStereoPairs
 * gathers 2, 4 or 8 stereo pairs into SSE2 or AVX lanes, runs the same step per lane, and scatters
 * the state back into the cores. Call prepare before processing, and size the parameter arrays to
 * at least the block length first, because every path indexes them without bounds checks.
 */
#pragma once

#include "dsp/FilterCores.h"

#if defined(__SSE2__) || defined(_M_X64)
// Set where SSE2 is guaranteed at compile time: GCC and Clang define __SSE2__, and every x64
// target has it.
#define VEK_LADDER_SSE2 1
#endif

#include <JuceHeader.h>

#include <array>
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

    // One value per block sample, indexed from 0; the cores read entries 0 to numSamples - 1 with
    // operator[].
    std::vector<SampleType> drive;
    std::vector<SampleType> tune;
    std::vector<SampleType> feedback;

    // Growing fills new entries with zero and keeps the old ones; growing may allocate, so size
    // for the largest block during preparation.
    void resize (size_t numSamples)
    {
        drive.resize (numSamples, SampleType (0));
        tune.resize (numSamples, SampleType (0));
        feedback.resize (numSamples, SampleType (0));
    }
};

#if VEK_LADDER_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VEK_LADDER_AVX 1

namespace ladderlanes
{
// Evaluated once during static initialisation; as an inline variable it is one object shared by
// every translation unit.
inline const bool processorHasAvx = []
{
    // GCC requires __builtin_cpu_init before __builtin_cpu_supports when the query runs from a
    // static initialiser.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

// saturate on eight lanes, each lane the scalar function's result bit for bit, as saturateLanes
// does on four.
__attribute__ ((target ("avx"))) inline __m256 saturate (__m256 x) noexcept
{
    // Clearing the sign bit gives |x| in each lane.
    const auto magnitude = _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
    // An ordered compare, so a NaN lane is never counted as small.
    const auto small = _mm256_cmp_ps (magnitude, _mm256_set1_ps (3.0e-4f), _CMP_LT_OQ);
    // Kept as a multiply and a divide rather than returning x, so the rounding of those two
    // operations is part of what each lane reproduces.
    const auto shortForm = _mm256_div_ps (_mm256_mul_ps (x, _mm256_set1_ps (135135.0f)), _mm256_set1_ps (135135.0f));

    // All eight lanes small: the polynomial and the tanh fallback are skipped.
    if (_mm256_movemask_ps (small) == 0xff)
        return shortForm;

    // Rational tanh approximant in x²: x(135135 + x²(17325 + x²(378 + x²))) / (135135 + x²(62370 +
    // x²(3150 + 28x²))); at x = 0.5 this gives 69744.945 / 150924.81 ≈ 0.462117, which is
    // tanh(0.5).
    const auto x2 = _mm256_mul_ps (x, x);
    const auto numerator = _mm256_mul_ps (
        x,
        _mm256_add_ps (
            _mm256_set1_ps (135135.0f),
            _mm256_mul_ps (x2,
                           _mm256_add_ps (_mm256_set1_ps (17325.0f),
                                          _mm256_mul_ps (x2, _mm256_add_ps (_mm256_set1_ps (378.0f), x2))))));
    const auto denominator = _mm256_add_ps (
        _mm256_set1_ps (135135.0f),
        _mm256_mul_ps (x2,
                       _mm256_add_ps (_mm256_set1_ps (62370.0f),
                                      _mm256_mul_ps (x2,
                                                     _mm256_add_ps (_mm256_set1_ps (3150.0f),
                                                                    _mm256_mul_ps (_mm256_set1_ps (28.0f), x2))))));
    const auto approximant = _mm256_div_ps (numerator, denominator);
    // Bitwise select: small lanes take the short form, the others the approximant.
    const auto result = _mm256_or_ps (_mm256_and_ps (small, shortForm), _mm256_andnot_ps (small, approximant));

    // Lanes with |x| ≥ 1, and NaN lanes (the ordered compare fails), fall through to std::tanh
    // below.
    const auto inside = _mm256_cmp_ps (magnitude, _mm256_set1_ps (1.0f), _CMP_LT_OQ);
    const auto insideMask = _mm256_movemask_ps (inside);
    if (insideMask == 0xff)
        return result;

    // Aligned to 32 because _mm256_store_ps and _mm256_load_ps need 32-byte alignment.
    alignas (32) float lanes[8];
    alignas (32) float inputs[8];
    _mm256_store_ps (lanes, result);
    _mm256_store_ps (inputs, x);
    for (int k = 0; k < 8; ++k)
        if ((insideMask & (1 << k)) == 0)
            lanes[k] = std::tanh (inputs[k]);
    return _mm256_load_ps (lanes);
}
} // namespace ladderlanes
#endif

// One channel of the four-pole tanh ladder (Huovilainen model): four one-pole stages, the output
// averaged over two samples for the feedback tap, a softly limited feedback path and a 5 Hz DC
// blocker on the output.
class LadderCore
{
public:
    // The parameters are held by reference: they must outlive the core, and every core built on
    // the same object reads the same arrays.
    explicit LadderCore (LadderParams<float>& sharedParams)
        : params (sharedParams)
    {
    }

    // Call before the first process; it also clears the filter state.
    void prepare (double sampleRate) noexcept
    {
        dcBlocker.prepare (sampleRate);
        reset();
    }

    void reset() noexcept
    {
        // Zeroes all stage states, the averaged output and the feedback tap source.
        state = {};
        dcBlocker.reset();
    }

    // Input and output may be the same buffer, because each input[i] is read before output[i] is
    // written.
    void process (const float* input, float* output, int numSamples) noexcept
    {
        // The recursion runs on local copies, which the stores to the output cannot alias.
        auto filter = state;
        // The blocker is copied too, and both copies are written back after the loop so the next
        // block continues the recursion.
        auto blocker = dcBlocker;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);
            output[i] = blocker.process (
                filter.step (input[i], params.drive[index], params.tune[index], params.feedback[index]));
        }

        state = filter;
        dcBlocker = blocker;
    }

    // This core and `other` (both over the same parameters) each filter their own channel, sample by
    // sample in one loop: the results are those of two process calls, in about the time of one.
    void processPair (LadderCore& other,
                      const float* input,
                      float* output,
                      const float* otherInput,
                      float* otherOutput,
                      int numSamples) noexcept
    {
        // Only this core's params are read; other.params plays no part here.
        auto filter = state;
        auto blocker = dcBlocker;
        auto otherFilter = other.state;
        auto otherBlocker = other.dcBlocker;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);
            // Each control value is loaded once and fed to both recursions.
            const auto drive = params.drive[index];
            const auto tune = params.tune[index];
            const auto feedback = params.feedback[index];
            const auto x = input[i];
            const auto otherX = otherInput[i];
            output[i] = blocker.process (filter.step (x, drive, tune, feedback));
            otherOutput[i] = otherBlocker.process (otherFilter.step (otherX, drive, tune, feedback));
        }

        // Written back in both cores, so later single-core calls carry on from the same state.
        state = filter;
        dcBlocker = blocker;
        other.state = otherFilter;
        other.dcBlocker = otherBlocker;
    }

    // Stereo pairs of cores, each pair over its own parameters (cores[2p] and cores[2p + 1] share
    // one), filtered in one loop: independent recursions side by side, vector lanes where the
    // processor has them. The results are those of one process call per core. Takes 2, 4 or 8
    // pairs; inputs and outputs are per core.
    static void processStereoPairs (LadderCore* const* cores,
                                    int numPairs,
                                    const float* const* inputs,
                                    float* const* outputs,
                                    int numSamples) noexcept
    {
#if VEK_LADDER_SSE2
#if VEK_LADDER_AVX
        // The wide kernel is compiled for AVX, so it may run only after the runtime check; without
        // AVX, eight pairs take the four-lane path.
        if (numPairs == 8 && ladderlanes::processorHasAvx)
        {
            processPairsInWideLanes (cores, inputs, outputs, numSamples);
            return;
        }
#endif
        // 8 pairs are 16 cores, four SSE vectors of four lanes.
        if (numPairs == 8)
        {
            processPairsInLanes<4> (cores, inputs, outputs, numSamples);
            return;
        }
        // 4 pairs are 8 cores, two vectors.
        if (numPairs == 4)
        {
            processPairsInLanes<2> (cores, inputs, outputs, numSamples);
            return;
        }
        // 2 pairs are 4 cores, one vector.
        if (numPairs == 2)
        {
            processPairsInLanes<1> (cores, inputs, outputs, numSamples);
            return;
        }
#endif
        // Every other pair count, and builds without SSE2, run each pair through processPair on
        // the left core's parameters, which is the same sharing the lane kernels use.
        for (int p = 0; p < numPairs; ++p)
        {
            auto& left = *cores[2 * p];
            auto& right = *cores[2 * p + 1];
            left.processPair (right, inputs[2 * p], outputs[2 * p], inputs[2 * p + 1], outputs[2 * p + 1], numSamples);
        }
    }

    // Read by the lane kernels' gather to hold the pole as a per-lane constant for the whole
    // block.
    float getDcBlockerPole() const noexcept { return dcBlocker.getPole(); }

private:
    // s1 to s4 are the stage integrators; t1 to t3 are the saturated outputs of stages 1 to 3,
    // kept for the next sample; average is the last output, which feeds back one sample later. The
    // lane kernels rebuild State by aggregate initialisation in member order, so reordering these
    // members changes their write-back.
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
        float t1 = 0.0f, t2 = 0.0f, t3 = 0.0f;
        float average = 0.0f;
        float previousS4 = 0.0f;

        // One sample through the four stages; returns the averaged output before the DC blocker.
        float step (float x, float drive, float tune, float feedback) noexcept
        {
            // With a scale of 2.5e-5, a state of 1000 reaches saturate as 0.025, well inside its
            // near-linear range.
            constexpr auto thermal = LadderParams<float>::thermalScale;
            constexpr auto inputCompensation = 0.5f;

            // Drive above 1 stops scaling this term: with drive 2 and x 0.4 it is 0.5 × 1 × 0.4 =
            // 0.2.
            const auto compensatedInput = inputCompensation * std::min (drive, 1.0f) * x;
            // Reads the previous sample's average, so the loop has a one-sample delay. The tap is
            // near linear for small values and bounded at 100 in magnitude: an average of 50 gives
            // 100 × tanh(0.5) ≈ 46.2.
            const auto limitedTap = 100.0f * saturate (0.01f * average);
            const auto u = saturate (thermal * (drive * x + feedback * (compensatedInput - limitedTap)));

            // Each stage integrates tune times the difference between its input and its own
            // saturated output; the next stage uses this sample's t1 and the previous sample's t2.
            s1 += tune * (u - t1);
            t1 = saturate (thermal * s1);
            s2 += tune * (t1 - t2);
            t2 = saturate (thermal * s2);
            s3 += tune * (t2 - t3);
            t3 = saturate (thermal * s3);
            // The fourth stage's saturated value is computed from the old s4 and is not stored.
            const auto s4New = s4 + tune * (t3 - saturate (thermal * s4));

            // Mean of this and the previous fourth-stage output; it is the returned sample and the
            // next feedback tap.
            average = (s4New + previousS4) * 0.5f;
            s4 = previousS4 = s4New;
            return average;
        }
    };

#if VEK_LADDER_SSE2
    // Groups of four recursions (two stereo pairs) in the four lanes of a vector, `Vectors` vectors
    // side by side: every lane runs the scalar step's operations in the scalar order, so each gives
    // the scalar result bit for bit.
    template <size_t Vectors>
    static void processPairsInLanes (LadderCore* const* lane,
                                     const float* const* inputs,
                                     float* const* outputs,
                                     int numSamples) noexcept
    {
        // Vector g holds cores 4g to 4g + 3, and lane k holds core 4g + k.
        const auto gather = [lane] (size_t g, auto&& value)
        {
            const auto* first = lane + 4 * g;
            return _mm_setr_ps (value (*first[0]), value (*first[1]), value (*first[2]), value (*first[3]));
        };

        __m128 s1[Vectors], s2[Vectors], s3[Vectors], s4[Vectors], t1[Vectors], t2[Vectors], t3[Vectors];
        __m128 average[Vectors], previousS4[Vectors], dcInput[Vectors], dcOutput[Vectors], pole[Vectors];
        // Two parameter sets per vector: lanes 0 and 1 read core 4g's, lanes 2 and 3 read core 4g
        // + 2's.
        const LadderParams<float>* params[2 * Vectors];

        for (size_t g = 0; g < Vectors; ++g)
        {
            s1[g] = gather (g, [] (const LadderCore& c) { return c.state.s1; });
            s2[g] = gather (g, [] (const LadderCore& c) { return c.state.s2; });
            s3[g] = gather (g, [] (const LadderCore& c) { return c.state.s3; });
            s4[g] = gather (g, [] (const LadderCore& c) { return c.state.s4; });
            t1[g] = gather (g, [] (const LadderCore& c) { return c.state.t1; });
            t2[g] = gather (g, [] (const LadderCore& c) { return c.state.t2; });
            t3[g] = gather (g, [] (const LadderCore& c) { return c.state.t3; });
            average[g] = gather (g, [] (const LadderCore& c) { return c.state.average; });
            previousS4[g] = gather (g, [] (const LadderCore& c) { return c.state.previousS4; });
            dcInput[g] = gather (g, [] (const LadderCore& c) { return c.dcBlocker.getPreviousInput(); });
            dcOutput[g] = gather (g, [] (const LadderCore& c) { return c.dcBlocker.getPreviousOutput(); });
            // Gathered once; the pole does not change within the block, so it is not written back.
            pole[g] = gather (g, [] (const LadderCore& c) { return c.dcBlocker.getPole(); });
            params[2 * g] = &lane[4 * g]->params;
            params[2 * g + 1] = &lane[4 * g + 2]->params;
        }

        const auto thermal = _mm_set1_ps (LadderParams<float>::thermalScale);
        const auto one = _mm_set1_ps (1.0f);
        const auto half = _mm_set1_ps (0.5f);
        const auto tapScale = _mm_set1_ps (0.01f);
        const auto tapGain = _mm_set1_ps (100.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);

            for (size_t g = 0; g < Vectors; ++g)
            {
                const auto& p = *params[2 * g];
                const auto& q = *params[2 * g + 1];
                // Lane order p, p, q, q matches the two stereo pairs in the vector.
                const auto drive = _mm_setr_ps (p.drive[index], p.drive[index], q.drive[index], q.drive[index]);
                const auto tune = _mm_setr_ps (p.tune[index], p.tune[index], q.tune[index], q.tune[index]);
                const auto feedback =
                    _mm_setr_ps (p.feedback[index], p.feedback[index], q.feedback[index], q.feedback[index]);
                const auto x =
                    _mm_setr_ps (inputs[4 * g][i], inputs[4 * g + 1][i], inputs[4 * g + 2][i], inputs[4 * g + 3][i]);

                // std::min (drive, 1.0f) keeps drive unless 1 < drive, as minps (1, drive) does.
                const auto compensatedInput = _mm_mul_ps (_mm_mul_ps (half, _mm_min_ps (one, drive)), x);
                const auto limitedTap = _mm_mul_ps (tapGain, saturateLanes (_mm_mul_ps (tapScale, average[g])));
                const auto u = saturateLanes (
                    _mm_mul_ps (thermal,
                                _mm_add_ps (_mm_mul_ps (drive, x),
                                            _mm_mul_ps (feedback, _mm_sub_ps (compensatedInput, limitedTap)))));

                s1[g] = _mm_add_ps (s1[g], _mm_mul_ps (tune, _mm_sub_ps (u, t1[g])));
                t1[g] = saturateLanes (_mm_mul_ps (thermal, s1[g]));
                s2[g] = _mm_add_ps (s2[g], _mm_mul_ps (tune, _mm_sub_ps (t1[g], t2[g])));
                t2[g] = saturateLanes (_mm_mul_ps (thermal, s2[g]));
                s3[g] = _mm_add_ps (s3[g], _mm_mul_ps (tune, _mm_sub_ps (t2[g], t3[g])));
                t3[g] = saturateLanes (_mm_mul_ps (thermal, s3[g]));
                const auto s4New = _mm_add_ps (
                    s4[g], _mm_mul_ps (tune, _mm_sub_ps (t3[g], saturateLanes (_mm_mul_ps (thermal, s4[g])))));

                average[g] = _mm_mul_ps (_mm_add_ps (s4New, previousS4[g]), half);
                s4[g] = previousS4[g] = s4New;

                // The DC blocker recursion done inline on the gathered state: y = (x - previous x)
                // + pole × previous y, with x the averaged ladder output.
                dcOutput[g] = _mm_add_ps (_mm_sub_ps (average[g], dcInput[g]), _mm_mul_ps (pole[g], dcOutput[g]));
                dcInput[g] = average[g];

                // Spilled through an aligned array, because each lane goes to a separate output
                // buffer.
                alignas (16) float y[4];
                _mm_store_ps (y, dcOutput[g]);
                for (size_t k = 0; k < 4; ++k)
                    outputs[4 * g + k][i] = y[k];
            }
        }

        alignas (16) float v[13][4];
        for (size_t g = 0; g < Vectors; ++g)
        {
            int row = 0;
            // Row order s1, s2, s3, s4, t1, t2, t3, average, previousS4 matches State's member
            // order, which the aggregate below relies on; rows 9 and 10 are the blocker's input
            // and output.
            for (const auto& values : { s1[g],
                                        s2[g],
                                        s3[g],
                                        s4[g],
                                        t1[g],
                                        t2[g],
                                        t3[g],
                                        average[g],
                                        previousS4[g],
                                        dcInput[g],
                                        dcOutput[g] })
                _mm_store_ps (v[row++], values);

            for (size_t k = 0; k < 4; ++k)
            {
                auto& core = *lane[4 * g + k];
                core.state = { v[0][k], v[1][k], v[2][k], v[3][k], v[4][k], v[5][k], v[6][k], v[7][k], v[8][k] };
                // Arguments follow the gather order: previous input, then previous output.
                core.dcBlocker.setState (v[9][k], v[10][k]);
            }
        }
    }
#endif

#if VEK_LADDER_AVX
    // A parameter of four pairs at a sample, each value in its pair's two lanes.
    __attribute__ ((target ("avx"))) static __m256 pairLanes (const LadderParams<float>* const* p,
                                                              std::vector<float> LadderParams<float>::*member,
                                                              size_t index) noexcept
    {
        // The pointer to member picks which control array to read from each of the four parameter
        // sets.
        const auto a = (p[0]->*member)[index], b = (p[1]->*member)[index];
        const auto c = (p[2]->*member)[index], d = (p[3]->*member)[index];
        return _mm256_setr_ps (a, a, b, b, c, c, d, d);
    }

    // Eight stereo pairs as two groups of eight recursions (four pairs) in the eight lanes of an AVX
    // vector: the four-lane kernel's operations on wider vectors, so each lane still gives the
    // scalar result bit for bit.
    __attribute__ ((target ("avx"))) static void processPairsInWideLanes (LadderCore* const* lane,
                                                                          const float* const* inputs,
                                                                          float* const* outputs,
                                                                          int numSamples) noexcept
    {
        // Two groups of eight lanes cover all sixteen cores; group g holds cores 8g to 8g + 7.
        constexpr size_t groups = 2;
        __m256 s1[groups], s2[groups], s3[groups], s4[groups], t1[groups], t2[groups], t3[groups];
        __m256 average[groups], previousS4[groups], dcInput[groups], dcOutput[groups], pole[groups];
        const LadderParams<float>* params[4 * groups];

        for (size_t g = 0; g < groups; ++g)
        {
            // Transposes twelve values of eight cores into rows, so each row loads as one aligned
            // vector.
            alignas (32) float v[12][8];
            for (size_t k = 0; k < 8; ++k)
            {
                const auto& core = *lane[8 * g + k];
                const auto& state = core.state;
                const float values[12] = { state.s1,
                                           state.s2,
                                           state.s3,
                                           state.s4,
                                           state.t1,
                                           state.t2,
                                           state.t3,
                                           state.average,
                                           state.previousS4,
                                           core.dcBlocker.getPreviousInput(),
                                           core.dcBlocker.getPreviousOutput(),
                                           core.dcBlocker.getPole() };
                for (size_t row = 0; row < 12; ++row)
                    v[row][k] = values[row];
            }

            s1[g] = _mm256_load_ps (v[0]);
            s2[g] = _mm256_load_ps (v[1]);
            s3[g] = _mm256_load_ps (v[2]);
            s4[g] = _mm256_load_ps (v[3]);
            t1[g] = _mm256_load_ps (v[4]);
            t2[g] = _mm256_load_ps (v[5]);
            t3[g] = _mm256_load_ps (v[6]);
            average[g] = _mm256_load_ps (v[7]);
            previousS4[g] = _mm256_load_ps (v[8]);
            dcInput[g] = _mm256_load_ps (v[9]);
            dcOutput[g] = _mm256_load_ps (v[10]);
            pole[g] = _mm256_load_ps (v[11]);
            // The even core of each pair supplies that pair's parameters.
            for (size_t p = 0; p < 4; ++p)
                params[4 * g + p] = &lane[8 * g + 2 * p]->params;
        }

        const auto thermal = _mm256_set1_ps (LadderParams<float>::thermalScale);
        const auto one = _mm256_set1_ps (1.0f);
        const auto half = _mm256_set1_ps (0.5f);
        const auto tapScale = _mm256_set1_ps (0.01f);
        const auto tapGain = _mm256_set1_ps (100.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);

            for (size_t g = 0; g < groups; ++g)
            {
                // The four parameter sets of this group, one per stereo pair.
                const auto* const* p = params + 4 * g;
                const auto drive = pairLanes (p, &LadderParams<float>::drive, index);
                const auto tune = pairLanes (p, &LadderParams<float>::tune, index);
                const auto feedback = pairLanes (p, &LadderParams<float>::feedback, index);
                const auto* const* in = inputs + 8 * g;
                const auto x =
                    _mm256_setr_ps (in[0][i], in[1][i], in[2][i], in[3][i], in[4][i], in[5][i], in[6][i], in[7][i]);

                using ladderlanes::saturate;
                // minps with 1 first keeps drive unless it exceeds 1, matching std::min (drive,
                // 1.0f) in the scalar step.
                const auto compensatedInput = _mm256_mul_ps (_mm256_mul_ps (half, _mm256_min_ps (one, drive)), x);
                const auto limitedTap = _mm256_mul_ps (tapGain, saturate (_mm256_mul_ps (tapScale, average[g])));
                const auto u = saturate (_mm256_mul_ps (
                    thermal,
                    _mm256_add_ps (_mm256_mul_ps (drive, x),
                                   _mm256_mul_ps (feedback, _mm256_sub_ps (compensatedInput, limitedTap)))));

                s1[g] = _mm256_add_ps (s1[g], _mm256_mul_ps (tune, _mm256_sub_ps (u, t1[g])));
                t1[g] = saturate (_mm256_mul_ps (thermal, s1[g]));
                s2[g] = _mm256_add_ps (s2[g], _mm256_mul_ps (tune, _mm256_sub_ps (t1[g], t2[g])));
                t2[g] = saturate (_mm256_mul_ps (thermal, s2[g]));
                s3[g] = _mm256_add_ps (s3[g], _mm256_mul_ps (tune, _mm256_sub_ps (t2[g], t3[g])));
                t3[g] = saturate (_mm256_mul_ps (thermal, s3[g]));
                const auto s4New = _mm256_add_ps (
                    s4[g], _mm256_mul_ps (tune, _mm256_sub_ps (t3[g], saturate (_mm256_mul_ps (thermal, s4[g])))));

                average[g] = _mm256_mul_ps (_mm256_add_ps (s4New, previousS4[g]), half);
                s4[g] = previousS4[g] = s4New;

                // The same inline DC blocker recursion as the four-lane kernel.
                dcOutput[g] =
                    _mm256_add_ps (_mm256_sub_ps (average[g], dcInput[g]), _mm256_mul_ps (pole[g], dcOutput[g]));
                dcInput[g] = average[g];

                alignas (32) float y[8];
                _mm256_store_ps (y, dcOutput[g]);
                // Output k of the group is core 8g + k's buffer.
                auto* const* out = outputs + 8 * g;
                for (size_t k = 0; k < 8; ++k)
                    out[k][i] = y[k];
            }
        }

        // Eleven rows: the nine State members followed by the blocker's previous input and output.
        alignas (32) float v[11][8];
        for (size_t g = 0; g < groups; ++g)
        {
            int row = 0;
            for (const auto& values : { s1[g],
                                        s2[g],
                                        s3[g],
                                        s4[g],
                                        t1[g],
                                        t2[g],
                                        t3[g],
                                        average[g],
                                        previousS4[g],
                                        dcInput[g],
                                        dcOutput[g] })
                _mm256_store_ps (v[row++], values);

            for (size_t k = 0; k < 8; ++k)
            {
                auto& core = *lane[8 * g + k];
                // Relies on the same member order of State as the four-lane write-back.
                core.state = { v[0][k], v[1][k], v[2][k], v[3][k], v[4][k], v[5][k], v[6][k], v[7][k], v[8][k] };
                core.dcBlocker.setState (v[9][k], v[10][k]);
            }
        }
    }
#endif

    // Shared with every core built on the same parameters; the lane kernels read it through the
    // even core of each pair.
    LadderParams<float>& params;
    State state;
    // Its previous input and output are read and restored by the lane kernels through
    // getPreviousInput, getPreviousOutput and setState.
    DcBlocker dcBlocker;
};

/*
 * Renders seven detuned sub-voices of a phase-distorted cosine and mixes them into stereo. Each
 * sub-voice's phase is bent through a breakpoint (d, v) and fed to a rational cosine
 * approximation; with anti-aliasing on, the cosines at the two integers around v are crossfaded
 * and the mix is DC-blocked. parameterChanged stores base values atomically and stages pending
 * bits, which applyPendingChanges turns into ramp targets on the audio thread. process reads the
 * block's modulation, copies phases, increments and gains into lane arrays, and renderBlock
 * computes controls per stretch before handing whole runs to an AVX-512, AVX, SSE2 or scalar
 * kernel. The lane phases are copied back afterwards, and bypassed or unheard blocks only advance
 * the phases.
 */
#include "dsp/VPSOsc.h"

#include "dsp/OscillatorMath.h"
#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Turns on the four-lane kernels used by mixSubVoices; without it mixSubVoices runs its plain
// per-sub-voice loop.
#define VEK_VPS_SSE2 1
#endif

// Eight lanes at once where the processor has AVX, chosen at run time; plain AVX (no fused
// multiply-add) rounds every operation as the scalar code does.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// The AVX and AVX-512 kernels carry per-function target attributes, so they compile even when the
// build's baseline lacks those instruction sets; the run-time checks in the constructor decide
// whether they are ever called.
#define VEK_VPS_AVX 1
#endif

namespace
{
// The float nearest 1/7; mixSamples scales each sum by it to average the seven sub-voices.
constexpr float oneSeventh = 0.1428571492433548f;
// Lower bound for the shaped d, so the first segment of the phase map never divides by zero; d is
// also capped at 1, where every phase below 1 falls into the first segment and 1 - d is never used
// as a divisor.
constexpr float dFloor = 1e-7f;
// The float nearest 10π: a 5 Hz high-pass in the DC blockers.
constexpr float dcBlockerCutoffTerm = 31.415928f;

#if VEK_VPS_SSE2
// Four-lane forms of the scalar kernels below, operation for operation, so every lane gives the
// scalar result bit for bit.
namespace lanes
{
// x - trunc(x). Truncation through the integer conversion, for |x| < 2^23 where a float can still
// hold a fraction; larger values (and infinities, NaN) are whole already and are kept as they are.
inline __m128 fractionalPart (__m128 x) noexcept
{
    // Clearing the sign bit gives |x| for the range test.
    const auto magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    // 8388608 is 2^23; at or above it every float is a whole number.
    const auto hasFraction = _mm_cmplt_ps (magnitude, _mm_set1_ps (8388608.0f));
    // The conversion truncates towards zero, but out-of-range inputs give the integer-indefinite
    // value, which is why the mask below keeps those lanes at x.
    const auto truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    // Selects the truncated value where a fraction exists and x itself elsewhere, then subtracts,
    // so whole values give 0.
    return _mm_sub_ps (x, _mm_or_ps (_mm_and_ps (hasFraction, truncated), _mm_andnot_ps (hasFraction, x)));
}

// Maps a phase in [0, 1) to a = 2πp - π and evaluates a ratio of polynomials in a². At p = 0.5, a
// = 0 and the result is -39251520 / 39251520 = -1, so this follows cos(2πp).
inline __m128 padeCosineOfPhase (__m128 phase) noexcept
{
    const auto a = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (oscmath::twoPi), phase), _mm_set1_ps (oscmath::pi));
    const auto a2 = _mm_mul_ps (a, a);
    const auto numeratorInner = _mm_add_ps (_mm_set1_ps (-1075032.0f), _mm_mul_ps (_mm_set1_ps (14615.0f), a2));
    const auto numerator =
        _mm_sub_ps (_mm_mul_ps (a2, _mm_add_ps (_mm_set1_ps (18471600.0f), _mm_mul_ps (a2, numeratorInner))),
                    _mm_set1_ps (39251520.0f));
    const auto denominatorInner = _mm_add_ps (_mm_set1_ps (16632.0f), _mm_mul_ps (_mm_set1_ps (127.0f), a2));
    const auto denominator =
        _mm_add_ps (_mm_mul_ps (a2, _mm_add_ps (_mm_set1_ps (1154160.0f), _mm_mul_ps (a2, denominatorInner))),
                    _mm_set1_ps (39251520.0f));
    return _mm_div_ps (numerator, denominator);
}

// Bitwise choice per lane; the masks come from comparisons and are all ones or all zeros.
inline __m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
}

// Each lane picks its segment's numerator and denominator first, so one division serves both.
inline __m128 phaseMap (__m128 p, __m128 v, __m128 d) noexcept
{
    const auto one = _mm_set1_ps (1.0f);
    // Lanes with p <= d are in the first segment. Example: d = 0.25, v = 0.5 maps p = 0.125 to 0.5
    // · 0.125 / 0.25 = 0.25, and p = 0.625 to 0.5 + 0.5 · 0.375 / 0.75 = 0.75.
    const auto inFirst = _mm_cmple_ps (p, d);
    const auto numerator = select (inFirst, _mm_mul_ps (v, p), _mm_mul_ps (_mm_sub_ps (one, v), _mm_sub_ps (p, d)));
    const auto denominator = select (inFirst, d, _mm_sub_ps (one, d));
    const auto quotient = _mm_div_ps (numerator, denominator);
    // The second segment adds v after the shared division, so both segments meet at v when p = d.
    return select (inFirst, quotient, _mm_add_ps (v, quotient));
}

inline __m128 shapedCosine (__m128 p, float v, __m128 d, bool antiAliased) noexcept
{
    if (!antiAliased)
        return padeCosineOfPhase (fractionalPart (phaseMap (p, _mm_set1_ps (v), d)));

    // Callers keep v at or above 0, so floor and trunc agree here. Example: v = 2.3 gives 0.3 of
    // the cosine mapped with 3 plus 0.7 of the one mapped with 2.
    const float lower = std::floor (v);
    const float w = v - std::trunc (v);
    const auto upperCos = padeCosineOfPhase (fractionalPart (phaseMap (p, _mm_set1_ps (lower + 1.0f), d)));
    const auto lowerCos = padeCosineOfPhase (fractionalPart (phaseMap (p, _mm_set1_ps (lower), d)));
    return _mm_add_ps (_mm_mul_ps (_mm_set1_ps (w), upperCos), _mm_mul_ps (_mm_set1_ps (1.0f - w), lowerCos));
}
} // namespace lanes
#endif

#if VEK_VPS_AVX
namespace wide
{
// Marks the inline helpers for AVX code generation; every caller must itself be AVX-targeted or
// reached only after the processor check.
#define VEK_AVX_FUNCTION __attribute__ ((target ("avx"))) inline

VEK_AVX_FUNCTION __m256 select (__m256 mask, __m256 ifSet, __m256 ifClear) noexcept
{
    return _mm256_or_ps (_mm256_and_ps (mask, ifSet), _mm256_andnot_ps (mask, ifClear));
}

// x - trunc(x). Rounding towards zero keeps whole values, infinities and NaN as they are, as the
// four-lane form does; only a -0 input gives +0 instead of -0, which no cosine below can tell apart.
VEK_AVX_FUNCTION __m256 fractionalPart (__m256 x) noexcept
{
    // A direct round towards zero, so the 2^23 mask the four-lane form needs is not required.
    return _mm256_sub_ps (x, _mm256_round_ps (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

VEK_AVX_FUNCTION __m256 padeCosineOfPhase (__m256 phase) noexcept
{
    const auto a = _mm256_sub_ps (_mm256_mul_ps (_mm256_set1_ps (oscmath::twoPi), phase), _mm256_set1_ps (oscmath::pi));
    const auto a2 = _mm256_mul_ps (a, a);
    const auto numeratorInner =
        _mm256_add_ps (_mm256_set1_ps (-1075032.0f), _mm256_mul_ps (_mm256_set1_ps (14615.0f), a2));
    const auto numerator = _mm256_sub_ps (
        _mm256_mul_ps (a2, _mm256_add_ps (_mm256_set1_ps (18471600.0f), _mm256_mul_ps (a2, numeratorInner))),
        _mm256_set1_ps (39251520.0f));
    const auto denominatorInner =
        _mm256_add_ps (_mm256_set1_ps (16632.0f), _mm256_mul_ps (_mm256_set1_ps (127.0f), a2));
    const auto denominator = _mm256_add_ps (
        _mm256_mul_ps (a2, _mm256_add_ps (_mm256_set1_ps (1154160.0f), _mm256_mul_ps (a2, denominatorInner))),
        _mm256_set1_ps (39251520.0f));
    return _mm256_div_ps (numerator, denominator);
}

// The crossfaded pair of shaped cosines with two divisions instead of four: both phase maps share
// their segment's division (v·p/d becomes v·(p/d)), and the two Padé quotients are blended over one
// common denominator. The result differs from the scalar kernel only in rounding.
VEK_AVX_FUNCTION __m256 padeTerms (__m256 phase, __m256& denominator) noexcept
{
    // Same a and polynomial terms as padeCosineOfPhase; the division is left to the caller.
    const auto a = _mm256_sub_ps (_mm256_mul_ps (_mm256_set1_ps (oscmath::twoPi), phase), _mm256_set1_ps (oscmath::pi));
    const auto a2 = _mm256_mul_ps (a, a);
    const auto numeratorInner =
        _mm256_add_ps (_mm256_set1_ps (-1075032.0f), _mm256_mul_ps (_mm256_set1_ps (14615.0f), a2));
    const auto denominatorInner =
        _mm256_add_ps (_mm256_set1_ps (16632.0f), _mm256_mul_ps (_mm256_set1_ps (127.0f), a2));
    // The denominator is handed back through the reference so crossfadedCosine can form a common
    // denominator.
    denominator = _mm256_add_ps (
        _mm256_mul_ps (a2, _mm256_add_ps (_mm256_set1_ps (1154160.0f), _mm256_mul_ps (a2, denominatorInner))),
        _mm256_set1_ps (39251520.0f));
    return _mm256_sub_ps (
        _mm256_mul_ps (a2, _mm256_add_ps (_mm256_set1_ps (18471600.0f), _mm256_mul_ps (a2, numeratorInner))),
        _mm256_set1_ps (39251520.0f));
}

// One sample's shape controls, each the value the per-sample scalar arithmetic gives, laid out so
// that the mixing loop only broadcasts them.
struct ShapeControls
{
    static constexpr int capacity = 64;
    // Each array holds up to 64 samples; mixStretch refills the set for every chunk of 64.
    alignas (32) float d[capacity];
    alignas (32) float oneMinusD[capacity];
    alignas (32) float upperV[capacity]; // floor (v) + 1, or v itself without anti-aliasing
    alignas (32) float oneMinusUpperV[capacity];
    alignas (32) float lowerV[capacity];
    alignas (32) float oneMinusLowerV[capacity];
    alignas (32) float upperWeight[capacity]; // v - trunc (v)
    alignas (32) float lowerWeight[capacity];
};

__attribute__ ((target ("avx"))) void computeShapeControls (
    const float* shapedV, const float* shapedD, int count, bool antiAliased, ShapeControls& controls) noexcept
{
    // Scalar per-sample preparation, so the AVX loop only needs broadcasts from these arrays.
    for (int i = 0; i < count; ++i)
    {
        const float v = shapedV[i];
        const float lower = std::floor (v);
        // Without anti-aliasing, upperV holds v itself and plainCosine uses only it; the lower
        // fields are then unused.
        const float upper = antiAliased ? lower + 1.0f : v;
        // The crossfade weight toward the upper integer. Example: v = 2.3 gives lower 2, upper 3,
        // upperWeight about 0.3 and lowerWeight about 0.7.
        const float w = v - std::trunc (v);
        controls.d[i] = shapedD[i];
        controls.oneMinusD[i] = 1.0f - shapedD[i];
        controls.upperV[i] = upper;
        controls.oneMinusUpperV[i] = 1.0f - upper;
        controls.lowerV[i] = lower;
        controls.oneMinusLowerV[i] = 1.0f - lower;
        controls.upperWeight[i] = w;
        controls.lowerWeight[i] = 1.0f - w;
    }
}

// The phase map for the v whose lanes are given, from each lane's segment and position within it.
VEK_AVX_FUNCTION __m256 mappedPhase (__m256 inFirst, __m256 segment, const float* v, const float* oneMinusV) noexcept
{
    const auto vs = _mm256_broadcast_ss (v);
    // The first segment scales p/d by v; the second scales (p - d)/(1 - d) by 1 - v. Both reuse
    // the one division already made in crossfadedCosine.
    const auto scaled = _mm256_mul_ps (select (inFirst, vs, _mm256_broadcast_ss (oneMinusV)), segment);
    // The second segment adds v before wrapping into [0, 1).
    return fractionalPart (select (inFirst, scaled, _mm256_add_ps (vs, scaled)));
}

VEK_AVX_FUNCTION __m256 crossfadedCosine (__m256 p, const ShapeControls& c, int i) noexcept
{
    const auto d = _mm256_broadcast_ss (&c.d[i]);
    // An ordered comparison gives false for NaN, as _mm_cmple_ps does in the four-lane form.
    const auto inFirst = _mm256_cmp_ps (p, d, _CMP_LE_OQ);
    // One division per lane gives the position within the lane's segment, shared by both phase
    // maps.
    const auto segment = _mm256_div_ps (select (inFirst, p, _mm256_sub_ps (p, d)),
                                        select (inFirst, d, _mm256_broadcast_ss (&c.oneMinusD[i])));

    __m256 upperDenominator, lowerDenominator;
    const auto upperNumerator =
        padeTerms (mappedPhase (inFirst, segment, &c.upperV[i], &c.oneMinusUpperV[i]), upperDenominator);
    const auto lowerNumerator =
        padeTerms (mappedPhase (inFirst, segment, &c.lowerV[i], &c.oneMinusLowerV[i]), lowerDenominator);
    // wu·Nu/Du + wl·Nl/Dl is rewritten as (wu·Nu·Dl + wl·Nl·Du) / (Du·Dl), so one division
    // finishes both cosines.
    const auto blended = _mm256_add_ps (
        _mm256_mul_ps (_mm256_mul_ps (_mm256_broadcast_ss (&c.upperWeight[i]), upperNumerator), lowerDenominator),
        _mm256_mul_ps (_mm256_mul_ps (_mm256_broadcast_ss (&c.lowerWeight[i]), lowerNumerator), upperDenominator));
    return _mm256_div_ps (blended, _mm256_mul_ps (upperDenominator, lowerDenominator));
}

// The plain shaped cosine: the phase map through (d, v) with one division, then the Padé cosine.
VEK_AVX_FUNCTION __m256 plainCosine (__m256 p, const ShapeControls& c, int i) noexcept
{
    const auto d = _mm256_broadcast_ss (&c.d[i]);
    const auto v = _mm256_broadcast_ss (&c.upperV[i]);
    // The segment test uses the same ordered comparison as crossfadedCosine.
    const auto inFirst = _mm256_cmp_ps (p, d, _CMP_LE_OQ);
    const auto numerator = select (inFirst,
                                   _mm256_mul_ps (v, p),
                                   _mm256_mul_ps (_mm256_broadcast_ss (&c.oneMinusUpperV[i]), _mm256_sub_ps (p, d)));
    const auto denominator = select (inFirst, d, _mm256_broadcast_ss (&c.oneMinusD[i]));
    const auto quotient = _mm256_div_ps (numerator, denominator);
    return padeCosineOfPhase (fractionalPart (select (inFirst, quotient, _mm256_add_ps (v, quotient))));
}

// A stretch of samples through eight lanes of sub-voices (the eighth silent, its gains 0); each
// sample's two sums are added pairwise across the lanes.
__attribute__ ((target ("avx"))) void mixStretch (float* phases,
                                                  const float* increments,
                                                  const float* leftGains,
                                                  const float* rightGains,
                                                  const float* shapedV,
                                                  const float* shapedD,
                                                  int count,
                                                  bool antiAliased,
                                                  float* sumsLeft,
                                                  float* sumsRight) noexcept
{
    // The eight lane phases stay in a register for the whole stretch and are written back only at
    // the end.
    auto phase = _mm256_loadu_ps (phases);
    const auto increment = _mm256_loadu_ps (increments);
    const auto left = _mm256_loadu_ps (leftGains);
    const auto right = _mm256_loadu_ps (rightGains);
    ShapeControls controls;

    // Controls are prepared 64 samples at a time to fit ShapeControls.
    for (int done = 0; done < count; done += ShapeControls::capacity)
    {
        const int length = std::min (ShapeControls::capacity, count - done);
        computeShapeControls (shapedV + done, shapedD + done, length, antiAliased, controls);

        for (int i = 0; i < length; ++i)
        {
            // The phase is advanced before the cosine is taken, in the same order as mixSubVoices,
            // so both paths start from the same phase.
            phase = fractionalPart (_mm256_add_ps (phase, increment));
            const auto out = antiAliased ? crossfadedCosine (phase, controls, i) : plainCosine (phase, controls, i);

            // [l0+l1, l2+l3, r0+r1, r2+r3 | l4+l5, l6+l7, r4+r5, r6+r7], then both halves, then the pairs.
            const auto pairs = _mm256_hadd_ps (_mm256_mul_ps (out, left), _mm256_mul_ps (out, right));
            const auto halves = _mm_add_ps (_mm256_castps256_ps128 (pairs), _mm256_extractf128_ps (pairs, 1));
            const auto sums = _mm_hadd_ps (halves, halves);
            // After the last horizontal add, element 0 holds the left total and element 1 the
            // right total.
            sumsLeft[done + i] = _mm_cvtss_f32 (sums);
            sumsRight[done + i] = _mm_cvtss_f32 (_mm_shuffle_ps (sums, sums, 1));
        }
    }

    _mm256_storeu_ps (phases, phase);
}

#undef VEK_AVX_FUNCTION
} // namespace wide

// Sixteen lanes where the processor has AVX-512: two samples' eight sub-voices at once, each lane
// running the eight-lane operations above in their order, so the result is theirs bit for bit.
namespace twoSamples
{
#define VEK_AVX512_FUNCTION __attribute__ ((target ("avx512f"))) inline

VEK_AVX512_FUNCTION __m512 select (__mmask16 mask, __m512 ifSet, __m512 ifClear) noexcept
{
    // The blend takes ifSet where a mask bit is 1, hence the swapped argument order.
    return _mm512_mask_blend_ps (mask, ifClear, ifSet);
}

VEK_AVX512_FUNCTION __m512 fractionalPart (__m512 x) noexcept
{
    // Round-scale with zero fraction bits and truncation gives trunc(x), matching the eight-lane
    // fractionalPart.
    return _mm512_sub_ps (x, _mm512_roundscale_ps (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

// values[i] in the first eight lanes, values[i + 1] in the other eight.
VEK_AVX512_FUNCTION __m512 pairOf (const float* values, int i) noexcept
{
    double pair;
    // Reads values[i] and values[i + 1] as one 64-bit load; the caller's loop guarantees i + 1 is
    // inside the chunk.
    std::memcpy (&pair, values + i, sizeof (pair));
    const auto both = _mm512_castps128_ps512 (_mm_castpd_ps (_mm_set_sd (pair)));
    // _mm512_set_epi32 lists lanes from highest to lowest, so lanes 0-7 take element 0 (sample i)
    // and lanes 8-15 take element 1 (sample i + 1).
    return _mm512_permutexvar_ps (_mm512_set_epi32 (1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0), both);
}

VEK_AVX512_FUNCTION __m512 padeTerms (__m512 phase, __m512& denominator) noexcept
{
    const auto a = _mm512_sub_ps (_mm512_mul_ps (_mm512_set1_ps (oscmath::twoPi), phase), _mm512_set1_ps (oscmath::pi));
    const auto a2 = _mm512_mul_ps (a, a);
    const auto numeratorInner =
        _mm512_add_ps (_mm512_set1_ps (-1075032.0f), _mm512_mul_ps (_mm512_set1_ps (14615.0f), a2));
    const auto denominatorInner =
        _mm512_add_ps (_mm512_set1_ps (16632.0f), _mm512_mul_ps (_mm512_set1_ps (127.0f), a2));
    denominator = _mm512_add_ps (
        _mm512_mul_ps (a2, _mm512_add_ps (_mm512_set1_ps (1154160.0f), _mm512_mul_ps (a2, denominatorInner))),
        _mm512_set1_ps (39251520.0f));
    return _mm512_sub_ps (
        _mm512_mul_ps (a2, _mm512_add_ps (_mm512_set1_ps (18471600.0f), _mm512_mul_ps (a2, numeratorInner))),
        _mm512_set1_ps (39251520.0f));
}

VEK_AVX512_FUNCTION __m512
mappedPhase (__mmask16 inFirst, __m512 segment, const float* v, const float* oneMinusV, int i) noexcept
{
    const auto vs = pairOf (v, i);
    const auto scaled = _mm512_mul_ps (select (inFirst, vs, pairOf (oneMinusV, i)), segment);
    return fractionalPart (select (inFirst, scaled, _mm512_add_ps (vs, scaled)));
}

VEK_AVX512_FUNCTION __m512 crossfadedCosine (__m512 p, const wide::ShapeControls& c, int i) noexcept
{
    const auto d = pairOf (c.d, i);
    // A mask register replaces the all-ones vector mask of the eight-lane form; select turns it
    // back into a blend.
    const auto inFirst = _mm512_cmp_ps_mask (p, d, _CMP_LE_OQ);
    const auto segment =
        _mm512_div_ps (select (inFirst, p, _mm512_sub_ps (p, d)), select (inFirst, d, pairOf (c.oneMinusD, i)));

    __m512 upperDenominator, lowerDenominator;
    const auto upperNumerator =
        padeTerms (mappedPhase (inFirst, segment, c.upperV, c.oneMinusUpperV, i), upperDenominator);
    const auto lowerNumerator =
        padeTerms (mappedPhase (inFirst, segment, c.lowerV, c.oneMinusLowerV, i), lowerDenominator);
    const auto blended =
        _mm512_add_ps (_mm512_mul_ps (_mm512_mul_ps (pairOf (c.upperWeight, i), upperNumerator), lowerDenominator),
                       _mm512_mul_ps (_mm512_mul_ps (pairOf (c.lowerWeight, i), lowerNumerator), upperDenominator));
    return _mm512_div_ps (blended, _mm512_mul_ps (upperDenominator, lowerDenominator));
}

VEK_AVX512_FUNCTION void sumLanes (__m256 out, __m256 left, __m256 right, float& sumLeft, float& sumRight) noexcept
{
    const auto pairs = _mm256_hadd_ps (_mm256_mul_ps (out, left), _mm256_mul_ps (out, right));
    const auto halves = _mm_add_ps (_mm256_castps256_ps128 (pairs), _mm256_extractf128_ps (pairs, 1));
    const auto sums = _mm_hadd_ps (halves, halves);
    sumLeft = _mm_cvtss_f32 (sums);
    sumRight = _mm_cvtss_f32 (_mm_shuffle_ps (sums, sums, 1));
}

// The anti-aliased mix of a stretch, two samples at a time; an odd last sample goes through the
// eight-lane kernel.
__attribute__ ((target ("avx512f"))) void mixStretch (float* phases,
                                                      const float* increments,
                                                      const float* leftGains,
                                                      const float* rightGains,
                                                      const float* shapedV,
                                                      const float* shapedD,
                                                      int count,
                                                      float* sumsLeft,
                                                      float* sumsRight) noexcept
{
    auto phase = _mm256_loadu_ps (phases);
    const auto increment = _mm256_loadu_ps (increments);
    const auto left = _mm256_loadu_ps (leftGains);
    const auto right = _mm256_loadu_ps (rightGains);
    wide::ShapeControls controls;

    for (int done = 0; done < count; done += wide::ShapeControls::capacity)
    {
        const int length = std::min (wide::ShapeControls::capacity, count - done);
        wide::computeShapeControls (shapedV + done, shapedD + done, length, true, controls);

        int i = 0;
        // Takes samples in pairs; the phase advances twice per iteration.
        for (; i + 1 < length; i += 2)
        {
            // first is the phase for sample i and phase becomes the phase for sample i + 1, each
            // wrapped separately as two single steps would be.
            const auto first = wide::fractionalPart (_mm256_add_ps (phase, increment));
            phase = wide::fractionalPart (_mm256_add_ps (first, increment));
            // Packs sample i into the low 256 bits and sample i + 1 into the high 256 bits.
            const auto both = _mm512_castpd_ps (
                _mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (first)), _mm256_castps_pd (phase), 1));
            const auto out = crossfadedCosine (both, controls, i);
            // The low half is sample i; the high half, extracted below, is sample i + 1.
            sumLanes (_mm512_castps512_ps256 (out), left, right, sumsLeft[done + i], sumsRight[done + i]);
            sumLanes (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (out), 1)),
                      left,
                      right,
                      sumsLeft[done + i + 1],
                      sumsRight[done + i + 1]);
        }

        // An odd chunk length leaves one sample, which goes through the eight-lane kernel with the
        // same controls.
        if (i < length)
        {
            phase = wide::fractionalPart (_mm256_add_ps (phase, increment));
            sumLanes (
                wide::crossfadedCosine (phase, controls, i), left, right, sumsLeft[done + i], sumsRight[done + i]);
        }
    }

    _mm256_storeu_ps (phases, phase);
}

#undef VEK_AVX512_FUNCTION
} // namespace twoSamples

bool processorHasAvx() noexcept
{
    // Fills the CPU feature data so the following query also works when it runs before static
    // initialisation has done so.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

bool processorHasAvx512() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f");
}
#else
// Without the x86 intrinsics both flags stay false, and mixSamples always takes the mixSubVoices
// loop.
bool processorHasAvx() noexcept { return false; }
bool processorHasAvx512() noexcept { return false; }
#endif
} // namespace

void VPSOsc::loadLanes() noexcept
{
    // The lane arrays are the working copies the kernels advance; phases holds the state between
    // blocks.
    std::copy (phases.begin(), phases.end(), subVoiceLanes.phase.begin());
    loadIncrementLanes();
    loadGainLanes();
}

void VPSOsc::loadIncrementLanes() noexcept
{
    // Only the seven sub-voices are copied; any lane beyond them keeps what it held.
    std::copy (increments.begin(), increments.end(), subVoiceLanes.increment.begin());
}

void VPSOsc::loadGainLanes() noexcept
{
    std::copy (gains.left.begin(), gains.left.end(), subVoiceLanes.left.begin());
    std::copy (gains.right.begin(), gains.right.end(), subVoiceLanes.right.begin());
}

// Advances the seven sub-voices one sample and mixes them; the sums run in sub-voice order so that
// they round as a plain loop over the sub-voices would.
void VPSOsc::mixSubVoices (float v, float d, bool antiAliased, float& sumLeft, float& sumRight) noexcept
{
    auto& lane = subVoiceLanes;
    // Sixteen-byte alignment is needed by the aligned stores below.
    alignas (16) std::array<float, numLanes> leftTerms;
    alignas (16) std::array<float, numLanes> rightTerms;

#if VEK_VPS_SSE2
    const auto dLanes = _mm_set1_ps (d);
    // Steps four lanes at a time over numLanes, so every lane is computed, including any past the
    // seventh; only the first numSubVoices terms are summed below.
    for (size_t k = 0; k < numLanes; k += 4)
    {
        const auto phase =
            lanes::fractionalPart (_mm_add_ps (_mm_load_ps (&lane.phase[k]), _mm_load_ps (&lane.increment[k])));
        _mm_store_ps (&lane.phase[k], phase);
        const auto out = lanes::shapedCosine (phase, v, dLanes, antiAliased);
        _mm_store_ps (&leftTerms[k], _mm_mul_ps (out, _mm_load_ps (&lane.left[k])));
        _mm_store_ps (&rightTerms[k], _mm_mul_ps (out, _mm_load_ps (&lane.right[k])));
    }
#else
    // The plain path touches only the seven sub-voices.
    for (size_t k = 0; k < numSubVoices; ++k)
    {
        lane.phase[k] = oscmath::fractionalPart (lane.phase[k] + lane.increment[k]);
        const float out = shapedCosine (lane.phase[k], v, d, antiAliased);
        leftTerms[k] = out * lane.left[k];
        rightTerms[k] = out * lane.right[k];
    }
#endif

    sumLeft = 0.0f;
    sumRight = 0.0f;
    // The sums run in a fixed sub-voice order, so SSE2 and plain builds add the same terms in the
    // same order.
    for (size_t k = 0; k < numSubVoices; ++k)
    {
        sumLeft += leftTerms[k];
        sumRight += rightTerms[k];
    }
}

// Per-sub-voice detune fractions, scaled by spreadValue in recomputeIncrements; the middle
// sub-voice's 0 keeps it at the played frequency. Example: with spreadValue 1, sub-voice 0 runs at
// about 0.89 of the frequency.
const std::array<float, VPSOsc::numSubVoices> VPSOsc::detuneTable { -0.110023133456707f,    -0.0628843903541565f,
                                                                    -0.019523559138178825f, 0.0f,
                                                                    0.01991220936179161f,   0.06216537952423096f,
                                                                    0.10745242238044739f };

VPSOsc::VPSOsc()
    : useWideLanes (processorHasAvx())
    , useTwoSampleLanes (processorHasAvx512())
{
    // Indices start at -1 until setupModulation caches them.
    targetIndices.fill (-1);

    // Defaults in the order of the Parameter enumeration, stored before any parameter callback
    // arrives.
    const std::array<float, numParameters> defaults { 440.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < defaults.size(); ++i)
        baseValues[i].store (defaults[i], std::memory_order_relaxed);

    // Ratios of 1 and the gains for intensity 0 and size 0 give a usable state before prepare;
    // recomputeIncrements then uses the default frequency and sample rate.
    ratios.fill (1.0f);
    gains = mixGains (0.0f, 0.0f);
    random.setSeedRandomly();
    recomputeIncrements();
}

VPSOsc::~VPSOsc() = default;

// ---- Pure kernels ----------------------------------------------------------------------------------------

float VPSOsc::spreadPolynomial (float s) noexcept
{
    // Spreads within FLT_EPSILON of 0 return exactly 0, so no sub-voice is detuned.
    if (std::abs (s) <= FLT_MIN || std::abs (s) < FLT_EPSILON)
        return 0.0f;
    // Spreads within FLT_EPSILON of 1 return exactly 1.
    if (std::abs (s - 1.0f) <= FLT_EPSILON)
        return 1.0f;

    // A ninth-degree polynomial evaluated in double by Horner's rule from the highest coefficient
    // down, then clamped to [0, 1].
    const double x = s;
    static constexpr std::array<double, 10> coefficients { -0.00062938105,    0.99310904068,     -25.53082013357,
                                                           292.27026415909,   -1660.45736652124, 5301.02991774901,
                                                           -9962.77436276844, 10934.06163409573, -6475.53840535398,
                                                           1596.94586748761 };
    double result = 0.0;
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c)
        result = result * x + *c;

    return static_cast<float> (std::clamp (result, 0.0, 1.0));
}

VPSOsc::Gains VPSOsc::mixGains (float t, float size) noexcept
{
    // The side gain is quadratic and the centre gain linear in t. Example: t = 0 gives side
    // 0.044372 and centre 0.99785; t = 1 gives side 0.590832 and centre 0.44419.
    const float side = -0.73764f * t * t + 1.2841f * t + 0.044372f;
    const float centre = -0.55366f * t + 0.99785f;
    // Size pushes the side gain apart: a = side·(1 - size), b = side·(1 + size). At size 0 both
    // equal side.
    const float a = side * (1.0f - size);
    const float b = side * (1.0f + size);
    // The right gains mirror the left with a and b swapped, so each outer sub-voice leans to one
    // side and sub-voice 3 gets the centre gain in both channels.
    return { { a, b, a, centre, b, a, b }, { b, a, b, centre, a, b, a } };
}

int VPSOsc::subModeFromValue (float value) noexcept
{
    // Non-finite values and values of 1000 or more in magnitude give -1; others truncate towards
    // zero, so 2.7 gives 2 and -0.5 gives 0.
    return std::isfinite (value) && std::abs (value) < 1000.0f ? static_cast<int> (value) : -1;
}

std::array<float, VPSOsc::numSubVoices> VPSOsc::subModeRatios (int mode) noexcept
{
    // Nine modes: outer sets sub-voices 0 and 6, inner sets 1 and 5, and 2 to 4 stay at 1.
    // Example: mode 4 gives {0.25, 1, 1, 1, 1, 1, 0.25}.
    static constexpr std::array<float, 9> outer { 1.0f, 0.5f, 1.0f, 0.5f, 0.25f, 0.25f, 1.0f, 0.5f, 0.25f };
    static constexpr std::array<float, 9> inner { 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.25f, 0.25f, 0.25f };

    // Any other mode, including -1 from subModeFromValue, gives all ratios 1.
    const bool known = mode >= 0 && mode < 9;
    const float a = known ? outer[static_cast<size_t> (mode)] : 1.0f;
    const float b = known ? inner[static_cast<size_t> (mode)] : 1.0f;
    return { a, b, 1.0f, 1.0f, 1.0f, b, a };
}

float VPSOsc::phaseMap (float p, float v, float d) noexcept
{
    // Callers keep d at or above dFloor, so the first division stays finite; at p = d both
    // segments give v.
    if (p <= d)
        return v * p / d;
    return v + (1.0f - v) * (p - d) / (1.0f - d);
}

float VPSOsc::shapedCosine (float p, float v, float d, bool antiAliased) noexcept
{
    using oscmath::fractionalPart;
    using oscmath::padeCosineOfPhase;

    if (!antiAliased)
        return padeCosineOfPhase (fractionalPart (phaseMap (p, v, d)));

    const float lower = std::floor (v);
    // For v at or above 0, w equals v - floor(v), the distance above the lower integer.
    const float w = v - std::trunc (v);
    const float upperCos = padeCosineOfPhase (fractionalPart (phaseMap (p, lower + 1.0f, d)));
    const float lowerCos = padeCosineOfPhase (fractionalPart (phaseMap (p, lower, d)));
    // At whole v, w is 0 and only the lower cosine remains.
    return w * upperCos + (1.0f - w) * lowerCos;
}

// ---- Set-up and parameters ---------------------------------------------------------------------------------

void VPSOsc::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Staged targets are taken first, so the ramps reset below work from current values.
    applyPendingChanges();

    const auto rate = static_cast<float> (spec.sampleRate);
    // An unusable sample rate keeps the previous one.
    if (std::isfinite (rate) && rate > 0.0f)
        sampleRate = rate;

    const int rampLength = linearRampLength (sampleRate);
    modulator.setSampleRate (sampleRate);
    modulator.prepareRamps (rampLength);

    frequencyRamp.reset (rampLength);
    spreadRamp.reset (rampLength);
    intensityRamp.reset (rampLength);
    sizeRamp.reset (rampLength);

    // One-pole coefficient 1 - 10π/fs; at 48000 Hz it is about 0.9993455.
    const float coefficient = 1.0f - dcBlockerCutoffTerm / sampleRate;
    dcLeft.coefficient = coefficient;
    dcRight.coefficient = coefficient;

    // Frequency, spread, gains and increments are recomputed for the new rate and ramp state.
    SetFreq (note, bend);
    spreadValue = spreadPolynomial (spreadRamp.getCurrentValue());
    recomputeGains();
    recomputeIncrements();
}

void VPSOsc::noteOn (int, float, float pitchBend)
{
    SetPitchBendValue (pitchBend);

    // The modulator resets its phases only when it asks to.
    if (modulator.shouldRetrigger())
        modulator.resetPhases();

    // Reset puts every sub-voice at phase 0 and random draws each from [0, 1); other modes leave
    // the phases running. The new phases reach the lanes in the next process call.
    switch (retriggerMode.load (std::memory_order_relaxed))
    {
        case retriggerReset:
            phases.fill (0.0f);
            break;

        case retriggerRandom:
            for (auto& phase : phases)
                phase = random.nextFloat();
            break;

        default:
            break;
    }
}

// Nothing happens on release.
void VPSOsc::stopNote (float, bool) {}

void VPSOsc::SetFreq (int newNote, float newBend)
{
    // Staged changes are applied first so frequencyRamp has its newest target; getNextValue then
    // advances it one step.
    applyPendingChanges();

    note = newNote;
    pitch = static_cast<float> (newNote) + newBend;
    frequency = oscmath::frequencyForPitch (pitch, frequencyRamp.getNextValue());
    modulator.setNote (newNote, pitch, newBend);
    recomputeIncrements();
}

void VPSOsc::SetPitchBendValue (float newBend)
{
    bend = newBend;
    modulator.setBend (newBend);
}

void VPSOsc::setFocus (bool shouldHaveFocus)
{
    OscBase::setFocus (shouldHaveFocus);
    modulator.setDisplayEnabled (shouldHaveFocus);
}

void VPSOsc::setActive()
{
    auto* ring = modulator.getDisplayRing();
    // Nothing is pushed when the display is off, no ring exists or it has no slots.
    if (!modulator.isDisplayEnabled() || ring == nullptr || ring->size() <= 0)
        return;

    // The Lissajous views start clean when this oscillator becomes the current one.
    for (int i = 0; i < ring->size(); ++i)
        ring->push ({});
}

void VPSOsc::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The base values are atomics written here and read by the audio thread through base().
    const auto setBase = [this, newValue] (Parameter p) { baseValues[p].store (newValue, std::memory_order_relaxed); };

    // IDs are matched with contains, so an ID that contains an earlier tested ID is taken by that
    // earlier branch; the order of the tests decides.
    if (parameterID.contains (VPS_FREQ))
    {
        setBase (pFREQ);
        // Ramped parameters also stage a pending bit; D, V, MOD_D and MOD_V only update their base
        // values and take effect through the modulation reads.
        stage (pendingFrequency);
    }
    else if (parameterID.contains (VPS_SPREAD))
    {
        setBase (pSPREAD);
        stage (pendingSpread);
    }
    else if (parameterID.contains (VPS_SPREAD_INTENSITY))
    {
        setBase (pSPREAD_INTENSITY);
        stage (pendingIntensity);
    }
    else if (parameterID.contains (VPS_SIZE))
    {
        setBase (pSIZE);
        stage (pendingSize);
    }
    else if (parameterID.contains (VPS_D_VAL))
        setBase (pD);
    else if (parameterID.contains (VPS_V_VAL))
        setBase (pV);
    else if (parameterID.contains (VPS_RETRIG_MODE))
        retriggerMode.store (static_cast<int> (newValue), std::memory_order_relaxed);
    else if (parameterID.contains (VPS_AA))
        antiAliasing.store (newValue == 1.0f, std::memory_order_relaxed);
    else if (parameterID.contains (VPS_MOD_D))
        setBase (pMOD_D);
    else if (parameterID.contains (VPS_MOD_V))
        setBase (pMOD_V);
    else if (parameterID.contains (VPS_SUB_MODE))
    {
        setBase (pSUB_MODE);
        stage (pendingSubMode);
    }
}

void VPSOsc::setupModulation()
{
    // Retrigger mode and anti-aliasing get no index, so only these nine parameters can be
    // modulated.
    cacheParameterIndex (VPS_FREQ, targetIndices[pFREQ]);
    cacheParameterIndex (VPS_SPREAD, targetIndices[pSPREAD]);
    cacheParameterIndex (VPS_SPREAD_INTENSITY, targetIndices[pSPREAD_INTENSITY]);
    cacheParameterIndex (VPS_SIZE, targetIndices[pSIZE]);
    cacheParameterIndex (VPS_D_VAL, targetIndices[pD]);
    cacheParameterIndex (VPS_V_VAL, targetIndices[pV]);
    cacheParameterIndex (VPS_MOD_D, targetIndices[pMOD_D]);
    cacheParameterIndex (VPS_MOD_V, targetIndices[pMOD_V]);
    cacheParameterIndex (VPS_SUB_MODE, targetIndices[pSUB_MODE]);
}

void VPSOsc::SetSubMode (int mode) noexcept
{
    // A new sub mode changes ratios and increments at once, without a ramp.
    subMode = mode;
    ratios = subModeRatios (mode);
    recomputeIncrements();
}

void VPSOsc::applyPendingChanges() noexcept
{
    // A relaxed read skips the exchange when nothing is staged.
    if (pendingChanges.load (std::memory_order_relaxed) == 0)
        return;

    // The exchange takes all staged bits at once; a bit staged after it waits for the next call.
    const auto changes = pendingChanges.exchange (0, std::memory_order_acquire);

    if ((changes & pendingFrequency) != 0)
        setRampTarget (frequencyRamp, base (pFREQ));
    if ((changes & pendingSpread) != 0)
        setRampTarget (spreadRamp, base (pSPREAD));
    if ((changes & pendingIntensity) != 0)
        setRampTarget (intensityRamp, base (pSPREAD_INTENSITY));
    if ((changes & pendingSize) != 0)
        setRampTarget (sizeRamp, base (pSIZE));
    // A new intensity or size recomputes the gains right away instead of waiting for a sample.
    if ((changes & (pendingIntensity | pendingSize)) != 0)
    {
        // A new mix or size takes its first ramp step at once.
        sizeRamp.getNextValue();
        intensityRamp.getNextValue();
        recomputeGains();
    }
    if ((changes & pendingSubMode) != 0)
        SetSubMode (subModeFromValue (base (pSUB_MODE)));
}

void VPSOsc::recomputeGains() noexcept
{
    gains = mixGains (intensityRamp.getCurrentValue(), sizeRamp.getCurrentValue());
}

void VPSOsc::recomputeIncrements() noexcept
{
    for (size_t k = 0; k < numSubVoices; ++k)
    {
        // Example: frequency 440, spreadValue 1 and detune -0.110023 give about 391.59 Hz; with
        // ratio 0.5 at 48000 Hz the increment is about 0.004079.
        const float detuned = frequency * (1.0f + detuneTable[k] * spreadValue);
        increments[k] = ratios[k] * detuned / sampleRate;
        // The bypass increments leave out the sub-mode ratios.
        bypassIncrements[k] = detuned / sampleRate;
    }
}

void VPSOsc::readStretch (int start, int count) noexcept
{
    // stretchStart is kept so block sample indices can be turned into offsets into stretchValues.
    stretchStart = start;
    // Parameters constant over the block were read once in startModulationBlock and are skipped
    // here.
    for (size_t p = 0; p < numParameters; ++p)
        if (!constantOverBlock[p])
            readers[p].readBlock (base ((Parameter) p), start, count, stretchValues[p].data());
}

// A parameter nothing modulates within the block is read once for the whole block.
void VPSOsc::startModulationBlock() noexcept
{
    for (size_t p = 0; p < numParameters; ++p)
    {
        // Every parameter's reader starts the block, including those whose index is still -1.
        readers[p].startBlock (*this, targetIndices[p]);
        constantOverBlock[p] = readers[p].isConstantOverBlock();
        if (constantOverBlock[p])
            blockValues[p] = readers[p].read (base ((Parameter) p), 0);
    }
}

// ---- Rendering -------------------------------------------------------------------------------------------

bool VPSOsc::updateControls (int sample, float x, float y, float& shapedV, float& shapedD) noexcept
{
    const float v = readParameter (pV, sample);
    const float d = readParameter (pD, sample);
    const float modD = readParameter (pMOD_D, sample);
    const float modV = readParameter (pMOD_V, sample);

    bool incrementsChanged = false;
    bool gainsChanged = false;

    const float spread = readParameter (pSPREAD, sample);
    // When the ramp is moving or the read value differs from the last applied one, the read value
    // becomes the ramp's current and target value; if not, nothing is recomputed.
    if (spreadRamp.isSmoothing() || spread != spreadRamp.getCurrentValue())
    {
        spreadRamp.setCurrentAndTargetValue (spread);
        spreadValue = spreadPolynomial (spread);
        incrementsChanged = true;
    }

    const float intensity = readParameter (pSPREAD_INTENSITY, sample);
    const float size = readParameter (pSIZE, sample);
    // Intensity and size share one recomputation, so a change to either rebuilds all gains.
    if (intensityRamp.isSmoothing() || sizeRamp.isSmoothing() || intensity != intensityRamp.getCurrentValue()
        || size != sizeRamp.getCurrentValue())
    {
        intensityRamp.setCurrentAndTargetValue (intensity);
        sizeRamp.setCurrentAndTargetValue (size);
        recomputeGains();
        gainsChanged = true;
    }

    const float freq = readParameter (pFREQ, sample);
    if (frequencyRamp.isSmoothing() || freq != frequencyRamp.getCurrentValue())
    {
        frequencyRamp.setCurrentAndTargetValue (freq);
        frequency = oscmath::frequencyForPitch (pitch, freq);
        incrementsChanged = true;
    }

    const float subModeValue = readParameter (pSUB_MODE, sample);
    // The raw sub-mode value is compared with the last one applied, so only a real change rebuilds
    // the ratios.
    if (subModeValue != lastSubModeValue)
    {
        lastSubModeValue = subModeValue;
        subMode = subModeFromValue (subModeValue);
        ratios = subModeRatios (subMode);
        incrementsChanged = true;
    }

    if (incrementsChanged)
        recomputeIncrements();

    // Example: d = 0.3, modD = 1, x = 1 gives 0.8; x = -1 gives -0.2, clamped up to dFloor.
    // shapeStretch repeats these two formulas and must stay in step with them.
    shapedD = std::max (std::min (d + 0.5f * modD * x, 1.0f), dFloor);
    // Example: v = 2, modV = 0.5, y = -1 gives -0.5, clamped to 0.
    shapedV = std::max (v + 5.0f * modV * y, 0.0f);
    // true tells renderBlock to reload the increment and gain lanes.
    return incrementsChanged || gainsChanged;
}

void VPSOsc::mixSamples (
    const StereoOutput& out, const float* shapedV, const float* shapedD, int first, int end, bool antiAliased) noexcept
{
    // Empty ranges, such as a change at the first sample of a stretch, mix nothing.
    const int count = end - first;
    if (count <= 0)
        return;

    // count never exceeds maximumStretch, because renderBlock's ranges lie inside one stretch.
    std::array<float, maximumStretch> sumsLeft;
    std::array<float, maximumStretch> sumsRight;

#if VEK_VPS_AVX
    // The sixteen-lane kernel exists only in anti-aliased form; plain mixing goes to the
    // eight-lane kernel.
    if (useTwoSampleLanes && antiAliased)
    {
        auto& lane = subVoiceLanes;
        twoSamples::mixStretch (lane.phase.data(),
                                lane.increment.data(),
                                lane.left.data(),
                                lane.right.data(),
                                shapedV,
                                shapedD,
                                count,
                                sumsLeft.data(),
                                sumsRight.data());
    }
    else if (useWideLanes)
    {
        auto& lane = subVoiceLanes;
        wide::mixStretch (lane.phase.data(),
                          lane.increment.data(),
                          lane.left.data(),
                          lane.right.data(),
                          shapedV,
                          shapedD,
                          count,
                          antiAliased,
                          sumsLeft.data(),
                          sumsRight.data());
    }
    else
#endif
    {
        for (int j = 0; j < count; ++j)
            mixSubVoices (shapedV[j], shapedD[j], antiAliased, sumsLeft[(size_t) j], sumsRight[(size_t) j]);
    }

    for (int i = first; i < end; ++i)
    {
        const auto j = (size_t) (i - first);
        // Scaling by 1/7 averages the seven sub-voices.
        float left = sumsLeft[j] * oneSeventh;
        float right = sumsRight[j] * oneSeventh;

        // The DC blockers run only in anti-aliased mode; otherwise their state is left as it was.
        if (antiAliased)
        {
            left = dcLeft.process (left);
            right = dcRight.process (right);
        }

        out.write (i, left, right);
    }
}

// The first sample in [from, end) at which updateControls could find a control moved: every ramp
// at rest and every value equal to the one last applied before it. Values constant over the block
// were applied at the block's first sample.
int VPSOsc::nextControlChange (int from, int end) const noexcept
{
    // While any ramp moves, every sample must pass through updateControls.
    if (from >= end || spreadRamp.isSmoothing() || intensityRamp.isSmoothing() || sizeRamp.isSmoothing()
        || frequencyRamp.isSmoothing())
        return from;

    int limit = end;
    const auto scan = [this, from, &limit] (Parameter parameter, float applied)
    {
        if (constantOverBlock[parameter])
        {
            // !(a == b) also counts NaN as a change.
            if (!(blockValues[parameter] == applied))
                limit = from;
            return;
        }
        // Offsetting by stretchStart lets values be indexed by block sample number.
        const auto* values = stretchValues[parameter].data() - stretchStart;
        // Each scan only looks below the earliest change found so far, so later parameters scan
        // less.
        for (int i = from; i < limit; ++i)
            if (!(values[i] == applied))
            {
                limit = i;
                return;
            }
    };

    scan (pSPREAD, spreadRamp.getCurrentValue());
    scan (pSPREAD_INTENSITY, intensityRamp.getCurrentValue());
    scan (pSIZE, sizeRamp.getCurrentValue());
    scan (pFREQ, frequencyRamp.getCurrentValue());
    // V, D, MOD_D and MOD_V are not scanned, as they only shape the phase maps.
    scan (pSUB_MODE, lastSubModeValue);
    return limit;
}

// updateControls' phase-map inputs for samples [from, to) of the stretch starting at start, whose
// other controls stay as they are.
void VPSOsc::shapeStretch (
    int start, int from, int to, const float* xs, const float* ys, float* shapedV, float* shapedD) noexcept
{
    if (from >= to)
        return;

    const auto count = to - from;
    const auto first = (size_t) (from - start);
    // Scratch arrays for constant parameters, so the loop below reads four plain pointers.
    std::array<float, maximumStretch> constant[4];
    const auto values = [&] (Parameter parameter, size_t k) -> const float*
    {
        // A modulated parameter is read straight from this stretch's values, starting at from.
        if (!constantOverBlock[parameter])
            return stretchValues[parameter].data() + (from - stretchStart);
        std::fill (constant[k].begin(), constant[k].begin() + count, blockValues[parameter]);
        return constant[k].data();
    };

    const auto* v = values (pV, 0);
    const auto* d = values (pD, 1);
    const auto* modD = values (pMOD_D, 2);
    const auto* modV = values (pMOD_V, 3);
    const auto* x = xs + first;
    const auto* y = ys + first;
    auto* outD = shapedD + first;
    auto* outV = shapedV + first;

    for (int j = 0; j < count; ++j)
    {
        // Same formulas as the end of updateControls, giving each sample the phase-map inputs it
        // would have received there.
        outD[j] = std::max (std::min (d[j] + 0.5f * modD[j] * x[j], 1.0f), dFloor);
        outV[j] = std::max (v[j] + 5.0f * modV[j] * y[j], 0.0f);
    }
}

// Two passes over short stretches: the controls of every sample first (modulation, ramps, the
// Lissajous modulator), then the sub-voices, whose loop is then free of everything else. A change of
// increments or gains ends the stretch mixed so far, so every sample still mixes with the values its
// own controls produced.
void VPSOsc::renderBlock (const StereoOutput& out, bool antiAliased) noexcept
{
    constexpr int stretch = maximumStretch;
    std::array<float, stretch> shapedV;
    std::array<float, stretch> shapedD;
    std::array<float, stretch> modulatorX;
    std::array<float, stretch> modulatorY;

    for (int start = 0; start < out.numSamples; start += stretch)
    {
        const int end = std::min (out.numSamples, start + stretch);
        int mixedUpTo = start;

        // The Lissajous modulator and the modulated parameters depend on nothing below, so their
        // stretch is read first.
        modulator.oscillateBlock (end - start, modulatorX.data(), modulatorY.data());
        readStretch (start, end - start);

        for (int i = start; i < end;)
        {
            const auto slot = (size_t) (i - start);
            // Samples since mixedUpTo are mixed with the old lanes before the new increments and
            // gains are loaded; sample i itself is mixed later with the new ones. Lane phases are
            // kept as they are.
            if (updateControls (i, modulatorX[slot], modulatorY[slot], shapedV[slot], shapedD[slot]))
            {
                const auto firstSlot = (size_t) (mixedUpTo - start);
                mixSamples (out, &shapedV[firstSlot], &shapedD[firstSlot], mixedUpTo, i, antiAliased);
                mixedUpTo = i;
                loadIncrementLanes();
                loadGainLanes();
            }
            ++i;

            // The samples up to the next one whose controls move only shape their phase maps.
            const int next = nextControlChange (i, end);
            shapeStretch (start, i, next, modulatorX.data(), modulatorY.data(), shapedV.data(), shapedD.data());
            i = next;
        }

        const auto firstSlot = (size_t) (mixedUpTo - start);
        // Mixes whatever remains of the stretch with the lanes as they now stand.
        mixSamples (out, &shapedV[firstSlot], &shapedD[firstSlot], mixedUpTo, end, antiAliased);
    }
}

void VPSOsc::advanceBypassedBlock (int numSamples) noexcept
{
    // A silent voice's oscillator keeps moving. While no smoother moves, every sample adds the same
    // increments, so the phases leap the whole block at once (the same phases up to rounding).
    if (spreadRamp.isSmoothing() || intensityRamp.isSmoothing() || sizeRamp.isSmoothing()
        || frequencyRamp.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
            advanceBypassed();
        return;
    }

    // Lets the modulator advance by the whole block at once.
    modulator.skip (numSamples);

    for (size_t k = 0; k < numSubVoices; ++k)
    {
        // Summed in double to limit rounding over a long block. Example: phase 0.9, 512 samples,
        // increment 0.01 gives 6.02, wrapped to 0.02.
        const auto moved = static_cast<double> (phases[k]) + static_cast<double> (numSamples) * bypassIncrements[k];
        const auto wrapped = static_cast<float> (moved - std::floor (moved));
        // The conversion to float can round a value just below 1 up to 1.0; that case becomes 0 so
        // phases stay in [0, 1).
        phases[k] = wrapped < 1.0f ? wrapped : 0.0f;
    }
}

void VPSOsc::advanceBypassed() noexcept
{
    // The modulator advances every sample even though nothing is heard.
    modulator.oscillate();

    bool incrementsChanged = false;

    if (spreadRamp.isSmoothing())
    {
        spreadValue = spreadPolynomial (spreadRamp.getNextValue());
        incrementsChanged = true;
    }

    if (intensityRamp.isSmoothing() || sizeRamp.isSmoothing())
    {
        intensityRamp.getNextValue();
        sizeRamp.getNextValue();
        recomputeGains();
    }

    if (frequencyRamp.isSmoothing())
    {
        frequency = oscmath::frequencyForPitch (pitch, frequencyRamp.getNextValue());
        incrementsChanged = true;
    }

    if (incrementsChanged)
        recomputeIncrements();

    // Silent advance uses the bypass increments, without the sub-mode ratios.
    for (size_t k = 0; k < numSubVoices; ++k)
        phases[k] = oscmath::fractionalPart (phases[k] + bypassIncrements[k]);
}

void VPSOsc::advanceSilentBlock (int numSamples) noexcept
{
    // The bypassed advance is bracketed by the modulator's block start and end.
    modulator.startBlock();
    advanceBypassedBlock (numSamples);
    modulator.endBlock();
}

void VPSOsc::advanceUnheard (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    applyPendingChanges();
    // Only the sample count is used; nothing is written to the output.
    advanceSilentBlock (StereoOutput (context.getOutputBlock()).numSamples);
}

void VPSOsc::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    applyPendingChanges();

    const StereoOutput out (context.getOutputBlock());

    // A bypassed block is cleared, yet its phases and ramps still advance.
    if (context.isBypassed)
    {
        out.clear();
        advanceSilentBlock (out.numSamples);
        return;
    }

    // Anti-aliasing is read once, so a change takes effect at the next block.
    const bool antiAliased = antiAliasing.load (std::memory_order_relaxed);
    // The block's modulation must be started before readStretch and readParameter use it in
    // renderBlock.
    startModulationBlock();
    modulator.startBlock();
    // Lanes are loaded after applyPendingChanges, so any increments or gains it changed are used.
    loadLanes();
    renderBlock (out, antiAliased);
    // The seven rendered phases go back to phases, where retriggers and silent blocks read them.
    std::copy (subVoiceLanes.phase.begin(), subVoiceLanes.phase.begin() + numSubVoices, phases.begin());
    modulator.endBlock();
}

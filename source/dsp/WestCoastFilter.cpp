/*
 * Turns the west coast filter's parameters and note events into per-sample controls and runs its
 * channel cores on them, one filter at a time or up to four together. Parameter callbacks and note
 * handlers only store into atomics. Each block the audio thread moves the stored targets into
 * ramps, reads the modulated, clamped controls into the vectors the cores share, and advances the
 * shared vactrol over them to fill the gate's gain and coefficient before any core runs.
 * WestCoastLanes copies several cores' states into vector registers, runs the block, and writes
 * the states back, so every core carries on from where the lanes left it.
 */
#include "dsp/WestCoastFilter.h"

#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Each ramp and its pending target start from the entry at the ramp's position, so the order must
// follow the parameter indices. The values are the resting ones that WestCoastParams::resize and
// prepare also write into the control vectors.
constexpr float initialTargets[] = { 1.0f, 0.0f, 0.5f, 1.0f, 5.0f }; // drive, symmetry, control, profile, span
} // namespace

#if defined(__SSE2__) || defined(_M_X64)
// SSE2 is part of every x86-64 instruction set, so an MSVC x64 build gets the lanes without
// defining __SSE2__.
#define VEK_WEST_COAST_SSE2 1
#include <emmintrin.h>
#endif

// Wider lanes where the compiler can target them per function and the processor has them.
#if VEK_WEST_COAST_SSE2 && defined(__GNUC__) && defined(__x86_64__)
#define VEK_WEST_COAST_AVX 1
#include <immintrin.h>
#endif

// Runs the channel cores of two or four filters (stereo pairs: cores 2p and 2p + 1 share filter p's
// parameters) sample by sample in one loop, with vector lanes where the processor has them: the
// folders, tone filters and DC blockers of four channels in the four float lanes of a vector, and
// each stereo pair's gate in the two double lanes of one. Every lane runs the scalar core's operations
// in the scalar order, so each channel gets the scalar result bit for bit.
class WestCoastLanes
{
public:
    using Core = SimpleWestCoastFilter<float>;

    // Calls each core's beginBlock once to latch its gate mode, pole count and tone and to fetch
    // its symmetry vector, then takes the widest path that fits. Four pairs with alike gates get
    // eight AVX lanes, other sets of four pairs get two SSE vectors, and two pairs get one. One or
    // three pairs, or a build without SSE2, use the scalar core. The gate gain and coefficient
    // vectors must already hold this block's values, because every path reads them.
    static void process (
        Core* const* cores, int numPairs, const float* const* inputs, float* const* outputs, int numSamples) noexcept
    {
        // Eight slots: two channels for each of at most four pairs.
        std::array<const float*, 8> symmetries {};
        for (int c = 0; c < 2 * numPairs; ++c)
            symmetries[(size_t) c] = cores[c]->beginBlock().data();

#if VEK_WEST_COAST_AVX
        // Tried first; when the processor lacks AVX or the gates differ, it returns false and the
        // SSE path takes the four pairs.
        if (numPairs == 4 && processEightWideIfAlike (cores, symmetries.data(), inputs, outputs, numSamples))
            return;
#endif
#if VEK_WEST_COAST_SSE2
        if (numPairs == 4)
        {
            processInLanes<2> (cores, symmetries.data(), inputs, outputs, numSamples);
            return;
        }
        if (numPairs == 2)
        {
            processInLanes<1> (cores, symmetries.data(), inputs, outputs, numSamples);
            return;
        }
#endif
        // The fallback runs each channel through the whole block in turn. It picks the symmetry
        // vector the way beginBlock does, since beginBlock has already run above for every core.
        for (int c = 0; c < 2 * numPairs; ++c)
        {
            auto& core = *cores[c];
            const auto& channelSymmetries =
                core.channelIndex == 0 ? core.params.symmetry : core.params.mirroredSymmetry;
            for (int i = 0; i < numSamples; ++i)
                outputs[c][i] = core.step (i, inputs[c][i], channelSymmetries);
        }
    }

private:
#if VEK_WEST_COAST_SSE2
    static constexpr size_t numCells = 5;

    // SSE2 has no blend instruction, so lanes are chosen with and, andnot and or. The mask lanes
    // come from comparisons and are all ones or all zeros.
    static __m128 select (__m128 mask, __m128 whenSet, __m128 otherwise) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, whenSet), _mm_andnot_ps (mask, otherwise));
    }

    // The folder cells' state of four channels. Every cell takes the same input, so the previous
    // magnitude and value, kept per cell by the scalar core, are one vector each here.
    struct FolderLanes
    {
        __m128 previousMagnitude;
        __m128 previousValue;
        // One pending correction per cell, because only a crossing of that cell's threshold leaves
        // one for the next sample.
        __m128 pendingCorrection[numCells];
    };

    // The correction of every lane whose input crossed the cell's threshold, with the scalar cell's
    // operations in its order: the crossing's fraction of the sample (clamped as std::clamp does,
    // NaN included) and the polyBLAMP terms, kept only in the crossing lanes.
    static void correctCrossings (float thresholdValue,
                                  __m128 v,
                                  __m128 magnitude,
                                  const FolderLanes& cells,
                                  __m128& correction,
                                  __m128& pending) noexcept
    {
        const auto threshold = _mm_set1_ps (thresholdValue);
        const auto signBit = _mm_set1_ps (-0.0f);
        const auto six = _mm_set1_ps (6.0f);
        // Up- and downward crossings as the scalar core tests them; a NaN magnitude compares false
        // and crosses nothing.
        const auto upward =
            _mm_and_ps (_mm_cmple_ps (cells.previousMagnitude, threshold), _mm_cmplt_ps (threshold, magnitude));
        const auto downward =
            _mm_and_ps (_mm_cmple_ps (magnitude, threshold), _mm_cmplt_ps (threshold, cells.previousMagnitude));
        const auto crossing = _mm_or_ps (upward, downward);

        const auto distance = _mm_sub_ps (magnitude, cells.previousMagnitude);
        const auto fraction = _mm_min_ps (
            _mm_set1_ps (0.999f),
            _mm_max_ps (_mm_setzero_ps(), _mm_div_ps (_mm_sub_ps (threshold, cells.previousMagnitude), distance)));
        // When the magnitude moved by at most 1e-10, t is 0.5 instead of the quotient, as in the
        // scalar core. Clearing the sign bit gives the absolute distance.
        const auto t = select (
            _mm_cmple_ps (_mm_andnot_ps (signBit, distance), _mm_set1_ps (1.0e-10f)), _mm_set1_ps (0.5f), fraction);
        // Flipping the sign bit in the downward lanes gives exactly the scalar's d = -d.
        const auto d = _mm_xor_ps (_mm_sub_ps (v, cells.previousValue), _mm_and_ps (downward, signBit));

        const auto t2 = _mm_mul_ps (t, t);
        const auto t3 = _mm_mul_ps (t2, t);
        // Grouped as the scalar writes it, (1/6 - t³/6) + (t² - t)/2. At t = 0.5 this gives
        // 0.16667 - 0.02083 - 0.125 = 0.02083, and the pending part d × 0.125 / 6 is the same
        // 0.02083 × d, so a crossing in mid-sample splits its correction evenly between the two
        // samples.
        const auto share = _mm_add_ps (_mm_sub_ps (_mm_set1_ps (1.0f / 6.0f), _mm_div_ps (t3, six)),
                                       _mm_div_ps (_mm_sub_ps (t2, t), _mm_set1_ps (2.0f)));
        // Lanes that did not cross keep, unchanged, the correction left pending from the previous
        // sample.
        correction = select (crossing, _mm_add_ps (correction, _mm_mul_ps (d, share)), correction);
        // And-ing with the mask leaves a zero pending correction in every lane that did not cross.
        pending = _mm_and_ps (crossing, _mm_div_ps (_mm_mul_ps (d, t3), six));
    }

    // One cell's output. `negative` holds the sign bit in the lanes where v >= 0 does not hold: a
    // positive constant with it or-ed in is the scalar's "v >= 0 ? c : -c".
    template <size_t k>
    static __m128 foldCell (FolderLanes& cells, __m128 v, __m128 magnitude, __m128 negative) noexcept
    {
        constexpr auto thresholdValue = Core::thresholds[k];
        const auto threshold = _mm_set1_ps (thresholdValue);
        const auto zero = _mm_setzero_ps();
        auto correction = cells.pendingCorrection[k];
        auto pending = zero;

        // A bit is set in every lane where the two comparisons differ, which includes every
        // crossing. With no bit set, the crossing arithmetic is skipped and every lane's pending
        // correction becomes zero, as correctCrossings would leave it in lanes that did not cross.
        const auto candidates = _mm_movemask_ps (
            _mm_xor_ps (_mm_cmple_ps (cells.previousMagnitude, threshold), _mm_cmple_ps (magnitude, threshold)));
        if (candidates != 0)
            correctCrossings (thresholdValue, v, magnitude, cells, correction, pending);

        cells.pendingCorrection[k] = pending;

        // Below the threshold a cell sees ±threshold with v's sign: for cell 0 with v = -0.4, the
        // magnitude 0.4 is not above 0.6, so raw is -0.6.
        const auto raw = select (_mm_cmpgt_ps (magnitude, threshold), v, _mm_or_ps (threshold, negative));
        const auto f = _mm_add_ps (raw, correction);
        // The offset takes f's sign the same way, and a NaN f fails the comparison and gets the
        // negative offset, as the scalar's f >= 0 test does. Continuing the example, f = -0.6
        // gives 12 × (-0.5 + 0.83333 × 0.6), about -0.00002.
        const auto offset =
            _mm_or_ps (_mm_set1_ps (Core::cellOffsets[k]), _mm_andnot_ps (_mm_cmpge_ps (f, zero), _mm_set1_ps (-0.0f)));
        return _mm_mul_ps (_mm_set1_ps (Core::cellGains[k]),
                           _mm_sub_ps (offset, _mm_mul_ps (_mm_set1_ps (Core::cellSlopes[k]), f)));
    }

    static __m128 fold (FolderLanes& cells, __m128 x, __m128 symmetry, __m128 drive) noexcept
    {
        const auto s = _mm_mul_ps (_mm_add_ps (x, _mm_mul_ps (_mm_set1_ps (0.5f), symmetry)), drive);
        const auto v = _mm_mul_ps (_mm_set1_ps (1.5f), s);
        // Clearing the sign bit gives |v| exactly, as std::abs does.
        const auto magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        const auto negative = _mm_andnot_ps (_mm_cmpge_ps (v, _mm_setzero_ps()), _mm_set1_ps (-0.0f));

        const auto o0 = foldCell<0> (cells, v, magnitude, negative);
        const auto o1 = foldCell<1> (cells, v, magnitude, negative);
        const auto o2 = foldCell<2> (cells, v, magnitude, negative);
        const auto o3 = foldCell<3> (cells, v, magnitude, negative);
        const auto o4 = foldCell<4> (cells, v, magnitude, negative);
        // The shared previous magnitude and value change only after all five cells have compared
        // against them. Updating them earlier would make the later cells see this sample as the
        // previous one.
        cells.previousMagnitude = magnitude;
        cells.previousValue = v;

        // Float addition does not associate, so the sum keeps the scalar's grouping, ((o0 + o1) +
        // (o2 + o3)) + o4, and then adds 7.5 × s.
        return _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (o0, o1), _mm_add_ps (o2, o3)), o4),
                           _mm_mul_ps (_mm_set1_ps (7.5f), s));
    }

    // One stereo pair's gate state, left in the low lane.
    struct GateLanes
    {
        __m128d onePole, z1, z2;
        int mode;
        bool twoPoles;
    };

    // The pair's one vactrol gives both lanes the same gain and coefficient, so each is broadcast.
    // Mode 0 scales by the gain and leaves the filter state as it was.
    static __m128d gate (GateLanes& state, __m128d x, double gainValue, double coefficient) noexcept
    {
        const auto gain = _mm_set1_pd (gainValue);

        if (state.mode == 0)
            return _mm_mul_pd (gain, x);

        const auto g = _mm_set1_pd (coefficient);
        const auto one = _mm_set1_pd (1.0);
        __m128d y;

        if (state.twoPoles)
        {
            const auto two = _mm_set1_pd (2.0);
            const auto gd = _mm_add_pd (g, _mm_set1_pd (Core::gateDamping));
            // The scalar's expression in its order: (x - z2) - (g + damping) × z1, over 1 + g × (g
            // + damping), for both channels at once.
            const auto h = _mm_div_pd (_mm_sub_pd (_mm_sub_pd (x, state.z2), _mm_mul_pd (gd, state.z1)),
                                       _mm_add_pd (one, _mm_mul_pd (g, gd)));
            const auto bandPass = _mm_add_pd (_mm_mul_pd (g, h), state.z1);
            const auto lowPass = _mm_add_pd (_mm_mul_pd (g, bandPass), state.z2);
            state.z1 = _mm_sub_pd (_mm_mul_pd (two, bandPass), state.z1);
            state.z2 = _mm_sub_pd (_mm_mul_pd (two, lowPass), state.z2);
            y = lowPass;
        }
        else
        {
            const auto w = _mm_div_pd (_mm_mul_pd (_mm_sub_pd (x, state.onePole), g), _mm_add_pd (one, g));
            y = _mm_add_pd (w, state.onePole);
            state.onePole = _mm_add_pd (y, w);
        }

        // Mode 1 passes the filter's output unscaled; mode 2 scales it by the gain.
        return state.mode == 1 ? y : _mm_mul_pd (gain, y);
    }

    // Vectors is the number of four-channel float vectors, one or two. Vector g holds cores 4g to
    // 4g + 3, that is pairs 2g and 2g + 1, with each pair's first core in the even lane.
    template <size_t Vectors>
    static void processInLanes (Core* const* lane,
                                const float* const* symmetries,
                                const float* const* inputs,
                                float* const* outputs,
                                int numSamples) noexcept
    {
        constexpr size_t numPairs = 2 * Vectors;

        // Builds a vector from one value of each of vector g's four cores, in lane order.
        const auto gather = [lane] (size_t g, auto&& value)
        {
            const auto* first = lane + 4 * g;
            return _mm_setr_ps (value (*first[0]), value (*first[1]), value (*first[2]), value (*first[3]));
        };

        FolderLanes cells[Vectors];
        __m128 toneState[Vectors], toneCoefficient[Vectors], toneComplement[Vectors];
        __m128 dcInput[Vectors], dcOutput[Vectors], pole[Vectors];
        GateLanes gates[numPairs];
        const WestCoastParams<float>* params[numPairs];

        for (size_t g = 0; g < Vectors; ++g)
        {
            // The scalar fold writes the current magnitude and value into every cell, so all of a
            // core's cells hold the same previous ones and cell 0's stand for all.
            cells[g].previousMagnitude = gather (g, [] (const Core& c) { return c.cells[0].previousMagnitude; });
            cells[g].previousValue = gather (g, [] (const Core& c) { return c.cells[0].previousValue; });
            for (size_t k = 0; k < numCells; ++k)
                cells[g].pendingCorrection[k] =
                    gather (g, [k] (const Core& c) { return c.cells[k].pendingCorrection; });

            toneState[g] = gather (g, [] (const Core& c) { return c.toneState; });
            // beginBlock has already updated the tone coefficients for this block, and nothing in
            // the loop changes them.
            toneCoefficient[g] = gather (g, [] (const Core& c) { return c.toneCoefficient; });
            toneComplement[g] = gather (g, [] (const Core& c) { return c.toneComplement; });
            dcInput[g] = gather (g, [] (const Core& c) { return c.dcBlocker.getPreviousInput(); });
            dcOutput[g] = gather (g, [] (const Core& c) { return c.dcBlocker.getPreviousOutput(); });
            pole[g] = gather (g, [] (const Core& c) { return c.dcBlocker.getPole(); });
        }

        for (size_t p = 0; p < numPairs; ++p)
        {
            const auto& left = *lane[2 * p];
            const auto& right = *lane[2 * p + 1];
            // Both channels of a pair read one parameter set, and beginBlock derives the mode and
            // pole count from it, so the left core's values stand for the pair.
            gates[p] = { _mm_setr_pd (left.onePoleState, right.onePoleState),
                         _mm_setr_pd (left.z1, right.z1),
                         _mm_setr_pd (left.z2, right.z2),
                         left.gateMode,
                         left.twoPoles };
            // The right core shares the left's parameters, so one pointer per pair serves both.
            params[p] = &left.params;
        }

        const auto twoThirds = _mm_set1_ps (0.6666667f);
        const auto lowest = _mm_set1_ps (-2.0f);
        const auto highest = _mm_set1_ps (2.0f);

        // Each sample goes through every vector before the next sample starts, so the vectors'
        // independent recursions interleave.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);

            for (size_t g = 0; g < Vectors; ++g)
            {
                const auto& p = *params[2 * g];
                const auto& q = *params[2 * g + 1];
                const auto x =
                    _mm_setr_ps (inputs[4 * g][i], inputs[4 * g + 1][i], inputs[4 * g + 2][i], inputs[4 * g + 3][i]);
                const auto symmetry = _mm_setr_ps (
                    symmetries[4 * g][i], symmetries[4 * g + 1][i], symmetries[4 * g + 2][i], symmetries[4 * g + 3][i]);
                // A pair's two channels share the filter's drive, so each filter's value fills two
                // adjacent lanes.
                const auto drive = _mm_setr_ps (p.drive[index], p.drive[index], q.drive[index], q.drive[index]);

                const auto folded = fold (cells[g], x, symmetry, drive);

                // minps (2, y) keeps y unless 2 < y, maxps (-2, ...) unless it is below -2: std::clamp,
                // NaN included.
                const auto toned = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (folded, twoThirds), toneCoefficient[g]),
                                               _mm_mul_ps (toneState[g], toneComplement[g]));
                toneState[g] = _mm_max_ps (lowest, _mm_min_ps (highest, toned));

                // The DC blocker's recursion on the gathered state: this input minus the previous
                // one, plus the pole times the previous output.
                const auto blocked =
                    _mm_add_ps (_mm_sub_ps (toneState[g], dcInput[g]), _mm_mul_ps (pole[g], dcOutput[g]));
                dcInput[g] = toneState[g];
                dcOutput[g] = blocked;

                // Widening the low two floats to doubles is exact, as the scalar's cast is. The
                // high two, moved down by movehl, are the second pair's channels.
                const auto firstPair =
                    gate (gates[2 * g], _mm_cvtps_pd (blocked), p.gateGain[index], p.gateCoefficient[index]);
                const auto secondPair = gate (gates[2 * g + 1],
                                              _mm_cvtps_pd (_mm_movehl_ps (blocked, blocked)),
                                              q.gateGain[index],
                                              q.gateCoefficient[index]);

                alignas (16) float y[4];
                // Each narrowing leaves its two floats in the low lanes, and movelh joins them
                // back in the four channels' order.
                _mm_store_ps (y, _mm_movelh_ps (_mm_cvtpd_ps (firstPair), _mm_cvtpd_ps (secondPair)));
                for (size_t k = 0; k < 4; ++k)
                    outputs[4 * g + k][i] = y[k];
            }
        }

        // Writes the lanes back to the cores, so the next block starts from where this one ended,
        // whichever path it takes. Each cell gets the shared previous magnitude and value and its
        // own pending correction.
        for (size_t g = 0; g < Vectors; ++g)
        {
            alignas (16) float v[numCells + 5][4];
            for (size_t k = 0; k < numCells; ++k)
                _mm_store_ps (v[k], cells[g].pendingCorrection[k]);
            _mm_store_ps (v[numCells], cells[g].previousMagnitude);
            _mm_store_ps (v[numCells + 1], cells[g].previousValue);
            _mm_store_ps (v[numCells + 2], toneState[g]);
            _mm_store_ps (v[numCells + 3], dcInput[g]);
            _mm_store_ps (v[numCells + 4], dcOutput[g]);

            for (size_t l = 0; l < 4; ++l)
            {
                auto& core = *lane[4 * g + l];
                for (size_t k = 0; k < numCells; ++k)
                    core.cells[k] = { v[numCells][l], v[numCells + 1][l], v[k][l] };
                core.toneState = v[numCells + 2][l];
                core.dcBlocker.setState (v[numCells + 3][l], v[numCells + 4][l]);
            }
        }

        for (size_t p = 0; p < numPairs; ++p)
        {
            alignas (16) double onePole[2], z1[2], z2[2];
            _mm_store_pd (onePole, gates[p].onePole);
            _mm_store_pd (z1, gates[p].z1);
            _mm_store_pd (z2, gates[p].z2);

            for (size_t side = 0; side < 2; ++side)
            {
                // The low lane is the pair's left channel, the high lane its right.
                auto& core = *lane[2 * p + side];
                core.onePoleState = onePole[side];
                core.z1 = z1[side];
                core.z2 = z2[side];
            }
        }
    }
#endif

#if VEK_WEST_COAST_AVX
    // Eight channels (four stereo pairs) in the eight float lanes of one wide vector, and two pairs'
    // gates in the four double lanes of one, on processors that have them. Taken only when every
    // pair's gate has the same mode and pole count. The same operations in the same order as the
    // scalar core: no fused multiply-adds, which this target does not enable.
    struct WideFolder
    {
        __m256 previousMagnitude;
        __m256 previousValue;
        __m256 pendingCorrection[numCells];
    };

    // As correctCrossings, in eight lanes.
    __attribute__ ((target ("avx"))) static void correctWideCrossings (float thresholdValue,
                                                                       __m256 v,
                                                                       __m256 magnitude,
                                                                       const WideFolder& cells,
                                                                       __m256& correction,
                                                                       __m256& pending) noexcept
    {
        const auto threshold = _mm256_set1_ps (thresholdValue);
        const auto signBit = _mm256_set1_ps (-0.0f);
        const auto six = _mm256_set1_ps (6.0f);
        // The _OS predicates are ordered and give false on NaN, as the SSE comparisons do.
        const auto upward = _mm256_and_ps (_mm256_cmp_ps (cells.previousMagnitude, threshold, _CMP_LE_OS),
                                           _mm256_cmp_ps (threshold, magnitude, _CMP_LT_OS));
        const auto downward = _mm256_and_ps (_mm256_cmp_ps (magnitude, threshold, _CMP_LE_OS),
                                             _mm256_cmp_ps (threshold, cells.previousMagnitude, _CMP_LT_OS));
        const auto crossing = _mm256_or_ps (upward, downward);

        const auto distance = _mm256_sub_ps (magnitude, cells.previousMagnitude);
        const auto fraction = _mm256_min_ps (
            _mm256_set1_ps (0.999f),
            _mm256_max_ps (_mm256_setzero_ps(),
                           _mm256_div_ps (_mm256_sub_ps (threshold, cells.previousMagnitude), distance)));
        // blendv takes its second operand where the mask's sign bit is set: 0.5 where the distance
        // is at most 1e-10, the quotient elsewhere.
        const auto t = _mm256_blendv_ps (
            fraction,
            _mm256_set1_ps (0.5f),
            _mm256_cmp_ps (_mm256_andnot_ps (signBit, distance), _mm256_set1_ps (1.0e-10f), _CMP_LE_OS));
        const auto d = _mm256_xor_ps (_mm256_sub_ps (v, cells.previousValue), _mm256_and_ps (downward, signBit));

        const auto t2 = _mm256_mul_ps (t, t);
        const auto t3 = _mm256_mul_ps (t2, t);
        const auto share = _mm256_add_ps (_mm256_sub_ps (_mm256_set1_ps (1.0f / 6.0f), _mm256_div_ps (t3, six)),
                                          _mm256_div_ps (_mm256_sub_ps (t2, t), _mm256_set1_ps (2.0f)));
        // Crossing lanes add their share; the others keep their pending correction.
        correction = _mm256_blendv_ps (correction, _mm256_add_ps (correction, _mm256_mul_ps (d, share)), crossing);
        pending = _mm256_and_ps (crossing, _mm256_div_ps (_mm256_mul_ps (d, t3), six));
    }

    template <size_t k>
    __attribute__ ((target ("avx"))) static __m256
    wideFoldCell (WideFolder& cells, __m256 v, __m256 magnitude, __m256 negative) noexcept
    {
        constexpr auto thresholdValue = Core::thresholds[k];
        const auto threshold = _mm256_set1_ps (thresholdValue);
        const auto zero = _mm256_setzero_ps();
        auto correction = cells.pendingCorrection[k];
        auto pending = zero;

        // As in foldCell: when no lane changes sides, the crossing arithmetic is skipped and all
        // eight pending corrections are left at zero.
        const auto candidates =
            _mm256_movemask_ps (_mm256_xor_ps (_mm256_cmp_ps (cells.previousMagnitude, threshold, _CMP_LE_OS),
                                               _mm256_cmp_ps (magnitude, threshold, _CMP_LE_OS)));
        if (candidates != 0)
            correctWideCrossings (thresholdValue, v, magnitude, cells, correction, pending);

        cells.pendingCorrection[k] = pending;

        // v where it is above the threshold, ±threshold with v's sign otherwise.
        const auto raw =
            _mm256_blendv_ps (_mm256_or_ps (threshold, negative), v, _mm256_cmp_ps (magnitude, threshold, _CMP_GT_OS));
        const auto f = _mm256_add_ps (raw, correction);
        const auto offset =
            _mm256_or_ps (_mm256_set1_ps (Core::cellOffsets[k]),
                          _mm256_andnot_ps (_mm256_cmp_ps (f, zero, _CMP_GE_OS), _mm256_set1_ps (-0.0f)));
        return _mm256_mul_ps (_mm256_set1_ps (Core::cellGains[k]),
                              _mm256_sub_ps (offset, _mm256_mul_ps (_mm256_set1_ps (Core::cellSlopes[k]), f)));
    }

    // Forced inline into processEightWide, which carries the same target.
    __attribute__ ((target ("avx"), always_inline)) static inline __m256
    wideFold (WideFolder& cells, __m256 x, __m256 symmetry, __m256 drive) noexcept
    {
        const auto s = _mm256_mul_ps (_mm256_add_ps (x, _mm256_mul_ps (_mm256_set1_ps (0.5f), symmetry)), drive);
        const auto v = _mm256_mul_ps (_mm256_set1_ps (1.5f), s);
        const auto magnitude = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v);
        const auto negative =
            _mm256_andnot_ps (_mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GE_OS), _mm256_set1_ps (-0.0f));

        const auto o0 = wideFoldCell<0> (cells, v, magnitude, negative);
        const auto o1 = wideFoldCell<1> (cells, v, magnitude, negative);
        const auto o2 = wideFoldCell<2> (cells, v, magnitude, negative);
        const auto o3 = wideFoldCell<3> (cells, v, magnitude, negative);
        const auto o4 = wideFoldCell<4> (cells, v, magnitude, negative);
        cells.previousMagnitude = magnitude;
        cells.previousValue = v;

        return _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (_mm256_add_ps (o0, o1), _mm256_add_ps (o2, o3)), o4),
                              _mm256_mul_ps (_mm256_set1_ps (7.5f), s));
    }

    struct WideGate
    {
        // Each holds two pairs, four channels: gates[0] holds channels 0 to 3, gates[1] channels 4
        // to 7.
        __m256d onePole, z1, z2;
    };

    // Mode and pole count are template arguments, so each instantiation has its branches fixed at
    // compile time. Unlike the SSE gate, gain and coefficient come per lane, because one vector
    // spans two pairs.
    template <int mode, bool twoPoles>
    __attribute__ ((target ("avx"))) static __m256d
    wideGate (WideGate& state, __m256d x, __m256d gain, __m256d g) noexcept
    {
        if constexpr (mode == 0)
            return _mm256_mul_pd (gain, x);

        const auto one = _mm256_set1_pd (1.0);
        __m256d y;

        if constexpr (twoPoles)
        {
            const auto two = _mm256_set1_pd (2.0);
            const auto gd = _mm256_add_pd (g, _mm256_set1_pd (Core::gateDamping));
            const auto h = _mm256_div_pd (_mm256_sub_pd (_mm256_sub_pd (x, state.z2), _mm256_mul_pd (gd, state.z1)),
                                          _mm256_add_pd (one, _mm256_mul_pd (g, gd)));
            const auto bandPass = _mm256_add_pd (_mm256_mul_pd (g, h), state.z1);
            const auto lowPass = _mm256_add_pd (_mm256_mul_pd (g, bandPass), state.z2);
            state.z1 = _mm256_sub_pd (_mm256_mul_pd (two, bandPass), state.z1);
            state.z2 = _mm256_sub_pd (_mm256_mul_pd (two, lowPass), state.z2);
            y = lowPass;
        }
        else
        {
            const auto w = _mm256_div_pd (_mm256_mul_pd (_mm256_sub_pd (x, state.onePole), g), _mm256_add_pd (one, g));
            y = _mm256_add_pd (w, state.onePole);
            state.onePole = _mm256_add_pd (y, w);
        }

        if constexpr (mode == 1)
            return y;
        else
            return _mm256_mul_pd (gain, y);
    }

    template <int mode, bool twoPoles>
    __attribute__ ((target ("avx"))) static void processEightWide (Core* const* lane,
                                                                   const float* const* symmetries,
                                                                   const float* const* inputs,
                                                                   float* const* outputs,
                                                                   int numSamples) noexcept
    {
        // The lambdas only pick values: the vectors are built here, where the wide lanes are enabled.
        alignas (32) float picked[8];
        // Aligned to 32 bytes because _mm256_load_ps requires it. The picked buffer is shared by
        // every gather; each load reads it before the next gather overwrites it.
        alignas (32) double pickedPairs[4];
        const auto gather = [lane, &picked] (auto&& value) -> const float*
        {
            for (size_t c = 0; c < 8; ++c)
                picked[c] = value (*lane[c]);
            return picked;
        };
        // gatherPairs (2 × half) reads cores 4 × half to 4 × half + 3, the channels of gate vector
        // half.
        const auto gatherPairs = [lane, &pickedPairs] (size_t first, auto&& value) -> const double*
        {
            for (size_t c = 0; c < 4; ++c)
                pickedPairs[c] = value (*lane[2 * first + c]);
            return pickedPairs;
        };

        WideFolder cells;
        cells.previousMagnitude = _mm256_load_ps (gather ([] (const Core& c) { return c.cells[0].previousMagnitude; }));
        cells.previousValue = _mm256_load_ps (gather ([] (const Core& c) { return c.cells[0].previousValue; }));
        for (size_t k = 0; k < numCells; ++k)
            cells.pendingCorrection[k] =
                _mm256_load_ps (gather ([k] (const Core& c) { return c.cells[k].pendingCorrection; }));

        auto toneState = _mm256_load_ps (gather ([] (const Core& c) { return c.toneState; }));
        const auto toneCoefficient = _mm256_load_ps (gather ([] (const Core& c) { return c.toneCoefficient; }));
        const auto toneComplement = _mm256_load_ps (gather ([] (const Core& c) { return c.toneComplement; }));
        auto dcInput = _mm256_load_ps (gather ([] (const Core& c) { return c.dcBlocker.getPreviousInput(); }));
        auto dcOutput = _mm256_load_ps (gather ([] (const Core& c) { return c.dcBlocker.getPreviousOutput(); }));
        const auto pole = _mm256_load_ps (gather ([] (const Core& c) { return c.dcBlocker.getPole(); }));

        WideGate gates[2];
        for (size_t half = 0; half < 2; ++half)
        {
            gates[half].onePole =
                _mm256_load_pd (gatherPairs (2 * half, [] (const Core& c) { return c.onePoleState; }));
            gates[half].z1 = _mm256_load_pd (gatherPairs (2 * half, [] (const Core& c) { return c.z1; }));
            gates[half].z2 = _mm256_load_pd (gatherPairs (2 * half, [] (const Core& c) { return c.z2; }));
        }

        // Left cores 0, 2, 4 and 6 hold each pair's parameters.
        const WestCoastParams<float>* params[4] = {
            &lane[0]->params, &lane[2]->params, &lane[4]->params, &lane[6]->params
        };

        const auto twoThirds = _mm256_set1_ps (0.6666667f);
        const auto lowest = _mm256_set1_ps (-2.0f);
        const auto highest = _mm256_set1_ps (2.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);
            const auto x = _mm256_setr_ps (inputs[0][i],
                                           inputs[1][i],
                                           inputs[2][i],
                                           inputs[3][i],
                                           inputs[4][i],
                                           inputs[5][i],
                                           inputs[6][i],
                                           inputs[7][i]);
            const auto symmetry = _mm256_setr_ps (symmetries[0][i],
                                                  symmetries[1][i],
                                                  symmetries[2][i],
                                                  symmetries[3][i],
                                                  symmetries[4][i],
                                                  symmetries[5][i],
                                                  symmetries[6][i],
                                                  symmetries[7][i]);
            const auto d0 = params[0]->drive[index], d1 = params[1]->drive[index];
            const auto d2 = params[2]->drive[index], d3 = params[3]->drive[index];
            // Each filter's drive fills its pair's two lanes.
            const auto drive = _mm256_setr_ps (d0, d0, d1, d1, d2, d2, d3, d3);

            const auto folded = wideFold (cells, x, symmetry, drive);

            const auto toned = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (folded, twoThirds), toneCoefficient),
                                              _mm256_mul_ps (toneState, toneComplement));
            toneState = _mm256_max_ps (lowest, _mm256_min_ps (highest, toned));

            const auto blocked = _mm256_add_ps (_mm256_sub_ps (toneState, dcInput), _mm256_mul_ps (pole, dcOutput));
            dcInput = toneState;
            dcOutput = blocked;

            __m256d gated[2];
            for (size_t half = 0; half < 2; ++half)
            {
                const auto& p = *params[2 * half];
                const auto& q = *params[2 * half + 1];
                // Gain and coefficient also repeat per pair: lanes 0 and 1 come from pair 2 ×
                // half, lanes 2 and 3 from the next pair.
                const auto gain =
                    _mm256_setr_pd (p.gateGain[index], p.gateGain[index], q.gateGain[index], q.gateGain[index]);
                const auto coefficient = _mm256_setr_pd (p.gateCoefficient[index],
                                                         p.gateCoefficient[index],
                                                         q.gateCoefficient[index],
                                                         q.gateCoefficient[index]);
                // The low 128 bits hold channels 0 to 3 and the high ones 4 to 7; each group
                // widens to four doubles for the gate.
                const auto channels = half == 0 ? _mm256_castps256_ps128 (blocked) : _mm256_extractf128_ps (blocked, 1);
                gated[half] = wideGate<mode, twoPoles> (gates[half], _mm256_cvtps_pd (channels), gain, coefficient);
            }

            alignas (32) float y[8];
            // setr_m128 takes the low half first, so the channel order is kept.
            _mm256_store_ps (y, _mm256_setr_m128 (_mm256_cvtpd_ps (gated[0]), _mm256_cvtpd_ps (gated[1])));
            for (size_t k = 0; k < 8; ++k)
                outputs[k][i] = y[k];
        }

        alignas (32) float v[numCells + 5][8];
        for (size_t k = 0; k < numCells; ++k)
            _mm256_store_ps (v[k], cells.pendingCorrection[k]);
        _mm256_store_ps (v[numCells], cells.previousMagnitude);
        _mm256_store_ps (v[numCells + 1], cells.previousValue);
        _mm256_store_ps (v[numCells + 2], toneState);
        _mm256_store_ps (v[numCells + 3], dcInput);
        _mm256_store_ps (v[numCells + 4], dcOutput);

        // Indexed by gate vector, state field and lane: channel l is in vector l / 4 at lane l %
        // 4.
        alignas (32) double gateStates[2][3][4];
        for (size_t half = 0; half < 2; ++half)
        {
            _mm256_store_pd (gateStates[half][0], gates[half].onePole);
            _mm256_store_pd (gateStates[half][1], gates[half].z1);
            _mm256_store_pd (gateStates[half][2], gates[half].z2);
        }

        for (size_t l = 0; l < 8; ++l)
        {
            auto& core = *lane[l];
            for (size_t k = 0; k < numCells; ++k)
                core.cells[k] = { v[numCells][l], v[numCells + 1][l], v[k][l] };
            core.toneState = v[numCells + 2][l];
            core.dcBlocker.setState (v[numCells + 3][l], v[numCells + 4][l]);
            core.onePoleState = gateStates[l / 4][0][l % 4];
            core.z1 = gateStates[l / 4][1][l % 4];
            core.z2 = gateStates[l / 4][2][l % 4];
        }
    }

    // The wide kernel for the gates' common mode and pole count; false when the pairs' gates differ
    // or the processor lacks the lanes.
    static bool processEightWideIfAlike (Core* const* lane,
                                         const float* const* symmetries,
                                         const float* const* inputs,
                                         float* const* outputs,
                                         int numSamples) noexcept
    {
        // A function-local static is initialised once, so the processor is asked only on the first
        // call.
        static const bool hasWideLanes = __builtin_cpu_supports ("avx");
        if (!hasWideLanes)
            return false;

        // The kernel is instantiated per mode and pole count, so all eight channels must agree.
        // Filters that differ in either fall back to the SSE path.
        const auto mode = lane[0]->gateMode;
        const auto twoPoles = lane[0]->twoPoles;
        for (size_t c = 1; c < 8; ++c)
            if (lane[c]->gateMode != mode || lane[c]->twoPoles != twoPoles)
                return false;

        using Kernel = void (*) (Core* const*, const float* const*, const float* const*, float* const*, int);
        // beginBlock maps any gate mode to 0, 1 or 2, so the row index stays inside the table.
        static constexpr Kernel kernels[3][2] = { { processEightWide<0, false>, processEightWide<0, true> },
                                                  { processEightWide<1, false>, processEightWide<1, true> },
                                                  { processEightWide<2, false>, processEightWide<2, true> } };
        kernels[mode][twoPoles ? 1 : 0](lane, symmetries, inputs, outputs, numSamples);
        return true;
    }
#endif
};

WestCoastFilter::WestCoastFilter()
    : cores (new WestCoastParams<float>())
{
    // Pending targets and ramps start with current and target equal, so the first block reads the
    // resting controls without a glide.
    for (size_t i = 0; i < ramps.size(); ++i)
    {
        pendingTargets[i].store (initialTargets[i], std::memory_order_relaxed);
        ramps[i].setCurrentAndTargetValue (initialTargets[i]);
    }

    // -1 until setupModulation caches the modulation targets' indices.
    targetIndices.fill (-1);
}

WestCoastFilter::~WestCoastFilter() = default;

void WestCoastFilter::setupModulation()
{
    cacheParameterIndex (WESTCOAST_DRIVE, targetIndices[driveParameter]);
    cacheParameterIndex (WESTCOAST_SYMMETRY, targetIndices[symmetryParameter]);
    cacheParameterIndex (WESTCOAST_CONTROL, targetIndices[controlParameter]);
    cacheParameterIndex (WESTCOAST_VACTROL_PROFILE, targetIndices[profileParameter]);
    cacheParameterIndex (WESTCOAST_SPAN, targetIndices[spanParameter]);
}

void WestCoastFilter::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Truncated toward zero for the switch-like parameters. The first branch whose name the ID
    // contains wins.
    const auto whole = static_cast<int> (newValue);

    // Drive, symmetry, control, profile and span only store targets for the next block's ramps;
    // the profile is truncated here and rounded again when read. The switches are stored for
    // readControls to latch: gate mode clamped to 0 to 2, mirror as above 0.5, and tone as 0 or 1.
    if (parameterID.contains (WESTCOAST_DRIVE))
        setDrive (newValue);
    else if (parameterID.contains (WESTCOAST_SYMMETRY))
        pendingTargets[symmetryParameter].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_LPG_MODE))
        gateMode.store (std::clamp (whole, 0, 2), std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_CONTROL))
        pendingTargets[controlParameter].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_VACTROL_PROFILE))
        pendingTargets[profileParameter].store (std::trunc (newValue), std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_SPAN))
        setSpan (newValue);
    else if (parameterID.contains (WESTCOAST_KEYBOARD_STRIKE))
    {
        // Changing the strike mode lets go of a holding strike.
        strikeMode.store (whole, std::memory_order_relaxed);
        // Counted as a note-off, so that takeStrikes, when the audio thread next calls it, moves
        // an attacking or holding strike to its decay.
        cores.state->noteOffCount.fetch_add (1, std::memory_order_release);
    }
    else if (parameterID.contains (WESTCOAST_LPG_POLES))
        poles.store (whole, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_MIRROR))
        mirror.store (newValue > 0.5f, std::memory_order_relaxed);
    else if (parameterID.contains (WESTCOAST_WAVEFOLDER_TONE))
        tone.store (whole > 0 ? 1 : 0, std::memory_order_relaxed);
}

void WestCoastFilter::setDrive (float drive)
{
    // The drive ramp takes this at the next applyPendingTargets, at the start of a block or in
    // prepare.
    pendingTargets[driveParameter].store (drive, std::memory_order_relaxed);
}

void WestCoastFilter::setSpan (float octaves)
{
    pendingTargets[spanParameter].store (octaves, std::memory_order_relaxed);
}

void WestCoastFilter::noteOn (int, float, float)
{
    const auto mode = strikeMode.load (std::memory_order_relaxed);

    if (mode > strikeModeNone)
    {
        auto& params = *cores.state;
        params.strikeVelocity.store (1.0, std::memory_order_relaxed);
        params.strikeHold.store (mode == strikeModeHold, std::memory_order_relaxed);
        // Recording the note-offs counted so far makes takeStrikes treat them as belonging to
        // earlier notes, so they cannot release this strike.
        params.noteOffsBeforeNoteOn.store (params.noteOffCount.load (std::memory_order_relaxed),
                                           std::memory_order_relaxed);
        // The count is incremented last, with release. The audio thread loads it with acquire and
        // then sees this strike's velocity, hold and note-off count.
        params.noteOnCount.fetch_add (1, std::memory_order_release);
    }
}

void WestCoastFilter::noteOff (float, bool)
{
    // Outside hold mode the strike turns to decay by itself at 99 % of its peak, so a note-off is
    // counted only when a held strike needs letting go.
    if (strikeMode.load (std::memory_order_relaxed) == strikeModeHold)
        cores.state->noteOffCount.fetch_add (1, std::memory_order_release);
}

void WestCoastFilter::applyPendingTargets() noexcept
{
    // Runs at the start of every block and in prepare, so a target stored on any thread reaches
    // its ramp then.
    for (size_t i = 0; i < ramps.size(); ++i)
        setRampTarget (ramps[i], pendingTargets[i].load (std::memory_order_relaxed));
}

void WestCoastFilter::skipRamps (int numSamples) noexcept
{
    // Bypassed blocks still advance the ramps, so they stay as far along as they would be had the
    // filter processed.
    for (auto& ramp : ramps)
        ramp.skip (numSamples);
}

void WestCoastFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Targets stored before prepare reach the ramps before the ramps' lengths are set.
    applyPendingTargets();

    const auto rampLength = linearRampLength (spec.sampleRate);
    for (auto& ramp : ramps)
        ramp.reset (rampLength);

    auto& params = *cores.state;
    const auto size = static_cast<size_t> (spec.maximumBlockSize);
    // assign overwrites every element with the resting value, not only new ones, and sizes the
    // vectors to the largest block the spec announces.
    params.drive.assign (size, 1.0f);
    params.symmetry.assign (size, 0.0f);
    params.mirroredSymmetry.assign (size, 0.0f);
    params.control.assign (size, 0.5f);
    params.profile.assign (size, 1);
    params.span.assign (size, 5.0f);
    params.gateGain.assign (size, 0.0);
    params.gateCoefficient.assign (size, 0.0);
    // The vactrol's prepare also resets it, but keeps its counts of strikes seen.
    params.vactrol.prepare (spec.sampleRate);

    // Strikes counted before the filter was first prepared belong to no note it will play.
    if (cores.size() == 0)
        params.vactrol.passOverStrikes (params);

    cores.prepare (spec);
    reset();
}

void WestCoastFilter::reset()
{
    cores.reset();
    // The vactrol lives in the shared parameters, not in a core, so it is reset beside the cores.
    // Its counts of strikes seen are kept, so a strike counted but not yet taken still fires on
    // the next call that takes strikes.
    cores.state->vactrol.reset();
}

void WestCoastFilter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = static_cast<int> (context.getOutputBlock().getNumSamples());

    // Targets reach the ramps before the bypass test, so a bypassed block still ramps towards
    // them.
    applyPendingTargets();

    if (context.isBypassed || !enabled.load (std::memory_order_relaxed))
    {
        // The block is left as it came; only the ramps move.
        skipRamps (numSamples);
        return;
    }

    // The prepared vectors' length goes with the callback. computeControls writes each stretch of
    // controls, and the vactrol's gains, into the shared vectors from index 0, so no stretch can
    // be longer than they are.
    cores.processInPreparedPieces (context,
                                   numSamples,
                                   static_cast<int> (cores.state->drive.size()),
                                   [this] (int start, int count) { computeControls (start, count); });
}

namespace
{
// The vactrol of each filter moves once per sample for both channels: its gain, and the gate's
// coefficient unless the gate is a plain VCA, go to the channels through the shared vectors.
// Several filters' vactrols advance sample by sample in one loop, so that their independent chains
// overlap; each gives what it gives on its own.
void advanceVactrols (WestCoastParams<float>* const* filters, int count, int numSamples) noexcept
{
    // One flag per filter, so count can be at most four, as processTogether's limit and
    // advanceVactrol's single filter keep it.
    std::array<bool, 4> filtersGate {};

    for (int k = 0; k < count; ++k)
    {
        auto& params = *filters[k];
        // Strikes are taken once per call, before its first sample, so a strike counted since the
        // last call starts at this stretch's first sample.
        params.vactrol.takeStrikes (params);
        filtersGate[(size_t) k] = params.gateMode != WestCoastFilter::gateModeGate;
    }

    for (int j = 0; j < numSamples; ++j)
    {
        const auto index = static_cast<size_t> (j);

        for (int k = 0; k < count; ++k)
        {
            auto& params = *filters[k];
            auto& vactrol = params.vactrol;
            // selectProfile recomputes the time constants only when the sample's profile differs
            // from the applied one.
            vactrol.selectProfile (params.profile[index]);
            const auto gain = vactrol.advance (static_cast<double> (params.control[index]));
            params.gateGain[index] = gain;

            // The coefficient is computed only when the mode is not gateModeGate; otherwise the
            // vector keeps whatever it held.
            if (filtersGate[(size_t) k])
                params.gateCoefficient[index] = vactrol.coefficientFor (gain, static_cast<double> (params.span[index]));
        }
    }
}
} // namespace

// Every condition of a whole-block stereo run: not bypassed, enabled, exactly two cores, two
// channels in and out, and a block no longer than the prepared vectors, because processTogether
// reads the whole block's controls at once from index 0.
bool WestCoastFilter::runsWholeStereoBlock (const juce::dsp::ProcessContextReplacing<float>& context) const noexcept
{
    const auto& input = context.getInputBlock();
    const auto& output = context.getOutputBlock();
    return !context.isBypassed && enabled.load (std::memory_order_relaxed) && cores.size() == 2
           && input.getNumChannels() >= 2 && output.getNumChannels() >= 2
           && output.getNumSamples() <= cores.state->drive.size();
}

bool WestCoastFilter::processTogether (WestCoastFilter* const* filters,
                                       const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                                       int count)
{
    // Returns false before any filter's state has changed.
    if (!canRunTogether (filters, contexts, count, 4))
        return false;

    // The first context's length is used for every filter.
    const auto numSamples = contexts[0]->getOutputBlock().getNumSamples();

    juce::ScopedNoDenormals noDenormals;
    const auto samples = static_cast<int> (numSamples);

    std::array<WestCoastParams<float>*, 4> params {};
    std::array<SimpleWestCoastFilter<float>*, 8> channelCores {};
    std::array<const float*, 8> inputs {};
    std::array<float*, 8> outputs {};

    for (int k = 0; k < count; ++k)
    {
        auto& filter = *filters[k];
        // Unlike process, the whole block is read in one stretch starting at 0.
        filter.applyPendingTargets();
        filter.readControls (0, samples);
        params[(size_t) k] = filter.cores.state.get();

        const auto& input = contexts[k]->getInputBlock();
        auto& output = contexts[k]->getOutputBlock();
        for (size_t channel = 0; channel < 2; ++channel)
        {
            // Filter k's channels go to slots 2k and 2k + 1, the pair layout WestCoastLanes
            // expects.
            const auto slot = (size_t) (2 * k) + channel;
            channelCores[slot] = &filter.cores[channel];
            inputs[slot] = input.getChannelPointer (channel);
            outputs[slot] = output.getChannelPointer (channel);
        }
    }

    // The order matters: the vactrols read the control and profile vectors just filled, and the
    // lanes read the gains and coefficients the vactrols write.
    advanceVactrols (params.data(), count, samples);
    WestCoastLanes::process (channelCores.data(), count, inputs.data(), outputs.data(), samples);
    return true;
}

// The ramp's next values through the parameter's modulation; a ramp at rest gives its target
// throughout, which the reader then takes as one base for the whole stretch.
void WestCoastFilter::readControl (
    Parameter parameter, ModulatedParameterReader& reader, int first, int count, float* out) noexcept
{
    auto& ramp = ramps[(size_t) parameter];

    if (!ramp.isSmoothing())
    {
        reader.readBlock (ramp.getTargetValue(), first, count, out);
        return;
    }

    // A smoothing ramp advances one step per sample read, so each call moves it count samples on.
    for (int j = 0; j < count; ++j)
        out[j] = reader.read (ramp.getNextValue(), first + j);
}

// Controls come first, because the vactrol reads the control, profile and span vectors.
void WestCoastFilter::computeControls (int firstSample, int numSamples) noexcept
{
    readControls (firstSample, numSamples);
    advanceVactrol (numSamples);
}

void WestCoastFilter::readControls (int firstSample, int numSamples) noexcept
{
    auto& params = *cores.state;
    const auto mirrored = mirror.load (std::memory_order_relaxed);

    // The switches are latched for the block; the cores' beginBlock and advanceVactrols read these
    // copies.
    params.gateMode = gateMode.load (std::memory_order_relaxed);
    params.poles = poles.load (std::memory_order_relaxed);
    params.mirror = mirrored;
    params.tone = tone.load (std::memory_order_relaxed);

    // The routing holds for the block, so readers set up here give every sample its modulated value
    // without asking the context each time.
    std::array<ModulatedParameterReader, numParameters> readers;
    for (size_t p = 0; p < readers.size(); ++p)
        readers[p].startBlock (*this, targetIndices[p]);

    auto* drives = params.drive.data();
    auto* symmetries = params.symmetry.data();
    auto* controls = params.control.data();
    auto* spans = params.span.data();
    // The readers are asked from firstSample onward, while the vectors are written from index 0:
    // the vectors hold only the current stretch.
    readControl (driveParameter, readers[driveParameter], firstSample, numSamples, drives);
    readControl (symmetryParameter, readers[symmetryParameter], firstSample, numSamples, symmetries);
    readControl (controlParameter, readers[controlParameter], firstSample, numSamples, controls);
    readControl (spanParameter, readers[spanParameter], firstSample, numSamples, spans);

    for (int j = 0; j < numSamples; ++j)
    {
        const auto index = static_cast<size_t> (j);
        const auto drive = drives[index];
        // Clamping after the read bounds the modulated values: drive 12 becomes 10, control -0.2
        // becomes 0, and span 8 becomes 6.
        const auto symmetry = std::clamp (symmetries[index], -1.0f, 1.0f);
        const auto control = controls[index];
        drives[index] = drive < 0.0f ? 0.0f : std::min (drive, 10.0f);
        symmetries[index] = symmetry;
        // The second channel takes this vector: with mirror on, symmetry 0.7 becomes -0.7 there.
        params.mirroredSymmetry[index] = mirrored ? -symmetry : symmetry;
        controls[index] = control < 0.0f ? 0.0f : std::min (control, 1.0f);
        spans[index] = std::clamp (spans[index], 0.5f, 6.0f);
    }

    // std::round sends halves away from zero, and the clamp then keeps the five profiles: 2.5
    // gives 3, 7 gives 4, and -0.6 gives 0.
    const auto toProfile = [] (float value)
    { return std::clamp (static_cast<int> (std::round (value)), 0, VactrolProfile::numProfiles - 1); };

    // A profile that holds for the block is rounded once.
    if (!ramps[profileParameter].isSmoothing() && readers[profileParameter].isConstantOverBlock())
    {
        float value = 0.0f;
        // Reading one sample is enough only because the ramp is not smoothing: the read does not
        // advance it, so it does not fall behind the other ramps.
        readControl (profileParameter, readers[profileParameter], firstSample, 1, &value);
        std::fill (params.profile.begin(), params.profile.begin() + numSamples, toProfile (value));
        return;
    }

    // Otherwise it is read in stretches through a scratch of its own: it is kept as a whole number.
    constexpr int stretch = 64;
    std::array<float, stretch> profiles;
    for (int start = 0; start < numSamples; start += stretch)
    {
        // The scratch holds 64 floats, so 150 samples are read as 64, 64 and 22.
        const auto length = std::min (stretch, numSamples - start);
        readControl (profileParameter, readers[profileParameter], firstSample + start, length, profiles.data());
        for (int j = 0; j < length; ++j)
            params.profile[(size_t) (start + j)] = toProfile (profiles[(size_t) j]);
    }
}

void WestCoastFilter::advanceVactrol (int numSamples) noexcept
{
    auto* params = cores.state.get();
    // A lone filter goes through the same loop as a group, so its vactrol gives what it gives in
    // processTogether.
    advanceVactrols (&params, 1, numSamples);
}

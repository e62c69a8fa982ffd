/*
 * Turns parameter values that may arrive on any thread into per-sample cutoff, feedback and drive
 * vectors, then runs the channel cores over them. Setters and parameterChanged only store into
 * atomics or move ramp targets; at each block applyPendingTargets and pickUpCutoffAndTracking hand
 * those values to linear ramps, computeControls reads the ramps plus modulation into the shared
 * XpanderParams, and the cores filter from those vectors. processTogether does the same for a
 * group of filters and passes their channel cores to XpanderLanes, which loads each core's state
 * into vector lanes and stores it back afterwards, so a later single-filter block continues
 * exactly where the group left off.
 */
#include "dsp/XpanderFilter.h"

#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
// Turns semitones into octaves for exp2: with tracking 1 and a note 12 semitones up, exp2 (1 *
// oneTwelfth * 12) gives a factor of 2.
constexpr float oneTwelfth = 0.083333336f;
// Bounds every cutoff written into the control vectors; the cores further hold it below 0.45 of
// their rate.
constexpr float minimumCutoff = 20.0f;
constexpr float maximumCutoff = 20000.0f;

// Null when there is no services singleton; the filter then has no bank, setFilterMode always
// stores 0 and the cores fall back to their plain four-pole low-pass.
const XpanderFilterBank* sharedFilterBank()
{
    auto* services = VEKSingleton::get();
    return services != nullptr ? services->xpanderFilterBank.get() : nullptr;
}

// Clamps to 20..20000 Hz; a NaN fails both comparisons and passes through unchanged.
float limitCutoff (float hz) noexcept { return hz < minimumCutoff ? minimumCutoff : std::min (hz, maximumCutoff); }

// Maps resonance 0..1 onto loop feedback 0..4, so 0.5 gives 2; negatives give 0 and anything above
// 1 gives 4.
float feedbackFor (float resonance) noexcept { return resonance < 0.0f ? 0.0f : std::min (resonance, 1.0f) * 4.0f; }
} // namespace

// Runs the channel cores of two or four filters (stereo pairs: cores 2p and 2p + 1 share filter p's
// parameters) sample by sample in one loop, four channels in the four lanes of a vector where the
// processor has them. Every lane runs the scalar core's operations in the scalar order, so each
// channel gets the scalar result bit for bit.
class XpanderLanes
{
public:
    using Core = SimpleXpanderFilter<float>;

    // Four pairs fill two vectors of four lanes and two pairs fill one; any other count, or a
    // processor without SSE2, runs each stereo pair through the scalar processPair.
    static void process (
        Core* const* cores, int numPairs, const float* const* inputs, float* const* outputs, int numSamples) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        if (numPairs == 4)
        {
            processInLanes<2> (cores, inputs, outputs, numSamples);
            return;
        }
        if (numPairs == 2)
        {
            processInLanes<1> (cores, inputs, outputs, numSamples);
            return;
        }
#endif
        for (int p = 0; p < numPairs; ++p)
            cores[2 * p]->processPair (
                *cores[2 * p + 1], inputs[2 * p], outputs[2 * p], inputs[2 * p + 1], outputs[2 * p + 1], numSamples);
    }

private:
#if defined(__SSE2__) || defined(_M_X64)
    // Bitwise blend: lanes whose mask bits are all ones take whenSet, lanes with a zero mask take
    // otherwise.
    static __m128 select (__m128 mask, __m128 whenSet, __m128 otherwise) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, whenSet), _mm_andnot_ps (mask, otherwise));
    }

    // One sample index read from four channels' control arrays into one vector.
    static __m128 gatherLanes (const float* const* sources, size_t index) noexcept
    {
        return _mm_setr_ps (sources[0][index], sources[1][index], sources[2][index], sources[3][index]);
    }

    // The stage coefficient of every lane whose cutoff moved, as the scalar core computes it.
    static void
    retune (int movedLanes, __m128 cutoff, __m128 rate, __m128& coefficientCutoff, __m128& g, __m128& inverse) noexcept
    {
        // The lanes are spilled to arrays so each moved lane gets the same std::tan and division
        // the scalar core uses, keeping its coefficients bit-identical.
        alignas (16) float cutoffs[4], rates[4], heldCutoffs[4], gs[4], inverses[4];
        _mm_store_ps (cutoffs, cutoff);
        _mm_store_ps (rates, rate);
        _mm_store_ps (heldCutoffs, coefficientCutoff);
        _mm_store_ps (gs, g);
        _mm_store_ps (inverses, inverse);

        for (int k = 0; k < 4; ++k)
        {
            // Lanes whose bit is clear keep their held cutoff and coefficients untouched.
            if ((movedLanes & (1 << k)) == 0)
                continue;

            heldCutoffs[k] = cutoffs[k];
            gs[k] = std::tan (3.1415927f * cutoffs[k] / rates[k]);
            inverses[k] = 1.0f / (1.0f + gs[k]);
        }

        coefficientCutoff = _mm_load_ps (heldCutoffs);
        g = _mm_load_ps (gs);
        inverse = _mm_load_ps (inverses);
    }

    // Same operations in the same order as the scalar onePole, so every lane rounds exactly as the
    // core would.
    static __m128 onePole (__m128& state, __m128 in, __m128 g, __m128 inverse) noexcept
    {
        const auto y = _mm_mul_ps (_mm_add_ps (state, _mm_mul_ps (g, in)), inverse);
        state = _mm_add_ps (y, _mm_mul_ps (g, _mm_sub_ps (in, y)));
        return y;
    }

    template <size_t Vectors>
    static void
    processInLanes (Core* const* lane, const float* const* inputs, float* const* outputs, int numSamples) noexcept
    {
        constexpr size_t numChannels = 4 * Vectors;

        // Reads one member from the four consecutive cores of vector g into the lanes of one
        // register.
        const auto gather = [lane] (size_t g, auto&& value)
        {
            const auto* first = lane + 4 * g;
            return _mm_setr_ps (value (*first[0]), value (*first[1]), value (*first[2]), value (*first[3]));
        };

        // Per-channel pointers, fixed for the block, chosen by channelIndex just as the scalar
        // step chooses left or right vectors.
        const float* cutoffs[numChannels];
        const float* feedbacks[numChannels];
        const float* drives[numChannels];
        const XpanderModeData* modes[numChannels];

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto& core = *lane[c];
            const auto left = core.channelIndex == 0;
            cutoffs[c] = (left ? core.params.leftCutoff : core.params.rightCutoff).data();
            feedbacks[c] = (left ? core.params.leftFeedback : core.params.rightFeedback).data();
            drives[c] = core.params.drive.data();
            // The mode is taken once per block, as the scalar process takes it once before its
            // loop.
            modes[c] = &core.currentMode();
        }

        __m128 s1[Vectors], s2[Vectors], s3[Vectors], s4[Vectors], g[Vectors], inverse[Vectors];
        __m128 coefficientCutoff[Vectors], maximumCutoff[Vectors], rate[Vectors];
        __m128 weights[Vectors][5], kTrim[Vectors], makeupGain[Vectors], bypassFirstStage[Vectors];

        // Loads every core's filter state and held coefficients into lanes; the loop below only
        // touches these copies.
        for (size_t v = 0; v < Vectors; ++v)
        {
            s1[v] = gather (v, [] (const Core& c) { return c.s1; });
            s2[v] = gather (v, [] (const Core& c) { return c.s2; });
            s3[v] = gather (v, [] (const Core& c) { return c.s3; });
            s4[v] = gather (v, [] (const Core& c) { return c.s4; });
            g[v] = gather (v, [] (const Core& c) { return c.g; });
            inverse[v] = gather (v, [] (const Core& c) { return c.inverse; });
            coefficientCutoff[v] = gather (v, [] (const Core& c) { return c.coefficientCutoff; });
            maximumCutoff[v] = gather (v, [] (const Core& c) { return c.maximumCutoff; });
            rate[v] = gather (v, [] (const Core& c) { return c.sampleRate; });

            const auto* mode = modes + 4 * v;
            for (size_t w = 0; w < 5; ++w)
                weights[v][w] =
                    _mm_setr_ps (mode[0]->coeffs[w], mode[1]->coeffs[w], mode[2]->coeffs[w], mode[3]->coeffs[w]);
            kTrim[v] = _mm_setr_ps (mode[0]->kTrim, mode[1]->kTrim, mode[2]->kTrim, mode[3]->kTrim);
            makeupGain[v] =
                _mm_setr_ps (mode[0]->makeupGain, mode[1]->makeupGain, mode[2]->makeupGain, mode[3]->makeupGain);
            // Lanes whose mode bypasses the first stage become all-ones masks for select.
            bypassFirstStage[v] = _mm_cmpneq_ps (_mm_setr_ps (mode[0]->bypassFirstStage ? 1.0f : 0.0f,
                                                              mode[1]->bypassFirstStage ? 1.0f : 0.0f,
                                                              mode[2]->bypassFirstStage ? 1.0f : 0.0f,
                                                              mode[3]->bypassFirstStage ? 1.0f : 0.0f),
                                                 _mm_setzero_ps());
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = static_cast<size_t> (i);

            for (size_t v = 0; v < Vectors; ++v)
            {
                // minps (maximum, cutoff) is std::min (cutoff, maximum), NaN included.
                const auto cutoff = _mm_min_ps (maximumCutoff[v], gatherLanes (cutoffs + 4 * v, index));
                // moved is a bitmask of lanes whose cutoff changed, e.g. 0b0101 retunes lanes 0
                // and 2; after reset the held cutoff is NaN, which compares unequal, so the first
                // sample always retunes.
                if (const auto moved = _mm_movemask_ps (_mm_cmpneq_ps (cutoff, coefficientCutoff[v])); moved != 0)
                    retune (moved, cutoff, rate[v], coefficientCutoff[v], g[v], inverse[v]);

                const auto x =
                    _mm_setr_ps (inputs[4 * v][i], inputs[4 * v + 1][i], inputs[4 * v + 2][i], inputs[4 * v + 3][i]);
                const auto feedback = gatherLanes (feedbacks + 4 * v, index);
                // Multiplies kTrim by feedback before the saturated state, the association of the
                // scalar expression, so the rounding matches.
                const auto u = _mm_sub_ps (_mm_mul_ps (gatherLanes (drives + 4 * v, index), x),
                                           _mm_mul_ps (_mm_mul_ps (kTrim[v], feedback), saturateLanes (s4[v])));

                // The first stage runs on a copy in every lane; bypassed lanes then take u as both
                // output and state, as the scalar core sets y1 = u and s1 = u.
                auto firstState = s1[v];
                const auto filtered = onePole (firstState, u, g[v], inverse[v]);
                const auto y1 = select (bypassFirstStage[v], u, filtered);
                s1[v] = select (bypassFirstStage[v], u, firstState);

                const auto y2 = onePole (s2[v], y1, g[v], inverse[v]);
                const auto y3 = onePole (s3[v], y2, g[v], inverse[v]);
                const auto y4 = onePole (s4[v], y3, g[v], inverse[v]);

                const auto& c = weights[v];
                // Grouped like the scalar sum ((c0 u + c1 y1) + (c2 y2 + c3 y3)) + c4 y4, since a
                // different grouping could round differently.
                const auto mix = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (c[0], u), _mm_mul_ps (c[1], y1)),
                                                         _mm_add_ps (_mm_mul_ps (c[2], y2), _mm_mul_ps (c[3], y3))),
                                             _mm_mul_ps (c[4], y4));

                // Scatters the four lane results back to their channels' output buffers.
                alignas (16) float y[4];
                _mm_store_ps (y, _mm_mul_ps (mix, makeupGain[v]));
                for (size_t k = 0; k < 4; ++k)
                    outputs[4 * v + k][i] = y[k];
            }
        }

        // Writes the lane state back to each core so that the next block, grouped or single,
        // starts from the same state.
        for (size_t v = 0; v < Vectors; ++v)
        {
            alignas (16) float values[7][4];
            int row = 0;
            for (const auto& vector : { s1[v], s2[v], s3[v], s4[v], g[v], inverse[v], coefficientCutoff[v] })
                _mm_store_ps (values[row++], vector);

            for (size_t k = 0; k < 4; ++k)
            {
                auto& core = *lane[4 * v + k];
                core.s1 = values[0][k];
                core.s2 = values[1][k];
                core.s3 = values[2][k];
                core.s4 = values[3][k];
                core.g = values[4][k];
                core.inverse = values[5][k];
                core.coefficientCutoff = values[6][k];
            }
        }
    }
#endif
};

XpanderFilter::XpanderFilter()
    : XpanderFilter (sharedFilterBank())
{
}

// The bank may be null; every channel core shares one XpanderParams, and target indices stay -1
// until setupModulation caches them.
XpanderFilter::XpanderFilter (const XpanderFilterBank* bank)
    : filterBank (bank)
    , cores (new XpanderParams<float>())
{
    cores.state->modes = bank;
    targetIndices.fill (-1);
}

XpanderFilter::~XpanderFilter() = default;

// Caches the modulation target index of each parameter for computeControls' readers.
void XpanderFilter::setupModulation()
{
    cacheParameterIndex (XPANDER_FREQ, targetIndices[cutoffParameter]);
    cacheParameterIndex (XPANDER_RES, targetIndices[resonanceParameter]);
    cacheParameterIndex (XPANDER_DRIVE, targetIndices[driveParameter]);
    cacheParameterIndex (XPANDER_KEYTRACK, targetIndices[keyTrackingParameter]);
    cacheParameterIndex (XPANDER_FREQ_L_OFFSET, targetIndices[leftCutoffOffsetParameter]);
    cacheParameterIndex (XPANDER_FREQ_R_OFFSET, targetIndices[rightCutoffOffsetParameter]);
    cacheParameterIndex (XPANDER_RES_L_OFFSET, targetIndices[leftResonanceOffsetParameter]);
    cacheParameterIndex (XPANDER_RES_R_OFFSET, targetIndices[rightResonanceOffsetParameter]);
}

// Only stores values; cutoff and tracking reach the ramp when pickUpCutoffAndTracking next sees
// them changed, and the mode value is truncated to an integer.
void XpanderFilter::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The offsets first: their identifiers contain "XPANDER_FREQ" and "XPANDER_RES".
    if (parameterID.contains (XPANDER_FREQ_L_OFFSET))
        cutoffOffsets[0].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_FREQ_R_OFFSET))
        cutoffOffsets[1].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_RES_L_OFFSET))
        resonanceOffsets[0].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_RES_R_OFFSET))
        resonanceOffsets[1].store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_FREQ))
        baseCutoff.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_RES))
        resonanceTarget.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_DRIVE))
        driveTarget.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_KEYTRACK))
        keyTracking.store (newValue, std::memory_order_relaxed);
    else if (parameterID.contains (XPANDER_MODE))
        setFilterMode (static_cast<int> (newValue));
}

// Clamps the request into the bank's range, e.g. 7 with five modes stores 4; with no bank or an
// empty one it stores 0.
void XpanderFilter::setFilterMode (int requested) noexcept
{
    const auto numModes = filterBank != nullptr ? static_cast<int> (filterBank->modes.size()) : 0;
    const auto last = std::max (numModes - 1, 0);
    mode.store (requested < 0 ? 0 : std::min (requested, last), std::memory_order_relaxed);
}

// Unlike parameterChanged, re-targets the cutoff ramp at once.
void XpanderFilter::setCutoffFrequency (float frequency)
{
    baseCutoff.store (frequency, std::memory_order_relaxed);
    updateFrequency();
}

void XpanderFilter::setResonance (float resonance) { resonanceTarget.store (resonance, std::memory_order_relaxed); }

void XpanderFilter::setDrive (float drive) { driveTarget.store (drive, std::memory_order_relaxed); }

void XpanderFilter::setKeyboardTracking (float amount)
{
    keyTracking.store (amount, std::memory_order_relaxed);
    updateFrequency();
}

void XpanderFilter::setPitchBendValue (float semitones)
{
    pitchOffset = semitones;
    updateFrequency();
}

// Splits the note around middle C: 62.5 gives noteOffset 2 and pitchOffset 0.5.
void XpanderFilter::setVirtualMidiNote (float note)
{
    const auto whole = std::trunc (note);
    noteOffset = static_cast<int> (whole) - 60;
    pitchOffset = note - whole;
    updateFrequency();
}

// Only stores the bend; the cutoff ramp is not re-targeted until updateFrequency next runs.
void XpanderFilter::noteOn (int, float, float pitchBend) { pitchOffset = pitchBend; }

void XpanderFilter::noteOff (float, bool) {}

// With base 1000 Hz, tracking 0.5 and noteOffset 12 the factor is exp2 (0.5), about 1414 Hz; the
// result is clamped before it becomes the ramp target.
void XpanderFilter::updateFrequency() noexcept
{
    const auto tracking = keyTracking.load (std::memory_order_relaxed);
    const auto base = baseCutoff.load (std::memory_order_relaxed);
    const auto shifted = std::exp2 (tracking * oneTwelfth * (pitchOffset + static_cast<float> (noteOffset))) * base;
    setRampTarget (cutoffRamp, limitCutoff (shifted));
}

// Resonance and drive are re-read every block; cutoff goes through pickUpCutoffAndTracking
// instead.
void XpanderFilter::applyPendingTargets() noexcept
{
    setRampTarget (resonanceRamp, resonanceTarget.load (std::memory_order_relaxed));
    setRampTarget (driveRamp, driveTarget.load (std::memory_order_relaxed));
}

// Recomputes only when base cutoff or tracking moved since last seen, so a cutoff set through note
// or pitch changes is not overwritten each block.
void XpanderFilter::pickUpCutoffAndTracking() noexcept
{
    const auto base = baseCutoff.load (std::memory_order_relaxed);
    const auto tracking = keyTracking.load (std::memory_order_relaxed);

    if (base != cutoffSeen || tracking != keyTrackingSeen)
    {
        cutoffSeen = base;
        keyTrackingSeen = tracking;
        updateFrequency();
    }
}

// Targets are picked up before reset so that reset lands the ramps on them rather than gliding
// from older values.
void XpanderFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    applyPendingTargets();
    pickUpCutoffAndTracking();

    const auto rampLength = linearRampLength (spec.sampleRate);
    for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp })
        ramp->reset (rampLength);

    cores.prepare (spec);
    // The control vectors hold one maximum-sized block; their length bounds every piece processed
    // later.
    cores.state->resize (static_cast<size_t> (spec.maximumBlockSize));
    reset();
}

// Ramps jump to their targets, so the first block after a reset has no glide.
void XpanderFilter::reset()
{
    cores.reset();

    for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
}

void XpanderFilter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = static_cast<int> (context.getOutputBlock().getNumSamples());

    applyPendingTargets();

    // While bypassed or disabled the ramps still advance by the block length, so they stay in step
    // with time, and the audio is not written.
    if (context.isBypassed || !enabled.load (std::memory_order_relaxed))
    {
        for (auto* ramp : { &cutoffRamp, &resonanceRamp, &driveRamp })
            ramp->skip (numSamples);
        return;
    }

    pickUpCutoffAndTracking();

    // The control vectors' length is passed as the piece limit; computeControls fills the vectors
    // for each piece before the cores read them.
    cores.processInPreparedPieces (context,
                                   numSamples,
                                   static_cast<int> (cores.state->drive.size()),
                                   [this] (int start, int count) { computeControls (start, count); });
}

// True only when the whole block runs, on exactly two cores with stereo input and output, and fits
// the control vectors, which the grouped path fills in one call.
bool XpanderFilter::runsWholeStereoBlock (const juce::dsp::ProcessContextReplacing<float>& context) const noexcept
{
    const auto& input = context.getInputBlock();
    const auto& output = context.getOutputBlock();
    return !context.isBypassed && enabled.load (std::memory_order_relaxed) && cores.size() == 2
           && input.getNumChannels() >= 2 && output.getNumChannels() >= 2
           && output.getNumSamples() <= cores.state->drive.size();
}

bool XpanderFilter::processTogether (XpanderFilter* const* filters,
                                     const juce::dsp::ProcessContextReplacing<float>* const* contexts,
                                     int count)
{
    // When the group can't run together nothing is picked up or filtered, and the caller gets
    // false.
    if (!canRunTogether (filters, contexts, count, 4))
        return false;

    const auto numSamples = contexts[0]->getOutputBlock().getNumSamples();

    juce::ScopedNoDenormals noDenormals;
    const auto samples = static_cast<int> (numSamples);

    std::array<SimpleXpanderFilter<float>*, 8> channelCores {};
    std::array<const float*, 8> inputs {};
    std::array<float*, 8> outputs {};

    for (int k = 0; k < count; ++k)
    {
        auto& filter = *filters[k];
        filter.applyPendingTargets();
        filter.pickUpCutoffAndTracking();
        filter.computeControls (0, samples);

        const auto& input = contexts[k]->getInputBlock();
        auto& output = contexts[k]->getOutputBlock();
        for (size_t channel = 0; channel < 2; ++channel)
        {
            // Filter k's left core goes to slot 2k and its right to 2k + 1, the pair layout
            // XpanderLanes expects.
            const auto slot = (size_t) (2 * k) + channel;
            channelCores[slot] = &filter.cores[channel];
            inputs[slot] = input.getChannelPointer (channel);
            outputs[slot] = output.getChannelPointer (channel);
        }
    }

    // Each filter contributes one stereo pair, so count is the number of pairs.
    XpanderLanes::process (channelCores.data(), count, inputs.data(), outputs.data(), samples);
    return true;
}

// Vectors are written from index 0 for each piece; firstSample only positions the modulation reads
// within the block.
void XpanderFilter::computeControls (int firstSample, int numSamples) noexcept
{
    auto& params = *cores.state;
    const auto baseLeftOffset = cutoffOffsets[0].load (std::memory_order_relaxed);
    const auto baseRightOffset = cutoffOffsets[1].load (std::memory_order_relaxed);
    const auto baseLeftResonance = resonanceOffsets[0].load (std::memory_order_relaxed);
    const auto baseRightResonance = resonanceOffsets[1].load (std::memory_order_relaxed);

    // The routing holds for the block, so readers set up here give every sample its modulated value
    // without asking the context each time.
    std::array<ModulatedParameterReader, numParameters> readers;
    for (size_t p = 0; p < readers.size(); ++p)
        readers[p].startBlock (*this, targetIndices[p]);

    // Each channel's octave offset turns into a factor again only when it moves.
    float leftOffset = std::numeric_limits<float>::quiet_NaN(), leftFactor = 1.0f;
    float rightOffset = std::numeric_limits<float>::quiet_NaN(), rightFactor = 1.0f;

    for (int j = 0; j < numSamples; ++j)
    {
        const auto i = firstSample + j;
        const auto c = readers[cutoffParameter].read (cutoffRamp.getNextValue(), i);
        const auto r = readers[resonanceParameter].read (resonanceRamp.getNextValue(), i);
        const auto d = readers[driveParameter].read (driveRamp.getNextValue(), i);
        const auto oL = readers[leftCutoffOffsetParameter].read (baseLeftOffset, i);
        const auto oR = readers[rightCutoffOffsetParameter].read (baseRightOffset, i);
        const auto rL = readers[leftResonanceOffsetParameter].read (baseLeftResonance, i);
        const auto rR = readers[rightResonanceOffsetParameter].read (baseRightResonance, i);

        if (!(oL == leftOffset))
        {
            leftOffset = oL;
            leftFactor = std::exp2 (oL);
        }
        if (!(oR == rightOffset))
        {
            rightOffset = oR;
            rightFactor = std::exp2 (oR);
        }

        const auto index = static_cast<size_t> (j);
        // With c at 1000 Hz and a left offset of 1 octave the left cutoff is 2000 Hz; an offset of
        // -6 gives about 15.6 Hz, clamped to 20.
        params.leftCutoff[index] = limitCutoff (leftFactor * c);
        params.rightCutoff[index] = limitCutoff (rightFactor * c);
        // The channel offset is added before clamping: 0.8 plus 0.3 clamps to 1 and gives feedback
        // 4.
        params.leftFeedback[index] = feedbackFor (rL + r);
        params.rightFeedback[index] = feedbackFor (rR + r);
        // Drive is held between 1 and 10.
        params.drive[index] = d < 1.0f ? 1.0f : std::min (d, 10.0f);
    }

    // Published for the cores' currentMode, which still falls back to mode 0 for an index outside
    // the bank.
    params.modeIndex = mode.load (std::memory_order_relaxed);
}

/*
 * Base behaviour of a modulation source with one or more outputs. prepare sizes a buffer per
 * output and derives a modulation rate capped at a tenth of the sample rate. process then either
 * computes every sample, or, when that rate is below the sample rate, computes only at update
 * points and holds values in between. Held values are recorded as runs (a start sample plus one
 * value per output) and handed to the matrix as runs. A per-output cache skips the write when the
 * same constant already fills the block, and too many runs spill into plain buffers instead.
 * Subclasses supply processOneSample (values, index), while processSingleSample is a separate
 * per-call path whose values the context writes itself.
 */
#include "modulation/ModulationSource.h"

#include "modulation/ModulationContext.h"
#include "modulation/ModulationMatrix.h"

#include "services/VEKSingleton.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
// Length each output buffer has until prepare resizes it to the block size.
constexpr int initialBufferSize = 512;

// Bit-exact, so a held -0 is never taken for +0.
bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}
constexpr double defaultSampleRate = 44100.0;
// Fallback number of samples between display writes when either rate is not positive in prepare.
constexpr double defaultVisualizationInterval = 367.5;
} // namespace

// Negative output counts become zero. runValues holds numOutputs values per run, so run r, output
// k sits at r * numOutputs + k. The third constructor argument is ignored.
ModulationSource::ModulationSource (const juce::String& sourceId, int outputs, int)
    : heldValues ((size_t) std::max (0, outputs), 0.0f)
    , currentValues ((size_t) std::max (0, outputs), 0.0f)
    , id (sourceId)
    , numOutputs (std::max (0, outputs))
    , outputBuffers ((size_t) numOutputs, std::vector<float> ((size_t) initialBufferSize, 0.0f))
    , outputMatrixIndices ((size_t) numOutputs, -1)
    , scratchValues ((size_t) numOutputs, 0.0f)
    , runStarts ((size_t) ModulationMatrix::maxHeldRuns, 0)
    , runValues ((size_t) ModulationMatrix::maxHeldRuns * (size_t) numOutputs, 0.0f)
    , restingOutputs ((size_t) numOutputs)
{
}

ModulationSource::~ModulationSource() = default;

const float* ModulationSource::getOutputBuffer() const
{
    return (numOutputs > 0 && !outputBuffers.empty()) ? outputBuffers.front().data() : nullptr;
}

int ModulationSource::getOutputIndex() const
{
    return (numOutputs > 0 && !outputMatrixIndices.empty()) ? outputMatrixIndices.front() : -1;
}

int ModulationSource::getBufferSize() const
{
    return (numOutputs > 0 && !outputBuffers.empty()) ? (int) outputBuffers.front().size() : 0;
}

juce::String ModulationSource::getId() const { return id; }

double ModulationSource::getModulationSampleRate() const { return modulationRate; }

double ModulationSource::modulationSampleRateSetting()
{
    return (double) VEKSingleton::get()->config.modulationSampleRate.load();
}

void ModulationSource::prepare (int blockSize, double newSampleRate)
{
    // Cached resting states describe what the matrix held before, so they are dropped before the
    // rates and sizes change.
    forgetRestingOutputs();

    sampleRate = newSampleRate;
    // At 48000 Hz with a setting of 2000 the rate is 2000; with a setting of 10000 it is capped at
    // 4800.
    modulationRate = std::min (sampleRate * 0.1, modulationSampleRateSetting());
    rateCounter = 0.0;
    visualizationCounter = 0.0;
    // Samples between display writes; at 48000 Hz and a visualizationRate of 100 this is 480.
    visualizationInterval =
        (sampleRate > 0.0 && visualizationRate > 0.0) ? sampleRate / visualizationRate : defaultVisualizationInterval;

    for (auto& buffer : outputBuffers)
        buffer.resize ((size_t) std::max (0, blockSize), 0.0f);

    heldValues.resize ((size_t) numOutputs, 0.0f);
    currentValues.resize ((size_t) numOutputs, 0.0f);
    scratchValues.resize ((size_t) numOutputs, 0.0f);
}

void ModulationSource::process (int numSamples)
{
    // A zero, negative or full-rate setting means every sample is computed and the buffers are
    // copied whole.
    if (modulationRate > 0.0 && modulationRate < sampleRate)
    {
        processRateLimited (numSamples);
        deliverHeldRuns (numSamples);
        return;
    }

    processFullRate (numSamples);
    copyOutputsToMatrix (numSamples);
}

void ModulationSource::deliverHeldRuns (int numSamples)
{
    // After a spill the buffers already hold the whole block, so they go to the matrix as plain
    // buffers.
    if (runsSpilled)
    {
        copyOutputsToMatrix (numSamples);
        return;
    }

    auto* matrix = context != nullptr ? context->getMatrix() : nullptr;
    for (int k = 0; k < numOutputs; ++k)
    {
        auto& buffer = outputBuffers[(size_t) k];
        const int count = std::min (numSamples, (int) buffer.size());
        if (count <= 0 || numRuns <= 0)
            continue;

        const int matrixIndex = (size_t) k < outputMatrixIndices.size() ? outputMatrixIndices[(size_t) k] : -1;
        if (matrix != nullptr && matrixIndex >= 0)
        {
            const float* values = runValues.data() + k;
            // lone stays true only if every run of this output has the same bits as the first,
            // that is, the block is one constant.
            bool lone = true;
            for (int r = 1; r < numRuns && lone; ++r)
                lone = sameBits (values[r * numOutputs], values[0]);

            // The matrix's current value tells whether it was reset (prepared) since.
            auto& resting = restingOutputs[(size_t) k];
            // Skips the write only when the block is one constant, the last write for this output
            // was the same constant over the same length, and the matrix still reads that value; a
            // matrix reset changes its current value and so forces a rewrite.
            if (lone && resting.valid && resting.count == count && sameBits (resting.value, values[0])
                && sameBits (matrix->getCurrentValue (matrixIndex), values[0]))
                continue;

            matrix->writeHeldRuns (matrixIndex, runStarts.data(), values, numOutputs, numRuns, count);
            // The cache counts as valid only when the block just written was constant.
            resting = { values[0], count, lone };
            continue;
        }

        // Without a matrix slot the runs are expanded into this output's own buffer, each clipped
        // to count so runs past the block are empty.
        for (int r = 0; r < numRuns; ++r)
        {
            const int start = std::min (runStarts[(size_t) r], count);
            const int end = r + 1 < numRuns ? std::min (runStarts[(size_t) r + 1], count) : count;
            std::fill (buffer.begin() + start, buffer.begin() + end, runValues[(size_t) (r * numOutputs + k)]);
        }
    }
}

void ModulationSource::forgetRestingOutputs() noexcept
{
    for (auto& resting : restingOutputs)
        resting.valid = false;
}

void ModulationSource::copyOutputsToMatrix (int numSamples)
{
    // Whole buffers overwrite the matrix, so any cached constant no longer describes it.
    forgetRestingOutputs();

    auto* matrix = context != nullptr ? context->getMatrix() : nullptr;
    if (matrix == nullptr)
        return;

    for (int k = 0; k < numOutputs; ++k)
    {
        if ((size_t) k >= outputMatrixIndices.size() || (size_t) k >= outputBuffers.size())
            continue;

        const int matrixIndex = outputMatrixIndices[(size_t) k];
        const auto& buffer = outputBuffers[(size_t) k];
        const int count = std::min (numSamples, (int) buffer.size());
        if (matrixIndex >= 0 && count > 0)
            matrix->updateSourceBuffer (matrixIndex, buffer.data(), count, 0);
    }
}

void ModulationSource::storeSample (int sampleIndex, const float* values)
{
    // A block longer than the prepared one keeps its timing, but only the prepared samples are stored.
    for (int k = 0; k < numOutputs; ++k)
    {
        auto& buffer = outputBuffers[(size_t) k];
        if ((size_t) sampleIndex < buffer.size())
            buffer[(size_t) sampleIndex] = values[k];
    }
}

void ModulationSource::advanceVisualization (const float* values)
{
    // Subtracting the interval rather than zeroing keeps the remainder, so an interval of 2.5
    // writes after 3 samples, then 2, then 3, keeping the average exact.
    if (visualizationEnabled && visualizationCounter >= visualizationInterval)
    {
        visualizationCounter -= visualizationInterval;
        writeVisualizationData (values);
    }
}

void ModulationSource::processFullRate (int numSamples)
{
    scratchValues.resize ((size_t) numOutputs, 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        visualizationCounter += 1.0;
        processOneSample (scratchValues.data(), i);
        storeSample (i, scratchValues.data());
        advanceVisualization (scratchValues.data());
    }
}

void ModulationSource::processRateLimited (int numSamples)
{
    scratchValues.resize ((size_t) numOutputs, 0.0f);
    heldValues.resize ((size_t) numOutputs, 0.0f);
    currentValues.resize ((size_t) numOutputs, 0.0f);

    // Samples per update, for example 48000 / 2000 = 24.
    const double ratio = sampleRate / modulationRate;
    numRuns = 0;
    runsSpilled = false;

    // The held values are recorded as runs between updates, which is what storing them sample by
    // sample gives.
    int runStart = 0;
    // Closes the run of the old held value at sampleIndex before recomputing, so the new value's
    // run starts on the update sample itself.
    const auto update = [this, &runStart, ratio] (int sampleIndex)
    {
        recordHeldRun (runStart, sampleIndex);
        runStart = sampleIndex;
        rateCounter -= ratio;
        float* computed = scratchValues.data();
        processOneSample (computed, sampleIndex);
        float* held = heldValues.data();
        for (int k = 0; k < numOutputs; ++k)
            held[k] = computed[k];
    };

    if (canJumpBetweenEvents (ratio))
    {
        // The counters jump from one update or display write to the next. A distance that did not
        // run out shrinks by the samples taken (the counters move exactly, see canJumpBetweenEvents),
        // so each is worked out again only after its event.
        const auto toNextDisplay = [this]
        { return visualizationEnabled ? stepsUntilPeriod (visualizationCounter, visualizationInterval) : INT_MAX; };

        int toUpdate = stepsUntilPeriod (rateCounter, ratio);
        int toDisplay = toNextDisplay();
        for (int i = 0; i < numSamples;)
        {
            // Jumps to whichever comes first: the next update, the next display write or the block
            // end.
            const int taken = std::min ({ toUpdate, toDisplay, numSamples - i });
            rateCounter += (double) taken;
            visualizationCounter += (double) taken;
            i += taken;

            if (toUpdate == taken)
            {
                // i already points past the event, so the update sample is i - 1; with counter 0
                // and ratio 24 that is sample 23, the same sample the per-sample loop would update
                // on.
                update (i - 1);
                toUpdate = stepsUntilPeriod (rateCounter, ratio);
            }
            else
            {
                toUpdate -= taken;
            }

            if (toDisplay == taken)
            {
                // Runs after an update in the same sample, as in the per-sample loop, so the
                // display sees the freshly held values.
                advanceVisualization (heldValues.data());
                toDisplay = toNextDisplay();
            }
            else if (toDisplay != INT_MAX)
            {
                toDisplay -= taken;
            }
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            rateCounter += 1.0;
            visualizationCounter += 1.0;

            if (rateCounter >= ratio)
                update (i);

            advanceVisualization (heldValues.data());
        }
    }

    // Closes the last run at the block end; if an update fell on the final sample only that
    // one-sample run remains.
    recordHeldRun (runStart, numSamples);
}

void ModulationSource::recordHeldRun (int start, int end)
{
    if (start >= end)
        return;

    // When the run table is full, the runs so far are written into the buffers and the rest of the
    // block goes straight to them.
    if (!runsSpilled && numRuns == ModulationMatrix::maxHeldRuns)
        spillRecordedRuns();

    if (runsSpilled)
    {
        storeHeldRun (start, end);
        return;
    }

    runStarts[(size_t) numRuns] = start;
    const float* held = heldValues.data();
    float* run = runValues.data() + numRuns * numOutputs;
    for (int k = 0; k < numOutputs; ++k)
        run[k] = held[k];
    ++numRuns;
}

// Writes the runs recorded so far into the buffers; the rest of the block is then stored directly.
void ModulationSource::spillRecordedRuns()
{
    for (int r = 0; r < numRuns; ++r)
    {
        // The last recorded run is filled to the buffer end; any run stored directly afterwards
        // overwrites from its own start.
        const int end = r + 1 < numRuns ? runStarts[(size_t) r + 1] : INT_MAX;
        storeRun (runStarts[(size_t) r], end, runValues.data() + r * numOutputs);
    }

    numRuns = 0;
    runsSpilled = true;
}

// Both counters step by whole samples and only ever have their period taken off once they reached
// it, so they stay multiples of their period's last bit: adding k at once lands exactly where k
// single steps would. Periods and counters where that could fail take the sample-by-sample path.
bool ModulationSource::canJumpBetweenEvents (double ratio) const noexcept
{
    // Bounds keep both counters and periods in a range where the whole-sample arithmetic described
    // above holds.
    const auto usable = [] (double counter, double period)
    { return period >= 1.0 && period < 1.0e6 && counter > -1.0e6 && counter < 1.0e6; };

    return usable (rateCounter, ratio)
           && (!visualizationEnabled || usable (visualizationCounter, visualizationInterval));
}

// The smallest k >= 1 for which a counter that gains 1 per sample reaches the period after k samples.
int ModulationSource::stepsUntilPeriod (double counter, double period) noexcept
{
    // With counter 20 and period 24 the guess is 4; 20 + 3 is below 24 and 20 + 4 is not, so 4 is
    // returned.
    if (counter + 1.0 >= period)
        return 1;

    // A first guess near the answer (the loops below settle it exactly).
    auto k = std::max (1, (int) (period - counter));
    while (k > 1 && counter + (double) (k - 1) >= period)
        --k;
    while (counter + (double) k < period)
        ++k;
    return k;
}

void ModulationSource::storeHeldRun (int start, int end) { storeRun (start, end, heldValues.data()); }

void ModulationSource::storeRun (int start, int end, const float* values)
{
    // A block longer than the prepared one keeps its timing, but only the prepared samples are stored.
    for (int k = 0; k < numOutputs; ++k)
    {
        auto& buffer = outputBuffers[(size_t) k];
        // Samples past the prepared buffer are dropped rather than written.
        const auto stop = std::min (end, (int) buffer.size());
        if (start < stop)
            std::fill (buffer.begin() + start, buffer.begin() + stop, values[k]);
    }
}

bool ModulationSource::shouldUpdateModulationThisSample (double callerSampleRate)
{
    // Uses the same counter as the block path but advances one sample per call; with a ratio of 24
    // every 24th call returns true.
    if (modulationRate > 0.0 && modulationRate < callerSampleRate)
    {
        rateCounter += 1.0;
        const double ratio = callerSampleRate / modulationRate;
        if (rateCounter >= ratio)
        {
            rateCounter -= ratio;
            return true;
        }
        return false;
    }

    return true;
}

void ModulationSource::processSingleSample (double callerSampleRate, int sampleIndex)
{
    // The context writes this step's values into the matrix itself.
    forgetRestingOutputs();

    // These vectors may have been left at other sizes, so they are sized again before indexing by
    // numOutputs.
    heldValues.resize ((size_t) numOutputs, 0.0f);
    currentValues.resize ((size_t) numOutputs, 0.0f);
    visualizationCounter += 1.0;

    if (shouldUpdateModulationThisSample (callerSampleRate))
    {
        processOneSample (currentValues.data(), sampleIndex);
        std::copy (currentValues.begin(), currentValues.end(), heldValues.begin());
    }
    else
    {
        // Between updates the held values are repeated, so currentValues always reads the latest
        // computed step.
        std::copy (heldValues.begin(), heldValues.end(), currentValues.begin());
    }

    advanceVisualization (heldValues.data());
}

float ModulationSource::processOneSample (int sampleIndex)
{
    scratchValues.resize ((size_t) numOutputs, 0.0f);
    // With no outputs nothing is computed and 0 is returned.
    if (numOutputs <= 0)
        return 0.0f;

    processOneSample (scratchValues.data(), sampleIndex);
    return scratchValues.front();
}

bool ModulationSource::prefersSingleSampleMode() const { return false; }

bool ModulationSource::requiresImmediateResponse() const { return false; }

void ModulationSource::writeVisualizationData (const float*) {}

// For id "MLFO1@3", output 1 gives "MLFO1@3#1".
juce::String ModulationSource::getOutputId (int output) const { return id + "#" + juce::String (output); }

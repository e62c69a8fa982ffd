/*
 * Helpers for filter tests: they build ProcessSpecs and test signals, push buffers through a
 * filter in blocks, and measure RMS, peak, finiteness and steady-state sine gain. sineGain ties
 * these together: it generates a sine, takes its input RMS, processes it in 512-sample blocks and
 * divides the output RMS of each channel by that reference. RoutedModulation wraps a voice-0
 * modulation context. Its constructor registers targets and one test source, attach hands the
 * context to a module, and connect and setSource then steer what that module reads.
 * processTogether builds one context per filter and hands them all to the filter type's static
 * group method.
 */
#pragma once

#include "modulation/ModulationContext.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace filtertest
{
inline juce::dsp::ProcessSpec specAt (double sampleRate, int blockSize = 512, int channels = 2)
{
    // Block size and channel count are passed as unsigned values; the defaults give 512 samples
    // and stereo.
    return { sampleRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
}

// Runs a buffer through a filter in place, in blocks of blockSize samples.
template <typename Filter>
void processInBlocks (Filter& filter, juce::AudioBuffer<float>& buffer, int blockSize, bool bypassed = false)
{
    // The last block takes whatever is left: 1000 samples in blocks of 512 are processed as 512
    // and then 488.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto count = std::min (blockSize, buffer.getNumSamples() - start);
        juce::dsp::AudioBlock<float> block (buffer);
        auto sub = block.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (count));
        juce::dsp::ProcessContextReplacing<float> context (sub);
        // The flag is set on every sub-block, so a bypassed run marks the whole buffer.
        context.isBypassed = bypassed;
        filter.process (context);
    }
}

inline juce::AudioBuffer<float>
sine (double frequency, double sampleRate, int numSamples, float amplitude, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Phase comes from the sample index rather than being accumulated, so every buffer starts
        // at phase zero and all channels carry identical values.
        const auto value =
            amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, value);
    }
    return buffer;
}

inline juce::AudioBuffer<float> constant (float value, int numSamples, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);
    return buffer;
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += double (buffer.getSample (channel, i)) * buffer.getSample (channel, i);
    // Taking the larger of count and 1 gives 0 for an empty range instead of dividing by zero; the
    // squares are summed in double.
    return std::sqrt (sum / std::max (count, 1));
}

inline float peak (const juce::AudioBuffer<float>& buffer, int start, int count)
{
    // Starting at 0 and taking absolute values over every channel means a silent buffer or an
    // empty range gives 0.
    float result = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + count; ++i)
            result = std::max (result, std::abs (buffer.getSample (c, i)));
    return result;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Steady-state gain of a filter for a sine at `frequency`, per channel: RMS out / RMS in over the
// second half of a run long enough for the ramps and the filter to settle.
template <typename Filter>
std::pair<double, double> sineGain (Filter& filter, double frequency, double sampleRate, float amplitude = 0.1f)
{
    // Half a second of signal: at 48000 Hz that is 24000 samples, of which samples 12000 to 23999
    // are measured.
    const auto length = static_cast<int> (sampleRate * 0.5);
    auto buffer = sine (frequency, sampleRate, length, amplitude);
    // The reference must be taken before processInBlocks overwrites the buffer in place. Channel 0
    // serves both channels because sine writes the same values to each.
    const auto reference = rms (buffer, 0, length / 2, length / 2);
    processInBlocks (filter, buffer, 512);
    return { rms (buffer, 0, length / 2, length / 2) / reference, rms (buffer, 1, length / 2, length / 2) / reference };
}

// A real voice-0 context whose matrix knows the given parameters as targets and holds one source
// output whose samples a test sets directly.
class RoutedModulation
{
public:
    RoutedModulation (const std::vector<std::pair<juce::String, juce::NormalisableRange<float>>>& targets,
                      int blockSize = 512)
    {
        // Each target is registered under its parameter id with an "@0" suffix, the same suffix
        // that connect and targetIndex add when they look it up.
        auto& matrix = *context.getMatrix();
        for (const auto& [id, range] : targets)
            matrix.registerTarget (id + "@0", range);

        // The single source is registered once here, and its index is kept for every later connect
        // and source update.
        sourceIndex = matrix.registerSourceOutput (nullptr, 0, "TEST@0#0", 0.0);
        // The matrix is prepared at 48000 Hz whatever rate a test prepares its filter at, and
        // samples is sized to the matrix's block size.
        matrix.prepare (blockSize, 48000.0);
        samples.assign (static_cast<size_t> (blockSize), 0.0f);
    }

    template <typename Module>
    void attach (Module& module)
    {
        // setupModulation runs only after the context and name are set, and after the constructor
        // has registered the targets.
        module.modulationContext = &context;
        module.moduleName = "voice_0";
        module.setupModulation();
    }

    void connect (const juce::String& parameterId, float amount, float offset = 0.0f)
    {
        auto& matrix = *context.getMatrix();
        matrix.addConnection (sourceIndex, matrix.getIndex (parameterId + "@0"), amount, offset);
        // connect calls these two right after adding the connection, in this order, so a test can
        // process straight after connect.
        matrix.handleAsyncUpdates();
        matrix.adoptPublishedRouting();
    }

    // Every sample of the source's block takes the value.
    void setSource (float value)
    {
        std::fill (samples.begin(), samples.end(), value);
        // The whole block is handed to the matrix again on each call, starting at offset 0.
        context.getMatrix()->updateSourceBuffer (sourceIndex, samples.data(), static_cast<int> (samples.size()), 0);
    }

    // Sample i of the source's block takes values[i] (the rest keep theirs).
    void setSourceSamples (const std::vector<float>& values)
    {
        // At most one block is copied: extra values are ignored, and a shorter vector leaves the
        // tail holding whatever an earlier call set.
        std::copy (values.begin(),
                   values.begin() + (std::ptrdiff_t) std::min (values.size(), samples.size()),
                   samples.begin());
        context.getMatrix()->updateSourceBuffer (sourceIndex, samples.data(), static_cast<int> (samples.size()), 0);
    }

    int targetIndex (const juce::String& parameterId) const
    {
        return context.getMatrix()->getIndex (parameterId + "@0");
    }

    // Public so tests can reach the matrix directly; it is built for voice 0 under the same name
    // that attach gives the module.
    VoiceModulationContext context { "voice_0", 0 };

private:
    int sourceIndex = -1;
    std::vector<float> samples;
};

// Runs filters through Filter::processTogether, each on its buffer in place (bypassed[k] marks
// filter k's context); false when it refused.
template <typename Filter>
bool processTogether (std::vector<std::unique_ptr<Filter>>& filters,
                      std::vector<juce::AudioBuffer<float>>& buffers,
                      const std::vector<bool>& bypassed)
{
    std::vector<juce::dsp::AudioBlock<float>> blocks;
    // ProcessContextReplacing has no default constructor, so each slot starts empty and is
    // emplaced in the loop. Sizing the vector up front keeps every slot's address fixed for
    // contextPointers.
    std::vector<std::optional<juce::dsp::ProcessContextReplacing<float>>> contexts (filters.size());
    std::vector<const juce::dsp::ProcessContextReplacing<float>*> contextPointers;
    std::vector<Filter*> pointers;

    // Each context keeps a reference to its block, so the reserve stops emplace_back from moving
    // the blocks and leaving those references dangling.
    blocks.reserve (filters.size());
    // buffers and bypassed must hold at least as many entries as filters; nothing here checks
    // that.
    for (size_t k = 0; k < filters.size(); ++k)
    {
        blocks.emplace_back (buffers[k]);
        auto& context = contexts[k].emplace (blocks.back());
        context.isBypassed = bypassed[k];
        contextPointers.push_back (&context);
        pointers.push_back (filters[k].get());
    }

    // The two arrays are parallel: entry k of each belongs to filter k.
    return Filter::processTogether (pointers.data(), contextPointers.data(), (int) filters.size());
}

// With no interval or skew given, the range maps values linearly between start and end.
inline juce::NormalisableRange<float> linearRange (float start, float end) { return { start, end }; }
} // namespace filtertest

#include "modulation/ModulatableModule.h"

#include "modulation/ModulationContext.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

juce::String ModulatableModule::buildTargetKey (const juce::String& parameterId) const
{
    // "voice_3" gives "3"; a name without "_" is used whole.
    const auto voiceText =
        moduleName.containsChar ('_') ? moduleName.fromLastOccurrenceOf ("_", false, false) : moduleName;
    return parameterId + "@" + voiceText;
}

void ModulatableModule::cacheParameterIndex (const juce::String& parameterId, int& index)
{
    const auto* matrix = modulationContext != nullptr ? modulationContext->getMatrix() : nullptr;
    index = matrix != nullptr ? matrix->getIndex (buildTargetKey (parameterId)) : -1;
}

float ModulatableModule::getModulatedParameter (int cachedIndex, float baseValue, int sampleIndex) const
{
    if (cachedIndex < 0 || modulationContext == nullptr)
        return baseValue;

    return modulationContext->getModulatedParameterValue (cachedIndex, baseValue, sampleIndex);
}

bool ModulatableModulator::shouldUseDelayedModulation (const juce::String&) const { return true; }

void ModulatedParameterReader::startBlock (const ModulatableModule& owner, int cachedIndex) noexcept
{
    module = &owner;
    index = cachedIndex;
    target = nullptr;
    constantSum = true;

    const auto* context = owner.modulationContext;
    if (cachedIndex < 0 || context == nullptr)
    {
        mode = Mode::unmodulated;
        return;
    }

    if (!context->evaluatesTargetsDirectly())
    {
        mode = Mode::scripted;
        return;
    }

    const auto* matrix = context->getMatrix();
    target = matrix != nullptr ? matrix->getTarget (cachedIndex) : nullptr;
    mode = target != nullptr ? Mode::direct : Mode::unmodulated;
    constantSum = target == nullptr || target->hasNoSources();
    sourcesListed = false;
    if (!constantSum)
        listSources();
}

// Takes the target's readable, unmuted sources for the block (mute switches act from the next
// block on), in the target's order so the sum rounds as the target's own does.
void ModulatedParameterReader::listSources() noexcept
{
    numListed = 0;
    listedLength = std::numeric_limits<int>::max();

    for (const auto& entry : target->sources)
    {
        if (entry.buffer == nullptr || target->isSourceMuted (entry.sourceIndex))
            continue;
        if (numListed == maximumListed)
            return;

        listed[(size_t) numListed++] = { entry.buffer->data(), entry.amount };
        listedLength = std::min (listedLength, (int) entry.buffer->size());
    }

    sourcesListed = true;
}

namespace
{
// sums[i] = amount · samples[i] + sums[i], each rounded as the target's own sum rounds.
void accumulate (float amount, const float* __restrict samples, float* __restrict sums, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        sums[i] = modulation_detail::multiplyAdd (amount, samples[i], sums[i]);
}

// The first index in [from, count) whose value differs from value (NaN differs from everything).
int endOfRun (const float* values, int from, int count, float value) noexcept
{
    int i = from;
#if defined(__SSE2__)
    const auto wanted = _mm_set1_ps (value);
    for (; i + 4 <= count; i += 4)
        if (_mm_movemask_ps (_mm_cmpeq_ps (_mm_loadu_ps (values + i), wanted)) != 0xf)
            break;
#endif
    while (i < count && values[i] == value)
        ++i;
    return i;
}
} // namespace

void ModulatedParameterReader::readBlock (float baseValue, int start, int count, float* out) noexcept
{
    if (count <= 0)
        return;

    // A value that holds for the block fills the stretch: the one evaluation the first read makes.
    if (mode == Mode::unmodulated || (mode == Mode::direct && constantSum))
    {
        std::fill (out, out + count, read (baseValue, start));
        return;
    }

    if (mode != Mode::direct || constantSum || !sourcesListed || start < 0 || count > listedLength - start)
    {
        for (int i = 0; i < count; ++i)
            out[i] = read (baseValue, start + i);
        return;
    }

    // The sums source by source over the stretch (each sample's sum in the target's order), then the
    // range conversion, which runs again only where the sum moved.
    std::fill (out, out + count, target->offset);

    for (int k = 0; k < numListed; ++k)
        accumulate (listed[(size_t) k].amount, listed[(size_t) k].samples + start, out, count);

    for (int i = 0; i < count;)
    {
        const auto sum = out[i];
        if (sum != lastSum || baseValue != lastBase)
        {
            lastSum = sum;
            lastBase = baseValue;
            lastValue = target->applyModulationSum (baseValue, sum);
        }

        // The sources hold their values in runs, and a run of equal sums takes one value.
        const int runEnd = endOfRun (out, i + 1, count, lastSum);
        std::fill (out + i, out + runEnd, lastValue);
        i = runEnd;
    }
}

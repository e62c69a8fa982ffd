#include "modulation/ModulatableModule.h"

#include "modulation/ModulationContext.h"

#include <algorithm>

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

float ModulatableModulator::getDelayedModulatedParameter (int cachedIndex, float baseValue) const
{
    if (cachedIndex < 0 || modulationContext == nullptr)
        return baseValue;

    return modulationContext->getDelayedModulatedParameterValue (cachedIndex, baseValue);
}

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
    const auto offset = target->offset;
    for (int i = 0; i < count; ++i)
        out[i] = offset;

    for (int k = 0; k < numListed; ++k)
    {
        const auto amount = listed[(size_t) k].amount;
        const auto* samples = listed[(size_t) k].samples + start;
        for (int i = 0; i < count; ++i)
            out[i] = modulation_detail::multiplyAdd (amount, samples[i], out[i]);
    }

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
        int runEnd = i + 1;
        while (runEnd < count && out[runEnd] == lastSum)
            ++runEnd;
        std::fill (out + i, out + runEnd, lastValue);
        i = runEnd;
    }
}

/*
 * Keeps one atomic flag per parameter, in the order given at construction, plus one summary flag.
 * The message side marks indices; sendMarkedValues on the audio thread clears and sends them. A
 * value marked twice before a block is sent only once, with its value at sending time.
 */
#include "processor/ControllerValueReport.h"

ControllerValueReport::ControllerValueReport (const juce::Array<juce::AudioProcessorParameter*>& all)
    : parameters (all.begin(), all.end())
    , marked (std::make_unique<std::atomic<bool>[]> (parameters.size()))
{
}

void ControllerValueReport::markValuesOffTheirDefaults()
{
    for (size_t index = 0; index < parameters.size(); ++index)
        if (parameters[index]->getValue() != parameters[index]->getDefaultValue())
            mark (index);
}

std::vector<float> ControllerValueReport::currentValues() const
{
    std::vector<float> values;
    values.reserve (parameters.size());
    for (const auto* parameter : parameters)
        values.push_back (parameter->getValue());
    return values;
}

void ControllerValueReport::markValuesChangedSince (const std::vector<float>& before)
{
    // Only indices that both lists cover are compared; a shorter before list leaves the remaining
    // parameters unmarked.
    for (size_t index = 0; index < parameters.size() && index < before.size(); ++index)
        if (parameters[index]->getValue() != before[index])
            mark (index);
}

void ControllerValueReport::mark (size_t index) noexcept
{
    marked[index].store (true, std::memory_order_relaxed);
    // The release store follows the relaxed per-index store, so a block whose acquire exchange
    // sees anyMarked also sees that index flag.
    anyMarked.store (true, std::memory_order_release);
}

void ControllerValueReport::sendMarkedValues() noexcept
{
    if (!anyMarked.exchange (false, std::memory_order_acquire))
        return;

    for (size_t index = 0; index < parameters.size(); ++index)
        if (marked[index].exchange (false, std::memory_order_relaxed))
            parameters[index]->sendValueChangedMessageToListeners (parameters[index]->getValue());
}

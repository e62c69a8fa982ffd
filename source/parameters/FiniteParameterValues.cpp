/*
 * Cleans a saved parameter tree before the parameter state sees it. Each PARAM child's stored
 * value is read as a double. A finite value beyond float's span is pinned to the largest float of
 * its sign. A NaN or infinite value is swapped for the default of the parameter its id names, or
 * removed when no parameter has that id.
 */
#include "parameters/FiniteParameterValues.h"

#include <cmath>
#include <limits>

namespace finitevalues
{
namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

double numberOf (const juce::var& value) { return static_cast<double> (value); }
} // namespace

bool isFinite (const juce::var& value) { return std::isfinite (numberOf (value)); }

void replaceNonFiniteValues (juce::ValueTree tree, const juce::AudioProcessorValueTreeState& state)
{
    // Kept in double so that a stored 1e300 still compares as beyond float and can be pinned to
    // about 3.4e38.
    constexpr auto largestFloat = static_cast<double> (std::numeric_limits<float>::max());

    for (auto child : tree)
    {
        if (!child.hasType (paramType) || !child.hasProperty (valueProperty))
            continue;

        const auto number = numberOf (child.getProperty (valueProperty));
        if (std::isfinite (number))
        {
            if (std::abs (number) > largestFloat)
                child.setProperty (valueProperty, std::copysign (largestFloat, number), nullptr);
            continue;
        }

        // getDefaultValue is normalised, so convertFrom0to1 turns it back into the plain units the
        // tree stores.
        if (const auto* parameter = state.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty,
                               static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())),
                               nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    }
}
} // namespace finitevalues

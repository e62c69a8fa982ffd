/*
 * Implements the context's reads that are not inline: the services come from the process-wide
 * singleton, and the focused voice, loaded from the shared feed, selects whose modulated value the
 * modulation system returns.
 */
#include "gui/editor/EditorContext.h"

#include "services/VEKSingleton.h"

EditorContext::EditorContext (const Parts& contextParts)
    : parts (contextParts)
{
}

VEKSingleton& EditorContext::getServices() const
{
    // A processor exists while its context does, and every processor holds the services.
    auto* services = VEKSingleton::get();
    jassert (services != nullptr);
    return *services;
}

int EditorContext::getFocusedVoice() const noexcept
{
    return parts.sharedData.focusedVoice.load (std::memory_order_acquire);
}

float EditorContext::getFocusedModulatedValue (const juce::String& parameterId, float baseValue) const
{
    // Passes a fixed range of 0 to 1, which the rendered read below does not pass.
    return parts.modulationSystem.getCurrentModulatedValue (parameterId, baseValue, 0.0f, 1.0f, getFocusedVoice());
}

float EditorContext::getFocusedRenderedValue (const juce::String& parameterId, float baseValue) const
{
    return parts.modulationSystem.getDisplayedModulatedValue (parameterId, baseValue, getFocusedVoice());
}

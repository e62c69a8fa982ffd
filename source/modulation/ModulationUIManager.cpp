/*
 * Keeps the editor's chosen modulation source and the list it may be chosen from, and relays the
 * modulation system's broadcasts to its own listeners. attach subscribes this manager to a system
 * and detach unsubscribes it; because the system is held weakly, detach and every read fall
 * through to nothing once the system is destroyed. setSelectedSource checks ids against the list
 * that refreshAvailableSources last built, so the list must be refreshed whenever the system's
 * sources change.
 */
#include "modulation/ModulationUIManager.h"

#include "modulation/ModulationSystem.h"

#include <algorithm>

ModulationUIManager::ModulationUIManager() = default;

ModulationUIManager::~ModulationUIManager() { detach(); }

ModulationSystem* ModulationUIManager::getModulationSystem() const noexcept { return modulationSystem.get(); }

void ModulationUIManager::attach (ModulationSystem* system, SharedDataObject* owner)
{
    // Attaching the same system again keeps the existing subscription, so the listener is never
    // registered twice; the owner pointer is updated either way.
    if (system != modulationSystem.get())
    {
        detach();
        modulationSystem = system;
        if (system != nullptr)
            system->addChangeListener (this);
    }

    sharedData = owner;
}

void ModulationUIManager::detach()
{
    // Unsubscribes only while the system still exists; a destroyed system has already left the
    // weak reference null.
    if (auto* system = modulationSystem.get())
        system->removeChangeListener (this);

    modulationSystem = nullptr;
}

void ModulationUIManager::setSelectedSource (const juce::String& sourceId)
{
    // An empty id with an empty selection also lands here, so clearing an already empty selection
    // still broadcasts.
    if (sourceId == selectedSourceId)
    {
        selectedSourceId.clear();
    }
    else
    {
        const bool listed =
            std::find (availableSources.begin(), availableSources.end(), sourceId) != availableSources.end();
        // An empty id passes this check although it is never listed, which is how an empty id
        // clears the selection.
        if (sourceId.isNotEmpty() && !listed)
            return;

        selectedSourceId = sourceId;
    }

    sendChangeMessage();
}

void ModulationUIManager::refreshAvailableSources()
{
    const auto* system = modulationSystem.get();
    if (system == nullptr)
        return;

    const auto& infos = system->getSourceInfos();

    std::vector<juce::String> listed;
    for (const auto& [key, info] : infos)
        if (info.available)
            listed.push_back (key);

    // Sorts by sortOrder and, within one sortOrder, by outputIndex: sort orders 2 and 1 put the
    // second id first whatever its outputIndex. Keys missing from the map fall back to comparing
    // the id text.
    const auto displayOrder = [&infos] (const juce::String& a, const juce::String& b)
    {
        const auto first = infos.find (a);
        const auto second = infos.find (b);
        if (first == infos.end() || second == infos.end())
            return juce::CharacterFunctions::compare (a.toUTF8(), b.toUTF8()) < 0;

        if (first->second.sortOrder != second->second.sortOrder)
            return first->second.sortOrder < second->second.sortOrder;
        return first->second.outputIndex < second->second.outputIndex;
    };
    std::sort (listed.begin(), listed.end(), displayOrder);

    availableSources = std::move (listed);

    const bool selectionListed =
        std::find (availableSources.begin(), availableSources.end(), selectedSourceId) != availableSources.end();
    // Only a cleared selection broadcasts here; rebuilding the list on its own sends nothing.
    if (selectedSourceId.isNotEmpty() && !selectionListed)
    {
        selectedSourceId.clear();
        sendChangeMessage();
    }
}

juce::String ModulationUIManager::getSourceName (const juce::String& sourceId) const
{
    if (const auto* system = modulationSystem.get())
    {
        const auto& infos = system->getSourceInfos();
        if (const auto found = infos.find (sourceId); found != infos.end())
            return found->second.displayName;
    }

    return "Unknown";
}

void ModulationUIManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto* system = modulationSystem.get();
    // Forwards only broadcasts from the attached system and ignores any other broadcaster.
    if (system != nullptr && source == static_cast<const juce::ChangeBroadcaster*> (system))
        sendChangeMessage();
}

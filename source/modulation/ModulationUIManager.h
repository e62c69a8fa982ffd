#pragma once

#include <JuceHeader.h>

#include <vector>

class ModulationSystem;
struct SharedDataObject;

// The editor-side state of modulation editing: the source output chosen for making connections and the
// sorted list of outputs that may be chosen. It re-broadcasts every change of the modulation system, so
// editor components listen to this one object. Owned by the shared audio-to-editor data, so the
// selection survives closing the editor; it is never saved.
//
// Message thread only. Broadcasts are asynchronous: several before delivery give one call.
class ModulationUIManager : public juce::ChangeBroadcaster, public juce::ChangeListener
{
public:
    ModulationUIManager();
    ~ModulationUIManager() override;

    // Lists the sources of `system` and forwards its broadcasts; `owner` is the shared data that owns
    // this manager. Attaching again detaches from the previous system.
    void attach (ModulationSystem* system, SharedDataObject* owner);

    // The same id as the selection clears it; an empty id clears it; a listed id selects it; any other id
    // is ignored. Broadcasts whenever the selection was touched.
    void setSelectedSource (const juce::String& sourceId);

    // Rebuilds the list from the system's available outputs, in display order. A selection that is no
    // longer listed is cleared, with one broadcast.
    void refreshAvailableSources();

    // The output's display name, or "Unknown".
    juce::String getSourceName (const juce::String& sourceId) const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    const juce::String& getSelectedSourceId() const noexcept { return selectedSourceId; }
    bool hasSelection() const noexcept { return selectedSourceId.isNotEmpty(); }
    const std::vector<juce::String>& getAvailableSources() const noexcept { return availableSources; }
    // Null until attached, and again once the attached system is gone.
    ModulationSystem* getModulationSystem() const noexcept;
    SharedDataObject* getSharedData() const noexcept { return sharedData; }

private:
    void detach();

    juce::String selectedSourceId;
    std::vector<juce::String> availableSources;
    // Weak: the processor may destroy the system before the shared data that owns this manager, and a
    // manager must then neither unsubscribe from nor read a system that is gone.
    juce::WeakReference<ModulationSystem> modulationSystem;
    SharedDataObject* sharedData = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ModulationUIManager)
};

#pragma once

#include "feed/AudioCommandSink.h"
#include "feed/SharedDataObject.h"
#include "modulation/ModulationAmountAction.h"
#include "modulation/ModulationBulkClearAction.h"
#include "modulation/ModulationMatrix.h"
#include "modulation/ModulationSourceClearAction.h"
#include "modulation/ModulationSystem.h"
#include "modulation/ModulationUIManager.h"

#include <JuceHeader.h>

class PresetManager;
class VEKSingleton;

// The one door from the editor to the engine. The processor builds one and keeps it for its whole life;
// the editor and every component it builds are handed this object and reach the engine only through it:
//   - the parameter tree and the undo manager of parameter and modulation edits;
//   - the modulation facade and the modulation UI state;
//   - the preset manager;
//   - the process-wide services (settings, loggers, shared look-and-feels);
//   - the audio-to-editor feed: display rings, the focused voice, the noise-field views (read-only;
//     the per-block display snapshots are read through the facade's matrices);
//   - the command sink to the audio thread (focus, MPE mode, all voices off).
// The processor never calls into an editor; what an open editor must learn about (a restored state,
// restored parameter locks) is announced by the broadcasters below. Message thread, except that the
// feed may also be read from OpenGL render threads.
class EditorContext
{
public:
    struct Parts
    {
        juce::AudioProcessorValueTreeState& parameters;
        juce::UndoManager* undoManager;
        ModulationSystem& modulationSystem;
        PresetManager& presetManager;
        SharedDataObject& sharedData;
        AudioCommandSink& commands;
    };

    explicit EditorContext (const Parts& parts);

    EditorContext (const EditorContext&) = delete;
    EditorContext& operator= (const EditorContext&) = delete;

    juce::AudioProcessorValueTreeState& getParameters() const noexcept { return parts.parameters; }
    // Null when the processor has none: the undo and redo keys are then not consumed.
    juce::UndoManager* getUndoManager() const noexcept { return parts.undoManager; }
    ModulationSystem& getModulationSystem() const noexcept { return parts.modulationSystem; }
    ModulationUIManager& getModulationUIManager() const noexcept { return *parts.sharedData.uiManager; }
    PresetManager& getPresetManager() const noexcept { return parts.presetManager; }
    // The process-wide services; the instance that exists while any processor does.
    VEKSingleton& getServices() const;
    AudioCommandSink& getCommands() const noexcept { return parts.commands; }

    // The audio-to-editor data as the editor reads it.
    const SharedDataObject& getFeed() const noexcept { return parts.sharedData; }
    // The same object for the controls and views that are given the shared data as a whole. Of it the
    // editor writes only what is its own: modulationSectionExpanded, the read index of a ring it is
    // the single forward reader of, and the UI state. Every other field belongs to the audio side.
    SharedDataObject& getSharedData() const noexcept { return parts.sharedData; }

    // Convenience reads of the feed.
    int getFocusedVoice() const noexcept;
    // The parameter's modulated value in the focused voice as the displays show it (see
    // ModulationSystem::getCurrentModulatedValue).
    float getFocusedModulatedValue (const juce::String& parameterId, float baseValue) const;
    // The same for OpenGL render threads: lock-free, as the focused voice's last block computed it (see
    // ModulationSystem::getDisplayedModulatedValue).
    float getFocusedRenderedValue (const juce::String& parameterId, float baseValue) const;

    // Sent after the processor restored a saved state (parameters, connections and locks may all have
    // changed): an open editor repaints and re-reads what it caches.
    juce::ChangeBroadcaster stateRestored;
    // Sent after parameter locks that a restored state left pending were applied.
    juce::ChangeBroadcaster locksApplied;

private:
    Parts parts;
};

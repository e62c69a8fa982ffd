#pragma once

#include "feed/CircularBuffer.h"
#include "modulation/ModulationContext.h"

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class SourceColourProvider;
struct SharedDataObject;

// The one object through which the processor and the editor deal with modulation as a whole.
//
// The eight voice matrices hold the same routing, one copy per voice. The editor names a source output
// by its voice-0 output id, the source key ("MLFO1@0#1"), and a target by its parameter identifier
// ("LADDER_RES"); the facade translates both for every voice, queues the same edit in every voice
// matrix, applies the queued edits at once on the calling thread (so the edit reads back on every voice
// before any audio block has run) and broadcasts a change. The audio thread picks the applied batch up
// at its next block.
//
// Threads: registration, queries, edits, muting and the theme callback run on the message thread; the
// audio thread only processes the contexts the facade owns.
class ModulationSystem : public juce::ChangeListener, public juce::ChangeBroadcaster
{
public:
    using BufferGetter = std::function<std::vector<CircularBuffer<float>*> (SharedDataObject*)>;
    using OutputNameGetter = std::function<juce::String (int)>;

    struct SourceDescriptor
    {
        SourceDescriptor() = default;
        SourceDescriptor (const juce::String& name,
                          int numOutputs,
                          bool perVoice,
                          const juce::String& displayName,
                          juce::Colour colour,
                          BufferGetter bufferGetter = {},
                          std::vector<juce::Colour> outputColours = {},
                          OutputNameGetter outputNameGetter = {},
                          int order = 0,
                          std::vector<int> displayOrder = {});

        juce::String name;
        int numOutputs = 0;
        bool perVoice = true;
        juce::String displayName;
        juce::Colour colour;
        std::vector<juce::Colour> outputColours;
        int order = 0;
        std::vector<int> displayOrder;
        BufferGetter bufferGetter;
        OutputNameGetter outputNameGetter;
    };

    // One source output as the editor sees it.
    struct SourceInfo
    {
        juce::String outputId;
        juce::String baseId;
        juce::String displayName;
        int outputIndex = 0;
        bool perVoice = false;
        bool available = false;
        ModulationSource* source = nullptr;
        juce::Colour colour;
        CircularBuffer<float>* visualizationBuffer = nullptr;
        int sortOrder = 0;
    };

    // One connection as listed for a source.
    struct ConnectionInfo
    {
        juce::String parameterId;
        juce::String displayName;
        float amount = 0.0f;
    };

    // Takes the output colours from the provider (the editor side's themes) and listens to it for
    // colour changes; the provider must outlive the facade.
    explicit ModulationSystem (SourceColourProvider& colourProvider);
    ~ModulationSystem() override;

    ModulationSystem (const ModulationSystem&) = delete;
    ModulationSystem& operator= (const ModulationSystem&) = delete;

    // ---- Registration (processor, message thread, in this order) ----
    // A second registration under the same name replaces the first.
    void registerSource (const SourceDescriptor& descriptor);
    // Takes ownership and links the context under the global context; null is ignored.
    VoiceModulationContext* addVoiceContext (std::unique_ptr<VoiceModulationContext> context);
    // Stores the shared data, lets voice 0's matrix broadcast through the facade, rebuilds the source
    // table from the descriptors and voice 0's modulators. Mute flags survive. Broadcasts nothing.
    void initialize (SharedDataObject* sharedData);

    // ---- Read access ----
    SynthModulationContext* getGlobalContext() const noexcept { return globalContext.get(); }
    int getNumVoiceContexts() const noexcept { return (int) voiceContexts.size(); }
    VoiceModulationContext* getVoiceContext (int voice) const noexcept;
    const std::map<juce::String, SourceInfo>& getSourceInfos() const noexcept { return sourceInfos; }
    const std::map<juce::String, SourceDescriptor>& getSourceDescriptors() const noexcept { return sourceDescriptors; }
    SharedDataObject* getSharedData() const noexcept { return sharedData; }
    static juce::String buildVoiceSourceId (const juce::String& baseId, int voice, int outputIndex);

    // ---- Queries (message thread; connections are read from the matrices' snapshots) ----
    // Voice 0's matrix and the source's index in it (-1 when that matrix lacks the output);
    // (null, -1) for an unknown or not per-voice key or a missing voice-0 matrix.
    std::pair<ModulationMatrix*, int> resolveVoice0Source (const juce::String& sourceKey) const;
    float getConnectionAmount (const juce::String& parameterId, const juce::String& sourceKey, int voice) const;
    // True when an available source output has a connection of any non-zero amount to the parameter.
    bool hasActiveModulation (const juce::String& parameterId, int voice) const;
    // Sum of |amount| over every connection into the parameter, muted sources included.
    float getTotalModulationDepth (const juce::String& parameterId, int voice) const;
    // The parameter's modulated value at sample 0 as of the latest applied edits; the range arguments are
    // not needed (the target knows its range) and kept for the callers' convenience.
    float getCurrentModulatedValue (
        const juce::String& parameterId, float baseValue, float rangeStart, float rangeEnd, int voice) const;
    // The same value as the last rendered block of that voice computed it, without any lock: for OpenGL
    // render threads. An edit shows here once a block has run with it.
    float getDisplayedModulatedValue (const juce::String& parameterId, float baseValue, int voice) const;
    // The connections of one source output in voice 0, in snapshot order.
    std::vector<ConnectionInfo> getConnectionsFromSource (const juce::String& sourceKey) const;
    bool isSourceMuted (const juce::String& sourceKey) const;

    // ---- Edits (message thread; each reaches every voice, is applied at once and broadcast) ----
    // Assigns the amount on every voice; 0 removes the connection. No undo is recorded.
    void
    setConnectionAmountAllVoicesInternal (const juce::String& parameterId, const juce::String& sourceKey, float amount);
    void clearAllConnectionsFromSource (const juce::String& sourceKey);
    // One undo transaction named by the caller; nothing happens when the voice-0 amount is (nearly) 0.
    void setConnectionAmountWithUndo (const juce::String& parameterId,
                                      const juce::String& sourceKey,
                                      float newAmount,
                                      juce::UndoManager* undoManager,
                                      const juce::String& transactionName);
    // Removes the connections of the listed outputs into the parameter as one undo transaction.
    void clearAllConnectionsWithUndo (const juce::String& parameterId,
                                      const std::vector<juce::String>& sourceKeys,
                                      juce::UndoManager* undoManager);
    // Mute flags are neither undoable nor saved.
    void setSourceMuted (const juce::String& sourceKey, bool muted);
    void unmuteAllSources();

    // Colour change (a theme change on the editor side): recolours the outputs and broadcasts.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // ---- Saved connections (the MODULATION_SYSTEM subtree of the host state and the preset files) ----
    juce::ValueTree saveModulationState() const;
    // True when at least one voice matrix received the connections.
    bool loadModulationState (const juce::ValueTree& tree);

private:
    ModulationMatrix* matrixOf (int voice) const noexcept;
    const SourceInfo* findPerVoiceInfo (const juce::String& sourceKey) const;
    void applyAllVoiceMatrices();
    void addSourceInfos (const SourceDescriptor& descriptor);
    std::vector<juce::Colour> themeColoursFor (const juce::String& baseId) const;
    std::vector<ModulationMatrix::Connection> copyVoiceSnapshot (int voice) const;

    SourceColourProvider& colourProvider;

    std::unique_ptr<SynthModulationContext> globalContext;
    std::vector<std::unique_ptr<VoiceModulationContext>> voiceContexts;
    SharedDataObject* sharedData = nullptr;
    std::map<juce::String, SourceDescriptor> sourceDescriptors;
    std::map<juce::String, SourceInfo> sourceInfos;
    std::map<juce::String, bool> mutedSources;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationSystem)
};

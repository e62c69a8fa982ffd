/*
 * Implements the modulation facade. initialize builds a table of source outputs from the
 * registered descriptors and voice 0's modulators, so it needs the descriptors registered and the
 * voice contexts added first. Queries turn a source key and a parameter identifier into matrix
 * indices of one voice and read that matrix. Edits repeat the same change on every voice's matrix,
 * then apply the queued updates and broadcast. Muting keeps a flag map keyed by source key beside
 * per-voice mute bits, and theme colour changes recolour the table.
 */
#include "modulation/ModulationSystem.h"

#include "modulation/ModulationAmountAction.h"
#include "modulation/ModulationBulkClearAction.h"
#include "modulation/SourceColourProvider.h"
#include "parameters/ParameterConstants.h"

#include <cmath>

namespace
{
// Below this magnitude a connection counts as absent for the undoable removal of one connection.
constexpr float negligibleAmount = 0.0001f;

// Reads the bytes as UTF-8, so names with non-ASCII characters keep them.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Display names of the parameters that the source buttons and the overlay list by name.
juce::String connectionDisplayName (const juce::String& parameterId)
{
    // Built once on first use and searched linearly; an identifier not in the list comes back
    // unchanged as its own display name.
    static const std::vector<std::pair<juce::String, juce::String>> names {
        { LADDER_FREQ, "Filter Cutoff" },
        { LADDER_RES, "Filter Resonance" },
        { VCA_AMOUNT, "VCA Amount" },
        { VCA_VEL_AMOUNT, "VCA Velocity" },
        { PIM2_SPEED, utf8 ("PIM\xc2\xb2 Speed") },
        { PIM2_SCALE, utf8 ("PIM\xc2\xb2 Scale") },
        { PIM2_CONTRAST, utf8 ("PIM\xc2\xb2 Contrast") },
        { PIM2_DIR_X, utf8 ("PIM\xc2\xb2 Direction X") },
        { PIM2_DIR_Y, utf8 ("PIM\xc2\xb2 Direction Y") },
        { LFO1_RATE, "LFO1 Rate" },
        { LFO1_DEPTH, "LFO1 Depth" },
        { LFO2_RATE, "LFO2 Rate" },
        { LFO2_DEPTH, "LFO2 Depth" },
        { VEKSC_FREQ, "VEK Frequency" },
        { VPS_FREQ, "VPS Tuning" },
        { VPS_SPREAD, "VPS Spread" },
        { VPS_SPREAD_INTENSITY, "VPS Mix" },
        { VPS_SIZE, "VPS Size" },
    };

    for (const auto& [id, name] : names)
        if (id == parameterId)
            return name;

    return parameterId;
}

// Targets are named per voice in each matrix: parameter "X" on voice 3 becomes "X@3".
juce::String targetId (const juce::String& parameterId, int voice) { return parameterId + "@" + juce::String (voice); }
} // namespace

ModulationSystem::SourceDescriptor::SourceDescriptor (const juce::String& name_,
                                                      int numOutputs_,
                                                      bool perVoice_,
                                                      const juce::String& displayName_,
                                                      juce::Colour colour_,
                                                      BufferGetter bufferGetter_,
                                                      std::vector<juce::Colour> outputColours_,
                                                      OutputNameGetter outputNameGetter_,
                                                      int order_,
                                                      std::vector<int> displayOrder_)
    : name (name_)
    , numOutputs (numOutputs_)
    , perVoice (perVoice_)
    , displayName (displayName_)
    , colour (colour_)
    , outputColours (std::move (outputColours_))
    , order (order_)
    , displayOrder (std::move (displayOrder_))
    , bufferGetter (std::move (bufferGetter_))
    , outputNameGetter (std::move (outputNameGetter_))
{
}

// ---------------------------------------------------------------------------------------------------------------------
// Construction and registration

ModulationSystem::ModulationSystem (SourceColourProvider& colours)
    : colourProvider (colours)
    , globalContext (std::make_unique<SynthModulationContext> ("synth"))
{
    // Removed again in the destructor, since the provider outlives the facade.
    colourProvider.getColourChangeBroadcaster().addChangeListener (this);
}

ModulationSystem::~ModulationSystem()
{
    // Weak references to the facade read null from here on, before any member is torn down.
    masterReference.clear();
    colourProvider.getColourChangeBroadcaster().removeChangeListener (this);

    // Children must not point at a parent that goes, nor the parent at children that go.
    globalContext->removeAllChildren();
    mutedSources.clear();
    sourceInfos.clear();
    sourceDescriptors.clear();

    // Voices go from last to first, after the global context has dropped its links to them; the
    // global context goes last.
    while (!voiceContexts.empty())
        voiceContexts.pop_back();
    globalContext.reset();
}

void ModulationSystem::registerSource (const SourceDescriptor& descriptor)
{
    sourceDescriptors[descriptor.name] = descriptor;
}

VoiceModulationContext* ModulationSystem::addVoiceContext (std::unique_ptr<VoiceModulationContext> context)
{
    if (context == nullptr)
        return nullptr;

    // The context is linked through its raw pointer before ownership moves. The object itself does
    // not move, so the returned pointer stays valid while the facade lives.
    globalContext->addChild (context.get());
    voiceContexts.push_back (std::move (context));
    return voiceContexts.back().get();
}

void ModulationSystem::initialize (SharedDataObject* newSharedData)
{
    sharedData = newSharedData;

    // The processor later gives every voice matrix a callback of its own, replacing this one.
    if (auto* voice0 = matrixOf (0))
        voice0->setChangeCallback ([this] { sendChangeMessage(); });

    // The table is rebuilt from scratch, but mutedSources is left alone. With no voices the table
    // stays empty, and only per-voice descriptors get entries.
    sourceInfos.clear();
    if (voiceContexts.empty())
        return;

    for (const auto& [name, descriptor] : sourceDescriptors)
        if (descriptor.perVoice)
            addSourceInfos (descriptor);
}

void ModulationSystem::addSourceInfos (const SourceDescriptor& descriptor)
{
    ModulationSource* source = nullptr;
    // The first voice-0 modulator whose id begins with "<name>@" counts as the source: "MLFO1"
    // matches "MLFO1@0". Without a match the outputs are still listed but marked unavailable.
    if (const auto* voice0 = voiceContexts.front().get())
    {
        const auto prefix = descriptor.name + "@";
        for (const auto& modulator : voice0->getModulators())
        {
            if (modulator != nullptr && modulator->getId().startsWith (prefix))
            {
                source = modulator.get();
                break;
            }
        }
    }

    const auto buffers = (sharedData != nullptr && descriptor.bufferGetter) ? descriptor.bufferGetter (sharedData)
                                                                            : std::vector<CircularBuffer<float>*>();
    const auto colours = themeColoursFor (descriptor.name);

    // Example: name "MLFO1", display name "LFO", j = 1 gives key "MLFO1@0#1" and default name "LFO
    // #2". With two theme colours, output 3 takes colours[1]. With order 3 and displayOrder {1,
    // 0}, output 0 sorts as 301 and output 1 as 300.
    for (int j = 0; j < descriptor.numOutputs; ++j)
    {
        SourceInfo info;
        info.outputId = buildVoiceSourceId (descriptor.name, 0, j);
        info.baseId = descriptor.name;
        info.displayName = descriptor.outputNameGetter ? descriptor.outputNameGetter (j)
                                                       : descriptor.displayName + " #" + juce::String (j + 1);
        info.outputIndex = j;
        info.perVoice = descriptor.perVoice;
        info.available = source != nullptr;
        info.source = source;
        info.colour = colours.empty() ? descriptor.colour : colours[(size_t) j % colours.size()];
        info.visualizationBuffer = (size_t) j < buffers.size() ? buffers[(size_t) j] : nullptr;
        const int position = (size_t) j < descriptor.displayOrder.size() ? descriptor.displayOrder[(size_t) j] : j;
        info.sortOrder = descriptor.order * 100 + position;
        sourceInfos[info.outputId] = info;
    }
}

std::vector<juce::Colour> ModulationSystem::themeColoursFor (const juce::String& baseId) const
{
    return colourProvider.getColoursForSource (baseId);
}

// ---------------------------------------------------------------------------------------------------------------------
// Read access and queries

VoiceModulationContext* ModulationSystem::getVoiceContext (int voice) const noexcept
{
    // An index outside 0 .. count - 1 gives null, which every caller checks.
    return (voice >= 0 && voice < getNumVoiceContexts()) ? voiceContexts[(size_t) voice].get() : nullptr;
}

ModulationMatrix* ModulationSystem::matrixOf (int voice) const noexcept
{
    const auto* context = getVoiceContext (voice);
    return context != nullptr ? context->getMatrix() : nullptr;
}

juce::String ModulationSystem::buildVoiceSourceId (const juce::String& baseId, int voice, int outputIndex)
{
    return baseId + "@" + juce::String (voice) + "#" + juce::String (outputIndex);
}

const ModulationSystem::SourceInfo* ModulationSystem::findPerVoiceInfo (const juce::String& sourceKey) const
{
    const auto found = sourceInfos.find (sourceKey);
    return (found != sourceInfos.end() && found->second.perVoice) ? &found->second : nullptr;
}

std::vector<ModulationMatrix::Connection> ModulationSystem::copyVoiceSnapshot (int voice) const
{
    const auto* matrix = matrixOf (voice);
    return matrix != nullptr ? matrix->copyConnectionSnapshot() : std::vector<ModulationMatrix::Connection>();
}

std::pair<ModulationMatrix*, int> ModulationSystem::resolveVoice0Source (const juce::String& sourceKey) const
{
    const auto* info = findPerVoiceInfo (sourceKey);
    auto* matrix = matrixOf (0);
    if (info == nullptr || matrix == nullptr)
        return { nullptr, -1 };

    // The id is rebuilt from base id and output index; for a table entry it equals the key itself.
    return { matrix, matrix->getIndex (buildVoiceSourceId (info->baseId, 0, info->outputIndex)) };
}

float ModulationSystem::getConnectionAmount (const juce::String& parameterId,
                                             const juce::String& sourceKey,
                                             int voice) const
{
    const auto* info = findPerVoiceInfo (sourceKey);
    const auto* matrix = matrixOf (voice);
    if (info == nullptr || matrix == nullptr)
        return 0.0f;

    // The voice-0 key is translated to this voice: "MLFO1@0#1" on voice 3 is looked up as
    // "MLFO1@3#1". A missing source or target reads as 0.
    const int s = matrix->getIndex (buildVoiceSourceId (info->baseId, voice, info->outputIndex));
    const int t = matrix->getIndex (targetId (parameterId, voice));
    if (s < 0 || t < 0)
        return 0.0f;

    return matrix->getConnectionAmount (s, t);
}

bool ModulationSystem::hasActiveModulation (const juce::String& parameterId, int voice) const
{
    if (matrixOf (voice) == nullptr)
        return false;

    // Each table entry does its own lookups. An unavailable output is skipped even if the matrix
    // holds a connection for it.
    for (const auto& [key, info] : sourceInfos)
        if (info.available && getConnectionAmount (parameterId, key, voice) != 0.0f)
            return true;

    return false;
}

float ModulationSystem::getTotalModulationDepth (const juce::String& parameterId, int voice) const
{
    const auto* matrix = matrixOf (voice);
    if (matrix == nullptr)
        return 0.0f;

    const int t = matrix->getIndex (targetId (parameterId, voice));
    if (t < 0)
        return 0.0f;

    float depth = 0.0f;
    // Example: connections of 0.5 and -0.25 into the target add up to 0.75.
    for (const auto& connection : copyVoiceSnapshot (voice))
        if (connection.targetIndex == t)
            depth += std::abs (connection.amount);

    return depth;
}

float ModulationSystem::getCurrentModulatedValue (
    const juce::String& parameterId, float baseValue, float rangeStart, float rangeEnd, int voice) const
{
    juce::ignoreUnused (rangeStart, rangeEnd);

    const auto* matrix = matrixOf (voice);
    if (matrix == nullptr)
        return baseValue;

    const int t = matrix->getIndex (targetId (parameterId, voice));
    if (t < 0)
        return baseValue;

    // The editor reads the routing of the latest applied batch, never the one the audio thread holds.
    return matrix->getEditorModulatedParameterValue (t, baseValue, 0);
}

float ModulationSystem::getDisplayedModulatedValue (const juce::String& parameterId, float baseValue, int voice) const
{
    // The voice list and the index maps are fixed after registration, so they are read without a lock.
    const auto* matrix = matrixOf (voice);
    // No matrix yields -1 here, so the base value is returned.
    const int t = matrix != nullptr ? matrix->getIndex (targetId (parameterId, voice)) : -1;
    return t >= 0 ? matrix->getDisplayedModulatedValue (t, baseValue) : baseValue;
}

std::vector<ModulationSystem::ConnectionInfo>
ModulationSystem::getConnectionsFromSource (const juce::String& sourceKey) const
{
    std::vector<ConnectionInfo> result;

    const auto [matrix, sourceIndex] = resolveVoice0Source (sourceKey);
    if (matrix == nullptr || sourceIndex < 0)
        return result;

    for (const auto& connection : matrix->copyConnectionSnapshot())
    {
        if (connection.sourceIndex != sourceIndex)
            continue;

        // Target names carry "@voice", which is cut after the last '@': "X@0" becomes "X". A name
        // with no '@' after its first character is kept whole.
        auto parameterId = matrix->getName (connection.targetIndex);
        if (parameterId.indexOfChar ('@') > 0)
            parameterId = parameterId.upToLastOccurrenceOf ("@", false, false);

        result.push_back ({ parameterId, connectionDisplayName (parameterId), connection.amount });
    }

    return result;
}

bool ModulationSystem::isSourceMuted (const juce::String& sourceKey) const
{
    const auto found = mutedSources.find (sourceKey);
    return found != mutedSources.end() && found->second;
}

// ---------------------------------------------------------------------------------------------------------------------
// Edits

void ModulationSystem::applyAllVoiceMatrices()
{
    // All voices have queued their edits before this runs, so each voice's batch is applied in the
    // same pass.
    for (int voice = 0; voice < getNumVoiceContexts(); ++voice)
        if (auto* matrix = matrixOf (voice))
            matrix->handleAsyncUpdates();
}

void ModulationSystem::setConnectionAmountAllVoicesInternal (const juce::String& parameterId,
                                                             const juce::String& sourceKey,
                                                             float amount)
{
    // An unknown key changes nothing and broadcasts nothing. A known key that is not per-voice
    // changes no matrix but still applies and broadcasts.
    const auto found = sourceInfos.find (sourceKey);
    if (found == sourceInfos.end())
        return;

    const auto& info = found->second;
    if (info.perVoice)
    {
        for (int voice = 0; voice < getNumVoiceContexts(); ++voice)
        {
            auto* matrix = matrixOf (voice);
            if (matrix == nullptr)
                continue;

            // A voice whose matrix lacks either index is skipped without notice.
            const int s = matrix->getIndex (buildVoiceSourceId (info.baseId, voice, info.outputIndex));
            const int t = matrix->getIndex (targetId (parameterId, voice));
            if (s < 0 || t < 0)
                continue;

            // Removing first makes this an assignment: 0 leaves no connection behind.
            matrix->removeConnection (s, t);
            if (amount != 0.0f)
                matrix->addConnection (s, t, amount, 0.0f);
        }
    }

    applyAllVoiceMatrices();
    sendChangeMessage();
}

void ModulationSystem::clearAllConnectionsFromSource (const juce::String& sourceKey)
{
    const auto* info = findPerVoiceInfo (sourceKey);
    if (info == nullptr || voiceContexts.empty())
        return;

    // Counts the voices that knew the output; when none did, nothing is applied or broadcast.
    int voicesReached = 0;
    for (int voice = 0; voice < getNumVoiceContexts(); ++voice)
    {
        auto* matrix = matrixOf (voice);
        if (matrix == nullptr)
            continue;

        const int s = matrix->getIndex (buildVoiceSourceId (info->baseId, voice, info->outputIndex));
        if (s >= 0)
        {
            matrix->removeSourceConnections (s);
            ++voicesReached;
        }
    }

    if (voicesReached == 0)
        return;

    applyAllVoiceMatrices();
    sendChangeMessage();
}

void ModulationSystem::setConnectionAmountWithUndo (const juce::String& parameterId,
                                                    const juce::String& sourceKey,
                                                    float newAmount,
                                                    juce::UndoManager* undoManager,
                                                    const juce::String& transactionName)
{
    // Voice 0 stands for all voices: they hold the same routing.
    const float oldAmount = getConnectionAmount (parameterId, sourceKey, 0);
    if (std::abs (oldAmount) < negligibleAmount)
        return;

    if (undoManager == nullptr)
    {
        setConnectionAmountAllVoicesInternal (parameterId, sourceKey, newAmount);
        return;
    }

    undoManager->beginNewTransaction (transactionName);
    // The voice-0 amount read above goes into the action as the value undo restores. The undo
    // manager owns the action.
    undoManager->perform (new ModulationAmountAction (this, parameterId, sourceKey, oldAmount, newAmount));
}

void ModulationSystem::clearAllConnectionsWithUndo (const juce::String& parameterId,
                                                    const std::vector<juce::String>& sourceKeys,
                                                    juce::UndoManager* undoManager)
{
    std::vector<ModulationConnectionState> entries;
    // Fills entries with the recorded connections; when none are found, no transaction is opened.
    ModulationBulkClearAction::collectConnections (*this, parameterId, sourceKeys, entries);

    if (entries.empty())
        return;

    if (undoManager == nullptr)
    {
        // Each key is assigned 0 on its own, and each call applies and broadcasts, so three keys
        // give three broadcasts.
        for (const auto& key : sourceKeys)
            setConnectionAmountAllVoicesInternal (parameterId, key, 0.0f);
        return;
    }

    undoManager->beginNewTransaction (ModulationBulkClearAction::clearAllTransactionName (parameterId));
    undoManager->perform (new ModulationBulkClearAction (this, parameterId, std::move (entries)));
}

void ModulationSystem::setSourceMuted (const juce::String& sourceKey, bool muted)
{
    const auto found = sourceInfos.find (sourceKey);
    if (found == sourceInfos.end())
        return;

    // The flag is stored even for outputs that are not per-voice, so isSourceMuted reports it
    // though no mute bit changes.
    mutedSources[sourceKey] = muted;

    const auto& info = found->second;
    if (info.perVoice)
    {
        for (int voice = 0; voice < getNumVoiceContexts(); ++voice)
        {
            if (auto* matrix = matrixOf (voice))
            {
                // The mute bit is the source's matrix index, used only when it lies inside the
                // matrix's mute range.
                const int bit = matrix->getIndex (buildVoiceSourceId (info.baseId, voice, info.outputIndex));
                if (bit >= 0 && bit < matrix->getNumMuteBits())
                    matrix->setMuteBit (bit, muted);
            }
        }
    }

    sendChangeMessage();
}

void ModulationSystem::unmuteAllSources()
{
    // Every per-voice output's bit is cleared on every voice, whether or not a flag was set for
    // it.
    mutedSources.clear();

    for (int voice = 0; voice < getNumVoiceContexts(); ++voice)
    {
        auto* matrix = matrixOf (voice);
        if (matrix == nullptr)
            continue;

        for (const auto& [key, info] : sourceInfos)
        {
            if (!info.perVoice)
                continue;

            const int bit = matrix->getIndex (buildVoiceSourceId (info.baseId, voice, info.outputIndex));
            if (bit >= 0 && bit < matrix->getNumMuteBits())
                matrix->setMuteBit (bit, false);
        }
    }

    sendChangeMessage();
}

void ModulationSystem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Uses the same rule as addSourceInfos, output index modulo the colour count. An empty theme
    // list leaves the current colour in place rather than going back to the descriptor colour.
    for (auto& [key, info] : sourceInfos)
    {
        const auto colours = themeColoursFor (info.baseId);
        if (!colours.empty())
            info.colour = colours[(size_t) info.outputIndex % colours.size()];
    }

    sendChangeMessage();
}

/*
 * Routes modulator outputs to parameter targets and hands the routing to the audio thread without
 * locks. Set-up registers targets and source outputs in one shared index space and grows every
 * per-index vector to match. Edits are queued as closures and applied on the message thread: each
 * copies the newest Routing, runs the edits, builds lookup tables and publishes the result through
 * an atomic pointer. The audio thread swaps that routing in with adoptPublishedRouting and pushes
 * the old one onto a lock-free retired list that the message thread frees. Sources write
 * per-sample buffers, either directly or as held runs expanded only when read, while display and
 * connection snapshots serve the editor.
 */
#include "modulation/ModulationMatrix.h"

#include "feed/SharedDataObject.h"
#include "modulation/ModulationSource.h"
#include "services/ThreadSafeLogger.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// The connection list grows by 50 slots at a time.
constexpr size_t connectionCapacityStep = 50;
// On load, an amount or offset whose magnitude reaches 1e30 is rejected.
constexpr float largestLoadableMagnitude = 1e30f;

// Grows a per-index vector to n elements; never shrinks it.
template <typename T>
void growTo (std::vector<T>& values, size_t n, const T& fill)
{
    if (values.size() < n)
        values.resize (n, fill);
}

template <typename Predicate>
void eraseConnectionsIf (std::vector<ModulationMatrix::Connection>& connections, Predicate predicate)
{
    connections.erase (std::remove_if (connections.begin(), connections.end(), predicate), connections.end());
}

// Returns null for an index out of range, and for slots that the edit's target view leaves null
// because they are not valid targets.
ModulationTarget* targetAt (std::vector<ModulationTarget*>& targets, int index)
{
    return (index >= 0 && (size_t) index < targets.size()) ? targets[(size_t) index] : nullptr;
}

void removeSourceEntries (ModulationTarget& target, int sourceIndex)
{
    auto& sources = target.sources;
    sources.erase (std::remove_if (sources.begin(),
                                   sources.end(),
                                   [sourceIndex] (const auto& entry) { return entry.sourceIndex == sourceIndex; }),
                   sources.end());
}

// Rejects NaN, infinities and magnitudes of 1e30 or more.
bool isLoadable (float value) { return std::isfinite (value) && std::abs (value) < largestLoadableMagnitude; }

// Bit-exact, so a held -0 is never taken for +0.
bool sameBits (float a, float b) noexcept
{
    // Two NaNs with the same bit pattern also count as equal here, unlike with ==.
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}
} // namespace

// Applies edits that were queued but not applied by their caller, on the message thread.
class ModulationMatrix::AsyncApplier : public juce::AsyncUpdater
{
public:
    explicit AsyncApplier (ModulationMatrix& m)
        : matrix (m)
    {
    }

    // Cancels any pending callback, so none runs against a matrix being destroyed.
    ~AsyncApplier() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override { matrix.handleAsyncUpdates(); }

private:
    ModulationMatrix& matrix;
};

ModulationMatrix::ModulationMatrix()
    : asyncApplier (std::make_unique<AsyncApplier> (*this))
{
    // The audio thread and the editing side start on one shared empty routing. publishedRouting
    // stays null, so nothing is adopted until the first publish.
    auto* initial = new Routing();
    newestRouting = initial;
    audioRouting = initial;
}

ModulationMatrix::~ModulationMatrix()
{
    // Destroyed first so no queued apply can run during teardown.
    asyncApplier.reset();

    // Pending edits are discarded without running. Every routing is either the audio thread's, the
    // published one not yet taken, or retired.
    if (auto* published = publishedRouting.exchange (nullptr))
        delete published;
    delete audioRouting;
    freeRetiredRoutings();
}

// ---------------------------------------------------------------------------------------------------------------------
// Set-up

void ModulationMatrix::registerTarget (const juce::String& id, const juce::NormalisableRange<float>& range)
{
    // A second registration of the same id is ignored, and the first range is kept.
    if (idToIndex.count (id) != 0)
        return;

    // Targets and sources draw from one counter, so each index is either a target or a source.
    const int index = nextIndex++;
    idToIndex[id] = index;
    growTo (names, (size_t) index + 1, juce::String());
    names[(size_t) index] = id;

    {
        const juce::ScopedLock apply (applyLock);
        // The new target reaches the audio thread through a published routing copy, like any edit.
        // applyLock serialises this with the message-thread applier and editor readers.
        auto next = copyOfNewestRouting();
        if (next->targets.size() < (size_t) index + 1)
            next->targets.resize ((size_t) index + 1);
        next->targets[(size_t) index] = ModulationTarget (range, &mutedSources);
        publish (std::move (next));

        // displayTargets is a separate copy that the editor reads with displayed values, without
        // touching a routing.
        growTo (displayTargets, (size_t) index + 1, ModulationTarget());
        displayTargets[(size_t) index] = ModulationTarget (range, &mutedSources);
        sizeDisplaySnapshot();
    }

    // A target is owned by a modulator when the text before its last "_" is that modulator's id.
    growTo (targetOwners, (size_t) index + 1, static_cast<ModulationSource*> (nullptr));
    // A target id "lfo1_rate" looks for a registered source whose id is "lfo1". An id without "_"
    // gets no owner.
    if (id.containsChar ('_'))
    {
        const auto ownerId = id.upToLastOccurrenceOf ("_", false, false);
        for (const auto& info : sourceOutputs)
        {
            if (info.source != nullptr && info.source->getId() == ownerId)
            {
                targetOwners[(size_t) index] = info.source;
                break;
            }
        }
    }
}

int ModulationMatrix::registerSourceOutput (ModulationSource* source,
                                            int output,
                                            const juce::String& id,
                                            double modulationRate)
{
    int index = 0;
    const auto existing = idToIndex.find (id);

    // Registering an id again returns the same index. The rate and buffer length are updated, but
    // the stored source pointer and output number stay as first recorded.
    if (existing != idToIndex.end())
    {
        index = existing->second;
    }
    else
    {
        index = nextIndex++;
        idToIndex[id] = index;
        growTo (names, (size_t) index + 1, juce::String());
        names[(size_t) index] = id;
        growTo (sourceOutputs, (size_t) index + 1, SourceOutputInfo());
        sourceOutputs[(size_t) index] = { source, output, id };
        // This list drives the fast path in publishDisplaySnapshot.
        sourceIndexList.push_back (index);
        if (sourceBuffers.size() < (size_t) index + 1)
            sourceBuffers.resize ((size_t) index + 1);
        // Growing a deque at its end keeps its elements where they are.
        sourceBufferAddresses.clear();
        // The address table is rebuilt from scratch, so every existing index keeps its element's
        // address.
        for (auto& buffer : sourceBuffers)
            sourceBufferAddresses.push_back (&buffer);
        growTo (currentValues, (size_t) index + 1, 0.0f);
        growTo (pendingRuns, (size_t) index + 1, HeldRuns());
        growTo (uniformLength, (size_t) index + 1, 0);
        growTo (uniformValue, (size_t) index + 1, 0.0f);
        // The mute set grows with the index space, so any source index can be tested.
        mutedSources.grow (index + 1);

        // Resizing the display snapshot happens under applyLock, the lock editor readers also
        // take.
        const juce::ScopedLock apply (applyLock);
        sizeDisplaySnapshot();
    }

    // These three vectors also grow for a repeated id.
    growTo (lastDecimatedStep, (size_t) index + 1, -1);
    growTo (decimatedSources, (size_t) index + 1, false);
    growTo (sourceRates, (size_t) index + 1, 0.0);
    sourceRates[(size_t) index] = modulationRate;
    // A rate strictly between 0 and 4000 marks the source as decimated. For example, 1000 does,
    // while 0 (no rate) and 48000 do not.
    decimatedSources[(size_t) index] = modulationRate > 0.0 && modulationRate < 4000.0;

    if ((size_t) index < sourceBuffers.size())
    {
        const int sourceLength = source != nullptr ? source->getBufferSize() : 0;
        size_t length = (size_t) std::max (blockSize, sourceLength);
        if (modulationRate > 0.0 && sampleRate > 0.0)
        {
            // For example, rate 1000, block 512 and sample rate 48000 give ceil(10.67) + 2 = 13
            // slots. The length is then max(4, source length, 13), and the block size is not part
            // of it.
            const int decimatedLength = (int) std::ceil (modulationRate * blockSize / sampleRate) + 2;
            length = (size_t) std::max (4, std::max (sourceLength, decimatedLength));
        }
        auto& buffer = sourceBuffers[(size_t) index];
        // A buffer is only grown, never shrunk. Growing it appends zeros, so no prefix is known to
        // hold one value any more.
        if (buffer.size() < length)
        {
            buffer.resize (length, 0.0f);
            uniformLength[(size_t) index] = 0;
        }
    }

    return index;
}

void ModulationMatrix::prepare (int newBlockSize, double newSampleRate)
{
    // The audio thread is stopped while the host prepares, but an editor may be reading a display value.
    const juce::ScopedLock apply (applyLock);
    // A negative block size is taken as 0.
    blockSize = std::max (0, newBlockSize);

    for (auto& buffer : sourceBuffers)
        buffer.assign ((size_t) blockSize, 0.0f);

    const size_t numBuffers = sourceBuffers.size();
    if (numBuffers > 0)
    {
        lastDecimatedStep.resize (numBuffers, -1);
        decimatedSources.resize (numBuffers, false);
        sourceRates.resize (numBuffers, 0.0);
    }

    sampleRate = newSampleRate;
    currentValues.assign (numBuffers, 0.0f);
    pendingRuns.assign (numBuffers, HeldRuns());
    // uniformLength of blockSize with uniformValue 0 records each buffer as all zeros, matching
    // the assign above. This lets fillRuns skip writing a lone zero run.
    uniformLength.assign (numBuffers, blockSize);
    uniformValue.assign (numBuffers, 0.0f);
    // Makes the next publishDisplaySnapshot write every index.
    displayNeedsFullPass = true;
}

void ModulationMatrix::setChangeCallback (std::function<void()> callback)
{
    const juce::ScopedLock apply (applyLock);
    changeCallback = std::move (callback);
}

void ModulationMatrix::setDependencyCallback (std::function<void()> callback)
{
    const juce::ScopedLock apply (applyLock);
    dependencyCallback = std::move (callback);
}

// ---------------------------------------------------------------------------------------------------------------------
// Lookups

int ModulationMatrix::getIndex (const juce::String& id) const
{
    // Returns -1 for an unknown id.
    const auto found = idToIndex.find (id);
    return found != idToIndex.end() ? found->second : -1;
}

juce::String ModulationMatrix::getName (int index) const
{
    return (index >= 0 && (size_t) index < names.size()) ? names[(size_t) index] : juce::String();
}

juce::String ModulationMatrix::translateParameterIdToVoice (const juce::String& id, int voice) const
{
    // Replaces the digits after "@" with the voice. For example, "lfo@3#1" with voice 5 gives
    // "lfo@5#1", and "a@" gives "a@5". An id without "@" is returned unchanged.
    const int at = id.indexOfChar ('@');
    if (at < 0)
        return id;

    int afterDigits = at + 1;
    while (afterDigits < id.length() && id[afterDigits] >= '0' && id[afterDigits] <= '9')
        ++afterDigits;

    return id.substring (0, at) + "@" + juce::String (voice) + id.substring (afterDigits);
}

ModulationMatrix::SourceOutputInfo ModulationMatrix::getSourceOutputInfo (int index) const
{
    // An index out of range gives a default info with a null source.
    return (index >= 0 && (size_t) index < sourceOutputs.size()) ? sourceOutputs[(size_t) index] : SourceOutputInfo();
}

ModulationSource* ModulationMatrix::getTargetOwner (int targetIndex) const noexcept
{
    return (targetIndex >= 0 && (size_t) targetIndex < targetOwners.size()) ? targetOwners[(size_t) targetIndex]
                                                                            : nullptr;
}

double ModulationMatrix::getSourceRate (int index) const noexcept
{
    return (index >= 0 && (size_t) index < sourceRates.size()) ? sourceRates[(size_t) index] : 0.0;
}

bool ModulationMatrix::isDecimatedSource (int index) const noexcept
{
    return index >= 0 && (size_t) index < decimatedSources.size() && decimatedSources[(size_t) index];
}

// ---------------------------------------------------------------------------------------------------------------------
// Queuing edits

void ModulationMatrix::queueEdit (Edit edit)
{
    {
        // editLock guards only the queue. The atomic flag lets handleAsyncUpdates skip that lock
        // when nothing is queued.
        const juce::ScopedLock lock (editLock);
        pendingEdits.push_back (std::move (edit));
        hasPendingEdits.store (true, std::memory_order_release);
    }

    // Callers normally apply at once; this catches a batch that nobody applies.
    asyncApplier->triggerAsyncUpdate();
}

void ModulationMatrix::addConnection (int sourceIndex, int targetIndex, float amount, float offset)
{
    // A source index must fall inside sourceBuffers; checking the target needs the newest routing,
    // hence the lock below.
    if (sourceIndex < 0 || targetIndex < 0 || (size_t) sourceIndex >= sourceBuffers.size())
        return;

    {
        // Targets are registered only during set-up, so the newest routing knows them all.
        const juce::ScopedLock apply (applyLock);
        const auto& targets = newestRouting->targets;
        if ((size_t) targetIndex >= targets.size() || !targets[(size_t) targetIndex].isValid())
            return;
    }

    // A value that is not finite would turn every sum it enters into NaN.
    if (!std::isfinite (amount) || !std::isfinite (offset))
        return;

    const Connection connection { sourceIndex, targetIndex, amount, offset };
    // The check above runs now; the edit itself runs later, on the message thread, against the
    // routing copy being built.
    queueEdit ([this, connection] (auto& connections, auto& targets) { applyAdd (connections, targets, connection); });
}

void ModulationMatrix::removeConnection (int sourceIndex, int targetIndex)
{
    // No check is made here: removing a pair that has no connection changes nothing.
    queueEdit ([sourceIndex, targetIndex] (auto& connections, auto& targets)
               { applyRemove (connections, targets, sourceIndex, targetIndex); });
}

void ModulationMatrix::removeSourceConnections (int sourceIndex)
{
    queueEdit ([sourceIndex] (auto& connections, auto& targets)
               { applyRemoveSource (connections, targets, sourceIndex); });
}

void ModulationMatrix::clearAllConnections()
{
    queueEdit ([this] (auto& connections, auto& targets) { applyClearAll (connections, targets); });
}

int ModulationMatrix::findVoiceNumber() const
{
    // Uses the first id, in the map's iteration order, that has "@" after its first character. For
    // example, "env@3#0" gives "3" and then voice 3. atoi gives 0 for text without leading digits.
    for (const auto& [id, index] : idToIndex)
    {
        juce::ignoreUnused (index);
        const int at = id.indexOfChar ('@');
        if (at <= 0)
            continue;

        auto voiceText = id.substring (at + 1);
        const int hash = voiceText.indexOfChar ('#');
        if (hash > 0)
            voiceText = voiceText.substring (0, hash);
        return std::atoi (voiceText.toRawUTF8());
    }

    return 0;
}

void ModulationMatrix::loadConnectionsTree (const juce::ValueTree& connectionsTree)
{
    if (!connectionsTree.hasType ("MODULATION_CONNECTIONS"))
        return;

    const int voice = findVoiceNumber();
    std::vector<Connection> list;

    for (const auto& child : connectionsTree)
    {
        if (!child.hasType ("CONNECTION"))
            continue;

        // Ids saved with any voice number are rewritten to this matrix's voice before lookup.
        const auto sourceId = translateParameterIdToVoice (child.getProperty ("sourceId").toString(), voice);
        const auto targetId = translateParameterIdToVoice (child.getProperty ("targetId").toString(), voice);
        const int sourceIndex = getIndex (sourceId);
        const int targetIndex = getIndex (targetId);
        // Connections whose ids are not registered here are skipped without a message.
        if (sourceIndex < 0 || targetIndex < 0)
            continue;

        // A missing property reads as 0.
        const auto amount = (float) static_cast<double> (child.getProperty ("amount", 0.0));
        const auto offset = (float) static_cast<double> (child.getProperty ("offset", 0.0));
        if (!isLoadable (amount) || !isLoadable (offset))
            continue;

        list.push_back ({ sourceIndex, targetIndex, amount, offset });
    }

    // The whole list replaces the routing in one edit, so the audio thread never sees half a
    // preset.
    queueEdit ([this, list = std::move (list), voice] (auto& connections, auto& targets)
               { applyReplaceAll (connections, targets, list, voice); });
}

// ---------------------------------------------------------------------------------------------------------------------
// The edits, run on the routing being built

void ModulationMatrix::applyAdd (std::vector<Connection>& connections,
                                 std::vector<ModulationTarget*>& targets,
                                 Connection connection)
{
    // Reserves ahead in steps of 50. For example, a full list of 50 becomes capacity 100.
    if (connections.size() == connections.capacity())
    {
        const size_t capacity = connections.size() + connectionCapacityStep;
        connections.reserve (capacity);
        log ("ModMatrix: Reserving new capacity for connections vector: " + juce::String ((juce::int64) capacity));
    }

    const int s = connection.sourceIndex;
    const int t = connection.targetIndex;
    // Keeps at most one connection per source-target pair, so adding an existing pair replaces its
    // amount and offset.
    eraseConnectionsIf (connections, [s, t] (const Connection& c) { return c.sourceIndex == s && c.targetIndex == t; });

    auto* target = targetAt (targets, t);
    if (target != nullptr)
        removeSourceEntries (*target, s);

    connections.push_back (connection);

    if (target != nullptr)
    {
        target->addModulationSource (&sourceBuffers[(size_t) s], connection.amount, s);
        // A target holds one offset, so the most recently added connection's offset overwrites it.
        // The connection keeps its own offset as well.
        target->offset = connection.offset;
    }

    log ("ModMatrix: Added connection: " + getName (s) + " -> " + getName (t)
         + " (amount: " + juce::String (connection.amount) + ")");
}

void ModulationMatrix::applyRemove (std::vector<Connection>& connections,
                                    std::vector<ModulationTarget*>& targets,
                                    int sourceIndex,
                                    int targetIndex)
{
    eraseConnectionsIf (connections,
                        [sourceIndex, targetIndex] (const Connection& c)
                        { return c.sourceIndex == sourceIndex && c.targetIndex == targetIndex; });

    if (auto* target = targetAt (targets, targetIndex))
        removeSourceEntries (*target, sourceIndex);
}

void ModulationMatrix::applyRemoveSource (std::vector<Connection>& connections,
                                          std::vector<ModulationTarget*>& targets,
                                          int sourceIndex)
{
    // Detaching from targets needs the target indices stored in the connections, so it has to come
    // before the erase.
    for (const auto& c : connections)
        if (c.sourceIndex == sourceIndex)
            if (auto* target = targetAt (targets, c.targetIndex))
                removeSourceEntries (*target, sourceIndex);

    eraseConnectionsIf (connections, [sourceIndex] (const Connection& c) { return c.sourceIndex == sourceIndex; });
}

void ModulationMatrix::applyClearAll (std::vector<Connection>& connections, std::vector<ModulationTarget*>& targets)
{
    connections.clear();
    for (auto* target : targets)
    {
        if (target != nullptr)
        {
            target->sources.clear();
            target->offset = 0.0f;
        }
    }

    log ("ModMatrix: All modulation connections cleared");
}

void ModulationMatrix::applyReplaceAll (std::vector<Connection>& connections,
                                        std::vector<ModulationTarget*>& targets,
                                        const std::vector<Connection>& list,
                                        int voice)
{
    connections.clear();
    for (auto* target : targets)
    {
        if (target != nullptr)
        {
            target->sources.clear();
            target->offset = 0.0f;
        }
    }

    if (connections.capacity() < list.size() + connectionCapacityStep)
        connections.reserve (list.size() + connectionCapacityStep);

    for (const auto& c : list)
    {
        connections.push_back (c);

        auto* target = targetAt (targets, c.targetIndex);
        // A target entry is added only for a source that has a buffer, but the connection itself
        // is always kept.
        if (target != nullptr && c.sourceIndex >= 0 && (size_t) c.sourceIndex < sourceBuffers.size())
        {
            target->addModulationSource (&sourceBuffers[(size_t) c.sourceIndex], c.amount, c.sourceIndex);
            target->offset = c.offset;
        }
    }

    log ("ModMatrix: Loaded " + juce::String ((juce::int64) list.size()) + " connections for voice "
         + juce::String (voice));
}

// ---------------------------------------------------------------------------------------------------------------------
// Applying and publishing

std::unique_ptr<ModulationMatrix::Routing> ModulationMatrix::copyOfNewestRouting() const
{
    auto next = std::make_unique<Routing>();
    // Keep the capacity: the connection list grows in steps, not on every copy.
    next->connections.reserve (newestRouting->connections.capacity());
    next->connections = newestRouting->connections;
    next->targets = newestRouting->targets;
    return next;
}

void ModulationMatrix::markReadSources (Routing& routing, size_t numIndices)
{
    // readsSource[i] is 1 when any connection or target entry reads source i. writeHeldRuns uses
    // it to choose between expanding runs at once and holding them.
    routing.readsSource.assign (numIndices, 0);
    const auto mark = [&routing] (int sourceIndex)
    {
        if (sourceIndex >= 0 && (size_t) sourceIndex < routing.readsSource.size())
            routing.readsSource[(size_t) sourceIndex] = 1;
    };

    for (const auto& c : routing.connections)
        mark (c.sourceIndex);
    for (const auto& target : routing.targets)
        for (const auto& entry : target.sources)
            mark (entry.sourceIndex);
}

void ModulationMatrix::groupConnectionsByTarget (Routing& routing)
{
    // Groups connection positions by target. For example, targets [2,0,2] give counts [0,1,0,2],
    // starts [0,1,1,3] and targetConnections [1,0,2], so target 2 reads positions 0 and 2 from
    // slots 1 to 3.
    int numTargets = 0;
    for (const auto& c : routing.connections)
        numTargets = std::max (numTargets, c.targetIndex + 1);

    auto& starts = routing.targetConnectionStarts;
    starts.assign ((size_t) numTargets + 1, 0);
    for (const auto& c : routing.connections)
        if (c.targetIndex >= 0)
            ++starts[(size_t) c.targetIndex + 1];
    for (size_t t = 1; t < starts.size(); ++t)
        starts[t] += starts[t - 1];

    routing.targetConnections.assign ((size_t) starts.back(), 0);
    auto next = starts;
    for (size_t position = 0; position < routing.connections.size(); ++position)
        if (const int target = routing.connections[position].targetIndex; target >= 0)
            routing.targetConnections[(size_t) next[(size_t) target]++] = (int) position;
}

void ModulationMatrix::listTargetsWithSources (Routing& routing)
{
    // Lists the valid targets that have at least one source entry; the incremental display pass
    // refreshes only these.
    routing.targetsWithSources.clear();
    for (size_t t = 0; t < routing.targets.size(); ++t)
        if (routing.targets[t].isValid() && !routing.targets[t].hasNoSources())
            routing.targetsWithSources.push_back ((int) t);
}

// Callers hold applyLock, as registerTarget and handleAsyncUpdates do.
void ModulationMatrix::publish (std::unique_ptr<Routing> next)
{
    markReadSources (*next, sourceBuffers.size());
    groupConnectionsByTarget (*next);
    listTargetsWithSources (*next);
    // The routing stays reachable through publishedRouting until the audio thread adopts it, and
    // then through audioRouting.
    newestRouting = next.release();

    // A routing the audio thread never took can go at once; one it let go comes back retired.
    if (auto* neverTaken = publishedRouting.exchange (newestRouting, std::memory_order_acq_rel))
        delete neverTaken;

    // Frees the routings the audio thread has handed back since the last call.
    freeRetiredRoutings();
}

void ModulationMatrix::freeRetiredRoutings()
{
    // Takes the whole retired list in one exchange, then frees it without contending with the
    // audio thread's pushes.
    auto* retired = retiredRoutings.exchange (nullptr, std::memory_order_acquire);
    while (retired != nullptr)
    {
        auto* next = retired->nextRetired;
        delete retired;
        retired = next;
    }
}

bool ModulationMatrix::adoptPublishedRouting() noexcept
{
    // The acquire half pairs with publish's exchange, so the routing's contents are visible here.
    auto* next = publishedRouting.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return false;

    // Hand the old routing back for freeing off this thread (a lock-free push).
    auto* old = audioRouting;
    audioRouting = next;
    // Lock-free push onto the retired list: a failed compare_exchange_weak reloads the head into
    // old->nextRetired, and the loop retries.
    old->nextRetired = retiredRoutings.load (std::memory_order_relaxed);
    while (!retiredRoutings.compare_exchange_weak (
        old->nextRetired, old, std::memory_order_release, std::memory_order_relaxed))
    {
    }

    // A new routing can change which targets have sources, so the next display publish is a full
    // pass.
    displayNeedsFullPass = true;

    // A source this routing starts to read must hold its samples before anything reads them.
    for (size_t i = 0; i < pendingRuns.size(); ++i)
        if (pendingRuns[i].numRuns > 0 && isSourceRead ((int) i))
            writeOutHeldRuns ((int) i);
    return true;
}

void ModulationMatrix::handleAsyncUpdates()
{
    // applyLock serialises applying with registration, prepare and editor readers.
    const juce::ScopedLock apply (applyLock);
    freeRetiredRoutings();

    // With nothing queued, only a stale connection snapshot is refreshed.
    if (!hasPendingEdits.load (std::memory_order_acquire))
    {
        // A snapshot refresh that met a busy lock is caught up on the next call.
        if (snapshotStale && snapshotLock.tryEnter())
        {
            connectionSnapshot = newestRouting->connections;
            snapshotStale = false;
            snapshotLock.exit();
        }
        return;
    }

    std::vector<Edit> taken;
    {
        const juce::ScopedLock lock (editLock);
        taken.swap (pendingEdits);
        hasPendingEdits.store (false, std::memory_order_release);
    }

    if (taken.empty())
        return;

    auto next = copyOfNewestRouting();
    // Invalid slots are null in this view, so edits skip them through targetAt.
    std::vector<ModulationTarget*> targetView (next->targets.size(), nullptr);
    for (size_t i = 0; i < next->targets.size(); ++i)
        if (next->targets[i].isValid())
            targetView[i] = &next->targets[i];

    // Edits run in the order they were queued.
    for (auto& edit : taken)
        edit (next->connections, targetView);

    publish (std::move (next));
    refreshSnapshotAndNotify();
}

void ModulationMatrix::refreshSnapshotAndNotify()
{
    // tryEnter keeps the message thread from blocking on an editor that holds the snapshot lock. A
    // missed refresh is marked stale and retried on the next async call.
    const bool haveSnapshotLock = snapshotLock.tryEnter();

    if (haveSnapshotLock)
    {
        connectionSnapshot = newestRouting->connections;
        snapshotStale = false;
    }
    else
    {
        snapshotStale = true;
    }

    // The callbacks run while the snapshot lock is held if it was taken. JUCE critical sections
    // are re-entrant, so a callback that copies the snapshot on this thread sees the new list.
    if (changeCallback)
        changeCallback();
    if (dependencyCallback)
        dependencyCallback();

    if (haveSnapshotLock)
        snapshotLock.exit();
}

// ---------------------------------------------------------------------------------------------------------------------
// Audio path

void ModulationMatrix::updateSourceBuffer (int sourceIndex, const float* data, int numSamples, int startSample) noexcept
{
    if (sourceIndex < 0 || (size_t) sourceIndex >= sourceBuffers.size() || data == nullptr || startSample < 0)
        return;

    // Never grows the buffer: samples past the prepared block are dropped.
    auto& buffer = sourceBuffers[(size_t) sourceIndex];
    const int room = (int) buffer.size() - startSample;
    const int count = std::min (numSamples, room);
    if (count <= 0)
        return;

    // Held runs are written out first, so older held values can never land over the new samples.
    writeOutHeldRuns (sourceIndex);
    // From startSample on, the buffer is no longer known to hold one value.
    forgetUniformPrefixFrom (sourceIndex, startSample);
    std::copy (data, data + count, buffer.begin() + startSample);

    if ((size_t) sourceIndex < currentValues.size())
        currentValues[(size_t) sourceIndex] = data[numSamples - 1];
}

void ModulationMatrix::updateSourceBufferDecimated (
    int sourceIndex, const float* value, int sampleIndex, int count, double callerSampleRate) noexcept
{
    // The count and rate are not used; exactly one sample is written.
    juce::ignoreUnused (count, callerSampleRate);

    if (sourceIndex < 0 || (size_t) sourceIndex >= sourceBuffers.size() || value == nullptr)
        return;

    // Every sample is written: the source already holds its value between updates, and thinning the
    // writes would leave the previous block's samples in the gaps.
    auto& buffer = sourceBuffers[(size_t) sourceIndex];
    if (sampleIndex >= 0 && (size_t) sampleIndex < buffer.size())
    {
        writeOutHeldRuns (sourceIndex);
        // The known-uniform prefix is cut only when the value differs. For example, a buffer
        // uniform at 0.5 through 512 samples stays so after 0.5 is written at sample 100.
        if (!sameBits (*value, uniformValue[(size_t) sourceIndex]))
            forgetUniformPrefixFrom (sourceIndex, sampleIndex);
        buffer[(size_t) sampleIndex] = *value;
    }

    if ((size_t) sourceIndex < currentValues.size())
        currentValues[(size_t) sourceIndex] = *value;
}

void ModulationMatrix::publishDisplaySnapshot() noexcept
{
    const int count = std::min (displaySnapshot.size(), nextIndex);

    displaySnapshot.beginWrite();
    // A change in how many indices are covered also forces a full pass.
    if (displayNeedsFullPass || displayFullPassCount != count)
    {
        for (int i = 0; i < count; ++i)
            publishDisplayValue (i);
        displayNeedsFullPass = false;
        displayFullPassCount = count;
    }
    else
    {
        // Values not written keep what the last full pass published, which still holds. A source
        // index is never a target, so a source shows its held run or its buffer's first sample.
        for (const int i : sourceIndexList)
        {
            if (i >= count)
                continue;
            const auto& pending = pendingRuns[(size_t) i];
            const auto& buffer = *sourceBufferAddresses[(size_t) i];
            if (pending.numRuns > 0)
                displaySnapshot.set (i, pending.values.front());
            else if (!buffer.empty())
                displaySnapshot.set (i, buffer.front());
        }
        for (const int i : audioRouting->targetsWithSources)
            if (i < count)
                publishDisplayValue (i);
    }
    displaySnapshot.endWrite();
}

void ModulationMatrix::publishDisplayValue (int i) noexcept
{
    // A target shows its modulation sum at sample 0. A source shows its first held value, or else
    // its buffer's first sample.
    const auto& targets = audioRouting->targets;
    if ((size_t) i < targets.size() && targets[(size_t) i].isValid())
        displaySnapshot.set (i, targets[(size_t) i].getModulationSum (0));
    else if ((size_t) i < pendingRuns.size() && pendingRuns[(size_t) i].numRuns > 0)
        displaySnapshot.set (i, pendingRuns[(size_t) i].values.front());
    else if ((size_t) i < sourceBufferAddresses.size() && !sourceBufferAddresses[(size_t) i]->empty())
        displaySnapshot.set (i, sourceBufferAddresses[(size_t) i]->front());
}

float ModulationMatrix::getModulationValue (int targetIndex, int sampleIndex) const noexcept
{
    const auto* target = getTarget (targetIndex);
    if (target == nullptr)
        return 0.0f;

    float sum = 0.0f;
    for (const int position : getTargetConnections (targetIndex))
    {
        const auto& c = audioRouting->connections[(size_t) position];
        if (c.sourceIndex < 0 || (size_t) c.sourceIndex >= sourceBuffers.size())
            continue;

        // Sources are stored at sample positions, so they are read at sample positions too.
        const auto& buffer = sourceBuffers[(size_t) c.sourceIndex];
        // A sample past the source's buffer adds nothing for that connection, its offset included.
        if (sampleIndex < 0 || (size_t) sampleIndex >= buffer.size())
            continue;

        const float v = mutedSources.isMuted (c.sourceIndex) ? 0.0f : buffer[(size_t) sampleIndex];
        // Each connection adds its own offset. For example, amount 0.5, value 0.4 and offset 0.1
        // add 0.3.
        sum = modulation_detail::multiplyAdd (c.amount, v, c.offset + sum);
    }

    return sum;
}

const ModulationTarget* ModulationMatrix::getTarget (int targetIndex) const noexcept
{
    const auto& targets = audioRouting->targets;
    if (targetIndex < 0 || (size_t) targetIndex >= targets.size() || !targets[(size_t) targetIndex].isValid())
        return nullptr;
    return &targets[(size_t) targetIndex];
}

float ModulationMatrix::getCurrentValue (int sourceIndex) const noexcept
{
    return (sourceIndex >= 0 && (size_t) sourceIndex < currentValues.size()) ? currentValues[(size_t) sourceIndex]
                                                                             : 0.0f;
}

int ModulationMatrix::getSourceBufferSize (int sourceIndex) const noexcept
{
    return (sourceIndex >= 0 && (size_t) sourceIndex < sourceBuffers.size())
               ? (int) sourceBuffers[(size_t) sourceIndex].size()
               : 0;
}

const std::vector<float>* ModulationMatrix::getSourceBuffer (int sourceIndex) const noexcept
{
    // Held runs are expanded first, so the caller sees real samples.
    writeOutHeldRuns (sourceIndex);
    return (sourceIndex >= 0 && (size_t) sourceIndex < sourceBuffers.size()) ? &sourceBuffers[(size_t) sourceIndex]
                                                                             : nullptr;
}

void ModulationMatrix::writeHeldRuns (
    int sourceIndex, const int* starts, const float* values, int stride, int numRuns, int numSamples) noexcept
{
    if (sourceIndex < 0 || (size_t) sourceIndex >= sourceBufferAddresses.size()
        || (size_t) sourceIndex >= pendingRuns.size() || starts == nullptr || values == nullptr || numRuns <= 0
        || numSamples <= 0)
        return;

    // The current value is the last sample handed over, even one past the buffer.
    int last = numRuns - 1;
    // For example, starts [0,100,600] with 512 samples give last = 1, so the current value is the
    // second run's.
    while (last > 0 && starts[last] >= numSamples)
        --last;
    if ((size_t) sourceIndex < currentValues.size())
        currentValues[(size_t) sourceIndex] = values[last * stride];

    // Writes never reach past the source's buffer, however many samples the caller covered.
    const int length = std::min (numSamples, (int) sourceBufferAddresses[(size_t) sourceIndex]->size());
    if (length <= 0)
        return;

    int used = numRuns;
    // Runs starting at or past the length are dropped, but the first run is always kept.
    while (used > 1 && starts[used - 1] >= length)
        --used;

    // Updates that computed the value already held make one run: a source at rest is a lone value.
    bool oneValue = true;
    // If every kept run repeats the first value, they collapse into a single run.
    for (int r = 1; r < used && oneValue; ++r)
        oneValue = sameBits (values[r * stride], values[0]);
    if (oneValue)
        used = 1;

    // A shorter block leaves the samples past its end as they were: write the older runs out first.
    auto& pending = pendingRuns[(size_t) sourceIndex];
    if (pending.numRuns > 0 && pending.length > length)
        writeOutHeldRuns (sourceIndex);

    // Runs are expanded now when there are more than the hold can take, or when the current
    // routing reads this source; otherwise they are held.
    if (used > maxHeldRuns || isSourceRead (sourceIndex))
    {
        pending.numRuns = 0;
        fillRuns (sourceIndex, starts, values, stride, used, length);
        return;
    }

    // Held runs are expanded later by writeOutHeldRuns, when the buffer is read, written or newly
    // read by a routing.
    pending.numRuns = used;
    pending.length = length;
    for (int r = 0; r < used; ++r)
    {
        pending.starts[(size_t) r] = starts[r];
        pending.values[(size_t) r] = values[r * stride];
    }
}

bool ModulationMatrix::isSourceRead (int sourceIndex) const noexcept
{
    const auto& reads = audioRouting->readsSource;
    return sourceIndex >= 0 && (size_t) sourceIndex < reads.size() && reads[(size_t) sourceIndex] != 0;
}

void ModulationMatrix::writeOutHeldRuns (int sourceIndex) const noexcept
{
    if (sourceIndex < 0 || (size_t) sourceIndex >= pendingRuns.size())
        return;

    auto& pending = pendingRuns[(size_t) sourceIndex];
    if (pending.numRuns <= 0)
        return;

    const int numRuns = pending.numRuns;
    // The count is cleared before filling, so a nested write-out finds nothing to expand.
    pending.numRuns = 0;
    fillRuns (sourceIndex, pending.starts.data(), pending.values.data(), 1, numRuns, pending.length);
}

void ModulationMatrix::fillRuns (
    int sourceIndex, const int* starts, const float* values, int stride, int numRuns, int length) const noexcept
{
    auto& buffer = *sourceBufferAddresses[(size_t) sourceIndex];
    auto& uniform = uniformLength[(size_t) sourceIndex];
    auto& uniformAt = uniformValue[(size_t) sourceIndex];
    length = std::min (length, (int) buffer.size());

    // A source that held one value through the block and the last ones needs no writing.
    const bool fromStart = starts[0] <= 0;
    if (fromStart && numRuns == 1 && uniform >= length && sameBits (uniformAt, values[0]))
        return;

    for (int r = 0; r < numRuns; ++r)
    {
        // Run r fills from its start up to the next run's start; the last run fills to the length.
        // For example, starts [0,100] with length 256 fill 0-99 with the first value and 100-255
        // with the second.
        const int start = std::clamp (starts[r], 0, length);
        const int end = r + 1 < numRuns ? std::clamp (starts[r + 1], start, length) : length;
        std::fill (buffer.begin() + start, buffer.begin() + end, values[r * stride]);
    }

    uniformAt = values[0];
    // The uniform prefix is the first run's extent when the fill starts at 0, and otherwise 0. In
    // the example above it becomes 100, holding the first value.
    uniform = !fromStart ? 0 : (numRuns == 1 ? length : std::clamp (starts[1], 0, length));
}

void ModulationMatrix::forgetUniformPrefixFrom (int sourceIndex, int sample) const noexcept
{
    auto& uniform = uniformLength[(size_t) sourceIndex];
    // Only shrinks the prefix: for example, a prefix of 300 cut at sample 120 becomes 120.
    uniform = std::min (uniform, std::max (0, sample));
}

// ---------------------------------------------------------------------------------------------------------------------
// Editor and saving

float ModulationMatrix::getConnectionAmount (int sourceIndex, int targetIndex) const
{
    // Reads the editor's snapshot, which can lag the newest routing while it is marked stale.
    const juce::ScopedLock lock (snapshotLock);
    for (const auto& c : connectionSnapshot)
        if (c.sourceIndex == sourceIndex && c.targetIndex == targetIndex)
            return c.amount;
    return 0.0f;
}

ModulationMatrix::ModulationStats ModulationMatrix::getModulationStats() const
{
    ModulationStats stats;

    // The two locks are taken one after the other, never nested, so no reader can deadlock the applier.
    std::vector<bool> activeTarget (names.size(), false);
    // Target flags are copied under applyLock, which is released before the snapshot lock is
    // taken.
    std::vector<bool> isTarget (names.size(), false);
    {
        const juce::ScopedLock apply (applyLock);
        const auto& targets = newestRouting->targets;
        for (size_t i = 0; i < names.size() && i < targets.size(); ++i)
        {
            isTarget[i] = targets[i].isValid();
            // A target is active when it has a source entry or a nonzero offset.
            activeTarget[i] = isTarget[i] && (!targets[i].sources.empty() || targets[i].offset != 0.0f);
        }
    }

    const auto snapshot = copyConnectionSnapshot();
    stats.totalConnections = (int) snapshot.size();

    for (size_t i = 0; i < names.size(); ++i)
    {
        if (names[i].isEmpty())
            continue;

        // Indices that are not targets count as sources only when a registered output id is
        // recorded for them.
        if (isTarget[i])
        {
            ++stats.totalTargets;
            if (activeTarget[i])
                ++stats.activeTargets;
        }
        else if (i < sourceOutputs.size() && sourceOutputs[i].id.isNotEmpty())
        {
            ++stats.totalSources;
            const bool connected = std::any_of (
                snapshot.begin(), snapshot.end(), [i] (const Connection& c) { return c.sourceIndex == (int) i; });
            if (connected)
                ++stats.activeSources;
        }
    }

    return stats;
}

std::vector<ModulationMatrix::Connection> ModulationMatrix::copyConnectionSnapshot() const
{
    const juce::ScopedLock lock (snapshotLock);
    return connectionSnapshot;
}

float ModulationMatrix::getEditorModulatedParameterValue (int targetIndex, float baseValue, int sampleIndex) const
{
    juce::ignoreUnused (sampleIndex);

    // Reads the newest routing under applyLock, so this reflects edits the audio thread may not
    // have adopted yet.
    const juce::ScopedLock apply (applyLock);
    const auto& targets = newestRouting->targets;
    if (targetIndex < 0 || (size_t) targetIndex >= targets.size() || !targets[(size_t) targetIndex].isValid())
        return baseValue;

    const auto& target = targets[(size_t) targetIndex];
    // Without sources, only the target's offset is applied.
    if (target.sources.empty())
        return target.applyModulationSum (baseValue, target.offset);

    // The sources of one target must come from the same block: copy one whole publication.
    displaySnapshot.readConsistent (0, (int) editorDisplayCopy.size(), editorDisplayCopy.data());

    // Starts from the target's single offset and adds amount times displayed value for each
    // unmuted source inside the copied row.
    float sum = target.offset;
    for (const auto& entry : target.sources)
    {
        if (entry.sourceIndex < 0 || (size_t) entry.sourceIndex >= editorDisplayCopy.size()
            || target.isSourceMuted (entry.sourceIndex))
            continue;
        sum = modulation_detail::multiplyAdd (entry.amount, editorDisplayCopy[(size_t) entry.sourceIndex], sum);
    }
    return target.applyModulationSum (baseValue, sum);
}

float ModulationMatrix::getDisplayedModulatedValue (int targetIndex, float baseValue) const noexcept
{
    if (targetIndex < 0 || (size_t) targetIndex >= displayTargets.size()
        || !displayTargets[(size_t) targetIndex].isValid())
        return baseValue;
    // The snapshot holds the target's sum at sample 0, as published by the audio thread;
    // displayTargets supplies the range and mapping.
    return displayTargets[(size_t) targetIndex].applyModulationSum (baseValue, displaySnapshot.read (targetIndex));
}

void ModulationMatrix::sizeDisplaySnapshot()
{
    // Registration runs before audio and before any editor exists, so the row may be reallocated.
    displaySnapshot.resize (nextIndex);
    // The editor's copy row matches the snapshot in size, so readConsistent can fill it whole.
    editorDisplayCopy.assign ((size_t) nextIndex, 0.0f);
}

size_t ModulationMatrix::getConnectionCapacity() const
{
    const juce::ScopedLock apply (applyLock);
    // Reports the newest routing's reserved capacity, which grows in steps of 50.
    return newestRouting->connections.capacity();
}

void ModulationMatrix::log (const juce::String& message) const
{
    if (sharedData != nullptr && sharedData->logger != nullptr)
        sharedData->logger->log (message);
}

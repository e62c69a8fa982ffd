/*
 * Runs one context's modulators each block and answers modulated parameter values from its matrix.
 * addModulator takes ownership of a source, registers each of its outputs in the matrix and stores
 * the returned indices on the source. prepare sizes the matrix, then the modulators, then the
 * children. Each block, runLocalModulators takes the newest published routing. After prepare it
 * splits the modulators into a block list, where each runs its whole block with process, and a
 * sample list, which advances one sample at a time; process then recurses into the children. The
 * matrix's dependency callback marks this context and its children for re-sorting, and value
 * queries add the parent matrix's contribution to this context's own.
 */
#include "modulation/ModulationContext.h"

#include "feed/SharedDataObject.h"
#include "modulation/ModulatableModule.h"
#include "services/ThreadSafeLogger.h"

#include <algorithm>

ModulationContext::ModulationContext (const juce::String& contextName)
    : name (contextName)
    , matrix (std::make_unique<ModulationMatrix>())
{
    // The callback runs on the thread that applies edits, so it only raises atomic flags. The
    // audio thread re-sorts the modulators on its next block. Children are flagged too, walking
    // the child list as it stands when the callback fires.
    matrix->setDependencyCallback (
        [this]
        {
            orderDirty.store (true, std::memory_order_release);
            for (auto* child : children)
                if (child != nullptr)
                    child->orderDirty.store (true, std::memory_order_release);
        });
}

ModulationContext::~ModulationContext()
{
    // Whichever of parent and child goes first, neither keeps a pointer to the other.
    if (parent != nullptr)
    {
        // Takes this context out of the parent's list, so the parent never walks a pointer to a
        // destroyed child.
        auto& siblings = parent->children;
        siblings.erase (std::remove (siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Clears each child's parent pointer, so no child asks a destroyed parent for its share of a
    // value.
    removeAllChildren();
    // The non-owning lists are emptied before the modulators they point into are destroyed.
    blockModulators.clear();
    sampleModulators.clear();

    // Modulators go last-first, then the matrix that their outputs were registered in.
    while (!modulators.empty())
        modulators.pop_back();
    matrix.reset();
}

void ModulationContext::addChild (ModulationContext* child)
{
    if (child == nullptr)
        return;

    // A repeated add keeps a single list entry. The child's parent pointer is set either way.
    if (std::find (children.begin(), children.end(), child) == children.end())
        children.push_back (child);
    child->parent = this;
}

void ModulationContext::removeAllChildren() noexcept
{
    for (auto* child : children)
        if (child != nullptr)
            child->parent = nullptr;
    children.clear();
}

// ---------------------------------------------------------------------------------------------------------------------
// Set-up

void ModulationContext::addModulator (std::unique_ptr<ModulationSource> source)
{
    // A null source is ignored: nothing is registered and nothing is stored.
    if (source == nullptr)
        return;

    // The voice index is copied only when this is a voice context; in any other context the source
    // keeps its own value.
    source->context = this;
    if (auto* voiceContext = dynamic_cast<VoiceModulationContext*> (this))
        source->voiceIndex = voiceContext->voiceIndex;

    // A modulator whose own parameters are targets finds their indices before its outputs are registered.
    if (auto* modulatable = dynamic_cast<ModulatableModulator*> (source.get()))
    {
        // Takes the text after the last "_" of the context name. For example, "voice_3" gives "3"
        // and moduleName "voice_3", while a name without "_", such as "synth", gives
        // "voice_synth".
        const auto voiceText = name.containsChar ('_') ? name.fromLastOccurrenceOf ("_", false, false) : name;
        modulatable->modulationContext = this;
        modulatable->moduleName = "voice_" + voiceText;
        modulatable->setupModulation();
    }

    if (matrix != nullptr && source->numOutputs > 0)
    {
        // Output k's matrix index goes to slot k. The list is padded with -1, so a slot that was
        // never filled reads as unroutable in reportUnroutableOutputs. For example, an empty list
        // is resized to one entry (-1) before slot 0 is written.
        for (int k = 0; k < source->numOutputs; ++k)
        {
            // An output id that is already registered gets its existing index back, not a new one.
            const int index = matrix->registerSourceOutput (
                source.get(), k, source->getOutputId (k), source->getModulationSampleRate());
            if (source->outputMatrixIndices.size() < (size_t) k + 1)
                source->outputMatrixIndices.resize ((size_t) k + 1, -1);
            source->outputMatrixIndices[(size_t) k] = index;
        }
    }

    // source is empty after this move, so every use of it comes before this line.
    modulators.push_back (std::move (source));
    // Capacity for the per-block lists, so rebuilding them on the audio thread never allocates.
    blockModulators.reserve (modulators.size());
    sampleModulators.reserve (modulators.size());
    // Clears the scanned flag so the next prepare or unprepared block rescans for modulatable
    // modulators. The dirty flag makes the next prepared block rebuild the two lists.
    modulatorsScanned.store (false);
    orderDirty.store (true);
}

void ModulationContext::scanForModulatableModulators()
{
    // True as soon as any owned modulator is a ModulatableModulator.
    const bool found =
        std::any_of (modulators.begin(),
                     modulators.end(),
                     [] (const auto& m) { return dynamic_cast<ModulatableModulator*> (m.get()) != nullptr; });
    hasModulatableModulators.store (found);
    modulatorsScanned.store (true);
}

void ModulationContext::prepare (int blockSize, double sampleRate)
{
    // The matrix goes first; its prepare reallocates every source buffer to blockSize and zeroes
    // it.
    if (matrix != nullptr)
        matrix->prepare (blockSize, sampleRate);

    for (auto& modulator : modulators)
        modulator->prepare (blockSize, sampleRate);

    // Children are prepared after this context's own modulators, with the same block size and
    // rate.
    for (auto* child : children)
        if (child != nullptr)
            child->prepare (blockSize, sampleRate);

    if (!modulatorsScanned.load())
        scanForModulatableModulators();

    // Once set, this flag is never cleared here.
    if (hasModulatableModulators.load())
        sampleBySampleMode = true;

    // Preparation runs off the audio thread, so this is where an output that cannot reach the matrix
    // is reported, rather than on every block.
    reportUnroutableOutputs();
    // Forces the first block after preparation to build the block and sample lists.
    orderDirty.store (true);
    // From here on, runLocalModulators takes the sorted path.
    prepared = true;
}

void ModulationContext::reportUnroutableOutputs() const
{
    if (matrix == nullptr)
        return;

    for (const auto& modulator : modulators)
    {
        for (int k = 0; k < modulator->numOutputs; ++k)
        {
            // An output beyond the stored indices counts as index -1.
            const int index =
                (size_t) k < modulator->outputMatrixIndices.size() ? modulator->outputMatrixIndices[(size_t) k] : -1;
            if (index < 0)
            {
                log ("WARNING: Invalid matrix index for " + modulator->getId() + "#" + juce::String (k)
                     + " (index=" + juce::String (index) + ")");
                continue;
            }

            // There is no buffer when the source holds fewer output buffers than outputs, or when
            // this output's buffer is empty.
            const bool hasBuffer =
                (size_t) k < modulator->outputBuffers.size() && !modulator->outputBuffers[(size_t) k].empty();
            if (!hasBuffer)
                log ("WARNING: Null buffer for " + modulator->getId() + "#" + juce::String (k));
        }
    }
}

void ModulationContext::log (const juce::String& message) const
{
    // Without shared data or a logger, the message is dropped.
    if (sharedData != nullptr && sharedData->logger != nullptr)
        sharedData->logger->log (message);
}

// ---------------------------------------------------------------------------------------------------------------------
// Per block

void ModulationContext::processLocalModulatorsOnly (int numSamples, double sampleRate)
{
    runLocalModulators (numSamples, sampleRate);

    // The displays see every block's values whole, whichever way the modulators ran.
    if (matrix != nullptr)
        matrix->publishDisplaySnapshot();
}

void ModulationContext::runLocalModulators (int numSamples, double sampleRate)
{
    // The dirty flag is taken before the routing: an edit that set it has already published its batch.
    bool orderChanged = orderDirty.exchange (false, std::memory_order_acq_rel);
    // Swapping in a newer routing also counts as an order change, because its connections may feed
    // different modulators.
    if (matrix != nullptr && matrix->adoptPublishedRouting())
        orderChanged = true;

    // Prepared path: the block list runs first, then the sample list sample by sample.
    if (prepared)
    {
        if (orderChanged)
            rebuildModulatorOrder();

        runBlockModulators (numSamples);
        runSampleModulators (numSamples, sampleRate);
        return;
    }

    // The remaining paths run only before prepare.
    if (sampleBySampleMode)
    {
        processSampleBySample (numSamples, sampleRate);
        return;
    }

    if (!modulatorsScanned.load())
        scanForModulatableModulators();

    // If any modulator is modulatable, every modulator runs per sample; otherwise each runs its
    // whole block at once.
    if (hasModulatableModulators.load())
        processSampleBySample (numSamples, sampleRate);
    else
        for (auto& modulator : modulators)
            modulator->process (numSamples);
}

void ModulationContext::keepRoutingCurrent() noexcept
{
    // The order is rebuilt by the next block that runs the modulators.
    if (matrix != nullptr && matrix->adoptPublishedRouting())
        orderDirty.store (true, std::memory_order_release);
}

void ModulationContext::rebuildModulatorOrder() noexcept
{
    // clear keeps the capacity reserved in addModulator, so the push_backs below do not allocate
    // on the audio thread.
    blockModulators.clear();
    sampleModulators.clear();

    for (auto& owned : modulators)
    {
        auto* modulator = owned.get();
        bool fedByAnotherModulator = false;

        // Target owners come from the matrix, which matches the text before a target id's last "_"
        // against a source id.
        if (matrix != nullptr)
        {
            // An output of another modulator feeding one of this modulator's own parameters.
            for (const auto& c : matrix->getConnections())
            {
                if (matrix->getTargetOwner (c.targetIndex) != modulator)
                    continue;

                const auto* feeder = matrix->getSourceOutputInfo (c.sourceIndex).source;
                // A modulator that feeds its own parameter does not count.
                if (feeder != nullptr && feeder != modulator)
                {
                    fedByAnotherModulator = true;
                    break;
                }
            }
        }

        // Only a modulatable modulator that is fed by another modulator goes to the per-sample
        // list. Every other modulator runs per block, before the per-sample list, so feeders in
        // the block list have filled their whole block by then.
        const bool modulatable = dynamic_cast<ModulatableModulator*> (modulator) != nullptr;
        // Both lists hold capacity for every modulator (reserved in addModulator).
        if (fedByAnotherModulator && modulatable)
            sampleModulators.push_back (modulator);
        else
            blockModulators.push_back (modulator);
    }
}

void ModulationContext::runBlockModulators (int numSamples) noexcept
{
    // Each modulator copies its outputs into the matrix itself; outputs without an index or buffer
    // were reported at prepare and are skipped there.
    for (auto* modulator : blockModulators)
        modulator->process (numSamples);
}

void ModulationContext::writeHeldValues (ModulationSource& modulator, int sampleIndex, double sampleRate) noexcept
{
    if (matrix == nullptr)
        return;

    // Writes only as many outputs as both lists cover. For example, 3 indices and 2 current values
    // give 2 writes.
    const int outputs = std::min ((int) modulator.outputMatrixIndices.size(), (int) modulator.currentValues.size());
    for (int k = 0; k < outputs; ++k)
    {
        const int index = modulator.outputMatrixIndices[(size_t) k];
        // An output with index -1 has no matrix slot and is skipped.
        if (index >= 0)
            matrix->updateSourceBufferDecimated (
                index, &modulator.currentValues[(size_t) k], sampleIndex, 1, sampleRate);
    }
}

void ModulationContext::runSampleModulators (int numSamples, double sampleRate) noexcept
{
    if (sampleModulators.empty() || numSamples < 1)
        return;

    // Loops samples first, then modulators: every per-sample modulator advances one sample before
    // any moves to the next, and each value is written to the matrix at once for the next one to
    // read.
    for (int i = 0; i < numSamples; ++i)
    {
        for (auto* modulator : sampleModulators)
        {
            modulator->processSingleSample (sampleRate, i);
            writeHeldValues (*modulator, i, sampleRate);
        }
        updateDelayedValues();
    }
}

void ModulationContext::process (int numSamples, double sampleRate)
{
    processLocalModulatorsOnly (numSamples, sampleRate);

    for (auto* child : children)
    {
        if (child == nullptr)
            continue;
        // Children run after this context's modulators have filled its matrix for the block.
        child->receiveParentModulation (*matrix);
        child->process (numSamples, sampleRate);
    }
}

void ModulationContext::processSampleBySample (int numSamples, double sampleRate)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Every modulator runs at this sample before updateDelayedValues.
        processSingleSample (i, sampleRate);
        updateDelayedValues();
    }
}

void ModulationContext::processSingleSample (int sampleIndex, double sampleRate)
{
    for (auto& modulator : modulators)
    {
        modulator->processSingleSample (sampleRate, sampleIndex);
        writeHeldValues (*modulator, sampleIndex, sampleRate);
    }
}

// The base versions do nothing; subclasses may override them.
void ModulationContext::receiveParentModulation (const ModulationMatrix&) {}

void ModulationContext::updateDelayedValues() {}

// ---------------------------------------------------------------------------------------------------------------------
// Value queries (audio thread)

float ModulationContext::getModulationValue (int targetIndex, int sampleIndex) const
{
    // Adds the parent's own matrix value. getModulationValueForChild does not recurse, so only one
    // level up is added. For example, 0.2 here and 0.1 in the parent give 0.3.
    float value = matrix != nullptr ? matrix->getModulationValue (targetIndex, sampleIndex) : 0.0f;
    if (parent != nullptr)
        value += parent->getModulationValueForChild (targetIndex, sampleIndex);
    return value;
}

float ModulationContext::getModulationValueForChild (int targetIndex, int sampleIndex) const
{
    // Reads only this context's matrix, never its parent's.
    return matrix != nullptr ? matrix->getModulationValue (targetIndex, sampleIndex) : 0.0f;
}

float ModulationContext::getModulatedParameterValue (int targetIndex, float baseValue, int sampleIndex) const
{
    // Unlike getModulationValue, this does not include the parent's contribution.
    return matrix != nullptr ? matrix->getModulatedParameterValue (targetIndex, baseValue, sampleIndex) : baseValue;
}

float ModulationContext::connectedDelayedValue (int targetIndex, float baseValue) const noexcept
{
    // matrix is not checked here; the only shown caller, getDelayedModulatedParameterValue, checks
    // it first.
    const auto* target = matrix->getTarget (targetIndex);
    if (target == nullptr)
        return baseValue;

    // Every connection's offset counts here; the target's own offset does not.
    const auto& connections = matrix->getConnections();
    float sum = 0.0f;
    // Positions into the connection list, grouped per target when the routing was published.
    for (const int position : matrix->getTargetConnections (targetIndex))
    {
        const auto& c = connections[(size_t) position];
        float v = 0.0f;
        // A muted source or one with no index contributes 0, but its connection's offset is still
        // added.
        if (c.sourceIndex >= 0 && !matrix->isSourceMuted (c.sourceIndex))
            v = matrix->getCurrentValue (c.sourceIndex);
        // For example, amount 0.5, source value 0.4 and offset 0.1 add 0.3 to the sum.
        sum = modulation_detail::multiplyAdd (c.amount, v, c.offset + sum);
    }

    return target->applyModulationSum (baseValue, sum);
}

float ModulationContext::getDelayedModulationValue (int targetIndex) const
{
    if (matrix == nullptr)
        return 0.0f;

    // Read from the routing this thread already holds: the same connections the editor's snapshot shows,
    // without waiting for the editor's lock or copying. Mute bits are not consulted.
    float sum = 0.0f;
    // Scans every connection. Each matching connection adds its own offset plus amount times the
    // source's latest value.
    for (const auto& c : matrix->getConnections())
        if (c.targetIndex == targetIndex)
            sum += c.offset + c.amount * matrix->getCurrentValue (c.sourceIndex);

    // Unlike the sample path, this walks the parent chain up to the root.
    if (parent != nullptr)
        sum += parent->getDelayedModulationValue (targetIndex);

    return sum;
}

float ModulationContext::getDelayedConnectionValue (int sourceIndex, int targetIndex) const
{
    if (matrix == nullptr)
        return 0.0f;

    // Returns the first matching connection; the offset is counted only for that one.
    for (const auto& c : matrix->getConnections())
        if (c.sourceIndex == sourceIndex && c.targetIndex == targetIndex)
            return c.offset + c.amount * matrix->getCurrentValue (sourceIndex);

    return 0.0f;
}

// ---------------------------------------------------------------------------------------------------------------------

void SynthModulationContext::prepare (int blockSize, double sampleRate)
{
    ModulationContext::prepare (blockSize, sampleRate);
}

VoiceModulationContext::VoiceModulationContext (const juce::String& contextName, int voice)
    : ModulationContext (contextName)
    , voiceIndex (voice)
{
}

float VoiceModulationContext::getModulationValue (int targetIndex, int sampleIndex) const
{
    // Forwards to the base implementation unchanged.
    return ModulationContext::getModulationValue (targetIndex, sampleIndex);
}

float VoiceModulationContext::getModulatedParameterValue (int targetIndex, float baseValue, int sampleIndex) const
{
    return ModulationContext::getModulatedParameterValue (targetIndex, baseValue, sampleIndex);
}

#pragma once

#include "modulation/ModulationMatrix.h"
#include "modulation/ModulationSource.h"

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <vector>

struct SharedDataObject;

// Owns modulators and the matrix that routes their outputs, runs the modulators once per block and
// answers the modulated value of a parameter for any sample of that block. The global context "synth"
// is the parent of the eight voice contexts "voice_0" .. "voice_7"; every modulator lives in a voice
// context.
//
// Threads: construction, addModulator and set-up on the message thread; prepare where the host
// prepares; processLocalModulatorsOnly and every value query on the thread rendering the context.
class ModulationContext
{
public:
    explicit ModulationContext (const juce::String& name);
    virtual ~ModulationContext();

    ModulationContext (const ModulationContext&) = delete;
    ModulationContext& operator= (const ModulationContext&) = delete;

    // Prepare with the largest block that will ever be rendered (the oversampled one when oversampling).
    virtual void prepare (int blockSize, double sampleRate);
    virtual void process (int numSamples, double sampleRate);
    virtual void processSampleBySample (int numSamples, double sampleRate);
    virtual void receiveParentModulation (const ModulationMatrix& parentMatrix);
    virtual float getModulationValue (int targetIndex, int sampleIndex) const;
    virtual float getModulatedParameterValue (int targetIndex, float baseValue, int sampleIndex) const;
    // True when getModulatedParameterValue is exactly the matrix target's own evaluation, so a module
    // may evaluate the target directly for a whole block (see ModulatedParameterReader).
    virtual bool evaluatesTargetsDirectly() const noexcept { return false; }
    // The value from the sources' latest outputs. A parameter nothing is connected to (the usual
    // case, read by every modulator at every update) costs one look at the routing.
    float getDelayedModulatedParameterValue (int targetIndex, float baseValue) const noexcept
    {
        if (matrix == nullptr || !matrix->hasTargetConnections (targetIndex))
            return baseValue;
        return connectedDelayedValue (targetIndex, baseValue);
    }
    virtual float getDelayedModulationValue (int targetIndex) const;
    virtual float getDelayedConnectionValue (int sourceIndex, int targetIndex) const;
    virtual float getModulationValueForChild (int targetIndex, int sampleIndex) const;
    virtual void processSingleSample (int sampleIndex, double sampleRate);
    virtual void updateDelayedValues();

    // Takes ownership and registers the modulator's outputs in the matrix.
    void addModulator (std::unique_ptr<ModulationSource> source);

    // The per-block run: takes the newest connections, runs the modulators and fills the matrix's
    // source buffers for samples 0 .. numSamples - 1 (at most the prepared block size), then publishes
    // the matrix's display snapshot of the block.
    void processLocalModulatorsOnly (int numSamples, double sampleRate);

    // For a block in which the owner renders nothing: takes the newest connections (so the routing
    // the editor let go is freed) without running any modulator.
    void keepRoutingCurrent() noexcept;

    ModulationMatrix* getMatrix() const noexcept { return matrix.get(); }
    const std::vector<std::unique_ptr<ModulationSource>>& getModulators() const noexcept { return modulators; }
    const juce::String& getName() const noexcept { return name; }

    void setSharedData (SharedDataObject* data) noexcept { sharedData = data; }
    SharedDataObject* getSharedData() const noexcept { return sharedData; }

    ModulationContext* getParent() const noexcept { return parent; }
    void setParent (ModulationContext* newParent) noexcept { parent = newParent; }
    const std::vector<ModulationContext*>& getChildren() const noexcept { return children; }
    // Appends the child unless it is already listed, and makes this context its parent.
    void addChild (ModulationContext* child);
    // Empties the child list and clears every former child's parent.
    void removeAllChildren() noexcept;

    bool isPrepared() const noexcept { return prepared; }
    const std::vector<ModulationSource*>& getBlockModulators() const noexcept { return blockModulators; }
    const std::vector<ModulationSource*>& getSampleModulators() const noexcept { return sampleModulators; }

protected:
    // Logs an output that cannot reach the matrix (no index or no buffer). Called off the audio thread.
    void reportUnroutableOutputs() const;
    void log (const juce::String& message) const;

private:
    float connectedDelayedValue (int targetIndex, float baseValue) const noexcept;
    void runLocalModulators (int numSamples, double sampleRate);
    void scanForModulatableModulators();
    void rebuildModulatorOrder() noexcept;
    void runBlockModulators (int numSamples) noexcept;
    void runSampleModulators (int numSamples, double sampleRate) noexcept;
    void writeHeldValues (ModulationSource& modulator, int sampleIndex, double sampleRate) noexcept;

    SharedDataObject* sharedData = nullptr;
    juce::String name;
    std::unique_ptr<ModulationMatrix> matrix;
    std::vector<std::unique_ptr<ModulationSource>> modulators;
    std::vector<ModulationContext*> children;
    ModulationContext* parent = nullptr;
    bool sampleBySampleMode = false;
    bool prepared = false;
    std::atomic<bool> modulatorsScanned { false };
    std::atomic<bool> hasModulatableModulators { false };
    std::vector<ModulationSource*> blockModulators;
    std::vector<ModulationSource*> sampleModulators;
    // Set by the matrix's dependency callback on the thread that applies edits.
    std::atomic<bool> orderDirty { true };
};

// The global context "synth": holds no modulators and no targets, only forwards preparation.
class SynthModulationContext : public ModulationContext
{
public:
    using ModulationContext::ModulationContext;

    void prepare (int blockSize, double sampleRate) override;
};

// One voice's context, named "voice_" + voice number.
class VoiceModulationContext : public ModulationContext
{
public:
    explicit VoiceModulationContext (const juce::String& name, int voiceIndex = 0);

    float getModulationValue (int targetIndex, int sampleIndex) const override;
    // Final: the modules of a voice evaluate its targets directly, which must give the same values.
    float getModulatedParameterValue (int targetIndex, float baseValue, int sampleIndex) const final;
    bool evaluatesTargetsDirectly() const noexcept final { return true; }

    int voiceIndex = 0;
};

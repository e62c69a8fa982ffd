#pragma once

#include <JuceHeader.h>

#include <vector>

class ModulationContext;
struct SharedDataObject;

// Marker interface of everything that provides modulation.
class IModulationProvider
{
public:
    virtual ~IModulationProvider() = default;
};

// Base of every modulator. A derived class computes one new value per output (processOneSample);
// the base runs that at the modulation rate, holds each value until the next update (sample and
// hold), delivers each output's block of samples and paces the display writes to 120 per second.
//
// At full rate every output is written into its block-length buffer, which is then copied into the
// context's matrix. Under rate limiting the block is a handful of held runs: an output registered in
// the matrix hands the matrix those runs (which writes samples out only where something reads them),
// and only an output without a matrix index fills its own buffer. A block with more updates than
// ModulationMatrix::maxHeldRuns falls back to filling every buffer and copying it.
//
// The output buffers hold as many samples as the last prepare asked for (512 before any prepare);
// a longer block is still timed correctly, but samples past the buffer are not written.
class ModulationSource : public IModulationProvider
{
public:
    ModulationSource (const juce::String& id, int numOutputs, int unused = 0);
    ~ModulationSource() override;

    virtual const float* getOutputBuffer() const;
    virtual int getOutputIndex() const;
    virtual int getBufferSize() const;
    virtual juce::String getId() const;
    virtual double getModulationSampleRate() const;
    virtual void prepare (int blockSize, double newSampleRate);
    virtual void process (int numSamples);
    virtual void processSingleSample (double callerSampleRate, int sampleIndex);
    virtual bool prefersSingleSampleMode() const;
    // Derived classes write one new value per output into outputs[0 .. numOutputs - 1].
    virtual void processOneSample (float* outputs, int sampleIndex) = 0;
    // Computes one step into scratchValues and returns output 0's value.
    virtual float processOneSample (int sampleIndex);
    virtual bool requiresImmediateResponse() const;
    // Derived classes push values[0 .. numOutputs - 1] to the editor's displays.
    virtual void writeVisualizationData (const float* values);
    virtual bool shouldUpdateModulationThisSample (double callerSampleRate);
    virtual void processFullRate (int numSamples);
    virtual void processRateLimited (int numSamples);

    // "<id>#<output>", for example "MLFO1@3#1".
    juce::String getOutputId (int output) const;
    int getNumOutputs() const noexcept { return numOutputs; }
    int getVoiceIndex() const noexcept { return voiceIndex; }
    ModulationContext* getContext() const noexcept { return context; }

    // The `MODULATION_SAMPLE_RATE` setting as prepare reads it.
    static double modulationSampleRateSetting();

    // Shared with the context and the processor, which set context, voiceIndex, outputMatrixIndices,
    // sharedData and visualizationEnabled during registration.
    double modulationRate = 512.0;
    std::vector<float> heldValues;
    std::vector<float> currentValues;
    double sampleRate = 44100.0;
    double rateCounter = 0.0;
    juce::String id;
    int numOutputs = 0;
    int voiceIndex = -1;
    std::vector<std::vector<float>> outputBuffers;
    std::vector<int> outputMatrixIndices;
    ModulationContext* context = nullptr;
    SharedDataObject* sharedData = nullptr;
    bool visualizationEnabled = false;
    double visualizationCounter = 0.0;
    double visualizationRate = 120.0;
    double visualizationInterval = 367.5;
    std::vector<float> scratchValues;

private:
    void advanceVisualization (const float* values);
    void storeSample (int sampleIndex, const float* values);
    void storeHeldRun (int start, int end);
    void storeRun (int start, int end, const float* values);
    void recordHeldRun (int start, int end);
    void spillRecordedRuns();
    void deliverHeldRuns (int numSamples);
    bool canJumpBetweenEvents (double ratio) const noexcept;
    static int stepsUntilPeriod (double counter, double period) noexcept;
    void copyOutputsToMatrix (int numSamples);

    // The held runs of the block being processed: run r starts at runStarts[r] (the first at 0) and
    // holds runValues[r * numOutputs + k] on output k. Sized at construction.
    std::vector<int> runStarts;
    std::vector<float> runValues;
    int numRuns = 0;
    // Set when the block had too many runs: the buffers were filled sample by sample instead.
    bool runsSpilled = false;

    // Per output: the lone value last handed to the matrix for a whole block of `count` samples. A
    // source at rest hands the same again block after block, which changes nothing there, so it is
    // skipped while the matrix still holds that value. Any other way of writing the outputs forgets it.
    struct RestingOutput
    {
        float value = 0.0f;
        int count = 0;
        bool valid = false;
    };
    std::vector<RestingOutput> restingOutputs;
    void forgetRestingOutputs() noexcept;
};

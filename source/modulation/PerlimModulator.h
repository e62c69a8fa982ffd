#pragma once

#include "modulation/ITriggerable.h"
#include "modulation/ModulatableModule.h"
#include "modulation/ModulationSource.h"
#include "modulation/ParameterMailbox.h"
#include "services/platform/CoherentNoise.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

// The noise-field source of a voice ("PIM2@<voice>"): a coherent-noise terrain drifts at a set speed
// and direction, and four probes on a 128 x 128 view of it read its height. Each reading is equalised
// to spread over -1..1, shaped by the contrast exponent and scaled by its probe's gain; unipolar probes
// are moved into 0..1 first. The editor's terrain pad draws the same terrain from the snapshot this
// modulator publishes, so the probes sit on the values they output.
//
// Threads: everything runs on the audio thread except parameterChanged (any thread), which only posts
// the new value (a reseed draws its seed on the calling thread); the audio thread applies the changes
// at its next step.
class PerlimModulator : public ModulationSource,
                        public ITriggerable,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public ModulatableModulator
{
public:
    static constexpr int numProbes = 4;
    static constexpr int firstDisplayArray = 4;
    static constexpr int gridSize = 128;
    static constexpr int32_t initialSeed = 5462;

    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    // How far the terrain has drifted, in grid units. Held in double and wrapped (see
    // noisefield::wrapDrift): a float drift stops moving once its step falls under its precision,
    // which a long-running session reaches within hours.
    struct Offset
    {
        double x = 0.0;
        double y = 0.0;
    };

    explicit PerlimModulator (const juce::String& id);
    ~PerlimModulator() override;

    void prepare (int blockSize, double newSampleRate) override;
    void process (int numSamples) override;
    void processOneSample (float* outputs, int sampleIndex) override;
    using ModulationSource::processOneSample;
    void writeVisualizationData (const float* values) override;

    void setupModulation() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void trigger (float) override {}
    void release (float) override {}

    // Applies the parameter changes posted since the last step (audio thread).
    void applyPendingChanges();

    // Raw noise (-1..1) to the equalised value of the table for that octave count, interpolated
    // between the two nearest entries.
    static float equalise (float rawNoise, int octaves) noexcept;
    // |e|^(1 / contrast) with the sign of e; a contrast of exactly 1 leaves e alone.
    static float applyContrast (float equalised, float contrast) noexcept;
    // The integer grid point a probe reads for a drift offset; y is turned over (position 1 is row 0).
    static std::array<int, 2> gridPoint (Point probe, Offset driftOffset) noexcept;
    // The drift after one step of `step` grid units in a direction (knob values, negated).
    static Offset advanced (Offset drift, Point direction, double step) noexcept;
    // The noise frequency of the grid for a terrain scale.
    static float gridFrequency (float terrainScale) noexcept { return terrainScale * 0.01f; }

    // The generator of an octave count (1..3), or null.
    const platform::NoiseGenerator* getGenerator (int octaveCount) const noexcept;

    float getSpeed() const noexcept { return speed; }
    float getScale() const noexcept { return scale; }
    float getContrast() const noexcept { return contrast; }
    int32_t getOctaves() const noexcept { return octaves; }
    Point getDirection() const noexcept { return direction; }
    float getAmplitude (int probe) const noexcept { return amplitudes[(size_t) probe]; }
    Point getProbePosition (int probe) const noexcept { return probePositions[(size_t) probe]; }
    bool isProbeBipolar (int probe) const noexcept { return probeBipolar[(size_t) probe]; }
    float getCurrentSpeed() const noexcept { return currentSpeed; }
    float getCurrentScale() const noexcept { return currentScale; }
    float getCurrentContrast() const noexcept { return currentContrast; }
    Point getCurrentDirection() const noexcept { return currentDirection; }
    int32_t getCurrentOctaves() const noexcept { return currentOctaves; }
    Offset getDrift() const noexcept { return drift; }
    int32_t getSeed() const noexcept { return seed; }

private:
    enum Setting : size_t
    {
        Pos1X,
        Pos1Y,
        Pos2X,
        Pos2Y,
        Pos3X,
        Pos3Y,
        Pos4X,
        Pos4Y,
        Amp1,
        Amp2,
        Amp3,
        Amp4,
        Bipolar1,
        Bipolar2,
        Bipolar3,
        Bipolar4,
        SpeedSetting,
        DirXSetting,
        DirYSetting,
        ScaleSetting,
        ContrastSetting,
        OctavesSetting,
        ReseedSetting,
        numSettings
    };

    static int settingFor (const juce::String& parameterID);
    void applySetting (size_t setting, float value);
    void readModulatedSettings();
    void advanceDrift() noexcept;
    float readProbe (int probe, const platform::NoiseGenerator& generator);
    float rawNoiseAt (int probe, const platform::NoiseGenerator& generator, std::array<int, 2> point);

    float speed = 1.0f;
    float scale = 1.0f;
    float contrast = 1.0f;
    int32_t octaves = 2;
    Point direction { -0.5f, 0.5f };
    std::array<float, numProbes> amplitudes { 1.0f, 1.0f, 1.0f, 1.0f };
    std::array<Point, numProbes> probePositions {
        { { 0.25f, 0.25f }, { 0.75f, 0.25f }, { 0.25f, 0.75f }, { 0.75f, 0.75f } }
    };
    std::array<bool, numProbes> probeBipolar { true, true, true, true };
    float currentSpeed = 1.0f;
    float currentScale = 1.0f;
    float currentContrast = 1.0f;
    Point currentDirection { -0.5f, 0.5f };
    int32_t currentOctaves = 2;
    // Indexed by octave count; slot 0 stays empty. Built once here so a step never allocates.
    std::array<std::shared_ptr<const platform::NoiseGenerator>, 4> generators;
    Offset drift;
    int32_t seed = initialSeed;

    // The last raw reading of each probe and what it was read with. The drift moves a probe to another
    // grid point only every few steps, and the noise is a pure function of these, so an unchanged key
    // gives back the same reading without evaluating the generator again.
    struct ProbeReading
    {
        const platform::NoiseGenerator* generator = nullptr;
        int x = 0;
        int y = 0;
        float frequency = 0.0f;
        int32_t seed = 0;
        float raw = 0.0f;
        // The last shaped value (equalised, then contrast) and what it was shaped from.
        float shapedFrom = std::numeric_limits<float>::quiet_NaN();
        int shapedOctaves = 0;
        float shapedContrast = 0.0f;
        float shaped = 0.0f;
    };
    std::array<ProbeReading, numProbes> lastReadings {};

    // Within one block every step reads the gains at the block's first sample, so a gain is worked
    // out once per block and base value. Valid only while process runs (the per-sample path asks
    // each time).
    struct HeldAmplitude
    {
        float base = 0.0f;
        float modulated = 0.0f;
        bool valid = false;
    };
    std::array<HeldAmplitude, numProbes> heldAmplitudes {};
    bool amplitudesHeld = false;
    float amplitudeAtBlockStart (int probe) noexcept;

    int octavesIndex = -1;
    int speedIndex = -1;
    int scaleIndex = -1;
    int contrastIndex = -1;
    int dirXIndex = -1;
    int dirYIndex = -1;
    std::array<int, numProbes> amplitudeIndices { -1, -1, -1, -1 };

    ParameterMailbox<numSettings> pendingChanges;
    // A reseed's seed is drawn by the thread that asks for it and travels beside its mailbox slot.
    std::atomic<int32_t> pendingSeed { initialSeed };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerlimModulator)
};

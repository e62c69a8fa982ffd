#pragma once

#include "feed/CircularBuffer.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ModulationSystem;
class ModulationUIManager;
class ThreadSafeLogger;

// The noise-field modulator's current state for the terrain view of one voice. Every field is its
// own atomic: a reader may mix fields of two updates, which the view tolerates.
struct NoiseFieldView
{
    // In grid units, as the modulator holds them (double: a float loses the drift's small steps).
    std::atomic<double> driftX { 0.0 };
    std::atomic<double> driftY { 0.0 };
    std::atomic<std::uint32_t> seed { 0 };
    std::atomic<float> scale { 1.0f };
    std::atomic<float> contrast { 1.0f };
    std::atomic<int> octaves { 2 };
};

// Where the display history of one modulator's outputs lives in SharedDataObject::modulatorDisplays.
struct ModulatorDisplaySlot
{
    const char* baseId;
    int numOutputs;
    int firstArray;
};

// Where the audio side of a processor leaves data for the editor, and where the editor finds the
// processor-wide services it needs for modulation editing. Owned by value by the processor; the
// audio thread writes the displays without locks and the editor reads them without blocking it.
// The editor reaches it through its EditorContext. The per-block snapshot of modulated target values
// is kept by each voice's ModulationMatrix (getEditorModulatedParameterValue, getDisplayedModulatedValue).
struct SharedDataObject
{
    static constexpr int numVoices = 8;
    static constexpr int numDisplayArrays = 19;
    static constexpr int displayBufferSize = 256;

    // The order of the display arrays: MLFO1 0-1, MLFO2 2-3, PIM2 4-7, MPE 8-14, DSLOPE1 15-18.
    static constexpr std::array<ModulatorDisplaySlot, 5> displaySlots {
        { { "MLFO1", 2, 0 }, { "MLFO2", 2, 2 }, { "PIM2", 4, 4 }, { "MPE", 7, 8 }, { "DSLOPE1", 4, 15 } }
    };

    SharedDataObject();
    ~SharedDataObject();

    SharedDataObject (const SharedDataObject&) = delete;
    SharedDataObject& operator= (const SharedDataObject&) = delete;

    // Index of the display array of output `output` of the modulator with base id `baseId`
    // (for example "MPE", 3 gives 11); -1 when the source or output is not one of the nineteen.
    static int getDisplayArrayIndex (const juce::String& baseId, int output);

    // The display buffer of one output of one voice's modulator, or null for an unknown source,
    // output or voice. `modulatorId` may be a base id ("MLFO1") or a modulator id ("MLFO1@3"),
    // in which case only the part before "@" is used.
    CircularBuffer<float>* getModulatorDisplay (const juce::String& modulatorId, int output, int voice);

    // The voice-0 buffers of one source's outputs, in output order (what the editor's source list shows);
    // empty for an unknown source.
    std::vector<CircularBuffer<float>*> getVoice0DisplayBuffers (const juce::String& baseId);

    std::atomic<int> focusedVoice { 0 };
    std::array<std::atomic<bool>, numVoices> voiceActive {};
    // Followed by the chaos graph and the Lissajous views at once: each view reads it through a
    // ReadCursor of its own (readNew), never through the ring's single read index.
    CircularBuffer<OscillatorFrame> oscillatorFrames;
    std::atomic<float> chaosLevel { 0.0f };
    std::unique_ptr<ModulationUIManager> uiManager;
    ModulationSystem* modulationSystem = nullptr;
    ThreadSafeLogger* logger = nullptr;
    juce::UndoManager* undoManager = nullptr;
    std::atomic<bool> modulationSectionExpanded { false };
    std::array<NoiseFieldView, numVoices> noiseFieldViews;
    std::array<std::array<CircularBuffer<float>, numVoices>, numDisplayArrays> modulatorDisplays;
};

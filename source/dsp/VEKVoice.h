#pragma once

#include "dsp/FilterBase.h"
#include "dsp/LinearRamp.h"
#include "dsp/NoiseOsc.h"
#include "dsp/OscBase.h"
#include "dsp/PolyvoksFilter.h"
#include "dsp/RelaxedAtomic.h"
#include "dsp/VCA.h"
#include "dsp/VEKsc.h"
#include "dsp/VPSOsc.h"
#include "dsp/VoiceGain.h"
#include "dsp/WestCoastFilter.h"
#include "dsp/XpanderFilter.h"
#include "dsp/ladder.h"
#include "modulation/ModulatableModule.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class DualSlopeModulator;
class LFOModulator;
class MPEModulator;
class ModulationSource;
class PerlimModulator;
struct SharedDataObject;

// The settings the voices and the synthesiser read while playing, taken from the shared services
// object when it exists and the defaults of a fresh settings file otherwise. Never creates the
// shared services object, so it is safe on the audio thread.
struct PlaySettings
{
    bool mpeMode = false;
    int classicPitchBendRange = 2;
    int mpePitchBendRange = 48;
    bool aggressiveOscillatorsBypass = false;

    static PlaySettings read() noexcept;
};

// One of the synthesiser's eight voices. It owns one instance of every synthesis module and plays
// through one current oscillator and one current filter:
//
//     oscillator -> filter -> amplifier gains -> drive and balance -> added into the synthesiser's block
//
// It turns note events into pitch (glide, octave switch, pitch bend), starts and releases the
// amplifier envelope and the triggerable modulators of its modulation context, and reports its
// activity and the oscillator display focus to the editor.
//
// Threads: note callbacks, rendering and setCurrentSampleRate run on the audio thread only (the
// synthesiser queues what other threads ask of a voice); prepare runs where the host prepares, while
// no block renders. parameterChanged may arrive on any thread: it only stores values, and type
// switches are applied by the audio thread at the next note start or render, so a module is never
// swapped out under a render in progress. The state the read accessors show is kept in relaxed
// atomics, so the editor may read it at any moment.
class alignas (32) VEKVoice : public juce::MPESynthesiserVoice,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public ModulatableModule
{
public:
    VEKVoice (int voiceIndex, juce::AudioProcessorValueTreeState& parameters);
    ~VEKVoice() override;

    // ---- Driven by the synthesiser ----
    bool isActive() const override;
    void noteStarted() override;
    void noteStopped (bool allowTailOff) override;
    void notePressureChanged() override;
    void notePitchbendChanged() override;
    void noteTimbreChanged() override;
    void noteKeyStateChanged() override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    void renderNextBlock (juce::AudioBuffer<double>&, int, int) override {}

    // A chunk of at most the prepared size in three stages, which the synthesiser may interleave
    // across voices: startChunk runs the modulators and the oscillator (false: nothing more to do),
    // the filter stage filters, finishChunk applies the amplifier and adds into the output.
    // renderNextBlock is the three in a row (after applyPendingChanges).
    bool startChunk (int numSamples);
    void filterChunk();
    static void filterChunks (VEKVoice* const* group, int count);
    void finishChunk (juce::AudioBuffer<float>& output, int startSample);
    void applyPendingChanges();
    int getWorkCapacity() const noexcept { return workCapacity; }
    void setCurrentSampleRate (double newRate) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setupModulation() override;

    // The synthesiser copies the note it assigns, releases or changes into the voice.
    void setCurrentNote (const juce::MPENote& note) noexcept { currentlyPlayingNote = note; }
    bool holdsValidNote() const noexcept { return currentlyPlayingNote.isValid(); }
    bool isKeyDown() const noexcept { return currentlyPlayingNote.keyState != juce::MPENote::off; }

    // A channel-wide pitch bend in semitones: remembered for the next note and, while a note is
    // held, applied to its pitch, its filter and the MPE modulator's bend input at once.
    void setChannelPitchBend (float semitones);

    // ---- Set-up (message thread, or the preparing thread) ----
    // Sizes the work buffer for the largest block that will ever be rendered and prepares every module.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Switch the current module at once. The processor calls them while building the voice; the
    // type parameters reach them through the audio thread.
    void setOscType (int type);
    void setFilterType (int type);

    // The voice's module subscriptions on the parameter tree, in the order the processor makes them:
    // VPS oscillator, Lissajous modulator, quaternion oscillator (with this voice's four state
    // identifiers), noise oscillator, the four filters, amplifier, the voice, drive and balance.
    // Removed again when the voice is destroyed.
    void addParameterListeners();

    // The modules the modulation registration attaches, in its order: the voice itself, ladder,
    // Xpander, west coast, amplifier, drive and balance, quaternion oscillator, VPS oscillator, its
    // Lissajous modulator, noise oscillator. The Polyvoks filter stays unattached.
    std::vector<ModulatableModule*> getModulatableModules();

    // Keeps a non-owning pointer to one of the five modulators the voice's context owns, by base id
    // ("MPE", "MLFO1", "MLFO2", "PIM2", "DSLOPE1"); other ids are ignored.
    void attachModulator (const juce::String& baseId, ModulationSource& modulator);

    void setSharedData (SharedDataObject* data) noexcept { sharedData = data; }
    SharedDataObject* getSharedData() const noexcept { return sharedData; }

    // ---- Quaternion state, saved with presets ----
    // The preset bar's save: remembers the oscillator's quaternion of the moment save was pressed.
    void captureQuaternionSnapshot();
    // A cancelled save: forgets the remembered quaternion, so the next save takes the current one.
    void releaseQuaternionSnapshot() noexcept { snapshotPending = false; }
    // Writes the remembered (or else the current) quaternion into this voice's four hidden parameters.
    void SaveQuaternionState();

    // ---- Read access (editor, processor, tests; any thread) ----
    int getVoiceIndex() const noexcept { return voiceIndex; }
    OscBase* getCurrentOsc() const noexcept { return currentOsc; }
    FilterBase* getCurrentFilter() const noexcept { return currentFilter; }
    int getFilterType() const noexcept { return filterType; }
    bool isFilterBypassed() const noexcept { return filterBypassed; }
    bool isSilent() const noexcept { return silent; }
    bool isPrepared() const noexcept { return prepared; }
    float getCurrentFrequency() const noexcept { return currentFrequency; }
    float getGlideTime() const noexcept { return glideTime; }
    float getNoteBend() const noexcept { return noteBend; }
    float getOctave() const noexcept { return octave; }
    bool isGliding() const noexcept { return gliding; }
    const std::array<float, 4>& getQuaternionSnapshot() const noexcept { return quaternionSnapshot; }
    bool isSnapshotPending() const noexcept { return snapshotPending; }

    // The octave in use for an octave base and a modulation sum: rounded half to even, clamped to ±2.
    static float octaveFor (int base, float modulation) noexcept;
    // The fractional MIDI note number the voice plays for a frequency, octave shift and bend.
    static float midiNoteFor (float frequency, float octave, float bend) noexcept;

    // The voice's modules; the processor wires displays and listeners through them.
    VEKsc quaternionOsc;
    VPSOsc vpsOsc;
    NoiseOsc noiseOsc;
    Ladder ladder;
    XpanderFilter xpander;
    WestCoastFilter westCoast;
    PolyvoksFilter polyvoks;
    VEKVCA vca;
    VoiceGain gain;

    // Written by the synthesiser on the audio thread.
    std::atomic<bool> enabled;
    RelaxedAtomic<std::uint32_t> releaseOrder { 0 };
    RelaxedAtomic<float> channelPressure { 0.0f };
    RelaxedAtomic<float> modWheel { 0.0f };
    RelaxedAtomic<float> channelPitchBend { 0.0f };

    // Set by the modulation registration; owned by the voice's context (modulationContext).
    LFOModulator* lfo1 = nullptr;
    LFOModulator* lfo2 = nullptr;
    PerlimModulator* noiseField = nullptr;
    MPEModulator* mpeModulator = nullptr;
    DualSlopeModulator* dualSlope = nullptr;

private:
    // Parameter changes waiting for the audio thread.
    struct PendingChanges
    {
        static constexpr int none = -1;
        std::atomic<int> oscType { none };
        std::atomic<int> filterType { none };
        std::atomic<bool> ladderSwitchMoved { false };
        std::atomic<float> ladderSwitch { 1.0f };
    };

    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int numSamples);
    void advanceGlide (int numSamples);
    void applyAmplifierAndDrive (int numSamples);
    void addInto (juce::AudioBuffer<float>& output, int startSample, int numSamples) const;
    void retune (float frequency);
    float computeOctave (int sample) const;
    float modulationSum (int targetIndex, int sample) const;
    void setFocusedVoice() const noexcept;
    void startTriggerables (float velocity);
    void releaseTriggerables (float velocity);
    void setPitchBendInput (float semitones) const;
    bool readLadderSwitchIsOff (bool& isOff) const;
    void prepareGlideRamp (double rate);
    juce::dsp::ProcessSpec currentSpec (double rate) const;

    template <typename Visitor>
    void forEachParameterSubscription (Visitor&& visit);

    const int voiceIndex;
    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<float>* const ladderSwitchValue;
    SharedDataObject* sharedData = nullptr;
    bool listening = false;

    RelaxedAtomic<OscBase*> currentOsc { nullptr };
    RelaxedAtomic<FilterBase*> currentFilter { nullptr };
    RelaxedAtomic<int> filterType { FilterTypeLadder };
    RelaxedAtomic<bool> filterBypassed { false };
    RelaxedAtomic<bool> silent { false };
    RelaxedAtomic<bool> prepared { false };
    PendingChanges pending;

    juce::dsp::AudioBlock<float> workBlock() noexcept;

    juce::AudioBuffer<float> work;
    int workCapacity = 0;
    int chunkSamples = 0;
    bool chunkSilent = true;

    std::array<float, 4> quaternionSnapshot {};
    bool snapshotPending = false;

    RelaxedAtomic<float> currentFrequency { 440.0f };
    std::atomic<float> glideTimeBase { 0.0f };
    RelaxedAtomic<float> glideTime { 0.0f };
    RelaxedAtomic<float> noteBend { 0.0f };
    LinearRamp glideRamp { 440.0f };
    RelaxedAtomic<bool> gliding { false };
    bool firstNote = true;
    int glideTarget = -1;
    int octaveTarget = -1;
    std::atomic<int> octaveBase { 0 };
    RelaxedAtomic<float> octave { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKVoice)
};

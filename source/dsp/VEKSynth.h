#pragma once

#include "dsp/OutStage.h"
#include "dsp/VEKVoice.h"

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Turns the host's MIDI or MPE input into notes on the voices and renders them into the block the
// processor hands over; the output stage then shapes the sum. Built on JUCE's MPE synthesiser base
// for the note tracking, with its own voice list, allocation and stealing.
//
// Two modes:
//  - legacy (plain MIDI): channel pitch bend, channel pressure, the mod wheel, controller 74 and
//    polyphonic aftertouch act on every voice, whatever channel they arrive on;
//  - true MPE: a lower zone with 15 member channels carries per-note bend, pressure and timbre;
//    bend and pressure on the master channel and the mod wheel act on every voice.
//
// Locks, always taken in this order: noteStateLock (the whole MIDI pass of a block, mode switches,
// turning all voices off), then voicesLock (the voice list and every voice's note state; recursive)
// or the MPE instrument's own lock. The audio thread takes both for each block; the editor's mode
// switch takes them briefly. Parameter callbacks take voicesLock only.
class VEKSynth : public juce::MPESynthesiserBase, public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum StealingMode : int
    {
        stealOldest = 0,
        stealLowest = 1,
        stealHighest = 2,
        stealOldestNotHighLow = 3,
        stealNone = 4
    };

    // One row of the picture an allocation decision is made from.
    struct VoiceInfo
    {
        int index = 0;
        bool enabled = false;
        bool active = false;
        bool releasedButSounding = false;
        std::uint32_t noteStartTime = 0;
        std::uint32_t releaseOrder = 0;
        int note = -1;
    };

    // Starts in legacy mode with the classic pitch-bend range of the settings.
    explicit VEKSynth (juce::MPEInstrument& instrumentToUse);
    ~VEKSynth() override;

    // ---- Note callbacks of the MPE instrument (audio thread, inside renderNextBlock) ----
    void noteAdded (juce::MPENote newNote) override;
    void notePressureChanged (juce::MPENote changedNote) override;
    void notePitchbendChanged (juce::MPENote changedNote) override;
    void noteTimbreChanged (juce::MPENote changedNote) override;
    void noteKeyStateChanged (juce::MPENote changedNote) override;
    void noteReleased (juce::MPENote finishedNote) override;

    // Releases the instrument's notes when the rate changes, stops every voice and passes the rate on.
    void setCurrentPlaybackSampleRate (double newRate) override;
    void handleMidiEvent (const juce::MidiMessage& message) override;

    // Renders samples startSample .. startSample + numSamples - 1, split at the MIDI events, adding
    // every voice into the buffer, then applies the output stage to the same samples.
    void
    renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int startSample, int numSamples);

    virtual VEKVoice* findFreeVoice (juce::MPENote note, bool stealIfNoneAvailable) const;
    virtual VEKVoice* findVoiceToSteal (juce::MPENote note) const;
    virtual void turnOffAllVoices (bool allowTailOff);
    virtual void handleProgramChange (int, int) {}

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // ---- Set-up (message thread) ----
    // Gives the voice the current playback rate and appends it.
    void addVoice (std::unique_ptr<VEKVoice> voice);
    // Subscribes the synthesiser to the shuffle, stealing and voice switches of the voices added so
    // far, and the output stage to its two parameters. Removed again when the synthesiser goes.
    void addParameterListeners (juce::AudioProcessorValueTreeState& parameters);

    // ---- Modes ----
    // Switches only when the mode really changes: all voices stop at once, then the instrument is set
    // up for the new mode.
    void setTrueMpeMode (bool shouldBeTrueMpe);
    bool isTrueMpeMode() const noexcept { return trueMpeMode.load (std::memory_order_relaxed); }
    // A lower zone of 15 member channels with the bend ranges of the settings (each clamped to 0..96).
    void setupTrueMPEMode();
    // Legacy mode on all channels with the classic bend range of the settings.
    void setupLegacyMode();

    // ---- Read access (processor, editor, tests) ----
    int getNumVoices() const;
    VEKVoice* getVoice (int index) const;
    const juce::CriticalSection& getVoicesLock() const noexcept { return voicesLock; }
    const std::vector<VoiceInfo>& buildVoiceInfoVector() const;
    bool isShuffleOn() const noexcept { return shuffleVoices.load (std::memory_order_relaxed); }
    int getStealingMode() const noexcept { return stealingMode.load (std::memory_order_relaxed); }
    float getChannelPressure() const noexcept { return channelPressure; }
    float getModWheel() const noexcept { return modWheel; }
    float getChannelPitchBend() const noexcept { return channelPitchBend; }
    juce::MPEInstrument& getInstrument() noexcept { return instrument; }

    static constexpr int minimumSubBlockSize = 32;
    // The most voices the staged rendering takes; a synthesiser with more renders voice by voice.
    static constexpr size_t maximumStagedVoices = 16;

    OutStage outStage;

protected:
    void renderNextSubBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    void renderNextSubBlock (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) override;

private:
    // Hands a member channel's expression to every voice playing a note on that channel (MPE mode only).
    template <typename Update>
    void updateVoicesOnChannel (const juce::MPENote& changedNote, Update&& update);

    void handleMessageAt (const juce::MidiMessageMetadata& event);
    bool outStageKeepsSilence (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) const;
    void handleModWheel (float value);
    void handleChannelPressure (float value);
    void handleChannelPitchBend (float semitones);
    void handleLegacySlide (float value);
    void handlePolyAftertouch (int channel, int noteNumber, float value);
    void releaseNotesOnMemberChannel (int channel);
    void keepZoneLayout();
    void handleVoiceSwitch (const juce::String& parameterID, float value);
    void giveFocusToLatestVoice();
    void removeParameterListeners();

    template <typename Predicate>
    int oldestRow (Predicate&& accept) const;

    VEKVoice* voiceAt (int index) const;
    static int stealingModeFor (int storedMode) noexcept;

    std::uint32_t releaseCounter = 0;
    std::uint32_t noteCounter = 0;
    std::atomic<bool> trueMpeMode { false };
    std::atomic<bool> shuffleVoices { true };
    std::atomic<int> stealingMode { stealOldest };
    std::vector<std::unique_ptr<VEKVoice>> voices;
    juce::CriticalSection voicesLock;
    juce::CriticalSection noteStateLock;
    float channelPressure = 0.0f;
    float modWheel = 0.0f;
    float channelPitchBend = 0.0f;

    // Scratch lists for allocation decisions, sized when voices are added so that a note-on never
    // allocates. Guarded by voicesLock.
    mutable std::vector<VoiceInfo> voiceRows;
    mutable std::vector<int> freeCandidates;

    juce::AudioProcessorValueTreeState* listenedParameters = nullptr;
    int numListenedVoiceSwitches = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKSynth)
};

#pragma once

#include "dsp/MPENoteTracker.h"
#include "dsp/OutStage.h"
#include "dsp/SynthCommandQueue.h"
#include "dsp/VEKVoice.h"
#include "dsp/VoiceInfoBoard.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Turns the host's MIDI or MPE input into notes on the voices and renders them into the block the
// processor hands over; the output stage then shapes the sum. Listens to a note tracker that keeps
// JUCE's MPE note handling in a fixed-capacity list; has its own voice list, allocation and stealing.
//
// Two modes:
//  - legacy (plain MIDI): channel pitch bend, channel pressure, the mod wheel, controller 74 and
//    polyphonic aftertouch act on every voice, whatever channel they arrive on;
//  - true MPE: a lower zone with 15 member channels carries per-note bend, pressure and timbre;
//    bend and pressure on the master channel and the mod wheel act on every voice.
//
// Threads: the voices, their modulators, the notes and the note tracker are touched by the audio
// thread only (or by the preparing thread while no block renders). Everything another thread asks of
// them (voice switches, the mode switch, the display focus, stopping every voice) is queued as a
// command and carried out at the start of the next block. What the editor reads comes out as atomics
// or as a copied snapshot. voicesLock only guards building the voice list; no block takes it, and
// the note tracker takes no lock at all.
class VEKSynth : public juce::MPEInstrument::Listener, public juce::AudioProcessorValueTreeState::Listener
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
    using VoiceInfo = ::VoiceInfo;

    // Starts in legacy mode with the classic pitch-bend range of the settings.
    explicit VEKSynth (MPENoteTracker& instrumentToUse);
    ~VEKSynth() override;

    // ---- Note callbacks of the note tracker (audio thread, inside renderNextBlock) ----
    void noteAdded (juce::MPENote newNote) override;
    void notePressureChanged (juce::MPENote changedNote) override;
    void notePitchbendChanged (juce::MPENote changedNote) override;
    void noteTimbreChanged (juce::MPENote changedNote) override;
    void noteKeyStateChanged (juce::MPENote changedNote) override;
    void noteReleased (juce::MPENote finishedNote) override;

    // Releases the instrument's notes when the rate changes, stops every voice and passes the rate on.
    virtual void setCurrentPlaybackSampleRate (double newRate);
    // 0 until a rate is set.
    double getSampleRate() const noexcept { return sampleRate; }
    virtual void handleMidiEvent (const juce::MidiMessage& message);

    // Renders samples startSample .. startSample + numSamples - 1, split at the MIDI events, adding
    // every voice into the buffer, then applies the output stage to the same samples.
    void
    renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int startSample, int numSamples);

    virtual VEKVoice* findFreeVoice (juce::MPENote note, bool stealIfNoneAvailable) const;
    virtual VEKVoice* findVoiceToSteal (juce::MPENote note) const;
    // Audio thread (or the preparing thread): stops every voice now. Other threads ask for it with
    // requestAllVoicesOff.
    virtual void turnOffAllVoices (bool allowTailOff);
    virtual void handleProgramChange (int, int) {}

    // Any thread. Voice switches are queued for the audio thread; shuffle and stealing are stored.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // ---- Requests from other threads, carried out at the start of the next block ----
    // Every voice's current oscillator loses the display focus and this voice's gets it.
    void requestVoiceFocus (int index);
    void requestAllVoicesOff (bool allowTailOff);
    // Carries out the queued requests. Called by every block; the processor also calls it where no
    // block can be rendering (construction, preparation).
    void applyPendingCommands();

    // ---- Set-up (message thread) ----
    // Gives the voice the current playback rate and appends it.
    void addVoice (std::unique_ptr<VEKVoice> voice);
    // Subscribes the synthesiser to the shuffle, stealing and voice switches of the voices added so
    // far, and the output stage to its two parameters. Removed again when the synthesiser goes.
    void addParameterListeners (juce::AudioProcessorValueTreeState& parameters);

    // ---- Modes ----
    // Any thread: asks for a mode, which the next block switches to when the mode really changes: all
    // voices stop at once, then the instrument is set up for the new mode.
    void setTrueMpeMode (bool shouldBeTrueMpe);
    // The mode in force (the last asked for is in force once the next block has started).
    bool isTrueMpeMode() const noexcept { return trueMpeMode.load (std::memory_order_relaxed); }
    // A lower zone of 15 member channels with the bend ranges of the settings (each clamped to 0..96).
    void setupTrueMPEMode();
    // Legacy mode on all channels with the classic bend range of the settings.
    void setupLegacyMode();

    // ---- Read access ----
    // Any thread: the voice list is fixed once the processor has built it.
    int getNumVoices() const noexcept { return numVoices.load (std::memory_order_acquire); }
    // The voice itself, for the processor's wiring and for tests; the editor reads the snapshot below.
    VEKVoice* getVoice (int index) const;
    const juce::CriticalSection& getVoicesLock() const noexcept { return voicesLock; }
    // Audio thread: the rows an allocation decision is made from, rebuilt by each call.
    const std::vector<VoiceInfo>& buildVoiceInfoVector() const;
    // Any thread (the editor): a copy of the rows as the last block left them.
    VoiceInfoBoard::Snapshot getVoiceInfoSnapshot() const noexcept { return voiceInfoBoard.read(); }
    bool isShuffleOn() const noexcept { return shuffleVoices.load (std::memory_order_relaxed); }
    int getStealingMode() const noexcept { return stealingMode.load (std::memory_order_relaxed); }
    // Any thread: the last channel-wide expression the audio thread handled.
    float getChannelPressure() const noexcept { return channelPressure.load (std::memory_order_relaxed); }
    float getModWheel() const noexcept { return modWheel.load (std::memory_order_relaxed); }
    float getChannelPitchBend() const noexcept { return channelPitchBend.load (std::memory_order_relaxed); }
    MPENoteTracker& getInstrument() noexcept { return instrument; }

    static constexpr int minimumSubBlockSize = 32;
    // The most voices the staged rendering takes; a synthesiser with more renders voice by voice.
    static constexpr size_t maximumStagedVoices = 16;

    OutStage outStage;

protected:
    virtual void renderNextSubBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    virtual void renderNextSubBlock (juce::AudioBuffer<double>& buffer, int startSample, int numSamples);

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
    void apply (const SynthCommand& command);
    void switchVoice (int index, float value);
    void switchTrueMpeMode (bool shouldBeTrueMpe);
    void focusVoice (int index);
    void giveFocusToLatestVoice();
    void publishVoiceInfo();
    void removeParameterListeners();

    template <typename Predicate>
    int oldestRow (Predicate&& accept) const;

    VEKVoice* voiceAt (int index) const;
    static int stealingModeFor (int storedMode) noexcept;

    MPENoteTracker& instrument;
    double sampleRate = 0.0;
    std::uint32_t releaseCounter = 0;
    std::uint32_t noteCounter = 0;
    std::atomic<bool> trueMpeMode { false };
    // The classic and MPE pitch-bend ranges the instrument was last set up with. Audio thread only.
    std::pair<int, int> appliedBendRanges { -1, -1 };
    std::atomic<bool> shuffleVoices { true };
    std::atomic<int> stealingMode { stealOldest };
    std::vector<std::unique_ptr<VEKVoice>> voices;
    std::atomic<int> numVoices { 0 };
    juce::CriticalSection voicesLock;
    std::atomic<float> channelPressure { 0.0f };
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> channelPitchBend { 0.0f };

    SynthCommandQueue commands;
    // What was asked last, for catching up when a full queue dropped a request.
    std::array<std::atomic<float>, maximumStagedVoices> wantedSwitches {};
    std::atomic<bool> wantedTrueMpeMode { false };
    std::atomic<bool> commandsLost { false };
    VoiceInfoBoard voiceInfoBoard;

    // Scratch lists for allocation decisions, sized when voices are added so that a note-on never
    // allocates. Audio thread only.
    mutable std::vector<VoiceInfo> voiceRows;
    mutable std::vector<int> freeCandidates;

    juce::AudioProcessorValueTreeState* listenedParameters = nullptr;
    int numListenedVoiceSwitches = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKSynth)
};

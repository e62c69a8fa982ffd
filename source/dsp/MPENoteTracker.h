#pragma once

#include <JuceHeader.h>

#include <array>
#include <cstdint>

// Keeps the notes a MIDI or MPE stream plays and the expression of each, and tells its listeners when
// a note starts, changes or ends. It follows JUCE's MPE instrument note for note (zones and their
// master and member channels, legacy mode with its channel range and pitch-bend range, per-note and
// master pitch bend, pressure and timbre with 14-bit controller pairs, the tracking modes, note-off
// velocity, sustain and sostenuto pedals, "all notes off" and "reset all controllers"), so the
// synthesiser plays the same either way; but it holds its notes in a list of fixed capacity and takes
// no lock, so the audio thread can feed it without allocating or waiting.
//
// Threads: one thread at a time. The audio thread owns it while blocks render; set-up (listeners,
// the first mode) happens before. Other threads never call it: the synthesiser carries their mode
// changes to the audio thread.
//
// At capacity a new note still starts: the oldest note only a pedal holds, or else the oldest note,
// is released first (its listeners hear noteReleased), so nothing hangs and nothing allocates.
class MPENoteTracker
{
public:
    using Listener = juce::MPEInstrument::Listener;
    using TrackingMode = juce::MPEInstrument::TrackingMode;

    // Far more than the voices, enough for a pedal held through a glissando on several channels.
    static constexpr int capacity = 256;
    static constexpr int maxListeners = 4;

    // Both zones inactive and legacy mode off: nothing plays until a layout or legacy mode is set.
    MPENoteTracker() noexcept;

    // ---- Layout and modes (each releases every note first, like JUCE's instrument) ----
    juce::MPEZoneLayout getZoneLayout() const noexcept { return zoneLayout; }
    void setZoneLayout (const juce::MPEZoneLayout& newLayout);
    // Does nothing when legacy mode is already on.
    void enableLegacyMode (int pitchbendRange = 2, juce::Range<int> channelRange = allChannels());
    bool isLegacyModeEnabled() const noexcept { return legacyMode.isEnabled; }
    juce::Range<int> getLegacyModeChannelRange() const noexcept { return legacyMode.channelRange; }
    void setLegacyModeChannelRange (juce::Range<int> channelRange);
    int getLegacyModePitchbendRange() const noexcept { return legacyMode.pitchbendRange; }
    void setLegacyModePitchbendRange (int pitchbendRange);

    void setPressureTrackingMode (TrackingMode modeToUse) noexcept { pressureDimension.trackingMode = modeToUse; }
    void setPitchbendTrackingMode (TrackingMode modeToUse) noexcept { pitchbendDimension.trackingMode = modeToUse; }
    void setTimbreTrackingMode (TrackingMode modeToUse) noexcept { timbreDimension.trackingMode = modeToUse; }

    bool isMemberChannel (int midiChannel) const noexcept;
    bool isMasterChannel (int midiChannel) const noexcept;
    bool isUsingChannel (int midiChannel) const noexcept;

    // ---- Input ----
    void processNextMidiEvent (const juce::MidiMessage& message);
    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOnVelocity);
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOffVelocity);
    void pitchbend (int midiChannel, juce::MPEValue value);
    void pressure (int midiChannel, juce::MPEValue value);
    void timbre (int midiChannel, juce::MPEValue value);
    void polyAftertouch (int midiChannel, int midiNoteNumber, juce::MPEValue value);
    void sustainPedal (int midiChannel, bool isDown);
    void sostenutoPedal (int midiChannel, bool isDown);
    // Ends every note (listeners hear noteReleased for each, newest first).
    void releaseAllNotes();

    // ---- Notes, oldest first ----
    int getNumPlayingNotes() const noexcept { return numNotes; }
    juce::MPENote getNote (int index) const noexcept;
    juce::MPENote getNote (int midiChannel, int midiNoteNumber) const noexcept;
    juce::MPENote getNoteWithID (std::uint16_t noteID) const noexcept;
    juce::MPENote getMostRecentNote (int midiChannel) const noexcept;
    juce::MPENote getMostRecentNoteOtherThan (juce::MPENote otherThanThisNote) const noexcept;

    // ---- Listeners (set-up only; at most maxListeners, further ones are refused) ----
    bool addListener (Listener* listenerToAdd) noexcept;
    void removeListener (Listener* listenerToRemove) noexcept;

    static juce::Range<int> allChannels() noexcept { return { 1, 17 }; }

private:
    struct LegacyMode
    {
        bool isEnabled = false;
        juce::Range<int> channelRange = allChannels();
        int pitchbendRange = 2;
    };

    struct Dimension
    {
        TrackingMode trackingMode = juce::MPEInstrument::lastNotePlayedOnChannel;
        std::array<juce::MPEValue, 16> lastValueReceivedOnChannel {};
        juce::MPEValue juce::MPENote::*value = nullptr;

        juce::MPEValue& of (juce::MPENote& note) const noexcept { return note.*value; }
    };

    template <typename Call>
    void callListeners (Call&& call);

    void resetLastReceivedValues() noexcept;
    void processNoteOnMessage (const juce::MidiMessage& message);
    void processControllerMessage (const juce::MidiMessage& message);
    void processResetAllControllers (int midiChannel);
    void handleLowerBits (std::array<std::uint8_t, 16>& lowerBits, int midiChannel, int value) noexcept;
    void
    handleHigherBits (const std::array<std::uint8_t, 16>& lowerBits, Dimension& dimension, int midiChannel, int value);

    void updateDimension (int midiChannel, Dimension& dimension, juce::MPEValue value);
    void updateDimensionMaster (bool isLowerZone, Dimension& dimension, juce::MPEValue value);
    void updateDimensionForNote (juce::MPENote& note, Dimension& dimension, juce::MPEValue value);
    void callListenersDimensionChanged (const juce::MPENote& note, const Dimension& dimension);
    void updateNoteTotalPitchbend (juce::MPENote& note) const noexcept;
    juce::MPEValue initialValueForNewNote (int midiChannel, const Dimension& dimension) const noexcept;
    void handleSustainOrSostenuto (int midiChannel, bool isDown, bool isSostenuto);

    // Marks the note at index off with the note-off velocity a forced release carries, tells the
    // listeners and removes it.
    void forceRelease (int index);
    void makeRoomForANote();
    void removeNote (int index) noexcept;

    int indexOf (int midiChannel, int midiNoteNumber) const noexcept;
    int indexOf (int midiChannel, TrackingMode mode) const noexcept;
    int lastNotePlayedIndex (int midiChannel) const noexcept;
    int extremeNoteIndex (int midiChannel, bool highest) const noexcept;

    static bool isValidChannel (int midiChannel) noexcept { return midiChannel >= 1 && midiChannel <= 16; }
    static bool isHeldByKey (const juce::MPENote& note) noexcept;

    std::array<juce::MPENote, capacity> notes {};
    int numNotes = 0;
    juce::MPEZoneLayout zoneLayout;
    std::array<Listener*, maxListeners> listeners {};
    std::array<std::uint8_t, 16> lastPressureLowerBitReceivedOnChannel {};
    std::array<std::uint8_t, 16> lastTimbreLowerBitReceivedOnChannel {};
    std::array<bool, 16> isMemberChannelSustained {};
    LegacyMode legacyMode;
    Dimension pitchbendDimension, pressureDimension, timbreDimension;

    JUCE_DECLARE_NON_COPYABLE (MPENoteTracker)
};

/*
 * Turns a stream of MIDI messages into a list of sounding MPE notes carrying pitch bend, pressure
 * and timbre, and reports their changes to registered listeners. processNextMidiEvent is the entry
 * point: it feeds the zone layout, then dispatches to the note, controller, pedal and expression
 * handlers, which edit the fixed-capacity notes array (oldest at index 0, newest at numNotes - 1)
 * and then call the listeners. Each dimension keeps the last value received on every channel,
 * which seeds new notes and supplies the master-channel bend. Either an MPE zone layout or legacy
 * mode (a plain channel range with one bend range) decides which channels count, and changing
 * either releases all notes first.
 */
#include "dsp/MPENoteTracker.h"

#include <algorithm>

namespace
{
// Marks a channel that has sent no lower-part controller yet; it lies above any 7-bit controller
// value, so it can't be mistaken for received data.
constexpr std::uint8_t noLowerBitsReceived = 0xff;

// The note-off velocity of a note ended by anything but its own note-off.
juce::MPEValue forcedReleaseVelocity() noexcept { return juce::MPEValue::from7BitInt (64); }
} // namespace

// Binds each dimension to the juce::MPENote field it stands for, then puts every channel's
// last-received values at rest.
MPENoteTracker::MPENoteTracker() noexcept
{
    lastPressureLowerBitReceivedOnChannel.fill (noLowerBitsReceived);
    lastTimbreLowerBitReceivedOnChannel.fill (noLowerBitsReceived);
    pitchbendDimension.value = &juce::MPENote::pitchbend;
    pressureDimension.value = &juce::MPENote::pressure;
    timbreDimension.value = &juce::MPENote::timbre;
    resetLastReceivedValues();
}

// Rest values for all 16 channels: pressure at its minimum, bend and timbre at centre.
void MPENoteTracker::resetLastReceivedValues() noexcept
{
    pressureDimension.lastValueReceivedOnChannel.fill (juce::MPEValue::minValue());
    pitchbendDimension.lastValueReceivedOnChannel.fill (juce::MPEValue::centreValue());
    timbreDimension.lastValueReceivedOnChannel.fill (juce::MPEValue::centreValue());
}

// ---- Listeners ------------------------------------------------------------------------------------------------

bool MPENoteTracker::addListener (Listener* listenerToAdd) noexcept
{
    // A null listener is refused; a listener already present reports success without taking a
    // second slot, so it is called at most once per event.
    if (listenerToAdd == nullptr)
        return false;
    if (std::find (listeners.begin(), listeners.end(), listenerToAdd) != listeners.end())
        return true;

    // Appended after the last listener, so the calling order (newest first) stays that of addition.
    const auto lastUsed = std::find_if (listeners.rbegin(), listeners.rend(), [] (auto* l) { return l != nullptr; });
    // Slots in use up to the last non-null one: with [A, B, null, null] the search stops at B and
    // next is 2; with every slot empty it is 0.
    const auto next = (size_t) (listeners.rend() - lastUsed);
    // Every slot is used, so the listener can't be added.
    if (next >= listeners.size())
        return false;
    listeners[next] = listenerToAdd;
    return true;
}

void MPENoteTracker::removeListener (Listener* listenerToRemove) noexcept
{
    const auto found = std::find (listeners.begin(), listeners.end(), listenerToRemove);
    // Removing null or an absent listener changes nothing.
    if (found == listeners.end() || listenerToRemove == nullptr)
        return;
    // Close the gap (the slot of a listener removed while being called is simply empty meanwhile).
    std::move (found + 1, listeners.end(), found);
    // After the shift the last slot still holds the previous last listener; clearing it keeps that
    // listener from being called twice.
    listeners.back() = nullptr;
}

template <typename Call>
void MPENoteTracker::callListeners (Call&& call)
{
    // Runs from the highest slot down, so the most recently added listener is called first; empty
    // slots are skipped.
    for (auto i = (int) listeners.size(); --i >= 0;)
        if (auto* listener = listeners[(size_t) i])
            call (*listener);
}

// ---- Layout and modes -----------------------------------------------------------------------------------------

void MPENoteTracker::setZoneLayout (const juce::MPEZoneLayout& newLayout)
{
    // Notes are released before the layout is replaced, so listeners get their releases while the
    // old channels still apply.
    releaseAllNotes();
    legacyMode.isEnabled = false;

    // Listeners are told only when the layout really differs.
    if (zoneLayout != newLayout)
    {
        zoneLayout = newLayout;
        callListeners ([] (Listener& l) { l.zoneLayoutChanged(); });
    }
}

void MPENoteTracker::enableLegacyMode (int pitchbendRange, juce::Range<int> channelRange)
{
    // While legacy mode is on, a further call changes nothing; the range and bend setters below
    // are the way to alter it.
    if (legacyMode.isEnabled)
        return;

    releaseAllNotes();
    legacyMode.isEnabled = true;
    // Bend range is held to 0..96 semitones, so 200 becomes 96.
    legacyMode.pitchbendRange = std::clamp (pitchbendRange, 0, 96);
    legacyMode.channelRange = allChannels().constrainRange (channelRange);
    zoneLayout.clearAllZones();
    callListeners ([] (Listener& l) { l.zoneLayoutChanged(); });
}

void MPENoteTracker::setLegacyModeChannelRange (juce::Range<int> channelRange)
{
    // Notes are released even when the range turns out unchanged.
    releaseAllNotes();
    channelRange = allChannels().constrainRange (channelRange);

    if (legacyMode.channelRange != channelRange)
    {
        legacyMode.channelRange = channelRange;
        callListeners ([] (Listener& l) { l.zoneLayoutChanged(); });
    }
}

void MPENoteTracker::setLegacyModePitchbendRange (int pitchbendRange)
{
    releaseAllNotes();
    pitchbendRange = std::clamp (pitchbendRange, 0, 96);

    if (legacyMode.pitchbendRange != pitchbendRange)
    {
        legacyMode.pitchbendRange = pitchbendRange;
        callListeners ([] (Listener& l) { l.zoneLayoutChanged(); });
    }
}

bool MPENoteTracker::isMemberChannel (int midiChannel) const noexcept
{
    if (legacyMode.isEnabled)
        return legacyMode.channelRange.contains (midiChannel);

    return zoneLayout.getLowerZone().isUsingChannelAsMemberChannel (midiChannel)
           || zoneLayout.getUpperZone().isUsingChannelAsMemberChannel (midiChannel);
}

// Legacy mode has no master channel, so the master-only paths (zone pedals, zone resets, master
// bend, poly aftertouch) never fire there.
bool MPENoteTracker::isMasterChannel (int midiChannel) const noexcept
{
    if (legacyMode.isEnabled)
        return false;

    const auto lower = zoneLayout.getLowerZone();
    const auto upper = zoneLayout.getUpperZone();
    return (lower.isActive() && midiChannel == lower.getMasterChannel())
           || (upper.isActive() && midiChannel == upper.getMasterChannel());
}

// In MPE mode this includes the master channels, so notes played on a master channel are tracked
// too.
bool MPENoteTracker::isUsingChannel (int midiChannel) const noexcept
{
    if (legacyMode.isEnabled)
        return legacyMode.channelRange.contains (midiChannel);

    return zoneLayout.getLowerZone().isUsing (midiChannel) || zoneLayout.getUpperZone().isUsing (midiChannel);
}

// ---- MIDI -----------------------------------------------------------------------------------------------------

void MPENoteTracker::processNextMidiEvent (const juce::MidiMessage& message)
{
    // Zone and bend-range configuration (registered parameter numbers) arrives as controllers.
    zoneLayout.processNextMidiEvent (message);

    // isNoteOn (true) also catches velocity-0 note-ons and isNoteOff (false) leaves them out, so
    // each such message is handled once, as a note-off, in processNoteOnMessage.
    const auto channel = message.getChannel();
    if (message.isNoteOn (true))
        processNoteOnMessage (message);
    else if (message.isNoteOff (false))
        noteOff (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getVelocity()));
    else if (message.isResetAllControllers() || message.isAllNotesOff())
        processResetAllControllers (channel);
    else if (message.isPitchWheel())
        pitchbend (channel, juce::MPEValue::from14BitInt (message.getPitchWheelValue()));
    else if (message.isChannelPressure())
        pressure (channel, juce::MPEValue::from7BitInt (message.getChannelPressureValue()));
    else if (message.isController())
        processControllerMessage (message);
    else if (message.isAftertouch() && isMasterChannel (channel))
        polyAftertouch (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getAfterTouchValue()));
}

void MPENoteTracker::processNoteOnMessage (const juce::MidiMessage& message)
{
    // A note-on of velocity 0 is a note-off whose velocity is unknown: MPE then takes 64.
    if (message.getVelocity() == 0)
        noteOff (message.getChannel(), message.getNoteNumber(), forcedReleaseVelocity());
    else
        noteOn (message.getChannel(), message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getVelocity()));
}

void MPENoteTracker::processControllerMessage (const juce::MidiMessage& message)
{
    const auto channel = message.getChannel();
    const auto value = message.getControllerValue();

    // Controllers 64 and 66 are the sustain and sostenuto pedals; 70 and 74 carry the higher 7
    // bits of pressure and timbre, 102 and 106 their lower 7 bits.
    switch (message.getControllerNumber())
    {
        case 64:
            sustainPedal (channel, message.isSustainPedalOn());
            break;
        case 66:
            sostenutoPedal (channel, message.isSostenutoPedalOn());
            break;
        case 70:
            handleHigherBits (lastPressureLowerBitReceivedOnChannel, pressureDimension, channel, value);
            break;
        case 74:
            handleHigherBits (lastTimbreLowerBitReceivedOnChannel, timbreDimension, channel, value);
            break;
        case 102:
            handleLowerBits (lastPressureLowerBitReceivedOnChannel, channel, value);
            break;
        case 106:
            handleLowerBits (lastTimbreLowerBitReceivedOnChannel, channel, value);
            break;
        default:
            break;
    }
}

void MPENoteTracker::handleLowerBits (std::array<std::uint8_t, 16>& lowerBits, int midiChannel, int value) noexcept
{
    lowerBits[(size_t) (midiChannel - 1)] = (std::uint8_t) value;
}

void MPENoteTracker::handleHigherBits (const std::array<std::uint8_t, 16>& lowerBits,
                                       Dimension& dimension,
                                       int midiChannel,
                                       int value)
{
    const auto lsb = lowerBits[(size_t) (midiChannel - 1)];
    // Once a lower part has arrived, the higher part combines with the latest one: lower 0 and
    // higher 64 give 64·128 + 0 = 8192; with none received, 64 is read as a 7-bit value.
    const auto combined = lsb == noLowerBitsReceived ? juce::MPEValue::from7BitInt (value)
                                                     : juce::MPEValue::from14BitInt (lsb + (value << 7));
    updateDimension (midiChannel, dimension, combined);
}

void MPENoteTracker::processResetAllControllers (int midiChannel)
{
    // In MPE mode these act on a whole zone and are expected on its master channel; in legacy mode
    // they act on their own channel (within the channel range).
    if (legacyMode.isEnabled && legacyMode.channelRange.contains (midiChannel))
    {
        // Runs from the newest note down because forceRelease removes entry i and shifts only the
        // entries above it, which were already visited.
        for (int i = numNotes; --i >= 0;)
            if (notes[(size_t) i].midiChannel == midiChannel)
                forceRelease (i);
    }
    else if (isMasterChannel (midiChannel))
    {
        // Master channel 1 belongs to the lower zone; any other master channel is taken as the
        // upper zone's.
        const auto zone = midiChannel == 1 ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();
        for (int i = numNotes; --i >= 0;)
            if (zone.isUsing (notes[(size_t) i].midiChannel))
                forceRelease (i);
    }
}

// ---- Notes ----------------------------------------------------------------------------------------------------

void MPENoteTracker::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOnVelocity)
{
    // Notes on unused channels or outside 0..127 are ignored.
    if (!isUsingChannel (midiChannel) || midiNoteNumber < 0 || midiNoteNumber > 127)
        return;

    // Initial values are read before the note joins the array, so initialValueForNewNote sees only
    // earlier notes; a note started while the channel's sustain flag is set begins as
    // keyDownAndSustained.
    juce::MPENote newNote (midiChannel,
                           midiNoteNumber,
                           midiNoteOnVelocity,
                           initialValueForNewNote (midiChannel, pitchbendDimension),
                           initialValueForNewNote (midiChannel, pressureDimension),
                           initialValueForNewNote (midiChannel, timbreDimension),
                           isMemberChannelSustained[(size_t) (midiChannel - 1)] ? juce::MPENote::keyDownAndSustained
                                                                                : juce::MPENote::keyDown);
    // The total bend is set before noteAdded, so listeners receive a complete note.
    updateNoteTotalPitchbend (newNote);

    // A second note-on for a sounding note retriggers it.
    if (const auto playing = indexOf (midiChannel, midiNoteNumber); playing >= 0)
        forceRelease (playing);

    // At capacity one note is evicted first, so the new note always lands at the end as the
    // newest.
    if (numNotes == capacity)
        makeRoomForANote();

    notes[(size_t) numNotes++] = newNote;
    callListeners ([&newNote] (Listener& l) { l.noteAdded (newNote); });
}

void MPENoteTracker::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOffVelocity)
{
    if (numNotes == 0 || !isUsingChannel (midiChannel))
        return;

    const auto index = indexOf (midiChannel, midiNoteNumber);
    if (index < 0)
        return;

    auto& note = notes[(size_t) index];
    // A note the pedal also holds becomes sustained and stays; any other note becomes off.
    note.keyState = note.keyState == juce::MPENote::keyDownAndSustained ? juce::MPENote::sustained : juce::MPENote::off;
    note.noteOffVelocity = midiNoteOffVelocity;

    // With no key left down on a member channel, its expression starts afresh for the next note.
    if (!legacyMode.isEnabled && lastNotePlayedIndex (midiChannel) < 0)
    {
        const auto c = (size_t) (midiChannel - 1);
        pressureDimension.lastValueReceivedOnChannel[c] = juce::MPEValue::minValue();
        pitchbendDimension.lastValueReceivedOnChannel[c] = juce::MPEValue::centreValue();
        timbreDimension.lastValueReceivedOnChannel[c] = juce::MPEValue::centreValue();
    }

    // Listeners get a copy, and the note is found again by channel and note number after they have
    // run instead of reusing index.
    const auto changed = note;
    if (changed.keyState == juce::MPENote::off)
    {
        callListeners ([&changed] (Listener& l) { l.noteReleased (changed); });
        removeNote (indexOf (midiChannel, midiNoteNumber));
    }
    else
    {
        callListeners ([&changed] (Listener& l) { l.noteKeyStateChanged (changed); });
    }
}

void MPENoteTracker::releaseAllNotes()
{
    // Each note gets noteReleased, newest first; the count is cleared only after all calls, so
    // queries made from a listener still see the notes. Sustain flags and last-received values are
    // left as they are.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        note.keyState = juce::MPENote::off;
        note.noteOffVelocity = forcedReleaseVelocity();
        const auto released = note;
        callListeners ([&released] (Listener& l) { l.noteReleased (released); });
    }
    numNotes = 0;
}

// index must be a valid entry: it is read before any check. The note leaves with the fixed release
// velocity of 64.
void MPENoteTracker::forceRelease (int index)
{
    auto& note = notes[(size_t) index];
    note.keyState = juce::MPENote::off;
    note.noteOffVelocity = forcedReleaseVelocity();
    const auto released = note;
    callListeners ([&released] (Listener& l) { l.noteReleased (released); });
    removeNote (indexOf (released.midiChannel, released.initialNote));
}

void MPENoteTracker::makeRoomForANote()
{
    // A note only a pedal still holds is the least missed; else the oldest note.
    const auto begin = notes.begin();
    const auto end = notes.begin() + numNotes;
    const auto onlyPedalled =
        std::find_if (begin, end, [] (const juce::MPENote& n) { return n.keyState == juce::MPENote::sustained; });
    // The first note held only by a pedal is evicted; with none, index 0, the oldest note.
    forceRelease (onlyPedalled != end ? (int) (onlyPedalled - begin) : 0);
}

void MPENoteTracker::removeNote (int index) noexcept
{
    // An index of -1 from a failed lookup is quietly ignored.
    if (index < 0 || index >= numNotes)
        return;
    // Shifting keeps the array ordered from oldest to newest with no gaps.
    std::move (notes.begin() + index + 1, notes.begin() + numNotes, notes.begin() + index);
    --numNotes;
}

// ---- Expression -----------------------------------------------------------------------------------------------

void MPENoteTracker::pitchbend (int midiChannel, juce::MPEValue value)
{
    updateDimension (midiChannel, pitchbendDimension, value);
}

void MPENoteTracker::pressure (int midiChannel, juce::MPEValue value)
{
    updateDimension (midiChannel, pressureDimension, value);
}

void MPENoteTracker::timbre (int midiChannel, juce::MPEValue value)
{
    updateDimension (midiChannel, timbreDimension, value);
}

void MPENoteTracker::polyAftertouch (int midiChannel, int midiNoteNumber, juce::MPEValue value)
{
    // Matches notes by channel and note number, and only a real change of pressure notifies
    // listeners.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        if (note.midiChannel == midiChannel && note.initialNote == midiNoteNumber
            && pressureDimension.of (note) != value)
        {
            pressureDimension.of (note) = value;
            callListenersDimensionChanged (note, pressureDimension);
        }
    }
}

juce::MPEValue MPENoteTracker::initialValueForNewNote (int midiChannel, const Dimension& dimension) const noexcept
{
    // A further note on a member channel with a key already down starts from rest; otherwise it
    // takes what the channel last sent before it.
    if (!legacyMode.isEnabled && lastNotePlayedIndex (midiChannel) >= 0)
        return &dimension == &pressureDimension ? juce::MPEValue::minValue() : juce::MPEValue::centreValue();

    // A bend or pressure sent on a channel before its first note is the value that note starts
    // with.
    return dimension.lastValueReceivedOnChannel[(size_t) (midiChannel - 1)];
}

void MPENoteTracker::updateDimension (int midiChannel, Dimension& dimension, juce::MPEValue value)
{
    // Channels that isValidChannel rejects are dropped before anything is stored.
    if (!isValidChannel (midiChannel))
        return;

    // Stored even with no notes sounding, so the next note and the master bend in
    // updateNoteTotalPitchbend can read it; this must precede the master update below.
    dimension.lastValueReceivedOnChannel[(size_t) (midiChannel - 1)] = value;

    if (numNotes == 0)
        return;

    // Member channels are checked first; the tracking mode decides whether all notes or one chosen
    // note follows, and with no held note the lookup gives -1 and nothing changes.
    if (isMemberChannel (midiChannel))
    {
        if (dimension.trackingMode == juce::MPEInstrument::allNotesOnChannel)
        {
            for (int i = numNotes; --i >= 0;)
                if (notes[(size_t) i].midiChannel == midiChannel)
                    updateDimensionForNote (notes[(size_t) i], dimension, value);
        }
        else if (const auto index = indexOf (midiChannel, dimension.trackingMode); index >= 0)
        {
            updateDimensionForNote (notes[(size_t) index], dimension, value);
        }
    }
    else if (isMasterChannel (midiChannel))
    {
        updateDimensionMaster (midiChannel == 1, dimension, value);
    }
}

void MPENoteTracker::updateDimensionMaster (bool isLowerZone, Dimension& dimension, juce::MPEValue value)
{
    const auto zone = isLowerZone ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();
    // An inactive zone has no notes to move.
    if (!zone.isActive())
        return;

    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        if (!zone.isUsing (note.midiChannel))
            continue;

        if (&dimension == &pitchbendDimension)
        {
            // The master bend leaves the note's own bend alone and moves its total.
            updateNoteTotalPitchbend (note);
            // Called for every note in the zone, even when its total didn't change.
            callListeners ([&note] (Listener& l) { l.notePitchbendChanged (note); });
        }
        else if (dimension.of (note) != value)
        {
            dimension.of (note) = value;
            callListenersDimensionChanged (note, dimension);
        }
    }
}

void MPENoteTracker::updateDimensionForNote (juce::MPENote& note, Dimension& dimension, juce::MPEValue value)
{
    // An unchanged value returns early, with no listener call.
    if (dimension.of (note) == value)
        return;

    dimension.of (note) = value;
    if (&dimension == &pitchbendDimension)
        updateNoteTotalPitchbend (note);
    callListenersDimensionChanged (note, dimension);
}

void MPENoteTracker::callListenersDimensionChanged (const juce::MPENote& note, const Dimension& dimension)
{
    // Dimensions are told apart by address; anything that is neither pressure nor timbre is
    // reported as pitchbend.
    if (&dimension == &pressureDimension)
        callListeners ([&note] (Listener& l) { l.notePressureChanged (note); });
    else if (&dimension == &timbreDimension)
        callListeners ([&note] (Listener& l) { l.noteTimbreChanged (note); });
    else
        callListeners ([&note] (Listener& l) { l.notePitchbendChanged (note); });
}

void MPENoteTracker::updateNoteTotalPitchbend (juce::MPENote& note) const noexcept
{
    if (legacyMode.isEnabled)
    {
        // Bend half up (0.5 signed) with a range of 48 gives 24 semitones.
        note.totalPitchbendInSemitones = note.pitchbend.asSignedFloat() * (float) legacyMode.pitchbendRange;
        return;
    }

    // The lower zone is tried first, then the upper.
    auto zone = zoneLayout.getLowerZone();
    if (!zone.isActive() || !zone.isUsing (note.midiChannel))
    {
        zone = zoneLayout.getUpperZone();
        if (!zone.isActive() || !zone.isUsing (note.midiChannel))
            return; // in no zone: nothing to bend it by
    }

    // A note on a master channel has no per-note bend, only the master's.
    const auto noteBend = zone.isUsingChannelAsMemberChannel (note.midiChannel)
                              ? note.pitchbend.asSignedFloat() * (float) zone.perNotePitchbendRange
                              : 0.0f;
    const auto masterBend =
        pitchbendDimension.lastValueReceivedOnChannel[(size_t) (zone.getMasterChannel() - 1)].asSignedFloat()
        * (float) zone.masterPitchbendRange;
    // Per-note 0.5 × 48 = 24 plus master −0.25 × 2 = −0.5 gives 23.5 semitones.
    note.totalPitchbendInSemitones = noteBend + masterBend;
}

// ---- Pedals ---------------------------------------------------------------------------------------------------

void MPENoteTracker::sustainPedal (int midiChannel, bool isDown)
{
    handleSustainOrSostenuto (midiChannel, isDown, false);
}

void MPENoteTracker::sostenutoPedal (int midiChannel, bool isDown)
{
    handleSustainOrSostenuto (midiChannel, isDown, true);
}

void MPENoteTracker::handleSustainOrSostenuto (int midiChannel, bool isDown, bool isSostenuto)
{
    // In MPE mode a pedal acts on a whole zone and is expected on its master channel; in legacy mode
    // it acts on its own channel (within the channel range).
    if (!isValidChannel (midiChannel)
        || (legacyMode.isEnabled ? !legacyMode.channelRange.contains (midiChannel) : !isMasterChannel (midiChannel)))
        return;

    // Used only in MPE mode; legacy mode matches notes by their own channel.
    const auto zone = midiChannel == 1 ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();

    // Reverse order because a released note is removed and the entries above it shift down.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t) i];
        if (!(legacyMode.isEnabled ? note.midiChannel == midiChannel : zone.isUsing (note.midiChannel)))
            continue;

        // Pedal down adds the pedal hold to a held key; pedal up ends notes only the pedal held
        // and leaves keys still down playing.
        if (note.keyState == juce::MPENote::keyDown && isDown)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && !isDown)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && !isDown)
            note.keyState = juce::MPENote::keyDown;

        // Every note in scope gets a listener call, even when its key state didn't change.
        const auto changed = note;
        if (changed.keyState == juce::MPENote::off)
        {
            callListeners ([&changed] (Listener& l) { l.noteReleased (changed); });
            removeNote (indexOf (changed.midiChannel, changed.initialNote));
        }
        else
        {
            callListeners ([&changed] (Listener& l) { l.noteKeyStateChanged (changed); });
        }
    }

    // Sostenuto touches only notes already present and leaves the sustain flags alone, so notes
    // started afterwards aren't held by it.
    if (isSostenuto)
        return;

    // The pedal's channel and, in MPE mode, every member channel of the zone are flagged; the
    // first member may lie above the last, so the loop runs from the smaller to the larger.
    isMemberChannelSustained[(size_t) (midiChannel - 1)] = isDown;
    if (!legacyMode.isEnabled)
    {
        const auto first = zone.getFirstMemberChannel();
        const auto last = zone.getLastMemberChannel();
        for (int c = std::min (first, last); c <= std::max (first, last); ++c)
            if (isValidChannel (c))
                isMemberChannelSustained[(size_t) (c - 1)] = isDown;
    }
}

// ---- Queries --------------------------------------------------------------------------------------------------

juce::MPENote MPENoteTracker::getNote (int index) const noexcept
{
    // Out-of-range indices give a default-constructed MPENote.
    return index >= 0 && index < numNotes ? notes[(size_t) index] : juce::MPENote();
}

juce::MPENote MPENoteTracker::getNote (int midiChannel, int midiNoteNumber) const noexcept
{
    const auto index = indexOf (midiChannel, midiNoteNumber);
    return index >= 0 ? notes[(size_t) index] : juce::MPENote();
}

juce::MPENote MPENoteTracker::getNoteWithID (std::uint16_t noteID) const noexcept
{
    for (int i = 0; i < numNotes; ++i)
        if (notes[(size_t) i].noteID == noteID)
            return notes[(size_t) i];
    return {};
}

juce::MPENote MPENoteTracker::getMostRecentNote (int midiChannel) const noexcept
{
    const auto index = lastNotePlayedIndex (midiChannel);
    return index >= 0 ? notes[(size_t) index] : juce::MPENote();
}

juce::MPENote MPENoteTracker::getMostRecentNoteOtherThan (juce::MPENote otherThanThisNote) const noexcept
{
    // Searches from the newest note; with no other note a default MPENote is returned.
    for (int i = numNotes; --i >= 0;)
        if (notes[(size_t) i].noteID != otherThanThisNote.noteID)
            return notes[(size_t) i];
    return {};
}

bool MPENoteTracker::isHeldByKey (const juce::MPENote& note) noexcept
{
    // A note held only by a pedal doesn't count as held.
    return note.keyState == juce::MPENote::keyDown || note.keyState == juce::MPENote::keyDownAndSustained;
}

int MPENoteTracker::indexOf (int midiChannel, int midiNoteNumber) const noexcept
{
    // Retriggering removes the earlier note, so a channel and note number match at most one entry.
    for (int i = 0; i < numNotes; ++i)
        if (notes[(size_t) i].midiChannel == midiChannel && notes[(size_t) i].initialNote == midiNoteNumber)
            return i;
    return -1;
}

int MPENoteTracker::indexOf (int midiChannel, TrackingMode mode) const noexcept
{
    // allNotesOnChannel has no single note, so it gives -1 and updateDimension handles it
    // separately.
    switch (mode)
    {
        case juce::MPEInstrument::lastNotePlayedOnChannel:
            return lastNotePlayedIndex (midiChannel);
        case juce::MPEInstrument::lowestNoteOnChannel:
            return extremeNoteIndex (midiChannel, false);
        case juce::MPEInstrument::highestNoteOnChannel:
            return extremeNoteIndex (midiChannel, true);
        case juce::MPEInstrument::allNotesOnChannel:
        default:
            return -1;
    }
}

int MPENoteTracker::lastNotePlayedIndex (int midiChannel) const noexcept
{
    // The newest note whose key is still down; pedal-only notes are skipped.
    for (int i = numNotes; --i >= 0;)
        if (notes[(size_t) i].midiChannel == midiChannel && isHeldByKey (notes[(size_t) i]))
            return i;
    return -1;
}

int MPENoteTracker::extremeNoteIndex (int midiChannel, bool highest) const noexcept
{
    int result = -1;
    // Starting values lie outside 0..127, so the first held note always wins: with 60 and 64 held
    // on a channel, highest picks 64's index and lowest 60's.
    int extreme = highest ? -1 : 128;
    for (int i = numNotes; --i >= 0;)
    {
        const auto& note = notes[(size_t) i];
        if (note.midiChannel != midiChannel || !isHeldByKey (note))
            continue;
        if (highest ? note.initialNote > extreme : note.initialNote < extreme)
        {
            result = i;
            extreme = note.initialNote;
        }
    }
    return result;
}

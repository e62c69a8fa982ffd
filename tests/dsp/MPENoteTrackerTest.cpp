/*
 * Checks MPENoteTracker against juce::MPEInstrument and on its own. The main test feeds random
 * MIDI streams to both under several zone layouts and tracking modes. After every message it
 * compares the callbacks each produced and the full state of every playing note, turned into
 * strings by describe. The other tests pin down how expression reaches notes in MPE and legacy
 * modes, how pedals and all-notes-off end notes, and which note goes when the tracker is full,
 * with probes that the full-tracker path neither allocates nor locks. Templates over the
 * instrument type let one set of setup code drive both sides.
 */
#include "dsp/MPENoteTracker.h"
#include "dsp/AllocationProbe.h"
#include "dsp/LockProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Puts every field the tests compare into one string, so a difference in any of them fails an
// equality check and the message shows the whole note; expression values print as 14-bit integers.
std::string describe (const juce::MPENote& note)
{
    return std::to_string (note.midiChannel) + "/" + std::to_string (note.initialNote) + " key "
           + std::to_string ((int) note.keyState) + " vel " + std::to_string (note.noteOnVelocity.as14BitInt())
           + " off " + std::to_string (note.noteOffVelocity.as14BitInt()) + " bend "
           + std::to_string (note.pitchbend.as14BitInt()) + " total " + std::to_string (note.totalPitchbendInSemitones)
           + " pressure " + std::to_string (note.pressure.as14BitInt()) + " timbre "
           + std::to_string (note.timbre.as14BitInt()) + " initial timbre "
           + std::to_string (note.initialTimbre.as14BitInt());
}

// Writes down every callback with the whole note it carries.
struct Recorder final : juce::MPEInstrument::Listener
{
    // Each callback becomes one entry with the event name and the full note, so two recorders
    // match only if callbacks came in the same order with the same note contents.
    void noteAdded (juce::MPENote n) override { log ("added", n); }
    void notePressureChanged (juce::MPENote n) override { log ("pressure", n); }
    void notePitchbendChanged (juce::MPENote n) override { log ("bend", n); }
    void noteTimbreChanged (juce::MPENote n) override { log ("timbre", n); }
    void noteKeyStateChanged (juce::MPENote n) override { log ("key", n); }
    void noteReleased (juce::MPENote n) override { log ("released", n); }
    // Layout changes are logged without a note, so setup calls must announce them alike on both
    // sides.
    void zoneLayoutChanged() override { events.push_back ("layout"); }

    void log (const char* what, const juce::MPENote& note)
    {
        // Appended piece by piece: GCC 12 misreads `const char* + std::string&&` as an overlapping copy.
        std::string entry (what);
        entry += ' ';
        entry += describe (note);
        events.push_back (std::move (entry));
    }

    std::vector<std::string> events;
};

template <typename Instrument>
std::vector<std::string> notesOf (const Instrument& instrument)
{
    // Notes are listed by index, so comparing these lists also requires both sides to keep notes
    // in the same order.
    std::vector<std::string> notes;
    for (int i = 0; i < instrument.getNumPlayingNotes(); ++i)
        notes.push_back (describe (instrument.getNote (i)));
    return notes;
}

// A stream that visits every kind of message the instrument handles, on few notes and channels so
// that notes meet again: retriggers, note-offs of notes held by a pedal, expression on busy channels.
std::vector<juce::MidiMessage> randomStream (int seed, int firstChannel, int lastChannel, int length)
{
    // Seeded, so both instruments get the same stream and a failing seed replays exactly.
    juce::Random random (seed);
    std::vector<juce::MidiMessage> stream;
    const auto channel = [&] { return random.nextInt ({ firstChannel, lastChannel + 1 }); };
    // Only six keys, 60 to 65, so note-ons often hit a key already sounding and note-offs often
    // find one.
    const auto note = [&] { return 60 + random.nextInt (6); };
    const auto value7 = [&] { return random.nextInt (128); };

    for (int i = 0; i < length; ++i)
    {
        // Twenty equally likely branches: note-ons take three (15%), note-offs two, velocity-0
        // note-ons one, pitch wheel two, sustain two, and branches 18 and 19 send controller 1.
        switch (random.nextInt (20))
        {
            case 0:
            case 1:
            case 2:
                stream.push_back (
                    juce::MidiMessage::noteOn (channel(), note(), (juce::uint8) (1 + random.nextInt (127))));
                break;
            case 3:
            case 4:
                stream.push_back (juce::MidiMessage::noteOff (channel(), note(), (juce::uint8) value7()));
                break;
            case 5:
                stream.push_back (juce::MidiMessage::noteOn (channel(), note(), (juce::uint8) 0));
                break;
            case 6:
            case 7:
                stream.push_back (juce::MidiMessage::pitchWheel (channel(), random.nextInt (16384)));
                break;
            case 8:
                stream.push_back (juce::MidiMessage::channelPressureChange (channel(), value7()));
                break;
            case 9:
                stream.push_back (juce::MidiMessage::controllerEvent (channel(), 74, value7()));
                break;
            case 10:
                stream.push_back (
                    juce::MidiMessage::controllerEvent (channel(), random.nextBool() ? 102 : 106, value7()));
                break;
            case 11:
                stream.push_back (juce::MidiMessage::controllerEvent (channel(), 70, value7()));
                break;
            case 12:
            case 13:
                // Controller 64 is the sustain pedal and 66 sostenuto, each sent fully on (127) or
                // off (0).
                stream.push_back (juce::MidiMessage::controllerEvent (channel(), 64, random.nextBool() ? 127 : 0));
                break;
            case 14:
                stream.push_back (juce::MidiMessage::controllerEvent (channel(), 66, random.nextBool() ? 127 : 0));
                break;
            case 15:
                stream.push_back (juce::MidiMessage::aftertouchChange (channel(), note(), value7()));
                break;
            case 16:
                // Fires on one message in eighty overall (1/20 * 1/4); the alternative is
                // controller 121, reset all controllers.
                if (random.nextInt (4) == 0)
                    stream.push_back (random.nextBool() ? juce::MidiMessage::allNotesOff (channel())
                                                        : juce::MidiMessage::controllerEvent (channel(), 121, 0));
                break;
            case 17:
            {
                // A pitch-bend range (registered parameter 0) for the channel's zone.
                const auto c = channel();
                // The range runs 0 to 96 semitones; the generator returns the several controller
                // messages of one registered-parameter change, all appended in order.
                for (const auto& m : juce::MidiRPNGenerator::generate (c, 0, random.nextInt (97), false, false))
                    stream.push_back (m.getMessage());
                break;
            }
            default:
                stream.push_back (juce::MidiMessage::controllerEvent (channel(), 1, value7())); // ignored by both
                break;
        }
    }
    return stream;
}

// Pairs one configuration applied to each side with the channel span its random stream uses.
struct Setup
{
    std::string name;
    std::function<void (juce::MPEInstrument&)> juceSide;
    std::function<void (MPENoteTracker&)> ourSide;
    int firstChannel, lastChannel;
};

template <typename Instrument>
void useTracking (Instrument& instrument, juce::MPEInstrument::TrackingMode mode)
{
    instrument.setPressureTrackingMode (mode);
    instrument.setPitchbendTrackingMode (mode);
    instrument.setTimbreTrackingMode (mode);
}

template <typename Instrument>
void useLowerZone (Instrument& instrument, int members, juce::MPEInstrument::TrackingMode mode)
{
    juce::MPEZoneLayout layout;
    // The arguments are the member count, the per-note bend range and the master bend range; 15
    // members cover channels 2 to 16 with channel 1 as master.
    layout.setLowerZone (members, 48, 2);
    instrument.setZoneLayout (layout);
    useTracking (instrument, mode);
}

template <typename Instrument>
void useTwoZones (Instrument& instrument)
{
    juce::MPEZoneLayout layout;
    // Lower zone: master 1, members 2 to 7, ranges 24 and 3; upper zone: master 16, members 15
    // down to 9, ranges 12 and 5; channel 8 is in neither.
    layout.setLowerZone (6, 24, 3);
    layout.setUpperZone (7, 12, 5);
    instrument.setZoneLayout (layout);
}

std::vector<Setup> setups()
{
    using I = juce::MPEInstrument;
    std::vector<Setup> table;
    table.push_back ({ "legacy, all channels, bend range 7",
                       [] (I& i) { i.enableLegacyMode (7); },
                       [] (MPENoteTracker& t) { t.enableLegacyMode (7); },
                       1,
                       16 });
    table.push_back ({ "legacy, channels 3 to 9",
                       [] (I& i) {
                           // The range is half-open, so {3, 10} means channels 3 to 9; the stream
                           // spans 1 to 12, so messages also fall outside it.
                           i.enableLegacyMode (2, { 3, 10 });
                       },
                       [] (MPENoteTracker& t) {
                           t.enableLegacyMode (2, { 3, 10 });
                       },
                       1,
                       12 });
    // Each of the four tracking modes, over channels 1 to 4 only, so several notes share a member
    // channel and the mode decides which of them expression reaches.
    for (const auto mode :
         { I::lastNotePlayedOnChannel, I::lowestNoteOnChannel, I::highestNoteOnChannel, I::allNotesOnChannel })
        table.push_back ({ "lower zone of 15, tracking mode " + std::to_string ((int) mode),
                           [mode] (I& i) { useLowerZone (i, 15, mode); },
                           [mode] (MPENoteTracker& t) { useLowerZone (t, 15, mode); },
                           1,
                           4 });
    // Five members are channels 2 to 6; the stream reaches channel 8, beyond the zone.
    table.push_back ({ "lower zone of 5, channels beyond it",
                       [] (I& i) { useLowerZone (i, 5, I::lastNotePlayedOnChannel); },
                       [] (MPENoteTracker& t) { useLowerZone (t, 5, I::lastNotePlayedOnChannel); },
                       1,
                       8 });
    table.push_back (
        { "two zones", [] (I& i) { useTwoZones (i); }, [] (MPENoteTracker& t) { useTwoZones (t); }, 1, 16 });
    // Channels 14 to 16 mix upper-zone members with its master channel 16.
    table.push_back ({ "two zones, near the master channels",
                       [] (I& i) { useTwoZones (i); },
                       [] (MPENoteTracker& t) { useTwoZones (t); },
                       14,
                       16 });
    return table;
}
} // namespace

TEST (MPENoteTracker, FollowsJucesInstrumentOnTheSameStream)
{
    for (const auto& setup : setups())
    {
        for (int seed = 1; seed <= 3; ++seed)
        {
            SCOPED_TRACE (setup.name + ", seed " + std::to_string (seed));
            juce::MPEInstrument reference;
            MPENoteTracker tracker;
            Recorder expected, actual;
            reference.addListener (&expected);
            tracker.addListener (&actual);
            setup.juceSide (reference);
            setup.ourSide (tracker);

            // Streams differ per seed, and between setups only where the first channel differs:
            // with first channel 1 the seeds are 32, 63 and 94, with 14 they are 45, 76 and 107.
            const auto stream =
                randomStream (seed * 31 + setup.firstChannel, setup.firstChannel, setup.lastChannel, 3000);
            for (size_t i = 0; i < stream.size(); ++i)
            {
                reference.processNextMidiEvent (stream[i]);
                tracker.processNextMidiEvent (stream[i]);
                // Asserting after each message stops at the first divergence and names the message
                // that caused it.
                ASSERT_EQ (actual.events, expected.events)
                    << "after message " << i << ": " << stream[i].getDescription();
                ASSERT_EQ (notesOf (tracker), notesOf (reference)) << "after message " << i;
            }

            // Ending with releaseAllNotes also compares the release callbacks, and the tracker
            // must then hold no notes.
            reference.releaseAllNotes();
            tracker.releaseAllNotes();
            EXPECT_EQ (actual.events, expected.events);
            EXPECT_EQ (tracker.getNumPlayingNotes(), 0);
        }
    }
}

TEST (MPENoteTracker, RoutesExpressionToTheNoteItBelongsTo)
{
    struct Case
    {
        const char* name;
        bool legacy;
        juce::MidiMessage message;
        // Expected per note after the message: notes on channel 2 (note 60) and channel 3 (note 64).
        float bend2, bend3;
        int pressure2, pressure3, timbre2, timbre3;
    };

    // 12288 is 4096 of the 8191 steps above centre, about 0.5 of the range: member range 48 gives
    // 24 semitones, master range 2 gives 1, legacy range 12 gives 6, within the 0.01 tolerance.
    const auto quarterUp = 8192 + 4096; // half of the upward range
    // Pressure starts at 0 and timbre at the centre 8192, so those columns show which note a
    // message reached; 7-bit 127 reads as 16383 in 14 bits.
    const std::vector<Case> cases {
        { "MPE: member bend moves its own note only",
          false,
          juce::MidiMessage::pitchWheel (3, quarterUp),
          0.0f,
          24.0f,
          0,
          0,
          8192,
          8192 },
        { "MPE: master bend moves every note by the master range",
          false,
          juce::MidiMessage::pitchWheel (1, quarterUp),
          1.0f,
          1.0f,
          0,
          0,
          8192,
          8192 },
        { "MPE: member pressure",
          false,
          juce::MidiMessage::channelPressureChange (2, 127),
          0.0f,
          0.0f,
          16383,
          0,
          8192,
          8192 },
        { "MPE: master pressure reaches every note",
          false,
          juce::MidiMessage::channelPressureChange (1, 127),
          0.0f,
          0.0f,
          16383,
          16383,
          8192,
          8192 },
        { "MPE: member timbre", false, juce::MidiMessage::controllerEvent (3, 74, 0), 0.0f, 0.0f, 0, 0, 8192, 0 },
        { "legacy: bend on a channel moves the notes of that channel by the legacy range",
          true,
          juce::MidiMessage::pitchWheel (2, quarterUp),
          6.0f,
          0.0f,
          0,
          0,
          8192,
          8192 },
        { "legacy: channel 1 is no master",
          true,
          juce::MidiMessage::pitchWheel (1, quarterUp),
          0.0f,
          0.0f,
          0,
          0,
          8192,
          8192 },
        { "legacy: polyphonic aftertouch is not a pressure",
          true,
          juce::MidiMessage::aftertouchChange (3, 64, 127),
          0.0f,
          0.0f,
          0,
          0,
          8192,
          8192 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MPENoteTracker tracker;
        if (c.legacy)
            tracker.enableLegacyMode (12);
        else
            useLowerZone (tracker, 15, juce::MPEInstrument::lastNotePlayedOnChannel);
        // Two notes on separate channels, 2 and 3, before the one message under test.
        tracker.processNextMidiEvent (juce::MidiMessage::noteOn (2, 60, 0.5f));
        tracker.processNextMidiEvent (juce::MidiMessage::noteOn (3, 64, 0.5f));
        tracker.processNextMidiEvent (c.message);

        const auto on2 = tracker.getNote (2, 60);
        const auto on3 = tracker.getNote (3, 64);
        EXPECT_NEAR (on2.totalPitchbendInSemitones, c.bend2, 0.01f);
        EXPECT_NEAR (on3.totalPitchbendInSemitones, c.bend3, 0.01f);
        EXPECT_EQ (on2.pressure.as14BitInt(), c.pressure2);
        EXPECT_EQ (on3.pressure.as14BitInt(), c.pressure3);
        EXPECT_EQ (on2.timbre.as14BitInt(), c.timbre2);
        EXPECT_EQ (on3.timbre.as14BitInt(), c.timbre3);
    }
}

TEST (MPENoteTracker, PedalsHoldNotesAndAllNotesOffEndsThem)
{
    MPENoteTracker tracker;
    Recorder recorder;
    tracker.addListener (&recorder);
    tracker.enableLegacyMode();

    tracker.processNextMidiEvent (juce::MidiMessage::noteOn (1, 60, 0.5f));
    tracker.processNextMidiEvent (juce::MidiMessage::controllerEvent (1, 64, 127));
    // With controller 64 on for channel 1, this note-off leaves 1/60 sounding as sustained.
    tracker.processNextMidiEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 32));
    EXPECT_EQ (tracker.getNote (1, 60).keyState, juce::MPENote::sustained) << "the pedal holds a released key";

    tracker.processNextMidiEvent (juce::MidiMessage::noteOn (1, 62, 0.5f));
    EXPECT_EQ (tracker.getNote (1, 62).keyState, juce::MPENote::keyDownAndSustained);
    tracker.processNextMidiEvent (juce::MidiMessage::noteOn (2, 64, 0.5f));
    EXPECT_EQ (tracker.getNote (2, 64).keyState, juce::MPENote::keyDown) << "the pedal is per channel in legacy mode";

    recorder.events.clear();
    // Lifting the pedal gives two callbacks, the second releasing 1/60 with its note-off velocity:
    // 32 in 7 bits reads 4096 in 14 bits (32 * 128).
    tracker.processNextMidiEvent (juce::MidiMessage::controllerEvent (1, 64, 0));
    EXPECT_EQ (tracker.getNumPlayingNotes(), 2) << "lifting the pedal ends the released key only";
    ASSERT_EQ (recorder.events.size(), 2u);
    EXPECT_EQ (recorder.events[1].rfind ("released 1/60", 0), 0u) << recorder.events[1];
    EXPECT_NE (recorder.events[1].find ("off 4096"), std::string::npos) << "with its own note-off velocity";

    // Acts on channel 2 only, so 2/64 ends and 1/62 stays.
    tracker.processNextMidiEvent (juce::MidiMessage::allNotesOff (2));
    EXPECT_EQ (tracker.getNumPlayingNotes(), 1) << "all notes off acts on its channel";
    tracker.releaseAllNotes();
    EXPECT_EQ (tracker.getNumPlayingNotes(), 0);
    EXPECT_FALSE (tracker.getNote (1, 62).isValid());
}

TEST (MPENoteTracker, AtCapacityANewNoteEndsTheLeastMissedOneWithoutAllocating)
{
    struct ReleaseCounter final : juce::MPEInstrument::Listener
    {
        void noteReleased (juce::MPENote) override { ++released; }
        int released = 0;
    };

    MPENoteTracker tracker;
    ReleaseCounter counter;
    tracker.addListener (&counter);
    tracker.enableLegacyMode();

    // Note i goes to channel 1 + i / 128, key i % 128, so channels fill 128 keys at a time and the
    // first note is 1/0.
    const auto fill = [&tracker]
    {
        for (int i = 0; i < MPENoteTracker::capacity; ++i)
            tracker.noteOn (1 + i / 128, i % 128, juce::MPEValue::from7BitInt (100));
    };

    // Both probes stay open through every step below, so eviction, releaseAllNotes and pedal
    // handling must neither allocate nor take a blocking lock.
    allocationprobe::Scope allocations;
    lockprobe::Scope locks;

    // Keys held: the oldest note goes.
    fill();
    ASSERT_EQ (tracker.getNumPlayingNotes(), MPENoteTracker::capacity);
    // With every key down the oldest note, 1/0, is ended; the rest keep their order, so index 0
    // then holds 1/1, and the new note goes last.
    tracker.noteOn (16, 5, juce::MPEValue::from7BitInt (100));
    EXPECT_EQ (tracker.getNumPlayingNotes(), MPENoteTracker::capacity);
    EXPECT_EQ (tracker.getNote (0).initialNote, 1) << "the oldest note made room";
    EXPECT_EQ (tracker.getNote (MPENoteTracker::capacity - 1).midiChannel, 16) << "the new note plays";

    // A pedal holding released keys: the oldest of those goes before any key still down.
    tracker.releaseAllNotes();
    // The pedal goes down on channel 2 before the refill, so keys released there stay sustained.
    tracker.processNextMidiEvent (juce::MidiMessage::controllerEvent (2, 64, 127));
    fill();
    // Key 7 is released before key 3, but 2/3 was added earlier and is the one ended: age is when
    // a note was added, not when its key was released.
    tracker.noteOff (2, 7, juce::MPEValue::from7BitInt (10));
    tracker.noteOff (2, 3, juce::MPEValue::from7BitInt (10));
    tracker.noteOn (16, 5, juce::MPEValue::from7BitInt (100));
    EXPECT_FALSE (tracker.getNote (2, 3).isValid()) << "the oldest note only the pedal holds made room";
    EXPECT_TRUE (tracker.getNote (2, 7).isValid());
    EXPECT_TRUE (tracker.getNote (1, 0).isValid()) << "keys still down stay";

    // Counted over the whole sequence; the release total below adds the first eviction, the
    // capacity notes releaseAllNotes ended, and the second eviction.
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (locks.count(), 0);
    // Every note that made room was announced as released, so a voice playing it stops.
    EXPECT_EQ (counter.released, 1 + MPENoteTracker::capacity + 1);
}

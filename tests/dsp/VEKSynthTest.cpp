/*
 * Tests the synthesiser through SynthTestRig: voice allocation and stealing, voice switches and
 * display focus, MIDI and MPE expression, splitting blocks at events, mode switches, notes that
 * must not hang, and control requests from several threads. Most tests go through PlayRig, whose
 * play() renders one block with every message at sample 0, and then read back the state of the
 * voices. Tests that depend on the global play settings build ScopedPlaySettings before the rig,
 * so the rig reads those settings and they are restored afterwards.
 */
#include "dsp/SynthTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using synthtest::SynthTestRig;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

juce::MidiMessage noteOn (int note, int channel = 1)
{
    // Note-ons are sent at velocity 100 and note-offs at velocity 64.
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100);
}
juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64);
}

// A prepared rig with `voices` voices switched on, shuffle off, the given stealing mode and an envelope
// voice whose released notes end after `releaseSeconds`.
struct PlayRig
{
    // The rig is prepared before any parameter is set. Shuffle is switched off so that free voices
    // are taken in voice order.
    explicit PlayRig (int voices, int stealingMode = VEKSynth::stealOldest, float releaseSeconds = 0.005f)
    {
        rig.prepare (rate, blockSize);
        rig.useEnvelopeVoice (releaseSeconds);
        rig.set (VOICES_SELECTOR_SHUFFLE, 0.0f);
        // Modes inside the choice range go through the parameter, as the host would send them. Any
        // other value goes straight to the synthesiser, because the parameter's range would clamp
        // it.
        if (stealingMode >= VEKSynth::stealOldest && stealingMode <= VEKSynth::stealNone)
            rig.set (VOICE_STEALING_MODE, (float) stealingMode);
        else
            rig.synth.parameterChanged (VOICE_STEALING_MODE, (float) stealingMode); // beyond the choice list
        rig.enableVoices (voices);
    }

    void play (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        for (const auto& message : messages)
            midi.addEvent (message, 0);
        // play() renders exactly one block, so every message lands at sample 0 of the same block.
        rig.renderStretch (blockSize, blockSize, midi);
    }

    // The sample count is truncated: 0.02 s is 960 samples, rendered as three blocks of 256 and
    // one of 192.
    void renderSeconds (double seconds) { rig.renderStretch ((int) (seconds * rate), blockSize); }

    // The note each voice holds, -1 for none.
    std::vector<int> notes()
    {
        std::vector<int> result;
        for (int v = 0; v < SynthTestRig::numVoices; ++v)
            result.push_back (rig.voice (v).holdsValidNote() ? rig.voice (v).getCurrentlyPlayingNote().initialNote
                                                             : -1);
        return result;
    }

    int activeVoices()
    {
        int count = 0;
        for (int v = 0; v < SynthTestRig::numVoices; ++v)
            count += rig.voice (v).isActive() ? 1 : 0;
        return count;
    }

    SynthTestRig rig;
};

const char* modeName (int mode)
{
    // Names are indexed by the mode's value, from stealOldest to stealNone. Any other value, such
    // as 9, gives "?".
    static const char* names[] = { "Oldest", "Lowest", "Highest", "Oldest Not High/Low", "None" };
    return mode >= 0 && mode < 5 ? names[mode] : "?";
}
} // namespace

TEST (VEKSynthAllocation, FreeVoicesInOrderThenTheStealingModeDecides)
{
    struct Case
    {
        int voices;
        std::vector<int> held; // played one per block, held; voice k gets held[k]
        int mode;
        int stolenVoice; // the voice the extra note takes, -1 when it is dropped
    };

    // Reading the first rows: voices 0 to 3 hold 60, 70, 64 and 67. Lowest takes voice 0 (60),
    // Highest takes voice 1 (70), and Oldest Not High/Low skips both of those and takes voice 2
    // (64). With only two voices there is no note that is neither lowest nor highest, and voice 0,
    // the oldest, is taken.
    const std::vector<Case> cases {
        { 4, { 60, 70, 64, 67 }, VEKSynth::stealOldest, 0 },
        { 4, { 60, 70, 64, 67 }, VEKSynth::stealLowest, 0 },
        { 4, { 60, 70, 64, 67 }, VEKSynth::stealHighest, 1 },
        { 4, { 60, 70, 64, 67 }, VEKSynth::stealOldestNotHighLow, 2 },
        { 4, { 60, 70, 64, 67 }, VEKSynth::stealNone, -1 },
        { 4, { 70, 60, 64, 67 }, VEKSynth::stealOldest, 0 },
        { 4, { 70, 60, 64, 67 }, VEKSynth::stealLowest, 1 },
        { 4, { 70, 60, 64, 67 }, VEKSynth::stealHighest, 0 },
        { 3, { 60, 64, 67 }, VEKSynth::stealOldestNotHighLow, 1 },
        { 3, { 60, 64, 67 }, VEKSynth::stealLowest, 0 },
        { 3, { 60, 64, 67 }, VEKSynth::stealHighest, 2 },
        { 2, { 67, 60 }, VEKSynth::stealOldestNotHighLow, 0 },
        { 2, { 60, 67 }, VEKSynth::stealOldestNotHighLow, 0 },
        { 1, { 60 }, VEKSynth::stealOldest, 0 },
        { 1, { 60 }, VEKSynth::stealLowest, 0 },
        { 1, { 60 }, VEKSynth::stealHighest, 0 },
        { 1, { 60 }, VEKSynth::stealOldestNotHighLow, 0 },
        { 1, { 60 }, VEKSynth::stealNone, -1 },
        { 8, { 60, 61, 62, 63, 64, 65, 66, 67 }, VEKSynth::stealOldest, 0 },
        { 8, { 60, 61, 62, 63, 64, 65, 66, 67 }, VEKSynth::stealOldestNotHighLow, 1 },
        { 4, { 60, 70, 64, 67 }, 9, 0 }, // an unknown stored mode counts as "Oldest"
    };

    for (const auto& c : cases)
    {
        PlayRig play (c.voices, c.mode);
        std::vector<int> expected (SynthTestRig::numVoices, -1);

        // Each note is played in a block of its own, so voice k gets held[k] and the start times
        // differ from block to block.
        for (size_t k = 0; k < c.held.size(); ++k)
        {
            play.play ({ noteOn (c.held[k]) });
            expected[k] = c.held[k];
        }
        ASSERT_EQ (play.notes(), expected) << "free voices are taken in voice order";

        // Note 72 is above every held note and needs a voice when none is free.
        play.play ({ noteOn (72) });
        if (c.stolenVoice >= 0)
            expected[(size_t) c.stolenVoice] = 72;

        EXPECT_EQ (play.notes(), expected) << c.voices << " voices, mode " << modeName (c.mode);
    }
}

TEST (VEKSynthAllocation, ReleasedButSoundingVoicesAreStolenFirstEarliestReleaseFirst)
{
    for (int mode = VEKSynth::stealOldest; mode <= VEKSynth::stealNone; ++mode)
    {
        PlayRig play (4, mode, 2.0f);
        // Voices 0 to 3 hold 60, 64, 67 and 70. Note 67 on voice 2 is released before note 60 on
        // voice 0. The 2 s release keeps both sounding, so neither voice is free yet.
        play.play ({ noteOn (60), noteOn (64), noteOn (67), noteOn (70) });
        play.play ({ noteOff (67) });
        play.play ({ noteOff (60) });
        ASSERT_EQ (play.activeVoices(), 4) << "released notes still sound";

        play.play ({ noteOn (72) });
        // In every mode except None, the new note takes voice 2, the earliest release, before the
        // stealing rule is applied at all.
        const auto expected = mode == VEKSynth::stealNone ? std::vector<int> { 60, 64, 67, 70, -1, -1, -1, -1 }
                                                          : std::vector<int> { 60, 64, 72, 70, -1, -1, -1, -1 };
        EXPECT_EQ (play.notes(), expected) << modeName (mode);
    }
}

TEST (VEKSynthAllocation, NotesWithoutAnyEnabledVoiceAreDropped)
{
    PlayRig play (0);
    play.play ({ noteOn (60) });
    EXPECT_EQ (play.activeVoices(), 0);
    play.play ({ noteOff (60) });
    EXPECT_EQ (play.activeVoices(), 0);
    // The note tracker must not keep the dropped note either.
    EXPECT_EQ (play.rig.instrument.getNumPlayingNotes(), 0);
}

TEST (VEKSynthAllocation, ShufflePicksAmongTheEnabledFreeVoices)
{
    PlayRig play (4);
    play.rig.set (VOICES_SELECTOR_SHUFFLE, 1.0f);
    std::set<int> firstVoices;

    // Each trial releases all three notes and renders 20 ms, four times the 5 ms release, so that
    // all voices are free again before the next trial.
    for (int trial = 0; trial < 60; ++trial)
    {
        play.play ({ noteOn (60), noteOn (62), noteOn (64) });

        std::set<int> used;
        for (int v = 0; v < SynthTestRig::numVoices; ++v)
        {
            if (!play.rig.voice (v).holdsValidNote())
                continue;
            used.insert (v);
            if (play.rig.voice (v).getCurrentlyPlayingNote().initialNote == 60)
                firstVoices.insert (v);
        }
        ASSERT_EQ (used.size(), 3u);
        EXPECT_LT (*used.rbegin(), 4) << "only enabled voices are chosen";

        play.play ({ noteOff (60), noteOff (62), noteOff (64) });
        play.renderSeconds (0.02);
        ASSERT_EQ (play.activeVoices(), 0);
    }

    // Across the 60 trials, every enabled voice has to be chosen at least once for the first note.
    EXPECT_EQ (firstVoices, (std::set<int> { 0, 1, 2, 3 }));
}

TEST (VEKSynthVoiceSwitches, StopTheVoiceAndMoveTheDisplayFocus)
{
    PlayRig play (4);
    auto& rig = play.rig;
    auto& synth = rig.synth;

    play.play ({ noteOn (60) });
    play.play ({ noteOn (62) });
    play.play ({ noteOn (64) });
    // The voice that started most recently, voice 2 with note 64, holds the focus.
    EXPECT_TRUE (rig.voice (2).getCurrentOsc()->hasFocus());
    EXPECT_EQ (rig.shared.focusedVoice.load(), 2);

    // Switches reach the voices at the start of the next block.
    rig.set (VOICES_ENABLED + "2", 0.0f);
    EXPECT_TRUE (rig.voice (2).holdsValidNote());
    EXPECT_TRUE (rig.voice (2).getCurrentOsc()->hasFocus());

    // Switching off the focused voice hands the focus to the most recently started enabled voice.
    play.play ({});
    EXPECT_FALSE (rig.voice (2).holdsValidNote());
    EXPECT_FALSE (rig.voice (2).getCurrentOsc()->hasFocus());
    EXPECT_TRUE (rig.voice (1).getCurrentOsc()->hasFocus());
    EXPECT_EQ (rig.shared.focusedVoice.load(), 1);

    // Switching a voice on gives it the focus.
    rig.set (VOICES_ENABLED + "5", 1.0f);
    play.play ({});
    for (int v = 0; v < SynthTestRig::numVoices; ++v)
        EXPECT_EQ (rig.voice (v).getCurrentOsc()->hasFocus(), v == 5) << "voice " << v;
    EXPECT_EQ (rig.shared.focusedVoice.load(), 5);

    // Any switch change stops the voice's note at once; indexes outside the list change nothing.
    synth.parameterChanged (VOICES_ENABLED + "0", 1.0f);
    play.play ({});
    EXPECT_FALSE (rig.voice (0).holdsValidNote());
    // Index 12 is past the last voice and -1 is before the first, so both are ignored and voice 1
    // keeps note 62.
    synth.parameterChanged (VOICES_ENABLED + "12", 0.0f);
    synth.parameterChanged (VOICES_ENABLED + "-1", 0.0f);
    play.play ({});
    EXPECT_TRUE (rig.voice (1).holdsValidNote());
    EXPECT_TRUE (rig.voice (1).enabled.load());

    // A dropped note leaves the focus where it was.
    rig.set (VOICE_STEALING_MODE, (float) VEKSynth::stealNone);
    // Only voice 0 is on and nothing is stolen, so 50 takes voice 0 and 52 is dropped.
    rig.enableVoices (1);
    play.play ({ noteOn (50) });
    play.play ({ noteOn (52) });
    EXPECT_TRUE (rig.voice (0).getCurrentOsc()->hasFocus());
}

TEST (VEKSynthMidi, LegacyModeAppliesChannelExpressionToEveryVoice)
{
    synthtest::ScopedPlaySettings settings;
    settings.mpeMode (false).classicRange (2);
    PlayRig play (2);
    auto& rig = play.rig;
    auto& first = rig.voice (0);
    auto& second = rig.voice (1);
    ASSERT_NE (first.mpeModulator, nullptr);

    play.play ({ noteOn (60, 1), noteOn (64, 3) });

    play.play ({ juce::MidiMessage::controllerEvent (5, 1, 127) });
    // The factor 0.007874016 is 1/127, so controller value 127 gives 1. The message is on channel
    // 5, which holds no note, but in legacy mode it still reaches both voices.
    EXPECT_FLOAT_EQ (first.modWheel, 127.0f * 0.007874016f);
    EXPECT_FLOAT_EQ (second.mpeModulator->modWheelSmoother.getTargetValue(), 1.0f);

    play.play ({ juce::MidiMessage::channelPressureChange (7, 64) });
    EXPECT_FLOAT_EQ (first.channelPressure, 64.0f * 0.007874016f);
    EXPECT_FLOAT_EQ (second.mpeModulator->pressureSmoother.getTargetValue(), 64.0f * 0.007874016f);

    play.play ({ juce::MidiMessage::pitchWheel (9, 16383) });
    // 16383 is the top of the 14-bit wheel: (16383 - 8192) / 8192 = 8191/8192 of the 2-semitone
    // range, about 1.99976. The smoother's target is the unscaled fraction.
    EXPECT_NEAR (rig.synth.getChannelPitchBend(), 2.0f * 8191.0f / 8192.0f, 1e-5f);
    EXPECT_NEAR (first.getNoteBend(), 2.0f * 8191.0f / 8192.0f, 1e-5f);
    EXPECT_NEAR (second.mpeModulator->pitchBendSmoother.getTargetValue(), 8191.0f / 8192.0f, 1e-5f);

    // Polyphonic aftertouch reaches only the voice with that note on that channel.
    play.play ({ juce::MidiMessage::aftertouchChange (3, 64, 127) });
    // Pressure 127 on channel 3, note 64, reaches only the second voice's smoother. The first
    // voice keeps the earlier channel pressure of 64/127, and the second voice's channelPressure
    // field is left unchanged.
    EXPECT_FLOAT_EQ (second.mpeModulator->pressureSmoother.getTargetValue(), 1.0f);
    EXPECT_FLOAT_EQ (first.mpeModulator->pressureSmoother.getTargetValue(), 64.0f * 0.007874016f);
    EXPECT_FLOAT_EQ (second.channelPressure, 64.0f * 0.007874016f);

    const auto slideBefore = first.mpeModulator->slideSmoother.getTargetValue();
    // Controller 74 arrives on channel 11, yet it changes the slide of the voice whose note came
    // in on channel 1.
    play.play ({ juce::MidiMessage::controllerEvent (11, 74, 127) });
    EXPECT_NE (first.mpeModulator->slideSmoother.getTargetValue(), slideBefore) << "controller 74 slides every voice";
}

TEST (VEKSynthMidi, MpeModeTakesPerNoteExpressionFromMemberChannelsAndChannelExpressionFromTheMaster)
{
    synthtest::ScopedPlaySettings settings;
    settings.mpeMode (true).mpeRange (48).classicRange (2);
    PlayRig play (2);
    auto& rig = play.rig;
    ASSERT_TRUE (rig.synth.isTrueMpeMode());
    auto& first = rig.voice (0);
    auto& second = rig.voice (1);

    // Both notes come in on member channels of the lower zone, not on the master channel 1.
    play.play ({ noteOn (60, 2), noteOn (64, 3) });
    ASSERT_EQ (play.notes()[0], 60);
    ASSERT_EQ (play.notes()[1], 64);

    // Member-channel pressure skips the channel handling and reaches only the note on that channel.
    play.play ({ juce::MidiMessage::channelPressureChange (3, 127) });
    EXPECT_EQ (second.channelPressure, 0.0f);
    EXPECT_NEAR (second.mpeModulator->pressureSmoother.getTargetValue(), 1.0f, 1e-5f);
    EXPECT_EQ (first.mpeModulator->pressureSmoother.getTargetValue(), 0.0f);

    // Per-note bend in semitones of the per-note range.
    play.play ({ juce::MidiMessage::pitchWheel (2, 8192 + 4096) });
    // 8192 + 4096 is half of the upward travel, so 0.5 × 48 = 24 semitones, and only on channel
    // 2's voice.
    EXPECT_NEAR (first.getNoteBend(), 24.0f, 0.01f);
    EXPECT_EQ (second.getNoteBend(), 0.0f);

    // The master channel acts on every voice, through the channel handling and the master bend.
    play.play ({ juce::MidiMessage::channelPressureChange (1, 64) });
    EXPECT_FLOAT_EQ (first.channelPressure, 64.0f * 0.007874016f);
    EXPECT_FLOAT_EQ (second.channelPressure, 64.0f * 0.007874016f);

    play.play ({ juce::MidiMessage::pitchWheel (1, 0) });
    // Wheel value 0 on the master channel is full down: -1 × the master range of 2 gives -2
    // semitones, even for the voice whose own per-note bend is 0.
    EXPECT_NEAR (second.getNoteBend(), -2.0f, 0.01f);
}

TEST (VEKSynthBlocks, SplitsAtEventsWithOneShortFirstSubBlock)
{
    // This synthesiser records each sub-block's start and length instead of rendering audio. For
    // every event handled it also records the note number and how many sub-blocks came before it.
    struct RecordingSynth final : VEKSynth
    {
        using VEKSynth::renderNextSubBlock;
        using VEKSynth::VEKSynth;

        void handleMidiEvent (const juce::MidiMessage& message) override
        {
            handled.push_back ({ message.getNoteNumber(), (int) blocks.size() });
            VEKSynth::handleMidiEvent (message);
        }

        void renderNextSubBlock (juce::AudioBuffer<float>&, int start, int count) override
        {
            blocks.push_back ({ start, count });
        }

        std::vector<std::pair<int, int>> blocks;
        std::vector<std::pair<int, int>> handled; // note number, sub-blocks rendered before it
    };

    struct Case
    {
        std::vector<int> eventPositions;
        std::vector<std::pair<int, int>> blocks;
        int eventsHandled;
    };

    // In the row with events at 0, 5, 20, 37 and 255: the event at 0 is handled before anything is
    // rendered, and the event at 5 ends a short first sub-block. The event at 20 comes 15 samples
    // after that split and starts no sub-block of its own, while the event at 37 does. The event
    // at 256 in the last row lies outside the 256-sample block and is never handled.
    const std::vector<Case> cases {
        { {}, { { 0, 256 } }, 0 },
        { { 0 }, { { 0, 256 } }, 1 },
        { { 1 }, { { 0, 1 }, { 1, 255 } }, 1 },
        { { 1, 10, 40 }, { { 0, 1 }, { 1, 39 }, { 40, 216 } }, 3 },
        { { 0, 5, 20, 37, 255 }, { { 0, 5 }, { 5, 32 }, { 37, 218 }, { 255, 1 } }, 5 },
        { { 100, 256 }, { { 0, 100 }, { 100, 156 } }, 1 },
    };

    for (const auto& c : cases)
    {
        MPENoteTracker instrument;
        RecordingSynth synth (instrument);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (size_t i = 0; i < c.eventPositions.size(); ++i)
            midi.addEvent (noteOn (40 + (int) i), c.eventPositions[i]);

        synth.renderNextBlock (buffer, midi, 0, 256);

        EXPECT_EQ (synth.blocks, c.blocks);
        ASSERT_EQ ((int) synth.handled.size(), c.eventsHandled);
        // Only the case with an event at sample 0 can check that the event came before any
        // sub-block.
        if (!c.eventPositions.empty() && c.eventPositions[0] == 0)
        {
            EXPECT_EQ (synth.handled[0].second, 0) << "an event at sample 0 comes before any rendering";
        }
    }
}

TEST (VEKSynthModes, ASwitchStopsEveryVoiceAndSetsUpTheInstrument)
{
    synthtest::ScopedPlaySettings settings;
    // The per-note range of 200 is far above what the instrument accepts, to show it being
    // clamped.
    settings.classicRange (3).mpeRange (200);
    PlayRig play (4);
    auto& synth = play.rig.synth;
    auto& instrument = play.rig.instrument;

    EXPECT_TRUE (instrument.isLegacyModeEnabled());
    EXPECT_EQ (instrument.getLegacyModePitchbendRange(), 3);

    play.play ({ noteOn (60), noteOn (64) });
    synth.setTrueMpeMode (true);
    EXPECT_FALSE (synth.isTrueMpeMode()) << "the switch waits for the next block";
    EXPECT_EQ (play.activeVoices(), 2);
    // applyPendingCommands is called directly, so the queued switch takes effect without rendering
    // a block.
    synth.applyPendingCommands();
    EXPECT_TRUE (synth.isTrueMpeMode());
    EXPECT_EQ (play.activeVoices(), 0) << "a mode switch stops every voice at once";
    EXPECT_EQ (instrument.getNumPlayingNotes(), 0);
    const auto lower = instrument.getZoneLayout().getLowerZone();
    // Fifteen member channels are channels 2 to 16 around master channel 1, the largest lower zone
    // MPE allows.
    EXPECT_EQ (lower.numMemberChannels, 15);
    EXPECT_EQ (lower.perNotePitchbendRange, 96) << "clamped";
    EXPECT_EQ (lower.masterPitchbendRange, 3);
    EXPECT_FALSE (instrument.getZoneLayout().getUpperZone().isActive());

    // Asking for the mode already in force changes nothing.
    play.play ({ noteOn (60, 2) });
    synth.setTrueMpeMode (true);
    synth.applyPendingCommands();
    // With the same mode and unchanged ranges, the note on channel 2 keeps playing.
    EXPECT_EQ (play.activeVoices(), 1);

    // ...unless the saved pitch-bend ranges changed since (a settings save asks again): the
    // instrument takes them, and no voice is stopped at once.
    settings.mpeRange (24).classicRange (4);
    synth.setTrueMpeMode (true);
    synth.applyPendingCommands();
    EXPECT_TRUE (synth.isTrueMpeMode());
    EXPECT_EQ (instrument.getZoneLayout().getLowerZone().perNotePitchbendRange, 24);
    EXPECT_EQ (instrument.getZoneLayout().getLowerZone().masterPitchbendRange, 4);

    settings.classicRange (5);
    synth.setTrueMpeMode (false);
    synth.applyPendingCommands();
    // Switching back to legacy mode ends the remaining note at once and takes the new classic
    // range of 5.
    EXPECT_EQ (play.activeVoices(), 0);
    EXPECT_TRUE (instrument.isLegacyModeEnabled());
    EXPECT_EQ (instrument.getLegacyModePitchbendRange(), 5);
}

TEST (VEKSynthNoHangingNotes, AZoneReconfigurationInTheStreamDoesNotStrandHeldNotes)
{
    synthtest::ScopedPlaySettings settings;
    settings.mpeMode (true);
    PlayRig play (4);

    // Channel 10 lies outside a five-member zone, which would cover channels 2 to 6. A layout that
    // followed the message in the stream would therefore lose this note's note-off.
    play.play ({ noteOn (60, 10), noteOn (64, 3) });
    ASSERT_EQ (play.activeVoices(), 2);

    // An MPE configuration message on the master channel asking for a lower zone of 5 members.
    play.play ({ juce::MidiMessage::controllerEvent (1, 101, 0),
                 juce::MidiMessage::controllerEvent (1, 100, 6),
                 juce::MidiMessage::controllerEvent (1, 6, 5) });
    play.play ({ noteOff (60, 10), noteOff (64, 3) });
    play.renderSeconds (0.05);

    EXPECT_EQ (play.activeVoices(), 0);
    // The zone keeps all 15 member channels after the message, so channel 12 still counts as a
    // member channel below.
    EXPECT_EQ (play.rig.instrument.getZoneLayout().getLowerZone().numMemberChannels, 15);

    play.play ({ noteOn (62, 12) });
    EXPECT_EQ (play.activeVoices(), 1) << "channel 12 still plays";
}

TEST (VEKSynthNoHangingNotes, AllNotesOffOnAMemberChannelEndsThatChannelsNotes)
{
    synthtest::ScopedPlaySettings settings;
    settings.mpeMode (true);
    PlayRig play (4);

    play.play ({ noteOn (60, 4), noteOn (64, 4), noteOn (67, 5) });
    ASSERT_EQ (play.activeVoices(), 3);

    // All Notes Off on channel 4 ends notes 60 and 64 on voices 0 and 1, while 67 on channel 5
    // keeps voice 2. The same message on master channel 1 then ends every note.
    play.play ({ juce::MidiMessage::allNotesOff (4) });
    play.renderSeconds (0.05);
    EXPECT_EQ (play.notes(), (std::vector<int> { -1, -1, 67, -1, -1, -1, -1, -1 }));

    play.play ({ juce::MidiMessage::allNotesOff (1) });
    play.renderSeconds (0.05);
    EXPECT_EQ (play.activeVoices(), 0);
}

TEST (VEKSynthNoHangingNotes, SustainedNotesEndWhenThePedalLifts)
{
    PlayRig play (2);

    // Controller 64 at 127 presses the sustain pedal in the same block as the note, ahead of it.
    play.play ({ juce::MidiMessage::controllerEvent (1, 64, 127), noteOn (60) });
    play.play ({ noteOff (60) });
    play.renderSeconds (0.05);
    EXPECT_EQ (play.activeVoices(), 1) << "the pedal holds the note";

    play.play ({ juce::MidiMessage::controllerEvent (1, 64, 0) });
    play.renderSeconds (0.05);
    EXPECT_EQ (play.activeVoices(), 0);
}

namespace
{
// Random MIDI and MPE traffic with mode, voice and type switches between blocks; every note-on is
// tracked so that everything can be released at the end.
struct StressRun
{
    // PlayRig enables maxVoices voices. Preparing again with 4096 allows blocks up to
    // randomBlockSize's largest size. The voices field keeps the switch changes within the voices
    // enabled at the start.
    StressRun (int maxVoices, juce::int64 seed)
        : play (maxVoices)
        , random (seed)
        , voices (maxVoices)
    {
        play.rig.prepare (rate, 4096);
        play.rig.set (VOICES_SELECTOR_SHUFFLE, 1.0f);
    }

    int randomBlockSize()
    {
        // Log-uniform over 1 .. 4096 so that tiny and huge blocks both occur often.
        return std::clamp ((int) std::pow (2.0, random.nextDouble() * 12.0), 1, 4096);
    }

    juce::MidiMessage randomMessage()
    {
        const auto channel = 1 + random.nextInt (16);
        const auto note = 36 + random.nextInt (48);
        const auto value = random.nextInt (128);

        // Out of 16 draws, 4 give a note-on and 3 release a held note. The other nine message
        // kinds get one draw each.
        switch (random.nextInt (16))
        {
            case 0:
            case 1:
            case 2:
            case 3:
                // held is a set, so a repeated note-on for the same channel and note is tracked
                // only once.
                held.insert ({ channel, note });
                return noteOn (note, channel);
            case 4:
            case 5:
            case 6:
            {
                // With nothing held, this sends a note-off for a note that may not be playing at
                // all.
                if (held.empty())
                    return noteOff (note, channel);
                auto it = held.begin();
                std::advance (it, random.nextInt ((int) held.size()));
                const auto [heldChannel, heldNote] = *it;
                held.erase (it);
                // A note-on with velocity 0 is the other common form of a note-off.
                return random.nextBool() ? noteOff (heldNote, heldChannel)
                                         : juce::MidiMessage::noteOn (heldChannel, heldNote, (juce::uint8) 0);
            }
            case 7:
                return juce::MidiMessage::pitchWheel (channel, random.nextInt (16384));
            case 8:
                return juce::MidiMessage::channelPressureChange (channel, value);
            case 9:
                return juce::MidiMessage::controllerEvent (channel, 74, value);
            case 10:
                return juce::MidiMessage::aftertouchChange (channel, note, value);
            case 11:
                return juce::MidiMessage::controllerEvent (channel, 1, value);
            case 12:
                return juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0);
            case 13:
                return juce::MidiMessage::allNotesOff (channel);
            case 14:
            {
                // These are the RPN select and data entry controllers and sostenuto (66), sent
                // with values 0 to 15. This way zone configuration and pedal messages turn up in
                // the random stream.
                const int controllers[] = { 100, 101, 6, 38, 66 };
                return juce::MidiMessage::controllerEvent (
                    channel, controllers[random.nextInt (5)], random.nextInt (16));
            }
            default:
                return juce::MidiMessage::controllerEvent (channel, 70 + random.nextInt (3), value);
        }
    }

    void switchSomething()
    {
        auto& rig = play.rig;
        // Six kinds of switch. run() calls this on about one block in 20.
        switch (random.nextInt (6))
        {
            case 0:
                rig.synth.setTrueMpeMode (random.nextBool());
                break;
            case 1:
                rig.set (VOICES_ENABLED + juce::String (random.nextInt (voices)), random.nextBool() ? 1.0f : 0.0f);
                break;
            case 2:
                rig.set (VOICE_STEALING_MODE, (float) random.nextInt (5));
                break;
            case 3:
                rig.set (VOICES_SELECTOR_SHUFFLE, random.nextBool() ? 1.0f : 0.0f);
                break;
            case 4:
                rig.set (OSC_TYPE, (float) random.nextInt (2));
                break;
            default:
                rig.set (FILTER_TYPE, (float) random.nextInt (3));
                break;
        }
    }

    void run (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            if (random.nextInt (20) == 0)
                switchSomething();

            const auto size = randomBlockSize();
            juce::MidiBuffer midi;
            // The loop runs a random count from 0 to 6 times, because --e >= 0 counts down from
            // that value. Each event goes at a random position inside the block.
            for (int e = random.nextInt (7); --e >= 0;)
                midi.addEvent (randomMessage(), random.nextInt (size));

            juce::AudioBuffer<float> buffer (2, size);
            play.rig.render (buffer, midi);
            // A failed ASSERT returns only from run(), so the test checks HasFatalFailure before
            // it goes on.
            ASSERT_TRUE (synthtest::allFinite (buffer)) << "block " << b << " of " << size << " samples";
            // This counts the blocks that have at least one nonzero sample.
            soundingBlocks += synthtest::peak (buffer) > 0.0f ? 1 : 0;
        }
    }

    void releaseEverything()
    {
        juce::MidiBuffer midi;
        // Every tracked note gets its note-off, and the sustain and sostenuto pedals are lifted on
        // all 16 channels, all at sample 0 of one 512-sample block.
        for (const auto& [channel, note] : held)
            midi.addEvent (noteOff (note, channel), 0);
        for (int channel = 1; channel <= 16; ++channel)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 66, 0), 0);
        }
        held.clear();

        juce::AudioBuffer<float> buffer (2, 512);
        play.rig.render (buffer, midi);
    }

    PlayRig play;
    juce::Random random;
    int voices;
    std::set<std::pair<int, int>> held;
    int soundingBlocks = 0;
};
} // namespace

TEST (VEKSynthNoHangingNotes, RandomMidiAndMpeTrafficEndsSilentOnceEverythingIsReleased)
{
    for (const auto voices : { 1, 8 })
    {
        synthtest::ScopedPlaySettings settings;
        settings.mpeMode (false);

        // The seed differs between the two voice counts, and each run repeats exactly the same way
        // every time.
        StressRun stress (voices, 20240607 + voices);
        stress.run (1500);
        if (HasFatalFailure())
            return;
        EXPECT_GT (stress.soundingBlocks, 300) << "the traffic has to make sound to prove anything";

        stress.releaseEverything();
        // One second of tail, in 4096-sample blocks, gives every release time to finish.
        const auto tail = stress.play.rig.renderStretch ((int) rate, 4096);

        EXPECT_TRUE (synthtest::allFinite (tail));
        EXPECT_EQ (stress.play.activeVoices(), 0) << voices << " voices";
        for (int v = 0; v < SynthTestRig::numVoices; ++v)
            EXPECT_FALSE (stress.play.rig.voice (v).holdsValidNote()) << "voice " << v;
        EXPECT_EQ (stress.play.rig.instrument.getNumPlayingNotes(), 0);

        // One more block after the tail has to be exactly silent.
        juce::AudioBuffer<float> last (2, 4096);
        stress.play.rig.render (last, {});
        EXPECT_EQ (synthtest::peak (last), 0.0f) << "nothing sounds after every note ended";
    }
}

TEST (VEKSynthThreads, SwitchesFromTheMessageThreadWhileTheAudioThreadPlaysNeitherDeadlockNorBreak)
{
    synthtest::ScopedPlaySettings settings;
    PlayRig play (8);
    // The rig is prepared again for 512 samples, the block size the audio thread renders.
    play.rig.prepare (rate, 512);
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };

    // The audio thread renders without pause until stop is set. Meanwhile the message thread below
    // makes 400 switches, one every 0.5 ms.
    auto audio = std::async (std::launch::async,
                             [&]
                             {
                                 juce::Random random (7);
                                 juce::AudioBuffer<float> buffer (2, 512);
                                 while (!stop.load())
                                 {
                                     juce::MidiBuffer midi;
                                     const auto channel = 1 + random.nextInt (16);
                                     const auto note = 40 + random.nextInt (40);
                                     midi.addEvent (noteOn (note, channel), random.nextInt (512));
                                     midi.addEvent (noteOff (40 + random.nextInt (40), channel), random.nextInt (512));
                                     midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), 0);
                                     play.rig.render (buffer, midi);
                                     if (!synthtest::allFinite (buffer))
                                         finite = false;
                                 }
                             });

    juce::Random random (11);
    for (int i = 0; i < 400; ++i)
    {
        switch (i % 4)
        {
            case 0:
                play.rig.synth.setTrueMpeMode (random.nextBool());
                break;
            case 1:
                play.rig.set (VOICES_ENABLED + juce::String (random.nextInt (8)), random.nextBool() ? 1.0f : 0.0f);
                break;
            case 2:
                play.rig.set (OSC_TYPE, (float) random.nextInt (2));
                break;
            default:
                // This requests all voices off, with a random true or false argument.
                play.rig.synth.requestAllVoicesOff (random.nextBool());
                break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    stop = true;
    // If the audio thread is still running 20 s after stop was set, the test counts it as
    // deadlocked.
    if (audio.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the audio thread did not finish: deadlock";
        std::abort(); // a deadlocked thread cannot be joined; end the run rather than hang it
    }

    EXPECT_TRUE (finite.load());
}

TEST (VEKSynthThreads, RequestsFromManyThreadsAndAFullQueueAllReachTheVoices)
{
    synthtest::ScopedPlaySettings settings;
    PlayRig play (8);
    auto& synth = play.rig.synth;

    // Each producer thread owns two voices and leaves each in a known last state; the audio thread
    // renders meanwhile and asks for a focus change of its own now and then.
    std::atomic<bool> stop { false };
    // Every fifth block, the audio thread requests focus for voice block % 8 on its own.
    auto audio = std::async (std::launch::async,
                             [&]
                             {
                                 juce::AudioBuffer<float> buffer (2, blockSize);
                                 for (int block = 0; !stop.load(); ++block)
                                 {
                                     if (block % 5 == 0)
                                         synth.requestVoiceFocus (block % 8);
                                     play.rig.render (buffer, {});
                                 }
                             });

    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back (
            [&synth, t]
            {
                for (int i = 0; i < 500; ++i)
                {
                    // Thread t owns voices 2t and 2t + 1. On its last pass, i = 499, 499 % 2 is 1
                    // so voice 2t is switched off, and 499 % 3 is 1 so voice 2t + 1 is switched
                    // on. That leaves only the odd voices on.
                    synth.parameterChanged (VOICES_ENABLED + juce::String (2 * t), (i % 2) == 0 ? 1.0f : 0.0f);
                    synth.parameterChanged (VOICES_ENABLED + juce::String (2 * t + 1), (i % 3) != 0 ? 1.0f : 0.0f);
                    if (i % 50 == 0)
                        std::this_thread::sleep_for (std::chrono::microseconds (100));
                }
            });
    for (auto& producer : producers)
        producer.join();
    stop = true;
    audio.get();

    // One block applies whatever requests are still queued.
    play.play ({});
    for (int v = 0; v < SynthTestRig::numVoices; ++v)
        EXPECT_EQ (play.rig.voice (v).enabled.load(), v % 2 == 1) << "voice " << v;

    // With no block rendered, far more requests than the queue holds: the next block still ends in
    // the state asked for last.
    for (int i = 0; i < 3 * 256; ++i)
        synth.parameterChanged (VOICES_ENABLED + juce::String (i % 8), (i / 8) % 2 == 1 ? 1.0f : 0.0f);
    synth.setTrueMpeMode (true);
    play.play ({});
    for (int v = 0; v < SynthTestRig::numVoices; ++v)
        EXPECT_TRUE (play.rig.voice (v).enabled.load()) << "voice " << v;
    EXPECT_TRUE (synth.isTrueMpeMode());
}

TEST (VEKSynthThreads, TheEditorReadsVoiceInformationAsACopy)
{
    synthtest::ScopedPlaySettings settings;
    PlayRig play (3);

    play.play ({ noteOn (60) });
    play.play ({ noteOn (64) });
    play.play ({ noteOff (60) });

    // At this point voice 0 has released note 60, voice 1 holds 64, and voices 0 to 2 are enabled.
    const auto snapshot = play.rig.synth.getVoiceInfoSnapshot();
    ASSERT_EQ (snapshot.numRows, SynthTestRig::numVoices);
    for (int v = 0; v < SynthTestRig::numVoices; ++v)
    {
        const auto& row = snapshot.rows[(size_t) v];
        auto& voice = play.rig.voice (v);
        EXPECT_EQ (row.index, v);
        EXPECT_EQ (row.enabled, v < 3);
        EXPECT_EQ (row.active, voice.isActive());
        EXPECT_EQ (row.note, voice.holdsValidNote() ? voice.getCurrentlyPlayingNote().initialNote : -1);
        EXPECT_EQ (row.noteStartTime, voice.noteOnTime);
    }

    // The copy stays as it was while the voices move on.
    play.play ({ noteOn (67) });
    // The copy was taken before note 67 reached voice 2, so it still shows no note there, while a
    // fresh snapshot does.
    EXPECT_EQ (snapshot.rows[2].note, -1);
    EXPECT_EQ (play.rig.synth.getVoiceInfoSnapshot().rows[2].note, 67);
}

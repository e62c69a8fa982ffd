/*
 * Google Test cases that drive a VEKVoice through SynthTestRig and check its pitch, glide, octave
 * rounding, note lifetime, bypass, oscillator and filter switching, modulators, quaternion state
 * saving and odd buffer shapes. Each test builds its own rig at 48 kHz, sets parameters with
 * rig.set, feeds MIDI built by the helpers below, renders with renderStretch, then reads voice
 * state or measures the output. Cases that change play settings hold a ScopedPlaySettings for the
 * length of one loop iteration and build a new rig inside it, so no case shares a rig or its voice
 * state with the next.
 */
#include "dsp/SynthTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using synthtest::SynthTestRig;

constexpr double rate = 48000.0;
// 480 samples is 10 ms at 48 kHz; the glide test counts its progress in these blocks.
constexpr int blockSize = 480;

// Wraps one message in a buffer at a sample offset inside the stretch being rendered, e.g. at (0,
// noteOn (60)) starts the note on the first sample.
juce::MidiBuffer at (int sample, const juce::MidiMessage& message)
{
    juce::MidiBuffer midi;
    midi.addEvent (message, sample);
    return midi;
}

// Velocity 100 on MIDI channel 1 unless a channel is given.
juce::MidiMessage noteOn (int note, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100);
}
juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64);
}

// Equal-tempered pitch with note 69 at 440 Hz, e.g. note 57 gives 440 * 2^(-12/12) = 220 Hz;
// fractional notes let the bend cases state their expected pitch exactly.
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// One enabled voice playing the plain tone.
struct ToneRig
{
    // Every test voice uses this set-up, and render then advances exactly one block.
    ToneRig()
    {
        rig.prepare (rate, blockSize);
        rig.enableVoices (1);
        rig.useToneVoice();
    }

    void render (const juce::MidiBuffer& midi = {}) { rig.renderStretch (blockSize, blockSize, midi); }

    SynthTestRig rig;
};
} // namespace

TEST (VEKVoicePitch, NotesSoundAtTheirPitchWithOctaveAndBend)
{
    struct Case
    {
        int note;
        float octaveSwitch;
        int pitchWheel; // 14-bit, 8192 is the centre
        int bendRange; // classic pitch-bend range setting
        bool bendAfterNoteOn; // the wheel moves while the note sounds
        double expectedHz;
    };

    // Wheel 16383 is 8191 steps above the centre 8192, so the bend is range * 8191 / 8192
    // semitones; wheel 0 is 8192 below, a full range down, so note 60 with range 2 sounds at 58.
    // In the last case, 12288 is 4096 above the centre, half of range 2, so 64 - 12 + 1 = 53.
    const Case cases[] = {
        { 69, 0.0f, 8192, 2, false, 440.0 },
        { 57, 0.0f, 8192, 2, false, 220.0 },
        { 69, 1.0f, 8192, 2, false, 880.0 },
        { 69, -2.0f, 8192, 2, false, 110.0 },
        { 81, 2.0f, 8192, 2, false, 3520.0 },
        { 60, 0.0f, 16383, 2, false, noteHz (60.0 + 2.0 * 8191.0 / 8192.0) },
        { 60, 0.0f, 0, 2, false, noteHz (58.0) },
        { 60, 0.0f, 16383, 12, false, noteHz (60.0 + 12.0 * 8191.0 / 8192.0) },
        { 64, 0.0f, 0, 7, true, noteHz (57.0) },
        { 64, -1.0f, 12288, 2, true, noteHz (53.0) },
    };

    for (const auto& c : cases)
    {
        synthtest::ScopedPlaySettings settings;
        settings.classicRange (c.bendRange);

        // A fresh rig per case, so no bend or glide from the previous case carries over.
        ToneRig tone;
        tone.rig.set (VOICE_OCTAVE_SWITCH, c.octaveSwitch);

        juce::MidiBuffer midi;
        // Added before the note-on at the same sample, so the note starts already bent.
        if (!c.bendAfterNoteOn)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, c.pitchWheel), 0);
        midi.addEvent (noteOn (c.note), 0);
        // Sample 2000 falls in the fifth 480-sample block, so the wheel moves while the note
        // already sounds.
        if (c.bendAfterNoteOn)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, c.pitchWheel), 2000);

        const auto audio = tone.rig.renderStretch (24000, blockSize, midi);
        const auto measured = synthtest::measureFrequency (audio.getReadPointer (0), audio.getNumSamples(), rate, 4000);

        // A 0.2 percent tolerance, e.g. 440 Hz must measure within 0.88 Hz.
        EXPECT_NEAR (measured, c.expectedHz, c.expectedHz * 0.002)
            << "note " << c.note << " octave " << c.octaveSwitch << " wheel " << c.pitchWheel;
        EXPECT_TRUE (synthtest::allFinite (audio));
    }
}

TEST (VEKVoiceGlide, FirstNoteNeverGlidesLaterNotesGlideLinearlyInHz)
{
    ToneRig tone;
    tone.rig.set (PORTAMENTO_TIME, 0.1f); // 4800 samples at 48 kHz
    auto& voice = tone.rig.voice (0);

    tone.render (at (0, noteOn (57)));
    EXPECT_FALSE (voice.isGliding());
    EXPECT_FLOAT_EQ (voice.getCurrentFrequency(), 220.0f) << "the first note starts at its own pitch";

    // Legato: the only voice is stolen and glides from where it is.
    tone.render (at (0, noteOn (69)));
    // 0.1 s at 48 kHz floors to 4800 samples, the span the linear ramp below assumes.
    const auto glideLength = std::floor (rate * voice.getGlideTime());
    ASSERT_EQ (glideLength, 4800.0);

    for (int block = 1; block <= 12; ++block)
    {
        // One block after the second note-on, progress is 480 / 4800 = 0.1, so the expected
        // frequency is 220 + 22 = 242 Hz; from block 10 on, progress clamps at 1 and the glide
        // must hold 440 Hz.
        const auto progress = std::min (1.0, block * blockSize / glideLength);
        // A single-precision ramp: allow for its accumulated rounding.
        EXPECT_NEAR (voice.getCurrentFrequency(), 220.0 + 220.0 * progress, 0.05) << "after block " << block;
        tone.render();
    }

    // Thirteen blocks (6240 samples) have run since the first note-on, more than the 4800-sample
    // glide.
    EXPECT_FALSE (voice.isGliding());
    // 9600 samples is 0.2 s of the settled tone.
    const auto audio = tone.rig.renderStretch (9600, blockSize);
    EXPECT_NEAR (synthtest::measureFrequency (audio.getReadPointer (0), 9600, rate, 1000), 440.0, 1.0);
}

TEST (VEKVoiceGlide, AGlideShorterThanOneSampleJumps)
{
    ToneRig tone;
    auto& voice = tone.rig.voice (0);

    tone.render (at (0, noteOn (57)));
    // Set on the voice directly rather than through the rig; 0.96 samples floors to no glide at
    // all.
    voice.parameterChanged (PORTAMENTO_TIME, 0.00002f); // 0.96 samples at 48 kHz
    tone.render (at (0, noteOn (69)));

    EXPECT_FALSE (voice.isGliding());
    EXPECT_FLOAT_EQ (voice.getCurrentFrequency(), 440.0f);
}

TEST (VEKVoiceOctave, RoundsHalfToEvenAndStaysWithinTwoOctaves)
{
    struct Case
    {
        int base;
        float modulation;
        float expected;
    };

    // Sums are rounded half to even and clamped to ±2: 0.5 gives 0, 1.5 gives 2, -1.5 gives -2,
    // 2.6 rounds to 3 and clamps to 2, 5 clamps to 2, -5 clamps to -2, and a NaN modulation falls
    // back to 0.
    for (const auto& c : { Case { 2, 0.6f, 2.0f },
                           Case { 0, 0.5f, 0.0f },
                           Case { 0, 1.5f, 2.0f },
                           Case { 0, -0.5f, 0.0f },
                           Case { 0, -1.5f, -2.0f },
                           Case { 1, 0.49f, 1.0f },
                           Case { -2, -3.0f, -2.0f },
                           Case { 5, 0.0f, 2.0f },
                           Case { 0, std::numeric_limits<float>::quiet_NaN(), 0.0f } })
        EXPECT_EQ (VEKVoice::octaveFor (c.base, c.modulation), c.expected) << c.base << " + " << c.modulation;
}

TEST (VEKVoiceNoteLifetime, AHeldKeyKeepsItsNoteThroughSilenceAReleasedOneEndsAtTheFirstSilentBlock)
{
    ToneRig tone;
    auto& rig = tone.rig;
    rig.useEnvelopeVoice (0.05f);
    rig.set (ADSR_SUSTAIN, 0.0f); // the envelope decays to nothing while the key is down
    auto& voice = rig.voice (0);

    // The first block with the key down: the voice and its shared active flag must both be set.
    rig.renderStretch (blockSize, blockSize, at (0, noteOn (60)));
    EXPECT_TRUE (voice.isActive());
    EXPECT_TRUE (rig.shared.voiceActive[0].load());

    // Half a second with sustain 0, long enough for the envelope to reach silence while the key
    // stays down.
    rig.renderStretch (24000, blockSize);
    EXPECT_TRUE (voice.isSilent());
    EXPECT_TRUE (voice.holdsValidNote()) << "a held key keeps its note while silent";
    EXPECT_TRUE (voice.isActive());
    EXPECT_TRUE (rig.shared.voiceActive[0].load());

    // Already silent, so the note-off ends the note within this same block.
    rig.renderStretch (blockSize, blockSize, at (0, noteOff (60)));
    EXPECT_FALSE (voice.holdsValidNote()) << "released and silent: the note ends";
    EXPECT_FALSE (voice.isActive());
    EXPECT_FALSE (rig.shared.voiceActive[0].load());

    // Sustained this time: the release tail keeps the note until the first silent block.
    rig.set (ADSR_SUSTAIN, 1.0f);
    // Full sustain, so 4800 samples leave the voice sounding when the key is released.
    rig.renderStretch (4800, blockSize, at (0, noteOn (62)));
    rig.renderStretch (blockSize, blockSize, at (0, noteOff (62)));
    EXPECT_TRUE (voice.holdsValidNote());
    EXPECT_TRUE (voice.isActive()) << "releasing but still sounding";
    EXPECT_FALSE (voice.isKeyDown());

    // Another 0.1 s lets the release tail fall silent, and the next block must then be exactly
    // zero.
    rig.renderStretch (4800, blockSize);
    EXPECT_FALSE (voice.holdsValidNote());
    EXPECT_EQ (synthtest::peak (rig.renderStretch (blockSize, blockSize)), 0.0f);
}

TEST (VEKVoiceRender, AggressiveBypassStopsTheOscillatorOfASilentVoice)
{
    for (const bool aggressive : { false, true })
    {
        synthtest::ScopedPlaySettings settings;
        settings.aggressiveBypass (aggressive);

        ToneRig tone;
        tone.rig.set (OSC_TYPE, 0.0f);
        tone.rig.set (VCA_AMOUNT, 0.0f); // the amplifier never opens: every block is silent
        auto& voice = tone.rig.voice (0);

        tone.render (at (0, noteOn (60)));
        // The quaternion is the oscillator's running state, so an unchanged value after a block
        // means the oscillator did not advance.
        const auto before = voice.quaternionOsc.getQuaternion();
        tone.render();
        const auto after = voice.quaternionOsc.getQuaternion();

        EXPECT_TRUE (voice.isSilent());
        // With bypass off, the silent voice still advances its oscillator; with bypass on, it
        // stops.
        EXPECT_EQ (before == after, aggressive) << (aggressive ? "bypass on" : "bypass off");
    }
}

TEST (VEKVoiceTypes, SwitchingTheOscillatorMovesTheFocusSwitchingTheFilterStartsIt)
{
    ToneRig tone;
    auto& rig = tone.rig;
    rig.set (OSC_TYPE, 0.0f);
    auto& voice = rig.voice (0);

    tone.render (at (0, noteOn (60)));
    // The assertion stops the test here if type 0 does not select the quaternion oscillator, since
    // the checks below depend on it.
    ASSERT_EQ (voice.getCurrentOsc(), &voice.quaternionOsc);
    EXPECT_TRUE (voice.quaternionOsc.hasFocus());

    rig.set (OSC_TYPE, 1.0f);
    tone.render();
    EXPECT_EQ (voice.getCurrentOsc(), &voice.vpsOsc);
    EXPECT_TRUE (voice.vpsOsc.hasFocus());
    EXPECT_FALSE (voice.quaternionOsc.hasFocus());
    EXPECT_NEAR (voice.vpsOsc.getFrequency(), noteHz (60.0), 0.01) << "the new oscillator is in tune";

    rig.set (FILTER_TYPE, 1.0f);
    tone.render();
    EXPECT_EQ (voice.getCurrentFilter(), &voice.xpander);

    // The Polyvoks filter is reachable only directly; its note-on sets its note offset.
    voice.setFilterType (FilterTypePolyvoks);
    EXPECT_EQ (voice.getCurrentFilter(), &voice.polyvoks);
    // The offset is the note relative to 69, so held note 60 gives -9.
    EXPECT_EQ (voice.polyvoks.getNoteOffset(), 60 - 69) << "a held note starts the new filter";

    // Without a note the new filter gets no note-on.
    ToneRig idle;
    idle.rig.voice (0).setFilterType (FilterTypePolyvoks);
    EXPECT_EQ (idle.rig.voice (0).getFilterType(), FilterTypePolyvoks);
    EXPECT_EQ (idle.rig.voice (0).polyvoks.getNoteOffset(), 0);
}

TEST (VEKVoiceTypes, TheLadderSwitchCountsOnlyWhileTheLadderIsCurrent)
{
    ToneRig tone;
    auto& rig = tone.rig;
    auto& voice = rig.voice (0);

    struct Step
    {
        // Points at the parameter ID so filter-type and ladder steps fit in one list.
        const juce::String* parameter;
        float value;
        bool bypassed;
    };

    // With the filter type at 0, turning the ladder off bypasses the filter; under type 1 the
    // ladder switch changes nothing; returning to type 0 while the ladder is still off bypasses it
    // again.
    for (const auto& step : { Step { &LADDER_ENABLED, 1.0f, false },
                              Step { &LADDER_ENABLED, 0.0f, true },
                              Step { &FILTER_TYPE, 1.0f, false },
                              Step { &LADDER_ENABLED, 1.0f, false },
                              Step { &LADDER_ENABLED, 0.0f, false },
                              Step { &FILTER_TYPE, 0.0f, true },
                              Step { &LADDER_ENABLED, 1.0f, false } })
    {
        rig.set (*step.parameter, step.value);
        tone.render();
        EXPECT_EQ (voice.isFilterBypassed(), step.bypassed) << *step.parameter << " = " << step.value;
    }
}

TEST (VEKVoiceTypes, PolyvoksOffsetsDependOnlyOnTheVoice)
{
    SynthTestRig rig;
    // No voices are enabled and no note is played, so the offsets come only from the voice index.
    rig.prepare (rate, 64);
    auto offsetsOf = [&rig] (int voiceIndex)
    {
        auto& voice = rig.voice (voiceIndex);
        voice.setFilterType (FilterTypePolyvoks);

        // The filter takes the offsets over when it next filters.
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        juce::dsp::AudioBlock<float> block (buffer);
        // Processing 16 silent samples makes the filter take up its offsets, so getParams can
        // report them.
        voice.polyvoks.process (juce::dsp::ProcessContextReplacing<float> (block));

        const auto& params = voice.polyvoks.getParams();
        return std::make_pair (params.leftOffset, params.rightOffset);
    };

    const auto first = offsetsOf (0);
    rig.voice (0).setFilterType (FilterTypeLadder);
    // Switching away and back gives the same pair, so the offsets are fixed per voice and not
    // drawn anew on each switch.
    EXPECT_EQ (offsetsOf (0), first);
    EXPECT_NE (offsetsOf (1), first);

    // Every voice's offsets must lie within ±0.1.
    for (int v = 0; v < SynthTestRig::numVoices; ++v)
    {
        const auto [left, right] = offsetsOf (v);
        EXPECT_GE (left, -0.1f);
        EXPECT_LE (left, 0.1f);
        EXPECT_GE (right, -0.1f);
        EXPECT_LE (right, 0.1f);
    }
}

TEST (VEKVoiceRender, ADisabledVoiceIsSilentButItsModulatorsRun)
{
    ToneRig tone;
    auto& rig = tone.rig;
    auto& voice = rig.voice (0);

    EXPECT_GT (synthtest::peak (rig.renderStretch (4800, blockSize, at (0, noteOn (60)))), 0.01f);
    ASSERT_NE (voice.mpeModulator, nullptr);
    // The held note has opened the gate envelope of the MPE modulator.
    EXPECT_GT (voice.mpeModulator->getEnvelopeValue(), 0.9f);

    // The enabled flag of voice 0 is the ID with the voice index appended.
    rig.set (VOICES_ENABLED + "0", 0.0f);
    rig.synth.applyPendingCommands(); // what the next block does first
    EXPECT_FALSE (voice.holdsValidNote()) << "switching a voice off stops its note at once";

    const auto audio = rig.renderStretch (4800, blockSize);
    EXPECT_EQ (synthtest::peak (audio), 0.0f);
    // The disabled voice keeps running its modulators, so the gate envelope fully releases to
    // zero.
    EXPECT_EQ (voice.mpeModulator->getEnvelopeValue(), 0.0f) << "the gate envelope released while switched off";
}

TEST (VEKVoiceRender, EveryVoiceRunsItsModulatorsThroughSilenceEnabledOrNot)
{
    // Three voices on, five off, none holding a note, none shown by the editor but voice 0: a
    // free-running LFO must move on in all of them alike, or the next note on a resting voice would
    // start from a frozen phase.
    for (const int focused : { 0, 5 })
    {
        SCOPED_TRACE ("focused voice " + std::to_string (focused));
        SynthTestRig rig;
        rig.prepare (rate, blockSize);
        rig.enableVoices (3);
        rig.set (LFO1_TEMPO_SYNC, 0.0f);
        rig.set (LFO1_KEYBOARD_ENABLED, 0.0f);
        constexpr float lfoHz = 1.5f;
        rig.set (LFO1_RATE, lfoHz);
        // Voice 5 is among the disabled ones, so both an enabled and a disabled focus are tried.
        rig.shared.focusedVoice.store (focused);
        rig.renderStretch (blockSize, blockSize);

        std::vector<float> before;
        for (int v = 0; v < SynthTestRig::numVoices; ++v)
        {
            ASSERT_NE (rig.voice (v).lfo1, nullptr);
            before.push_back (rig.voice (v).lfo1->getPhase());
        }

        // 0.25 s is 12000 samples, 25 blocks.
        rig.renderStretch ((int) (0.25 * rate), blockSize);

        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        // 1.5 Hz over 0.25 s is 0.375 cycles, 2π * 0.375 ≈ 2.356 rad.
        const auto expected = std::fmod (twoPi * lfoHz * 0.25, twoPi);
        for (int v = 0; v < SynthTestRig::numVoices; ++v)
        {
            // Adding 2π before fmod wraps a phase that passed zero, e.g. from 5.0 to 1.073 rad
            // gives 1.073 - 5.0 + 6.283 ≈ 2.356.
            const auto moved = std::fmod ((double) rig.voice (v).lfo1->getPhase() - before[(size_t) v] + twoPi, twoPi);
            EXPECT_NEAR (moved, expected, 0.01) << "voice " << v << (v < 3 ? " (on)" : " (off)");
        }
    }
}

TEST (VEKVoiceState, SaveQuaternionStateWritesTheCapturedOrElseTheLiveQuaternion)
{
    ToneRig tone;
    auto& rig = tone.rig;
    rig.set (OSC_TYPE, 0.0f);
    auto& voice = rig.voice (3);
    // The four quaternion parameter IDs carry the voice index 3.
    const std::array<juce::String, 4> ids {
        VEKSC_QUAT_L + "3", VEKSC_QUAT_I + "3", VEKSC_QUAT_J + "3", VEKSC_QUAT_K + "3"
    };

    auto expectParametersHold = [&] (const std::array<float, 4>& quaternion)
    {
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR (rig.parameters.getRawParameterValue (ids[c])->load(), quaternion[c], 0.006f) << ids[c];
    };

    rig.voice (3).quaternionOsc.restoreQuaternion ({ 0.5f, -0.5f, 0.25f, 0.625f });
    // The snapshot holds the first quaternion; the live value is changed after it, so the two
    // differ at save time.
    voice.captureQuaternionSnapshot();
    EXPECT_TRUE (voice.isSnapshotPending());
    voice.quaternionOsc.restoreQuaternion ({ 0.1f, 0.2f, 0.3f, 0.4f });

    // With a snapshot pending, saving writes the snapshot, not the live value, and clears the
    // pending flag.
    voice.SaveQuaternionState();
    EXPECT_FALSE (voice.isSnapshotPending());
    expectParametersHold ({ 0.5f, -0.5f, 0.25f, 0.625f });

    voice.quaternionOsc.restoreQuaternion ({ -0.7f, 0.1f, 0.0f, 0.7f });
    // No snapshot is pending now, so the live quaternion is written.
    voice.SaveQuaternionState();
    expectParametersHold ({ -0.7f, 0.1f, 0.0f, 0.7f });
}

TEST (VEKVoiceRender, MonoOutputsAndOverlongBlocksRenderSafely)
{
    struct Case
    {
        int channels;
        int preparedBlock;
        int renderedBlock;
    };

    // A mono output at its prepared size, a stereo block of 1000 samples against a prepared 64,
    // and a mono block of 37 against a prepared 1.
    for (const auto& c : { Case { 1, 512, 512 }, Case { 2, 64, 1000 }, Case { 1, 1, 37 } })
    {
        SynthTestRig rig;
        rig.prepare (rate, c.preparedBlock, c.channels);
        rig.enableVoices (1);
        rig.useToneVoice();

        juce::AudioBuffer<float> buffer (c.channels, c.renderedBlock);
        rig.render (buffer, at (0, noteOn (69)));
        // Twenty-one blocks in all, with the note held throughout.
        for (int i = 0; i < 20; ++i)
            rig.render (buffer, {});

        EXPECT_TRUE (synthtest::allFinite (buffer));
        // Channel 0 must carry the tone, not just finite values.
        EXPECT_GT (buffer.getMagnitude (0, 0, c.renderedBlock), 0.01f)
            << c.channels << " channels, prepared " << c.preparedBlock << ", rendered " << c.renderedBlock;
    }
}

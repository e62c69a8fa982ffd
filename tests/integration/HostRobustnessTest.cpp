/*
 * Drives the built instrument through a seeded random host and a few fixed scenarios, and checks
 * that output stays finite, is exactly zero while bypassed, stays under +6 dBFS with the soft clip
 * on, and falls silent once every note is released. StrictHost owns the random generator, a
 * buffer, the saved states and a set of every (channel, note) pair it has sent; randomMessage
 * fills that set, and peakAfterReleasingEverything sends a note-off for each pair at the end.
 * prepare must run before the first playBlock, since it sizes the buffer.
 */
#include "integration/HostSession.h"
#include "processor/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>

using namespace hostsession;

// What a strict host does to an instrument, through the built bundle: blocks of any size, sample
// rate and layout changes while notes are held, state restores and parameter storms during playback,
// bypass on and off. Every run uses a fixed seed, which the failure messages report.
namespace
{
// The generator in StrictHost starts from this, so every run repeats the same steps; the test
// reports it in hex.
constexpr juce::int64 seed = 0x0b5e55ed;
constexpr int maxBlock = 4096;
constexpr double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
// The linear gain of +6 dB: 10^(6/20) ≈ 1.9953.
constexpr float plusSixDecibels = 1.9953f;
// A peak of 1.0e-4 is -80 dBFS, the bound on the last second of the release tail.
constexpr float silence = 1.0e-4f;

// Four note-ons on channel 1 at samples 0 to 3, with no note-offs, so the chord stays held until a
// caller releases it.
juce::MidiBuffer heldChord()
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto note : { 48, 55, 60, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), position++);
    return midi;
}

// An exact zero test: any residue, however small, counts as sound.
bool isSilent (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (audio.getSample (ch, i) != 0.0f)
                return false;
    return true;
}

// One instance driven by a random host: it tracks what it has played so that every note can be
// released at the end.
class StrictHost
{
public:
    // softClip and level stay null when the ids are not found; hasOutputStage tests both, and the
    // test asserts it before keepOutputStage dereferences them.
    StrictHost (juce::AudioPluginInstance& pluginInstance, bool keepSoftClipOn)
        : instance (pluginInstance)
        , parameters (ownParameters (pluginInstance))
        , softClipOnly (keepSoftClipOn)
        , softClip (parameterWithId (pluginInstance, "OUT_SOFT_CLIP"))
        , level (parameterWithId (pluginInstance, "OUT_MAIN_LEVEL"))
    {
    }

    bool hasOutputStage() const { return softClip != nullptr && level != nullptr; }

    // The layout is set between releaseResources and prepareToPlay, so the instance prepares with
    // the new channel count; the buffer then takes that count at maxBlock samples, and rate is
    // kept for the final render and its last-second window.
    void prepare (double sampleRate, const juce::AudioChannelSet& layout)
    {
        instance.releaseResources();
        auto buses = instance.getBusesLayout();
        buses.outputBuses.getReference (0) = layout;
        ASSERT_TRUE (instance.setBusesLayout (buses)) << layout.getDescription();
        rate = sampleRate;
        instance.prepareToPlay (rate, maxBlock);
        buffer.setSize (instance.getTotalNumOutputChannels(), maxBlock);
    }

    void randomiseParameters()
    {
        randomise (parameters, random);
        // The random values may turn the soft clip off or change the level; putting them back
        // keeps the +6 dB bound in check meaningful.
        keepOutputStage();
    }

    // With the soft clip held on, the level stays at 0 dB: the level scales after the clipper.
    void keepOutputStage()
    {
        if (!softClipOnly)
            return;
        softClip->setValueNotifyingHost (1.0f);
        // getValueForText turns the text "0" into the parameter's normalised value for 0 dB.
        level->setValueNotifyingHost (level->getValueForText ("0"));
    }

    void saveState() { states.push_back (hostState (instance)); }

    void restoreSomeState()
    {
        if (!states.empty())
            restore (instance, states[(size_t) random.nextInt ((int) states.size())]);
    }

    // Bypassed for a few blocks; a restored state may switch bypass on as well, which the same count
    // ends.
    void bypassForAWhile()
    {
        instance.getBypassParameter()->setValueNotifyingHost (1.0f);
        // One to 30 blocks. playBlock decrements before testing, so a count of 1 plays one
        // bypassed block and switches off at the next; once the count is at or below zero, a
        // bypass a restored state turns on is switched off at the very next block.
        bypassBlocksLeft = 1 + random.nextInt (30);
    }

    // A block of random size with random MPE traffic; checks what comes out.
    void playBlock()
    {
        // One block in eight may be up to maxBlock long, the rest up to 512; nextInt (512) gives 0
        // to 511, so lengths run 1 to 512.
        const auto length = 1 + random.nextInt (random.nextInt (8) == 0 ? maxBlock : 512);
        juce::MidiBuffer midi;
        for (int events = random.nextInt (6); --events >= 0;)
            midi.addEvent (randomMessage(), random.nextInt (length));

        // With avoidReallocating set, resizing within the maxBlock samples prepare allocated
        // reuses the memory.
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        buffer.clear();
        auto* bypass = instance.getBypassParameter();
        // The bypass switch-off happens before bypassed is read, so check judges the block by the
        // state it was processed in.
        if (bypass->getValue() >= 0.5f && --bypassBlocksLeft < 0)
            bypass->setValueNotifyingHost (0.0f);

        const bool bypassed = bypass->getValue() >= 0.5f;
        instance.processBlock (buffer, midi);
        check (bypassed);
    }

    // Back on the starting sound, holds a fresh chord on top of whatever the session left sounding, then
    // sends a note-off for every note ever played and lifts the sustain pedal on every channel, and
    // answers the peak of the last second of three.
    float peakAfterReleasingEverything (const juce::MemoryBlock& startingState)
    {
        // Bypass goes off first so the final render is not silenced by a bypass the session left
        // on.
        instance.getBypassParameter()->setValueNotifyingHost (0.0f);
        restore (instance, startingState);

        juce::MidiBuffer chord;
        for (int k = 0; k < 4; ++k)
        {
            chord.addEvent (juce::MidiMessage::noteOn (2 + k, 55 + 4 * k, 0.9f), k);
            played.insert ({ 2 + k, 55 + 4 * k });
        }
        // The chord goes to channels 2 to 5 (notes 55, 59, 63, 67) and into played, so the release
        // below covers it too.
        const auto held = renderSeconds (instance, rate, 512, 0.3, chord);
        EXPECT_GT (audioanalysis::peakBetween (held, 0, held.getNumSamples()), 0.01f) << "the chord does not sound";

        juce::MidiBuffer release;
        for (const auto& [channel, note] : played)
            release.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
        // randomMessage may leave the sustain pedal down on any channel; without lifting it,
        // released notes would keep sounding.
        for (int channel = 1; channel <= 16; ++channel)
            release.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);

        const auto tail = renderSeconds (instance, rate, 512, 3.0, release);
        EXPECT_TRUE (audioanalysis::allFinite (tail));
        // The last rate samples of the tail: at 48000 Hz, samples 96000 to 144000 of the 3 s
        // render. rate is whatever the session last prepared.
        return audioanalysis::peakBetween (tail, tail.getNumSamples() - (int) rate, tail.getNumSamples());
    }

    juce::Random random { seed };
    double rate = 48000.0;
    std::vector<juce::MemoryBlock> states;
    // Grows only when softClipOnly; the test then requires it to pass 0.1, so the clip bound was
    // actually exercised.
    float loudestClippedPeak = 0.0f;

private:
    // Weights out of ten: three note-ons, two note-offs, one each of pitch wheel, channel
    // pressure, CC 74, sustain and all-notes-off, on a random channel per message.
    juce::MidiMessage randomMessage()
    {
        const auto channel = 1 + random.nextInt (16);
        switch (random.nextInt (10))
        {
            case 0:
            case 1:
            case 2:
            {
                const auto note = 24 + random.nextInt (84);
                // played never shrinks, so notes already ended get another note-off at the end;
                // the set merges repeated pairs.
                played.insert ({ channel, note });
                return juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127)));
            }
            case 3:
            case 4:
            {
                // With nothing played yet, an unmatched note-off for note 60.
                if (played.empty())
                    return juce::MidiMessage::noteOff (channel, 60);
                auto it = played.begin();
                std::advance (it, random.nextInt ((int) played.size()));
                // The note-off uses the stored pair's channel, not the one drawn above.
                return juce::MidiMessage::noteOff (it->first, it->second);
            }
            case 5:
                // The whole 14-bit range, 0 to 16383.
                return juce::MidiMessage::pitchWheel (channel, random.nextInt (16384));
            case 6:
                return juce::MidiMessage::channelPressureChange (channel, random.nextInt (128));
            case 7:
                return juce::MidiMessage::controllerEvent (channel, 74, random.nextInt (128));
            case 8:
                return juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0);
            default:
                // played keeps its pairs here too, so the final release still covers them.
                return juce::MidiMessage::allNotesOff (channel);
        }
    }

    void check (bool bypassed)
    {
        // An ASSERT here returns only from check; the test loop looks for fatal failures after
        // each step and stops.
        ASSERT_TRUE (audioanalysis::allFinite (buffer)) << "a sample is not finite";
        if (bypassed)
        {
            ASSERT_TRUE (isSilent (buffer)) << "sound while bypassed";
        }

        const auto peak = audioanalysis::peakBetween (buffer, 0, buffer.getNumSamples());
        if (softClipOnly)
        {
            ASSERT_LE (peak, plusSixDecibels) << "peak above +6 dBFS with the soft clip on";
            loudestClippedPeak = std::max (loudestClippedPeak, peak);
        }
    }

    juce::AudioPluginInstance& instance;
    std::vector<juce::AudioProcessorParameter*> parameters;
    bool softClipOnly;
    juce::AudioProcessorParameter* softClip;
    juce::AudioProcessorParameter* level;
    juce::AudioBuffer<float> buffer;
    std::set<std::pair<int, int>> played;
    int bypassBlocksLeft = 0;
};

// name becomes the test's suffix through the instantiation's name generator, and PrintTo prints
// it.
struct SessionCase
{
    const char* name;
    bool softClipOn;
};

// gtest finds PrintTo by argument-dependent lookup, so failure messages name the case rather than
// dumping bytes.
void PrintTo (const SessionCase& session, std::ostream* stream) { *stream << session.name; }

class HostRobustness : public ::testing::TestWithParam<SessionCase>
{
};
} // namespace

TEST_P (HostRobustness, SurvivesAStrictHostAndLeavesNoNoteSounding)
{
    SCOPED_TRACE ("random seed " + juce::String::toHexString (seed));
    auto instance = loadInstance (48000.0, maxBlock);
    ASSERT_NE (instance, nullptr);

    StrictHost host (*instance, GetParam().softClipOn);
    ASSERT_TRUE (host.hasOutputStage());
    // Taken before any layout change, and restored at the end so the release runs on the starting
    // sound.
    const auto startingState = hostState (*instance);

    host.prepare (48000.0, juce::AudioChannelSet::stereo());
    // Keeping the output stage before the first save makes the first saved state one with it
    // applied, and gives restoreSomeState a state to pick from the start.
    host.keepOutputStage();
    host.saveState();

    constexpr int steps = 3000;
    for (int step = 0; step < steps; ++step)
    {
        SCOPED_TRACE ("step " + juce::String (step));
        // Out of 40: two prepares, two restores, one randomise, one save, one bypass, and 33
        // blocks played; 33/40 of 3000 steps is about 2475 blocks.
        switch (host.random.nextInt (40))
        {
            case 0:
            case 1:
                // One prepare in four picks mono.
                host.prepare (rates[host.random.nextInt ((int) std::size (rates))],
                              host.random.nextInt (4) == 0 ? juce::AudioChannelSet::mono()
                                                           : juce::AudioChannelSet::stereo());
                break;
            case 2:
            case 3:
                host.restoreSomeState();
                break;
            case 4:
                host.randomiseParameters();
                break;
            case 5:
                host.saveState();
                break;
            case 6:
                host.bypassForAWhile();
                break;
            default:
                host.playBlock();
        }
        // A fatal failure inside a StrictHost method only left that method; this stops the session
        // there.
        if (HasFatalFailure())
            return;
    }

    EXPECT_LT (host.peakAfterReleasingEverything (startingState), silence) << "a note still sounds";
    if (GetParam().softClipOn)
    {
        EXPECT_GT (host.loudestClippedPeak, 0.1f) << "the session never made a sound to clip";
    }
}

INSTANTIATE_TEST_SUITE_P (Sessions,
                          HostRobustness,
                          ::testing::Values (SessionCase { "AnythingGoes", false }, SessionCase { "SoftClipOn", true }),
                          [] (const auto& session) { return std::string (session.param.name); });

TEST (HostBypass, BypassedBlocksAreSilentAndTheHeldNotesPlayOnAfterwards)
{
    struct Case
    {
        const char* label;
        bool throughParameter;
    };
    for (const auto& c : { Case { "bypass parameter", true }, Case { "bypassed processing call", false } })
    {
        SCOPED_TRACE (c.label);
        auto instance = loadInstance (48000.0, 256);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> block (2, 256);
        // The MIDI reaches only the first block and is cleared after it; run answers the loudest
        // peak and whether every block was exactly zero.
        const auto run = [&] (int blocks, bool bypassed, juce::MidiBuffer midi = {})
        {
            float peak = 0.0f;
            bool silent = true;
            for (int i = 0; i < blocks; ++i)
            {
                block.clear();
                // In the parameter case processBlock runs with the bypass parameter on; in the
                // other, the parameter stays off and processBlockBypassed is called.
                if (bypassed && !c.throughParameter)
                    instance->processBlockBypassed (block, midi);
                else
                    instance->processBlock (block, midi);
                midi.clear();
                EXPECT_TRUE (audioanalysis::allFinite (block));
                silent = silent && isSilent (block);
                peak = std::max (peak, audioanalysis::peakBetween (block, 0, block.getNumSamples()));
            }
            return std::make_pair (peak, silent);
        };
        const auto setBypass = [&] (float value)
        {
            if (c.throughParameter)
                instance->getBypassParameter()->setValueNotifyingHost (value);
        };

        // 60 blocks of 256 samples at 48 kHz are 0.32 s of the chord.
        EXPECT_GT (run (60, false, heldChord()).first, 0.05f) << "the chord does not sound";
        setBypass (1.0f);
        EXPECT_TRUE (run (60, true).second) << "sound while bypassed";
        setBypass (0.0f);
        // No note-off was sent, so the chord must sound again: bypass may not drop held voices.
        EXPECT_GT (run (20, false).first, 0.05f) << "the held chord does not sound again";
    }
}

TEST (HostLayouts, MonoAndStereoOutputsEachPlayOnTheirChannels)
{
    auto instance = loadInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (vekhost::probeLayouts (*instance).monoOutput);

    // Mono comes again after stereo, so going back from two channels to one is covered.
    for (const auto& layout :
         { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (layout.getDescription());
        instance->releaseResources();
        auto buses = instance->getBusesLayout();
        buses.outputBuses.getReference (0) = layout;
        ASSERT_TRUE (instance->setBusesLayout (buses));
        instance->prepareToPlay (48000.0, 512);
        ASSERT_EQ (instance->getTotalNumOutputChannels(), layout.size());

        juce::MidiBuffer chordAndRelease = heldChord();
        // The chord stays held for the 0.5 s; its notes are released in a separate render below.
        const auto audio = renderSeconds (*instance, 48000.0, 512, 0.5, chordAndRelease);
        ASSERT_EQ (audio.getNumChannels(), layout.size());
        EXPECT_TRUE (audioanalysis::allFinite (audio));
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            EXPECT_GT (audio.getMagnitude (ch, 0, audio.getNumSamples()), 0.05f) << "channel " << ch;

        juce::MidiBuffer release;
        for (const auto note : { 48, 55, 60, 64 })
            release.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        // A 1.5 s release so the next layout starts without this chord; the audio is discarded.
        renderSeconds (*instance, 48000.0, 512, 1.5, release);
    }
}

TEST (HostOutputStage, SoftClipHoldsTheAttackOfADrivenFilterUnderSixDecibels)
{
    // A sound a parameter storm arrived at: the vector-phase oscillator without anti-aliasing into a
    // driven, resonant Xpander mode, soft clip on, level 0 dB. Its attack is the loudest moment.
    struct Setting
    {
        const char* id;
        double value;
    };
    constexpr Setting sound[] {
        { "OSC_TYPE_", 1.0 },       { "FILTER_TYPE", 1.0 },           { "XPANDER_ENABLED", 1.0 },
        { "XPANDER_MODE", 15.0 },   { "XPANDER_DRIVE", 8.93 },        { "XPANDER_RES", 0.371 },
        { "XPANDER_FREQ", 1000.0 }, { "XPANDER_FREQ_L_OFFSET", 4.9 }, { "XPANDER_RES_L_OFFSET", 0.628 },
        { "VCA_AMOUNT", 0.795 },    { "VOICE_OCTAVE_SWITCH_", 1.0 },  { "VPS_AA_ENABLED_", 0.0 },
        { "VPS_D_VALUE_", 0.694 },  { "VPS_V_VALUE_", 3.037 },        { "VPS_FREQ", 341.14 },
        { "VPS_MIX_", 0.429 },      { "VPS_MOD_D_", 0.105 },          { "VPS_RETRIG_MODE_", 1.0 },
        { "VPS_SIZE_", 0.58 },      { "VPS_SPREAD_", 0.06 },          { "VPS_SUB_MODE_", 8.0 },
        { "OUT_DRIVE", -1.5 },      { "OUT_SOFT_CLIP", 1.0 },         { "OUT_MAIN_LEVEL", 0.0 },
    };

    for (const auto rate : rates)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        auto instance = loadInstance (rate, 512);
        ASSERT_NE (instance, nullptr);

        // The settings are written straight into the XML state, where each must already exist as
        // an element with that id.
        auto state = pluginXml (*instance);
        ASSERT_NE (state, nullptr);
        for (const auto& setting : sound)
        {
            auto* param = state->getChildByAttribute ("id", setting.id);
            ASSERT_NE (param, nullptr) << setting.id;
            param->setAttribute ("value", setting.value);
        }
        restore (*instance, hostStateCarrying (pluginBlockFor (*state)));

        juce::MidiBuffer notes;
        // Six notes at velocity 127 on channels 1 to 6, notes 84, 89, up to 109, all at sample 0.
        for (int k = 0; k < 6; ++k)
            notes.addEvent (juce::MidiMessage::noteOn (1 + k, 84 + 5 * k, (juce::uint8) 127), 0);
        // prepareToPlay runs after the restore, so playback starts from the edited sound.
        instance->prepareToPlay (rate, 512);
        const auto audio = renderSeconds (*instance, rate, 512, 0.5, notes);

        const auto peak = audioanalysis::peakBetween (audio, 0, audio.getNumSamples());
        // Without reaching 0.5, the bound below would say nothing about the clipper.
        EXPECT_GT (peak, 0.5f) << "the sound does not reach the clipper";
        EXPECT_LE (peak, plusSixDecibels)
            << "first sample above +6 dBFS: " << audioanalysis::firstSampleAbove (audio, plusSixDecibels);
    }
}

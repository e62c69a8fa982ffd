/*
 * Gives the synthesiser tests a complete synthesiser without a plug-in host, plus helpers to
 * prepare it, render it, set parameters and measure the output. Members are built in the order
 * they are declared, and each of them needs the ones above it. The constructor then builds the
 * voices, registers the modulation and hands the tempo manager to each voice's tempo-synced
 * modulators. Every parameter listener added for a modulator is recorded, and the destructor
 * removes it before any member is destroyed. ScopedPlaySettings changes the shared play
 * configuration, so a rig built after it reads the new values.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include "dsp/VEKSynth.h"
#include "dsp/VEKVoice.h"
#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "gui/lookandfeel/ThemeSourceColours.h"
#include "modulation/DualSlopeModulator.h"
#include "modulation/LFOModulator.h"
#include "modulation/MPEModulator.h"
#include "modulation/ModulationRegistration.h"
#include "modulation/ModulationSystem.h"
#include "modulation/ModulationUIManager.h"
#include "modulation/PerlimModulator.h"
#include "parameters/ParameterConstants.h"
#include "parameters/TempoSyncManager.h"
#include "parameters/VEKParameters.h"
#include "services/VEKSingleton.h"

#include "support/NullProcessor.h"
#include <JuceHeader.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// A headless stand-in for the plug-in processor: it builds what the processor builds for the synthesiser
// (parameter tree from the real layout, note tracker, shared data, modulation system with eight voice
// contexts and their modulators, the synthesiser with its voices, their parameter subscriptions and the
// tempo hand-over), prepares it the way the processor prepares and renders blocks the way the processor
// renders them without oversampling. Used by the voice and synthesiser tests and the synthesiser benchmark.
namespace synthtest
{
using RigHost = vektest::NullProcessor;

// The modulatable parameters, in the order their targets are registered in every voice matrix.
inline const std::vector<juce::String>& modulatableParameterIds()
{
    // This is a function-local static, built once on the first call and shared by every rig after
    // that. registerModulations skips any id that the parameter layout does not contain.
    static const std::vector<juce::String> ids {
        // ladder
        LADDER_FREQ,
        LADDER_RES,
        LADDER_DRIVE,
        LADDER_KEYTRACK,
        CONTOUR_AMOUNT,
        CONTOUR_ATTACK,
        CONTOUR_DECAY,
        CONTOUR_SUSTAIN,
        // xpander
        XPANDER_FREQ,
        XPANDER_RES,
        XPANDER_DRIVE,
        XPANDER_KEYTRACK,
        XPANDER_MODE,
        XPANDER_FREQ_L_OFFSET,
        XPANDER_FREQ_R_OFFSET,
        XPANDER_RES_L_OFFSET,
        XPANDER_RES_R_OFFSET,
        // west coast
        WESTCOAST_DRIVE,
        WESTCOAST_SYMMETRY,
        WESTCOAST_CONTROL,
        WESTCOAST_VACTROL_PROFILE,
        WESTCOAST_SPAN,
        // polyvoks
        POLYVOKS_FREQ,
        POLYVOKS_RES,
        POLYVOKS_CHAOS,
        POLYVOKS_DRIVE,
        POLYVOKS_KEYTRACK,
        // amplifier
        ADSR_ATTACK,
        ADSR_DECAY,
        ADSR_SUSTAIN,
        ADSR_RELEASE,
        VCA_AMOUNT,
        VCA_VEL_AMOUNT,
        ADSR_AMOUNT,
        ENVELOPE_CURVES,
        // quaternion oscillator
        VEKSC_CLIP,
        VEKSC_BITDEPTH,
        VEKSC_DOWNSAMPLE,
        VEKSC_IP,
        VEKSC_IM,
        VEKSC_JP,
        VEKSC_JM,
        VEKSC_KP,
        VEKSC_KM,
        VEKSC_FREQ,
        // VPS oscillator
        VPS_D_VAL,
        VPS_V_VAL,
        VPS_SPREAD,
        VPS_SPREAD_INTENSITY,
        VPS_SIZE,
        VPS_FREQ,
        VPS_MOD_D,
        VPS_MOD_V,
        VPS_SUB_MODE,
        // noise, output, voice
        NOISE_LEVEL,
        OUT_DRIVE,
        OUT_BALANCE,
        PORTAMENTO_TIME,
        VOICE_OCTAVE_SWITCH,
        // lissajous
        LISSAJOU_FREQ,
        LISSAJOU_RATIO,
        LISSAJOU_PHASE,
        LISSAJOU_KEYTRACK,
        // LFOs
        LFO1_RATE,
        LFO1_DEPTH,
        LFO1_MORPH,
        LFO1_SYMMETRY,
        LFO1_SPICES,
        LFO1_OUTPUT_2_PHI,
        LFO1_DEPTH_2,
        LFO2_RATE,
        LFO2_DEPTH,
        LFO2_MORPH,
        LFO2_SYMMETRY,
        LFO2_SPICES,
        LFO2_OUTPUT_2_PHI,
        LFO2_DEPTH_2,
        // PIM2
        PIM2_SPEED,
        PIM2_SCALE,
        PIM2_CONTRAST,
        PIM2_OCTAVES,
        PIM2_DIR_X,
        PIM2_DIR_Y,
        PIM2_POS1_X,
        PIM2_POS1_Y,
        PIM2_POS2_X,
        PIM2_POS2_Y,
        PIM2_POS3_X,
        PIM2_POS3_Y,
        PIM2_POS4_X,
        PIM2_POS4_Y,
        PIM2_AMP1,
        PIM2_AMP2,
        PIM2_AMP3,
        PIM2_AMP4,
        // dual slope
        DSLOPE1_ENV1_ATTACK,
        DSLOPE1_ENV1_HOLD,
        DSLOPE1_ENV1_RELEASE,
        DSLOPE1_ENV1_LEVEL,
        DSLOPE1_ENV1_CURVE,
        DSLOPE1_ENV2_ATTACK,
        DSLOPE1_ENV2_HOLD,
        DSLOPE1_ENV2_RELEASE,
        DSLOPE1_ENV2_LEVEL,
        DSLOPE1_ENV2_CURVE,
        // MPE
        MPE_ENV_ATTACK,
        MPE_ENV_RELEASE,
        MPE_PRESSURE_SMOOTH,
        MPE_BEND_SMOOTH,
        MPE_SLIDE_SMOOTH,
        MPE_MODWHEEL_SMOOTH,
    };
    return ids;
}

// The parameters each per-voice modulator follows, by base id, as the processor subscribes them.
inline std::vector<juce::String> modulatorParameterIds (const juce::String& baseId)
{
    // The ids come from the processor's own list, so the rig subscribes each modulator to exactly
    // the parameters the processor would.
    return VEKAudioProcessor::getModulatorParameterIds (baseId);
}

// The third argument of the wiring callback is ignored. Any base id other than the four named here
// gives nullptr.
inline std::unique_ptr<ModulationSource> createModulator (const juce::String& baseId, const juce::String& id)
{
    if (baseId == "MPE")
        return std::make_unique<MPEModulator> (id);
    if (baseId == "MLFO1" || baseId == "MLFO2")
        return std::make_unique<LFOModulator> (id);
    if (baseId == "PIM2")
        return std::make_unique<PerlimModulator> (id);
    if (baseId == "DSLOPE1")
        return std::make_unique<DualSlopeModulator> (id);
    return nullptr;
}

// Changes the play settings for the lifetime of the object and restores them afterwards.
class ScopedPlaySettings
{
public:
    // The current values are read once, at construction. The brace list fills `saved` in the order
    // its fields are declared, so the list has to follow the field order of PlaySettings.
    ScopedPlaySettings()
        : config (VEKSingleton::get()->config)
        , saved { config.mpeMode.load(),
                  config.classicMidiPitchBendRange.load(),
                  config.mpePitchBendRange.load(),
                  config.aggressiveOscillatorsBypass.load() }
    {
    }

    // The destructor also runs when a gtest ASSERT returns early, so a test that changes the
    // settings never leaves them changed for the tests after it.
    ~ScopedPlaySettings()
    {
        config.mpeMode = saved.mpeMode;
        config.classicMidiPitchBendRange = saved.classicPitchBendRange;
        config.mpePitchBendRange = saved.mpePitchBendRange;
        config.aggressiveOscillatorsBypass = saved.aggressiveOscillatorsBypass;
    }

    // Each setter writes straight into the shared configuration and returns *this, so calls can be
    // chained, for example settings.mpeMode (true).mpeRange (48). Set them before building a rig:
    // the rig's constructor reads mpeMode once.
    ScopedPlaySettings& mpeMode (bool on)
    {
        config.mpeMode = on;
        return *this;
    }
    ScopedPlaySettings& classicRange (int semitones)
    {
        config.classicMidiPitchBendRange = semitones;
        return *this;
    }
    ScopedPlaySettings& mpeRange (int semitones)
    {
        config.mpePitchBendRange = semitones;
        return *this;
    }
    ScopedPlaySettings& aggressiveBypass (bool on)
    {
        config.aggressiveOscillatorsBypass = on;
        return *this;
    }

private:
    ConfigLoader& config;
    PlaySettings saved;
};

// A folder of its own for the rig's theme service, removed with the rig.
struct ScratchFolder
{
    // The fresh Uuid in the name gives every rig a folder of its own, even when rigs are built one
    // after another in the same temporary directory.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vek-synth-rig-" + juce::Uuid().toString(), "", false))
    {
        folder.createDirectory();
    }
    // This removes whatever the theme service wrote. themesFolder is declared before themes, so it
    // is destroyed after the theme service is gone.
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

class SynthTestRig
{
public:
    // The rig builds one voice for each voice slot in the shared data. The tests index voices 0 to
    // numVoices - 1 and compare against vectors of 8.
    static constexpr int numVoices = SharedDataObject::numVoices;

    // Only a rig built while the saved settings ask for MPE mode asks the synthesiser for it.
    // Later changes to the settings are not read here.
    SynthTestRig()
    {
        if (PlaySettings::read().mpeMode)
            synth.setTrueMpeMode (true);

        // The voices must exist before registerModulations, because it walks synth.getNumVoices()
        // to wire each voice. handOverTempoSync runs last and skips any of a voice's dualSlope,
        // lfo1 or lfo2 that is still null.
        buildVoices();
        registerModulations();
        handOverTempoSync();
    }

    ~SynthTestRig()
    {
        // The destructor body runs before any member is destroyed, so both the parameter tree and
        // the modulators still exist while each recorded listener is removed.
        for (auto& [id, listener] : modulatorSubscriptions)
            parameters.removeParameterListener (id, listener);
    }

    // Copies are deleted because the registered lambdas capture this, and the parameter tree holds
    // listener pointers that belong to this rig.
    SynthTestRig (const SynthTestRig&) = delete;
    SynthTestRig& operator= (const SynthTestRig&) = delete;

    // What the processor's preparation does for the synthesiser, its modulation and its voices.
    void prepare (double rate, int maximumBlockSize, int numChannels = 2)
    {
        // The stored rate is what render passes to the local modulators on every block.
        sampleRate = rate;
        synth.setCurrentPlaybackSampleRate (rate);
        synth.outStage.prepare (numChannels, rate);
        // The global modulation context is prepared with the largest block size. Each voice then
        // gets a spec with the rate, that block size and the channel count.
        modulation->getGlobalContext()->prepare (maximumBlockSize, rate);

        for (int i = 0; i < synth.getNumVoices(); ++i)
            synth.getVoice (i)->prepare (
                { rate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (numChannels) });
    }

    // What the processor's block processing does without oversampling.
    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
    {
        // Denormals are flushed to zero for this block only, and the previous mode comes back when
        // the object goes out of scope.
        juce::ScopedNoDenormals noDenormals;
        // Each block starts from silence.
        buffer.clear();
        // The local modulators advance by the whole block before the synthesiser renders it.
        modulation->getGlobalContext()->processLocalModulatorsOnly (buffer.getNumSamples(), sampleRate);
        synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    }

    // Renders numSamples samples in blocks of at most blockSize, the MIDI events at their positions
    // within the whole stretch; returns the rendered audio.
    juce::AudioBuffer<float> renderStretch (int numSamples, int blockSize, const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> result (2, numSamples);
        juce::AudioBuffer<float> block (2, blockSize);

        // For example, 1000 samples in blocks of 256 give starts at 0, 256, 512 and 768. The last
        // block is 232 samples long.
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - start);
            // The arguments are keepExistingContent false, clearExtraSpace false and
            // avoidReallocating true, so the shorter last block reuses the memory already held.
            block.setSize (2, length, false, false, true);

            // Events are moved to positions inside their own block. An event at 300 goes to sample
            // 44 of the block that starts at 256. Events at or beyond numSamples are never
            // delivered.
            juce::MidiBuffer events;
            for (const auto event : midi)
                if (event.samplePosition >= start && event.samplePosition < start + length)
                    events.addEvent (event.getMessage(), event.samplePosition - start);

            render (block, events);
            for (int c = 0; c < 2; ++c)
                result.copyFrom (c, start, block, c, 0, length);
        }
        return result;
    }

    // Sets a parameter by its plain value, as the host or the editor would; listeners run at once.
    void set (const juce::String& id, float value)
    {
        // getParameter gives nullptr for an unknown id. The jassert stops a debug build, and a
        // release build skips the call without a word.
        auto* parameter = parameters.getParameter (id);
        jassert (parameter != nullptr);
        // convertTo0to1 maps the plain value through the parameter's own range into 0..1. That map
        // clamps, so a value outside the range arrives as its nearest end.
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void enableVoices (int count)
    {
        // For example, enableVoices (3) switches voices 0, 1 and 2 on and voices 3 to 7 off. The
        // id is VOICES_ENABLED followed by the index.
        for (int i = 0; i < numVoices; ++i)
            set (VOICES_ENABLED + juce::String (i), i < count ? 1.0f : 0.0f);
    }

    // The plain test voice: the VPS oscillator as a pure cosine, no filter, the amplifier at full level.
    void useToneVoice()
    {
        set (OSC_TYPE, 1.0f);
        set (VPS_AA, 0.0f);
        set (VPS_D_VAL, 0.5f);
        set (VPS_V_VAL, 0.5f);
        set (VPS_SPREAD, 0.0f);
        set (LADDER_ENABLED, 0.0f);
        set (VCA_AMOUNT, 1.0f);
        set (ADSR_AMOUNT, 0.0f);
    }

    // A voice that sounds only through its envelope, so that released notes come to an end.
    void useEnvelopeVoice (float releaseSeconds = 0.01f)
    {
        // With the VCA amount at 0, the voice is heard only through the envelope. A sustain of 1
        // holds full level while the key is down.
        set (VCA_AMOUNT, 0.0f);
        set (ADSR_AMOUNT, 1.0f);
        set (ADSR_ATTACK, 0.002f);
        set (ADSR_DECAY, 0.05f);
        set (ADSR_SUSTAIN, 1.0f);
        set (ADSR_RELEASE, releaseSeconds);
    }

    // There is no bounds check: index must be below synth.getNumVoices().
    VEKVoice& voice (int index) { return *synth.getVoice (index); }

    RigHost host;
    MPENoteTracker instrument;
    ScratchFolder themesFolder;
    // themes reads themesFolder.folder, so themesFolder has to stay declared above it. colours and
    // modulation below depend on themes and colours in the same way.
    ThemeManager themes { themesFolder.folder, [] { return juce::String(); } };
    TempoSyncManager tempo;
    ThemeSourceColours colours { themes };
    std::unique_ptr<ModulationSystem> modulation = std::make_unique<ModulationSystem> (colours);
    juce::AudioProcessorValueTreeState parameters {
        host, nullptr, "PARAMETERS", VEKParameters::createParameterLayout()
    };
    SharedDataObject shared;
    // The synthesiser keeps a reference to the note tracker, so instrument must be declared, and
    // so built, before synth.
    VEKSynth synth { instrument };
    double sampleRate = 48000.0;

private:
    // Each voice starts with the ladder filter and the quaternion oscillator. A reference is taken
    // before the unique_ptr moves into the synthesiser, and that reference then configures the
    // voice the synthesiser owns.
    void buildVoices()
    {
        for (int i = 0; i < numVoices; ++i)
        {
            auto voice = std::make_unique<VEKVoice> (i, parameters);
            voice->setFilterType (FilterTypeLadder);
            voice->setOscType (OscTypeVEKsc);
            auto& added = *voice;
            synth.addVoice (std::move (voice));
            added.addParameterListeners();
            added.setSharedData (&shared);
        }
        synth.addParameterListeners (parameters);
    }

    void registerModulations()
    {
        namespace reg = modulation_registration;

        // Targets follow the order of modulatableParameterIds. An id missing from the layout
        // leaves no gap: it is simply not registered.
        std::vector<reg::TargetDefinition> targets;
        for (const auto& id : modulatableParameterIds())
            if (auto* parameter = parameters.getParameter (id))
                targets.push_back ({ id, parameter->getNormalisableRange() });

        std::vector<reg::VoiceWiring> wirings;
        for (int i = 0; i < synth.getNumVoices(); ++i)
        {
            // Both modulatorAdded and target capture a reference to this voice, which the
            // synthesiser owns for as long as the rig exists.
            auto& target = voice (i);
            reg::VoiceWiring wiring;
            wiring.voiceIndex = i;
            wiring.modules = target.getModulatableModules();
            wiring.createModulator = [] (const juce::String& baseId, const juce::String& id, int)
            { return createModulator (baseId, id); };
            wiring.modulatorAdded = [this, &target] (const juce::String& baseId, ModulationSource& modulator)
            {
                target.attachModulator (baseId, modulator);
                // Only modulators that are also value-tree listeners subscribe to parameters. Each
                // (id, listener) pair is recorded so the destructor can remove it.
                if (auto* listener = dynamic_cast<juce::AudioProcessorValueTreeState::Listener*> (&modulator))
                    for (const auto& id : modulatorParameterIds (baseId))
                    {
                        parameters.addParameterListener (id, listener);
                        modulatorSubscriptions.emplace_back (id, listener);
                    }
            };
            wirings.push_back (std::move (wiring));
        }

        reg::Steps steps;
        // Every source is registered under its base id as its name, with a fixed magenta colour.
        steps.registerSource = [this] (const juce::String& baseId, int outputs, reg::BufferGetter getter) {
            modulation->registerSource ({ baseId, outputs, true, baseId, juce::Colours::magenta, std::move (getter) });
        };
        steps.addVoiceContext = [this] (std::unique_ptr<VoiceModulationContext> context)
        { return modulation->addVoiceContext (std::move (context)); };
        steps.attachUiManager = [this] { shared.uiManager->attach (modulation.get(), &shared); };
        steps.initialise = [this] { modulation->initialize (&shared); };
        steps.refreshAvailableSources = [this] { shared.uiManager->refreshAvailableSources(); };
        // Whatever the index, the callback hands back a function that does nothing.
        steps.matrixChangeCallback = [] (int) { return [] {}; };

        reg::registerModulations (targets, wirings, &shared, steps);

        // Voice 0 takes the display focus, and the shared focused-voice index is set to match it.
        voice (0).getCurrentOsc()->setFocus (true);
        shared.focusedVoice.store (0, std::memory_order_release);
    }

    void handOverTempoSync()
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
        {
            auto& target = voice (i);
            // The static_casts give one initializer list of ITempoSyncable pointers, so one loop
            // covers three different modulator types.
            for (auto* syncable : { static_cast<ITempoSyncable*> (target.dualSlope),
                                    static_cast<ITempoSyncable*> (target.lfo1),
                                    static_cast<ITempoSyncable*> (target.lfo2) })
                if (syncable != nullptr)
                    syncable->setTempoSyncManager (&tempo);
        }
    }

    // Pairs are kept in the order they were added. The same listener appears once for each
    // parameter id it follows.
    std::vector<std::pair<juce::String, juce::AudioProcessorValueTreeState::Listener*>> modulatorSubscriptions;
};

// ---- Measurements ----

// The fundamental of a periodic signal from its rising zero crossings (linearly interpolated),
// ignoring the first `skip` samples.
inline double measureFrequency (const float* samples, int numSamples, double sampleRate, int skip = 0)
{
    // Both stay at -1 until the first rising crossing is found.
    double first = -1.0, last = -1.0;
    int crossings = 0;

    // The loop starts at no less than 1, because each step reads the previous sample.
    for (int i = std::max (1, skip); i < numSamples; ++i)
    {
        const auto a = samples[i - 1], b = samples[i];
        if (a < 0.0f && b >= 0.0f)
        {
            // The crossing is placed linearly between the two samples. With a = -0.5 and b = 0.5
            // at i = 10, it lies at 9 + 0.5 = 9.5.
            const auto position = (i - 1) + static_cast<double> (-a) / static_cast<double> (b - a);
            if (first < 0.0)
                first = position;
            last = position;
            ++crossings;
        }
    }

    // The number of full periods is the number of crossings minus one. At 48 kHz, 5 crossings
    // spanning 400 samples give 4 × 48000 / 400 = 480 Hz. Fewer than two crossings give 0.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    // The scan stops at the first NaN or infinity, in any channel.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

inline float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;
    // getMagnitude gives the largest absolute sample of a channel. A silent buffer, or one with no
    // channels, gives 0.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = std::max (result, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return result;
}
} // namespace synthtest

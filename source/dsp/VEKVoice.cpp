/*
 * Plays one note of the synthesiser through a chosen oscillator (quaternion, VPS or noise), a
 * chosen filter (ladder, Xpander, west-coast or Polyvoks), an amplifier and a drive and balance
 * stage, all rendered into the voice's own work buffer. Parameter listeners may run on any thread,
 * so they only store atomics; the audio thread applies them in applyPendingChanges at each note
 * start and at each block. A block is cut into chunks no longer than the prepared maximum, and
 * each chunk passes through startChunk (modulators, pitch, amplifier gains, oscillator),
 * filterChunk or the grouped filterChunks, then finishChunk (gains, drive, sum into the output).
 * Pitch is kept as a frequency that retune turns into a fractional MIDI note from the octave and
 * the bend, and prepare must run before a voice can sound. The quaternion oscillator's state can
 * be written back to the per-voice parameters.
 */
#include "dsp/VEKVoice.h"

#include "feed/SharedDataObject.h"
#include "modulation/DualSlopeModulator.h"
#include "modulation/ITriggerable.h"
#include "modulation/LFOModulator.h"
#include "modulation/MPEModulator.h"
#include "modulation/ModulationContext.h"
#include "modulation/PerlimModulator.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <type_traits>

namespace
{
// MIDI values arrive as 14-bit MPE values.
constexpr float from14Bit = 0.0000610388f; // 1 / 16383
// 1 / 440 in single precision.
constexpr float inverseConcertPitch = 0.0022727272f;
// Glide ramps are laid out over floor(rate × 0.01) samples, 0.01 taken in single precision.
constexpr double glideRampSeconds = static_cast<double> (0.01f);
constexpr float semitone = 0.083333336f; // 1 / 12

// Maps the 14-bit range 0..16383 onto 0..1: 16383 gives about 1.0 and 8192 about 0.5.
float velocityOf (juce::MPEValue value) noexcept { return static_cast<float> (value.as14BitInt()) * from14Bit; }

// A type parameter's value as the index it selects: the fraction dropped, negative or undefined
// values giving 0.
int typeIndexOf (float value) noexcept
{
    // Written as a negated comparison so that NaN fails it too, along with zero and negatives.
    if (!(value > 0.0f))
        return 0;
    // Values too large for an int are pinned to INT_MAX, since converting them would be undefined;
    // otherwise the fraction is cut, so 2.7 selects 2.
    return value >= static_cast<float> (INT_MAX) ? INT_MAX : static_cast<int> (value);
}

// Rounds to the nearest whole number with ties going to the even one: 2.5 gives 2, 3.5 gives 4,
// -0.5 gives 0.
float roundHalfToEven (float x) noexcept
{
    const auto lower = std::floor (x);
    const auto fraction = x - lower;

    if (fraction > 0.5f)
        return lower + 1.0f;
    if (fraction < 0.5f)
        return lower;
    // Only an exact .5 gets here; lower is kept if even and moved up if odd (fmod of -1 by 2 is
    // -1, so -1.5 becomes -2 + ... no, lower -2 is even and stays -2).
    return std::fmod (lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

float noteFrequency (int midiNote) noexcept
{
    // Equal temperament around note 69 at 440 Hz: note 81 gives 880 Hz, note 57 gives 220 Hz.
    return 440.0f * std::pow (2.0f, static_cast<float> (midiNote - 69) * semitone);
}

// Guards every index into the shared display arrays, which only have room for
// SharedDataObject::numVoices voices.
bool isDisplayVoice (int index) noexcept { return index >= 0 && index < SharedDataObject::numVoices; }
} // namespace

// Without a created service instance the struct's own default values are returned, so callers
// never need a null check.
PlaySettings PlaySettings::read() noexcept
{
    PlaySettings settings;

    if (const auto* services = VEKSingleton::getInstanceWithoutCreating())
    {
        const auto& config = services->config;
        settings.mpeMode = config.mpeMode.load (std::memory_order_relaxed);
        settings.classicPitchBendRange = config.classicMidiPitchBendRange.load (std::memory_order_relaxed);
        settings.mpePitchBendRange = config.mpePitchBendRange.load (std::memory_order_relaxed);
        settings.aggressiveOscillatorsBypass = config.aggressiveOscillatorsBypass.load (std::memory_order_relaxed);
    }

    return settings;
}

// ---- Construction --------------------------------------------------------------------------------------------

VEKVoice::VEKVoice (int index, juce::AudioProcessorValueTreeState& parameterTree)
    : enabled (index == 0)
    , voiceIndex (index)
    , parameters (parameterTree)
    , ladderSwitchValue (parameterTree.getRawParameterValue (LADDER_ENABLED))
{
    // Only voice 0 starts enabled; the others wait for their voice switch.
    moduleName = "voice_" + juce::String (voiceIndex);
    currentOsc = &quaternionOsc;
    currentFilter = &ladder;

    // Sets the ladder as filter through the normal path so the bypass follows the ladder switch
    // parameter from the start.
    setFilterType (FilterTypeLadder);
    // Lays the ramp out for 44100 Hz until prepare gives the real rate; 0.01 in single precision
    // is just below 0.01, so the length comes out as floor(440.99...) = 440 samples, not 441.
    glideRamp.reset (static_cast<int> (std::floor (44100.0 * glideRampSeconds)));
    // Gives the ramp a defined starting frequency; the first note jumps straight to its pitch
    // anyway.
    glideRamp.setCurrentAndTargetValue (440.0f);
    setOscType (OscTypeVEKsc);
}

// Listeners are removed only when addParameterListeners ran, so a voice that never subscribed does
// not touch the tree.
VEKVoice::~VEKVoice()
{
    if (listening)
        forEachParameterSubscription (
            [this] (juce::AudioProcessorValueTreeState::Listener& listener, const juce::String& id)
            { parameters.removeParameterListener (id, &listener); });
}

// One list serves both subscribing and unsubscribing, so the two always cover the same listeners
// and ids.
template <typename Visitor>
void VEKVoice::forEachParameterSubscription (Visitor&& visit)
{
    const auto subscribe = [&visit] (juce::AudioProcessorValueTreeState::Listener& listener,
                                     std::initializer_list<const juce::String*> ids)
    {
        for (const auto* id : ids)
            visit (listener, *id);
    };

    // The four quaternion ids carry the voice index as a suffix and so are this voice's own; every
    // other id is shared by all voices.
    const juce::String voice (voiceIndex);
    const auto quaternionL = VEKSC_QUAT_L + voice;
    const auto quaternionI = VEKSC_QUAT_I + voice;
    const auto quaternionJ = VEKSC_QUAT_J + voice;
    const auto quaternionK = VEKSC_QUAT_K + voice;

    subscribe (vpsOsc,
               { &VPS_FREQ,
                 &VPS_D_VAL,
                 &VPS_V_VAL,
                 &VPS_SPREAD,
                 &VPS_SPREAD_INTENSITY,
                 &VPS_SIZE,
                 &VPS_MOD_D,
                 &VPS_MOD_V,
                 &VPS_SUB_MODE,
                 &VPS_RETRIG_MODE,
                 &VPS_AA });
    subscribe (
        vpsOsc.getModulator(),
        { &LISSAJOU_FREQ, &LISSAJOU_RATIO, &LISSAJOU_PHASE, &LISSAJOU_KEYTRACK, &LISSAJOU_LFO, &LISSAJOU_RETRIG });
    subscribe (quaternionOsc,
               { &VEKSC_IP,
                 &VEKSC_JP,
                 &VEKSC_KP,
                 &VEKSC_IM,
                 &VEKSC_JM,
                 &VEKSC_KM,
                 &VEKSC_CLIP,
                 &VEKSC_FREQ,
                 &VEKSC_BITDEPTH,
                 &VEKSC_DOWNSAMPLE,
                 &VEKSC_RETRIG_MODE,
                 &VEKSC_BUCKET,
                 &quaternionL,
                 &quaternionI,
                 &quaternionJ,
                 &quaternionK });
    subscribe (noiseOsc, { &NOISE_LEVEL });
    subscribe (ladder,
               { &LADDER_FREQ,
                 &LADDER_RES,
                 &LADDER_DRIVE,
                 &LADDER_KEYTRACK,
                 &CONTOUR_AMOUNT,
                 &CONTOUR_ATTACK,
                 &CONTOUR_DECAY,
                 &CONTOUR_SUSTAIN });
    subscribe (xpander,
               { &XPANDER_FREQ,
                 &XPANDER_RES,
                 &XPANDER_DRIVE,
                 &XPANDER_KEYTRACK,
                 &XPANDER_MODE,
                 &XPANDER_FREQ_L_OFFSET,
                 &XPANDER_FREQ_R_OFFSET,
                 &XPANDER_RES_L_OFFSET,
                 &XPANDER_RES_R_OFFSET });
    subscribe (westCoast,
               { &WESTCOAST_DRIVE,
                 &WESTCOAST_SYMMETRY,
                 &WESTCOAST_LPG_MODE,
                 &WESTCOAST_CONTROL,
                 &WESTCOAST_VACTROL_PROFILE,
                 &WESTCOAST_SPAN,
                 &WESTCOAST_KEYBOARD_STRIKE,
                 &WESTCOAST_LPG_POLES,
                 &WESTCOAST_MIRROR,
                 &WESTCOAST_WAVEFOLDER_TONE });
    subscribe (polyvoks,
               { &POLYVOKS_FREQ, &POLYVOKS_RES, &POLYVOKS_CHAOS, &POLYVOKS_DRIVE, &POLYVOKS_MODE, &POLYVOKS_KEYTRACK });
    subscribe (vca,
               { &VCA_AMOUNT,
                 &VCA_VEL_AMOUNT,
                 &ADSR_AMOUNT,
                 &ADSR_ATTACK,
                 &ADSR_DECAY,
                 &ADSR_SUSTAIN,
                 &ADSR_RELEASE,
                 &ENVELOPE_CURVES });
    subscribe (*this, { &LADDER_ENABLED, &OSC_TYPE, &FILTER_TYPE, &PORTAMENTO_TIME, &VOICE_OCTAVE_SWITCH });
    subscribe (gain, { &OUT_DRIVE, &OUT_BALANCE });
}

// Calling it again does nothing, so no listener is added twice.
void VEKVoice::addParameterListeners()
{
    if (listening)
        return;

    forEachParameterSubscription ([this] (juce::AudioProcessorValueTreeState::Listener& listener,
                                          const juce::String& id) { parameters.addParameterListener (id, &listener); });
    listening = true;
}

// The voice itself and its modules, for the modulation registry; the Polyvoks filter is not in the
// list.
std::vector<ModulatableModule*> VEKVoice::getModulatableModules()
{
    return { this,     &ladder, &xpander, &westCoast, &vca, &gain, &quaternionOsc, &vpsOsc, &vpsOsc.getModulator(),
             &noiseOsc };
}

// The base id chooses the slot; an unknown id leaves every slot alone, and a modulator of the
// wrong type leaves that slot null through dynamic_cast, which the users check.
void VEKVoice::attachModulator (const juce::String& baseId, ModulationSource& modulator)
{
    if (baseId == "MPE")
        mpeModulator = dynamic_cast<MPEModulator*> (&modulator);
    else if (baseId == "MLFO1")
        lfo1 = dynamic_cast<LFOModulator*> (&modulator);
    else if (baseId == "MLFO2")
        lfo2 = dynamic_cast<LFOModulator*> (&modulator);
    else if (baseId == "PIM2")
        noiseField = dynamic_cast<PerlimModulator*> (&modulator);
    else if (baseId == "DSLOPE1")
        dualSlope = dynamic_cast<DualSlopeModulator*> (&modulator);
}

void VEKVoice::setupModulation()
{
    // A target that does not resolve keeps a negative index, which modulationSum reads as no
    // modulation.
    cacheParameterIndex (PORTAMENTO_TIME, glideTarget);
    cacheParameterIndex (VOICE_OCTAVE_SWITCH, octaveTarget);

    // Without their own context yet these cache -1; the registration attaches the filters later and
    // they look their indices up again then. The Polyvoks filter is never attached.
    ladder.setupModulation();
    xpander.setupModulation();
    westCoast.setupModulation();
    polyvoks.setupModulation();
}

// ---- Preparation ----------------------------------------------------------------------------------------------

juce::dsp::ProcessSpec VEKVoice::currentSpec (double rate) const
{
    // The block size and channel count come from the work buffer as sized by prepare, not from
    // whatever spec the caller holds.
    return { rate, static_cast<juce::uint32> (workCapacity), static_cast<juce::uint32> (work.getNumChannels()) };
}

void VEKVoice::prepareGlideRamp (double rate)
{
    // A rate of zero or below gives a zero-length ramp, which jumps to its target with no
    // smoothing.
    const auto length = rate > 0.0 ? static_cast<int> (std::floor (rate * glideRampSeconds)) : 0;
    glideRamp.reset (length);
    // Resetting the ramp can end a glide in progress, so the flag is refreshed from the ramp
    // itself.
    gliding = glideRamp.isSmoothing();
}

void VEKVoice::prepare (const juce::dsp::ProcessSpec& requested)
{
    // At least one channel, so the work buffer and the modules always have somewhere to write.
    const auto channels = std::max (1, static_cast<int> (requested.numChannels));
    workCapacity = std::max (0, static_cast<int> (requested.maximumBlockSize));
    // A negative maximum block size becomes 0, which renderNextBlock then treats as an unprepared
    // voice.
    work.setSize (channels, workCapacity, false, true, false);

    const auto spec = currentSpec (requested.sampleRate);
    quaternionOsc.prepare (spec);
    vpsOsc.prepare (spec);
    noiseOsc.prepare (spec);
    ladder.prepare (spec);
    xpander.prepare (spec);
    westCoast.prepare (spec);
    polyvoks.prepare (spec);
    vca.prepare (spec);
    gain.prepare (spec.sampleRate);
    prepareGlideRamp (spec.sampleRate);

    // The base class keeps the rate that noteStarted reads through getSampleRate for glide
    // lengths.
    juce::MPESynthesiserVoice::setCurrentSampleRate (spec.sampleRate);
    // From here on, rate changes re-prepare modules and filter switches restart a sounding note.
    prepared = true;
}

// Before prepare only the base class learns the rate; afterwards the oscillators, the current
// filter, the amplifier and the glide ramp are re-prepared, while the other filters, the noise
// oscillator and the gain stage keep their old rate until the next prepare.
void VEKVoice::setCurrentSampleRate (double newRate)
{
    juce::MPESynthesiserVoice::setCurrentSampleRate (newRate);

    if (!prepared)
        return;

    const auto spec = currentSpec (newRate);
    quaternionOsc.prepare (spec);
    vpsOsc.prepare (spec);
    currentFilter->prepare (spec);
    vca.prepare (spec);
    prepareGlideRamp (newRate);
}

// ---- Module switching -----------------------------------------------------------------------------------------

void VEKVoice::setOscType (int type)
{
    // The display focus moves over to the new oscillator, so a switch does not lose it.
    bool hadFocus = false;
    if (currentOsc != nullptr)
    {
        hadFocus = currentOsc->hasFocus();
        currentOsc->setFocus (false);
    }

    switch (type)
    {
        case OscTypeVEKsc:
            currentOsc = &quaternionOsc;
            break;
        case OscTypeVPS:
            currentOsc = &vpsOsc;
            break;
        case OscTypeNoise:
            currentOsc = &noiseOsc;
            break;
        // An unknown type keeps the oscillator that was playing.
        default:
            break;
    }

    // The new oscillator is given the current pitch at once instead of waiting for the next bend
    // or glide step.
    if (holdsValidNote())
        retune (currentFrequency);

    currentOsc->setFocus (hadFocus);
    currentOsc->setActive();
}

// Returns false, leaving isOff as it was, when the tree has no ladder switch; any stored value
// other than exactly 1 counts as off.
bool VEKVoice::readLadderSwitchIsOff (bool& isOff) const
{
    if (ladderSwitchValue == nullptr)
        return false;

    isOff = ladderSwitchValue->load (std::memory_order_relaxed) != 1.0f;
    return true;
}

void VEKVoice::setFilterType (int type)
{
    filterType = type;

    switch (type)
    {
        case FilterTypeLadder:
        {
            currentFilter = &ladder;
            // Starts from the current bypass so that a missing switch parameter leaves it
            // unchanged.
            bool switchedOff = filterBypassed;
            if (readLadderSwitchIsOff (switchedOff))
                filterBypassed = switchedOff;
            break;
        }
        case FilterTypeXpander:
            currentFilter = &xpander;
            // Only the ladder has an on/off switch; every other filter always runs.
            filterBypassed = false;
            break;
        case FilterTypeWestCoast:
            currentFilter = &westCoast;
            filterBypassed = false;
            break;
        case FilterTypePolyvoks:
        {
            currentFilter = &polyvoks;
            filterBypassed = false;
            // Each voice gets its own fixed pair of channel offsets, the same every time.
            const auto offset = [] (juce::int64 seed) { return juce::Random (seed).nextFloat() * 0.2f - 0.1f; };
            polyvoks.setChannelOffsets (offset (voiceIndex * 1000 + 12345), offset (voiceIndex * 1000 + 54321));
            break;
        }
        default:
            break;
    }

    // A sounding note is restarted on the newly chosen filter so it picks up the pitch, velocity
    // and bend; an unprepared voice skips this.
    if (holdsValidNote() && prepared)
    {
        const auto& note = currentlyPlayingNote;
        currentFilter->noteOn (
            note.initialNote, velocityOf (note.noteOnVelocity), static_cast<float> (note.totalPitchbendInSemitones));
    }
}

// May run on any thread, so it only writes atomics for the audio thread; ids are matched by
// containment and the first match wins.
void VEKVoice::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID.contains (LADDER_ENABLED))
    {
        pending.ladderSwitch.store (newValue, std::memory_order_relaxed);
        pending.ladderSwitchMoved.store (true, std::memory_order_release);
    }
    else if (parameterID.contains (OSC_TYPE))
    {
        pending.oscType.store (typeIndexOf (newValue), std::memory_order_release);
    }
    else if (parameterID.contains (FILTER_TYPE))
    {
        pending.filterType.store (typeIndexOf (newValue), std::memory_order_release);
    }
    else if (parameterID.contains (PORTAMENTO_TIME))
    {
        // NaN or infinite times become 0 and the rest are held in 0..2, the glide time in seconds
        // noteStarted adds modulation to.
        glideTimeBase.store (std::isfinite (newValue) ? std::clamp (newValue, 0.0f, 2.0f) : 0.0f,
                             std::memory_order_relaxed);
    }
    else if (parameterID.contains (VOICE_OCTAVE_SWITCH))
    {
        // The render picks the new base up at its next sub-block and retunes when the octave moved.
        const auto truncated = std::isfinite (newValue) ? std::clamp (newValue, -1000.0f, 1000.0f) : 0.0f;
        octaveBase.store (static_cast<int> (truncated), std::memory_order_relaxed);
    }
}

void VEKVoice::applyPendingChanges()
{
    // Exchanging with none takes each request exactly once, and a burst of changes collapses to
    // the last value.
    if (const auto type = pending.filterType.exchange (PendingChanges::none, std::memory_order_acquire);
        type != PendingChanges::none)
        setFilterType (type);

    if (const auto type = pending.oscType.exchange (PendingChanges::none, std::memory_order_acquire);
        type != PendingChanges::none)
        setOscType (type);

    // A switch move while another filter is chosen is consumed without effect; setFilterType reads
    // the switch again when the ladder is chosen.
    if (pending.ladderSwitchMoved.exchange (false, std::memory_order_acquire) && filterType == FilterTypeLadder)
        filterBypassed = pending.ladderSwitch.load (std::memory_order_relaxed) != 1.0f;
}

// ---- Pitch ----------------------------------------------------------------------------------------------------

float VEKVoice::octaveFor (int base, float modulation) noexcept
{
    // Base 1 with modulation 0.5 gives 1.5, rounded to 2; base 0 with 0.5 rounds to 0; the result
    // is held in -2..2 octaves.
    const auto wanted = static_cast<float> (base) + (std::isfinite (modulation) ? modulation : 0.0f);
    return std::clamp (roundHalfToEven (wanted), -2.0f, 2.0f);
}

float VEKVoice::midiNoteFor (float frequency, float octaveShift, float bend) noexcept
{
    // A zero, negative or non-finite frequency is treated as 440 Hz so the logarithm stays finite.
    const auto safeFrequency = std::isfinite (frequency) && frequency > 0.0f ? frequency : 440.0f;
    // 440 Hz one octave up with no bend gives 12 × (0 + 1) + 69 = 81.
    return 12.0f * (std::log2 (safeFrequency * inverseConcertPitch) + octaveShift) + 69.0f + bend;
}

float VEKVoice::modulationSum (int targetIndex, int sample) const
{
    if (targetIndex < 0 || modulationContext == nullptr)
        return 0.0f;
    return modulationContext->getModulationValue (targetIndex, sample);
}

float VEKVoice::computeOctave (int sample) const
{
    return octaveFor (octaveBase.load (std::memory_order_relaxed), modulationSum (octaveTarget, sample));
}

void VEKVoice::retune (float frequency)
{
    // Note 60.25 is split into whole 60 and fraction 0.25; below zero trunc rounds toward zero, so
    // -0.5 gives whole 0 and fraction -0.5.
    const auto note = midiNoteFor (frequency, octave, noteBend);
    const auto whole = std::trunc (note);
    const auto fraction = note - whole;

    quaternionOsc.SetFreq (static_cast<int> (whole), fraction);
    vpsOsc.SetFreq (static_cast<int> (whole), fraction);
    // The filter receives the unsplit fractional note for its key tracking.
    currentFilter->setVirtualMidiNote (note);
}

// The bend is sent to the MPE modulator normalised by the bend range of the mode in use: 12
// semitones over a 48-semitone range gives 0.25, and a range of 0 gives 0.
void VEKVoice::setPitchBendInput (float semitones) const
{
    if (mpeModulator == nullptr)
        return;

    const auto settings = PlaySettings::read();
    const auto range =
        static_cast<float> (settings.mpeMode ? settings.mpePitchBendRange : settings.classicPitchBendRange);
    const auto normalised = range > 0.0f ? std::clamp (semitones / range, -1.0f, 1.0f) : 0.0f;
    mpeModulator->pitchBendSmoother.setTargetValue (normalised);
}

// ---- Notes ----------------------------------------------------------------------------------------------------

bool VEKVoice::isActive() const { return holdsValidNote() && (isKeyDown() || !silent); }

// Only voices that have a display slot publish themselves as focused.
void VEKVoice::setFocusedVoice() const noexcept
{
    if (sharedData != nullptr && isDisplayVoice (voiceIndex))
        sharedData->focusedVoice.store (voiceIndex, std::memory_order_release);
}

// Each modulator of the voice's context that can be triggered is started with the note's velocity;
// the others are left running.
void VEKVoice::startTriggerables (float velocity)
{
    if (modulationContext == nullptr)
        return;

    for (const auto& modulator : modulationContext->getModulators())
        if (auto* triggerable = dynamic_cast<ITriggerable*> (modulator.get()))
            triggerable->trigger (velocity);
}

void VEKVoice::releaseTriggerables (float velocity)
{
    if (modulationContext == nullptr)
        return;

    for (const auto& modulator : modulationContext->getModulators())
        if (auto* triggerable = dynamic_cast<ITriggerable*> (modulator.get()))
            triggerable->release (velocity);
}

void VEKVoice::noteStarted()
{
    // Queued switches are applied first so the note starts on the oscillator and filter asked for
    // last.
    applyPendingChanges();

    if (!holdsValidNote())
        return;

    const auto note = currentlyPlayingNote;
    const auto velocity = velocityOf (note.noteOnVelocity);
    const auto pressure = velocityOf (note.pressure);
    const auto slide = velocityOf (note.timbre);
    const auto settings = PlaySettings::read();

    // The bend the note starts from: per-note in MPE, the channel's last bend otherwise.
    noteBend = settings.mpeMode ? 0.0f : channelPitchBend;
    retune (currentFrequency);
    currentFilter->setPitchBendValue (noteBend);
    setPitchBendInput (noteBend);

    if (mpeModulator != nullptr)
    {
        mpeModulator->pressureSmoother.setTargetValue (
            std::clamp (settings.mpeMode ? pressure : channelPressure, 0.0f, 1.0f));
        mpeModulator->updateSlide (settings.mpeMode ? slide : 0.0f);
        mpeModulator->modWheelSmoother.setTargetValue (std::clamp (modWheel.get(), 0.0f, 1.0f));
    }

    // From here the pitch follows the note's own total bend, for the glide set-up and the retune
    // below.
    noteBend = static_cast<float> (note.totalPitchbendInSemitones);
    // The stored glide time plus its modulation at the first sample, held in 0..2 seconds.
    glideTime =
        std::clamp (glideTimeBase.load (std::memory_order_relaxed) + modulationSum (glideTarget, 0), 0.0f, 2.0f);
    octave = computeOctave (0);

    const auto target = noteFrequency (note.initialNote);

    // The first note a voice plays, or a glide time of zero, jumps straight to the target; a NaN
    // glide time also jumps.
    if (firstNote || !(glideTime > 0.0f))
    {
        currentFrequency = target;
        glideRamp.setCurrentAndTargetValue (target);
        firstNote = false;
    }
    else
    {
        // The glide length in samples at the voice's rate: 0.1 s at 48000 Hz gives 4800 samples,
        // starting from the frequency the voice was last at.
        const auto length = static_cast<int> (std::floor (getSampleRate() * static_cast<double> (glideTime)));
        glideRamp.reset (std::max (0, length));
        glideRamp.setCurrentAndTargetValue (currentFrequency);
        setRampTarget (glideRamp, target);

        // A glide too short to give one sample still has to land on the target pitch.
        if (length <= 0)
            currentFrequency = target;
    }
    gliding = glideRamp.isSmoothing();

    retune (currentFrequency);

    currentOsc->noteOn (note.initialNote, velocity, noteBend);
    currentFilter->noteOn (note.initialNote, velocity, noteBend);
    vca.startNote (velocity);

    // The newest note takes the display focus.
    currentOsc->setFocus (true);
    setFocusedVoice();

    startTriggerables (velocity);
}

// With tail-off the note keeps sounding through its release and startChunk clears it once the
// amplifier is silent and the key is up; without tail-off it is cleared now.
void VEKVoice::noteStopped (bool allowTailOff)
{
    if (!holdsValidNote())
        return;

    const auto releaseVelocity = velocityOf (currentlyPlayingNote.noteOffVelocity);

    currentOsc->stopNote (releaseVelocity, allowTailOff);
    currentFilter->noteOff (0.0f, allowTailOff);
    vca.releaseNote();
    releaseTriggerables (releaseVelocity);

    if (!allowTailOff)
        clearCurrentNote();
}

void VEKVoice::notePressureChanged()
{
    if (holdsValidNote() && mpeModulator != nullptr)
        mpeModulator->pressureSmoother.setTargetValue (
            std::clamp (velocityOf (currentlyPlayingNote.pressure), 0.0f, 1.0f));
}

void VEKVoice::notePitchbendChanged()
{
    if (!holdsValidNote())
        return;

    noteBend = static_cast<float> (currentlyPlayingNote.totalPitchbendInSemitones);
    retune (currentFrequency);
    currentFilter->setPitchBendValue (noteBend);
    setPitchBendInput (noteBend);
}

// Stored even with no note playing, so a legacy note started later begins from this bend.
void VEKVoice::setChannelPitchBend (float semitones)
{
    channelPitchBend = semitones;

    if (!holdsValidNote())
        return;

    noteBend = semitones;
    retune (currentFrequency);
    currentFilter->setPitchBendValue (semitones);
    setPitchBendInput (semitones);
}

void VEKVoice::noteTimbreChanged()
{
    if (holdsValidNote() && mpeModulator != nullptr)
        mpeModulator->updateSlide (velocityOf (currentlyPlayingNote.timbre));
}

// ---- Rendering ------------------------------------------------------------------------------------------------

void VEKVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Applies queued switches before anything renders, so a switch takes effect in the block after
    // it was asked for.
    applyPendingChanges();

    // A voice never prepared (or prepared with block size 0) produces no sound, and a released
    // note is ended here so it does not hang on as active.
    if (workCapacity <= 0)
    {
        // Nothing can sound from a voice that was never prepared, so a released note ends here.
        silent = true;
        if (!isKeyDown())
            clearCurrentNote();
        return;
    }

    // A block longer than the prepared maximum breaks the host's contract; render it in pieces
    // rather than write past the work buffer and the modulation buffers.
    while (numSamples > 0)
    {
        // 1000 samples with a capacity of 512 render as 512 then 488, each written at its own
        // offset in the output.
        const auto chunk = std::min (numSamples, workCapacity);
        renderChunk (output, startSample, chunk);
        startSample += chunk;
        numSamples -= chunk;
    }
}

// Steps the ramp a sample at a time and retunes only when the frequency actually moved, so the
// oscillators see each change within the chunk.
void VEKVoice::advanceGlide (int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto next = glideRamp.getNextValue();
        if (next != currentFrequency)
        {
            currentFrequency = next;
            retune (next);
        }
    }
    gliding = glideRamp.isSmoothing();
}

void VEKVoice::renderChunk (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // The filter stage runs only when startChunk reports the voice is switched on.
    if (startChunk (numSamples))
    {
        filterChunk();
        finishChunk (output, startSample);
    }
}

bool VEKVoice::startChunk (int numSamples)
{
    // Stored for workBlock, filterChunk and finishChunk, which all work on this many samples.
    chunkSamples = numSamples;

    // Every voice, silent or switched off, runs its modulators, so free-running sources keep their
    // phase and release stages finish while no note sounds.
    if (modulationContext != nullptr)
        modulationContext->processLocalModulatorsOnly (numSamples, getSampleRate());

    if (!enabled.load (std::memory_order_relaxed))
    {
        // A switched-off voice clears its filter's state, so turning it back on does not replay an
        // old tail.
        currentFilter->reset();
        return false;
    }

    const float previousOctave = octave;
    // The octave is sampled once per chunk at its first sample; a change retunes below.
    octave = computeOctave (0);

    if (glideTime > 0.0f && glideRamp.isSmoothing())
        advanceGlide (numSamples);

    if (octave != previousOctave)
        retune (currentFrequency);

    // The amplifier computes the chunk's gains and reports whether any sound will come through.
    silent = !vca.computeGains (numSamples);

    // Nothing takes a silent chunk's samples (the filters pass over it and it is not added into the
    // block), so only a sounding chunk needs to start from silence.
    if (!silent)
        for (int channel = 0; channel < work.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clear (work.getWritePointer (channel), numSamples);

    const bool keyUp = !isKeyDown();
    // A silent amplifier with the key up means the release has finished, so the note is freed for
    // allocation.
    if (silent && keyUp)
        clearCurrentNote();

    // The display sees the voice as active while it sounds or its key is still held.
    if (sharedData != nullptr && isDisplayVoice (voiceIndex))
        sharedData->voiceActive[(size_t) voiceIndex].store (!(silent && keyUp), std::memory_order_relaxed);

    chunkSilent = silent;

    // With aggressive bypass a silent chunk skips the oscillator entirely; otherwise it still
    // advances unheard so its phase keeps moving.
    if (!(silent && PlaySettings::read().aggressiveOscillatorsBypass))
    {
        auto block = workBlock();
        juce::dsp::ProcessContextReplacing<float> context (block);
        context.isBypassed = chunkSilent;
        // A silent chunk's samples are read by nothing (see above), so the oscillator need not write them.
        if (chunkSilent)
            currentOsc->advanceUnheard (context);
        else
            currentOsc->process (context);
    }

    return true;
}

// Views the first chunkSamples samples of every work channel; the work buffer is always written
// from its start.
juce::dsp::AudioBlock<float> VEKVoice::workBlock() noexcept
{
    return juce::dsp::AudioBlock<float> (work.getArrayOfWritePointers(),
                                         static_cast<size_t> (work.getNumChannels()),
                                         static_cast<size_t> (chunkSamples));
}

void VEKVoice::filterChunk()
{
    auto block = workBlock();
    juce::dsp::ProcessContextReplacing<float> context (block);
    context.isBypassed = chunkSilent || filterBypassed;
    currentFilter->process (context);
}

// Groups of two to four voices whose current filters are all of one kind are handed to that kind's
// processTogether; more than four are cut to four.
void VEKVoice::filterChunks (VEKVoice* const* group, int count)
{
    // Ladders, Xpanders, west-coast and Polyvoks filters run their recursions side by side (each kind
    // with its own), which leaves the processor less idle waiting on each one's chain; the result is
    // that of filtering each on its own.
    constexpr int largestGroup = 4;
    count = std::min (count, largestGroup);

    const auto allPlay = [group, count] (auto member)
    {
        // A single voice is never counted as a group, so it goes to the plain per-voice path
        // below.
        bool same = count > 1;
        for (int k = 0; k < count; ++k)
            same = same && group[k]->currentFilter == &(group[k]->*member);
        return same;
    };

    const auto filterTogether = [group, count] (auto member)
    {
        using Filter = std::remove_reference_t<decltype (group[0]->*member)>;
        std::array<juce::dsp::AudioBlock<float>, largestGroup> blocks;
        std::array<std::optional<juce::dsp::ProcessContextReplacing<float>>, largestGroup> contexts;
        std::array<const juce::dsp::ProcessContextReplacing<float>*, largestGroup> contextPointers {};
        std::array<Filter*, largestGroup> filters {};

        for (int k = 0; k < count; ++k)
        {
            auto& voice = *group[k];
            blocks[(size_t) k] = voice.workBlock();
            auto& context = contexts[(size_t) k].emplace (blocks[(size_t) k]);
            // Each voice keeps its own bypass, so a silent or switched-off member passes through
            // unfiltered within the group.
            context.isBypassed = voice.chunkSilent || voice.filterBypassed;
            contextPointers[(size_t) k] = &context;
            filters[(size_t) k] = &(voice.*member);
        }

        return Filter::processTogether (filters.data(), contextPointers.data(), count);
    };

    const auto ladders = allPlay (&VEKVoice::ladder);
    const auto xpanders = !ladders && allPlay (&VEKVoice::xpander);
    const auto westCoasts = !ladders && !xpanders && allPlay (&VEKVoice::westCoast);
    const auto polyvokses = !ladders && !xpanders && !westCoasts && allPlay (&VEKVoice::polyvoks);

    if (ladders || xpanders || westCoasts || polyvokses)
    {
        // The kinds are tried in a fixed order; e.g. two ladders and one Xpander share no kind, so
        // each voice is filtered on its own.
        const auto done = ladders      ? filterTogether (&VEKVoice::ladder)
                          : xpanders   ? filterTogether (&VEKVoice::xpander)
                          : westCoasts ? filterTogether (&VEKVoice::westCoast)
                                       : filterTogether (&VEKVoice::polyvoks);
        // processTogether returning false means the group was not handled; four voices then retry
        // as two pairs, smaller groups fall through to one by one.
        if (done)
            return;

        if (count == 4)
        {
            filterChunks (group, 2);
            filterChunks (group + 2, 2);
            return;
        }
    }

    for (int k = 0; k < count; ++k)
        group[k]->filterChunk();
}

void VEKVoice::finishChunk (juce::AudioBuffer<float>& output, int startSample)
{
    // Only the gain stage advances on a silent chunk, so its ramps stay in step with time.
    if (chunkSilent)
    {
        // A silent voice contributes nothing; its drive and balance ramps still move on.
        gain.skip (chunkSamples);
        return;
    }

    applyAmplifierAndDrive (chunkSamples);
    addInto (output, startSample, chunkSamples);
}

void VEKVoice::applyAmplifierAndDrive (int numSamples)
{
    // If the amplifier has fewer gains than the chunk, the samples beyond them are cleared rather
    // than left unscaled.
    const auto available = std::min (numSamples, vca.gains.size());

    for (int channel = 0; channel < work.getNumChannels(); ++channel)
    {
        auto* samples = work.getWritePointer (channel);
        juce::FloatVectorOperations::multiply (samples, vca.gains.getRawDataPointer(), available);
        if (available < numSamples)
            juce::FloatVectorOperations::clear (samples + available, numSamples - available);
    }

    // A mono work buffer gives the gain stage no right channel.
    gain.process (work.getWritePointer (0), work.getNumChannels() > 1 ? work.getWritePointer (1) : nullptr, numSamples);
}

void VEKVoice::addInto (juce::AudioBuffer<float>& output, int startSample, int numSamples) const
{
    // Only the channels both buffers have are summed; extra channels on either side are left
    // alone.
    const auto channels = std::min (output.getNumChannels(), work.getNumChannels());
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::add (
            output.getWritePointer (channel, startSample), work.getReadPointer (channel), numSamples);
}

// ---- Quaternion state -----------------------------------------------------------------------------------------

void VEKVoice::captureQuaternionSnapshot()
{
    // Holds the oscillator's state as it was now, for a later save that runs when the oscillator
    // may already have moved on.
    quaternionSnapshot = quaternionOsc.getQuaternion();
    snapshotPending = true;
}

void VEKVoice::SaveQuaternionState()
{
    // Without a captured snapshot the oscillator's present state is saved.
    if (!snapshotPending)
        quaternionSnapshot = quaternionOsc.getQuaternion();

    const juce::String* const prefixes[] = { &VEKSC_QUAT_L, &VEKSC_QUAT_I, &VEKSC_QUAT_J, &VEKSC_QUAT_K };

    for (size_t component = 0; component < 4; ++component)
    {
        auto* parameter = parameters.getParameter (*prefixes[component] + juce::String (voiceIndex));
        const auto value = quaternionSnapshot[component];
        // A missing parameter or a non-finite component is skipped, and the other components are
        // still written.
        if (parameter == nullptr || !std::isfinite (value))
            continue;

        const auto normalised = parameter->convertTo0to1 (value);
        // The host is notified only when the value really changes, inside its own gesture, so
        // saving the same state twice creates no automation.
        if (normalised != parameter->getValue())
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised);
            parameter->endChangeGesture();
        }
    }

    // The snapshot is used once; the next save reads the oscillator again unless another capture
    // comes first.
    snapshotPending = false;
}

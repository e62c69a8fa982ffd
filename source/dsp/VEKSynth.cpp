/*
 * Turns incoming MIDI into voice activity: handleMidiEvent spreads channel-wide expression to the
 * voices itself and feeds every message to the note tracker, whose note callbacks start, release
 * and update voices. New notes take a free voice, shuffled or in index order, or steal one by the
 * stored stealing mode, which is ranked on rows rebuilt from the voices each time. Requests from
 * other threads (voice switches, mode changes, focus, all-off) travel through a command queue that
 * renderNextBlock drains on the audio thread before any MIDI of the block. When a queue push
 * fails, wantedSwitches, wantedTrueMpeMode and commandsLost let the next drain catch up with the
 * last wish. Each block is cut into sub-blocks at MIDI events, the voices render in stages where
 * possible, the output stage runs unless it would keep silence, and the voice rows are published.
 */
#include "dsp/VEKSynth.h"

#include "dsp/SilenceCheck.h"
#include "feed/SharedDataObject.h"
#include "modulation/MPEModulator.h"
#include "modulation/ThreadLocalRandom.h"
#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace
{
constexpr float from7Bit = 0.007874016f; // 1 / 127
constexpr float pitchWheelScale = 0.00012207031f; // 1 / 8192
// The lower zone's member count; keepZoneLayout compares the tracker's layout against it and
// rebuilds the layout when it differs.
constexpr int memberChannelsOfLowerZone = 15;

// Bounds a stored bend range before it reaches the tracker: 200 becomes 96 and -3 becomes 0.
int clampedRange (int semitones) noexcept { return std::clamp (semitones, 0, 96); }

// Only indices below SharedDataObject::numVoices have a display slot, so focus on any other voice
// is not published.
bool isDisplayVoice (int index) noexcept { return index >= 0 && index < SharedDataObject::numVoices; }
} // namespace

// ---- Construction ---------------------------------------------------------------------------------------------

VEKSynth::VEKSynth (MPENoteTracker& instrumentToUse)
    : instrument (instrumentToUse)
{
    instrument.addListener (this);
    // The synth starts in legacy mode with the saved classic bend range.
    setupLegacyMode();
}

VEKSynth::~VEKSynth()
{
    // Listeners go first, so no parameter callback reaches this object while its voices are torn
    // down.
    removeParameterListeners();
    instrument.removeListener (this);

    const juce::ScopedLock sl (voicesLock);
    // Readers that check numVoices see zero before any voice is destroyed.
    numVoices.store (0, std::memory_order_release);
    while (!voices.empty())
        voices.pop_back();
}

void VEKSynth::addVoice (std::unique_ptr<VEKVoice> voice)
{
    // A null voice is ignored.
    if (voice == nullptr)
        return;

    const juce::ScopedLock sl (voicesLock);
    voice->setCurrentSampleRate (getSampleRate());
    // The switch slot is seeded from the voice's own state, so a later catch-up in
    // applyPendingCommands does not flip it; voices past the end of wantedSwitches get no slot.
    if (voices.size() < wantedSwitches.size())
        wantedSwitches[voices.size()].store (voice->enabled.load() ? 1.0f : 0.0f, std::memory_order_relaxed);
    voices.push_back (std::move (voice));
    // Reserving here lets buildVoiceInfoVector and findFreeVoice fill these lists without
    // allocating on the audio thread.
    voiceRows.reserve (voices.size());
    freeCandidates.reserve (voices.size());
    numVoices.store (static_cast<int> (voices.size()), std::memory_order_release);
}

void VEKSynth::addParameterListeners (juce::AudioProcessorValueTreeState& parameters)
{
    // Any earlier registration is undone first, so a second call neither registers twice nor
    // leaves listeners on an older tree.
    removeParameterListeners();

    parameters.addParameterListener (VOICES_SELECTOR_SHUFFLE, this);
    parameters.addParameterListener (VOICE_STEALING_MODE, this);
    parameters.addParameterListener (OUT_SOFT_CLIP, &outStage);
    parameters.addParameterListener (OUT_MAIN_LEVEL, &outStage);

    // The count is kept so removal unregisters exactly these switches even if voices are added
    // later.
    numListenedVoiceSwitches = getNumVoices();
    for (int i = 0; i < numListenedVoiceSwitches; ++i)
        parameters.addParameterListener (VOICES_ENABLED + juce::String (i), this);

    listenedParameters = &parameters;
}

void VEKSynth::removeParameterListeners()
{
    // Nothing was registered, so the call does nothing; the destructor relies on this.
    if (listenedParameters == nullptr)
        return;

    auto& parameters = *listenedParameters;
    parameters.removeParameterListener (VOICES_SELECTOR_SHUFFLE, this);
    parameters.removeParameterListener (VOICE_STEALING_MODE, this);
    parameters.removeParameterListener (OUT_SOFT_CLIP, &outStage);
    parameters.removeParameterListener (OUT_MAIN_LEVEL, &outStage);
    for (int i = 0; i < numListenedVoiceSwitches; ++i)
        parameters.removeParameterListener (VOICES_ENABLED + juce::String (i), this);

    listenedParameters = nullptr;
    numListenedVoiceSwitches = 0;
}

VEKVoice* VEKSynth::getVoice (int index) const
{
    // Locked against a concurrent addVoice; the synth's own paths use the unlocked voiceAt.
    const juce::ScopedLock sl (voicesLock);
    return voiceAt (index);
}

VEKVoice* VEKSynth::voiceAt (int index) const
{
    // Any index outside the list gives nullptr, which every caller checks.
    return index >= 0 && index < static_cast<int> (voices.size()) ? voices[(size_t) index].get() : nullptr;
}

// ---- Modes ----------------------------------------------------------------------------------------------------

void VEKSynth::setupLegacyMode()
{
    const auto settings = PlaySettings::read();
    const auto range = clampedRange (settings.classicPitchBendRange);
    instrument.enableLegacyMode (range);
    instrument.setLegacyModePitchbendRange (range);
    // The raw settings, not the clamped ranges, are remembered so switchTrueMpeMode can tell
    // whether the saved settings changed.
    appliedBendRanges = { settings.classicPitchBendRange, settings.mpePitchBendRange };
}

void VEKSynth::setupTrueMPEMode()
{
    const auto settings = PlaySettings::read();

    juce::MPEZoneLayout layout;
    // Per-note bend range from the MPE setting, master channel range from the classic setting.
    layout.setLowerZone (memberChannelsOfLowerZone,
                         clampedRange (settings.mpePitchBendRange),
                         clampedRange (settings.classicPitchBendRange));
    instrument.setZoneLayout (layout);
    appliedBendRanges = { settings.classicPitchBendRange, settings.mpePitchBendRange };
}

void VEKSynth::setTrueMpeMode (bool shouldBeTrueMpe)
{
    // The wish is stored before pushing, so if the queue is full the catch-up still knows what was
    // asked last.
    wantedTrueMpeMode.store (shouldBeTrueMpe, std::memory_order_relaxed);
    if (!commands.push ({ SynthCommand::Type::trueMpeMode, 0, shouldBeTrueMpe ? 1.0f : 0.0f }))
        commandsLost.store (true, std::memory_order_release);
}

void VEKSynth::switchTrueMpeMode (bool shouldBeTrueMpe)
{
    if (shouldBeTrueMpe == isTrueMpeMode())
    {
        // The mode in force asked again, as after a settings save: the instrument takes changed
        // pitch-bend ranges, and the voices play on.
        const auto settings = PlaySettings::read();
        // Only a changed pair is applied again, e.g. classic range 2 saved as 12; an unchanged
        // save leaves the tracker alone.
        if (appliedBendRanges != std::pair { settings.classicPitchBendRange, settings.mpePitchBendRange })
        {
            if (shouldBeTrueMpe)
                setupTrueMPEMode();
            else
                setupLegacyMode();
        }
        return;
    }

    // A real mode change stops every voice without tail and releases the tracker's notes before
    // the new layout replaces the old one.
    turnOffAllVoices (false);
    trueMpeMode.store (shouldBeTrueMpe, std::memory_order_relaxed);

    if (shouldBeTrueMpe)
        setupTrueMPEMode();
    else
        setupLegacyMode();
}

void VEKSynth::turnOffAllVoices (bool allowTailOff)
{
    // Only voices holding a valid note are stopped; the tail flag is passed through, then the
    // tracker drops all its notes.
    for (auto& voice : voices)
        if (voice->holdsValidNote())
            voice->noteStopped (allowTailOff);

    instrument.releaseAllNotes();
}

void VEKSynth::setCurrentPlaybackSampleRate (double newRate)
{
    // No block renders while the host prepares, so what was asked meanwhile is carried out here.
    applyPendingCommands();

    // A new rate also drops the tracker's notes; the voices are stopped and given the rate even
    // when it is unchanged.
    if (sampleRate != newRate)
    {
        instrument.releaseAllNotes();
        sampleRate = newRate;
    }

    turnOffAllVoices (false);
    for (auto& voice : voices)
        voice->setCurrentSampleRate (newRate);
}

// ---- Requests from other threads ------------------------------------------------------------------------------

void VEKSynth::requestVoiceFocus (int index) { commands.push ({ SynthCommand::Type::focusVoice, index, 0.0f }); }

void VEKSynth::requestAllVoicesOff (bool allowTailOff)
{
    // The flag travels as 1 or 0 and apply reads it back with > 0.
    commands.push ({ SynthCommand::Type::allVoicesOff, 0, allowTailOff ? 1.0f : 0.0f });
}

void VEKSynth::applyPendingCommands()
{
    // Each queued command is applied in push order on the calling thread.
    commands.drain ([this] (const SynthCommand& command) { apply (command); });

    // A full queue dropped a switch or a mode request: catch up with what was asked last.
    if (commandsLost.exchange (false, std::memory_order_acquire))
    {
        for (size_t i = 0; i < voices.size() && i < wantedSwitches.size(); ++i)
        {
            const auto wanted = wantedSwitches[i].load (std::memory_order_relaxed);
            // Only voices whose state differs from the wish are switched, since switchVoice stops
            // a voice's note.
            if (voices[i]->enabled.load (std::memory_order_relaxed) != (wanted > 0.0f))
                switchVoice (static_cast<int> (i), wanted);
        }
        // When the mode already matches, this only reapplies changed bend ranges.
        switchTrueMpeMode (wantedTrueMpeMode.load (std::memory_order_relaxed));
    }
}

void VEKSynth::apply (const SynthCommand& command)
{
    switch (command.type)
    {
        case SynthCommand::Type::voiceSwitch:
            // The raw value goes on; switchVoice compares it to its own thresholds.
            switchVoice (command.voice, command.value);
            break;
        case SynthCommand::Type::trueMpeMode:
            switchTrueMpeMode (command.value > 0.0f);
            break;
        case SynthCommand::Type::focusVoice:
            focusVoice (command.voice);
            break;
        case SynthCommand::Type::allVoicesOff:
            turnOffAllVoices (command.value > 0.0f);
            break;
    }
}

// ---- MIDI -----------------------------------------------------------------------------------------------------

void VEKSynth::handleMidiEvent (const juce::MidiMessage& message)
{
    const auto channel = message.getChannel();
    const auto mpe = isTrueMpeMode();
    // Channel-wide expression: from any channel in legacy mode, from the master channel in MPE.
    const auto channelWide = !mpe || channel == 1;

    // Controller 1 counts as the mod wheel on any channel and in both modes.
    if (message.isController() && message.getControllerNumber() == 1)
    {
        handleModWheel (static_cast<float> (message.getControllerValue()) * from7Bit);
    }
    else if (message.isChannelPressure())
    {
        if (channelWide)
            handleChannelPressure (static_cast<float> (message.getChannelPressureValue()) * from7Bit);
    }
    else if (message.isPitchWheel())
    {
        if (channelWide)
        {
            const auto range = static_cast<float> (clampedRange (PlaySettings::read().classicPitchBendRange));
            // Centre 8192 gives 0; with a range of 2, value 16383 gives 2 * 8191 / 8192 ≈ 1.9998
            // semitones and value 0 gives -2.
            handleChannelPitchBend (range * pitchWheelScale * static_cast<float> (message.getPitchWheelValue() - 8192));
        }
    }

    // In legacy mode controller 74 is a slide for all held notes and polyphonic aftertouch reaches
    // one note; in MPE mode these pass to the tracker only.
    if (!mpe)
    {
        if (message.isController() && message.getControllerNumber() == 74)
            handleLegacySlide (static_cast<float> (message.getControllerValue()) * from7Bit);
        else if (message.isAftertouch())
            handlePolyAftertouch (
                channel, message.getNoteNumber(), static_cast<float> (message.getAfterTouchValue()) * from7Bit);
    }

    instrument.processNextMidiEvent (message);

    if (mpe && message.isController())
    {
        // The note tracker honours "all notes off" only on the master channel in MPE mode, as MPE
        // has it; on a member channel the notes there would otherwise keep sounding.
        if (message.isAllNotesOff() && channel != 1)
            releaseNotesOnMemberChannel (channel);

        // A zone configuration arriving in the stream could shrink the zone under held notes, whose
        // note-offs the tracker would then ignore. The zone is fixed by the settings.
        const auto controller = message.getControllerNumber();
        if (controller == 6 || controller == 38)
            keepZoneLayout();
    }
}

// Notes are collected first and released after the scan, so noteOff never changes the tracker's
// list while it is being indexed; at most 128 notes are released.
void VEKSynth::releaseNotesOnMemberChannel (int channel)
{
    std::array<int, 128> heldNotes {};
    size_t count = 0;

    for (int i = 0; i < instrument.getNumPlayingNotes() && count < heldNotes.size(); ++i)
    {
        const auto note = instrument.getNote (i);
        if (note.midiChannel == channel)
            heldNotes[count++] = note.initialNote;
    }

    for (size_t i = 0; i < count; ++i)
        instrument.noteOff (channel, heldNotes[i], juce::MPEValue::from7BitInt (64));
}

void VEKSynth::keepZoneLayout()
{
    const auto layout = instrument.getZoneLayout();
    const auto lower = layout.getLowerZone();

    // setupTrueMPEMode rebuilds the whole layout from the saved settings, so a changed bend range
    // arriving in the stream is undone too.
    if (lower.numMemberChannels != memberChannelsOfLowerZone || layout.getUpperZone().isActive())
        setupTrueMPEMode();
}

void VEKSynth::handleModWheel (float value)
{
    // The value reaches every voice's field, and every voice's mod wheel smoother, clamped to
    // 0..1, whether or not it holds a note.
    modWheel.store (value, std::memory_order_relaxed);

    for (auto& voice : voices)
    {
        voice->modWheel = value;
        if (voice->mpeModulator != nullptr)
            voice->mpeModulator->modWheelSmoother.setTargetValue (std::clamp (value, 0.0f, 1.0f));
    }
}

void VEKSynth::handleChannelPressure (float value)
{
    // Every voice keeps the raw value, but only voices holding a note get a new smoother target.
    channelPressure.store (value, std::memory_order_relaxed);

    for (auto& voice : voices)
    {
        voice->channelPressure = value;
        if (voice->holdsValidNote() && voice->mpeModulator != nullptr)
            voice->mpeModulator->pressureSmoother.setTargetValue (std::clamp (value, 0.0f, 1.0f));
    }
}

void VEKSynth::handleChannelPitchBend (float semitones)
{
    // Every voice gets the bend in semitones, held note or not.
    channelPitchBend.store (semitones, std::memory_order_relaxed);

    for (auto& voice : voices)
        voice->setChannelPitchBend (semitones);
}

void VEKSynth::handleLegacySlide (float value)
{
    for (auto& voice : voices)
        if (voice->holdsValidNote() && voice->mpeModulator != nullptr)
            voice->mpeModulator->updateSlide (value);
}

void VEKSynth::handlePolyAftertouch (int channel, int noteNumber, float value)
{
    for (auto& voice : voices)
    {
        const auto note = voice->getCurrentlyPlayingNote();
        // A voice matches only by the note it started on and its channel: aftertouch for note 60
        // on channel 3 reaches only a voice that began 60 on channel 3.
        if (voice->holdsValidNote() && note.initialNote == noteNumber && note.midiChannel == channel
            && voice->mpeModulator != nullptr)
            voice->mpeModulator->pressureSmoother.setTargetValue (std::clamp (value, 0.0f, 1.0f));
    }
}

// ---- Note callbacks -------------------------------------------------------------------------------------------

void VEKSynth::noteAdded (juce::MPENote newNote)
{
    // Stealing is allowed unless the stored mode resolves to stealNone.
    auto* voice = findFreeVoice (newNote, stealingModeFor (getStealingMode()) != stealNone);
    if (voice == nullptr)
        return; // dropped: no free voice and nothing to steal; the display focus stays where it is

    // Focus is cleared on every oscillator before the chosen voice starts its note.
    for (auto& other : voices)
        other->getCurrentOsc()->setFocus (false);

    voice->setCurrentNote (newNote);
    // The rising counter orders note starts for oldestRow and giveFocusToLatestVoice.
    voice->noteOnTime = ++noteCounter;
    voice->noteStarted();
}

void VEKSynth::noteReleased (juce::MPENote finishedNote)
{
    for (auto& voice : voices)
    {
        // Every active voice whose note has the released note's ID is stopped, not only the first.
        if (!voice->isActive() || voice->getCurrentlyPlayingNote().noteID != finishedNote.noteID)
            continue;

        // The released note replaces the voice's copy, so the voice sees its new key state before
        // stopping.
        voice->setCurrentNote (finishedNote);
        voice->noteStopped (true);
        // The rising counter lets stealing take the earliest released note first.
        voice->releaseOrder = ++releaseCounter;
    }
}

void VEKSynth::noteKeyStateChanged (juce::MPENote changedNote)
{
    for (auto& voice : voices)
        if (voice->isActive() && voice->getCurrentlyPlayingNote().noteID == changedNote.noteID)
            voice->noteKeyStateChanged();
}

template <typename Update>
void VEKSynth::updateVoicesOnChannel (const juce::MPENote& changedNote, Update&& update)
{
    // In MPE mode a member channel's expression belongs to every voice playing a note on it.
    if (!isTrueMpeMode())
        return;

    for (auto& voice : voices)
    {
        const auto note = voice->getCurrentlyPlayingNote();
        if (voice->holdsValidNote() && note.midiChannel == changedNote.midiChannel)
            update (*voice, note);
    }
}

void VEKSynth::notePressureChanged (juce::MPENote changedNote)
{
    updateVoicesOnChannel (changedNote,
                           [&changedNote] (VEKVoice& voice, juce::MPENote note)
                           {
                               note.pressure = changedNote.pressure;
                               voice.setCurrentNote (note);
                               voice.notePressureChanged();
                           });
}

void VEKSynth::notePitchbendChanged (juce::MPENote changedNote)
{
    updateVoicesOnChannel (changedNote,
                           [&changedNote] (VEKVoice& voice, juce::MPENote note)
                           {
                               note.totalPitchbendInSemitones = changedNote.totalPitchbendInSemitones;
                               voice.setCurrentNote (note);
                               voice.notePitchbendChanged();
                           });
}

void VEKSynth::noteTimbreChanged (juce::MPENote changedNote)
{
    updateVoicesOnChannel (changedNote,
                           [&changedNote] (VEKVoice& voice, juce::MPENote note)
                           {
                               note.timbre = changedNote.timbre;
                               voice.setCurrentNote (note);
                               voice.noteTimbreChanged();
                           });
}

// ---- Allocation and stealing ----------------------------------------------------------------------------------

const std::vector<VEKSynth::VoiceInfo>& VEKSynth::buildVoiceInfoVector() const
{
    // The rows are rebuilt into reused storage; the returned reference stays valid only until the
    // next call.
    voiceRows.clear();
    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& voice = *voices[i];
        const auto note = voice.getCurrentlyPlayingNote();

        VoiceInfo row;
        row.index = static_cast<int> (i);
        row.enabled = voice.enabled.load (std::memory_order_relaxed);
        row.active = voice.isActive();
        row.releasedButSounding = row.active && note.keyState == juce::MPENote::off;
        row.noteStartTime = voice.noteOnTime;
        row.releaseOrder = voice.releaseOrder;
        // A voice without a valid note gets note -1, which the stealing filters treat as not held.
        row.note = note.isValid() ? note.initialNote : -1;
        voiceRows.push_back (row);
    }

    return voiceRows;
}

int VEKSynth::stealingModeFor (int storedMode) noexcept
{
    // Any stored value outside stealLowest..stealNone counts as stealOldest.
    return storedMode >= stealLowest && storedMode <= stealNone ? storedMode : stealOldest;
}

VEKVoice* VEKSynth::findFreeVoice (juce::MPENote, bool stealIfNoneAvailable) const
{
    const auto& rows = buildVoiceInfoVector();
    int chosen = -1;

    if (isShuffleOn())
    {
        // A number is drawn on every call, whether or not a free voice exists.
        const auto draw = threadLocalRandom().nextInt();

        freeCandidates.clear();
        for (const auto& row : rows)
            if (row.enabled && !row.active)
                freeCandidates.push_back (row.index);

        if (!freeCandidates.empty())
        {
            // Sign-extending then reading as unsigned maps negative draws to a valid index: -1
            // becomes 2^64 - 1, which with 3 candidates picks index 0.
            const auto widened = static_cast<std::uint64_t> (static_cast<std::int64_t> (draw));
            chosen = freeCandidates[(size_t) (widened % freeCandidates.size())];
        }
    }
    else
    {
        // Without shuffle, the lowest-indexed enabled idle voice wins.
        for (const auto& row : rows)
        {
            if (row.enabled && !row.active)
            {
                chosen = row.index;
                break;
            }
        }
    }

    if (chosen >= 0)
        return voiceAt (chosen);

    // Only when no enabled voice is idle does stealing run.
    return stealIfNoneAvailable ? findVoiceToSteal ({}) : nullptr;
}

template <typename Predicate>
int VEKSynth::oldestRow (Predicate&& accept) const
{
    // Picks the smallest noteStartTime among accepted rows; ties keep the lower index, and
    // indexing voiceRows by row.index works because each row's index equals its position.
    int chosen = -1;
    for (const auto& row : voiceRows)
        if (accept (row) && (chosen < 0 || row.noteStartTime < voiceRows[(size_t) chosen].noteStartTime))
            chosen = row.index;
    return chosen;
}

VEKVoice* VEKSynth::findVoiceToSteal (juce::MPENote) const
{
    const auto mode = stealingModeFor (getStealingMode());
    // Rows are rebuilt even when stealing is off.
    const auto& rows = buildVoiceInfoVector();

    if (mode == stealNone)
        return nullptr;

    // A note already released but still sounding goes first, the earliest released.
    int chosen = -1;
    for (const auto& row : rows)
        if (row.enabled && row.active && row.releasedButSounding
            && (chosen < 0 || row.releaseOrder < rows[(size_t) chosen].releaseOrder))
            chosen = row.index;

    if (chosen >= 0)
        return voiceAt (chosen);

    // A held row is enabled, has a valid note and is not released; rows with the same note tie,
    // and the first one found keeps the extreme.
    const auto held = [] (const VoiceInfo& row) { return row.enabled && row.note >= 0 && !row.releasedButSounding; };

    int lowestNote = INT_MAX, highestNote = INT_MIN;
    int lowestRow = -1, highestRow = -1;
    for (const auto& row : rows)
    {
        if (!held (row))
            continue;
        if (row.note < lowestNote)
        {
            lowestNote = row.note;
            lowestRow = row.index;
        }
        if (row.note > highestNote)
        {
            highestNote = row.note;
            highestRow = row.index;
        }
    }

    switch (mode)
    {
        case stealLowest:
            chosen = lowestRow;
            break;
        case stealHighest:
            chosen = highestRow;
            break;
        case stealOldestNotHighLow:
            // The oldest held note that is neither the lowest nor the highest is taken; with only
            // 48 and 72 held, both are extremes, so the older of those two is taken.
            chosen = oldestRow ([&] (const VoiceInfo& row)
                                { return held (row) && row.note != lowestNote && row.note != highestNote; });
            if (chosen < 0)
                chosen = oldestRow ([&] (const VoiceInfo& row)
                                    { return held (row) && (row.note == lowestNote || row.note == highestNote); });
            break;
        default:
            // Every other mode, stealOldest included, takes the oldest active voice still held.
            chosen =
                oldestRow ([] (const VoiceInfo& row) { return row.enabled && row.active && !row.releasedButSounding; });
            break;
    }

    if (chosen < 0)
        chosen = oldestRow ([] (const VoiceInfo& row) { return row.enabled; });

    return chosen >= 0 ? voiceAt (chosen) : nullptr;
}

// ---- Parameters -----------------------------------------------------------------------------------------------

void VEKSynth::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID.contains (VOICES_ENABLED))
    {
        // The voice number ends the identifier; read in place, since hosts may switch voices from the
        // audio thread, where building a substring would allocate.
        const auto index = parameterID.getTrailingIntValue();
        // An index without a slot is not stored but still queued; switchVoice then finds no voice
        // and does nothing.
        if (index >= 0 && (size_t) index < wantedSwitches.size())
            wantedSwitches[(size_t) index].store (newValue, std::memory_order_relaxed);
        if (!commands.push ({ SynthCommand::Type::voiceSwitch, index, newValue }))
            commandsLost.store (true, std::memory_order_release);
    }
    else if (parameterID.contains (VOICES_SELECTOR_SHUFFLE))
        shuffleVoices.store (newValue == 1.0f, std::memory_order_relaxed);
    else if (parameterID.contains (VOICE_STEALING_MODE))
        stealingMode.store (newValue > 0.0f ? static_cast<int> (std::min (newValue, 1000.0f)) : 0,
                            std::memory_order_relaxed);
}

void VEKSynth::switchVoice (int index, float value)
{
    auto* voice = voiceAt (index);
    if (voice == nullptr)
        return;

    if (voice->holdsValidNote())
        voice->noteStopped (false);

    voice->enabled.store (value > 0.0f, std::memory_order_relaxed);

    if (value < 0.1f)
    {
        if (voice->getCurrentOsc()->hasFocus())
        {
            voice->getCurrentOsc()->setFocus (false);
            // Focus moves on only when the disabled voice held it.
            giveFocusToLatestVoice();
        }
    }
    else if (value > 0.9f)
    {
        focusVoice (index);
    }
}

void VEKSynth::focusVoice (int index)
{
    auto* voice = voiceAt (index);
    if (voice == nullptr)
        return;

    // Exactly one oscillator ends up focused; the shared focus index is published only for display
    // voices.
    for (auto& other : voices)
        other->getCurrentOsc()->setFocus (false);

    voice->getCurrentOsc()->setFocus (true);
    if (auto* shared = voice->getSharedData(); shared != nullptr && isDisplayVoice (index))
        shared->focusedVoice.store (index, std::memory_order_release);
}

void VEKSynth::giveFocusToLatestVoice()
{
    int latest = -1;
    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& candidate = *voices[i];
        // Picks the enabled voice with the latest note start, ties keeping the lower index; with
        // no enabled voice nothing gets focus.
        if (candidate.enabled.load (std::memory_order_relaxed)
            && (latest < 0 || candidate.noteOnTime > voices[(size_t) latest]->noteOnTime))
            latest = static_cast<int> (i);
    }

    if (latest < 0)
        return;

    auto& voice = *voices[(size_t) latest];
    voice.getCurrentOsc()->setFocus (true);
    if (auto* shared = voice.getSharedData(); shared != nullptr && isDisplayVoice (latest))
        shared->focusedVoice.store (latest, std::memory_order_release);
}

// ---- Rendering ------------------------------------------------------------------------------------------------

void VEKSynth::handleMessageAt (const juce::MidiMessageMetadata& event)
{
    // Messages longer than a short message (system exclusive) touch neither the notes nor the
    // expression; skipping them keeps the MIDI pass free of allocations.
    if (event.numBytes <= 0 || event.numBytes > 8)
        return;

    handleMidiEvent (event.getMessage());
}

void VEKSynth::renderNextBlock (juce::AudioBuffer<float>& buffer,
                                const juce::MidiBuffer& midi,
                                int startSample,
                                int numSamples)
{
    if (numSamples <= 0)
        return;

    // Commands from other threads take effect once per block, before any of its MIDI.
    applyPendingCommands();

    {
        auto pendingStart = startSample;
        const auto end = startSample + numSamples;

        for (auto it = midi.findNextSamplePosition (startSample); it != midi.cend(); ++it)
        {
            const auto event = *it;
            // Events at or after the end belong to a later call.
            if (event.samplePosition >= end)
                break;

            // The first sub-block may be as short as one sample so that the first event is exact.
            const auto allowedSize = pendingStart == startSample ? 1 : minimumSubBlockSize;
            // With startSample 0 and events at 0 and 5, the event at 0 is handled before any
            // rendering, and the event at 5 renders samples 0..4 first; an event closer than
            // minimumSubBlockSize to a later sub-block start is handled before that sub-block
            // renders, so it acts from that start.
            if (event.samplePosition >= pendingStart + allowedSize)
            {
                renderNextSubBlock (buffer, pendingStart, event.samplePosition - pendingStart);
                pendingStart = event.samplePosition;
            }

            handleMessageAt (event);
        }

        // The samples after the last event are rendered here.
        if (pendingStart < end)
            renderNextSubBlock (buffer, pendingStart, end - pendingStart);
    }

    if (!outStageKeepsSilence (buffer, startSample, numSamples))
        outStage.process (buffer, startSample, numSamples);

    // The rows are published after every rendered block.
    publishVoiceInfo();
}

void VEKSynth::publishVoiceInfo()
{
    const auto& rows = buildVoiceInfoVector();
    voiceInfoBoard.publish (rows.data(), rows.size());
}

bool VEKSynth::outStageKeepsSilence (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) const
{
    // A silent block stays silent through the output stage when its soft clip is off or at rest (its
    // last input 0): skipping it then changes nothing, and an idle synthesiser saves the soft clip's
    // transcendental functions on every sample.
    if (outStage.isSoftClipOn())
        for (const auto& state : outStage.getChannelStates())
            if (state.previousInput != 0.0f || state.previousAntiderivative != 0.0f)
                return false;

    // Every channel must also be exactly zero over the rendered range.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        if (!silence::isExactlyZero (buffer.getReadPointer (channel, startSample), (size_t) numSamples))
            return false;
    return true;
}

void VEKSynth::renderNextSubBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const bool fitsEveryVoice =
        std::all_of (voices.begin(),
                     voices.end(),
                     [numSamples] (const auto& voice) { return numSamples <= voice->getWorkCapacity(); });

    // A sub-block longer than any voice's work capacity, or more voices than the staging array
    // holds, falls back to rendering each voice whole.
    if (!fitsEveryVoice || voices.size() > maximumStagedVoices)
    {
        for (auto& voice : voices)
            voice->renderNextBlock (buffer, startSample, numSamples);
        return;
    }

    // The voices in stages: every oscillator, then the filters up to eight at a time, then the amplifiers
    // adding into the block in voice order. Each voice's own steps keep their order, so the result is
    // that of rendering the voices one after the other.
    std::array<VEKVoice*, maximumStagedVoices> filtering {};
    size_t numFiltering = 0;

    for (auto& voice : voices)
    {
        // Pending changes go in before the chunk starts; voices whose startChunk returns false
        // take no part in filtering or mixing.
        voice->applyPendingChanges();
        if (voice->startChunk (numSamples))
            filtering[numFiltering++] = voice.get();
    }

    for (size_t next = 0; next < numFiltering;)
    {
        const auto group = std::min<size_t> (numFiltering - next, 8);
        // Group sizes: 8 stays 8, 5..7 take 4, 3 takes 2, and 1, 2 or 4 stay as they are; 7 voices
        // filter as 4, 2, 1.
        const auto taken = group == 8 ? group : group > 4 ? size_t { 4 } : group == 3 ? size_t { 2 } : group;
        VEKVoice::filterChunks (filtering.data() + next, (int) taken);
        next += taken;
    }

    // Mixing follows voice order, as the comment above requires.
    for (size_t i = 0; i < numFiltering; ++i)
        filtering[i]->finishChunk (buffer, startSample);
}

void VEKSynth::renderNextSubBlock (juce::AudioBuffer<double>& buffer, int startSample, int numSamples)
{
    // Double-precision blocks are always rendered voice by voice, without staging.
    for (auto& voice : voices)
        voice->renderNextBlock (buffer, startSample, numSamples);
}

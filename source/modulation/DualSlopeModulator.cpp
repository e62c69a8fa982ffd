/*
 * Drives two envelope slopes, each a small state machine (Idle, Rising, Holding, AtTop, Falling,
 * FallingAfterHold) wrapped around a SlopeEnvelope, and produces four modulation outputs per step.
 * A slope can be started by a note in trigger, by a tempo-clock division, or by a retrigger
 * parameter. parameterChanged only queues settings; they are applied by applyPendingChanges at the
 * start of prepare, trigger, release and every processOneSample. In quadrature mode the slopes
 * take turns through quadraturePhase: slope 1 reaching its top starts slope 2, slope 2 reaching
 * its top lets slope 1 fall, slope 1 finishing lets slope 2 fall, and slope 2 finishing begins a
 * new cycle if either slope loops.
 */
#include "modulation/DualSlopeModulator.h"

#include "feed/SharedDataObject.h"
#include "parameters/ParameterConstants.h"

#include <cmath>

namespace
{
constexpr double topDecaySeconds = 0.0010000000474974513;
constexpr float fallEndLevel = 0.01f;

// Float parameters act as switches: anything above 0.5 is on, so 0.5 itself is off.
bool isOn (float value) noexcept { return value > 0.5f; }
} // namespace

DualSlopeModulator::DualSlopeModulator (const juce::String& modulatorId)
    : ModulationSource (modulatorId, 4)
{
    slope2.beatDivision = TempoSyncManager::Div1_8;
    // Each envelope reports a stage change through onStageLeft along with its slope index: 0 for
    // slope 1, 1 for slope 2.
    slope1.envelope.onStageChange = [this] (SlopeEnvelope::eEnvStage left) { onStageLeft (0, left); };
    slope2.envelope.onStageChange = [this] (SlopeEnvelope::eEnvStage left) { onStageLeft (1, left); };
}

DualSlopeModulator::~DualSlopeModulator()
{
    // Exceptions from unregistering are swallowed so the destructor never throws.
    try
    {
        if (auto* clock = tempoSyncManager.load())
            clock->unregisterTempoSyncable (this);
    }
    catch (...)
    {
    }
}

void DualSlopeModulator::prepare (int blockSize, double newSampleRate)
{
    ModulationSource::prepare (blockSize, newSampleRate);
    // Queued settings are applied first so the envelopes below are set up from current values.
    applyPendingChanges();

    // Envelopes run at the modulation rate, and hold is kept as a step count: a 0.5 s hold at a
    // rate of 1000 gives 500 steps.
    const double rate = modulationRate;
    for (auto* slope : { &slope1, &slope2 })
    {
        auto& envelope = slope->envelope;
        envelope.SetSampleRate (rate);
        envelope.SetAttackTime (slope->attack);
        // The envelope's own hold is zero and its sustain is 1.0; hold timing is done by the
        // modulator's holdCounter in advance.
        envelope.SetHoldTime (0.0);
        envelope.SetDecayTime (topDecaySeconds);
        envelope.SetSustain (1.0);
        envelope.SetReleaseTime (slope->release);
        envelope.SetContinuousCurve (slope->curve);

        slope->holdSamples = rate * slope->hold;
        slope->noteOffPending = false;
        slope->noteOffCountdown = 0.0;
        slope->timingDirty = true;
    }

    // Each call does nothing unless a clock is set and the slope's sync mode is 1.
    recalculateEnv1ProportionalTiming (-1.0f, -1.0f, -1.0f);
    recalculateEnv2ProportionalTiming (-1.0f, -1.0f, -1.0f);
}

void DualSlopeModulator::setupModulation()
{
    // These indices let readTiming and the level lookups fetch modulated values each step.
    cacheParameterIndex (DSLOPE1_ENV1_ATTACK, env1Indices.attack);
    cacheParameterIndex (DSLOPE1_ENV1_HOLD, env1Indices.hold);
    cacheParameterIndex (DSLOPE1_ENV1_RELEASE, env1Indices.release);
    cacheParameterIndex (DSLOPE1_ENV1_LEVEL, env1Indices.level);
    cacheParameterIndex (DSLOPE1_ENV1_CURVE, env1Indices.curve);
    cacheParameterIndex (DSLOPE1_ENV2_ATTACK, env2Indices.attack);
    cacheParameterIndex (DSLOPE1_ENV2_HOLD, env2Indices.hold);
    cacheParameterIndex (DSLOPE1_ENV2_RELEASE, env2Indices.release);
    cacheParameterIndex (DSLOPE1_ENV2_LEVEL, env2Indices.level);
    cacheParameterIndex (DSLOPE1_ENV2_CURVE, env2Indices.curve);
}

//==============================================================================
// Slope mechanics

void DualSlopeModulator::startSlope (Slope& slope)
{
    slope.state = SlopeState::Rising;
    slope.holdCounter = 0.0;
    slope.envelope.NoteOn();
}

void DualSlopeModulator::fall (Slope& slope, SlopeState why)
{
    slope.state = why;
    slope.envelope.NoteOff();
}

void DualSlopeModulator::onStageLeft (int slopeIndex, SlopeEnvelope::eEnvStage left)
{
    auto& slope = slopeAt (slopeIndex);
    // Only the envelope leaving its Attack stage while the slope is Rising counts as reaching the
    // top.
    if (left != SlopeEnvelope::Attack || slope.state != SlopeState::Rising)
        return;

    // A looping slope without hold mode falls straight from the top; in hold mode it holds;
    // otherwise it waits at the top, unless a retrigger asked it to fall once there.
    if (slope.releaseAfterAttack && slope.loop && !slope.holdMode)
    {
        fall (slope, SlopeState::Falling);
    }
    else if (slope.holdMode)
    {
        slope.state = SlopeState::Holding;
        slope.holdCounter = 0.0;
    }
    else
    {
        slope.state = SlopeState::AtTop;
        if (slope.releaseAtTop)
        {
            fall (slope, SlopeState::Falling);
            slope.releaseAtTop = false;
        }
    }

    if (!quadrature)
        return;

    // Slope 1 reaching the top starts slope 2; slope 2 reaching the top lets slope 1 fall.
    if (slopeIndex == 0 && quadraturePhase == QuadratureNotBegun)
    {
        quadraturePhase = QuadratureSlope2Rising;
        slope2.releaseAfterAttack = false;
        startSlope (slope2);
    }
    else if (slopeIndex == 1 && quadraturePhase == QuadratureSlope2Rising)
    {
        quadraturePhase = QuadratureSlope2Risen;
        slope1.releaseAllowed = true;
        checkQuadratureReleases();
    }
}

void DualSlopeModulator::releaseIfAllowed (Slope& slope)
{
    if (!slope.releaseAllowed)
        return;

    // A slope at the top falls only when no key is held; a holding slope falls only after its hold
    // count is complete.
    if (slope.state == SlopeState::AtTop && !keyHeld)
        fall (slope, SlopeState::Falling);
    else if (slope.state == SlopeState::Holding && slope.holdCounter >= slope.holdSamples)
        fall (slope, SlopeState::FallingAfterHold);
}

void DualSlopeModulator::checkQuadratureReleases()
{
    releaseIfAllowed (slope1);
    releaseIfAllowed (slope2);
}

void DualSlopeModulator::forceCompletion (Slope& slope)
{
    // Idle and already falling slopes are left as they are.
    if (slope.isRisingOrAtTop())
        fall (slope, SlopeState::Falling);
    else if (slope.state == SlopeState::Holding)
        fall (slope, SlopeState::FallingAfterHold);
}

void DualSlopeModulator::forceEnv1Completion() { forceCompletion (slope1); }

void DualSlopeModulator::forceEnv2Completion() { forceCompletion (slope2); }

//==============================================================================
// Notes

void DualSlopeModulator::trigger (float)
{
    applyPendingChanges();

    // With keyboard triggering off on both slopes a note does nothing, not even setting keyHeld.
    if (!slope1.keyboardEnabled && !slope2.keyboardEnabled)
        return;

    // Release gates close, so in quadrature neither slope may fall until the hand-off opens its
    // gate.
    slope1.restartPending = slope2.restartPending = false;
    keyHeld = true;
    slope1.releaseAllowed = slope2.releaseAllowed = false;

    if (slope1.keyboardEnabled)
    {
        slope1.releaseAfterAttack = false;
        startSlope (slope1);
        slope1.triggerSource = NoteOrRetrigger;
    }

    // In quadrature slope 2 is not started here even when its keyboard switch is on.
    if (quadrature)
    {
        quadraturePhase = QuadratureNotBegun; // slope 2 follows through the hand-off
        return;
    }

    if (slope2.keyboardEnabled)
    {
        slope2.releaseAfterAttack = false;
        startSlope (slope2);
        slope2.triggerSource = NoteOrRetrigger;
    }
}

void DualSlopeModulator::release (float)
{
    applyPendingChanges();

    if (!slope1.keyboardEnabled && !slope2.keyboardEnabled)
        return;

    keyHeld = false;

    // In quadrature the note end only matters through the release gates; a slope whose gate is
    // still closed keeps waiting.
    if (quadrature)
    {
        checkQuadratureReleases();
        return;
    }

    // A slope in Hold mode ignores the note end: it falls when its hold time is over.
    for (auto* slope : { &slope1, &slope2 })
        if (slope->keyboardEnabled && !slope->holdMode && slope->isRisingOrAtTop())
            fall (*slope, SlopeState::Falling);
}

//==============================================================================
// Tempo sync

void DualSlopeModulator::setTempoSyncManager (TempoSyncManager* manager)
{
    // The previous clock is unregistered first so this modulator is registered with at most one
    // clock.
    if (auto* previous = tempoSyncManager.load())
        previous->unregisterTempoSyncable (this);

    tempoSyncManager.store (manager);

    if (manager != nullptr)
        manager->registerTempoSyncable (this);

    recalculateEnv1ProportionalTiming (-1.0f, -1.0f, -1.0f);
    recalculateEnv2ProportionalTiming (-1.0f, -1.0f, -1.0f);
}

void DualSlopeModulator::onTempoChange (double)
{
    recalculateEnv1ProportionalTiming (-1.0f, -1.0f, -1.0f);
    recalculateEnv2ProportionalTiming (-1.0f, -1.0f, -1.0f);
}

void DualSlopeModulator::onTransportStart()
{
    // Transport start cancels pending note-offs and marks timings for recalculation.
    for (auto* slope : { &slope1, &slope2 })
    {
        slope->noteOffPending = false;
        slope->noteOffCountdown = 0.0;
        slope->timingDirty = true;
    }
}

void DualSlopeModulator::onTransportStop() { slope1.noteOffPending = slope2.noteOffPending = false; }

void DualSlopeModulator::onBeatStartAtSample (TempoSyncManager::BeatDivision division, int sample, double)
{
    // Each slope reacts only to the division it is set to.
    if (slope1.tempoSync && division == slope1.beatDivision)
        beatStartEnv1();
    if (slope2.tempoSync && division == slope2.beatDivision)
        handleEnv2BeatTrigger (sample);
}

void DualSlopeModulator::beatStartEnv1()
{
    // Sync mode 1 starts a looping slope only when it is idle; its times are already scaled to the
    // division, so no note-off is scheduled.
    if (slope1.syncMode == 1)
    {
        if (!slope1.loop || slope1.state != SlopeState::Idle)
            return;

        slope1.restartPending = slope1.releaseAllowed = slope1.releaseAfterAttack = false;
        startSlope (slope1);
        if (quadrature)
            quadraturePhase = QuadratureNotBegun;
        slope1.triggerSource = TempoClock;
        return;
    }

    // Sync mode values other than 0 and 1 ignore the clock.
    if (slope1.syncMode != 0)
        return;

    // A running quadrature cycle is not interrupted.
    if (quadrature && quadraturePhase != QuadratureNotBegun && slope1.state != SlopeState::Idle)
        return;

    // Sync mode 0 restarts slope 1 on every division and ends it by the scheduled countdown.
    slope1.restartPending = slope1.releaseAllowed = slope1.releaseAfterAttack = false;
    startSlope (slope1);
    if (quadrature)
        quadraturePhase = QuadratureNotBegun;
    slope1.triggerSource = TempoClock;
    scheduleEnv1NoteOff();
}

void DualSlopeModulator::handleEnv2BeatTrigger (int)
{
    if (slope2.syncMode == 1)
    {
        if (!slope2.loop || slope2.state != SlopeState::Idle)
            return;

        slope2.restartPending = slope2.releaseAllowed = false;
        // In quadrature slope 2 is only marked as clock-started; the hand-off starts it.
        if (!quadrature)
        {
            slope2.releaseAfterAttack = false;
            startSlope (slope2);
        }
        slope2.triggerSource = TempoClock;
        return;
    }

    if (slope2.syncMode != 0)
        return;

    if (quadrature)
    {
        // In quadrature slope 2 only ever starts from the hand-off.
        if (quadraturePhase != QuadratureSlope2Rising && slope2.state != SlopeState::Idle)
            return;
        slope2.restartPending = slope2.releaseAllowed = false;
    }
    else
    {
        slope2.restartPending = slope2.releaseAllowed = slope2.releaseAfterAttack = false;
        startSlope (slope2);
    }

    slope2.triggerSource = TempoClock;
    scheduleNoteOff (slope2);
}

void DualSlopeModulator::scheduleNoteOff (Slope& slope)
{
    const auto* clock = tempoSyncManager.load();
    if (clock == nullptr)
        return;

    const double samplesPerBeat = clock->samplesPerBeat.load();
    const double clockRate = clock->sampleRate.load();
    if (!(samplesPerBeat > 0.0) || !(clockRate > 0.0))
        return;

    // Half a division after the start, counted in modulation steps.
    const double factor = TempoSyncManager::getBeatDivisionFactor (slope.beatDivision);
    // Example: samplesPerBeat 22050, modulation rate 1000, clock rate 44100 and factor 2 give
    // 22050 × 2000 / (2 × 44100) = 500 steps.
    slope.noteOffCountdown = samplesPerBeat * (modulationRate + modulationRate) / (factor * clockRate);
    slope.noteOffPending = true;
}

void DualSlopeModulator::scheduleEnv1NoteOff() { scheduleNoteOff (slope1); }

void DualSlopeModulator::recalculateProportionalTiming (Slope& slope, float attack, float hold, float release)
{
    const auto* clock = tempoSyncManager.load();
    if (clock == nullptr || slope.syncMode != 1)
        return;

    // A negative argument means the slope's stored value is used.
    attack = attack < 0.0f ? slope.attack : attack;
    hold = hold < 0.0f ? slope.hold : hold;
    release = release < 0.0f ? slope.release : release;

    // Hold counts toward the total only in hold mode; a zero total leaves timing unchanged.
    const double total = static_cast<double> (attack) + release + (slope.holdMode ? hold : 0.0f);
    if (!(total > 0.0))
        return;

    // Without a usable tempo a division has no length: keep the timing in force.
    const double bpm = clock->bpm.load();
    if (!(bpm > 0.0) || !std::isfinite (bpm))
        return;

    const double factor = TempoSyncManager::getBeatDivisionFactor (slope.beatDivision);
    // The scaled times keep their proportions and sum to 240 / (bpm × factor) seconds. Example:
    // attack 1 and release 1 at 120 bpm with factor 1 give scale 1, so both stay 1 s.
    const double scale = 240.0 / (total * bpm * factor);

    slope.envelope.SetAttackTime (scale * attack);
    slope.envelope.SetReleaseTime (scale * release);
    slope.holdSamples = modulationRate * scale * hold;
    slope.timingDirty = false;
}

void DualSlopeModulator::recalculateEnv1ProportionalTiming (float attack, float hold, float release)
{
    recalculateProportionalTiming (slope1, attack, hold, release);
}

void DualSlopeModulator::recalculateEnv2ProportionalTiming (float attack, float hold, float release)
{
    recalculateProportionalTiming (slope2, attack, hold, release);
}

void DualSlopeModulator::restoreOriginalTiming (Slope& slope)
{
    // Unscaled times come back from the stored parameter values.
    slope.envelope.SetAttackTime (slope.attack);
    slope.envelope.SetReleaseTime (slope.release);
    slope.holdSamples = modulationRate * slope.hold;
}

void DualSlopeModulator::restoreEnv1OriginalTiming() { restoreOriginalTiming (slope1); }

void DualSlopeModulator::restoreEnv2OriginalTiming() { restoreOriginalTiming (slope2); }

//==============================================================================
// Resets and retriggers

void DualSlopeModulator::clearRunningState (Slope& slope)
{
    // The envelope and state are untouched here; callers reset those themselves.
    slope.releaseAllowed = false;
    slope.noteOffPending = false;
    slope.releaseAfterAttack = false;
    slope.restartPending = false;
    slope.releaseAtTop = false;
    slope.noteOffCountdown = 0.0;
    slope.holdCounter = 0.0;
    slope.timingDirty = true;
}

void DualSlopeModulator::resetBothEnvelopes()
{
    for (auto* slope : { &slope1, &slope2 })
    {
        slope->envelope.Reset();
        slope->state = SlopeState::Idle;
        clearRunningState (*slope);
        slope->triggerSource = NoTrigger;
    }

    // The quadrature cycle and key state start over along with both slopes.
    quadraturePhase = QuadratureNotBegun;
    keyHeld = false;
}

void DualSlopeModulator::retriggerEnv1()
{
    slope1.restartPending = false;
    slope1.releaseAllowed = false;
    slope1.envelope.Reset(); // the rise begins at 0
    slope1.releaseAfterAttack = false;
    startSlope (slope1);
    slope1.triggerSource = NoteOrRetrigger;
    // releaseAtTop makes this one rise fall again on reaching the top, even with no key held.
    slope1.releaseAtTop = true;
    if (quadrature)
        quadraturePhase = QuadratureNotBegun;
}

void DualSlopeModulator::retriggerEnv2()
{
    slope2.restartPending = false;
    slope2.releaseAllowed = false;
    // Slope 2 is forced idle before the reset so no stale state survives the hand-off wait.
    slope2.state = SlopeState::Idle;
    slope2.envelope.Reset();
    slope2.holdCounter = 0.0;
    slope2.releaseAfterAttack = false;

    if (quadrature)
        return; // slope 2 waits for the hand-off

    startSlope (slope2);
    slope2.triggerSource = NoteOrRetrigger;
    slope2.releaseAtTop = true;
}

void DualSlopeModulator::retriggerBothEnvelopes()
{
    // Slope 2 is stopped before slope 1 starts, so in quadrature it returns only through the
    // hand-off.
    slope2.state = SlopeState::Idle;
    slope2.envelope.Reset();
    keyHeld = false;
    clearRunningState (slope1);
    clearRunningState (slope2);
    quadraturePhase = QuadratureNotBegun;

    slope1.envelope.Reset();
    startSlope (slope1);
    slope1.triggerSource = NoteOrRetrigger;
    slope2.triggerSource = NoTrigger;
    slope1.releaseAtTop = true;

    if (quadrature)
        return;

    startSlope (slope2);
    slope2.triggerSource = NoteOrRetrigger;
    slope2.releaseAtTop = true;
}

//==============================================================================
// Parameters

int DualSlopeModulator::settingFor (const juce::String& parameterID)
{
    // In table order: the first identifier the id contains decides.
    static const std::array<const juce::String*, numSettings> ids {
        &DSLOPE1_ENV1_TEMPO_SYNC,     &DSLOPE1_ENV1_KEYBOARD_ENABLED,
        &DSLOPE1_ENV1_BEAT_DIVISION,  &DSLOPE1_ENV1_SYNC_MODE,
        &DSLOPE1_ENV2_TEMPO_SYNC,     &DSLOPE1_ENV2_KEYBOARD_ENABLED,
        &DSLOPE1_ENV2_BEAT_DIVISION,  &DSLOPE1_ENV2_SYNC_MODE,
        &DSLOPE1_ENV1_ATTACK,         &DSLOPE1_ENV1_HOLD,
        &DSLOPE1_ENV1_RELEASE,        &DSLOPE1_ENV1_LEVEL,
        &DSLOPE1_ENV1_CURVE,          &DSLOPE1_ENV1_LOOP,
        &DSLOPE1_ENV1_MODE,           &DSLOPE1_ENV2_ATTACK,
        &DSLOPE1_ENV2_HOLD,           &DSLOPE1_ENV2_RELEASE,
        &DSLOPE1_ENV2_LEVEL,          &DSLOPE1_ENV2_CURVE,
        &DSLOPE1_ENV2_LOOP,           &DSLOPE1_ENV2_MODE,
        &DSLOPE1_QUADRATURE,          &DSLOPE1_ENV1_RETRIG_TRIGGER,
        &DSLOPE1_ENV2_RETRIG_TRIGGER, &DSLOPE1_RETRIG_ALL_TRIGGER,
    };

    for (size_t i = 0; i < ids.size(); ++i)
        if (parameterID.contains (*ids[i]))
            return static_cast<int> (i);

    return -1;
}

void DualSlopeModulator::parameterChanged (const juce::String& parameterID, float newValue)
{
    const int setting = settingFor (parameterID);
    if (setting < 0)
        return;

    // A retrigger acts when it switches on; switching it off does nothing.
    const bool isRetrigger = setting == Env1Retrigger || setting == Env2Retrigger || setting == RetriggerAll;
    if (isRetrigger && !isOn (newValue))
        return;

    // Only the queue is touched here; the value takes effect at the next applyPendingChanges.
    pendingChanges.post (static_cast<size_t> (setting), newValue);
}

void DualSlopeModulator::applyPendingChanges()
{
    pendingChanges.drain ([this] (size_t setting, float value) { applySetting (setting, value); });
}

void DualSlopeModulator::applyTempoSync (Slope& slope, bool on)
{
    slope.tempoSync = on;

    if (on)
    {
        recalculateProportionalTiming (slope, -1.0f, -1.0f, -1.0f);
        return;
    }

    // Turning sync off cancels any pending note-off and restores the unscaled times.
    slope.noteOffPending = false;
    slope.noteOffCountdown = 0.0;
    slope.timingDirty = true;
    restoreOriginalTiming (slope);
}

void DualSlopeModulator::applyBeatDivision (Slope& slope, float value)
{
    // Values in (-1, numBeatDivisions) are truncated: 2.7 gives division 2, and -0.5 gives 0;
    // anything else is ignored.
    if (!(value > -1.0f && value < static_cast<float> (TempoSyncManager::numBeatDivisions)))
        return;

    slope.beatDivision = static_cast<int32_t> (value);
    recalculateProportionalTiming (slope, -1.0f, -1.0f, -1.0f);
}

void DualSlopeModulator::applySyncMode (Slope& slope, float value)
{
    // Only 0 and 1 get through, after truncation; an unchanged mode returns before any state is
    // touched.
    if (!(value > -1.0f && value < 2.0f))
        return;

    const auto mode = static_cast<int32_t> (value);
    if (mode == slope.syncMode)
        return;

    slope.syncMode = mode;
    slope.noteOffPending = false;
    slope.noteOffCountdown = 0.0;
    slope.timingDirty = true;

    if (mode == 1)
        recalculateProportionalTiming (slope, -1.0f, -1.0f, -1.0f);
    else
        restoreOriginalTiming (slope);
}

void DualSlopeModulator::applyLoop (Slope& slope, bool on)
{
    slope.loop = on;
    // Switching loop off stops a running slope from falling straight off its top.
    if (!on && slope.state != SlopeState::Idle)
        slope.releaseAfterAttack = false;
}

void DualSlopeModulator::applyHoldMode (Slope& slope, bool on)
{
    slope.holdMode = on;
    if (slope.state == SlopeState::Idle)
        return;

    // Finish the running cycle at once; a looping slope starts again in the new mode once idle.
    slope.restartPending = true;
    slope.restartLoop = slope.loop;
    forceCompletion (slope);
}

void DualSlopeModulator::applySetting (size_t setting, float value)
{
    const bool on = isOn (value);
    const double rate = modulationRate;

    switch (setting)
    {
        case Env1TempoSync:
            applyTempoSync (slope1, on);
            break;
        case Env2TempoSync:
            applyTempoSync (slope2, on);
            break;
        case Env1Keyboard:
            slope1.keyboardEnabled = on;
            break;
        case Env2Keyboard:
            slope2.keyboardEnabled = on;
            break;
        case Env1BeatDivision:
            applyBeatDivision (slope1, value);
            break;
        case Env2BeatDivision:
            applyBeatDivision (slope2, value);
            break;
        case Env1SyncMode:
            applySyncMode (slope1, value);
            break;
        case Env2SyncMode:
            applySyncMode (slope2, value);
            break;

        case Env1Attack:
        case Env2Attack:
        {
            auto& slope = setting == Env1Attack ? slope1 : slope2;
            // For a locked slope the envelope is not set here; refreshDirtyTimings at the end
            // rescales it.
            slope.attack = juce::jlimit (0.001f, 20.0f, value);
            if (!slope.isLocked())
                slope.envelope.SetAttackTime (slope.attack);
            slope.timingDirty = true;
            break;
        }
        case Env1Hold:
        case Env2Hold:
        {
            auto& slope = setting == Env1Hold ? slope1 : slope2;
            slope.hold = juce::jlimit (0.0f, 20.0f, value);
            // Both slopes' step counts are refreshed from their stored holds; the changed slope is
            // rescaled below if locked.
            slope1.holdSamples = rate * slope1.hold;
            slope2.holdSamples = rate * slope2.hold;
            slope.timingDirty = true;
            break;
        }
        case Env1Release:
        case Env2Release:
        {
            auto& slope = setting == Env1Release ? slope1 : slope2;
            slope.release = juce::jlimit (0.001f, 20.0f, value);
            if (!slope.isLocked())
                slope.envelope.SetReleaseTime (slope.release);
            slope.timingDirty = true;
            break;
        }
        case Env1Level:
            slope1.level = juce::jlimit (-1.0f, 1.0f, value);
            break;
        case Env2Level:
            slope2.level = juce::jlimit (-1.0f, 1.0f, value);
            break;
        case Env1Curve:
        case Env2Curve:
        {
            auto& slope = setting == Env1Curve ? slope1 : slope2;
            slope.curve = juce::jlimit (-1.0f, 1.0f, value);
            slope.envelope.SetContinuousCurve (slope.curve);
            break;
        }
        case Env1Loop:
            applyLoop (slope1, on);
            break;
        case Env2Loop:
            applyLoop (slope2, on);
            break;
        case Env1Mode:
            applyHoldMode (slope1, on);
            break;
        case Env2Mode:
            applyHoldMode (slope2, on);
            break;

        case Quadrature:
            // Switching quadrature on or off resets both slopes so no half-run cycle carries over.
            if (on != quadrature)
                resetBothEnvelopes();
            quadrature = on;
            break;

        case Env1Retrigger:
            retriggerEnv1();
            break;
        case Env2Retrigger:
            retriggerEnv2();
            break;
        case RetriggerAll:
            retriggerBothEnvelopes();
            break;
        default:
            break;
    }

    // Runs after every setting, so a locked slope with changed timing is rescaled before the next
    // step.
    refreshDirtyTimings();
}

void DualSlopeModulator::refreshDirtyTimings()
{
    for (auto* slope : { &slope1, &slope2 })
        if (slope->timingDirty && slope->isLocked())
            recalculateProportionalTiming (*slope, -1.0f, -1.0f, -1.0f);
}

//==============================================================================
// One modulation step

void DualSlopeModulator::countDownNoteOff (Slope& slope)
{
    if (!slope.noteOffPending)
        return;

    // One step per call; the slope falls when the count reaches zero or below, and the countdown
    // then stops.
    slope.noteOffCountdown -= 1.0;
    if (slope.noteOffCountdown > 0.0)
        return;

    // Only cycles the clock started are ended by the countdown.
    if (slope.triggerSource == TempoClock && slope.isRisingOrAtTop())
        fall (slope, SlopeState::Falling);
    slope.noteOffPending = false;
}

void DualSlopeModulator::restartAfterModeChange (Slope& slope)
{
    if (!slope.restartPending || slope.state != SlopeState::Idle)
        return;

    slope.restartPending = false;
    // A slope that was not looping stays idle after the mode change.
    if (slope.restartLoop)
    {
        slope.releaseAfterAttack = !slope.holdMode;
        startSlope (slope);
    }
}

DualSlopeModulator::ModulatedTiming DualSlopeModulator::readTiming (const Slope& slope,
                                                                    const TargetIndices& indices) const
{
    // The stored parameter values are the bases the modulated attack, hold, release and curve are
    // built on.
    return { getDelayedModulatedParameter (indices.attack, slope.attack),
             getDelayedModulatedParameter (indices.hold, slope.hold),
             getDelayedModulatedParameter (indices.release, slope.release),
             getDelayedModulatedParameter (indices.curve, slope.curve) };
}

void DualSlopeModulator::applyTiming (Slope& slope, const ModulatedTiming& timing)
{
    // Locked slopes have the modulated times rescaled to the division; others take them as
    // seconds, with hold turned into steps.
    if (slope.isLocked())
    {
        recalculateProportionalTiming (slope, timing.attack, timing.hold, timing.release);
    }
    else
    {
        slope.envelope.SetAttackTime (timing.attack);
        slope.envelope.SetReleaseTime (timing.release);
        slope.holdSamples = modulationRate * timing.hold;
    }

    slope.envelope.SetContinuousCurve (timing.curve);
}

// The slope's value for this step, by the state it starts the step in.
float DualSlopeModulator::advance (Slope& slope)
{
    switch (slope.state)
    {
        case SlopeState::Idle:
            return 0.0f;

        case SlopeState::Rising:
            return slope.envelope.GetNextValue();

        case SlopeState::Holding:
            // Example: with holdSamples 3 the slope outputs 1.0 for three steps and starts falling
            // on the third.
            slope.holdCounter += 1.0;
            if (slope.holdCounter >= slope.holdSamples)
            {
                // In quadrature a held slope waits at the top until its gate opens.
                if (quadrature && !slope.releaseAllowed && !slope.releaseAtTop)
                {
                    // The counter is pinned at its limit so the check repeats each step until the
                    // gate opens.
                    slope.holdCounter = slope.holdSamples;
                }
                else
                {
                    fall (slope, SlopeState::FallingAfterHold);
                    slope.releaseAtTop = false;
                }
            }
            return 1.0f;

        case SlopeState::AtTop:
            // In quadrature a slope at the top falls here once its gate is open and no key is
            // held; release may have come before the gate opened.
            if (quadrature && slope.releaseAllowed && !keyHeld)
                fall (slope, SlopeState::Falling);
            return slope.envelope.GetNextValue();

        case SlopeState::FallingAfterHold:
        case SlopeState::Falling:
            return slope.envelope.GetNextValue();
    }

    return 0.0f;
}

void DualSlopeModulator::handleEnv1Complete()
{
    slope1.state = SlopeState::Idle;
    slope1.triggerSource = NoTrigger;
    slope1.releaseAtTop = false;

    // A pending mode restart takes priority over looping; restartAfterModeChange handles it.
    if (!slope1.restartPending)
    {
        if (quadrature)
        {
            slope1.releaseAfterAttack = false;
            slope1.releaseAllowed = false;
        }
        else if (slope1.loop)
        {
            slope1.releaseAfterAttack = !slope1.holdMode;
            startSlope (slope1);
        }
        else
        {
            slope1.releaseAfterAttack = false;
        }
    }

    if (!quadrature)
        return;

    if (quadraturePhase == QuadratureSlope2Risen)
    {
        // Slope 1 has finished after slope 2 reached its top, so slope 2 may now fall.
        quadraturePhase = QuadratureSlope1Fallen;
        slope2.releaseAllowed = true;
        checkQuadratureReleases();
    }
    else if (quadraturePhase == QuadratureNotBegun)
    {
        // Slope 1 fell before reaching the top: slope 2 still gets its turn.
        quadraturePhase = QuadratureSlope2Rising;
        slope2.releaseAfterAttack = false;
        startSlope (slope2);
    }
}

void DualSlopeModulator::handleEnv2Complete()
{
    slope2.state = SlopeState::Idle;
    slope2.triggerSource = NoTrigger;
    slope2.releaseAtTop = false;

    // Outside quadrature a pending mode restart leaves the slope idle for restartAfterModeChange;
    // in quadrature the phases still advance below.
    if (slope2.restartPending)
    {
        if (!quadrature)
            return;
    }
    else if (quadrature)
    {
        slope2.releaseAfterAttack = false;
        slope2.releaseAllowed = false;
    }
    else
    {
        slope2.releaseAfterAttack = slope2.loop && !slope2.holdMode;
        if (slope2.loop)
            startSlope (slope2);
        return;
    }

    if (quadraturePhase == QuadratureSlope1Fallen)
    {
        quadraturePhase = QuadratureNotBegun;
        slope1.releaseAllowed = slope2.releaseAllowed = false;
        // If either slope loops, slope 1 starts a new cycle; otherwise both stay idle.
        if (slope1.loop || slope2.loop)
        {
            slope1.releaseAfterAttack = false;
            startSlope (slope1); // a new quadrature cycle
        }
    }
    else if (quadraturePhase == QuadratureSlope2Rising)
    {
        // Slope 2 fell before reaching its top: it counts as risen so slope 1 may fall.
        quadraturePhase = QuadratureSlope2Risen;
        slope1.releaseAllowed = true;
        checkQuadratureReleases();
    }
}

void DualSlopeModulator::processOneSample (float* outputs, int sampleIndex)
{
    // Within a step the order is: queued settings, clock divisions, note-off countdowns, mode
    // restarts, timing, advance and completion, then outputs.
    applyPendingChanges();

    if (auto* clock = tempoSyncManager.load())
    {
        const auto* base = reinterpret_cast<const char*> (this);
        const double rate = modulationRate;

        // Each slope asks under its own identity so the clock keeps a phase memory per slope.
        if (slope1.tempoSync
            && clock->isBeatDivisionStartAtSamplePPQ (
                sampleIndex, static_cast<TempoSyncManager::BeatDivision> (slope1.beatDivision), rate, base + 1))
            beatStartEnv1();

        if (slope2.tempoSync
            && clock->isBeatDivisionStartAtSamplePPQ (
                sampleIndex, static_cast<TempoSyncManager::BeatDivision> (slope2.beatDivision), rate, base + 2))
            handleEnv2BeatTrigger (sampleIndex);

        countDownNoteOff (slope1);
        countDownNoteOff (slope2);
    }

    restartAfterModeChange (slope1);
    restartAfterModeChange (slope2);

    applyTiming (slope1, readTiming (slope1, env1Indices));
    applyTiming (slope2, readTiming (slope2, env2Indices));

    // The falling state is read before advance, so a slope that only starts falling during this
    // step is not completed in the same step.
    const bool slope1Falling = slope1.state == SlopeState::Falling || slope1.state == SlopeState::FallingAfterHold;
    const float e1 = advance (slope1);
    // A falling slope counts as finished once its value is at or below fallEndLevel.
    if (slope1Falling && e1 <= fallEndLevel)
        handleEnv1Complete();

    const bool slope2Falling = slope2.state == SlopeState::Falling || slope2.state == SlopeState::FallingAfterHold;
    const float e2 = advance (slope2);
    if (slope2Falling && e2 <= fallEndLevel)
        handleEnv2Complete();

    // Each output is the slope's value times its modulated level, which is clamped to [-1, 1] when
    // set.
    const float level1 = getDelayedModulatedParameter (env1Indices.level, slope1.level);
    const float level2 = getDelayedModulatedParameter (env2Indices.level, slope2.level);
    const float out1 = level1 * e1;
    const float out2 = level2 * e2;

    outputs[0] = out1;
    outputs[1] = out2;
    // Example: out1 0.8 and out2 0.4 give 0.6 as the mean and 0.32 as the product.
    outputs[2] = (out2 + out1) * 0.5f;
    outputs[3] = out1 * out2;
}

void DualSlopeModulator::writeVisualizationData (const float* values)
{
    // Nothing is written without shared data or with a voice index out of range.
    if (sharedData == nullptr || voiceIndex < 0 || voiceIndex >= SharedDataObject::numVoices)
        return;

    // The four outputs go to four consecutive display arrays from firstDisplayArray, in this
    // voice's slot.
    for (int k = 0; k < 4; ++k)
        sharedData->modulatorDisplays[(size_t) (firstDisplayArray + k)][(size_t) voiceIndex].push (values[k]);
}

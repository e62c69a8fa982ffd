/*
 * Produces two per-voice LFO outputs for each processOneSample call. Parameter changes from any
 * thread are posted by setting index and drained on the audio thread in prepare, in trigger and
 * before every sample. Each sample advances the phase by the free, modulated or tempo-locked rate
 * and offsets a second phase by an angle. It draws a new random amplitude whenever a phase wraps
 * and shapes both phases through waveform, scaled by their depths. A registered TempoSyncManager
 * supplies the tempo for the locked rate and the division starts that reset the phase in
 * beat-trigger mode.
 */
#include "modulation/LFOModulator.h"

#include "feed/SharedDataObject.h"
#include "modulation/ThreadLocalRandom.h"
#include "parameters/ParameterConstants.h"

#include <array>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr double twoPiDouble = 6.2831854820251465;
constexpr float oneOverTwoPi = 0.15915494f;
constexpr float oneOverFourPi = 0.07957747f;
constexpr float radiansPerDegree = 0.017453292f;

float nextRandomAmplitude() { return 2.0f * threadLocalRandom().nextFloat() - 1.0f; }

float wrapPhase (float value) noexcept
{
    if (value >= twoPi)
        value -= twoPi;
    if (value >= twoPi || value < 0.0f) // only for rates far outside the parameter ranges
        value = std::fmod (value, twoPi) + (value < 0.0f ? twoPi : 0.0f);
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

LFOModulator::LFOModulator (const juce::String& modulatorId)
    : ModulationSource (modulatorId, 2)
    , secondLfo (modulatorId.contains ("MLFO2"))
{
}

LFOModulator::~LFOModulator()
{
    try
    {
        if (auto* clock = tempoSyncManager.load())
            clock->unregisterTempoSyncable (this);
    }
    catch (...)
    {
    }
}

void LFOModulator::prepare (int blockSize, double newSampleRate)
{
    ModulationSource::prepare (blockSize, newSampleRate);
    // Pending values are applied first so the locked rate below uses the current division and
    // mode.
    applyPendingChanges();
    phase = lastPhase = lastPhase2 = 0.0f;
    // With amplitudes at 0, full spices silences a bipolar output until its phase first wraps and
    // draws one.
    random1 = random2 = 0.0f;
    recalculateRateForFreeRun();
}

void LFOModulator::setupModulation()
{
    const bool two = secondLfo;
    cacheParameterIndex (two ? LFO2_RATE : LFO1_RATE, rateIndex);
    cacheParameterIndex (two ? LFO2_DEPTH : LFO1_DEPTH, depthIndex);
    cacheParameterIndex (two ? LFO2_MORPH : LFO1_MORPH, morphIndex);
    cacheParameterIndex (two ? LFO2_SYMMETRY : LFO1_SYMMETRY, symmetryIndex);
    cacheParameterIndex (two ? LFO2_SPICES : LFO1_SPICES, spicesIndex);
    cacheParameterIndex (two ? LFO2_OUTPUT_2_PHI : LFO1_OUTPUT_2_PHI, output2PhaseIndex);
    cacheParameterIndex (two ? LFO2_DEPTH_2 : LFO1_DEPTH_2, depth2Index);
}

//==============================================================================
int LFOModulator::settingFor (const juce::String& parameterID)
{
    // Longer names first where one contains another (DEPTH_2 before DEPTH).
    static const std::array<std::pair<Setting, std::array<const juce::String*, 2>>, numSettings> names { {
        { RateSetting, { &LFO1_RATE, &LFO2_RATE } },
        { Depth2Setting, { &LFO1_DEPTH_2, &LFO2_DEPTH_2 } },
        { DepthSetting, { &LFO1_DEPTH, &LFO2_DEPTH } },
        { MorphSetting, { &LFO1_MORPH, &LFO2_MORPH } },
        { SymmetrySetting, { &LFO1_SYMMETRY, &LFO2_SYMMETRY } },
        { SpicesSetting, { &LFO1_SPICES, &LFO2_SPICES } },
        { BipolarSetting, { &LFO1_BIPOLAR, &LFO2_BIPOLAR } },
        { Output2PhaseSetting, { &LFO1_OUTPUT_2_PHI, &LFO2_OUTPUT_2_PHI } },
        { TempoSyncSetting, { &LFO1_TEMPO_SYNC, &LFO2_TEMPO_SYNC } },
        { KeyboardSetting, { &LFO1_KEYBOARD_ENABLED, &LFO2_KEYBOARD_ENABLED } },
        { BeatDivisionSetting, { &LFO1_BEAT_DIVISION, &LFO2_BEAT_DIVISION } },
        { SyncModeSetting, { &LFO1_SYNC_MODE, &LFO2_SYNC_MODE } },
        { RetriggerSetting, { &LFO1_RETRIG_TRIGGER, &LFO2_RETRIG_TRIGGER } },
    } };

    for (const auto& [setting, ids] : names)
        if (parameterID.contains (*ids[0]) || parameterID.contains (*ids[1]))
            return setting;

    return -1;
}

void LFOModulator::parameterChanged (const juce::String& parameterID, float newValue)
{
    const int setting = settingFor (parameterID);
    if (setting < 0)
        return;

    // A falling retrigger does nothing, so only a rising one is worth posting.
    if (setting == RetriggerSetting && !(newValue > 0.5f))
        return;

    pendingChanges.post (static_cast<size_t> (setting), newValue);
}

void LFOModulator::applyPendingChanges()
{
    pendingChanges.drain ([this] (size_t setting, float value) { applySetting (setting, value); });
}

void LFOModulator::applySetting (size_t setting, float value)
{
    switch (setting)
    {
        case RateSetting:
            rate = value;
            break;
        case Depth2Setting:
            depth2 = value;
            break;
        case DepthSetting:
            depth = value;
            break;
        case MorphSetting:
            morph = value;
            break;
        case SymmetrySetting:
            symmetry = value;
            break;
        case SpicesSetting:
            spices = value;
            break;
        case BipolarSetting:
            bipolar = value > 0.5f ? 1.0f : 0.0f;
            break;
        case Output2PhaseSetting:
            output2Phase = value;
            break;
        case TempoSyncSetting:
            tempoSyncEnabled = value > 0.5f;
            // Entering beat-trigger mode restarts the phase; the rate recompute covers entering or
            // leaving lock mode.
            if (isBeatTriggered())
                resetPhase();
            recalculateRateForFreeRun();
            break;
        case KeyboardSetting:
            keyboardEnabled = value > 0.5f;
            break;
        case BeatDivisionSetting:
            // NaN and values outside 0..36 fall back to Div1_4; others truncate, so 3.7 gives 3.
            beatDivision = (value >= 0.0f && value < 36.0f) ? static_cast<int32_t> (value) : TempoSyncManager::Div1_4;
            if (isBeatTriggered())
                resetPhase();
            recalculateRateForFreeRun();
            break;
        case SyncModeSetting:
            // Truncated; non-finite values give 0, which isBeatTriggered treats as beat-trigger
            // mode.
            syncMode = std::isfinite (value) ? static_cast<int32_t> (value) : 0;
            if (isBeatTriggered())
                resetPhase();
            recalculateRateForFreeRun();
            break;
        case RetriggerSetting:
            resetPhase();
            break;
        default:
            break;
    }
}

//==============================================================================
void LFOModulator::resetPhase()
{
    phase = lastPhase = lastPhase2 = 0.0f;
    random1 = nextRandomAmplitude();
    random2 = nextRandomAmplitude();
}

void LFOModulator::trigger (float)
{
    // Drained first so a keyboard enable posted just before the note applies to it.
    applyPendingChanges();

    // In "Beat Trigger" the transport owns the phase; notes leave it alone.
    if (keyboardEnabled && !isBeatTriggered())
        resetPhase();
}

void LFOModulator::release (float) {}

void LFOModulator::setTempoSyncManager (TempoSyncManager* manager)
{
    // Unregistering the previous clock keeps beat callbacks coming from one manager; passing the
    // same manager re-registers it.
    if (auto* previous = tempoSyncManager.load())
        previous->unregisterTempoSyncable (this);

    tempoSyncManager.store (manager);

    if (manager != nullptr)
        manager->registerTempoSyncable (this);

    recalculateRateForFreeRun();

    if (isBeatTriggered())
        resetPhase();
}

void LFOModulator::onBeatStartAtSample (TempoSyncManager::BeatDivision division, int, double)
{
    if (isBeatTriggered() && division == beatDivision)
        resetPhase();
}

void LFOModulator::onTempoChange (double) { recalculateRateForFreeRun(); }

void LFOModulator::recalculateRateForFreeRun()
{
    const auto* clock = tempoSyncManager.load();
    const double tempo = clock != nullptr ? clock->bpm.load() : 0.0;

    // No clock, a mode other than lock or an unusable tempo leaves syncedRate at 0, which
    // processOneSample reads only in lock mode.
    if (clock == nullptr || !isLocked() || !(tempo > 0.0) || !std::isfinite (tempo))
    {
        syncedRate = 0.0f;
        return;
    }

    // bpm / 240 times the division factor: 120 bpm gives 0.5 times the factor in Hz.
    syncedRate = static_cast<float> (tempo * (1.0 / 240.0 * TempoSyncManager::getBeatDivisionFactor (beatDivision)));
}

//==============================================================================
float LFOModulator::delayed (int cachedIndex, float baseValue) const
{
    return getDelayedModulatedParameter (cachedIndex, baseValue);
}

void LFOModulator::checkTransportReset (int sampleIndex)
{
    auto* clock = tempoSyncManager.load();
    if (!isBeatTriggered() || clock == nullptr)
        return;

    if (!clock->playing.load() || !(clock->bpm.load() > 0.0) || !(clock->sampleRate.load() > 0.0))
        return;

    const auto division = static_cast<TempoSyncManager::BeatDivision> (beatDivision);
    if (clock->isBeatDivisionStartAtSamplePPQ (sampleIndex, division, modulationRate, this))
        onBeatStartAtSample (division, sampleIndex, modulationRate);
}

float LFOModulator::waveform (float phaseRadians, const Shape& shape, float randomAmplitude) noexcept
{
    const float s = shape.symmetry;
    const float x = phaseRadians * oneOverTwoPi;

    // The first half of the warped cycle takes the fraction s of the real one.
    float w = x >= s ? (x - s) * 0.5f / (1.0f - s) + 0.5f : (phaseRadians * oneOverFourPi) / s;
    w = juce::jlimit (0.0f, 1.0f, w);

    const float sine = std::sin (w * twoPi);
    const float triangle = w < 0.5f ? 4.0f * w - 1.0f : 3.0f - 4.0f * w;
    const float m = shape.morph;

    float v = 0.0f;
    // Morph 0 gives a square of +1 then -1, 1 a pure sine and 2 the triangle; between 0 and 1 the
    // square's offset shrinks as the sine grows.
    if (m >= 1.0f)
        v = triangle * (m - 1.0f) + sine * (2.0f - m);
    else
        v = w < 0.5f ? sine * m + (1.0f - m) : sine * m - (1.0f - m);

    // Spices 0 keeps the amplitude at 1; spices 1 makes it the random amplitude alone.
    v *= randomAmplitude * shape.spices + (1.0f - shape.spices);

    if (!shape.bipolar)
        v = v * 0.5f + 0.5f;

    return v;
}

void LFOModulator::processOneSample (float* outputs, int sampleIndex)
{
    applyPendingChanges();
    // Applied before the transport check so a new division or mode decides whether this sample
    // resets.
    checkTransportReset (sampleIndex);

    const float currentRate = isLocked() ? syncedRate : delayed (rateIndex, rate);
    const float currentDepth = delayed (depthIndex, depth);
    const Shape shape { juce::jlimit (0.001f, 0.999f, delayed (symmetryIndex, symmetry)),
                        delayed (morphIndex, morph),
                        delayed (spicesIndex, spices),
                        bipolar >= 0.5f };
    const float phaseOffset = delayed (output2PhaseIndex, output2Phase);
    const float currentDepth2 = delayed (depth2Index, depth2);

    // Computed in double: 2 Hz at 48000 gives about 0.000262 rad per sample; a modulationRate of 0
    // freezes the phase.
    const float increment = modulationRate > 0.0
                                ? static_cast<float> (static_cast<double> (currentRate) * twoPiDouble / modulationRate)
                                : 0.0f;
    phase = wrapPhase (phase + increment);

    // The offset is in degrees, so 90 adds π/2; one correction brings the sum back into 0..2π.
    float phase2 = phaseOffset * radiansPerDegree + phase;
    if (phase2 >= twoPi)
        phase2 -= twoPi;
    else if (phase2 < 0.0f)
        phase2 += twoPi;

    // A phase that did not grow has wrapped or been reset, so an amplitude is drawn once per
    // cycle; the negated test also redraws on NaN.
    if (!(phase >= lastPhase))
        random1 = nextRandomAmplitude();
    lastPhase = phase;

    if (!(phase2 >= lastPhase2))
        random2 = nextRandomAmplitude();
    lastPhase2 = phase2;

    outputs[0] = waveform (phase, shape, random1) * currentDepth;
    outputs[1] = waveform (phase2, shape, random2) * currentDepth2;
}

void LFOModulator::writeVisualizationData (const float* values)
{
    if (sharedData == nullptr || voiceIndex < 0 || voiceIndex >= SharedDataObject::numVoices)
        return;

    const int first = getFirstDisplayArray();
    // The two outputs go to consecutive display arrays of this voice.
    sharedData->modulatorDisplays[(size_t) first][(size_t) voiceIndex].push (values[0]);
    sharedData->modulatorDisplays[(size_t) first + 1][(size_t) voiceIndex].push (values[1]);
}

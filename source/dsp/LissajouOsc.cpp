#include "dsp/LissajouOsc.h"

#include "dsp/OscillatorMath.h"
#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float maximumFrequency = 15000.0f;
constexpr int lfoDisplayInterval = 999;
} // namespace

LissajouOsc::LissajouOsc()
{
    targetIndices.fill (-1);
    baseValues[pFREQ].store (440.0f, std::memory_order_relaxed);
    baseValues[pRATIO].store (1.0f, std::memory_order_relaxed);
    baseValues[pPHASE].store (0.0f, std::memory_order_relaxed);
    baseValues[pKEYTRACK].store (0.0f, std::memory_order_relaxed);
}

LissajouOsc::~LissajouOsc() = default;

void LissajouOsc::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto stage = [this] (std::uint32_t change) { pendingChanges.fetch_or (change, std::memory_order_release); };

    if (parameterID.contains (LISSAJOU_FREQ))
    {
        baseValues[pFREQ].store (newValue, std::memory_order_relaxed);
        stage (pendingFrequency);
    }
    else if (parameterID.contains (LISSAJOU_RATIO))
    {
        baseValues[pRATIO].store (newValue, std::memory_order_relaxed);
        stage (pendingRatio);
    }
    else if (parameterID.contains (LISSAJOU_KEYTRACK))
    {
        baseValues[pKEYTRACK].store (newValue, std::memory_order_relaxed);
        stage (pendingKeyTracking);
    }
    else if (parameterID.contains (LISSAJOU_LFO))
    {
        lfoMode.store (newValue == 1.0f, std::memory_order_relaxed);
        stage (pendingMode);
    }
    else if (parameterID.contains (LISSAJOU_PHASE))
    {
        baseValues[pPHASE].store (newValue, std::memory_order_relaxed);
        stage (pendingPhase);
    }
    else if (parameterID.contains (LISSAJOU_RETRIG))
    {
        retrigger.store (newValue == 1.0f, std::memory_order_relaxed);
        stage (pendingMode);
    }
}

void LissajouOsc::setupModulation()
{
    cacheParameterIndex (LISSAJOU_FREQ, targetIndices[pFREQ]);
    cacheParameterIndex (LISSAJOU_RATIO, targetIndices[pRATIO]);
    cacheParameterIndex (LISSAJOU_PHASE, targetIndices[pPHASE]);
    cacheParameterIndex (LISSAJOU_KEYTRACK, targetIndices[pKEYTRACK]);
}

void LissajouOsc::applyPendingChanges() noexcept
{
    if (pendingChanges.load (std::memory_order_relaxed) == 0)
        return;

    const auto changes = pendingChanges.exchange (0, std::memory_order_acquire);

    if ((changes & pendingFrequency) != 0)
        frequencySetting = baseValues[pFREQ].load (std::memory_order_relaxed);
    if ((changes & pendingRatio) != 0)
        ratio = baseValues[pRATIO].load (std::memory_order_relaxed);
    if ((changes & pendingKeyTracking) != 0)
        keyTracking = baseValues[pKEYTRACK].load (std::memory_order_relaxed);
    if ((changes & (pendingFrequency | pendingRatio | pendingKeyTracking | pendingMode)) != 0)
        UpdateFreqs();
    if ((changes & pendingPhase) != 0)
        setRampTarget (phaseOffset, baseValues[pPHASE].load (std::memory_order_relaxed));
}

void LissajouOsc::UpdateFreqs()
{
    const float tracking = std::exp2 ((pitch * 0.083333336f - 4.0f) * keyTracking);
    const float modeScale = lfoMode.load (std::memory_order_relaxed) ? 0.001f : 1.0f;
    const float fx = frequencySetting * modeScale * tracking;

    // Each is capped on its own: y takes the ratio of the uncapped x frequency.
    setRampTarget (frequencyX, std::min (fx, maximumFrequency));
    setRampTarget (frequencyY, std::min (ratio * fx, maximumFrequency));
}

void LissajouOsc::setSampleRate (float newSampleRate) noexcept
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0f)
        sampleRate = newSampleRate;
}

void LissajouOsc::prepareRamps (int rampLength) noexcept
{
    applyPendingChanges();
    frequencyX.reset (rampLength);
    frequencyY.reset (rampLength);
    phaseOffset.reset (rampLength);
    pitch = static_cast<float> (note) + bend;
    UpdateFreqs();
}

void LissajouOsc::setNote (int newNote, float newPitch, float newBend) noexcept
{
    applyPendingChanges();
    note = newNote;
    pitch = newPitch;
    bend = newBend;
    UpdateFreqs();
}

void LissajouOsc::resetPhases() noexcept
{
    phaseX = 0.0f;
    phaseY = 0.0f;
}

float LissajouOsc::readParameter (Parameter parameter) const noexcept
{
    return getModulatedParameter (targetIndices[parameter], baseValues[parameter].load (std::memory_order_relaxed), 0);
}

float LissajouOsc::halfCosine (float phase) noexcept
{
    const float a = oscmath::twoPi * phase - oscmath::pi;
    const float a2 = a * a;
    return (19625760.0f - 0.5f * a2 * (18471600.0f + a2 * (-1075032.0f + 14615.0f * a2)))
           / (39251520.0f + a2 * (1154160.0f + a2 * (16632.0f + 127.0f * a2)));
}

void LissajouOsc::oscillate()
{
    applyPendingChanges();

    const float modulatedFrequency = readParameter (pFREQ);
    const float modulatedRatio = readParameter (pRATIO);
    const float modulatedKeyTracking = readParameter (pKEYTRACK);
    const float modulatedPhase = readParameter (pPHASE);

    if (modulatedFrequency != frequencySetting || modulatedRatio != ratio || modulatedKeyTracking != keyTracking)
    {
        frequencySetting = modulatedFrequency;
        ratio = modulatedRatio;
        keyTracking = modulatedKeyTracking;
        UpdateFreqs();
    }

    // Modulation moves the offset at once; a change from the host ramps (its target already matches).
    if (modulatedPhase != phaseOffset.getTargetValue())
        phaseOffset.setCurrentAndTargetValue (modulatedPhase);

    phaseX = oscmath::fractionalPart (phaseX + frequencyX.getNextValue() / sampleRate);
    phaseY = oscmath::fractionalPart (phaseY + frequencyY.getNextValue() / sampleRate);
    const float delta = phaseOffset.getNextValue();

    x = halfCosine (phaseX);
    y = halfCosine (oscmath::fractionalPart (phaseY + delta));

    if (isDisplayEnabled())
        writeDisplay();
}

void LissajouOsc::writeDisplay() noexcept
{
    const int previous = displayCounter++;
    if (lfoMode.load (std::memory_order_relaxed) && previous < lfoDisplayInterval)
        return;

    displayCounter = 0;
    lastDisplayedX = x;
    lastDisplayedY = y;

    if (displayFrames != nullptr)
        displayFrames->push ({ x, y, 1.0f, 0.0f });
}

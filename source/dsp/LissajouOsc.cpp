#include "dsp/LissajouOsc.h"

#include "dsp/OscillatorMath.h"
#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

float LissajouOsc::readParameter (Parameter parameter) noexcept
{
    if (blockReadersReady && blockValueReady[parameter])
        return blockValues[parameter];
    return getModulatedParameter (targetIndices[parameter], baseValues[parameter].load (std::memory_order_relaxed), 0);
}

// Every parameter is read at the block's first sample, so one read per block serves all samples
// (unless the context computes its values some other way).
void LissajouOsc::startBlock() noexcept
{
    for (size_t p = 0; p < numParameters; ++p)
    {
        ModulatedParameterReader reader;
        reader.startBlock (*this, targetIndices[p]);
        blockValueReady[p] = !reader.asksContextEachTime();
        if (blockValueReady[p])
            blockValues[p] = reader.read (baseValues[p].load (std::memory_order_relaxed), 0);
    }
    blockReadersReady = true;
}

namespace
{
// Takes the whole part off a phase that moved by one step: one exact subtraction of 1 while every
// phase and step lies in [0, 1), the general form otherwise.
struct PhaseWrap
{
    bool singleWraps = false;

    float operator() (float phase) const noexcept
    {
        if (singleWraps)
            return phase >= 1.0f ? phase - 1.0f : phase;
        return oscmath::fractionalPart (phase);
    }
};

// count steps of both phases, each wrapped after its step. With single wraps a wrap is rare (an LFO's
// step is tiny), so the steps run as plain additions and leave the loop only when a phase reaches 1:
// the same operations in the same order, without a compare in the chain from one step to the next.
void stepPhases (
    float& phaseOfX, float& phaseOfY, float incrementX, float incrementY, int count, PhaseWrap wrap) noexcept
{
    auto x = phaseOfX, y = phaseOfY;

    if (wrap.singleWraps)
    {
        for (int k = 0; k < count;)
        {
            for (; k < count; ++k)
            {
                x += incrementX;
                y += incrementY;
                if (x >= 1.0f || y >= 1.0f)
                    break;
            }

            if (k < count)
            {
                x = wrap (x);
                y = wrap (y);
                ++k;
            }
        }
    }
    else
    {
        for (int k = 0; k < count; ++k)
        {
            x = wrap (x + incrementX);
            y = wrap (y + incrementY);
        }
    }

    phaseOfX = x;
    phaseOfY = y;
}

inline float halfCosineOfPhase (float phase) noexcept
{
    const float a = oscmath::twoPi * phase - oscmath::pi;
    const float a2 = a * a;
    return (19625760.0f - 0.5f * a2 * (18471600.0f + a2 * (-1075032.0f + 14615.0f * a2)))
           / (39251520.0f + a2 * (1154160.0f + a2 * (16632.0f + 127.0f * a2)));
}
} // namespace

float LissajouOsc::halfCosine (float phase) noexcept { return halfCosineOfPhase (phase); }

void LissajouOsc::oscillate()
{
    float phaseOfX, phaseOfY;
    advancePhases (phaseOfX, phaseOfY);

    x = halfCosineOfPhase (phaseOfX);
    y = halfCosineOfPhase (phaseOfY);

    if (isDisplayEnabled())
        writeDisplay();
}

void LissajouOsc::oscillateBlock (int numSamples, float* xs, float* ys)
{
    if (numSamples <= 0)
        return;

    // The phases sample by sample, then the wave shape of all of them in one pass, then the display
    // writes in order: the same values and writes as numSamples calls of oscillate.
    // advancePhases, with the phases held in locals and each increment divided out only when its
    // frequency moved.
    auto phaseOfX = phaseX;
    auto phaseOfY = phaseY;
    auto frequencyOfX = std::numeric_limits<float>::quiet_NaN();
    auto frequencyOfY = std::numeric_limits<float>::quiet_NaN();
    float incrementX = 0.0f, incrementY = 0.0f;

    // With every control read once for the block, the first sample takes them and the others would
    // only find them unchanged, unless the host moved something since.
    const bool controlsHeldForBlock =
        blockReadersReady
        && std::all_of (blockValueReady.begin(), blockValueReady.end(), [] (bool ready) { return ready; });

    for (int i = 0; i < numSamples;)
    {
        if (i == 0 || !controlsHeldForBlock || pendingChanges.load (std::memory_order_relaxed) != 0)
            advanceControls();

        const auto fx = frequencyX.getNextValue();
        const auto fy = frequencyY.getNextValue();
        if (!(fx == frequencyOfX))
        {
            frequencyOfX = fx;
            incrementX = fx / sampleRate;
        }
        if (!(fy == frequencyOfY))
        {
            frequencyOfY = fy;
            incrementY = fy / sampleRate;
        }

        phaseOfX = oscmath::fractionalPart (phaseOfX + incrementX);
        phaseOfY = oscmath::fractionalPart (phaseOfY + incrementY);
        const float delta = phaseOffset.getNextValue();

        xs[i] = phaseOfX;
        ys[i] = oscmath::fractionalPart (phaseOfY + delta);
        ++i;

        // With the controls held and no ramp moving, the following samples repeat the same steps
        // until a change arrives from another thread.
        if (!controlsHeldForBlock || frequencyX.isSmoothing() || frequencyY.isSmoothing() || phaseOffset.isSmoothing())
            continue;

        const float heldDelta = phaseOffset.getTargetValue();
        for (; i < numSamples && pendingChanges.load (std::memory_order_relaxed) == 0; ++i)
        {
            phaseOfX = oscmath::fractionalPart (phaseOfX + incrementX);
            phaseOfY = oscmath::fractionalPart (phaseOfY + incrementY);
            xs[i] = phaseOfX;
            ys[i] = oscmath::fractionalPart (phaseOfY + heldDelta);
        }
    }

    phaseX = phaseOfX;
    phaseY = phaseOfY;

    for (int i = 0; i < numSamples; ++i)
    {
        xs[i] = halfCosineOfPhase (xs[i]);
        ys[i] = halfCosineOfPhase (ys[i]);
    }

    if (isDisplayEnabled())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            x = xs[i];
            y = ys[i];
            writeDisplay();
        }
    }

    x = xs[numSamples - 1];
    y = ys[numSamples - 1];
}

bool LissajouOsc::canLeap() const noexcept
{
    if (pendingChanges.load (std::memory_order_relaxed) != 0 || !blockReadersReady)
        return false;
    if (frequencyX.isSmoothing() || frequencyY.isSmoothing() || phaseOffset.isSmoothing())
        return false;

    for (size_t p = 0; p < numParameters; ++p)
        if (!blockValueReady[p])
            return false;

    // Controls that would change at the first sample are taken the slow way.
    return blockValues[pFREQ] == frequencySetting && blockValues[pRATIO] == ratio
           && blockValues[pKEYTRACK] == keyTracking && blockValues[pPHASE] == phaseOffset.getTargetValue();
}

void LissajouOsc::skip (int numSamples)
{
    if (numSamples <= 0)
        return;

    if (!canLeap())
    {
        constexpr int stretch = 64;
        std::array<float, stretch> xs, ys;
        for (int start = 0; start < numSamples; start += stretch)
            oscillateBlock (std::min (stretch, numSamples - start), xs.data(), ys.data());
        return;
    }

    if (isDisplayEnabled())
    {
        // The display wants every pair, but with the controls still each sample is just a step.
        const auto incrementX = frequencyX.getCurrentValue() / sampleRate;
        const auto incrementY = frequencyY.getCurrentValue() / sampleRate;
        const auto delta = phaseOffset.getCurrentValue();
        const bool slowDisplay = lfoMode.load (std::memory_order_relaxed);

        // A phase in [0, 1) plus a step in [0, 1) stays below 2, where taking the whole part off is
        // one exact subtraction of 1.
        const PhaseWrap wrap { incrementX >= 0.0f && incrementX < 1.0f && incrementY >= 0.0f && incrementY < 1.0f
                               && phaseX >= 0.0f && phaseX < 1.0f && phaseY >= 0.0f && phaseY < 1.0f };

        if (slowDisplay)
        {
            skipToSlowDisplay (numSamples, incrementX, incrementY, delta, wrap);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            phaseX = wrap (phaseX + incrementX);
            phaseY = wrap (phaseY + incrementY);

            // In LFO mode only one pair in a thousand reaches the display: the others need their
            // phases only, and the last one its pair as the block's output.
            if (!slowDisplay || displayCounter >= lfoDisplayInterval || i == numSamples - 1)
            {
                x = halfCosineOfPhase (phaseX);
                y = halfCosineOfPhase (oscmath::fractionalPart (phaseY + delta));
            }
            writeDisplay (slowDisplay);
        }
        return;
    }

    const auto leap = [numSamples] (float phase, float increment)
    {
        const auto moved = static_cast<double> (phase) + static_cast<double> (numSamples) * increment;
        const auto wrapped = static_cast<float> (moved - std::floor (moved));
        return wrapped < 1.0f ? wrapped : 0.0f;
    };

    phaseX = leap (phaseX, frequencyX.getCurrentValue() / sampleRate);
    phaseY = leap (phaseY, frequencyY.getCurrentValue() / sampleRate);
    x = halfCosineOfPhase (phaseX);
    y = halfCosineOfPhase (oscmath::fractionalPart (phaseY + phaseOffset.getCurrentValue()));
}

// In LFO mode between two display writes each sample only steps the phases; the pair is computed
// where the display takes one and at the last sample, as the block's output.
template <typename Wrap>
void LissajouOsc::skipToSlowDisplay (
    int numSamples, float incrementX, float incrementY, float delta, Wrap wrap) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        const int quiet = std::min (numSamples - 1 - i, std::max (0, lfoDisplayInterval - displayCounter));
        stepPhases (phaseX, phaseY, incrementX, incrementY, quiet, wrap);
        displayCounter += quiet;
        i += quiet;

        phaseX = wrap (phaseX + incrementX);
        phaseY = wrap (phaseY + incrementY);
        x = halfCosineOfPhase (phaseX);
        y = halfCosineOfPhase (oscmath::fractionalPart (phaseY + delta));
        writeDisplay (true);
        ++i;
    }
}

void LissajouOsc::advanceControls() noexcept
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
}

void LissajouOsc::advancePhases (float& phaseOfX, float& phaseOfY) noexcept
{
    advanceControls();

    phaseX = oscmath::fractionalPart (phaseX + frequencyX.getNextValue() / sampleRate);
    phaseY = oscmath::fractionalPart (phaseY + frequencyY.getNextValue() / sampleRate);
    const float delta = phaseOffset.getNextValue();

    phaseOfX = phaseX;
    phaseOfY = oscmath::fractionalPart (phaseY + delta);
}

void LissajouOsc::writeDisplay() noexcept { writeDisplay (lfoMode.load (std::memory_order_relaxed)); }

void LissajouOsc::writeDisplay (bool slowDisplay) noexcept
{
    const int previous = displayCounter++;
    if (slowDisplay && previous < lfoDisplayInterval)
        return;

    displayCounter = 0;
    lastDisplayedX = x;
    lastDisplayedY = y;

    if (displayFrames != nullptr)
        displayFrames->push ({ x, y, 1.0f, 0.0f });
}

#include "dsp/VPSOsc.h"

#include "dsp/OscillatorMath.h"
#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float oneSeventh = 0.1428571492433548f;
constexpr float dFloor = 1e-7f;
// The float nearest 10π: a 5 Hz high-pass in the DC blockers.
constexpr float dcBlockerCutoffTerm = 31.415928f;
} // namespace

const std::array<float, VPSOsc::numSubVoices> VPSOsc::detuneTable { -0.110023133456707f,    -0.0628843903541565f,
                                                                    -0.019523559138178825f, 0.0f,
                                                                    0.01991220936179161f,   0.06216537952423096f,
                                                                    0.10745242238044739f };

VPSOsc::VPSOsc()
{
    targetIndices.fill (-1);

    const std::array<float, numParameters> defaults { 440.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < defaults.size(); ++i)
        baseValues[i].store (defaults[i], std::memory_order_relaxed);

    ratios.fill (1.0f);
    gains = mixGains (0.0f, 0.0f);
    random.setSeedRandomly();
    recomputeIncrements();
}

VPSOsc::~VPSOsc() = default;

// ---- Pure kernels ----------------------------------------------------------------------------------------

float VPSOsc::spreadPolynomial (float s) noexcept
{
    if (std::abs (s) <= FLT_MIN || std::abs (s) < FLT_EPSILON)
        return 0.0f;
    if (std::abs (s - 1.0f) <= FLT_EPSILON)
        return 1.0f;

    const double x = s;
    static constexpr std::array<double, 10> coefficients { -0.00062938105,    0.99310904068,     -25.53082013357,
                                                           292.27026415909,   -1660.45736652124, 5301.02991774901,
                                                           -9962.77436276844, 10934.06163409573, -6475.53840535398,
                                                           1596.94586748761 };
    double result = 0.0;
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c)
        result = result * x + *c;

    return static_cast<float> (std::clamp (result, 0.0, 1.0));
}

VPSOsc::Gains VPSOsc::mixGains (float t, float size) noexcept
{
    const float side = -0.73764f * t * t + 1.2841f * t + 0.044372f;
    const float centre = -0.55366f * t + 0.99785f;
    const float a = side * (1.0f - size);
    const float b = side * (1.0f + size);
    return { { a, b, a, centre, b, a, b }, { b, a, b, centre, a, b, a } };
}

int VPSOsc::subModeFromValue (float value) noexcept
{
    return std::isfinite (value) && std::abs (value) < 1000.0f ? static_cast<int> (value) : -1;
}

std::array<float, VPSOsc::numSubVoices> VPSOsc::subModeRatios (int mode) noexcept
{
    static constexpr std::array<float, 9> outer { 1.0f, 0.5f, 1.0f, 0.5f, 0.25f, 0.25f, 1.0f, 0.5f, 0.25f };
    static constexpr std::array<float, 9> inner { 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.25f, 0.25f, 0.25f };

    const bool known = mode >= 0 && mode < 9;
    const float a = known ? outer[static_cast<size_t> (mode)] : 1.0f;
    const float b = known ? inner[static_cast<size_t> (mode)] : 1.0f;
    return { a, b, 1.0f, 1.0f, 1.0f, b, a };
}

float VPSOsc::phaseMap (float p, float v, float d) noexcept
{
    if (p <= d)
        return v * p / d;
    return v + (1.0f - v) * (p - d) / (1.0f - d);
}

float VPSOsc::shapedCosine (float p, float v, float d, bool antiAliased) noexcept
{
    using oscmath::fractionalPart;
    using oscmath::padeCosineOfPhase;

    if (!antiAliased)
        return padeCosineOfPhase (fractionalPart (phaseMap (p, v, d)));

    const float lower = std::floor (v);
    const float w = v - std::trunc (v);
    const float upperCos = padeCosineOfPhase (fractionalPart (phaseMap (p, lower + 1.0f, d)));
    const float lowerCos = padeCosineOfPhase (fractionalPart (phaseMap (p, lower, d)));
    return w * upperCos + (1.0f - w) * lowerCos;
}

// ---- Set-up and parameters ---------------------------------------------------------------------------------

void VPSOsc::prepare (const juce::dsp::ProcessSpec& spec)
{
    applyPendingChanges();

    const auto rate = static_cast<float> (spec.sampleRate);
    if (std::isfinite (rate) && rate > 0.0f)
        sampleRate = rate;

    const int rampLength = linearRampLength (sampleRate);
    modulator.setSampleRate (sampleRate);
    modulator.prepareRamps (rampLength);

    frequencyRamp.reset (rampLength);
    spreadRamp.reset (rampLength);
    intensityRamp.reset (rampLength);
    sizeRamp.reset (rampLength);

    const float coefficient = 1.0f - dcBlockerCutoffTerm / sampleRate;
    dcLeft.coefficient = coefficient;
    dcRight.coefficient = coefficient;

    SetFreq (note, bend);
    spreadValue = spreadPolynomial (spreadRamp.getCurrentValue());
    recomputeGains();
    recomputeIncrements();
}

void VPSOsc::noteOn (int, float, float pitchBend)
{
    SetPitchBendValue (pitchBend);

    if (modulator.shouldRetrigger())
        modulator.resetPhases();

    switch (retriggerMode.load (std::memory_order_relaxed))
    {
        case retriggerReset:
            phases.fill (0.0f);
            break;

        case retriggerRandom:
            for (auto& phase : phases)
                phase = random.nextFloat();
            break;

        default:
            break;
    }
}

void VPSOsc::stopNote (float, bool) {}

void VPSOsc::SetFreq (int newNote, float newBend)
{
    applyPendingChanges();

    note = newNote;
    pitch = static_cast<float> (newNote) + newBend;
    frequency = oscmath::frequencyForPitch (pitch, frequencyRamp.getNextValue());
    modulator.setNote (newNote, pitch, newBend);
    recomputeIncrements();
}

void VPSOsc::SetPitchBendValue (float newBend)
{
    bend = newBend;
    modulator.setBend (newBend);
}

void VPSOsc::setFocus (bool shouldHaveFocus)
{
    OscBase::setFocus (shouldHaveFocus);
    modulator.setDisplayEnabled (shouldHaveFocus);
}

void VPSOsc::setActive()
{
    auto* ring = modulator.getDisplayRing();
    if (!modulator.isDisplayEnabled() || ring == nullptr || ring->size() <= 0)
        return;

    // The Lissajous views start clean when this oscillator becomes the current one.
    for (int i = 0; i < ring->size(); ++i)
        ring->push ({});
}

void VPSOsc::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto setBase = [this, newValue] (Parameter p) { baseValues[p].store (newValue, std::memory_order_relaxed); };

    if (parameterID.contains (VPS_FREQ))
    {
        setBase (pFREQ);
        stage (pendingFrequency);
    }
    else if (parameterID.contains (VPS_SPREAD))
    {
        setBase (pSPREAD);
        stage (pendingSpread);
    }
    else if (parameterID.contains (VPS_SPREAD_INTENSITY))
    {
        setBase (pSPREAD_INTENSITY);
        stage (pendingIntensity);
    }
    else if (parameterID.contains (VPS_SIZE))
    {
        setBase (pSIZE);
        stage (pendingSize);
    }
    else if (parameterID.contains (VPS_D_VAL))
        setBase (pD);
    else if (parameterID.contains (VPS_V_VAL))
        setBase (pV);
    else if (parameterID.contains (VPS_RETRIG_MODE))
        retriggerMode.store (static_cast<int> (newValue), std::memory_order_relaxed);
    else if (parameterID.contains (VPS_AA))
        antiAliasing.store (newValue == 1.0f, std::memory_order_relaxed);
    else if (parameterID.contains (VPS_MOD_D))
        setBase (pMOD_D);
    else if (parameterID.contains (VPS_MOD_V))
        setBase (pMOD_V);
    else if (parameterID.contains (VPS_SUB_MODE))
    {
        setBase (pSUB_MODE);
        stage (pendingSubMode);
    }
}

void VPSOsc::setupModulation()
{
    cacheParameterIndex (VPS_FREQ, targetIndices[pFREQ]);
    cacheParameterIndex (VPS_SPREAD, targetIndices[pSPREAD]);
    cacheParameterIndex (VPS_SPREAD_INTENSITY, targetIndices[pSPREAD_INTENSITY]);
    cacheParameterIndex (VPS_SIZE, targetIndices[pSIZE]);
    cacheParameterIndex (VPS_D_VAL, targetIndices[pD]);
    cacheParameterIndex (VPS_V_VAL, targetIndices[pV]);
    cacheParameterIndex (VPS_MOD_D, targetIndices[pMOD_D]);
    cacheParameterIndex (VPS_MOD_V, targetIndices[pMOD_V]);
    cacheParameterIndex (VPS_SUB_MODE, targetIndices[pSUB_MODE]);
}

void VPSOsc::SetSubMode (int mode) noexcept
{
    subMode = mode;
    ratios = subModeRatios (mode);
    recomputeIncrements();
}

void VPSOsc::applyPendingChanges() noexcept
{
    if (pendingChanges.load (std::memory_order_relaxed) == 0)
        return;

    const auto changes = pendingChanges.exchange (0, std::memory_order_acquire);

    if ((changes & pendingFrequency) != 0)
        setRampTarget (frequencyRamp, base (pFREQ));
    if ((changes & pendingSpread) != 0)
        setRampTarget (spreadRamp, base (pSPREAD));
    if ((changes & pendingIntensity) != 0)
        setRampTarget (intensityRamp, base (pSPREAD_INTENSITY));
    if ((changes & pendingSize) != 0)
        setRampTarget (sizeRamp, base (pSIZE));
    if ((changes & (pendingIntensity | pendingSize)) != 0)
    {
        // A new mix or size takes its first ramp step at once.
        sizeRamp.getNextValue();
        intensityRamp.getNextValue();
        recomputeGains();
    }
    if ((changes & pendingSubMode) != 0)
        SetSubMode (subModeFromValue (base (pSUB_MODE)));
}

void VPSOsc::recomputeGains() noexcept
{
    gains = mixGains (intensityRamp.getCurrentValue(), sizeRamp.getCurrentValue());
}

void VPSOsc::recomputeIncrements() noexcept
{
    for (size_t k = 0; k < numSubVoices; ++k)
    {
        const float detuned = frequency * (1.0f + detuneTable[k] * spreadValue);
        increments[k] = ratios[k] * detuned / sampleRate;
        bypassIncrements[k] = detuned / sampleRate;
    }
}

float VPSOsc::readParameter (Parameter parameter, int sample) const noexcept
{
    return getModulatedParameter (targetIndices[parameter], base (parameter), sample);
}

// ---- Rendering -------------------------------------------------------------------------------------------

void VPSOsc::renderSample (float& left, float& right, int sample, bool antiAliased) noexcept
{
    modulator.oscillate();

    const float v = readParameter (pV, sample);
    const float d = readParameter (pD, sample);
    const float modD = readParameter (pMOD_D, sample);
    const float modV = readParameter (pMOD_V, sample);
    const float x = modulator.getX();
    const float y = modulator.getY();

    bool incrementsChanged = false;

    const float spread = readParameter (pSPREAD, sample);
    if (spreadRamp.isSmoothing() || spread != spreadRamp.getCurrentValue())
    {
        spreadRamp.setCurrentAndTargetValue (spread);
        spreadValue = spreadPolynomial (spread);
        incrementsChanged = true;
    }

    const float intensity = readParameter (pSPREAD_INTENSITY, sample);
    const float size = readParameter (pSIZE, sample);
    if (intensityRamp.isSmoothing() || sizeRamp.isSmoothing() || intensity != intensityRamp.getCurrentValue()
        || size != sizeRamp.getCurrentValue())
    {
        intensityRamp.setCurrentAndTargetValue (intensity);
        sizeRamp.setCurrentAndTargetValue (size);
        recomputeGains();
    }

    const float freq = readParameter (pFREQ, sample);
    if (frequencyRamp.isSmoothing() || freq != frequencyRamp.getCurrentValue())
    {
        frequencyRamp.setCurrentAndTargetValue (freq);
        frequency = oscmath::frequencyForPitch (pitch, freq);
        incrementsChanged = true;
    }

    const float subModeValue = readParameter (pSUB_MODE, sample);
    if (subModeValue != lastSubModeValue)
    {
        lastSubModeValue = subModeValue;
        subMode = subModeFromValue (subModeValue);
        ratios = subModeRatios (subMode);
        incrementsChanged = true;
    }

    if (incrementsChanged)
        recomputeIncrements();

    const float shapedD = std::max (std::min (d + 0.5f * modD * x, 1.0f), dFloor);
    const float shapedV = std::max (v + 5.0f * modV * y, 0.0f);

    float sumLeft = 0.0f;
    float sumRight = 0.0f;
    for (size_t k = 0; k < numSubVoices; ++k)
    {
        phases[k] = oscmath::fractionalPart (phases[k] + increments[k]);
        const float out = shapedCosine (phases[k], shapedV, shapedD, antiAliased);
        sumLeft += out * gains.left[k];
        sumRight += out * gains.right[k];
    }

    left = sumLeft * oneSeventh;
    right = sumRight * oneSeventh;

    if (antiAliased)
    {
        left = dcLeft.process (left);
        right = dcRight.process (right);
    }
}

void VPSOsc::advanceBypassed() noexcept
{
    modulator.oscillate();

    bool incrementsChanged = false;

    if (spreadRamp.isSmoothing())
    {
        spreadValue = spreadPolynomial (spreadRamp.getNextValue());
        incrementsChanged = true;
    }

    if (intensityRamp.isSmoothing() || sizeRamp.isSmoothing())
    {
        intensityRamp.getNextValue();
        sizeRamp.getNextValue();
        recomputeGains();
    }

    if (frequencyRamp.isSmoothing())
    {
        frequency = oscmath::frequencyForPitch (pitch, frequencyRamp.getNextValue());
        incrementsChanged = true;
    }

    if (incrementsChanged)
        recomputeIncrements();

    for (size_t k = 0; k < numSubVoices; ++k)
        phases[k] = oscmath::fractionalPart (phases[k] + bypassIncrements[k]);
}

void VPSOsc::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;
    applyPendingChanges();

    const StereoOutput out (context.getOutputBlock());

    if (context.isBypassed)
    {
        out.clear();

        for (int i = 0; i < out.numSamples; ++i)
            advanceBypassed();
        return;
    }

    const bool antiAliased = antiAliasing.load (std::memory_order_relaxed);
    for (int i = 0; i < out.numSamples; ++i)
    {
        float outLeft, outRight;
        renderSample (outLeft, outRight, i, antiAliased);
        out.write (i, outLeft, outRight);
    }
}

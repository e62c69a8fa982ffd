#include "modulation/MPEModulator.h"

#include "feed/SharedDataObject.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <array>
#include <cmath>

namespace
{
constexpr float minimumEnvelopeTime = 0.001f;
constexpr float maximumEnvelopeTime = 5.0f;
constexpr float minimumSlideStart = 0.01f;
constexpr float maximumSlideStart = 0.99f;

// Expression values come from MIDI arithmetic; a value that is not a number falls to the lower bound
// so it can never reach a smoother and stay there.
float clampFinite (float value, float lower, float upper) noexcept
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

struct SlideSettings
{
    int mode = MPEModulator::AbsoluteSlide;
    bool fullRange = false;
};

// Read at every slide update so a settings-page change applies to the next timbre message. The
// services object exists as long as any processor does; without it the slide stays absolute.
SlideSettings currentSlideSettings() noexcept
{
    if (const auto* services = VEKSingleton::getInstanceWithoutCreating())
        return { services->config.slideMode.load (std::memory_order_relaxed),
                 services->config.slideDynamicFullRange.load (std::memory_order_relaxed) };

    return {};
}
} // namespace

MPEModulator::MPEModulator (const juce::String& modulatorId)
    : ModulationSource (modulatorId, numOutputsTotal)
{
}

void MPEModulator::prepare (int blockSize, double newSampleRate)
{
    ModulationSource::prepare (blockSize, newSampleRate);
    applyPendingChanges();
    hostSampleRate = newSampleRate;

    pressureSmoother.reset (smoothingSteps (pressureSmoothTime));
    pitchBendSmoother.reset (smoothingSteps (bendSmoothTime));
    slideSmoother.reset (smoothingSteps (slideSmoothTime));
    modWheelSmoother.reset (smoothingSteps (modWheelSmoothTime));

    envelopeStage = Idle;
    envelopeValue = 0.0f;
    attackIncrement = 0.0f;
    releaseDecrement = 0.0f;
    recalculateIncrements();
}

void MPEModulator::setupModulation()
{
    cacheParameterIndex (MPE_ENV_ATTACK, attackIndex);
    cacheParameterIndex (MPE_ENV_RELEASE, releaseIndex);
    cacheParameterIndex (MPE_PRESSURE_SMOOTH, pressureSmoothIndex);
    cacheParameterIndex (MPE_BEND_SMOOTH, bendSmoothIndex);
    cacheParameterIndex (MPE_SLIDE_SMOOTH, slideSmoothIndex);
    cacheParameterIndex (MPE_MODWHEEL_SMOOTH, modWheelSmoothIndex);
}

//==============================================================================
int MPEModulator::smoothingSteps (float seconds) const noexcept
{
    const double steps = std::floor (modulationRate * static_cast<double> (seconds));
    return steps > 0.0 ? static_cast<int> (steps) : 0;
}

void MPEModulator::recalculateIncrements()
{
    if (!(modulationRate > 0.0))
        return;

    // Only the two envelope times are read modulated; the smoothing times always follow the knobs.
    // The delayed value is clamped to the parameter range, so it is never 0.
    const auto attack = static_cast<double> (getDelayedModulatedParameter (attackIndex, attackTime));
    const auto release = static_cast<double> (getDelayedModulatedParameter (releaseIndex, releaseTime));

    attackIncrement = static_cast<float> (1.0 / (attack * modulationRate));
    releaseDecrement = static_cast<float> (1.0 / (release * modulationRate));
}

void MPEModulator::trigger (float newVelocity)
{
    applyPendingChanges();
    velocity = clampFinite (newVelocity, 0.0f, 1.0f);
    envelopeStage = Attack; // from the present value, so a note started during a release rises from there
    slideCapturePending = true;
    recalculateIncrements();
}

void MPEModulator::release (float newVelocity)
{
    applyPendingChanges();
    releaseVelocity = clampFinite (newVelocity, 0.0f, 1.0f);
    envelopeStage = Release;
    recalculateIncrements();
}

//==============================================================================
float MPEModulator::shapeSlide (int mode, bool fullRange, float start, float slide) noexcept
{
    const float s = start;
    const float x = slide;

    if (mode == RelativeUnipolarSlide)
    {
        float d = std::abs (x - s);
        if (fullRange)
            d = s > x ? d / s : d / (1.0f - s);
        else
            d = 2.0f * d;
        return clampFinite (d, 0.0f, 1.0f);
    }

    if (mode == RelativeBipolarSlide)
    {
        float d = 0.0f;
        if (fullRange)
            d = s > x ? (x - s) / s : (x - s) / (1.0f - s);
        else
            d = 2.0f * (x - s);
        return clampFinite (d, -1.0f, 1.0f);
    }

    return clampFinite (x, 0.0f, 1.0f);
}

void MPEModulator::updateSlide (float slide)
{
    // The reference of the relative modes is the first timbre that arrives after a note start: the
    // voice reports the note's timbre before it triggers, so that one still belongs to the previous
    // reference (and in classic MIDI the note-start timbre is a placeholder 0, not a finger position).
    if (slideCapturePending)
    {
        slideStart = clampFinite (slide, minimumSlideStart, maximumSlideStart);
        slideCapturePending = false;
    }

    const auto settings = currentSlideSettings();
    slideSmoother.setTargetValue (shapeSlide (settings.mode, settings.fullRange, slideStart, slide));
}

//==============================================================================
void MPEModulator::advanceEnvelope() noexcept
{
    switch (envelopeStage)
    {
        case Attack:
            envelopeValue += attackIncrement;
            if (envelopeValue >= 1.0f)
            {
                envelopeStage = Held;
                envelopeValue = 1.0f;
            }
            break;
        case Held:
            envelopeValue = 1.0f;
            break;
        case Release:
            envelopeValue -= releaseDecrement;
            if (!(envelopeValue > 0.0f))
            {
                envelopeStage = Idle;
                envelopeValue = 0.0f;
            }
            break;
        case Idle:
        default:
            envelopeValue = 0.0f;
            break;
    }
}

void MPEModulator::processOneSample (float* outputs, int)
{
    applyPendingChanges();
    advanceEnvelope();

    outputs[0] = envelopeValue;
    outputs[1] = velocity;
    outputs[2] = releaseVelocity;
    outputs[3] = pressureSmoother.getNextValue();
    outputs[4] = pitchBendSmoother.getNextValue();
    outputs[5] = slideSmoother.getNextValue();
    outputs[6] = modWheelSmoother.getNextValue();
}

void MPEModulator::writeVisualizationData (const float* values)
{
    if (sharedData == nullptr || voiceIndex < 0 || voiceIndex >= SharedDataObject::numVoices)
        return;

    for (int k = 0; k < numOutputsTotal; ++k)
        sharedData->modulatorDisplays[(size_t) (firstDisplayArray + k)][(size_t) voiceIndex].push (values[k]);
}

//==============================================================================
int MPEModulator::settingFor (const juce::String& parameterID)
{
    static const std::array<std::pair<Setting, const juce::String*>, numSettings> names { {
        { AttackSetting, &MPE_ENV_ATTACK },
        { ReleaseSetting, &MPE_ENV_RELEASE },
        { PressureSmoothSetting, &MPE_PRESSURE_SMOOTH },
        { BendSmoothSetting, &MPE_BEND_SMOOTH },
        { SlideSmoothSetting, &MPE_SLIDE_SMOOTH },
        { ModWheelSmoothSetting, &MPE_MODWHEEL_SMOOTH },
    } };

    for (const auto& [setting, name] : names)
        if (parameterID.contains (*name))
            return setting;

    return -1;
}

void MPEModulator::parameterChanged (const juce::String& parameterID, float newValue)
{
    const int setting = settingFor (parameterID);
    if (setting >= 0)
        pendingChanges.post (static_cast<size_t> (setting), newValue);
}

void MPEModulator::applyPendingChanges()
{
    pendingChanges.drain ([this] (size_t setting, float value) { applySetting (setting, value); });
}

void MPEModulator::applySetting (size_t setting, float value)
{
    // A new smoothing time takes effect with the smoother jumping to its target, as a re-prepare does.
    const auto setSmoothing = [this, value] (float& time, Smoother& smoother)
    {
        time = clampFinite (value, 0.0f, 1.0f);
        if (hostSampleRate > 0.0)
            smoother.reset (smoothingSteps (time));
    };

    switch (setting)
    {
        case AttackSetting:
            attackTime = clampFinite (value, minimumEnvelopeTime, maximumEnvelopeTime);
            recalculateIncrements();
            break;
        case ReleaseSetting:
            releaseTime = clampFinite (value, minimumEnvelopeTime, maximumEnvelopeTime);
            recalculateIncrements();
            break;
        case PressureSmoothSetting:
            setSmoothing (pressureSmoothTime, pressureSmoother);
            break;
        case BendSmoothSetting:
            setSmoothing (bendSmoothTime, pitchBendSmoother);
            break;
        case SlideSmoothSetting:
            setSmoothing (slideSmoothTime, slideSmoother);
            break;
        case ModWheelSmoothSetting:
            setSmoothing (modWheelSmoothTime, modWheelSmoother);
            break;
        default:
            break;
    }
}

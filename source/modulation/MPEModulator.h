#pragma once

#include "modulation/ITriggerable.h"
#include "modulation/ModulatableModule.h"
#include "modulation/ModulationSource.h"
#include "modulation/ParameterMailbox.h"
#include "util/LinearSmoother.h"

#include <JuceHeader.h>

#include <cstdint>

// The expression of the note a voice plays as seven modulation outputs ("MPE@<voice>"):
//   0 gate envelope (linear attack to 1 while held, linear release to 0), 1 note-on velocity,
//   2 note-off velocity, 3 pressure, 4 pitch bend (-1..1 of the bend range), 5 slide, 6 mod wheel.
// The voice and the synthesiser start and release it and set the targets of its four public
// smoothers as expression arrives; the modulator smooths, shapes the slide and runs the envelope once
// per modulation step.
//
// Threads: everything runs on the audio thread except parameterChanged (any thread), which only posts
// the new value; the audio thread applies it at its next step, note start or note end.
class MPEModulator : public ModulationSource,
                     public ITriggerable,
                     public juce::AudioProcessorValueTreeState::Listener,
                     public ModulatableModulator
{
public:
    // Linear ramp over a fixed number of steps; a target approximately equal to the present one leaves
    // a ramp in progress alone (JUCE 7's SmoothedValue would restart it unless exactly equal).
    using Smoother = smoothing::LinearSmoother<float>;

    enum EnvelopeStage : int32_t
    {
        Idle = 0,
        Attack = 1,
        Held = 2,
        Release = 3
    };

    enum SlideMode : int
    {
        AbsoluteSlide = 0,
        RelativeBipolarSlide = 1,
        RelativeUnipolarSlide = 2
    };

    static constexpr int numOutputsTotal = 7;
    static constexpr int firstDisplayArray = 8;

    explicit MPEModulator (const juce::String& id);
    ~MPEModulator() override = default;

    void prepare (int blockSize, double newSampleRate) override;
    bool prefersSingleSampleMode() const override { return true; }
    void processOneSample (float* outputs, int sampleIndex) override;
    using ModulationSource::processOneSample;
    void writeVisualizationData (const float* values) override;

    void trigger (float velocity) override;
    void release (float velocity) override;
    void setupModulation() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The note's timbre (0..1), shaped by the slide mode of the settings and set as the slide target.
    void updateSlide (float slide);

    // The slide target for a timbre x relative to the start s (0.01..0.99) in the given mode.
    static float shapeSlide (int mode, bool fullRange, float start, float slide) noexcept;

    // Applies the parameter changes posted since the last step (audio thread).
    void applyPendingChanges();

    int32_t getEnvelopeStage() const noexcept { return envelopeStage; }
    float getEnvelopeValue() const noexcept { return envelopeValue; }
    float getAttackIncrement() const noexcept { return attackIncrement; }
    float getReleaseDecrement() const noexcept { return releaseDecrement; }
    float getAttackTime() const noexcept { return attackTime; }
    float getReleaseTime() const noexcept { return releaseTime; }
    float getPressureSmoothTime() const noexcept { return pressureSmoothTime; }
    float getBendSmoothTime() const noexcept { return bendSmoothTime; }
    float getSlideSmoothTime() const noexcept { return slideSmoothTime; }
    float getModWheelSmoothTime() const noexcept { return modWheelSmoothTime; }
    float getVelocity() const noexcept { return velocity; }
    float getReleaseVelocity() const noexcept { return releaseVelocity; }
    float getSlideStart() const noexcept { return slideStart; }
    bool isSlideCapturePending() const noexcept { return slideCapturePending; }

    // Set by the voice and the synthesiser on the audio thread (setTargetValue).
    Smoother pressureSmoother;
    Smoother pitchBendSmoother;
    Smoother slideSmoother;
    Smoother modWheelSmoother;

private:
    enum Setting : size_t
    {
        AttackSetting,
        ReleaseSetting,
        PressureSmoothSetting,
        BendSmoothSetting,
        SlideSmoothSetting,
        ModWheelSmoothSetting,
        numSettings
    };

    static int settingFor (const juce::String& parameterID);
    void applySetting (size_t setting, float value);
    void recalculateIncrements();
    int smoothingSteps (float seconds) const noexcept;
    void advanceEnvelope() noexcept;

    int32_t envelopeStage = Idle;
    float envelopeValue = 0.0f;
    float attackIncrement = 0.0f;
    float releaseDecrement = 0.0f;
    float attackTime = 0.01f;
    float releaseTime = 0.01f;
    float pressureSmoothTime = 0.1f;
    float bendSmoothTime = 0.1f;
    float slideSmoothTime = 0.1f;
    float modWheelSmoothTime = 0.1f;
    float velocity = 0.0f;
    float releaseVelocity = 0.0f;
    float slideStart = 0.5f;
    bool slideCapturePending = false;
    double hostSampleRate = 44100.0;

    int attackIndex = -1;
    int releaseIndex = -1;
    int pressureSmoothIndex = -1;
    int bendSmoothIndex = -1;
    int slideSmoothIndex = -1;
    int modWheelSmoothIndex = -1;

    ParameterMailbox<numSettings> pendingChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPEModulator)
};

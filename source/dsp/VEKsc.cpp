/*
 * Generates a stereo signal by rotating a four-component quaternion state a small step every
 * sample, then sample-and-holding and bit-reducing it and sending two components, or blends of
 * them, to left and right. parameterChanged, which may run on another thread, only stores base
 * values, modes and restored components into atomics, while process and Oscillate read the
 * modulated settings once per block and write the state back into the same atomics. Components
 * written from outside set bits in outsideWrites, so a block already running keeps them instead of
 * its own result. noteOn restarts or kicks the state according to the retrigger mode, SetFreq and
 * updateFrequency turn pitch and FREQ into the per-sample step, and pushDisplay feeds the display
 * targets while the oscillator has focus.
 */
#include "dsp/VEKsc.h"

#include "dsp/OscillatorMath.h"
#include "parameters/ParameterConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bound on every state component and on the bit reducer's input, which keeps the 64-bit
// fixed-point conversion in range.
constexpr float stateLimit = 1000.0f;
constexpr float displayLevelLimit = 10.0f;
constexpr float displayLevelRate = 8.0000005e-5f;

// Identifiers of the modulatable parameters, in the order of VEKsc::Parameter.
const juce::String& identifierOf (int parameter)
{
    // Indexed by Parameter value, so this order must match the enum; parameter must lie in 0..9.
    static const std::array<const juce::String*, 10> identifiers { &VEKSC_IP,        &VEKSC_IM,   &VEKSC_JP,
                                                                   &VEKSC_JM,        &VEKSC_KP,   &VEKSC_KM,
                                                                   &VEKSC_CLIP,      &VEKSC_FREQ, &VEKSC_BITDEPTH,
                                                                   &VEKSC_DOWNSAMPLE };
    return *identifiers[static_cast<size_t> (parameter)];
}

// A value from outside (a preset, the host state) that the rotation could not survive becomes 0;
// anything else is held to the range the state itself never leaves.
float sanitiseComponent (float value) noexcept
{
    // NaN and infinities become 0; for example 5000 becomes 1000 and -3 stays -3.
    return std::isfinite (value) ? std::clamp (value, -stateLimit, stateLimit) : 0.0f;
}
} // namespace

VEKsc::VEKsc()
{
    random.setSeedRandomly();

    // In Parameter order; a bit depth of 24 makes reduceBitDepth a pass-through and a downsample
    // of 1 holds a new state every sample.
    const std::array<float, numParameters> defaults { 0.0f, 0.0f, 0.0f, 0.01f, 1.0f, 0.1f, 1.0f, 440.0f, 24.0f, 1.0f };
    for (size_t i = 0; i < defaults.size(); ++i)
        baseValues[i].store (defaults[i], std::memory_order_relaxed);

    targetIndices.fill (-1);

    // The first rendered sample carries a random push, exactly as a random retrigger gives one.
    drawKick();
    kickWeight.store (1.0f, std::memory_order_relaxed);
}

VEKsc::~VEKsc() = default;

void VEKsc::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = static_cast<float> (spec.sampleRate);
    // A non-finite or non-positive rate keeps whatever rate was set before.
    if (std::isfinite (rate) && rate > 0.0f)
        sampleRate = rate;

    // Paces display frames to about 44100 a second: at 48000 Hz the step is 0.91875, so most but
    // not all samples push a frame.
    displayStep = 44100.0f / sampleRate;
    SetFreq (note, storedBend);
}

// Stores note and bend for later SetFreq and prepare calls without retuning; velocity is ignored.
void VEKsc::noteOn (int newNote, float, float pitchBend)
{
    storedBend = pitchBend;
    note = newNote;
    retrigger();
}

void VEKsc::stopNote (float, bool) {}

void VEKsc::SetFreq (int newNote, float bend)
{
    // Unmodulated FREQ gives an immediate step; the stale flag makes the next block redo it with
    // the modulated FREQ.
    pitch = static_cast<float> (newNote) + bend;
    frequency = oscmath::frequencyForPitch (pitch, baseValues[pFREQ].load (std::memory_order_relaxed));
    phaseIncrement = frequency / sampleRate;
    note = newNote;
    frequencyStale.store (true, std::memory_order_relaxed);
}

void VEKsc::SetPitchBendValue (float bend) { storedBend = bend; }

void VEKsc::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto setBase = [this, newValue] (Parameter p) { baseValues[p].store (newValue, std::memory_order_relaxed); };

    // IDs are matched by substring, so any ID containing one of these names is routed, and the
    // first matching branch wins.
    if (parameterID.contains (VEKSC_IP))
        setBase (pIP);
    else if (parameterID.contains (VEKSC_IM))
        setBase (pIM);
    else if (parameterID.contains (VEKSC_JP))
        setBase (pJP);
    else if (parameterID.contains (VEKSC_JM))
        setBase (pJM);
    else if (parameterID.contains (VEKSC_KP))
        setBase (pKP);
    else if (parameterID.contains (VEKSC_KM))
        setBase (pKM);
    else if (parameterID.contains (VEKSC_QUAT_L))
        writeComponentFromOutside (0, newValue);
    else if (parameterID.contains (VEKSC_QUAT_I))
        writeComponentFromOutside (1, newValue);
    else if (parameterID.contains (VEKSC_QUAT_J))
        writeComponentFromOutside (2, newValue);
    else if (parameterID.contains (VEKSC_QUAT_K))
        writeComponentFromOutside (3, newValue);
    else if (parameterID.contains (VEKSC_CLIP))
        setBase (pCLIP);
    else if (parameterID.contains (VEKSC_RETRIG_MODE))
        retriggerMode.store (static_cast<int> (newValue), std::memory_order_relaxed);
    else if (parameterID.contains (VEKSC_BUCKET))
        bucket.store (static_cast<int> (newValue), std::memory_order_relaxed);
    else if (parameterID.contains (VEKSC_FREQ))
    {
        // The audio thread re-tunes from the current pitch on its next sample.
        setBase (pFREQ);
        frequencyStale.store (true, std::memory_order_relaxed);
    }
    else if (parameterID.contains (VEKSC_BITDEPTH))
        setBase (pBITDEPTH);
    else if (parameterID.contains (VEKSC_DOWNSAMPLE))
        setBase (pDOWNSAMPLE);
}

void VEKsc::setupModulation()
{
    for (int p = 0; p < numParameters; ++p)
        cacheParameterIndex (identifierOf (p), targetIndices[static_cast<size_t> (p)]);
}

VEKsc::Quaternion VEKsc::getQuaternion() const noexcept
{
    return { quaternion[0].load (std::memory_order_relaxed),
             quaternion[1].load (std::memory_order_relaxed),
             quaternion[2].load (std::memory_order_relaxed),
             quaternion[3].load (std::memory_order_relaxed) };
}

void VEKsc::restoreQuaternion (const Quaternion& state) noexcept
{
    for (int c = 0; c < 4; ++c)
        writeComponentFromOutside (c, state[static_cast<size_t> (c)]);

    // Cancels a pending kick, so a restored state is not pushed away on its next sample.
    kickWeight.store (0.0f, std::memory_order_relaxed);
}

void VEKsc::setDisplayTargets (CircularBuffer<OscillatorFrame>* frames, std::atomic<float>* level) noexcept
{
    displayFrames = frames;
    displayLevel = level;
}

void VEKsc::writeComponentFromOutside (int component, float value) noexcept
{
    quaternion[static_cast<size_t> (component)].store (sanitiseComponent (value), std::memory_order_relaxed);
    // Bit c marks component c (0 = L to 3 = K); the release store pairs with process's acquire
    // load so a running block keeps this value.
    outsideWrites.fetch_or (1u << component, std::memory_order_release);
}

float VEKsc::readParameter (Parameter parameter) const noexcept
{
    // Modulation is read at sample 0 only, so each setting stays constant across a block.
    return getModulatedParameter (targetIndices[parameter], baseValues[parameter].load (std::memory_order_relaxed), 0);
}

VEKsc::BlockSettings VEKsc::readBlockSettings() const noexcept
{
    return { readParameter (pIP),       readParameter (pIM),        readParameter (pJP),   readParameter (pJM),
             readParameter (pKP),       readParameter (pKM),        readParameter (pCLIP), readParameter (pFREQ),
             readParameter (pBITDEPTH), readParameter (pDOWNSAMPLE) };
}

void VEKsc::updateFrequency (float modulatedFreq) noexcept
{
    // The exchange clears the flag as it reads it, so a SetFreq or FREQ change forces one
    // recomputation; an unchanged modulated FREQ skips it.
    const bool stale = frequencyStale.exchange (false, std::memory_order_relaxed);
    if (!stale && modulatedFreq == lastFrequencySetting)
        return;

    lastFrequencySetting = modulatedFreq;
    frequency = oscmath::frequencyForPitch (pitch, modulatedFreq);
    phaseIncrement = frequency / sampleRate;
}

void VEKsc::drawKick() noexcept
{
    // Each of the three components lies in [-0.25, 0.25).
    for (auto& component : kick)
        component = 0.5f * random.nextFloat() - 0.25f;
}

void VEKsc::retrigger() noexcept
{
    // Modes other than restart and random kick let the state run on through a new note.
    switch (retriggerMode.load (std::memory_order_relaxed))
    {
        case retriggerRestart:
            // An all-zero state restarts from (-1, 0, -1, 0) on the next sample.
            for (auto& component : quaternion)
                component.store (0.0f, std::memory_order_relaxed);
            kickWeight.store (0.0f, std::memory_order_relaxed);
            break;

        case retriggerRandomKick:
            drawKick();
            kickWeight.store (1.0f, std::memory_order_relaxed);
            break;

        default:
            break;
    }
}

void VEKsc::rotate (Quaternion& q,
                    const BlockSettings& s,
                    float delta,
                    const std::array<float, 3>& kickVector,
                    float kickAmount) noexcept
{
    using oscmath::clampOrLower;

    // Renormalise with one Newton step towards unit length; a state that has collapsed below a
    // squared length of 0.1 is pushed away from the origin along L and J.
    const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Example: length 1.1 gives n = 1.21 and h = 0.895, so the length becomes about 0.985; at n =
    // 0, g = -1 yields (-1, 0, -1, 0).
    const float h = clampOrLower (1.5f - 0.5f * n, 0.1f, 2.0f);
    const float g = n < 0.1f ? -1.0f : 0.0f;
    const float l = h * q[0] + g;
    const float i = h * q[1];
    const float j = h * q[2] + g;
    const float k = h * q[3];

    // The signs of L and I blend the rotation axis between P and M.
    const float sign = clampOrLower (s.clip * l, -1.0f, 1.0f) * clampOrLower (s.clip * i, -1.0f, 1.0f);
    const float w = 0.5f + 0.5f * sign;
    const float vx = delta * (w * s.ip + (1.0f - w) * s.im) + kickAmount * kickVector[0];
    const float vy = delta * (w * s.jp + (1.0f - w) * s.jm) + kickAmount * kickVector[1];
    const float vz = delta * (w * s.kp + (1.0f - w) * s.km) + kickAmount * kickVector[2];

    // The 1e-10 floor keeps the division finite for a zero rate vector; theta is capped at 0.5
    // radians, and scale keeps (c, rx, ry, rz) a unit quaternion.
    const float length = std::sqrt (std::max (vx * vx + vy * vy + vz * vz, 1e-10f));
    const float theta = std::min (length, 0.5f);
    const float c = std::cos (theta);
    const float scale = std::sin (theta) / length;
    const float rx = vx * scale;
    const float ry = vy * scale;
    const float rz = vz * scale;

    // Right multiplication q·r by that unit quaternion, so only the renormalisation and the clamp
    // change the length; with KP = 1 alone and delta 0.01, q turns 0.01 radians about K.
    q[0] = clampOrLower (l * c - i * rx - j * ry - k * rz, -stateLimit, stateLimit);
    q[1] = clampOrLower (l * rx + i * c + j * rz - k * ry, -stateLimit, stateLimit);
    q[2] = clampOrLower (l * ry - i * rz + j * c + k * rx, -stateLimit, stateLimit);
    q[3] = clampOrLower (l * rz + i * ry - j * rx + k * c, -stateLimit, stateLimit);
}

void VEKsc::Oscillate()
{
    // Advances one sample with no hold, bit reduction, display or output, consuming any pending
    // kick.
    const auto settings = readBlockSettings();
    updateFrequency (settings.freq);

    auto state = getQuaternion();
    const float kickAmount = kickWeight.exchange (0.0f, std::memory_order_relaxed);
    rotate (state, settings, phaseIncrement, kick, kickAmount);

    for (size_t c = 0; c < 4; ++c)
        quaternion[c].store (state[c], std::memory_order_relaxed);
}

float VEKsc::holdRate (float d, float rate) noexcept
{
    // The pieces meet near 22050 Hz at d = 0.7; above that the rate rises linearly to the sample
    // rate at d = 1, and d = 0 gives 100 Hz.
    if (d < 0.7f)
        return 100.0f * std::exp2 (11.120908f * d);
    return 22050.0f + (rate - 22050.0f) * (3.3333333f * d - 2.3333333f);
}

float VEKsc::reduceBitDepth (float x, float bits) noexcept
{
    if (!(bits < 24.0f))
        return x;

    // x·2^31 as a 64-bit integer, of which the low 32 bits are read as a signed integer.
    const auto wrapped = static_cast<std::uint32_t> (
        static_cast<std::int64_t> (oscmath::clampOrLower (x, -stateLimit, stateLimit) * 2147483648.0f));

    const auto quantise = [wrapped] (int depth)
    {
        // Keeps the top depth bits: at depth 8 the low 24 bits are masked, so 0.3 becomes 38/128 =
        // 0.296875.
        const int shift = ((32 - depth) % 32 + 32) % 32;
        const auto mask = static_cast<std::uint32_t> (0xffffffffu << shift);
        return static_cast<float> (static_cast<std::int32_t> (wrapped & mask)) * (1.0f / 2147483648.0f);
    };

    const float depth = std::max (bits, 0.0f);
    const float lower = std::floor (depth);
    const float upper = std::ceil (depth);
    const float qLower = quantise (static_cast<int> (lower));
    const float qUpper = quantise (static_cast<int> (upper));
    // A fractional depth blends its neighbours: 8.25 bits gives 0.75 of the 8-bit value plus 0.25
    // of the 9-bit value.
    return qLower + (depth - lower) * (qUpper - qLower);
}

void VEKsc::pushDisplay (float left, float right, bool bypassed) noexcept
{
    displayPhase += displayStep;
    if (displayPhase < 0.999f)
        return;

    displayPhase -= 1.0f;

    if (displayFrames != nullptr)
        displayFrames->push ({ output[0], output[1], output[2], output[3] });

    if (displayLevel == nullptr)
        return;

    // One-pole smoothing towards the mid of the two outputs. At very high pitches the step
    // overshoots, so even the unclamped (bypassed) path is held inside a wide bound.
    const float level = displayLevel->load (std::memory_order_relaxed);
    const float next = level + displayLevelRate * frequency * (0.5f * (left + right) - level);
    // Unbypassed the level stays within 0..10; bypassed it may fall to -10.
    const float lower = bypassed ? -displayLevelLimit : 0.0f;
    displayLevel->store (oscmath::clampOrLower (next, lower, displayLevelLimit), std::memory_order_relaxed);
}

void VEKsc::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    juce::ScopedNoDenormals noDenormals;

    const StereoOutput out (context.getOutputBlock());
    // An empty block leaves state, kick and display untouched.
    if (out.numSamples <= 0)
        return;

    const bool bypassed = context.isBypassed;

    const auto settings = readBlockSettings();
    updateFrequency (settings.freq);

    const float holdIncrement = holdRate (settings.downsample, sampleRate) / sampleRate;
    // Values are clamped to 0..2; a value that is neither bucketNorthSouth nor bucketEastWest
    // averages J with L and K with I.
    const int outputPair = std::clamp (bucket.load (std::memory_order_relaxed), 0, 2);
    const bool showDisplay = hasFocus();

    // Cleared before the state is read, so a write after the read is flagged and kept, and one
    // before it is already in the snapshot.
    outsideWrites.exchange (0, std::memory_order_acquire);
    auto state = getQuaternion();
    float kickAmount = kickWeight.exchange (0.0f, std::memory_order_relaxed);

    for (int n = 0; n < out.numSamples; ++n)
    {
        rotate (state, settings, phaseIncrement, kick, kickAmount);
        // The kick moves only the first sample of the block.
        kickAmount = 0.0f;

        holdPhase += holdIncrement;
        // held follows state only when holdPhase wraps, so a downsample below 1 repeats each held
        // state over several samples.
        if (holdPhase >= 1.0f)
        {
            holdPhase -= 1.0f;
            held = state;
        }

        for (size_t c = 0; c < 4; ++c)
            output[c] = reduceBitDepth (held[c], settings.bitDepth);

        float outLeft, outRight;
        switch (outputPair)
        {
            case bucketNorthSouth:
                outLeft = output[2];
                outRight = output[3];
                break;
            case bucketEastWest:
                outLeft = output[0];
                outRight = output[1];
                break;
            default:
                outLeft = 0.5f * (output[2] + output[0]);
                outRight = 0.5f * (output[3] + output[1]);
                break;
        }

        if (showDisplay)
            pushDisplay (outLeft, outRight, bypassed);

        // Bypassed blocks still advance the state and feed the display but leave the buffer
        // untouched.
        if (!bypassed)
            out.write (n, outLeft, outRight);
    }

    // Components restored from outside while this block ran keep their restored value.
    const auto restoredMeanwhile = outsideWrites.load (std::memory_order_acquire);
    for (size_t c = 0; c < 4; ++c)
        if ((restoredMeanwhile & (1u << c)) == 0)
            quaternion[c].store (state[c], std::memory_order_relaxed);
}

/*
 * Produces one modulation output per probe by reading Perlin or fractal noise at the probe's
 * position, shifted by a drift that moves every sample. Parameter changes arrive on any thread
 * through parameterChanged, which posts them to a mailbox. At the start of each sample the audio
 * thread drains the mailbox, reads the modulated settings, advances the drift and reads every
 * probe. Each probe caches its last raw and shaped reading, and process holds the amplitudes fixed
 * for one block. The generators are built once in the constructor and indexed by octave count.
 */
#include "modulation/PerlimModulator.h"

#include "feed/SharedDataObject.h"
#include "modulation/ThreadLocalRandom.h"
#include "parameters/ParameterConstants.h"
#include "services/PerlinTables.h"

#include <cmath>

namespace
{
// These bounds limit the scale and contrast settings in applySetting.
constexpr float minimumScale = 0.1f;
constexpr float maximumScale = 10.0f;
constexpr float maximumContrast = 10.0f;
// This is the drift per second at speed 1, in grid units. advanceDrift turns it into a per-call
// step: at speed 2 and a modulationRate of 1000 the step is 2 * 100 / 1000 = 0.2.
constexpr float gridUnitsPerSecondAtSpeedOne = 100.0f;
constexpr float gridSpan = 127.0f;

// value held to lower..upper; a value that is not a number gives the lower bound.
float clampFinite (float value, float lower, float upper) noexcept
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

// An octave count from a (possibly modulated) float: truncated, at most 3, and 1 when 1 or less.
int32_t octaveCountFrom (float value) noexcept
{
    if (!(value > 1.0f))
        return 1;
    if (value >= 3.0f)
        return 3;
    // The value is truncated, so 2.7 gives 2 octaves.
    return static_cast<int32_t> (value);
}
} // namespace

PerlimModulator::PerlimModulator (const juce::String& modulatorId)
    : ModulationSource (modulatorId, numProbes)
{
    // Builds one generator per octave count. Slot 1 holds plain Perlin noise; slots 2 and 3 hold a
    // fractal sum of that many octaves over their own Perlin source, with lacunarity 2 and gain
    // 0.5. Slot 0 stays empty, so getGenerator can index by the count directly.
    for (int count = 1; count <= 3; ++count)
    {
        auto perlin = std::make_shared<platform::PerlinNoise>();

        if (count == 1)
        {
            generators[1] = std::move (perlin);
            continue;
        }

        auto fractal = std::make_shared<platform::FractalFBmNoise>();
        fractal->setSource (std::move (perlin));
        fractal->setOctaveCount (count);
        fractal->setLacunarity (2.0f);
        fractal->setGain (0.5f);
        generators[(size_t) count] = std::move (fractal);
    }
}

PerlimModulator::~PerlimModulator()
{
    for (auto slot = generators.rbegin(); slot != generators.rend(); ++slot)
        slot->reset();
}

void PerlimModulator::prepare (int blockSize, double newSampleRate)
{
    ModulationSource::prepare (blockSize, newSampleRate);
}

void PerlimModulator::setupModulation()
{
    // Only these settings get a modulation index; the probe positions, bipolar switches and reseed
    // are taken from their parameters alone.
    cacheParameterIndex (PIM2_OCTAVES, octavesIndex);
    cacheParameterIndex (PIM2_SPEED, speedIndex);
    cacheParameterIndex (PIM2_SCALE, scaleIndex);
    cacheParameterIndex (PIM2_CONTRAST, contrastIndex);
    cacheParameterIndex (PIM2_DIR_X, dirXIndex);
    cacheParameterIndex (PIM2_DIR_Y, dirYIndex);
    cacheParameterIndex (PIM2_AMP1, amplitudeIndices[0]);
    cacheParameterIndex (PIM2_AMP2, amplitudeIndices[1]);
    cacheParameterIndex (PIM2_AMP3, amplitudeIndices[2]);
    cacheParameterIndex (PIM2_AMP4, amplitudeIndices[3]);
}

const platform::NoiseGenerator* PerlimModulator::getGenerator (int octaveCount) const noexcept
{
    // Any count outside 1..3 gives null, and processOneSample then writes 0 to every probe.
    return (octaveCount >= 1 && octaveCount <= 3) ? generators[(size_t) octaveCount].get() : nullptr;
}

//==============================================================================
float PerlimModulator::equalise (float rawNoise, int octaveCount) noexcept
{
    return noisefield::equalise (rawNoise, octaveCount);
}

float PerlimModulator::applyContrast (float equalised, float contrastExponent) noexcept
{
    // The magnitude is raised to 1 / contrast and the sign is restored. With contrast 2, 0.25
    // becomes 0.5, so a higher contrast pushes readings toward +-1 and a lower one toward 0.
    if (contrastExponent == 1.0f)
        return equalised;

    // A contrast of 0 makes the exponent infinite: magnitudes below 1 vanish and +-1 stay.
    const float shaped = std::pow (std::abs (equalised), 1.0f / contrastExponent);
    return equalised < 0.0f ? -shaped : shaped;
}

std::array<int, 2> PerlimModulator::gridPoint (Point probe, Offset driftOffset) noexcept
{
    // The y axis is flipped: a probe at y 1 reads row drift.y, and a probe at y 0 reads drift.y +
    // gridSpan.
    return { noisefield::gridCoordinate (static_cast<double> (probe.x * gridSpan) + driftOffset.x),
             noisefield::gridCoordinate (static_cast<double> (probe.y * -gridSpan) + (driftOffset.y + gridSpan)) };
}

PerlimModulator::Offset PerlimModulator::advanced (Offset from, Point towards, double step) noexcept
{
    // x moves against the stored direction and y moves with it. Because the direction holds
    // negated knob values, turning the x knob up raises drift.x and turning the y knob up lowers
    // drift.y. Both components are wrapped by wrapDrift.
    return { noisefield::wrapDrift (from.x - static_cast<double> (towards.x) * step),
             noisefield::wrapDrift (from.y + static_cast<double> (towards.y) * step) };
}

//==============================================================================
void PerlimModulator::readModulatedSettings()
{
    currentSpeed = getDelayedModulatedParameter (speedIndex, speed);
    currentScale = getDelayedModulatedParameter (scaleIndex, scale);
    currentContrast = getDelayedModulatedParameter (contrastIndex, contrast);

    // The direction members hold the negated knobs; the modulation is added to the knob's own value
    // (so a positive amount pushes the drift the way turning the knob up does) and negated after.
    currentDirection.x = -getDelayedModulatedParameter (dirXIndex, -direction.x);
    currentDirection.y = -getDelayedModulatedParameter (dirYIndex, -direction.y);

    // The octave count is modulated per sample, so modulation can switch the generator from one
    // sample to the next.
    currentOctaves = octaveCountFrom (getDelayedModulatedParameter (octavesIndex, static_cast<float> (octaves)));

    // A speed below 1, or one that is not a number, is raised to 1, the same floor applySetting
    // keeps.
    if (!(currentSpeed >= 1.0f))
        currentSpeed = 1.0f;
}

void PerlimModulator::advanceDrift() noexcept
{
    // A rate that is zero, negative or not a number leaves the drift where it is and avoids the
    // division below.
    if (!(modulationRate > 0.0))
        return;

    const double step = static_cast<double> (currentSpeed * gridUnitsPerSecondAtSpeedOne) / modulationRate;
    drift = advanced (drift, currentDirection, step);
}

float PerlimModulator::rawNoiseAt (int probe, const platform::NoiseGenerator& generator, std::array<int, 2> point)
{
    // The reading is reused when the generator, integer grid point, frequency and seed all match
    // the probe's last reading. While the drift moves less than a grid unit per sample,
    // consecutive samples can fall on the same point.
    auto& last = lastReadings[(size_t) probe];
    const float frequency = gridFrequency (currentScale);
    if (last.generator == &generator && last.x == point[0] && last.y == point[1] && last.frequency == frequency
        && last.seed == seed)
        return last.raw;

    float rawNoise = 0.0f;
    // Generates a 1x1 grid, which is a single value at the point.
    generator.genUniformGrid2D (&rawNoise, point[0], point[1], 1, 1, frequency, seed);
    last = { &generator, point[0], point[1], frequency, seed, rawNoise };
    return rawNoise;
}

float PerlimModulator::readProbe (int probe, const platform::NoiseGenerator& generator)
{
    const auto k = static_cast<size_t> (probe);
    const float amplitude = amplitudeAtBlockStart (probe);
    const float rawNoise = rawNoiseAt (probe, generator, gridPoint (probePositions[k], drift));

    // Shaping is a pure function of the reading and two settings, which stay put between grid points.
    auto& last = lastReadings[k];
    // A raw reading that is not a number never equals itself, so it is reshaped on every sample.
    if (!(last.shapedFrom == rawNoise && last.shapedOctaves == currentOctaves
          && last.shapedContrast == currentContrast))
    {
        last.shapedFrom = rawNoise;
        last.shapedOctaves = currentOctaves;
        last.shapedContrast = currentContrast;
        last.shaped = applyContrast (equalise (rawNoise, currentOctaves), currentContrast);
    }
    const float e = last.shaped;
    // Unipolar probes first map -1..1 onto 0..1: a shaped -0.4 with amplitude 0.5 gives (-0.2 +
    // 0.5) * 0.5 = 0.15.
    return probeBipolar[k] ? e * amplitude : (e * 0.5f + 0.5f) * amplitude;
}

float PerlimModulator::amplitudeAtBlockStart (int probe) noexcept
{
    const auto k = static_cast<size_t> (probe);
    // Outside process, every call evaluates the amplitude modulation at sample 0.
    if (!amplitudesHeld)
        return getModulatedParameter (amplitudeIndices[k], amplitudes[k], 0);

    auto& held = heldAmplitudes[k];
    // Inside a block, the sample-0 modulated amplitude is computed once per probe and reused until
    // the base amplitude changes, for example through a drained setting.
    if (!held.valid || !(held.base == amplitudes[k]))
        held = { amplitudes[k], getModulatedParameter (amplitudeIndices[k], amplitudes[k], 0), true };
    return held.modulated;
}

void PerlimModulator::process (int numSamples)
{
    // Held amplitudes are invalidated and then held only while the base class processes this
    // block; they are released afterwards.
    for (auto& held : heldAmplitudes)
        held.valid = false;

    amplitudesHeld = true;
    ModulationSource::process (numSamples);
    amplitudesHeld = false;
}

void PerlimModulator::processOneSample (float* outputs, int)
{
    // The order matters. Drained changes take effect on this sample, the drift then uses this
    // sample's speed and direction, and the generator follows this sample's octave count.
    applyPendingChanges();
    readModulatedSettings();
    advanceDrift();

    const auto* generator = getGenerator (currentOctaves);
    for (int probe = 0; probe < numProbes; ++probe)
        outputs[probe] = generator != nullptr ? readProbe (probe, *generator) : 0.0f;
}

void PerlimModulator::writeVisualizationData (const float* values)
{
    // Nothing is written without shared data or with a voice index outside the shared arrays.
    if (sharedData == nullptr || voiceIndex < 0 || voiceIndex >= SharedDataObject::numVoices)
        return;

    const auto voice = static_cast<size_t> (voiceIndex);
    for (int probe = 0; probe < numProbes; ++probe)
        sharedData->modulatorDisplays[(size_t) (firstDisplayArray + probe)][voice].push (values[probe]);

    auto& view = sharedData->noiseFieldViews[voice];
    view.driftX.store (drift.x, std::memory_order_relaxed);
    view.driftY.store (drift.y, std::memory_order_relaxed);
    view.seed.store (static_cast<std::uint32_t> (seed), std::memory_order_relaxed);
    view.scale.store (currentScale, std::memory_order_relaxed);
    view.contrast.store (currentContrast, std::memory_order_relaxed);
    view.octaves.store (currentOctaves, std::memory_order_relaxed);
}

//==============================================================================
int PerlimModulator::settingFor (const juce::String& parameterID)
{
    // The first entry whose name occurs anywhere in the id wins, so table order decides between
    // names that contain one another.
    static const std::array<std::pair<Setting, const juce::String*>, numSettings> names { {
        { Pos1X, &PIM2_POS1_X },
        { Pos1Y, &PIM2_POS1_Y },
        { Pos2X, &PIM2_POS2_X },
        { Pos2Y, &PIM2_POS2_Y },
        { Pos3X, &PIM2_POS3_X },
        { Pos3Y, &PIM2_POS3_Y },
        { Pos4X, &PIM2_POS4_X },
        { Pos4Y, &PIM2_POS4_Y },
        { Amp1, &PIM2_AMP1 },
        { Amp2, &PIM2_AMP2 },
        { Amp3, &PIM2_AMP3 },
        { Amp4, &PIM2_AMP4 },
        { Bipolar1, &PIM2_BIPOLAR1 },
        { Bipolar2, &PIM2_BIPOLAR2 },
        { Bipolar3, &PIM2_BIPOLAR3 },
        { Bipolar4, &PIM2_BIPOLAR4 },
        { SpeedSetting, &PIM2_SPEED },
        { DirXSetting, &PIM2_DIR_X },
        { DirYSetting, &PIM2_DIR_Y },
        { ScaleSetting, &PIM2_SCALE },
        { ContrastSetting, &PIM2_CONTRAST },
        { OctavesSetting, &PIM2_OCTAVES },
        { ReseedSetting, &PIM2_RESEED },
    } };

    for (const auto& [setting, name] : names)
        if (parameterID.contains (*name))
            return setting;

    // parameterChanged ignores ids that match no entry.
    return -1;
}

void PerlimModulator::parameterChanged (const juce::String& parameterID, float newValue)
{
    const int setting = settingFor (parameterID);
    if (setting < 0)
        return;

    if (setting == ReseedSetting)
    {
        // Only the rising switch asks for a new survey; its seed comes from the asking thread.
        if (!(newValue > 0.5f))
            return;
        // The seed is stored before the post's release, and drain acquires the pending bit, so
        // applySetting sees this seed. Two reseeds before a drain keep the later seed.
        pendingSeed.store (threadLocalRandom().nextInt(), std::memory_order_relaxed);
    }

    pendingChanges.post (static_cast<size_t> (setting), newValue);
}

void PerlimModulator::applyPendingChanges()
{
    // This runs on the audio thread from processOneSample, once per sample.
    pendingChanges.drain ([this] (size_t setting, float value) { applySetting (setting, value); });
}

void PerlimModulator::applySetting (size_t setting, float value)
{
    // setting / 2 picks the probe and the parity picks the coordinate, so these settings must come
    // first, in x, y pairs. Values are held to 0..1.
    if (setting <= Pos4Y)
    {
        auto& position = probePositions[setting / 2];
        (setting % 2 == 0 ? position.x : position.y) = clampFinite (value, 0.0f, 1.0f);
        return;
    }

    if (setting <= Amp4)
    {
        // Amplitudes are held to -1..1.
        amplitudes[setting - Amp1] = clampFinite (value, -1.0f, 1.0f);
        return;
    }

    if (setting <= Bipolar4)
    {
        probeBipolar[setting - Bipolar1] = value > 0.5f;
        return;
    }

    switch (setting)
    {
        case SpeedSetting:
            // Values below 1, or not a number, give a speed of 1.
            speed = value > 1.0f ? value : 1.0f;
            break;
        case DirXSetting:
            // The direction is stored negated, which readModulatedSettings undoes after adding the
            // modulation.
            direction.x = clampFinite (-value, -1.0f, 1.0f);
            break;
        case DirYSetting:
            direction.y = clampFinite (-value, -1.0f, 1.0f);
            break;
        case ScaleSetting:
            scale = clampFinite (value, minimumScale, maximumScale);
            break;
        case ContrastSetting:
            contrast = clampFinite (value, 0.0f, maximumContrast);
            break;
        case OctavesSetting:
            // The count is truncated to 1..3, as in readModulatedSettings.
            octaves = octaveCountFrom (value);
            break;
        case ReseedSetting:
            // This setting is only posted after parameterChanged has stored a fresh seed, so it
            // always picks up a new value.
            seed = pendingSeed.load (std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

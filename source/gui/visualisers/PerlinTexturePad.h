#pragma once

#include "services/platform/CoherentNoise.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The noise-field modulator's terrain as a coloured map of 128 x 128 noise cells, with the four
// probes on top as draggable markers. The owner hands it the field settings every tick
// (generateTexture) and turns probe drags into parameter writes through the callbacks.
//
// Threads: generateTexture, the mouse handlers and the probe setters run on the message thread;
// paint runs there too, or on the OpenGL render thread when an OpenGLTexturePad draws this pad into
// its scene. Everything paint reads is guarded by one lock, held briefly by each writer.
class PerlinTexturePad : public juce::Component
{
public:
    static constexpr int textureSize = 128;
    static constexpr int numProbes = 4;
    static constexpr int curveSize = 1024;
    static constexpr float grabRadius = 0.05f;

    struct Probe
    {
        juce::Point<float> position; // normalised, x from the left, y from the top
        bool dragging = false;
        int zOrder = 0;
    };

    PerlinTexturePad();
    ~PerlinTexturePad() override;

    std::function<void (int, juce::Point<float>)> onProbeMoved;
    std::function<void (int)> onProbeSelected;

    // Renders the terrain for these field settings and repaints. The offset is the modulator's drift
    // in grid units; it is held in double as the modulator holds it, so both read the same cells.
    void generateTexture (float scale, int octaves, juce::Point<double> offset, unsigned int seed, float contrast);

    void bringProbeToFront (int index);
    // Places a probe (clamped to the pad); an index outside 0..3 is ignored. Does not call back.
    void setProbePosition (int index, juce::Point<float> position);

    Probe getProbe (int index) const;
    int getDraggedProbe() const;
    int getFrontProbe() const;
    int getInfoProbe() const;

    void setFlipVertically (bool shouldFlip);
    bool isFlippedVertically() const;

    // A copy of the terrain image as last rendered.
    juce::Image getTerrainImage() const;

    // The contrast curve's value for u in 0..1 (the curve is not applied at a contrast of exactly 1).
    static float contrastCurve (float u, float contrast) noexcept;
    // The palette colour for u in 0..1, interpolated between neighbouring entries.
    static juce::Colour paletteColourAt (const juce::Array<juce::Colour>& palette, float u);
    static const juce::Array<juce::Colour>& defaultPalette();
    // The current theme's terrain colours, or the default palette when it has none.
    static juce::Array<juce::Colour> currentPalette();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Counts the changes to what the pad shows (terrain, probes, flip, size): a view that draws the
    // pad elsewhere draws it again only when this has moved on.
    std::uint32_t getSceneVersion() const noexcept { return sceneVersion.load (std::memory_order_acquire); }

    // Draws the pad as paint() does at a given size, without reading the component's bounds: the
    // OpenGL pad calls it on the render thread with sizes it keeps itself.
    void paintScene (juce::Graphics& g, float width, float height);

private:
    juce::Point<float> normalisedPosition (const juce::MouseEvent& event) const;
    int probeUnder (juce::Point<float> normalised) const;
    void rebuildContrastCurve (float contrast);
    float lookUpCurve (float u) const noexcept;
    void drawGrid (juce::Graphics& g, float width, float height) const;
    void drawProbeWithZOrder (juce::Graphics& g, int index, juce::Point<float> centre, float size) const;
    void drawInfoBox (juce::Graphics& g, float width) const;
    void sceneChanged();

    juce::Image terrainImage { juce::Image::ARGB, textureSize, textureSize, true, juce::SoftwareImageType() };
    mutable juce::CriticalSection lock;
    std::shared_ptr<const platform::NoiseGenerator> generator;
    int cachedOctaves = -1;
    std::vector<float> noiseValues;
    std::array<Probe, numProbes> probes;
    int draggedProbe = -1;
    int infoProbe = 0;
    int frontProbe = 3;
    int nextZOrder = 1;
    float probeSize = 12.0f;
    double offsetX = 0.0, offsetY = 0.0;
    float scale = 1.0f;
    std::vector<float> curve;
    float cachedContrast = -1.0f;
    bool flipVertically = true;
    std::atomic<std::uint32_t> sceneVersion { 0 };

    // What the terrain image was last drawn from: asking again with the same inputs redraws nothing.
    struct TextureInputs
    {
        float scale = 0.0f;
        int octaves = -1;
        juce::Point<double> offset;
        unsigned int seed = 0;
        float contrast = 0.0f;
        juce::Array<juce::Colour> palette;

        bool operator== (const TextureInputs&) const = default;
    };
    std::optional<TextureInputs> drawnFrom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerlinTexturePad)
};

/*
 * Turns the noise field's settings into a 128 x 128 coloured terrain image and keeps the four
 * probes' positions, stacking and drag state beside it. generateTexture reuses one noise generator
 * per octave count, fills the noise grid, maps each value through equalisation, the optional
 * contrast curve and the palette, and skips the work when its inputs equal the last ones drawn.
 * The mouse handlers and probe setters change probe state under the lock, then call sceneChanged,
 * which bumps the scene version and repaints. paintScene holds the same lock while it draws the
 * image, the grid, the probes in stacking order and the info box, so it can also run on the render
 * thread.
 */
#include "gui/visualisers/PerlinTexturePad.h"

#include "gui/lookandfeel/ThemeManager.h"
#include "parameters/ParameterConstants.h"
#include "services/PerlinTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Expects an index in 0..3: the array is indexed directly, and the only caller passes indices
// taken from 0..3.
const juce::String& probeIndicator (int index)
{
    static const juce::String names[] = {
        PIM2_PROBE_ALPHA_INDICATOR, PIM2_PROBE_BETA_INDICATOR, PIM2_PROBE_GAMMA_INDICATOR, PIM2_PROBE_OMEGA_INDICATOR
    };
    return names[index];
}

// Called with infoProbe, which is only ever 0 or an index that passed isProbeIndex.
const juce::String& probeFullName (int index)
{
    static const juce::String names[] = {
        PIM2_PROBE_ALPHA_FULL, PIM2_PROBE_BETA_FULL, PIM2_PROBE_GAMMA_FULL, PIM2_PROBE_OMEGA_FULL
    };
    return names[index];
}

// The -1 that draggedProbe holds when no probe is held fails this test, so the drag handlers do
// nothing for it.
bool isProbeIndex (int index) noexcept { return index >= 0 && index < PerlinTexturePad::numProbes; }

// Linear look-up in a table of n entries spread evenly over 0..1.
float interpolate (const float* table, int n, float u) noexcept
{
    // Needs n of at least 2. For n = 1024 and u = 0.5, t = 511.5 and the result is halfway between
    // entries 511 and 512. At u = 1, t = 1023, and j is held at 1022 so that j + 1 stays inside
    // the table; the fraction is then 0 and the result is entry 1023.
    const int last = n - 1;
    const float t = std::clamp (u, 0.0f, 1.0f) * (float) last;
    const int i = (int) t;
    const int j = std::min (i, last - 1);
    return table[i] + (t - (float) i) * (table[j + 1] - table[i]);
}

// Any count below 2, including 0 or a negative count, gives plain Perlin noise. Otherwise the
// result is fBm over that noise, with each octave at half the amplitude and twice the frequency of
// the one before it.
std::shared_ptr<const platform::NoiseGenerator> makeGenerator (int octaves)
{
    auto perlin = std::make_shared<platform::PerlinNoise>();
    if (octaves < 2)
        return perlin;

    auto fractal = std::make_shared<platform::FractalFBmNoise>();
    fractal->setSource (std::move (perlin));
    fractal->setOctaveCount (octaves);
    fractal->setGain (0.5f);
    fractal->setLacunarity (2.0f);
    return fractal;
}
} // namespace

// The noise buffer holds 128 * 128 = 16384 values. The probes start at the centres of the four
// quadrants, with z-orders equal to their indices, so probe 3 is drawn on top, which matches
// frontProbe's starting value.
PerlinTexturePad::PerlinTexturePad()
    : noiseValues ((size_t) (textureSize * textureSize), 0.0f)
{
    probes[0].position = { 0.25f, 0.25f };
    probes[1].position = { 0.75f, 0.25f };
    probes[2].position = { 0.25f, 0.75f };
    probes[3].position = { 0.75f, 0.75f };
    for (int i = 0; i < numProbes; ++i)
        probes[(size_t) i].zOrder = i;
}

PerlinTexturePad::~PerlinTexturePad() = default;

//==============================================================================
const juce::Array<juce::Colour>& PerlinTexturePad::defaultPalette()
{
    // Used when the theme gives no terrain colours. With nine entries, u is spread over eight
    // interpolated segments.
    static const juce::Array<juce::Colour> palette { juce::Colour (0xff003d89), juce::Colour (0xff0064c8),
                                                     juce::Colour (0xff009664), juce::Colour (0xff64c864),
                                                     juce::Colour (0xffc8c800), juce::Colour (0xffffb400),
                                                     juce::Colour (0xffff6432), juce::Colour (0xffc83232),
                                                     juce::Colour (0xffffc8c8) };
    return palette;
}

juce::Array<juce::Colour> PerlinTexturePad::currentPalette()
{
    const auto& colours = ThemeManager::getInstance().getCurrentTheme().texturePadColors;
    // Returns a copy, so the caller keeps its colours even if the theme changes afterwards.
    return colours.isEmpty() ? defaultPalette() : colours;
}

juce::Colour PerlinTexturePad::paletteColourAt (const juce::Array<juce::Colour>& palette, float u)
{
    // Example with 9 entries and u = 0.3: p = 2.4 and k = 2, so the result is entry 2 blended 40%
    // towards entry 3. At u = 1, k = 8 = n - 1, and the last entry is returned without reading
    // past the end. A single entry always gives entry 0.
    const int n = palette.size();
    if (n == 0)
        return juce::Colours::black;

    const float p = std::clamp (u, 0.0f, 1.0f) * (float) (n - 1);
    const int k = (int) p;
    return k < n - 1 ? palette.getReference (k).interpolatedWith (palette.getReference (k + 1), p - (float) k)
                     : palette.getReference (n - 1);
}

float PerlinTexturePad::contrastCurve (float u, float contrast) noexcept
{
    // x maps u onto -1..1, and |x| is raised to the power 1/contrast with its sign kept, so 0, 0.5
    // and 1 map to themselves. With contrast 2 and u = 0.75: x = 0.5, shaped = 0.707, result
    // 0.854, so values are pushed away from the middle. A contrast below 1 pulls them towards it.
    if (contrast == 1.0f)
        return u;
    const float x = 2.0f * u - 1.0f;
    const float shaped = std::pow (std::abs (x), 1.0f / contrast);
    return std::clamp (0.5f + 0.5f * (x < 0.0f ? -shaped : shaped), 0.0f, 1.0f);
}

void PerlinTexturePad::rebuildContrastCurve (float contrast)
{
    // The 1024 samples run from exactly 0 to exactly 1 (i / 1023). Recording the contrast lets
    // generateTexture skip a rebuild unless the contrast moves by 0.001 or more. Since
    // cachedContrast starts at -1, the first contrast at least 0.001 away from -1 builds the
    // table.
    curve.resize ((size_t) curveSize);
    for (int i = 0; i < curveSize; ++i)
    {
        const float u = (float) i / (float) (curveSize - 1);
        curve[(size_t) i] = contrast == 1.0f ? u : contrastCurve (u, contrast);
    }
    cachedContrast = contrast;
}

float PerlinTexturePad::lookUpCurve (float u) const noexcept
{
    // Gives the identity until a curve has been built.
    return curve.empty() ? u : interpolate (curve.data(), curveSize, u);
}

//==============================================================================
void PerlinTexturePad::generateTexture (
    float newScale, int octaves, juce::Point<double> offset, unsigned int seed, float contrast)
{
    // The palette is read before the lock is taken, so the theme lookup does not hold up a paint
    // that is waiting on the lock. The palette is part of the inputs, so a change of theme colours
    // redraws the terrain.
    const auto palette = currentPalette();
    const juce::ScopedLock sl (lock);

    TextureInputs inputs { newScale, octaves, offset, seed, contrast, palette };
    // Every field is compared exactly, floats included. An identical request returns without
    // bumping the scene version or repainting.
    if (drawnFrom == inputs)
        return;

    // The generator is made on the first call and again only when the octave count changes.
    if (octaves != cachedOctaves || generator == nullptr)
    {
        cachedOctaves = octaves;
        generator = makeGenerator (octaves);
    }
    if (generator == nullptr)
        return;

    // Stored for paintScene: the grid and the info box read the offset and scale of the terrain as
    // last drawn.
    offsetX = offset.x;
    offsetY = offset.y;
    scale = newScale;

    if (std::abs (contrast - cachedContrast) >= 0.001f)
        rebuildContrastCurve (contrast);

    // The sample step is scale / 100, so a scale of 100 steps one noise unit per cell, across 128
    // cells per side.
    generator->genUniformGrid2D (noiseValues.data(),
                                 noisefield::gridCoordinate (offsetX),
                                 noisefield::gridCoordinate (offsetY),
                                 textureSize,
                                 textureSize,
                                 newScale * 0.01f,
                                 (int) seed);

    const bool applyCurve = contrast != 1.0f;
    // The image is written while the lock is held, so a paint on the render thread never sees a
    // half-written terrain.
    const juce::Image::BitmapData pixels (terrainImage, juce::Image::BitmapData::writeOnly);
    for (int row = 0; row < textureSize; ++row)
        for (int column = 0; column < textureSize; ++column)
        {
            // Noise row 0 is the image's bottom row.
            const float raw = noiseValues[(size_t) ((textureSize - 1 - row) * textureSize + column)];
            // Maps an equalised value in -1..1 onto 0..1. For example, -0.2 becomes 0.4, and
            // anything outside that range is clamped to an end.
            float u = std::clamp (0.5f * noisefield::equalise (raw, octaves) + 0.5f, 0.0f, 1.0f);
            if (applyCurve)
                u = lookUpCurve (u);
            pixels.setPixelColour (column, row, paletteColourAt (palette, u));
        }

    // Recorded only after the whole image has been written.
    drawnFrom = std::move (inputs);
    sceneChanged();
}

//==============================================================================
void PerlinTexturePad::bringProbeToFront (int index)
{
    // An index outside 0..3 is ignored without a repaint. A valid one is raised above every probe
    // raised before it and also becomes the probe the info box describes.
    if (!isProbeIndex (index))
        return;
    {
        const juce::ScopedLock sl (lock);
        probes[(size_t) index].zOrder = nextZOrder++;
        frontProbe = infoProbe = index;
    }
    sceneChanged();
}

void PerlinTexturePad::setProbePosition (int index, juce::Point<float> position)
{
    if (!isProbeIndex (index))
        return;
    {
        const juce::ScopedLock sl (lock);
        // Positions stay normalised, with both coordinates clamped to 0..1.
        probes[(size_t) index].position = { std::clamp (position.x, 0.0f, 1.0f), std::clamp (position.y, 0.0f, 1.0f) };
    }
    sceneChanged();
}

PerlinTexturePad::Probe PerlinTexturePad::getProbe (int index) const
{
    const juce::ScopedLock sl (lock);
    // An out-of-range index gives a default Probe, at (0, 0) and not dragging.
    return isProbeIndex (index) ? probes[(size_t) index] : Probe {};
}

int PerlinTexturePad::getDraggedProbe() const
{
    const juce::ScopedLock sl (lock);
    return draggedProbe;
}

int PerlinTexturePad::getFrontProbe() const
{
    const juce::ScopedLock sl (lock);
    return frontProbe;
}

int PerlinTexturePad::getInfoProbe() const
{
    const juce::ScopedLock sl (lock);
    return infoProbe;
}

void PerlinTexturePad::setFlipVertically (bool shouldFlip)
{
    {
        const juce::ScopedLock sl (lock);
        flipVertically = shouldFlip;
    }
    sceneChanged();
}

bool PerlinTexturePad::isFlippedVertically() const
{
    const juce::ScopedLock sl (lock);
    return flipVertically;
}

juce::Image PerlinTexturePad::getTerrainImage() const
{
    const juce::ScopedLock sl (lock);
    // A deep copy, so the caller's pixels do not change when generateTexture writes the terrain
    // again.
    return terrainImage.createCopy();
}

//==============================================================================
juce::Point<float> PerlinTexturePad::normalisedPosition (const juce::MouseEvent& event) const
{
    // Holding the size at 1 or more avoids a division by zero while the pad has no size.
    const float w = (float) juce::jmax (1, getWidth());
    const float h = (float) juce::jmax (1, getHeight());
    const float y = event.position.y / h;
    // y is flipped back when the scene is drawn flipped, so probe positions stay in unflipped
    // coordinates. The result is not clamped: a drag past the edge gives values outside 0..1,
    // which mouseDrag clamps.
    return { event.position.x / w, isFlippedVertically() ? 1.0f - y : y };
}

// Called with the lock held. The grab radius is 0.05 in normalised units on each axis, so on a 400
// x 200 pad a probe can be grabbed 20 px away horizontally but only 10 px away vertically.
int PerlinTexturePad::probeUnder (juce::Point<float> normalised) const
{
    std::array<int, numProbes> order { 0, 1, 2, 3 };
    // Highest z-order first; equal orders go in index order.
    std::stable_sort (order.begin(),
                      order.end(),
                      [this] (int a, int b) { return probes[(size_t) a].zOrder > probes[(size_t) b].zOrder; });

    // The topmost probe within reach wins, the same one paintScene draws last. Without a hit the
    // result is -1.
    for (const int index : order)
        if (probes[(size_t) index].position.getDistanceFrom (normalised) < grabRadius)
            return index;
    return -1;
}

void PerlinTexturePad::mouseDown (const juce::MouseEvent& event)
{
    const auto n = normalisedPosition (event);
    int grabbed = -1;
    {
        const juce::ScopedLock sl (lock);
        grabbed = probeUnder (n);
        // A click that misses stores -1, so the drag and release that follow leave every probe
        // alone.
        draggedProbe = grabbed;
    }
    if (grabbed < 0)
        return;

    // Runs with the lock released and before the probe is raised, so a getFrontProbe call inside
    // the callback still returns the previous front probe.
    if (onProbeSelected)
        onProbeSelected (grabbed);
    {
        const juce::ScopedLock sl (lock);
        auto& probe = probes[(size_t) grabbed];
        probe.dragging = true;
        probe.zOrder = nextZOrder++;
        frontProbe = infoProbe = grabbed;
    }
    sceneChanged();
}

void PerlinTexturePad::mouseDrag (const juce::MouseEvent& event)
{
    const auto n = normalisedPosition (event);
    int index = -1;
    juce::Point<float> position;
    {
        const juce::ScopedLock sl (lock);
        index = draggedProbe;
        if (!isProbeIndex (index))
            return;
        position = { std::clamp (n.x, 0.0f, 1.0f), std::clamp (n.y, 0.0f, 1.0f) };
        probes[(size_t) index].position = position;
    }
    // The callback receives the clamped position, the same one stored in the probe, and runs
    // outside the lock.
    if (onProbeMoved)
        onProbeMoved (index, position);
    sceneChanged();
}

void PerlinTexturePad::mouseUp (const juce::MouseEvent&)
{
    {
        const juce::ScopedLock sl (lock);
        // A release without a grabbed probe returns without repainting.
        if (!isProbeIndex (draggedProbe))
            return;
        probes[(size_t) draggedProbe].dragging = false;
        draggedProbe = -1;
    }
    sceneChanged();
}

// The drawn size has changed, so views that draw the pad elsewhere have to draw it again.
void PerlinTexturePad::resized() { sceneChanged(); }

void PerlinTexturePad::sceneChanged()
{
    // The release increment pairs with the acquire load in getSceneVersion, so a reader that sees
    // the new version also sees the writes made before it.
    sceneVersion.fetch_add (1, std::memory_order_release);
    repaint();
}

//==============================================================================
void PerlinTexturePad::paint (juce::Graphics& g) { paintScene (g, (float) getWidth(), (float) getHeight()); }

void PerlinTexturePad::paintScene (juce::Graphics& g, float w, float h)
{
    // The lock is held for the whole draw, so message-thread writers wait for a render-thread
    // paint to finish, and the reverse.
    const juce::ScopedLock sl (lock);

    const juce::Graphics::ScopedSaveState state (g);
    // verticalFlip(h) maps y to h - y for everything drawn below, labels and text included.
    // normalisedPosition undoes the flip for the mouse.
    if (flipVertically)
        g.addTransform (juce::AffineTransform::verticalFlip (h));

    // Cover the pad, cropping the longer side.
    const float s = std::max (w / (float) textureSize, h / (float) textureSize);
    // Example: for w = 300 and h = 200, s = max(2.344, 1.5625) = 2.344 and side = 300. The image
    // is drawn at y = -50, losing 50 px above and below.
    const float side = (float) textureSize * s;
    g.drawImage (terrainImage, { (w - side) / 2.0f, (h - side) / 2.0f, side, side });

    // A scale of 0 or less shows the terrain alone, without the grid, the probes or the info box.
    if (scale <= 0.0f)
        return;

    drawGrid (g, w, h);

    std::array<int, numProbes> order { 0, 1, 2, 3 };
    // Ascending order, so the highest z-order is drawn last and ends up on top.
    std::stable_sort (order.begin(),
                      order.end(),
                      [this] (int a, int b) { return probes[(size_t) a].zOrder < probes[(size_t) b].zOrder; });
    for (const int index : order)
    {
        const auto& p = probes[(size_t) index].position;
        drawProbeWithZOrder (g, index, { p.x * w, p.y * h }, probeSize);
    }

    drawInfoBox (g, w);
}

void PerlinTexturePad::drawGrid (juce::Graphics& g, float w, float h) const
{
    // One line every 4 noise cells, scrolling with the drift; every 4th line stronger.
    auto drawLines = [&g] (double offset, auto&& drawOne)
    {
        // Lines sit on absolute noise cells that are multiples of 4, so they move with the drift.
        // Example with an offset of 5.5: first = ceil(1.375) = 2 and last = floor(133.5 / 4) = 33.
        // Line k = 2 sits at cell 8, f = (8 - 5.5) / 128 = 0.0195 of the width.
        const auto first = (juce::int64) std::ceil (offset / 4.0);
        const auto last = (juce::int64) std::floor ((offset + (double) textureSize) / 4.0);
        for (auto k = first; k <= last; ++k)
        {
            // Every 16th cell is major. For a negative k, k % 4 is 0 only at multiples of 4, so
            // major lines stay correct to the left of cell 0.
            const bool major = k % 4 == 0;
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (major ? 0x66 : 0x33)));
            drawOne ((float) (((double) (4 * k) - offset) / (double) textureSize), major ? 1.5f : 1.0f);
        }
    };

    drawLines (offsetX, [&] (float f, float thickness) { g.drawLine (w * f, 0.0f, w * f, h, thickness); });
    drawLines (offsetY,
               [&] (float f, float thickness)
               {
                   // Measured from the bottom because noise row 0 is the image's bottom row, which
                   // keeps the lines on the terrain they mark.
                   const float y = h - h * f;
                   g.drawLine (0.0f, y, w, y, thickness);
               });
}

void PerlinTexturePad::drawProbeWithZOrder (juce::Graphics& g, int index, juce::Point<float> centre, float size) const
{
    const auto& probe = probes[(size_t) index];
    // The front probe is drawn 15% larger and fully opaque; the others are drawn at alpha 0.8.
    const bool active = index == frontProbe;
    const float d = active ? size * 1.15f : size;
    const float a = active ? 1.0f : 0.8f;

    auto circle = [centre] (float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre (centre); };

    g.setColour (juce::Colours::black.withAlpha (0.8f * a));
    g.fillEllipse (circle (d + 3.0f));
    // A probe being dragged is pure white.
    g.setColour (juce::Colours::white.withAlpha (probe.dragging ? 1.0f : 0.9f * a));
    g.fillEllipse (circle (d));
    g.setColour (juce::Colours::black.withAlpha (a));
    g.drawEllipse (circle (d), active ? 2.0f : 1.5f);

    // The label sits on the side of the probe towards the middle of the pad.
    const float half = d / 2.0f + 6.0f;
    // Example for a probe at x = 0.75: the 25 px label box is placed wholly to the left of it. A
    // probe in the top half, y < 0.5, gets its label below.
    const float x = probe.position.x > 0.5f ? centre.x - 25.0f - half : centre.x + half;
    const float y = probe.position.y < 0.5f ? centre.y + half : centre.y - 14.0f - half;
    const int ix = (int) x, iy = (int) y;

    g.setFont (juce::Font ("Arial", 14.0f, juce::Font::bold));
    g.setColour (juce::Colours::black.withAlpha (0.7f * a));
    // A dark copy one pixel down and right, drawn under the white text, acts as its shadow.
    g.drawText (probeIndicator (index), ix + 1, iy + 1, 25, 14, juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white.withAlpha (a));
    g.drawText (probeIndicator (index), ix, iy, 25, 14, juce::Justification::centredLeft, true);
}

void PerlinTexturePad::drawInfoBox (juce::Graphics& g, float w) const
{
    // The box sits in a corner, where the CRT shader's vignette keeps little more than a third of the
    // brightness: a nearly opaque box and bold strokes keep the text readable there.
    const juce::Rectangle<float> box (w - 128.0f, 8.0f, 120.0f, 30.0f);
    // The box is 120 x 30, 8 px from the top and right edges.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    const auto& position = probes[(size_t) infoProbe].position;
    // 1.28 * scale equals 128 cells times the sample step scale / 100. For a scale of 100,
    // position.x = 0.5 and offsetX = 0, this shows 64.0.
    const double x = offsetX + 1.28 * (double) scale * (double) position.x;
    const double y = offsetY + 1.28 * (double) scale * (double) position.y;

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", 9.0f, juce::Font::bold));
    // 6 px inside the box's left edge, which sits at w - 128.
    const int left = (int) w - 122;
    g.drawText (probeFullName (infoProbe), left, 10, 108, 12, juce::Justification::centredLeft, true);
    g.drawText (juce::String::formatted ("Position: %.1f, %.1f", x, y),
                left,
                22,
                108,
                14,
                juce::Justification::centredLeft,
                true);
}

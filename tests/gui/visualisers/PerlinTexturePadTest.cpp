/*
 * Tests the software terrain pad's colour mapping, its terrain image, its painting, probe grabbing
 * and dragging, vertical flipping and scene-version counting. Pad wraps one 256 by 256 unflipped
 * pad and records every onProbeMoved and onProbeSelected call, so tests read back which probe
 * moved, where, and which was selected. expectedCell rebuilds one cell's colour through the same
 * chain of noise generator, equaliser, contrast curve and palette, so the terrain test compares
 * against that chain rather than stored colours. Most tests build a fresh Pad; the scene-version
 * table runs all its rows, in order, on one.
 */
#include "gui/visualisers/PerlinTexturePad.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "services/PerlinTables.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vistest;

namespace
{
// The pad shows a 128-cell terrain image at twice its size, so pad pixel (x, y) sits over terrain
// cell (x / 2, y / 2), as the painting checks assume.
constexpr int W = 256, H = 256;

// A left-button event with the component as both event and original component, press and event
// time the same, and a click count of one.
juce::MouseEvent eventAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             { x, y },
             juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             { x, y },
             now,
             1,
             false };
}

// A software pad the way the panel uses it: not flipped.
struct Pad
{
    Pad()
    {
        pad.setFlipVertically (false);
        pad.setSize (W, H);
        // Index and position are kept together, so drag tests can check both which probe moved and
        // where it ended up.
        pad.onProbeMoved = [this] (int index, juce::Point<float> p) { moves.push_back ({ index, p }); };
        pad.onProbeSelected = [this] (int index) { selected.push_back (index); };
    }

    void press (float x, float y) { pad.mouseDown (eventAt (pad, x, y)); }
    void drag (float x, float y) { pad.mouseDrag (eventAt (pad, x, y)); }
    // Where the mouse goes up plays no part; the tests only rely on mouseUp ending any drag.
    void release() { pad.mouseUp (eventAt (pad, 0, 0)); }
    // Renders the pad's paint at scale 1 into an image, so pixels can be read without a window.
    juce::Image snapshot() { return pad.createComponentSnapshot (pad.getLocalBounds(), true, 1.0f); }

    PerlinTexturePad pad;
    std::vector<std::pair<int, juce::Point<float>>> moves;
    std::vector<int> selected;
};

// The terrain colour of one noise cell, computed without the pad.
juce::Colour expectedCell (int column, int noiseRow, float scale, int octaves, int seed, float contrast)
{
    // One octave samples plain Perlin noise; more octaves wrap it in fractal Brownian motion with
    // the Perlin generator as source.
    std::shared_ptr<platform::NoiseGenerator> generator = std::make_shared<platform::PerlinNoise>();
    if (octaves > 1)
    {
        auto fractal = std::make_shared<platform::FractalFBmNoise>();
        fractal->setSource (generator);
        fractal->setOctaveCount (octaves);
        generator = fractal;
    }
    float raw = 0.0f;
    // A one-cell grid at (column, noiseRow) with frequency scale * 0.01, e.g. 0.04 for a scale of
    // 4.
    generator->genUniformGrid2D (&raw, column, noiseRow, 1, 1, scale * 0.01f, seed);
    // Moves the equalised height into the span the palette is indexed by: an equalised 0 lands at
    // u = 0.5.
    const float u = 0.5f * noisefield::equalise (raw, octaves) + 0.5f;
    return PerlinTexturePad::paletteColourAt (PerlinTexturePad::currentPalette(),
                                              PerlinTexturePad::contrastCurve (u, contrast));
}
} // namespace

TEST (PerlinTexturePad, PaletteAndContrastMapTheEqualisedHeight)
{
    const auto& palette = PerlinTexturePad::defaultPalette();
    ASSERT_EQ (palette.size(), 9);
    EXPECT_EQ (palette[0].getARGB(), 0xff003d89u);
    EXPECT_EQ (palette[8].getARGB(), 0xffffc8c8u);

    // Nine colours give eight spans of 1/8: u = 0.5 is exactly entry 4, u = 0.0625 is halfway
    // along the first span, and u outside 0 to 1 clamps, so -3 gives entry 0.
    const struct
    {
        float u;
        juce::Colour expected;
    } rows[] = {
        { 0.0f, palette[0] },
        { -3.0f, palette[0] },
        { 1.0f, palette[8] },
        { 0.5f, palette[4] },
        { 0.0625f, palette[0].interpolatedWith (palette[1], 0.5f) },
    };
    for (const auto& row : rows)
        EXPECT_EQ (PerlinTexturePad::paletteColourAt (palette, row.u).getARGB(), row.expected.getARGB()) << row.u;

    // A one-colour palette has no span to blend across, so every u returns that colour.
    const juce::Array<juce::Colour> single { juce::Colours::orange };
    for (float u : { 0.0f, 0.3f, 1.0f })
        EXPECT_EQ (PerlinTexturePad::paletteColourAt (single, u), juce::Colours::orange);

    EXPECT_FLOAT_EQ (PerlinTexturePad::contrastCurve (0.75f, 1.0f), 0.75f);
    // Contrast 2 takes the square root of the distance from the middle: 0.75 is 0.5 out when
    // doubled, sqrt(0.5) is about 0.707, halved and added to 0.5 gives about 0.854; 0.25 mirrors
    // it below.
    EXPECT_NEAR (PerlinTexturePad::contrastCurve (0.75f, 2.0f), 0.5f + 0.5f * std::sqrt (0.5f), 1e-6f);
    EXPECT_NEAR (PerlinTexturePad::contrastCurve (0.25f, 2.0f), 0.5f - 0.5f * std::sqrt (0.5f), 1e-6f);
}

TEST (PerlinTexturePad, TerrainIsTheNoiseFieldWithItsFirstRowAtTheBottom)
{
    PerlinTexturePad pad;
    const struct
    {
        float scale;
        int octaves;
        double offsetX, offsetY;
        int seed;
        float contrast;
    } fields[] = {
        { 1.0f, 1, 0.0, 0.0, 5462, 1.0f },
        { 4.0f, 3, 1000.7, -250.2, 77, 2.0f }, // the offset is truncated towards zero
        { 2.5f, 2, 3.0e7 + 0.5, 12.0, 1, 0.5f }, // far into the drift
    };
    for (const auto& f : fields)
    {
        pad.generateTexture (f.scale, f.octaves, { f.offsetX, f.offsetY }, (unsigned) f.seed, f.contrast);
        const auto image = pad.getTerrainImage();
        // The casts truncate towards zero: 1000.7 gives 1000 and -250.2 gives -250.
        const int x0 = (int) f.offsetX, y0 = (int) f.offsetY;
        for (const auto& [column, row] : { std::pair { 0, 0 }, { 127, 0 }, { 64, 64 }, { 5, 127 }, { 100, 30 } })
        {
            // Image row 0 is the top but noise row y0 + 127, so the bottom image row is noise row
            // y0; e.g. image row 30 reads noise row y0 + 97.
            const auto expected = expectedCell (x0 + column, y0 + 127 - row, f.scale, f.octaves, f.seed, f.contrast);
            // The contrast curve is a 1024-step table: allow its interpolation a little.
            EXPECT_TRUE (near (image.getPixelAt (column, row), expected, 3))
                << f.scale << " " << f.octaves << " at " << column << "," << row << ": "
                << image.getPixelAt (column, row).toString() << " vs " << expected.toString();
        }
    }
}

TEST (PerlinTexturePad, PaintsTerrainGridProbesAndInfoBox)
{
    Pad p;
    p.pad.generateTexture (1.0f, 2, { 0.0, 0.0 }, 5462, 1.0f);
    const auto terrain = p.pad.getTerrainImage();
    auto image = p.snapshot();
    savePicture (image, "terrain-pad-software");

    // Terrain scaled by 2 (smoothly), away from grid lines (every 8 px here) and probes.
    EXPECT_TRUE (near (image.getPixelAt (13, 101), terrain.getPixelAt (6, 50), 6));
    // Probe bodies are white at the quarter points.
    for (const auto& centre : { juce::Point<int> (64, 64), { 192, 64 }, { 64, 192 }, { 192, 192 } })
    {
        // The quarter points of 256 px are where the four probes sit by default; a near-white body
        // is bright and barely saturated.
        const auto c = image.getPixelAt (centre.x, centre.y);
        EXPECT_GT (c.getBrightness(), 0.7f) << centre.toString(); // at least the body's white over black
        EXPECT_LT (c.getSaturation(), 0.35f) << centre.toString();
    }
    // Before any press the last probe is drawn on top and the first one feeds the info box.
    EXPECT_EQ (p.pad.getFrontProbe(), 3);
    EXPECT_EQ (p.pad.getInfoProbe(), 0);
    // The info box darkens the top right corner and carries white text.
    const juce::Rectangle<int> box (W - 126, 10, 116, 26);
    EXPECT_GT (countPixels (image, box, juce::Colours::white, 60), 20);
    // A major grid line (every fourth, x = 32) darkens the terrain beside it.
    const float besideLine =
        (image.getPixelAt (29, 140).getBrightness() + image.getPixelAt (35, 140).getBrightness()) / 2.0f;
    // Grid lines fall every 8 pad pixels; the major line at x = 32 must be below 85% of the mean
    // brightness 3 px either side.
    EXPECT_LT (image.getPixelAt (32, 140).getBrightness(), 0.85f * besideLine);

    // With a scale of 0 or less only the terrain shows.
    p.pad.generateTexture (0.0f, 2, { 0.0, 0.0 }, 5462, 1.0f);
    // With scale 0 the points where probes, info box and a grid line would lie all match the
    // halved terrain coordinates.
    image = p.snapshot();
    const auto flat = p.pad.getTerrainImage();
    for (const auto& at : { juce::Point<int> (64, 64), { 192, 64 }, { W - 60, 20 }, { 8, 140 } })
        EXPECT_TRUE (near (image.getPixelAt (at.x, at.y), flat.getPixelAt (at.x / 2, at.y / 2), 6)) << at.toString();
}

TEST (PerlinTexturePad, PressGrabsTheTopmostProbeWithinItsRadius)
{
    {
        // 0.049 * 256 = 12.544 px grabs while 0.0501 * 256 = 12.8256 px misses, so the grab radius
        // lies between those fractions of the width.
        Pad p; // probe alpha at (64, 64): 0.049 of the pad is 12.544 px
        p.press (64.0f + 0.049f * W, 64.0f);
        EXPECT_EQ (p.pad.getDraggedProbe(), 0);
        EXPECT_EQ (p.selected, std::vector<int> { 0 });
        EXPECT_EQ (p.pad.getFrontProbe(), 0);
        EXPECT_EQ (p.pad.getInfoProbe(), 0);
        // One press selects the probe, raises it, hands it the info box and marks it dragging.
        EXPECT_TRUE (p.pad.getProbe (0).dragging);
        p.release();
        EXPECT_EQ (p.pad.getDraggedProbe(), -1);
        EXPECT_FALSE (p.pad.getProbe (0).dragging);

        p.press (64.0f + 0.0501f * W, 64.0f);
        EXPECT_EQ (p.pad.getDraggedProbe(), -1);
        // A press that hits no probe reports no selection, so the list still holds only the first
        // one.
        EXPECT_EQ (p.selected.size(), 1u);
    }
    {
        // Stack beta on alpha: the higher z-order wins, and bringing alpha forward turns that round.
        Pad p;
        // Beta on alpha's spot is hit first because it sits above alpha in the default order.
        p.pad.setProbePosition (1, { 0.25f, 0.25f });
        p.press (64.0f, 64.0f);
        EXPECT_EQ (p.pad.getDraggedProbe(), 1);
        p.release();
        p.pad.bringProbeToFront (0);
        // A second call on a probe already in front must leave it there.
        p.pad.bringProbeToFront (0);
        p.press (64.0f, 64.0f);
        EXPECT_EQ (p.pad.getDraggedProbe(), 0);
    }
}

TEST (PerlinTexturePad, DragBeyondThePadStopsAtItsEdgeAndReportsEachMove)
{
    const struct
    {
        bool flipped;
        float pressY, dragX, dragY;
        juce::Point<float> expected;
    } cases[] = {
        { false, 192.0f, 300.0f, -40.0f, { 1.0f, 0.0f } },
        { false, 192.0f, -5.0f, 128.0f, { 0.0f, 0.5f } },
        { true, 64.0f, 64.0f, 300.0f, { 0.25f, 0.0f } }, // flipped: y measured upwards
    };
    for (const auto& c : cases)
    {
        Pad p;
        p.pad.setFlipVertically (c.flipped);
        // For the flipped case y = 64 still hits gamma: its 0.75 is measured upwards, and 256 -
        // 0.75 * 256 = 64.
        p.press (64.0f, c.pressY); // probe gamma, at (0.25, 0.75)
        ASSERT_EQ (p.pad.getDraggedProbe(), 2);
        // Positions clamp to 0 to 1: (300, -40) on 256 px gives (1, 0); when flipped, y = 300 is
        // below the bottom and gives 0.
        p.drag (c.dragX, c.dragY);
        ASSERT_EQ (p.moves.size(), 1u);
        EXPECT_EQ (p.moves[0].first, 2);
        EXPECT_EQ (p.moves[0].second, c.expected);
        EXPECT_EQ (p.pad.getProbe (2).position, c.expected);
        p.release();
        // A drag after release moves nothing and reports nothing.
        p.drag (10.0f, 10.0f);
        EXPECT_EQ (p.moves.size(), 1u) << "no drag after release";
    }
}

TEST (PerlinTexturePad, FlippedPadPaintsUpsideDown)
{
    Pad plain, flipped;
    flipped.pad.setFlipVertically (true);
    for (auto* p : { &plain, &flipped })
        p->pad.generateTexture (1.0f, 1, { 0.0, 0.0 }, 9, 1.0f);

    const auto a = plain.snapshot(), b = flipped.snapshot();
    // The flipped pad's pixel at row y must match the plain pad's at row H - 1 - y.
    for (const auto& at : { juce::Point<int> (13, 101), { 141, 60 }, { 229, 243 } })
        EXPECT_TRUE (near (a.getPixelAt (at.x, at.y), b.getPixelAt (at.x, H - 1 - at.y), 3)) << at.toString();
}

// The OpenGL pad draws and uploads the scene again only when its version moved on: every change
// that shows must move it, and asking for the same terrain again must not.
TEST (PerlinTexturePad, SceneVersionMovesOnWithEveryChangeThatShows)
{
    Pad p;
    p.pad.generateTexture (1.0f, 2, { 0.0, 0.0 }, 5462, 1.0f);

    const struct
    {
        const char* change;
        std::function<void (Pad&)> apply;
        bool shows;
    } table[] = {
        { "the same terrain",
          [] (Pad& f) {
              f.pad.generateTexture (1.0f, 2, { 0.0, 0.0 }, 5462, 1.0f);
          },
          false },
        { "drifted terrain",
          [] (Pad& f) {
              // A drift of half a cell counts as a change even though the cell offset truncates to
              // the same whole number.
              f.pad.generateTexture (1.0f, 2, { 0.5, 0.0 }, 5462, 1.0f);
          },
          true },
        { "a placed probe",
          [] (Pad& f) {
              f.pad.setProbePosition (1, { 0.4f, 0.6f });
          },
          true },
        { "a probe to the front", [] (Pad& f) { f.pad.bringProbeToFront (2); }, true },
        { "a grab and a drag",
          [] (Pad& f)
          {
              // Presses beta at the spot the previous row gave it; y uses 0.6 * H directly because
              // the pad is still unflipped at this point.
              f.press (0.4f * W, 0.6f * H);
              f.drag (0.5f * W, 0.5f * H);
          },
          true },
        { "a release", [] (Pad& f) { f.release(); }, true },
        { "a flip", [] (Pad& f) { f.pad.setFlipVertically (true); }, true },
        { "a new size", [] (Pad& f) { f.pad.setSize (300, 200); }, true },
    };

    // Rows run on one pad in order, so the release row ends the grab made by the row before it.
    for (const auto& row : table)
    {
        const auto before = p.pad.getSceneVersion();
        row.apply (p);
        EXPECT_EQ (p.pad.getSceneVersion() != before, row.shows) << row.change;
    }
}

#include "gui/panels/WestCoastFilterGUI.h"

#include "parameters/ParameterConstants.h"

#include <cmath>

namespace WestCoastArtwork
{
namespace
{
constexpr float outerCorner = 8.0f;
constexpr float slantCorner = 5.6f;
} // namespace

Geometry geometryFor (int width, int height, float titleFontHeight)
{
    Geometry geometry;
    const auto inner = juce::jmax (0, height - 20);
    geometry.top = juce::jmin (inner, (int) ((float) inner * 0.03f));
    geometry.title = juce::jmin (inner - geometry.top, (int) titleFontHeight);
    geometry.rest = inner - geometry.top - geometry.title;
    geometry.column = juce::jmax (0, width - 20) / 3;
    return geometry;
}

juce::Rectangle<float> wavefolderFrame (const Geometry& geometry)
{
    const auto quarter = juce::jmin (geometry.rest, (int) ((float) geometry.rest / 4.0f));
    return { 14.0f,
             (float) (geometry.top + geometry.title + quarter + 4),
             (float) juce::jmax (0, geometry.column - 8),
             (float) juce::jmax (0, geometry.rest - quarter + 2) };
}

juce::Path lowPassGateOutline (juce::Rectangle<int> modeBox,
                               int boxesBottom,
                               juce::Rectangle<int> controlCell,
                               juce::Rectangle<float> frame)
{
    const auto cx = (float) (modeBox.getX() + modeBox.getWidth() / 2);
    const auto top = (float) modeBox.getY() - 8.0f;
    const auto bottom = (float) boxesBottom + 8.0f;
    const auto left = (float) modeBox.getX() - 6.0f;
    const auto knobsLeft = (float) controlCell.getX() - 6.0f;
    const auto right = (float) controlCell.getRight() + 6.0f;
    const auto frameTop = frame.getY();
    const auto frameBottom = frame.getBottom();

    juce::Path path;
    path.startNewSubPath (cx, top);
    path.lineTo (left + outerCorner, top);
    path.cubicTo (left + 4.4f, top, left, top + 3.6f, left, top + outerCorner);

    path.lineTo (left, bottom - outerCorner);
    path.cubicTo (left, bottom - 3.6f, left + 3.6f, bottom, left + outerCorner, bottom);

    // Down the lower slant to the bottom of the knob column.
    const auto a = std::atan2 (frameBottom - bottom, knobsLeft - cx);
    const auto cosA = std::cos (a), sinA = std::sin (a);
    path.lineTo (cx - slantCorner, bottom);
    path.cubicTo (cx - 2.52f,
                  bottom,
                  cx + 2.52f * cosA,
                  bottom + 2.52f * sinA,
                  cx + slantCorner * cosA,
                  bottom + slantCorner * sinA);
    path.lineTo (knobsLeft - slantCorner * cosA, frameBottom - slantCorner * sinA);
    path.cubicTo (knobsLeft - 3.08f * cosA,
                  frameBottom - 3.08f * sinA,
                  knobsLeft + 2.52f,
                  frameBottom,
                  knobsLeft + slantCorner,
                  frameBottom);

    path.lineTo (right - outerCorner, frameBottom);
    path.cubicTo (right - 3.6f, frameBottom, right, frameBottom - 3.6f, right, frameBottom - outerCorner);
    path.lineTo (right, frameTop + outerCorner);
    path.cubicTo (right, frameTop + 3.6f, right - 3.6f, frameTop, right - outerCorner, frameTop);

    // Back along the upper slant to the top of the boxes.
    const auto c = std::atan2 (top - frameTop, cx - knobsLeft);
    const auto cosC = std::cos (c), sinC = std::sin (c);
    path.lineTo (knobsLeft + slantCorner, frameTop);
    path.cubicTo (knobsLeft + 2.52f,
                  frameTop,
                  knobsLeft + 2.52f * cosC,
                  frameTop + 2.52f * sinC,
                  knobsLeft + slantCorner * cosC,
                  frameTop + slantCorner * sinC);
    path.lineTo (cx + slantCorner - slantCorner * cosC, top - slantCorner * sinC);
    path.cubicTo (cx + slantCorner - 3.08f * cosC, top - 3.08f * sinC, cx + slantCorner, top, cx, top);
    path.closeSubPath();
    return path;
}

Headers headers (const Geometry& geometry)
{
    // The headers sit half-way down a quarter of the space below the title (the grid itself starts a
    // fifth below it, so the headers overlap the grid's first rows a little on tall panels).
    const auto quarter = juce::jmin (geometry.rest, (int) ((float) geometry.rest * 0.25f));
    const auto centreY = geometry.top + geometry.title + quarter / 2;
    const auto cw = geometry.column;

    Headers result;
    result.wavefolder = juce::Rectangle<int> (10, centreY - 5, cw, 30).toFloat();
    result.lowPassGate = juce::Rectangle<int> (2 * cw + 10, centreY - 5, cw, 30).toFloat();
    result.arrowStart = { (float) (cw + 20), (float) (centreY + 10) };
    result.arrowTip = { (float) (2 * cw), (float) (centreY + 10) };
    return result;
}

void paint (juce::Graphics& g,
            juce::Colour colour,
            juce::Rectangle<float> frame,
            const juce::Path& outline,
            const Headers& headers)
{
    g.setColour (colour);
    g.drawRoundedRectangle (frame, 8.0f, 1.5f);
    g.strokePath (outline, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.drawRoundedRectangle (headers.wavefolder, 4.0f, 1.0f);
    g.drawRoundedRectangle (headers.lowPassGate, 4.0f, 1.0f);

    g.setFont (12.0f);
    g.drawText ("WAVEFOLDER", headers.wavefolder, juce::Justification::centred, true);
    g.drawText ("LOW PASS GATE", headers.lowPassGate, juce::Justification::centred, true);

    const auto tip = headers.arrowTip;
    g.drawLine ({ headers.arrowStart, tip }, 2.0f);
    juce::Path head;
    head.addTriangle (tip, tip.translated (-8.0f, -4.0f), tip.translated (-8.0f, 4.0f));
    g.fillPath (head);
}
} // namespace WestCoastArtwork

juce::String vactrolProfileText (double value)
{
    // std::round takes halves away from zero.
    const auto n = (int) std::round (value);

    if (n >= 0 && n < WESTCOAST_VACTROL_PROFILE_CHOICES.size() - 1)
        return WESTCOAST_VACTROL_PROFILE_CHOICES[n];

    return juce::String (n);
}

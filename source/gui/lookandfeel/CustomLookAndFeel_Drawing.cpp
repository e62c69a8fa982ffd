/*
 * Draws the custom look of popup menus, labels, combo boxes, rotary knobs, tooltips, call-out
 * boxes and module backgrounds, with small helpers in anonymous namespaces for arcs, spokes and
 * reading component properties. Knob sizes come from relative values returned by findFloatValue
 * and are scaled by the smaller side of the slider. drawRotarySlider paints the body, empty track,
 * filled track and tick in that order, so each later stroke sits on top of the earlier ones. The
 * popup-menu overrides set popupMenuItemText for the length of the base call, so getPopupMenuFont,
 * which that call uses, sees the item's text. drawComboBox and positionComboBoxText read the same
 * property flags, so the text label leaves room for the padlock or arrow that is drawn.
 */
#include "gui/lookandfeel/CustomLookAndFeel.h"

#include "services/platform/JapaneseFont.h"

#include <cmath>

namespace
{
// Mitered joins and butt caps make arcs and spokes stop exactly at their angles, with no rounded
// overshoot.
juce::PathStrokeType plainStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

// JUCE's angle convention: clockwise from twelve o'clock.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // The y term is subtracted because screen y grows downward. Angle 0 gives (cx, cy - r), the
    // top of the circle, and angle π/2 gives (cx + r, cy), the right side.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Strokes a circular arc between two angles, measured clockwise from the top. The caller must set
// the colour before calling.
void strokeArc (
    juce::Graphics& g, juce::Point<float> centre, float thickness, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.strokePath (arc, plainStroke (thickness));
}

// Draws a spoke along angle from innerRadius out to outerRadius. It is used for the knob pointer
// and for the ticks on the track.
void drawRadialLine (
    juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius, float angle, float thickness)
{
    g.drawLine ({ pointOnCircle (centre, innerRadius, angle), pointOnCircle (centre, outerRadius, angle) }, thickness);
}

bool isNonModulatable (const juce::Slider& slider)
{
    // A slider opts in by setting the property. If the property is missing it reads as false, so
    // the knob keeps its normal colours.
    return static_cast<bool> (slider.getProperties().getWithDefault ("isNonModulatable", false));
}

// Per-box settings that are read from the combo box's properties.
struct ComboFlags
{
    bool locked = false;
    bool hideArrow = false;
    int lockWidth = 0;
    int lockHeight = 0;
};

// Any missing property falls back to false or 0. A plain combo box is therefore unlocked, shows
// its arrow and has no padlock size.
ComboFlags comboFlags (const juce::ComboBox& box)
{
    const auto& properties = box.getProperties();
    return { static_cast<bool> (properties.getWithDefault ("LOCKED", false)),
             static_cast<bool> (properties.getWithDefault ("HIDE_ARROW", false)),
             static_cast<int> (properties.getWithDefault ("LOCK_WIDTH", 0)),
             static_cast<int> (properties.getWithDefault ("LOCK_HEIGHT", 0)) };
}

// Stroke thickness of the value track, and the radius of the stroke's centre line.
struct KnobRing
{
    float thickness;
    float radius;
};

KnobRing knobRing (const CustomLookAndFeel& lookAndFeel, float size)
{
    const auto D = lookAndFeel.findFloatValue (CustomLookAndFeel::knobRelativeDiameterId);
    const auto S = lookAndFeel.findFloatValue (CustomLookAndFeel::KnobRelativeSpacingId);
    const auto T = lookAndFeel.findFloatValue (CustomLookAndFeel::KnobRelativeTrackThicknessId);
    // Example with size 100, D 0.6, T 0.1 and S 0.05: thickness = 50·0.1 = 5 and radius = 50·0.7 =
    // 35. The knob's edge is at 30 and the track's inner edge at 35 − 2.5 = 32.5. The gap between
    // them is always size/2·S.
    return { size / 2.0f * T, size / 2.0f * (D + T / 2.0f + S) };
}
} // namespace

// ---- Overrides --------------------------------------------------------------------------------------------------

void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // One flat colour over the whole menu, with no rounded corners or border.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                           const juce::Rectangle<int>& area,
                                           bool isSeparator,
                                           bool isActive,
                                           bool isHighlighted,
                                           bool isTicked,
                                           bool hasSubMenu,
                                           const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon,
                                           const juce::Colour* textColour)
{
    // The setter puts the old text back when this function returns, so the value is only live
    // while the base class draws this item.
    const juce::ScopedValueSetter<juce::String> item (popupMenuItemText, text);
    LookAndFeel_V4::drawPopupMenuItem (
        g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour);
}

void CustomLookAndFeel::getIdealPopupMenuItemSize (
    const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The item is measured with the same glyph choice it will be drawn with, so the width it is
    // given fits the drawn text.
    const juce::ScopedValueSetter<juce::String> item (popupMenuItemText, text);
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    // Outside the two scoped calls above, this passes whatever popupMenuItemText already held.
    return platform::withJapaneseGlyphs (LookAndFeel_V4::getPopupMenuFont(), popupMenuItemText);
}

namespace
{
// How far a caption's font may shrink to fit its box before JUCE's squashing and ellipsis take over.
constexpr float smallestFittingScale = 0.85f;

// Splits on line breaks. Callers treat fewer than one line as one line.
juce::StringArray explicitLines (const juce::String& text) { return juce::StringArray::fromLines (text); }

// A closed combo box shows its choice through a label of its own, which ends a long choice in an
// ellipsis: it keeps its font and border.
bool isComboBoxText (const juce::Label& label)
{
    // Labels placed inside a combo box skip the fitting below.
    return dynamic_cast<const juce::ComboBox*> (label.getParentComponent()) != nullptr;
}

// Returns 0 when there are no lines.
float widestLine (const juce::Font& font, const juce::StringArray& lines)
{
    auto widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line));
    return widest;
}
} // namespace

juce::Font CustomLookAndFeel::getLabelFont (juce::Label& label)
{
    // The fonts of some systems (a Japanese one above all) are taller or wider than the boxes were drawn
    // for: a caption's font never grows taller than its box, and shrinks a little where its lines are
    // a little too wide for a box that has room for no further line.
    auto font = platform::withJapaneseGlyphs (LookAndFeel_V4::getLabelFont (label), label.getText());
    // The combo box's own label gets only the glyph adjustment, so a long choice still ends in an
    // ellipsis at full size.
    if (isComboBoxText (label))
        return font;

    const auto lines = explicitLines (label.getText());
    // At least one line, so an empty caption still caps the height at the box's full height.
    const auto lineCount = (float) juce::jmax (1, lines.size());
    const auto boxWidth = (float) label.getWidth();
    const auto boxHeight = (float) label.getHeight();
    // A label that has not been laid out yet has no size to fit against, and returning here also
    // avoids dividing by zero.
    if (boxHeight <= 0.0f || boxWidth <= 0.0f)
        return font;

    // Example: a 16 px font with 2 lines in a 28 px box needs 32 px, so each line is cut to 14 px.
    if (font.getHeight() * lineCount > boxHeight)
        font = font.withHeight (boxHeight / lineCount);

    const auto widest = widestLine (font, lines);
    // True when the box has no room for another line, so the text cannot wrap and must fit across.
    const auto onlyTheseLinesFit = font.getHeight() * (lineCount + 1.0f) > boxHeight;
    // Shrinks only for a small overflow. With widest at 110 and the box at 100, 110·0.85 = 93.5
    // fits, so a 14 px font becomes 14·100/110·0.99 ≈ 12.6. With widest at 130, 130·0.85 = 110.5
    // does not fit, so the font is kept and JUCE squashes the text or adds an ellipsis.
    if (onlyTheseLinesFit && widest > boxWidth && widest * smallestFittingScale <= boxWidth)
        font = font.withHeight (font.getHeight() * boxWidth / widest * 0.99f);
    return font;
}

juce::BorderSize<int> CustomLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    // The label's border gives way to its text: a caption box exactly as high as its font, or a title
    // barely wider than its text, would otherwise lose the descenders or the ends of the text.
    const auto border = label.getBorderSize();
    if (isComboBoxText (label))
        return border;

    // Uses the fitted font, so the spare space matches the text as it will be drawn.
    const auto font = getLabelFont (label);
    const auto lines = explicitLines (label.getText());
    const auto textHeight = font.getHeight() * (float) juce::jmax (1, lines.size());
    // Fractional text sizes are rounded up to whole pixels. Text that overflows leaves zero spare
    // space instead of a negative amount.
    const auto spareHeight = juce::jmax (0, label.getHeight() - (int) std::ceil (textHeight));
    const auto spareWidth = juce::jmax (0, label.getWidth() - (int) std::ceil (widestLine (font, lines)));

    // Example: with a border of 5 and 7 px to spare, top = min(5, 3) = 3 and bottom = min(5, 4) =
    // 4. The top and left edges get the rounded-down half, and the bottom and right edges get the
    // rest.
    const auto top = juce::jmin (border.getTop(), spareHeight / 2);
    const auto left = juce::jmin (border.getLeft(), spareWidth / 2);
    return {
        top, left, juce::jmin (border.getBottom(), spareHeight - top), juce::jmin (border.getRight(), spareWidth - left)
    };
}

void CustomLookAndFeel::drawComboBox (
    juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Choice boxes inside property panels get square corners. Every other combo box gets 3 px
    // corners.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the 1 px outline on pixel centres. jmax keeps the size from going
    // negative for boxes narrower than a pixel.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), cornerSize, 1.0f);

    const auto flags = comboFlags (box);

    if (flags.locked)
    {
        // A locked box without a padlock size has nothing sensible to draw.
        if (flags.lockWidth <= 0 || flags.lockHeight <= 0)
            return;

        // The cached lockImage is rebuilt with currentLockStyle only when it is empty or its size
        // differs from the requested one.
        if (lockImage.isNull() || lockImage.getWidth() != flags.lockWidth || lockImage.getHeight() != flags.lockHeight)
            GenerateLockIcon (flags.lockWidth, flags.lockHeight, currentLockStyle, lockImage);

        g.setOpacity (1.0f);
        // Placed 10 px in from the right edge and centred vertically.
        g.drawImageAt (lockImage, width - flags.lockWidth - 10, (height - flags.lockHeight) / 2);
        // A locked box never draws the arrow.
        return;
    }

    if (flags.hideArrow)
        return;

    // Integer division comes first, so a height of 25 gives a centre of 12.
    const auto cy = static_cast<float> (height / 2);
    juce::Path arrow;
    // The chevron runs from w − 27 to w − 13 and dips 5 px at w − 20. It sits inside the 36 px
    // that positionComboBoxText keeps clear.
    arrow.startNewSubPath (w - 27.0f, cy - 2.0f);
    arrow.lineTo (w - 20.0f, cy + 3.0f);
    arrow.lineTo (w - 13.0f, cy - 2.0f);
    // A disabled box gets a much fainter arrow than an enabled one.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId)
                     .withAlpha (box.isEnabled() ? juce::uint8 (0xE6) : juce::uint8 (0x33)));
    g.strokePath (arrow, plainStroke (2.0f));
}

juce::Label* CustomLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label (juce::String(), juce::String());
    label->setJustificationType (juce::Justification::centredLeft);
    // A horizontal scale of 1.0 stops the label from squashing the text, so a long choice is cut
    // with an ellipsis instead.
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto flags = comboFlags (box);
    // By default 36 px on the right is kept clear for the arrow. Locked boxes instead keep the
    // padlock width plus 16 px clear: the 10 px right margin plus the 6 px left inset. Boxes with
    // the arrow hidden keep only 6 px on each side. Example: width 120 with a 12 px lock gives 92.
    int textWidth = box.getWidth() - 36;
    if (flags.locked)
        textWidth = box.getWidth() - flags.lockWidth - 16;
    else if (flags.hideArrow)
        textWidth = box.getWidth() - 12;

    // The text starts 6 px from the left and stays 1 px inside the outline at the top and bottom.
    label.setBounds (6, 1, textWidth, box.getHeight() - 2);
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                          int,
                                          int,
                                          int width,
                                          int height,
                                          float sliderPos,
                                          float rotaryStartAngle,
                                          float rotaryEndAngle,
                                          juce::Slider& slider)
{
    // The x and y arguments are ignored, so the knob is drawn relative to the component's origin.
    const juce::Point<float> centre (static_cast<float> (width) * 0.5f, static_cast<float> (height) * 0.5f);
    // The smaller side is used, so the knob and its ring fit in non-square bounds.
    const auto size = static_cast<float> (juce::jmin (width, height));
    // sliderPos is a proportion from 0 to 1. Example: with a start of −2.4, an end of 2.4 and
    // sliderPos 0.5, the angle is 0, straight up.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto ring = knobRing (*this, size);

    drawRotarySliderKnob (g,
                          centre,
                          size,
                          findFloatValue (knobRelativeDiameterId),
                          rotaryStartAngle,
                          rotaryEndAngle,
                          sliderPos,
                          isNonModulatable (slider));
    // The empty track runs from the current angle to the end, and the filled track from the start
    // to the angle, so together they cover the range once.
    drawRotarySliderKnobEmptyTrack (g, centre, ring.thickness, ring.radius, angle, rotaryEndAngle);

    g.setColour (findColour (juce::Slider::trackColourId));
    strokeArc (g, centre, ring.thickness, ring.radius, rotaryStartAngle, angle);

    // The tick is drawn last so it sits above both tracks.
    drawRotarySliderKnobTick (g, centre, ring.thickness, ring.radius, angle);
}

int CustomLookAndFeel::getSliderPopupPlacement (juce::Slider& slider)
{
    // A slider can set a BubblePos property to choose where its value popup goes. Without the
    // property, 15 is returned.
    return static_cast<int> (slider.getProperties().getWithDefault ("BubblePos", 15));
}

juce::Rectangle<int> CustomLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                          juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centredLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    // Measured in the bold 13-px font the tooltip is drawn in, so no line ends up wider or more lines
    // taller than the bubble.
    text.append (tipText, juce::Font (13.0f, juce::Font::bold), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    // Lines wrap at a width of 400 and are balanced so that no final line is left short.
    layout.createLayoutWithBalancedLineLengths (text, 400.0f);

    // Adds 12 px of padding on each side horizontally and 6 px above and below.
    const auto w = static_cast<int> (layout.getWidth() + 24.0f);
    const auto h = static_cast<int> (layout.getHeight() + 12.0f);

    // The tip sits 15 px to the right of the pointer. If that would cross the parent's right edge,
    // it moves to the left of the pointer with a 5 px gap.
    auto x = screenPos.x + 15;
    if (x + w > parentArea.getRight())
        x = screenPos.x - w - 5;

    // Centred vertically on the pointer, then pushed back inside the parent's top or bottom edge.
    auto y = screenPos.y - h / 2;
    if (y < parentArea.getY())
        y = parentArea.getY();
    else if (y + h > parentArea.getBottom())
        y = parentArea.getBottom() - h;

    return { x, y, w, h };
}

void CustomLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box,
                                                  juce::Graphics& g,
                                                  const juce::Path& path,
                                                  juce::Image& cachedImage)
{
    // The outline JUCE builds points an arrow at the target; this look keeps a plain rounded box
    // below the arrow's room and uses only the outline's bounds.
    const auto bounds = path.getBounds();
    const auto cornerSize = getCallOutBoxCornerSize (box);
    juce::Path shape;
    // The rectangle starts 16 px below the top of the outline's bounds and ends at their bottom,
    // which leaves that strip for the arrow.
    shape.addRoundedRectangle (bounds.getX(),
                               bounds.getBottom() - (bounds.getHeight() - 16.0f),
                               bounds.getWidth(),
                               bounds.getHeight() - 16.0f,
                               cornerSize);

    // The shadow is rendered only when cachedImage is empty. Later paints reuse the stored image.
    if (cachedImage.isNull())
    {
        cachedImage =
            juce::Image (juce::Image::ARGB, juce::jmax (1, box.getWidth()), juce::jmax (1, box.getHeight()), true);
        juce::Graphics shadowGraphics (cachedImage);
        // The shadow has an 8 px radius and is offset 2 px downward.
        juce::DropShadow (juce::Colours::black.withAlpha (juce::uint8 (0xB2)), 8, { 0, 2 })
            .drawForPath (shadowGraphics, shape);
    }

    // An opaque colour makes drawImageAt draw the shadow image at full opacity.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    // The fill is slightly translucent.
    g.setColour (findColour (juce::ComboBox::backgroundColourId).withAlpha (juce::uint8 (0xCC)));
    g.fillPath (shape);

    g.setColour (findColour (popUpOutline));
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

// ---- Knob parts -------------------------------------------------------------------------------------------------

void CustomLookAndFeel::drawRotarySliderKnob (juce::Graphics& g,
                                              const juce::Point<float>& centre,
                                              float size,
                                              float diameter,
                                              float startAngle,
                                              float endAngle,
                                              float sliderPos,
                                              bool nonModulatable)
{
    // Example: with size 100, a diameter of 0.6 and a relative border of 0.05, knobD is 60, border
    // is 5 and innerD is 55.
    const auto knobD = diameter * size;
    const auto knobR = knobD / 2.0f;
    const auto border = findFloatValue (knobRelativeBorderSizeId) * size;
    const auto innerD = knobD - border;

    juce::Colour bodyColour = findColour (juce::Slider::rotarySliderFillColourId);
    juce::Colour borderColour = findColour (juce::Slider::rotarySliderOutlineColourId);
    juce::Colour pointerColour = findColour (juce::Slider::thumbColourId);

    if (nonModulatable)
    {
        // Without its own custom colours, a non-modulatable knob swaps the normal fill and outline
        // colours, which inverts the knob.
        bodyColour = nonModulatableColourFlags.test (fillColourSet)
                         ? findColour (nonModulatableRotarySliderFillColourId)
                         : findColour (juce::Slider::rotarySliderOutlineColourId);
        borderColour = nonModulatableColourFlags.test (outlineColourSet)
                           ? findColour (nonModulatableRotarySliderOutlineColourId)
                           : findColour (juce::Slider::rotarySliderFillColourId);
        // The pointer of a non-modulatable knob always uses its own colour.
        pointerColour = findColour (nonModulatableThumbColourId);
    }

    g.setColour (bodyColour);
    g.fillEllipse (centre.x - innerD / 2.0f, centre.y - innerD / 2.0f, innerD, innerD);

    // drawEllipse centres the stroke on the ellipse, so it is inset by the rounded-down half
    // border. In the example, halfBorder is 2 and side is 56, so the 5 px stroke sits on radius 28
    // and reaches out to 30.5.
    const auto halfBorder = std::floor (border / 2.0f);
    const auto side = juce::jmax (knobD - 2.0f * halfBorder, 0.0f);
    g.setColour (borderColour);
    g.drawEllipse (centre.x - knobR + halfBorder, centre.y - knobR + halfBorder, side, side, border);

    const auto angle = startAngle + sliderPos * (endAngle - startAngle);
    g.setColour (pointerColour);
    // The pointer runs from 15% of the inner diameter out to knobThumbLength times the radius. Its
    // width is knobThumbWidth times the diameter.
    drawRadialLine (g,
                    centre,
                    0.15f * innerD,
                    findFloatValue (knobThumbLengthId) * knobR,
                    angle,
                    findFloatValue (knobThumbWidthId) * knobD);
}

void CustomLookAndFeel::drawRotarySliderKnobEmptyTrack (
    juce::Graphics& g, const juce::Point<float>& centre, float thickness, float radius, float fromAngle, float toAngle)
{
    // Drawn in the slider's background colour. drawRotarySlider draws it before the filled track.
    g.setColour (findColour (juce::Slider::backgroundColourId));
    strokeArc (g, centre, thickness, radius, fromAngle, toAngle);
}

void CustomLookAndFeel::drawRotarySliderKnobTick (
    juce::Graphics& g, const juce::Point<float>& centre, float thickness, float radius, float angle)
{
    g.setColour (findColour (SliderTickId));
    // The tick spans the full thickness of the track at angle. Its width is
    // 10·knobTickSize·thickness.
    drawRadialLine (g,
                    centre,
                    radius - thickness / 2.0f,
                    radius + thickness / 2.0f,
                    angle,
                    10.0f * findFloatValue (knobTickSizeId) * thickness);
}

void CustomLookAndFeel::drawRotarySliderKnobFilledTrack (juce::Graphics& g,
                                                         const juce::Point<float>& centre,
                                                         float thickness,
                                                         float radius,
                                                         float fromAngle,
                                                         float toAngle,
                                                         juce::Colour colour)
{
    // The caller chooses the colour. drawRotarySlider's own filled track uses trackColourId
    // instead.
    g.setColour (colour);
    strokeArc (g, centre, thickness, radius, fromAngle, toAngle);
}

void CustomLookAndFeel::drawRotarySliderKnobGhostTick (juce::Graphics& g,
                                                       const juce::Point<float>& centre,
                                                       float thickness,
                                                       float radius,
                                                       float angle,
                                                       juce::Colour colour)
{
    // Same geometry as drawRotarySliderKnobTick, but with reduced alpha so it shows fainter.
    g.setColour (colour.withAlpha (juce::uint8 (0x66)));
    drawRadialLine (g,
                    centre,
                    radius - thickness / 2.0f,
                    radius + thickness / 2.0f,
                    angle,
                    10.0f * findFloatValue (knobTickSizeId) * thickness);
}

void CustomLookAndFeel::drawRotarySliderWithoutFilledTracks (juce::Graphics& g,
                                                             juce::Point<float> centre,
                                                             float size,
                                                             float sliderPos,
                                                             float startAngle,
                                                             float endAngle,
                                                             const juce::Slider& slider)
{
    // Draws the knob body and the whole track as empty. The filled track and the tick are left to
    // other calls.
    const auto ring = knobRing (*this, size);
    drawRotarySliderKnob (g,
                          centre,
                          size,
                          findFloatValue (knobRelativeDiameterId),
                          startAngle,
                          endAngle,
                          sliderPos,
                          isNonModulatable (slider));
    drawRotarySliderKnobEmptyTrack (g, centre, ring.thickness, ring.radius, startAngle, endAngle);
}

// ---- Icons and backgrounds --------------------------------------------------------------------------------------

void CustomLookAndFeel::DrawFilterIcon (
    juce::Graphics& g, float x, float y, float width, float height, juce::Colour colour)
{
    // The inset is based on the width and is used both across and down. The funnel's rim spans 10%
    // to 90% of the width, narrows to a stem from 40% to 60% at 45% of the height, and ends one
    // inset above the bottom.
    const auto inset = 0.1f * width;
    juce::Path funnel;
    funnel.startNewSubPath (x + inset, y + inset);
    funnel.lineTo (x + 0.9f * width, y + inset);
    funnel.lineTo (x + 0.6f * width, y + 0.45f * height);
    funnel.lineTo (x + 0.6f * width, y + height - inset);
    funnel.lineTo (x + 0.4f * width, y + height - inset);
    funnel.lineTo (x + 0.4f * width, y + 0.45f * height);
    // Closing the path joins the stem's left side back to the rim's left corner.
    funnel.closeSubPath();

    g.setColour (colour);
    g.fillPath (funnel);
}

void BackgroundPaint (juce::Graphics& g, juce::Component& component)
{
    const auto w = static_cast<float> (component.getWidth());
    const auto h = static_cast<float> (component.getHeight());
    auto& lookAndFeel = component.getLookAndFeel();
    const auto* custom = dynamic_cast<const CustomLookAndFeel*> (&lookAndFeel);

    // The gradient is used only with a CustomLookAndFeel that has it both enabled and set. Any
    // other case fills with the window background colour.
    if (custom != nullptr && custom->moduleGradientEnabled && custom->moduleGradient != nullptr)
    {
        auto gradient = *custom->moduleGradient;
        // The stored gradient points are fractions of the component's size. Example: (0,0) to
        // (0,1) on a 200 × 300 component becomes a vertical gradient from (0,0) to (0,300). A copy
        // is scaled so the stored gradient stays relative.
        gradient.point1 = { gradient.point1.x * w, gradient.point1.y * h };
        gradient.point2 = { gradient.point2.x * w, gradient.point2.y * h };
        g.setGradientFill (gradient);
    }
    else
    {
        g.setColour (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    }
    g.fillRect (0.0f, 0.0f, w, h);

    // Vertical border lines are drawn on the left and right edges. Look-and-feels other than
    // CustomLookAndFeel get black.
    g.setColour (custom != nullptr ? custom->findColour (CustomLookAndFeel::moduleBorderColor) : juce::Colours::black);
    g.drawLine (0.0f, 0.0f, 0.0f, h, 1.0f);
    g.drawLine (w, 0.0f, w, h, 1.0f);
}

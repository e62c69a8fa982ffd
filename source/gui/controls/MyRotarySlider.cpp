/*
 * Implements the panels' rotary knob: MyRotarySlider holds a caption and a CustomGlowSlider, which
 * draws the knob body and puts the value and modulation tracks in a see-through child overlay with
 * a lock icon above it. Values map to knob travel through optional detent points, which each
 * reserve a share of the travel. A press on the body drags the value, and a press on the ring
 * outside it drags the selected modulation source's amount; both are grouped into undo steps
 * through the shared data's undo manager. A floating bubble on the desktop shows the value text
 * above or below the knob, refreshed by a timer that runs only while the bubble shows or the
 * parameter is modulated. SetUpAttachment must give the slider its parameter ID, and setSharedData
 * its shared data, before any modulation ring, ghost tick or menu entry can appear.
 */
#include "gui/controls/MyRotarySlider.h"

#include "feed/SharedDataObject.h"
#include "gui/controls/ControlRandom.h"
#include "gui/controls/CustomPopupMenu.h"
#include "gui/editor/EditorContext.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "parameters/LockableParameters.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// "+0.250", "0.000", "-0.250".
juce::String amountText (float amount) { return (amount > 0.0f ? "+" : "") + juce::String (amount, 3); }

// Adds an open arc as a new sub-path, with angles in radians clockwise from twelve o'clock, and
// strokes it with butt caps so the ends stop square at the given angles.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

// ---- Value bubble ------------------------------------------------------------------------------------------------

CustomSliderPopup::CustomSliderPopup()
{
    // The bubble floats above other windows and lets every click through to what lies beneath it;
    // its drop shadow is drawn as a component effect.
    setAlwaysOnTop (true);
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x59), 5, { 0, 2 }));
    setComponentEffect (&shadow);
}

void CustomSliderPopup::paint (juce::Graphics& g)
{
    // The outer 6 px on each side are left for the shadow: a 60 px wide bubble gives a 48 px body,
    // and the arrow tip sits at x = 6 + 24 = 30, the centre.
    const auto w = juce::jmax ((float) getWidth() - 12.0f, 0.0f);
    const auto h = juce::jmax ((float) getHeight() - 12.0f, 0.0f);
    const auto bodyHeight = juce::jmax (bubbleHeight, 0.0f);
    // Placement 1 (above the knob) puts the body at the top with the arrow pointing down; any
    // other placement puts the arrow at the top and the body below it.
    const auto bodyTop = bubblePlacement == 1 ? 6.0f : arrowHeight;
    const auto tip = bubblePlacement == 1 ? juce::Point<float> (6.0f + w / 2.0f, h + 5.0f)
                                          : juce::Point<float> (6.0f + w / 2.0f, 1.0f);

    juce::Path bubble;
    // Body area, the area the arrow may reach, the tip point, a corner size of 5 and an arrow base
    // 10 px wide.
    bubble.addBubble ({ 6.0f, bodyTop, w, bodyHeight }, { 6.0f, 6.0f, w, h }, tip, 5.0f, 10.0f);

    auto& laf = getLookAndFeel();
    g.setColour (laf.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (bubble);
    g.setColour (laf.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (bubble, juce::PathStrokeType (1.0f));

    g.setColour (laf.findColour (juce::Label::textColourId));
    g.setFont (font);
    // The text is inset 4 px inside the body on every side, hence x = 6 + 4.
    g.drawText (bubbleText,
                juce::Rectangle<float> (
                    10.0f, bodyTop + 4.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (bodyHeight - 8.0f, 0.0f)),
                juce::Justification::centred,
                false);
}

// ---- Overlay -----------------------------------------------------------------------------------------------------

using GlowSlider = MyRotarySlider::CustomGlowSlider;

void GlowSlider::MyRotarySliderFilledTracks::resized()
{
    // The overlay's bounds are the knob square, so both sides are normally equal; the centre uses
    // integer halves.
    diameter = (float) juce::jmin (getWidth(), getHeight());
    centre = { (float) (getWidth() / 2), (float) (getHeight() / 2) };
}

void GlowSlider::MyRotarySliderFilledTracks::paint (juce::Graphics& g)
{
    // Draws nothing unless the custom look-and-feel is in use and the overlay sits inside a
    // CustomGlowSlider, since it reads the knob's hover, source and modulation state.
    auto* laf = dynamic_cast<CustomLookAndFeel*> (&getLookAndFeel());
    auto* knob = findParentComponentOfClass<CustomGlowSlider>();

    if (laf == nullptr || knob == nullptr)
        return;

    const auto hovered = knob->ringHovered;
    const auto nonModulatable = static_cast<bool> (knob->getProperties().getWithDefault ("isNonModulatable", false));
    auto* system = knob->getModulationSystem();

    const auto ghostPosition = knob->ghostTickPosition();
    // Records the tick position that was drawn, so the knob's timer can skip the repaint when the
    // modulated value has not moved.
    paintedGhostPosition = ghostPosition;

    const auto relativeDiameter = laf->findFloatValue (CustomLookAndFeel::knobRelativeDiameterId);
    const auto spacing = laf->findFloatValue (CustomLookAndFeel::KnobRelativeSpacingId);
    const auto thickness = laf->findFloatValue (CustomLookAndFeel::KnobRelativeTrackThicknessId);
    // Track radius and stroke width come from relative look-and-feel sizes: a 60 px diameter with
    // a relative diameter of 0.7, spacing of 0.05 and thickness of 0.1 gives 30 × 0.8 = 24 px
    // radius and 3 px width.
    const auto radius = diameter / 2.0f * (relativeDiameter + spacing + thickness / 2.0f);
    const auto width = diameter / 2.0f * thickness;
    // Maps a 0..1 position linearly onto the rotary range: with start −2.4 and end 2.4 radians,
    // position 0.25 gives −1.2.
    const auto angle = [this] (float p) { return startAngle + (endAngle - startAngle) * p; };
    const auto tickColour = laf->findColour (CustomLookAndFeel::SliderTickId);

    const auto drawTicks = [&]
    {
        // The ghost tick is drawn first, so the value tick lies on top when the two meet.
        if (ghostPosition)
            laf->drawRotarySliderKnobGhostTick (g, centre, width, radius, angle (*ghostPosition), tickColour);
        laf->drawRotarySliderKnobTick (g, centre, width, radius, angle (valuePosition));
    };

    // Ring mode is set by the knob while a modulation source is selected: it shows that source's
    // range around the value instead of the filled value track.
    if (showModulationRing)
    {
        if (!nonModulatable)
        {
            // A glow in the source colour, 2 px wider than the track, sits under the whole arc;
            // non-modulatable parameters get none.
            g.setColour (overlayRingColour.withAlpha ((juce::uint8) 0xbf));
            strokeArc (g, centre, radius, startAngle, endAngle, width + 2.0f);
        }

        auto base = laf->findColour (juce::Slider::backgroundColourId);
        g.setColour (hovered ? base.brighter (0.2f) : base);
        strokeArc (g, centre, radius, startAngle, endAngle, width);

        const auto selected = knob->getSelectedSource();
        // A muted selected source draws its range in grey.
        auto rangeColour =
            system != nullptr && system->isSourceMuted (selected) ? juce::Colours::grey : overlayRingColour;
        if (hovered)
            rangeColour = rangeColour.brighter (0.2f);
        g.setColour (rangeColour.withAlpha ((juce::uint8) 0xcc));

        const auto aLow = angle (rangeStartPosition);
        const auto aHigh = angle (rangeEndPosition);
        const auto aDefault = angle (defaultPosition);
        // When the default lies inside the range, the range is drawn as two arcs that meet at the
        // default, skipping either half that has no length; otherwise one arc spans low to high.
        if (aLow <= aDefault && aDefault <= aHigh)
        {
            if (aLow < aDefault)
                strokeArc (g, centre, radius, aLow, aDefault, width);
            if (aHigh > aDefault)
                strokeArc (g, centre, radius, aDefault, aHigh, width);
        }
        else
        {
            strokeArc (g, centre, radius, aLow, aHigh, width);
        }

        drawTicks();
        // In ring mode the value track is not drawn; only the ticks go over the range.
        return;
    }

    const auto selected = knob->getSelectedSource();
    // With the ring off but a source selected, a halo in that source's colour surrounds the track,
    // grey when the source is unknown or there is no modulation system.
    if (!nonModulatable && selected.isNotEmpty())
    {
        auto halo = juce::Colours::grey;
        if (system != nullptr)
            if (const auto info = system->getSourceInfos().find (selected); info != system->getSourceInfos().end())
                halo = info->second.colour;
        g.setColour (halo.withAlpha ((juce::uint8) 0xbf));
        strokeArc (g, centre, radius, startAngle, endAngle, width + 2.0f);
    }

    // The look-and-feel is shared by the module's knobs: brighten for this paint only.
    static constexpr std::array<int, 3> hoverColourIds { juce::Slider::backgroundColourId,
                                                         juce::Slider::trackColourId,
                                                         CustomLookAndFeel::negativeSliderFillerTrackId };
    // Holds the shared colours so they can be put back at the end of this paint; without that
    // every knob using the look-and-feel would stay brightened.
    std::array<juce::Colour, 3> saved;
    if (hovered)
        for (size_t i = 0; i < hoverColourIds.size(); ++i)
        {
            saved[i] = laf->findColour (hoverColourIds[i]);
            laf->setColour (hoverColourIds[i], saved[i].brighter (0.2f));
        }

    const auto aDefault = angle (defaultPosition);
    const auto aValue = angle (valuePosition);
    // Values above the default fill from the default up in the track colour; values below fill
    // from the value up to the default in the negative filler colour, so each arc always runs from
    // the lower angle to the higher.
    if (aDefault < aValue)
        CustomLookAndFeel::drawRotarySliderKnobFilledTrack (
            g, centre, width, radius, aDefault, aValue, laf->findColour (juce::Slider::trackColourId));
    else
        CustomLookAndFeel::drawRotarySliderKnobFilledTrack (
            g,
            centre,
            width,
            radius,
            aValue,
            aDefault,
            laf->findColour (CustomLookAndFeel::negativeSliderFillerTrackId));

    drawTicks();

    // Puts back the colours saved before drawing, in the same order.
    if (hovered)
        for (size_t i = 0; i < hoverColourIds.size(); ++i)
            laf->setColour (hoverColourIds[i], saved[i]);
}

// ---- Slider: construction and helpers ----------------------------------------------------------------------------

GlowSlider::CustomGlowSlider (MyRotarySlider& ownerKnob)
    : owner (&ownerKnob)
{
    // A vertical drag turns the knob; JUCE's own text box and value popup are off because the knob
    // shows its own bubble.
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setPopupDisplayEnabled (false, false, nullptr);

    // The overlay and the lock icon ignore the mouse, so every event reaches the slider and its
    // ring and body tests.
    filledTracks.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (filledTracks);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setLocked (false);
    addAndMakeVisible (lockIcon);

    valuePopup = std::make_unique<CustomSliderPopup>();
    // A press that passes through the bubble hides it.
    valuePopup->pointerPassesThrough.onPressedThrough = [this] { hideCustomPopup(); };
}

GlowSlider::~CustomGlowSlider()
{
    // The timer is stopped first so no callback runs while the knob is torn down; the bubble,
    // which lives on the desktop, is hidden; and the knob leaves the UI manager's listeners so no
    // change message reaches it afterwards.
    stopTimer();
    popupShowing = false;
    if (valuePopup != nullptr)
        valuePopup->setVisible (false);
    if (auto* manager = getUIManager())
        manager->removeChangeListener (this);
}

ModulationSystem* GlowSlider::getModulationSystem() const
{
    // Null until setSharedData has been called, and every caller checks for it.
    return sharedData != nullptr ? sharedData->modulationSystem : nullptr;
}

ModulationUIManager* GlowSlider::getUIManager() const
{
    return sharedData != nullptr ? sharedData->uiManager.get() : nullptr;
}

juce::String GlowSlider::getSelectedSource() const
{
    auto* manager = getUIManager();
    return manager != nullptr ? manager->getSelectedSourceId() : juce::String();
}

float GlowSlider::bodyRadius() const
{
    // Body radius is half the knob diameter times the relative diameter; without the custom
    // look-and-feel a 60 px knob gets 60 × 0.35 / 2 = 10.5 px.
    if (auto* laf = dynamic_cast<CustomLookAndFeel*> (&getLookAndFeel()))
        return knobDiameter * laf->findFloatValue (CustomLookAndFeel::knobRelativeDiameterId) / 2.0f;
    return knobDiameter * 0.35f;
}

bool GlowSlider::isInRingZone (juce::Point<float> position) const
{
    // Anything farther from the knob centre than the body radius counts as ring, including the
    // corners of the knob square.
    return knobBounds.getCentre().getDistanceFrom (position) > bodyRadius();
}

double GlowSlider::plainProportion (double value) const
{
    // JUCE's own mapping (the parameter's range, skew included), bypassing the detent overrides.
    auto& self = const_cast<CustomGlowSlider&> (*this);
    // Both the input value and the resulting proportion are clamped to their ranges.
    return juce::jlimit (
        0.0, 1.0, self.juce::Slider::valueToProportionOfLength (juce::jlimit (getMinimum(), getMaximum(), value)));
}

double GlowSlider::plainValue (double proportion) const
{
    auto& self = const_cast<CustomGlowSlider&> (*this);
    // The inverse of plainProportion: a 0..1 proportion turned back into a value, again without
    // the detents.
    return self.juce::Slider::proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion));
}

int GlowSlider::dragModeFor (const juce::ModifierKeys& mods)
{
    // Gives 0 for no modifier, 1 for Ctrl, 2 for Shift and 3 for both; the result indexes
    // dragDivisors.
    return (mods.isCtrlDown() ? 1 : 0) + (mods.isShiftDown() ? 2 : 0);
}

void GlowSlider::setSharedData (SharedDataObject* data)
{
    // Leaves the old UI manager before the pointer changes, because getUIManager reads sharedData;
    // then joins the new one and refreshes the ring and the timer.
    if (auto* manager = getUIManager())
        manager->removeChangeListener (this);

    sharedData = data;

    if (auto* manager = getUIManager())
        manager->addChangeListener (this);

    updateModulationDisplay();
    applyTimerRule();
}

bool GlowSlider::isModulated() const
{
    auto* system = getModulationSystem();
    // Modulation is checked for the voice that has the focus, not for voice 0.
    return system != nullptr && parameterID.isNotEmpty()
           && system->hasActiveModulation (parameterID, sharedData->focusedVoice.load());
}

std::optional<float> GlowSlider::ghostTickPosition()
{
    // Returns no position exactly when the parameter is unmodulated; timerCallback relies on that.
    if (!isModulated())
        return std::nullopt;

    // The value the focused voice last rendered: read without locks, so it never waits on the audio side.
    const auto modulated = getModulationSystem()->getDisplayedModulatedValue (
        parameterID, (float) getValue(), sharedData->focusedVoice.load());
    // Uses the detent-aware mapping, the same mapping the drag works in.
    return (float) valueToProportionOfLength (modulated);
}

std::vector<juce::String> GlowSlider::getCurrentModulationSources() const
{
    std::vector<juce::String> sources;
    auto* system = getModulationSystem();

    // Without a modulation system or a parameter ID the list stays empty, so no mod count or clear
    // items appear.
    if (system == nullptr || parameterID.isEmpty())
        return sources;

    // Lists available sources whose voice-0 amount is larger in size than smallestAmount, in the
    // order of the source map.
    for (const auto& [id, info] : system->getSourceInfos())
        if (info.available && std::abs (system->getConnectionAmount (parameterID, id, 0)) > smallestAmount)
            sources.push_back (id);

    return sources;
}

// ---- Detents -----------------------------------------------------------------------------------------------------

void GlowSlider::AddDetentPoint (float value, bool isDefault, double travelShare)
{
    // Detents are kept sorted by value; the stored position uses the plain mapping, so adding a
    // detent never shifts the positions of the others.
    const auto v = juce::jlimit (getMinimum(), getMaximum(), (double) value);
    const auto position = plainProportion (v);

    auto existing = std::find_if (detents.begin(), detents.end(), [v] (const Detent& d) { return d.value == v; });
    // Adding a value twice replaces its share: the old share leaves the total first, so two calls
    // for 0.0 with share 0.1 leave a total of 0.1, not 0.2.
    if (existing != detents.end())
    {
        detentTravelTotal -= existing->travelShare;
        existing->position = position;
        existing->travelShare = travelShare;
    }
    else
    {
        auto insertAt = std::find_if (detents.begin(), detents.end(), [v] (const Detent& d) { return d.value > v; });
        detents.insert (insertAt, Detent { v, position, travelShare });
    }

    detentTravelTotal += travelShare;

    // The default detent sets where the value track starts from and where the ring splits.
    if (isDefault)
        defaultDetentPosition = (float) position;
}

double GlowSlider::GetNormalizedValueWithDetents (double value) const
{
    const auto b = plainProportion (value);
    // The detents take their shares out of the travel, and the rest is spread linearly: with one
    // detent at position 0.5 and share 0.1, b = 0.4 gives 0.36, b = 0.5 gives 0.45 + 0.1 = 0.55,
    // and b = 1 gives 1.0.
    auto travel = (1.0 - detentTravelTotal) * b;

    for (const auto& detent : detents)
        if (b >= detent.position)
            travel += detent.travelShare;

    return travel;
}

double GlowSlider::valueToProportionOfLength (double value)
{
    // Without detents both mappings are JUCE's own, so the knob behaves like a plain slider.
    if (detents.empty())
        return juce::Slider::valueToProportionOfLength (value);
    return GetNormalizedValueWithDetents (value);
}

double GlowSlider::proportionOfLengthToValue (double proportion)
{
    if (detents.empty())
        return juce::Slider::proportionOfLengthToValue (proportion);

    const auto p = juce::jlimit (0.0, 1.0, proportion);
    // Travel left for the plain mapping; in the example above the detent occupies 0.45 to 0.55 of
    // travel.
    const auto t = 1.0 - detentTravelTotal;
    auto sharesPassed = 0.0;

    for (const auto& detent : detents)
    {
        const auto start = t * detent.position + sharesPassed;
        // Any travel inside a detent's share snaps to its value; this scan needs the positions in
        // ascending order, which the sorted values give.
        if (p >= start && p <= start + detent.travelShare)
            return detent.value;
        if (p > start + detent.travelShare)
            sharesPassed += detent.travelShare;
    }

    // Past the detents, the shares already passed are taken off and the rest is rescaled: travel
    // 0.7 gives (0.7 − 0.1) / 0.9 ≈ 0.667. When the shares fill all travel, only the plain value
    // at 0 remains.
    return plainValue (t > 0.0 ? (p - sharesPassed) / t : 0.0);
}

// ---- Mouse -------------------------------------------------------------------------------------------------------

bool GlowSlider::hitTest (int x, int y)
{
    // Only the knob square is hit, with its right and bottom edges excluded, so presses on the
    // caption or margins pass to the component below.
    return knobBounds.getX() <= (float) x && (float) x < knobBounds.getRight() && knobBounds.getY() <= (float) y
           && (float) y < knobBounds.getBottom();
}

void GlowSlider::openMenuOnce()
{
    // The flag is cleared only when the menu returns its result, so a right press followed by a
    // right release opens one menu.
    if (menuOpen)
        return;
    menuOpen = true;
    showPopupMenuCustom();
}

void GlowSlider::mouseDown (const juce::MouseEvent& e)
{
    // A right press opens the menu and starts no drag.
    if (e.mods.isRightButtonDown())
    {
        openMenuOnce();
        return;
    }

    // Each left press shows the bubble, even before it is known whether the press will become a
    // drag.
    showCustomPopup();

    if (isInRingZone (e.position))
    {
        // A ring press with no selected source only shows the bubble.
        if (getSelectedSource().isNotEmpty())
            startModulationDrag (e.position);
        return;
    }

    // The drag is relative: it starts from the value's current place in detent-aware travel, not
    // from where the pointer is.
    valueDragActive = true;
    lastDragPosition = dragStartPosition = e.position;
    dragStartProportion = (float) valueToProportionOfLength (getValue());
    dragMode = dragModeFor (e.mods);

    // Opens a new undo transaction so that all the value changes of one drag undo as one step.
    if (sharedData != nullptr && sharedData->undoManager != nullptr)
        sharedData->undoManager->beginNewTransaction();
}

void GlowSlider::startModulationDrag (const juce::Point<float>& position)
{
    auto* system = getModulationSystem();
    const auto source = getSelectedSource();

    if (system == nullptr || parameterID.isEmpty() || source.isEmpty())
        return;

    modulationDragActive = true;
    lastDragPosition = position;
    // The amount on voice 0 is both the running amount and the start value that the undo record
    // needs at mouseUp.
    modulationAmount = modulationAmountAtDragStart = system->getConnectionAmount (parameterID, source, 0);
}

void GlowSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (modulationDragActive)
    {
        auto* system = getModulationSystem();
        const auto source = getSelectedSource();

        if (system == nullptr || parameterID.isEmpty() || source.isEmpty())
            return;

        // Dragging up raises the amount by 2 × pixels / divisor, clamped to −1..1: with a divisor
        // of 200, 50 px up adds 0.5.
        const auto divisor = dragDivisors[(size_t) dragModeFor (e.mods)];
        modulationAmount = juce::jlimit (
            -1.0f, 1.0f, modulationAmount + (float) (2.0 * (lastDragPosition.y - e.position.y) / divisor));
        lastDragPosition = e.position;
        // The new amount goes to all voices at once without undo; one undo record for the whole
        // drag is written at mouseUp.
        system->setConnectionAmountAllVoicesInternal (parameterID, source, modulationAmount);
        updateModulationDisplay();
        updateCustomPopup();
        return;
    }

    if (!valueDragActive)
        return;

    // A modifier pressed or released mid-drag continues from the current value at the new rate.
    if (const auto mode = dragModeFor (e.mods); mode != dragMode)
    {
        // Restarts the drag from the current pointer and value, so the value does not jump when
        // the divisor changes.
        dragStartPosition = e.position;
        dragStartProportion = (float) valueToProportionOfLength (getValue());
        dragMode = mode;
    }

    // With a divisor of 250, dragging 100 px up from 0.3 gives 0.7 of the travel, which is then
    // mapped back through the detents.
    const auto proportion = juce::jlimit (
        0.0, 1.0, dragStartProportion + (dragStartPosition.y - e.position.y) / dragDivisors[(size_t) dragMode]);
    lastDragPosition = e.position;
    setValue (proportionOfLengthToValue (proportion), juce::sendNotificationAsync);
    updateCustomPopup();
}

void GlowSlider::mouseUp (const juce::MouseEvent& e)
{
    if (modulationDragActive)
    {
        modulationDragActive = false;
        auto* system = getModulationSystem();
        const auto source = getSelectedSource();

        // Records one undoable change from the amount at the start of the drag to the final
        // amount.
        if (sharedData != nullptr && sharedData->undoManager != nullptr && system != nullptr && source.isNotEmpty())
            ModulationAmountAction::recordDrag (
                system, sharedData->undoManager, parameterID, source, modulationAmountAtDragStart, modulationAmount);
    }
    else if (valueDragActive)
    {
        valueDragActive = false;
        // Resets the drag state so the next press starts fresh.
        dragStartProportion = 0.0f;
        dragMode = 0;
    }
    else
    {
        // A release with no drag running opens the menu for a right button; openMenuOnce stops a
        // second menu after a right press.
        if (e.mods.isRightButtonDown())
            openMenuOnce();
        return;
    }

    // After a drag the bubble stays while the pointer is still over the knob square and is hidden
    // once it has left.
    const auto position = e.position.toInt();
    if (!hitTest (position.x, position.y))
        hideCustomPopup();
    else
        updateCustomPopup();
}

void GlowSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double-click during a drag is ignored.
    if (modulationDragActive || valueDragActive)
        return;

    if (!isInRingZone (e.position))
    {
        // On the body the double-click goes to JUCE's slider, which resets to the double-click
        // return value when one is set; a disabled knob ignores it.
        if (isEnabled())
            juce::Slider::mouseDoubleClick (e);
        return;
    }

    // A double-click on the ring clears every modulation connection of this parameter as one
    // undoable change.
    if (!getCurrentModulationSources().empty())
        clearAllModulations();
}

void GlowSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!isScrollWheelEnabled() || !isEnabled())
    {
        // A disabled knob or a knob with the wheel turned off passes the wheel to its parent.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // The horizontal delta is used only when there is no vertical one.
    const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (delta == 0.0f)
        return;

    if (sharedData != nullptr && sharedData->undoManager != nullptr)
    {
        // Wheel clicks in quick succession undo as one step.
        auto* undoManager = sharedData->undoManager;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // A new transaction starts unless the current one is already named "Wheel" and the last
        // wheel step came within wheelGroupingMs.
        if (!(undoManager->getCurrentTransactionName() == "Wheel" && now - lastWheelTime <= wheelGroupingMs))
            undoManager->beginNewTransaction ("Wheel");
        lastWheelTime = now;
    }

    // Each unit of wheel delta moves 4 % of the value range, a tenth of that with Ctrl or Command:
    // on a 0..1 range a delta of 0.25 steps 0.01. The step is in value, so the wheel does not stop
    // at detents.
    auto step = (double) delta * 0.04 * (getMaximum() - getMinimum());
    if (e.mods.isCtrlDown() || e.mods.isCommandDown())
        step *= 0.1;

    setValue (juce::jlimit (getMinimum(), getMaximum(), getValue() + step), juce::sendNotificationSync);
}

bool GlowSlider::isHoveringRing() const
{
    const auto position = getMouseXYRelative();
    // The position (−1, −1) is taken as no mouse position and counts as not hovering.
    if (position == juce::Point<int> (-1, -1))
        return false;
    return isInRingZone (position.toFloat());
}

void GlowSlider::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);

    // The overlay repaints only when the hover state changes, because each repaint also repaints
    // the panels behind it.
    if (const auto hovering = isHoveringRing(); hovering != ringHovered)
    {
        ringHovered = hovering;
        filledTracks.repaint();
    }

    if (popupShowing)
        updateCustomPopup();
}

void GlowSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    showCustomPopup();
    // Tells the owner's highlight listeners, passing the owner knob rather than the inner slider.
    owner->highlightListeners.notifyEntered (owner);
}

void GlowSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    if (ringHovered)
    {
        ringHovered = false;
        filledTracks.repaint();
    }

    // The bubble stays while a button is held or a modulation drag runs, so it keeps following a
    // drag that leaves the knob.
    if (!isMouseButtonDown() && !modulationDragActive)
        hideCustomPopup();

    owner->highlightListeners.notifyExited (owner);
}

// ---- Timer and change messages ------------------------------------------------------------------------------------

void GlowSlider::applyTimerRule() { applyTimerRule (isModulated()); }

void GlowSlider::applyTimerRule (bool modulated)
{
    // The timer runs only while the knob is visible and either the bubble shows or the parameter
    // is modulated.
    const auto shouldRun = isVisible() && ((popupShowing && valuePopup != nullptr) || modulated);

    if (shouldRun && !isTimerRunning())
        startTimer (timerIntervalMs);
    else if (!shouldRun && isTimerRunning())
        stopTimer();
}

void GlowSlider::timerCallback()
{
    // The track is see-through, so each repaint also repaints the panels behind it: only when the
    // modulated-value tick would move.
    const auto ghost = ghostTickPosition();
    if (filledTracks.isVisible() && ghost != filledTracks.paintedGhostPosition)
        filledTracks.repaint();

    if (popupShowing && valuePopup != nullptr)
        updateCustomPopup();

    // Reuses the ghost result, which is present only when the parameter is modulated, to avoid
    // asking the modulation system a second time.
    applyTimerRule (ghost.has_value());
}

void GlowSlider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Any change message from the UI manager refreshes the ring, its colour and the timer.
    updateModulationDisplay();
    applyTimerRule();
    repaint();
}

// ---- Value and modulation display --------------------------------------------------------------------------------

void GlowSlider::valueChanged()
{
    // The cached value is in the plain mapping; paint gives it to the knob body and the overlay.
    normalisedValue = (float) plainProportion (getValue());

    // While the ring shows, the range moves with the value because it is centred on it.
    if (ringShown)
        if (const auto source = getSelectedSource(); source.isNotEmpty())
        {
            passRangeToOverlay (source);
            filledTracks.repaint();
        }
}

std::pair<float, float> GlowSlider::calculateModulationRange (const juce::String& sourceID) const
{
    const auto v = (float) getValue();
    auto* system = getModulationSystem();

    if (system == nullptr || parameterID.isEmpty())
        return { v, v };

    // The amount's size is taken on voice 0; amounts below smallestAmount give an empty range at
    // the value.
    const auto a = std::abs (system->getConnectionAmount (parameterID, sourceID, 0));
    if (a < smallestAmount)
        return { v, v };

    // The range is symmetric in plain proportion: a value at 0.6 with an amount of 0.3 spans 0.3
    // to 0.9; an amount of 0.5 spans 0.1 to 1.0, since plainValue clamps 1.1 to 1.
    const auto e = plainProportion (v);
    const auto low = plainValue (e - a);
    const auto high = plainValue (e + a);
    return { (float) juce::jlimit (getMinimum(), getMaximum(), low),
             (float) juce::jlimit (getMinimum(), getMaximum(), high) };
}

void GlowSlider::passRangeToOverlay (const juce::String& sourceID)
{
    std::tie (modulationRangeLow, modulationRangeHigh) = calculateModulationRange (sourceID);
    filledTracks.showModulationRing = true;
    filledTracks.overlayRingColour = ringColour;
    // Unlike the value position, the range ends are placed with the detent-aware mapping.
    filledTracks.rangeStartPosition = (float) valueToProportionOfLength (modulationRangeLow);
    filledTracks.rangeEndPosition = (float) valueToProportionOfLength (modulationRangeHigh);
}

void GlowSlider::showRingOff()
{
    ringShown = false;
    filledTracks.showModulationRing = false;
    filledTracks.overlayRingColour = juce::Colours::transparentWhite;
    // The range collapses to the current value and the ring colour becomes transparent.
    filledTracks.rangeStartPosition = filledTracks.rangeEndPosition = (float) valueToProportionOfLength (getValue());
    filledTracks.repaint();
}

void GlowSlider::updateModulationDisplay()
{
    // Without shared data nothing changes, so the ring stays as it was.
    if (sharedData == nullptr)
        return;

    // Non-modulatable parameters never show the ring.
    if (static_cast<bool> (getProperties().getWithDefault ("isNonModulatable", false)))
    {
        showRingOff();
        return;
    }

    auto* system = getModulationSystem();
    // Missing parts return without touching the ring.
    if (getUIManager() == nullptr || system == nullptr || parameterID.isEmpty())
        return;

    const auto source = getSelectedSource();
    if (source.isEmpty())
    {
        showRingOff();
        return;
    }

    ringShown = true;
    const auto info = system->getSourceInfos().find (source);
    // A source missing from the source map gets a grey ring.
    ringColour = info != system->getSourceInfos().end() ? info->second.colour : juce::Colours::grey;
    passRangeToOverlay (source);
    filledTracks.repaint();
}

// ---- Painting and text -------------------------------------------------------------------------------------------

void GlowSlider::paint (juce::Graphics& g)
{
    // The lock icon follows the parameter on every paint, so a lock changed elsewhere shows on the
    // next paint.
    if (lockableParameter != nullptr)
        lockIcon.setLocked (lockableParameter->isUserLocked());

    const auto rotary = getRotaryParameters();
    // Passes the angles and positions to the overlay here; the overlay draws them when it paints
    // after this body.
    filledTracks.startAngle = rotary.startAngleRadians;
    filledTracks.endAngle = rotary.endAngleRadians;
    filledTracks.valuePosition = normalisedValue;
    filledTracks.defaultPosition = defaultDetentPosition;

    if (auto* laf = dynamic_cast<CustomLookAndFeel*> (&getLookAndFeel()))
    {
        // With the custom look-and-feel only the body is drawn, since the overlay draws the
        // tracks; otherwise JUCE's rotary slider is drawn over the knob square.
        laf->drawRotarySliderWithoutFilledTracks (
            g, knobCentre, knobDiameter, normalisedValue, rotary.startAngleRadians, rotary.endAngleRadians, *this);
        return;
    }

    getLookAndFeel().drawRotarySlider (g,
                                       (int) knobBounds.getX(),
                                       (int) knobBounds.getY(),
                                       (int) knobBounds.getWidth(),
                                       (int) knobBounds.getHeight(),
                                       normalisedValue,
                                       rotary.startAngleRadians,
                                       rotary.endAngleRadians,
                                       *this);
}

juce::String GlowSlider::getTextFromValue (double)
{
    auto* manager = getUIManager();
    const auto source = getSelectedSource();

    // During a modulation drag the bubble shows the running amount, such as "LFO Mod: +0.250".
    if (modulationDragActive && manager != nullptr)
        return manager->getSourceName (source) + " Mod: " + amountText (modulationAmount);

    // While the pointer rests on the ring of a shown source with no button held, the bubble shows
    // that source's current amount on voice 0.
    if (!isMouseButtonDown() && source.isNotEmpty() && ringShown && isHoveringRing())
    {
        auto* system = getModulationSystem();
        if (system == nullptr || parameterID.isEmpty())
            return manager->getSourceName (source) + ": unavailable";
        return manager->getSourceName (source)
               + " Mod: " + amountText (system->getConnectionAmount (parameterID, source, 0));
    }

    const auto value = getValue();
    juce::String text;
    // A text function set on the slider comes first, then the parameter's own text for the plain
    // proportion, then the value with three decimals.
    if (textFromValueFunction != nullptr)
        text = textFromValueFunction (value);
    else if (lockableParameter != nullptr)
        text = lockableParameter->getText ((float) plainProportion (value), 1024);
    else
        text = juce::String (value, 3);

    if (getTextValueSuffix().isNotEmpty())
        text << " " << getTextValueSuffix();

    // Adds the number of connected sources, such as "0.500 Hz (2 mods)" or "(1 mod)".
    if (const auto n = getCurrentModulationSources().size(); n >= 1)
        text << " (" << (int) n << " mod" << (n == 1 ? ")" : "s)");

    return text;
}

// ---- Value bubble ------------------------------------------------------------------------------------------------

void GlowSlider::showCustomPopup()
{
    // The bubble is put on the desktop once, as a temporary window that ignores clicks; the timer
    // rule is applied whether the bubble is enabled or not.
    if (valuePopupEnabled && valuePopup != nullptr)
    {
        popupShowing = true;
        if (!valuePopup->isOnDesktop())
            valuePopup->addToDesktop (juce::ComponentPeer::windowIsTemporary
                                      | juce::ComponentPeer::windowIgnoresMouseClicks);
        updateCustomPopup();
    }
    applyTimerRule();
}

void GlowSlider::hideCustomPopup()
{
    popupShowing = false;
    if (valuePopup != nullptr)
        valuePopup->setVisible (false);
    applyTimerRule();
}

void GlowSlider::updateCustomPopup()
{
    if (!popupShowing || valuePopup == nullptr)
        return;

    auto& bubble = *valuePopup;
    // Size is recomputed only when the text changes: text 40.3 px wide gives a 53 px body and a 65
    // px wide bubble, the extra 12 px being the shadow margin.
    if (const auto text = getTextFromValue (getValue()); text != bubble.bubbleText)
    {
        bubble.bubbleText = text;
        bubble.font = juce::Font (13.0f);
        bubble.bubbleWidth = std::ceil (bubble.font.getStringWidthFloat (text)) + 12.0f;
        bubble.bubbleHeight = (float) ((int) bubble.font.getHeight() + 8);
        bubble.setSize ((int) bubble.bubbleWidth + 12, (int) (bubble.bubbleHeight + 12.0f + bubble.arrowHeight));
        bubble.repaint();
    }

    const auto square = knobBounds.toNearestInt();
    // An empty knob square, as before the first layout, leaves the bubble where it was.
    if (square.getWidth() <= 0 || square.getHeight() <= 0)
        return;

    bubble.targetArea = localAreaToGlobal (square);
    bubble.bubblePlacement = 1;

    // Picks the display that overlaps the knob most; starting below zero means a knob off every
    // screen still gets the last display, and ties go to the later display.
    const juce::Displays::Display* best = nullptr;
    int bestOverlap = -1;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (const auto overlap = display.userArea.getIntersection (bubble.targetArea);
            overlap.getWidth() * overlap.getHeight() >= bestOverlap)
        {
            bestOverlap = overlap.getWidth() * overlap.getHeight();
            best = &display;
        }

    if (best == nullptr)
        return;

    const auto area = best->userArea;
    auto width = bubble.getWidth();
    auto height = bubble.getHeight();
    auto x = bubble.targetArea.getCentreX() - width / 2;
    // First try: centred above the knob, knobGap pixels clear of it.
    auto y = bubble.targetArea.getY() - height - (int) bubble.knobGap;

    // When that does not fit on the display, the bubble flips below the knob and repaints so its
    // arrow points up.
    if (!area.contains (juce::Rectangle<int> (x, y, width, height)))
    {
        bubble.bubblePlacement = 2;
        bubble.repaint();
        y = bubble.targetArea.getBottom() + (int) bubble.knobGap;
    }

    // Clamps the bubble into the display; jmax keeps the upper bound at or above the lower one
    // when the bubble is wider or taller than the display, and the size is then cut to fit.
    x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - width), x);
    y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - height), y);
    width = juce::jmin (width, area.getWidth());
    height = juce::jmin (height, area.getHeight());
    bubble.setBounds (x, y, width, height);
    bubble.setVisible (true);
}

// ---- Menu, randomisation and clearing ----------------------------------------------------------------------------

std::unique_ptr<CustomPopupMenu> GlowSlider::buildPopupMenu()
{
    auto menu = std::make_unique<CustomPopupMenu>();
    menu->setLookAndFeel (&getLookAndFeel());

    // Randomize is disabled while locked, and the Lock item is ticked while locked.
    const auto locked = lockableParameter != nullptr && lockableParameter->isUserLocked();
    const auto sources = getCurrentModulationSources();
    auto* manager = getUIManager();
    auto* system = getModulationSystem();
    const auto amountOf = [this, system] (const juce::String& source) {
        return system != nullptr && parameterID.isNotEmpty() ? system->getConnectionAmount (parameterID, source, 0)
                                                             : 0.0f;
    };

    // With a source selected, the menu shows its connection first, then the clear items, then
    // Randomize and Lock; without one, Randomize and Lock come first.
    const auto addRandomizeAndLock = [&]
    {
        menu->addItem (randomizeItem, "Randomize", !locked);
        menu->addItem (lockItem, "Lock", true, locked);
    };

    const auto addClearing = [&]
    {
        if (sources.empty())
            return;
        menu->addSeparator();
        menu->addItem (clearAllItem, "Clear All Modulations (" + juce::String ((int) sources.size()) + ")");
        // The per-source submenu appears only for two or more sources; item IDs count up from
        // firstSourceItem in the order of the source list.
        if (sources.size() >= 2)
        {
            auto submenu = std::make_unique<CustomPopupMenu>();
            for (size_t i = 0; i < sources.size(); ++i)
                submenu->addItem (firstSourceItem + (int) i,
                                  manager->getSourceName (sources[i]) + " (" + amountText (amountOf (sources[i]))
                                      + ")");
            menu->addSubMenu ("Clear Modulation From...", submenu.release());
        }
    };

    if (const auto selected = getSelectedSource(); selected.isNotEmpty())
    {
        const auto name = manager->getSourceName (selected);
        const auto amount = amountOf (selected);
        const auto connected = std::abs (amount) > smallestAmount;

        // The first line only reports the selected source and its amount; it cannot be chosen.
        menu->addItem (selectedInfoItem,
                       "Selected: " + name + (connected ? " (" + amountText (amount) + ")" : " (not connected)"),
                       false);
        menu->addSeparator();
        menu->addItem (
            clearSelectedItem, connected ? "Clear This Connection" : "No Connection From This Source", connected);
        addClearing();
        menu->addSeparator();
        addRandomizeAndLock();
    }
    else
    {
        addRandomizeAndLock();
        addClearing();
    }

    // The source list is kept with the menu, so a submenu answer maps to the entry that was shown
    // even if connections change while the menu is open.
    menuSources = sources;
    return menu;
}

void GlowSlider::showPopupMenuCustom()
{
    auto menu = buildPopupMenu();

    // A theme change may rebuild the editor while the menu is open: the answer then reaches no knob.
    juce::Component::SafePointer<CustomGlowSlider> safeThis (this);
    // The menu opens at the main mouse position, and its answer comes back later through the safe
    // pointer.
    menu.release()->showMenuAsync (this,
                                   juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(),
                                   [safeThis] (int result)
                                   {
                                       if (auto* knob = safeThis.getComponent())
                                           knob->handleMenuResult (result);
                                   });
}

void GlowSlider::handleMenuResult (int result)
{
    if (result == randomizeItem)
        Randomize();
    else if (result == lockItem)
        owner->setParameterLocked (!owner->isParameterLocked());
    else if (result == clearAllItem)
        clearAllModulations();
    else if (result == clearSelectedItem)
    {
        if (const auto selected = getSelectedSource(); selected.isNotEmpty())
            clearModulationFromSource (selected);
    }
    else if (result >= firstSourceItem && result - firstSourceItem < (int) menuSources.size())
        clearModulationFromSource (menuSources[(size_t) (result - firstSourceItem)]);

    const auto mouse = getMouseXYRelative();
    // After any answer the bubble is hidden if the pointer has left the knob, and the menu flag is
    // cleared so the next right-click opens a menu again.
    if (!hitTest (mouse.x, mouse.y))
        hideCustomPopup();
    menuOpen = false;
}

void GlowSlider::Randomize()
{
    // A locked parameter is never randomised.
    if (lockableParameter != nullptr && lockableParameter->isUserLocked())
        return;

    const auto r = controlRandom().nextFloat();
    // A uniform draw between randomMin and randomMax in plain proportion: with 0 and 0.5, a draw
    // of 0.4 gives 0.2.
    const auto p = juce::jlimit (0.0f, 1.0f, randomMin + (randomMax - randomMin) * r);
    setValue ((float) plainValue (p), juce::sendNotificationAsync);
}

void GlowSlider::clearModulationFromSource (const juce::String& sourceID)
{
    auto* system = getModulationSystem();
    if (system == nullptr || parameterID.isEmpty())
        return;

    // Sets the amount to zero as one undoable step named after the source.
    system->setConnectionAmountWithUndo (
        parameterID, sourceID, 0.0f, sharedData->undoManager, ModulationAmountAction::clearTransactionName (sourceID));
    updateModulationDisplay();
    repaint();
}

void GlowSlider::clearAllModulations()
{
    auto* system = getModulationSystem();
    if (system == nullptr || parameterID.isEmpty())
        return;

    // Clears only the sources currently above smallestAmount, all in one undoable call.
    const auto sources = getCurrentModulationSources();
    if (sources.empty())
        return;

    system->clearAllConnectionsWithUndo (parameterID, sources, sharedData->undoManager);
    updateModulationDisplay();
    repaint();
}

// ---- Knob --------------------------------------------------------------------------------------------------------

MyRotarySlider::MyRotarySlider()
{
    // 6 px margins on every side; the caption hangs from its top edge in a 10 pt font.
    horizontalMargin = 6;
    verticalMargin = 6;
    caption.setJustificationType (juce::Justification::centredTop);
    caption.setFont (juce::Font (10.0f, juce::Font::plain));
    addAndMakeVisible (slider);
    addAndMakeVisible (caption);
}

MyRotarySlider::~MyRotarySlider() = default;

void MyRotarySlider::SetUpAttachment (std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                                      const juce::String& parameterID,
                                      juce::AudioProcessorValueTreeState& state,
                                      juce::UndoManager* undoManager)
{
    auto* parameter = state.getParameter (parameterID);
    // A missing parameter stops in a debug build and leaves the knob unbound in a release build.
    jassert (parameter != nullptr);
    if (parameter == nullptr)
        return;

    caption.setText (parameter->getName (1024), juce::dontSendNotification);
    // The old attachment is destroyed before the new one binds, so two attachments never drive the
    // slider at once.
    attachment.reset();
    attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, undoManager);

    // Parameters that are not LockableFloatParameter get no lock, randomisation guard or parameter
    // text.
    slider.lockableParameter = dynamic_cast<LockableFloatParameter*> (parameter);
    slider.lockIcon.setLocked (slider.lockableParameter != nullptr && slider.lockableParameter->isUserLocked());
    slider.normalisedValue = (float) slider.plainProportion (slider.getValue());
    // The ID has to be set before the modulation display and timer refresh, which return early
    // without it.
    slider.parameterID = parameterID;
    slider.updateModulationDisplay();
    slider.applyTimerRule();
}

void MyRotarySlider::SetLabelFont (const juce::Font& font)
{
    // Sets the font only when it differs, so a call with the same font does nothing.
    if (caption.getFont() != font)
        caption.setFont (font);
}

void MyRotarySlider::setValuePopupEnabled (bool enabled)
{
    slider.valuePopupEnabled = enabled;
    // Turning the bubble off hides any bubble showing now.
    if (!enabled)
        slider.hideCustomPopup();
}

float MyRotarySlider::captionHeight() const
{
    const auto fontHeight = caption.getFont().getHeight();
    const auto lineBreaks = caption.getText().retainCharacters ("\n").length();
    // One font line per text line: two lines at a 10 px font need 20 px, plus the editor's line
    // spacing while the caption is being edited.
    auto height = fontHeight * (float) (1 + lineBreaks);

    if (auto* editor = caption.getCurrentTextEditor())
        height += editor->getLineSpacing() * (float) lineBreaks;

    return height;
}

void MyRotarySlider::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto availableWidth = juce::jmax (0, width - 2 * horizontalMargin);
    const auto availableHeight = juce::jmax (0, height - 2 * verticalMargin);
    const auto textHeight = captionHeight();

    // The knob side leaves room for twice the caption height: in an 80 × 100 box with a 10 px
    // caption, min(88, 68, 68) = 68.
    auto side =
        juce::jmin ((float) availableHeight, (float) availableWidth, (float) availableHeight - 2.0f * textHeight);
    if (maximumKnobDiameter > 0.0f)
        side = juce::jmin (side, maximumKnobDiameter);
    side = juce::jmax (side, 0.0f);

    const auto cx = horizontalMargin + availableWidth / 2;
    const auto cy = verticalMargin + availableHeight / 2;

    // The slider covers the whole component, and hitTest limits the presses it takes to the knob
    // square.
    slider.setBounds (0, 0, width, height);
    slider.knobBounds = { (float) cx - side / 2.0f, (float) cy - side / 2.0f, side, side };
    slider.knobDiameter = side;
    slider.knobCentre = { (float) (slider.getWidth() / 2), (float) (slider.getHeight() / 2) };

    // The lock icon sits right of and below the knob centre, scaled by the knob side.
    slider.lockIcon.setBounds ((int) (slider.knobCentre.x + 0.2f * side),
                               (int) (slider.knobCentre.y + 0.1f * side),
                               LockIcon::iconWidth,
                               LockIcon::iconHeight);
    // The overlay covers exactly the knob square.
    slider.filledTracks.setBounds (slider.knobBounds.toNearestInt());
    caption.setBounds (juce::roundToInt ((float) horizontalMargin),
                       juce::roundToInt ((float) cy + side / 2.0f),
                       availableWidth,
                       juce::roundToInt (textHeight));
}

LockableRangeAudioParameter* MyRotarySlider::getLockableParameter() const { return slider.lockableParameter; }

juce::String MyRotarySlider::getValueAsText() const
{
    // Same parameter text as the bubble, without suffix or modulation count.
    if (auto* parameter = slider.lockableParameter)
        return parameter->getText ((float) slider.plainProportion (slider.getValue()), 1024);
    return juce::String (slider.getValue(), 3);
}

void MyRotarySlider::setParameterLocked (bool locked)
{
    if (auto* parameter = slider.lockableParameter)
        parameter->setUserLocked (locked);
    // The icon is set even when there is no lockable parameter to lock.
    slider.lockIcon.setLocked (locked);
}

bool MyRotarySlider::isParameterLocked() const
{
    return slider.lockableParameter != nullptr && slider.lockableParameter->isUserLocked();
}

ConnectionSlotSet MyRotarySlider::getConnectionSlotSet() const
{
    const auto b = slider.knobBounds;
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    ConnectionSlotSet slots;
    // Three connection points per side, at a quarter, half and three quarters of the knob square.
    for (const auto f : { 0.25f, 0.5f, 0.75f })
    {
        slots.top.push_back ({ x + w * f, y });
        slots.right.push_back ({ x + w, y + h * f });
        slots.bottom.push_back ({ x + w * f, y + h });
        slots.left.push_back ({ x, y + h * f });
    }
    return slots;
}

std::vector<juce::Rectangle<float>> MyRotarySlider::getAvoidanceZones() const
{
    const auto b = slider.knobBounds;
    // The second zone is the caption's strip, narrowed to the knob's width.
    return { b, { b.getX(), (float) caption.getY(), b.getWidth(), (float) caption.getHeight() } };
}

juce::StringArray MyRotarySlider::getActiveModulationSources() const
{
    juce::StringArray result;
    for (const auto& source : slider.getCurrentModulationSources())
        result.add (source);
    return result;
}

// ---- Gain knob ---------------------------------------------------------------------------------------------------

void GainSlider::setRandomizationTo0dBMax()
{
    // Randomize then picks only between the bottom of the range and the proportion of the value 0,
    // never below 0.
    slider.randomMin = 0.0f;
    slider.randomMax = juce::jmax (0.0f, (float) slider.plainProportion (0.0));
}

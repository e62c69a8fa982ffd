/*
 * Implements the pad declared in XyPad.h. SetPadShape, run from the constructor and from resized,
 * sets padArea and innerArea, and every mapping, hit test and paint routine reads them.
 * parametersToPolarPosition turns the two knob values into the thumb position, and
 * polarPositionToParameters turns a mouse position back into values that moveThumbTo writes to the
 * knobs. sharedData supplies the modulation system, UI manager and undo manager; without it the
 * pad still moves the thumb but skips all modulation work. A 33 ms timer, started and stopped by
 * updateTimerState, polls locks and the modulated value while either axis is modulated.
 */
#include "gui/visualisers/XyPad.h"

#include "feed/SharedDataObject.h"
#include "gui/editor/EditorContext.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"

#include <cmath>

namespace
{
// Segments per edge when the spread rectangle is traced through the disc mapping: three edges take
// 64 points each, the fourth 63, and closing the path supplies the last one.
constexpr int discSteps = 64;

// Can be 0 or negative if the knob's maximum does not exceed its minimum; shareOf guards only the
// 0 case.
float rangeOf (const juce::Slider& slider) { return (float) (slider.getMaximum() - slider.getMinimum()); }

// The 0..1 share of a value in the knob's plain range; 0 for an empty range.
float shareOf (const juce::Slider& slider, float value)
{
    const auto span = rangeOf (slider);
    return span != 0.0f ? (value - (float) slider.getMinimum()) / span : 0.0f;
}
// At most one of left, right, horizontally centred and one of top, bottom, vertically centred.
bool isPlacement (int flags)
{
    const auto horizontal =
        flags & (juce::Justification::left | juce::Justification::right | juce::Justification::horizontallyCentred);
    const auto vertical =
        flags & (juce::Justification::top | juce::Justification::bottom | juce::Justification::verticallyCentred);
    // Clearing the lowest set bit leaves 0 only for zero or one bit set, so a missing horizontal
    // or vertical flag also passes and keeps that offset at 0.
    const auto single = [] (int bits) { return (bits & (bits - 1)) == 0; };
    return (horizontal | vertical) == flags && single (horizontal) && single (vertical);
}
} // namespace

// ---- Construction and set-up -------------------------------------------------------------------------------------

XyPad::XyPad()
{
    // The icons let clicks through so a press over them still reaches the pad. They are only sized
    // here; resized places them.
    for (auto* icon : { &xLockIcon, &yLockIcon })
    {
        icon->setInterceptsMouseClicks (false, false);
        icon->setSize (LockIcon::iconWidth, LockIcon::iconHeight);
        addAndMakeVisible (*icon);
    }

    // The bubbles are not children of the pad; mouseEnter puts them on the desktop as separate
    // windows.
    xBubble = std::make_unique<CustomXyPadPopup>();
    yBubble = std::make_unique<CustomXyPadPopup>();
    for (auto* bubble : { xBubble.get(), yBubble.get() })
        bubble->pointerPassesThrough.onPressedThrough = [this] { hideBubbles(); };
    // The pad usually has no size yet, so padArea is empty and innerArea falls back to 1 x 1.
    // resized recomputes both.
    SetPadShape (padShape, (juce::Justification::Flags) justification);
}

XyPad::~XyPad()
{
    // The listener is removed before the members go, so a later broadcast from the UI manager does
    // not reach a destroyed pad.
    hideBubbles();

    if (auto* manager = getUIManager())
        manager->removeChangeListener (this);

    // An open call-out holds the knobs, which die with the pad: hand them back first and let the box go.
    if (auto* open = callOut.getComponent())
    {
        // Detaching the knobs first keeps the call-out from holding members of a pad that is being
        // destroyed.
        open->removeAllChildren();
        if (auto* box = open->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }

    yBubble.reset();
    xBubble.reset();
}

// Binds both hidden knobs to their parameters and registers the pad as their listener, so any
// value change, from the UI or the host, reaches sliderValueChanged. It must run before the
// mappings mean anything, because they read the knobs' ranges.
void XyPad::InitSliders (const juce::String& xId,
                         const juce::String& yId,
                         juce::AudioProcessorValueTreeState& state,
                         juce::UndoManager* undoManager)
{
    // Both knobs get identical settings and differ only in the attachment slot and parameter id
    // they are given.
    const auto setUp =
        [&] (MyRotarySlider& knob, std::unique_ptr<juce::SliderParameterAttachment>& attachment, const juce::String& id)
    {
        knob.setValuePopupEnabled (true);
        knob.SetUpAttachment (attachment, id, state, undoManager);
        knob.maximumKnobDiameter = 65.0f;
        knob.SetLabelFont (juce::Font (16.0f, juce::Font::plain));
        // The knob's value bubble goes below it while the call-out shows it.
        knob.slider.getProperties().set ("BubblePos", 2);
        knob.slider.addListener (this);
    };

    setUp (xSlider, xAttachment, xId);
    setUp (ySlider, yAttachment, yId);

    xParameterId = xId;
    yParameterId = yId;
    // Seeding the lock caches here means the first timer tick repaints only if a lock actually
    // changes later.
    xLockedCache = xSlider.isParameterLocked();
    yLockedCache = ySlider.isParameterLocked();
    // The position uses whatever innerArea holds now; resized recomputes it once the pad has
    // bounds.
    thumbPosition = parametersToPolarPosition ((float) xSlider.slider.getValue(), (float) ySlider.slider.getValue());
}

// Moves the change-listener registration from the old UI manager to the new one. Passing the same
// object removes the registration and adds it again; passing null leaves the pad registered
// nowhere. The knobs then get the same data, and the modulation flags and timer are re-derived for
// the new source of truth.
void XyPad::setSharedData (SharedDataObject* data)
{
    if (auto* manager = getUIManager())
        manager->removeChangeListener (this);

    sharedData = data;

    if (auto* manager = getUIManager())
        manager->addChangeListener (this);

    for (auto* knob : { &xSlider, &ySlider })
    {
        knob->setSharedData (data);
        knob->slider.updateModulationDisplay();
    }

    updateModulationDisplay();
    updateTimerState();
}

// Square and disc use the largest square that fits, placed by the flags; any other shape value
// takes the whole component. Example: a 200 x 100 component with flags 20 gives side 100, x = (200
// - 100) / 2 = 50, y = 100 - 100 = 0.
void XyPad::SetPadShape (ePadShape shape, juce::Justification::Flags justificationFlags)
{
    padShape = shape;
    justification = justificationFlags;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    padArea = { 0.0f, 0.0f, w, h };

    if (shape == PadShapeSquare || shape == PadShapeDisc)
    {
        const auto side = juce::jmin (w, h);
        auto placement = justificationFlags;
        // Only the exact flag horizontallyJustified is changed into horizontal centring; combined
        // with other flags it still fails isPlacement.
        if (placement == juce::Justification::horizontallyJustified)
            placement = juce::Justification::horizontallyCentred;

        float x = 0.0f, y = 0.0f;
        // Flags that fail isPlacement leave the square at the top-left corner.
        if (isPlacement (placement))
        {
            if ((placement & juce::Justification::right) != 0)
                x = w - side;
            else if ((placement & juce::Justification::horizontallyCentred) != 0)
                x = (w - side) / 2.0f;

            if ((placement & juce::Justification::bottom) != 0)
                y = h - side;
            else if ((placement & juce::Justification::verticallyCentred) != 0)
                y = (h - side) / 2.0f;
        }

        padArea = { x, y, side, side };
    }

    // A pad smaller than its margins still keeps a 1-pixel inner area, so the mappings never divide by 0.
    innerArea = { padArea.getX() + innerMargin,
                  padArea.getY() + innerMargin,
                  juce::jmax (padArea.getWidth() - 2.0f * innerMargin, 1.0f),
                  juce::jmax (padArea.getHeight() - 2.0f * innerMargin, 1.0f) };
}

void XyPad::setAxisLabels (const juce::String& newXLabel, const juce::String& newYLabel)
{
    xLabel = newXLabel;
    yLabel = newYLabel;
    repaint();
}

void XyPad::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

// ---- Helpers -----------------------------------------------------------------------------------------------------

ModulationSystem* XyPad::getModulationSystem() const
{
    // Like the other getters below, this yields null, an empty string or voice 0 until
    // setSharedData supplies a non-null object.
    return sharedData != nullptr ? sharedData->modulationSystem : nullptr;
}

ModulationUIManager* XyPad::getUIManager() const
{
    return sharedData != nullptr ? sharedData->uiManager.get() : nullptr;
}

juce::UndoManager* XyPad::getUndoManager() const { return sharedData != nullptr ? sharedData->undoManager : nullptr; }

juce::String XyPad::getSelectedSource() const
{
    auto* manager = getUIManager();
    return manager != nullptr ? manager->getSelectedSourceId() : juce::String();
}

int XyPad::focusedVoice() const { return sharedData != nullptr ? sharedData->focusedVoice.load() : 0; }

// Both parameter ids must be set. The answer is true if either parameter has active modulation for
// the focused voice.
bool XyPad::anyAxisModulated() const
{
    auto* system = getModulationSystem();
    if (system == nullptr || xParameterId.isEmpty() || yParameterId.isEmpty())
        return false;

    const auto voice = focusedVoice();
    return system->hasActiveModulation (xParameterId, voice) || system->hasActiveModulation (yParameterId, voice);
}

// ---- Mappings ----------------------------------------------------------------------------------------------------

juce::Point<float> XyPad::parametersToPolarPosition (float xValue, float yValue) const
{
    const auto& xs = xSlider.slider;
    const auto& ys = ySlider.slider;
    const auto ix = innerArea.getX(), iy = innerArea.getY();
    const auto iw = innerArea.getWidth(), ih = innerArea.getHeight();

    if (padShape != PadShapeDisc)
        return { ix + iw * shareOf (xs, xValue), iy + ih * (1.0f - shareOf (ys, yValue)) };

    // The disc clamps its inputs; the square does not, so a value outside the range can place the
    // square's thumb outside innerArea.
    const auto nx = juce::jlimit (-1.0f, 1.0f, 2.0f * shareOf (xs, xValue) - 1.0f);
    const auto ny = juce::jlimit (-1.0f, 1.0f, 2.0f * shareOf (ys, yValue) - 1.0f);
    const auto angle = std::atan2 (ny, nx);
    const auto r = juce::jmax (std::abs (nx), std::abs (ny));
    // Only the width is used, which relies on innerArea being square; SetPadShape guarantees this
    // for the disc shape.
    const auto radius = iw / 2.0f;
    const auto centre = innerArea.getCentre();
    return { centre.x + std::cos (angle) * r * radius, centre.y + std::sin (angle) * r * radius };
}

// Inverts parametersToPolarPosition. On the disc, the distance from the centre is capped at the
// radius and normalised to r. The dominant component of the angle then decides which of nx and ny
// equals plus or minus r, and the other is rebuilt through the tangent. Example: a rim point at 45
// degrees has equal cos and sin, so it takes the else branch with ny = 1 and nx = 1 / tan(45) = 1,
// giving both maxima.
std::pair<float, float> XyPad::polarPositionToParameters (juce::Point<float> position) const
{
    const auto& xs = xSlider.slider;
    const auto& ys = ySlider.slider;
    const auto xMin = (float) xs.getMinimum(), yMin = (float) ys.getMinimum();
    const auto xSpan = rangeOf (xs), ySpan = rangeOf (ys);

    if (padShape != PadShapeDisc)
    {
        // Not clamped: the knobs clamp (and snap) when the values are set.
        return { xMin + xSpan * (position.x - innerArea.getX()) / innerArea.getWidth(),
                 yMin + ySpan * (innerArea.getBottom() - position.y) / innerArea.getHeight() };
    }

    const auto radius = innerArea.getWidth() / 2.0f;
    const auto centre = innerArea.getCentre();
    const auto dx = position.x - centre.x;
    const auto dy = position.y - centre.y;
    const auto angle = std::atan2 (dy, dx);
    // innerArea is at least 1 pixel wide, so the radius is at least 0.5 and this never divides by
    // zero. At the exact centre, atan2(0, 0) gives 0 and r = 0, which yields both mid values.
    const auto r = juce::jmin (std::sqrt (dx * dx + dy * dy), radius) / radius;
    const auto c = std::cos (angle), s = std::sin (angle);

    float nx = 0.0f, ny = 0.0f;
    if (std::abs (c) > std::abs (s))
    {
        nx = c < 0.0f ? -r : r;
        ny = nx * std::tan (angle);
    }
    else
    {
        ny = s < 0.0f ? -r : r;
        // The tangent becomes huge near vertical angles; below the threshold the X component is
        // taken as 0.
        nx = std::abs (c) < 0.0001f ? 0.0f : ny / std::tan (angle);
    }

    // Maps -1..1 to minimum..minimum + span and clamps the result. Example: n = 0 gives the middle
    // of the range.
    const auto toValue = [] (float n, float minimum, float span)
    {
        const auto value = n < -1.0f ? minimum : minimum + span * (juce::jmin (n, 1.0f) * 0.5f + 0.5f);
        return juce::jlimit (minimum, minimum + span, value);
    };
    return { toValue (nx, xMin, xSpan), toValue (ny, yMin, ySpan) };
}

// A strip barThickness high along the bottom of padArea, not innerArea. Its right end is cut at 45
// degrees so that it meets the Y bar along the diagonal into the bottom-right corner.
juce::Path XyPad::getXBarShape() const
{
    const auto px = padArea.getX(), right = padArea.getRight(), bottom = padArea.getBottom();
    juce::Path bar;
    bar.startNewSubPath (px, bottom - barThickness);
    bar.lineTo (right - barThickness, bottom - barThickness);
    bar.lineTo (right, bottom);
    bar.lineTo (px, bottom);
    bar.closeSubPath();
    return bar;
}

// The matching strip down the right edge, sharing the same diagonal with the X bar.
juce::Path XyPad::getYBarShape() const
{
    const auto py = padArea.getY(), right = padArea.getRight(), bottom = padArea.getBottom();
    juce::Path bar;
    bar.startNewSubPath (right - barThickness, py);
    bar.lineTo (right, py);
    bar.lineTo (right, bottom);
    bar.lineTo (right - barThickness, bottom - barThickness);
    bar.closeSubPath();
    return bar;
}

// ---- Layout ------------------------------------------------------------------------------------------------------

void XyPad::resized()
{
    // Areas must be rebuilt before the thumb is re-derived, because both mappings read innerArea.
    // The slider argument is ignored, so one call would do for both axes.
    SetPadShape (padShape, (juce::Justification::Flags) justification);
    sliderValueChanged (&xSlider.slider);
    sliderValueChanged (&ySlider.slider);

    // The lock icons sit at 30% of the pad size from its centre. The X icon's top-left corner is
    // below and right of the centre; the Y icon's bottom-right corner is above and left. Example:
    // a 100 x 100 pad at the origin puts the X icon at (80, 80) and ends the Y icon at (20, 20).
    const auto cx = (double) padArea.getX() + (double) padArea.getWidth() / 2.0;
    const auto cy = (double) padArea.getY() + (double) padArea.getHeight() / 2.0;
    const auto pw = (double) padArea.getWidth(), ph = (double) padArea.getHeight();
    xLockIcon.setBounds ((int) (cx + 0.3 * pw), (int) (cy + 0.3 * ph), LockIcon::iconWidth, LockIcon::iconHeight);
    yLockIcon.setBounds ((int) (cx - 0.3 * pw - LockIcon::iconWidth),
                         (int) (cy - 0.3 * ph - LockIcon::iconHeight),
                         LockIcon::iconWidth,
                         LockIcon::iconHeight);

    updateModulationDisplay();

    // A pad modulated before it had its size placed the marker against an empty area, at its corner.
    if (isModulated)
        modulatedPosition = computeModulatedPosition();
}

bool XyPad::isOnBar (juce::Point<float> position, bool xBar) const
{
    // Exact geometry rather than path containment, so that the mitre line the bars share counts for both
    // and the X bar, tested first, takes a press on it.
    const auto bounds = (xBar ? getXBarShape() : getYBarShape()).getBounds();
    if (!(bounds.getX() <= position.x && position.x <= bounds.getRight() && bounds.getY() <= position.y
          && position.y <= bounds.getBottom()))
        return false;

    // Inside the shared corner square, the diagonal splits the bars. Example: a point 2 px from
    // the right and 8 px from the bottom fails the X test (2 >= 8 is false) and passes the Y test.
    const auto fromRight = padArea.getRight() - position.x;
    const auto fromBottom = padArea.getBottom() - position.y;
    return xBar ? fromRight >= fromBottom : fromBottom >= fromRight;
}

// Points outside padArea, or outside the circle for the disc, are not the pad's, so clicks there
// fall through to whatever lies behind.
bool XyPad::hitTest (int x, int y)
{
    const auto point = juce::Point<float> ((float) x, (float) y);
    if (padShape == PadShapeDisc)
        return point.getDistanceFrom (padArea.getCentre()) <= padArea.getWidth() / 2.0f;
    return padArea.contains (point);
}

// ---- Value and modulation state ----------------------------------------------------------------------------------

void XyPad::sliderValueChanged (juce::Slider*)
{
    thumbPosition = parametersToPolarPosition ((float) xSlider.slider.getValue(), (float) ySlider.slider.getValue());
    updateModulationDisplay();
    repaint();
}

// Returns without touching any flag when the manager, the system or an id is missing, so the
// previous state stays. A selected source that is not in the system's source list is shown in
// grey.
void XyPad::updateModulationDisplay()
{
    auto* manager = getUIManager();
    auto* system = getModulationSystem();
    if (manager == nullptr || system == nullptr || xParameterId.isEmpty() || yParameterId.isEmpty())
        return;

    const auto selected = manager->getSelectedSourceId();
    modulationBarsActive = selected.isNotEmpty();
    if (modulationBarsActive)
    {
        const auto& infos = system->getSourceInfos();
        const auto info = infos.find (selected);
        selectedSourceColour = info != infos.end() ? info->second.colour : juce::Colours::grey;
    }

    // The marker position is reset only when modulation begins; after that, timerCallback moves
    // it.
    const auto wasModulated = isModulated;
    isModulated = anyAxisModulated();

    // The marker appears where the modulated value is, not where it was last drawn long ago (or at the
    // origin before any timer tick).
    if (isModulated && !wasModulated)
        modulatedPosition = computeModulatedPosition();
}

// Broadcast by the UI manager this pad registered with in setSharedData.
void XyPad::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateModulationDisplay();
    repaint();
    updateTimerState();
}

// The `|| isModulated` keeps the timer alive for one more tick after modulation ends, so
// timerCallback can see the change, clear the flag and repaint. timerRunning mirrors the timer
// state so start and stop are only called on a change.
void XyPad::updateTimerState()
{
    const auto shouldRun = isVisible() && getModulationSystem() != nullptr && xParameterId.isNotEmpty()
                           && yParameterId.isNotEmpty() && (anyAxisModulated() || isModulated);

    if (shouldRun && !timerRunning)
    {
        startTimer (timerIntervalMs);
        timerRunning = true;
    }
    else if (!shouldRun && timerRunning)
    {
        stopTimer();
        timerRunning = false;
    }
}

void XyPad::visibilityChanged() { updateTimerState(); }

// Polled here because a lock change sends the pad nothing. The repaint makes paint's syncLockIcons
// update the icons. This polling only happens while the timer runs.
void XyPad::timerCallback()
{
    const auto xLocked = xSlider.isParameterLocked();
    const auto yLocked = ySlider.isParameterLocked();
    if (xLocked != xLockedCache || yLocked != yLockedCache)
    {
        xLockedCache = xLocked;
        yLockedCache = yLocked;
        repaint();
    }

    if (auto* system = getModulationSystem();
        system != nullptr && xParameterId.isNotEmpty() && yParameterId.isNotEmpty())
    {
        if (const auto modulated = anyAxisModulated(); modulated != isModulated)
        {
            isModulated = modulated;
            repaint();
            updateTimerState();
        }

        // The marker is redrawn only after it moves more than 1 px from where it was last drawn.
        // Example: a drift of 0.6 px per tick repaints on the second tick, once the drift reaches
        // 1.2 px.
        if (isModulated)
        {
            const auto position = computeModulatedPosition();
            if (position.getDistanceFrom (modulatedPosition) > 1.0f)
            {
                modulatedPosition = position;
                repaint();
            }
        }
    }

    // Stops the timer once neither axis is modulated and isModulated has been cleared above.
    updateTimerState();
}

// Falls back to the unmodulated thumb position when there is no modulation system.
juce::Point<float> XyPad::computeModulatedPosition() const
{
    auto* system = getModulationSystem();
    const auto& xs = xSlider.slider;
    const auto& ys = ySlider.slider;
    const auto xValue = (float) xs.getValue(), yValue = (float) ys.getValue();
    if (system == nullptr)
        return parametersToPolarPosition (xValue, yValue);

    const auto voice = focusedVoice();
    const auto modX = system->getCurrentModulatedValue (
        xParameterId, xValue, (float) xs.getMinimum(), (float) xs.getMaximum(), voice);
    auto modY = system->getCurrentModulatedValue (
        yParameterId, yValue, (float) ys.getMinimum(), (float) ys.getMaximum(), voice);

    // The disc puts larger Y values lower on screen; mirroring the offset makes positive modulation move
    // the marker up, as on the square.
    if (padShape == PadShapeDisc)
        modY = 2.0f * yValue - modY;

    return parametersToPolarPosition (modX, modY);
}

// ---- Mouse -------------------------------------------------------------------------------------------------------

void XyPad::openMenuOnce()
{
    if (menuOpen)
        return;
    menuOpen = true;
    showPopupMenuCustom();
}

// The values are sent asynchronously, so thumbPosition follows later, when sliderValueChanged
// arrives from the message loop.
void XyPad::moveThumbTo (juce::Point<float> position)
{
    const auto [x, y] = polarPositionToParameters (position);
    xSlider.slider.setValue (x, juce::sendNotificationAsync);
    ySlider.slider.setValue (y, juce::sendNotificationAsync);
    repaint();

    if (bubblesShown)
        updateCustomTooltips();
}

// A press on a bar while a source is selected starts a connection-amount drag and does not move
// the thumb. The amount is read for voice 0. Any other press starts a new undo transaction, so
// this gesture's edits are kept apart from earlier ones, and the thumb jumps to the press.
void XyPad::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        openMenuOnce();
        return;
    }

    if (sharedData != nullptr)
    {
        const auto selected = getSelectedSource();
        const auto onX = isOnBar (e.position, true);
        // The Y bar is tested only if the X bar missed, so a press on the shared diagonal goes to
        // X.
        const auto onY = !onX && isOnBar (e.position, false);

        if (getUIManager() != nullptr && selected.isNotEmpty() && modulationBarsActive && (onX || onY))
        {
            if (auto* system = getModulationSystem())
            {
                modulationDragActive = true;
                dragOnX = onX;
                dragStart = e.position;
                dragSourceId = selected;
                dragStartAmount = dragCurrentAmount =
                    system->getConnectionAmount (onX ? xParameterId : yParameterId, selected, 0);
            }
            return;
        }

        if (auto* undo = getUndoManager())
            undo->beginNewTransaction();
    }

    moveThumbTo (e.position);
}

// Dragging up raises the amount. Example: 40 px upward adds 40 * 0.005 = 0.2, or 0.02 with Ctrl
// held, and the result is clamped to -1..1. If the selection is cleared mid-drag, moves are
// ignored, but the drag stays active until release.
void XyPad::mouseDrag (const juce::MouseEvent& e)
{
    if (!modulationDragActive)
    {
        moveThumbTo (e.position);
        return;
    }

    auto* system = getModulationSystem();
    if (system == nullptr || getSelectedSource().isEmpty())
        return;

    const auto step = e.mods.isCtrlDown() ? fineBarDragStep : barDragStep;
    dragCurrentAmount = juce::jlimit (-1.0f, 1.0f, dragStartAmount + (dragStart.y - e.position.y) * step);
    // The source the drag started with, so that the undo step recorded at release matches the edit.
    system->setConnectionAmountAllVoicesInternal (
        dragOnX ? xParameterId : yParameterId, dragSourceId, dragCurrentAmount);
    updateModulationDisplay();
    repaint();
}

// The whole drag becomes one undo step, from the amount read at the press to the last amount set.
void XyPad::mouseUp (const juce::MouseEvent& e)
{
    if (modulationDragActive)
    {
        if (auto* undo = getUndoManager())
            ModulationAmountAction::recordDrag (getModulationSystem(),
                                                undo,
                                                dragOnX ? xParameterId : yParameterId,
                                                dragSourceId,
                                                dragStartAmount,
                                                dragCurrentAmount);
        modulationDragActive = false;
        dragSourceId.clear();
        return;
    }

    dragSourceId.clear();
    if (e.mods.isRightButtonDown())
        openMenuOnce();
}

// Notifies both adaptors only when the pointer crosses the padArea edge, never on each move.
void XyPad::updatePadAreaHighlight (juce::Point<float> position)
{
    const auto inside = padArea.contains (position);
    if (inside && !padAreaEntered)
    {
        padAreaEntered = true;
        xAdaptor.notifyPadAreaEntered();
        yAdaptor.notifyPadAreaEntered();
    }
    else if (!inside && padAreaEntered)
    {
        padAreaEntered = false;
        xAdaptor.notifyPadAreaExited();
        yAdaptor.notifyPadAreaExited();
    }
}

// Each bubble is put on the desktop only once, as a temporary window that ignores clicks, and is
// styled with the pad's look and feel on every entry.
void XyPad::mouseEnter (const juce::MouseEvent& e)
{
    bubblesShown = true;
    for (auto* bubble : { xBubble.get(), yBubble.get() })
    {
        bubble->setLookAndFeel (&getLookAndFeel());
        if (!bubble->isOnDesktop())
            bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary
                                  | juce::ComponentPeer::windowIgnoresMouseClicks);
    }
    updateCustomTooltips();

    if (padArea.contains (e.position) && !padAreaEntered)
        updatePadAreaHighlight (e.position);
}

void XyPad::mouseMove (const juce::MouseEvent& e)
{
    if (bubblesShown)
        updateCustomTooltips();
    updatePadAreaHighlight (e.position);
}

// The bubbles stay on the desktop; they are only hidden.
void XyPad::hideBubbles()
{
    bubblesShown = false;
    xBubble->setVisible (false);
    yBubble->setVisible (false);
}

// Leaving the component always ends the highlight, even if the last move inside did not cross the
// padArea edge.
void XyPad::mouseExit (const juce::MouseEvent&)
{
    hideBubbles();

    if (padAreaEntered)
    {
        padAreaEntered = false;
        xAdaptor.notifyPadAreaExited();
        yAdaptor.notifyPadAreaExited();
    }
}

// ---- Painting ----------------------------------------------------------------------------------------------------

void XyPad::syncLockIcons()
{
    xLockIcon.setLocked (xSlider.isParameterLocked());
    yLockIcon.setLocked (ySlider.isParameterLocked());
}

// Drawing order sets the stacking: the background, then the spread, axes, bars and title, then the
// modulation marker, with the thumb drawn last on top.
void XyPad::paint (juce::Graphics& g)
{
    syncLockIcons();

    g.setColour (findColour (CustomLookAndFeel::padBackgroundColour));
    if (padShape == PadShapeDisc)
        g.fillEllipse (padArea);
    else
        g.fillRoundedRectangle (padArea, 10.0f);

    paintSpread (g);
    paintAxes (g);
    paintBars (g);
    paintTitle (g);

    const auto joystick = findColour (CustomLookAndFeel::joystickColour);
    if (isModulated)
    {
        const auto marker = juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (modulatedPosition);
        g.setColour (joystick.withAlpha (0.6f));
        g.fillEllipse (marker);
        g.setColour (joystick.withAlpha (0.6f).brighter (0.3f));
        g.drawEllipse (marker, 1.0f);
    }

    g.setColour (joystick);
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (thumbPosition));
}

void XyPad::paintSpread (juce::Graphics& g)
{
    auto* system = getModulationSystem();
    if (!isModulated || system == nullptr)
        return;

    const auto voice = focusedVoice();
    const auto depthX = system->getTotalModulationDepth (xParameterId, voice);
    const auto depthY = system->getTotalModulationDepth (yParameterId, voice);
    if (depthX == 0.0f && depthY == 0.0f)
        return;

    const auto spanOf = [] (const juce::Slider& s, float depth)
    {
        const auto value = (float) s.getValue();
        const auto minimum = (float) s.getMinimum(), maximum = (float) s.getMaximum();
        const auto reach = depth * (maximum - minimum);
        return std::pair { juce::jmax (value - reach, minimum), juce::jmin (value + reach, maximum) };
    };
    const auto [loX, hiX] = spanOf (xSlider.slider, depthX);
    const auto [loY, hiY] = spanOf (ySlider.slider, depthY);
    const auto colour = findColour (CustomLookAndFeel::padBackgroundColour).brighter (0.4f);

    if (padShape != PadShapeDisc)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (
            juce::Rectangle<float> (parametersToPolarPosition (loX, hiY), parametersToPolarPosition (hiX, loY)), 5.0f);
        return;
    }

    // The parameter rectangle's outline traced through the disc mapping.
    juce::Path outline;
    outline.startNewSubPath (parametersToPolarPosition (loX, hiY));
    const auto lerp = [] (float a, float b, int i) { return a + (b - a) * (float) i / (float) discSteps; };
    for (int i = 1; i <= discSteps; ++i)
        outline.lineTo (parametersToPolarPosition (lerp (loX, hiX, i), hiY));
    for (int i = 1; i <= discSteps; ++i)
        outline.lineTo (parametersToPolarPosition (hiX, lerp (hiY, loY, i)));
    for (int i = 1; i <= discSteps; ++i)
        outline.lineTo (parametersToPolarPosition (lerp (hiX, loX, i), loY));
    for (int i = 1; i < discSteps; ++i)
        outline.lineTo (parametersToPolarPosition (loX, lerp (loY, hiY, i)));
    outline.closeSubPath();

    g.setColour (colour.withAlpha (0.8f));
    g.fillPath (outline);
    g.setColour (colour.withAlpha (0.2f));
    g.strokePath (outline, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The X label's right edge sits at 90% of the pad width, 5 px above the bottom. The Y label sits
// at the top-left, 10% down. Each crosshair line passes through the thumb in its axis colour.
void XyPad::paintAxes (juce::Graphics& g)
{
    const auto labelFont = juce::Font (10.0f, juce::Font::plain);
    const auto fh = labelFont.getHeight();
    const auto px = padArea.getX(), py = padArea.getY(), pw = padArea.getWidth(), ph = padArea.getHeight();
    const auto centre = padArea.getCentre();
    const auto radius = pw / 2.0f;
    g.setFont (labelFont);

    g.setColour (findColour (CustomLookAndFeel::padXColour));
    if (xLabel.isNotEmpty())
    {
        const auto w = (int) std::ceil (labelFont.getStringWidthFloat (xLabel));
        g.drawText (xLabel,
                    juce::Rectangle<int> ((int) (px + 0.9f * pw - (float) w), (int) (py + ph - 5.0f - fh), w, (int) fh),
                    juce::Justification::bottomRight,
                    true);
    }
    if (padShape != PadShapeDisc)
        g.drawLine (px, thumbPosition.y, px + pw, thumbPosition.y, 1.0f);
    else if (const auto dy = thumbPosition.y - centre.y; std::abs (dy) < radius)
    {
        const auto half = std::sqrt (radius * radius - dy * dy);
        g.drawLine (centre.x - half, thumbPosition.y, centre.x + half, thumbPosition.y, 1.0f);
    }

    g.setColour (findColour (CustomLookAndFeel::padYColour));
    if (yLabel.isNotEmpty())
    {
        const auto w = (int) std::ceil (labelFont.getStringWidthFloat (yLabel));
        g.drawText (yLabel,
                    juce::Rectangle<int> ((int) (px + 5.0f), (int) (py + 0.1f * ph), w, (int) fh),
                    juce::Justification::topLeft,
                    true);
    }
    if (padShape != PadShapeDisc)
        g.drawLine (thumbPosition.x, py, thumbPosition.x, py + ph, 1.0f);
    else if (const auto dx = thumbPosition.x - centre.x; std::abs (dx) < radius)
    {
        const auto half = std::sqrt (radius * radius - dx * dx);
        g.drawLine (thumbPosition.x, centre.y - half, thumbPosition.x, centre.y + half, 1.0f);
    }
}

// Each bar is clipped to its own shape and filled faintly. It then shows the selected source's
// reach, value +/- |amount| * range clamped to the range, and finally a 2 px tick at the current
// value. Example: a 100 px X bar over range 0..1 with value 0.5 and amount 0.25 gets a band from
// 25 to 75 px. The Y bar measures from its bottom. A muted source is drawn in grey.
void XyPad::paintBars (juce::Graphics& g)
{
    auto* manager = getUIManager();
    auto* system = getModulationSystem();
    const auto selected = getSelectedSource();
    if (!modulationBarsActive || manager == nullptr || selected.isEmpty())
        return;

    const auto colour =
        system != nullptr && system->isSourceMuted (selected) ? juce::Colours::grey : selectedSourceColour;

    const auto paintBar = [&] (const juce::Path& bar, const juce::Slider& s, const juce::String& id, bool horizontal)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (bar);
        const auto box = bar.getBounds();
        g.setColour (colour.withAlpha (0.2f));
        g.fillRect (box);

        const auto value = (float) s.getValue();
        const auto minimum = (float) s.getMinimum(), maximum = (float) s.getMaximum();
        const auto amount = system != nullptr && id.isNotEmpty() ? system->getConnectionAmount (id, selected, 0) : 0.0f;

        if (amount != 0.0f)
        {
            const auto reach = std::abs (amount) * (maximum - minimum);
            const auto lo = shareOf (s, juce::jmax (value - reach, minimum));
            const auto hi = shareOf (s, juce::jmin (value + reach, maximum));
            g.setColour (colour.withAlpha (0.8f));
            if (horizontal)
                g.fillRect (juce::Rectangle<float> (
                    box.getX() + lo * box.getWidth(), box.getY(), (hi - lo) * box.getWidth(), box.getHeight()));
            else
                g.fillRect (juce::Rectangle<float> (
                    box.getX(), box.getBottom() - hi * box.getHeight(), box.getWidth(), (hi - lo) * box.getHeight()));
        }

        g.setColour (colour);
        const auto share = shareOf (s, value);
        if (horizontal)
            g.fillRect (
                juce::Rectangle<float> (box.getX() - 1.0f + share * box.getWidth(), box.getY(), 2.0f, box.getHeight()));
        else
            g.fillRect (juce::Rectangle<float> (
                box.getX(), box.getBottom() - 1.0f - share * box.getHeight(), box.getWidth(), 2.0f));
    };

    paintBar (getXBarShape(), xSlider.slider, xParameterId, true);
    paintBar (getYBarShape(), ySlider.slider, yParameterId, false);
}

// A tab centred on the top edge, 10 px wider than the text on each side, with only its bottom
// corners rounded. Its height grows with 2% of the pad height.
void XyPad::paintTitle (juce::Graphics& g)
{
    if (title.isEmpty())
        return;

    const auto font = juce::Font (12.0f, juce::Font::plain);
    const auto th = font.getHeight();
    const auto w = std::ceil (font.getStringWidthFloat (title));
    const auto tx = padArea.getX() + padArea.getWidth() / 2.0f - w / 2.0f;
    const auto py = padArea.getY(), ph = padArea.getHeight();

    juce::Path tab;
    tab.addRoundedRectangle (tx - 10.0f, py, w + 20.0f, th + 5.0f + 0.02f * ph, 5.0f, 5.0f, false, false, true, true);
    g.setColour (findColour (CustomLookAndFeel::padTitleBackgroundColour));
    g.fillPath (tab);

    g.setColour (findColour (CustomLookAndFeel::padTitleColour));
    g.setFont (font);
    g.drawText (title,
                juce::Rectangle<int> ((int) tx, (int) (py + 0.02f * ph), (int) w, (int) th),
                juce::Justification::centredTop,
                true);
}

/*
 * Tests XyPad's layout, value mapping, mouse handling, modulation bars, marker timer, axis
 * adaptors and painting through the XyPadTest fixture. As the cases here show, that pad is 220 ×
 * 200 with a 200 × 200 square area at x 10, mapping X over 0..1 and Y over 0..10. XyPadDiscTest
 * adds a second, disc-shaped pad on the PIM2 direction parameters. A press moves the knobs'
 * current values, which reach the parameters through attachments. The thumb, bars and marker are
 * checked both as positions and as pixel colours in snapshots.
 */
#include "gui/visualisers/XyPadTestSupport.h"

#include "parameters/LockableParameters.h"

#include <cmath>

namespace
{
using xytest::XyPadTest;

// Pixel tolerance for mapped positions; value round trips use tighter bounds written in place.
constexpr float tolerance = 0.01f;

// A disc pad on the noise field's direction (-1..1 on both axes), 200 × 200.
class XyPadDiscTest : public XyPadTest
{
protected:
    void SetUp() override
    {
        XyPadTest::SetUp();
        // Built on the direction parameters, which run from -1 to 1 on both axes.
        build (disc, PIM2_DIR_X, PIM2_DIR_Y, PadShapeDisc);
        disc.setBounds (0, 0, 200, 200);
    }

    void TearDown() override
    {
        // Detaches the disc's look-and-feel before the fixture tears down, as the tests do for
        // every extra pad.
        disc.setLookAndFeel (nullptr);
        XyPadTest::TearDown();
    }

    XyPad disc;
};

// Records each highlight enter and exit, in order, together with the control that raised it.
struct Recorder : IParameterControl::HighlightListener
{
    void highlightZoneEntered (IParameterControl* control) override { events.push_back ({ control, true }); }
    void highlightZoneExited (IParameterControl* control) override { events.push_back ({ control, false }); }
    std::vector<std::pair<IParameterControl*, bool>> events;
};
} // namespace

TEST_F (XyPadTest, LaysOutThePadByShapeAndJustification)
{
    struct Case
    {
        int shape, justification, width, height;
        juce::Rectangle<float> padArea;
    };
    // Each case gives the pad area that a shape and justification should produce. For example,
    // shape 1 in a 220 × 200 component gives the largest square, 200, at x 10. Shape 3 in the last
    // case fills the whole 300 × 100 bounds.
    const Case cases[] = {
        { 1, 20, 220, 200, { 10, 0, 200, 200 } },  { 2, 20, 200, 260, { 0, 60, 200, 200 } },
        { 1, 36, 300, 100, { 100, 0, 100, 100 } }, { 1, 9, 300, 100, { 0, 0, 100, 100 } },
        { 1, 18, 100, 300, { 0, 200, 100, 100 } }, { 1, 64, 300, 100, { 100, 0, 100, 100 } },
        { 1, 128, 300, 100, { 0, 0, 100, 100 } },  { 3, 20, 300, 100, { 0, 0, 300, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.shape) + " / " + juce::String (c.justification));
        pad.SetPadShape ((ePadShape) c.shape, c.justification);
        pad.setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (pad.getPadArea(), c.padArea);
        // The inner area is the pad area inset by 5 on each side; the value mappings below run
        // across it.
        EXPECT_EQ (pad.getInnerArea(), c.padArea.reduced (5.0f));
    }

    pad.SetPadShape (PadShapeSquare, (juce::Justification::Flags) bottomCentred);
    pad.setBounds (0, 0, 220, 200);
    // Both lock icons are 20 × 30: X near the pad's bottom right, Y near its top left.
    EXPECT_EQ (pad.getXLockIcon().getBounds(), juce::Rectangle<int> (170, 160, 20, 30));
    EXPECT_EQ (pad.getYLockIcon().getBounds(), juce::Rectangle<int> (30, 10, 20, 30));
}

TEST_F (XyPadTest, ATinyPadKeepsAOnePixelInnerAreaAndFiniteMappings)
{
    for (const auto shape : { PadShapeSquare, PadShapeDisc })
    {
        pad.SetPadShape (shape, (juce::Justification::Flags) bottomCentred);
        // A 6 × 6 pad inset by 5 would have no inner area left; it is held at 1 × 1, and both
        // mappings stay finite even for out-of-range inputs.
        pad.setBounds (0, 0, 6, 6);
        EXPECT_EQ (pad.getInnerArea().getWidth(), 1.0f);
        EXPECT_EQ (pad.getInnerArea().getHeight(), 1.0f);

        const auto position = pad.parametersToPolarPosition (0.3f, 7.0f);
        const auto [x, y] = pad.polarPositionToParameters ({ 2.0f, 9.0f });
        EXPECT_TRUE (std::isfinite (position.x) && std::isfinite (position.y));
        EXPECT_TRUE (std::isfinite (x) && std::isfinite (y));
    }
}

TEST_F (XyPadTest, SquareMapsValuesBothWaysWithTheYMaximumAtTheTop)
{
    struct Case
    {
        float x, y;
        juce::Point<float> position;
    };
    // The inner area runs 15..205 across and 5..195 down; X maps left to right and Y bottom to
    // top. For example, (0.25, 7.5) gives x = 15 + 0.25 × 190 = 62.5 and y = 195 − 0.75 × 190 =
    // 52.5.
    const Case cases[] = {
        { 0.0f, 10.0f, { 15, 5 } },
        { 1.0f, 0.0f, { 205, 195 } },
        { 0.5f, 5.0f, { 110, 100 } },
        { 0.25f, 7.5f, { 62.5f, 52.5f } },
    };

    for (const auto& c : cases)
    {
        const auto position = pad.parametersToPolarPosition (c.x, c.y);
        EXPECT_NEAR (position.x, c.position.x, tolerance);
        EXPECT_NEAR (position.y, c.position.y, tolerance);
        const auto [x, y] = pad.polarPositionToParameters (c.position);
        EXPECT_NEAR (x, c.x, 1.0e-4f);
        EXPECT_NEAR (y, c.y, 1.0e-4f);
    }

    // Positions outside the pad map outside the range; the knobs clamp when the values are set.
    const auto [x, y] = pad.polarPositionToParameters ({ -85.0f, 400.0f });
    EXPECT_LT (x, 0.0f);
    EXPECT_LT (y, 0.0f);
    // Dragging to (-85, 400), left of and below the pad, sets both knobs to their minimum.
    // Dragging to (400, -85), right and above, sets X to 1 and Y to 10.
    press (pad, { 110, 100 });
    drag (pad, { -85.0f, 400.0f });
    EXPECT_EQ (pad.getXSlider().getCurrentValue(), 0.0);
    EXPECT_EQ (pad.getYSlider().getCurrentValue(), 0.0);
    drag (pad, { 400.0f, -85.0f });
    EXPECT_EQ (pad.getXSlider().getCurrentValue(), 1.0);
    EXPECT_EQ (pad.getYSlider().getCurrentValue(), 10.0);
    release (pad, { 400.0f, -85.0f });
}

TEST_F (XyPadDiscTest, DiscPutsTheMaximumPairBottomRightOnTheRimAndClampsBeyondIt)
{
    // The disc's centre is 100 with radius 95. The pair (1, 1) lies on the rim at 45 degrees, at
    // 100 + 95 × √0.5 ≈ 167.2 on both axes.
    const auto rim = 100.0f + 95.0f * std::sqrt (0.5f);
    struct Case
    {
        float x, y;
        juce::Point<float> position;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, { rim, rim } }, { 0.0f, 0.0f, { 100, 100 } }, { -1.0f, -1.0f, { 200 - rim, 200 - rim } },
        { 1.0f, 0.0f, { 195, 100 } }, { 0.0f, -1.0f, { 100, 5 } },  { 0.5f, 0.25f, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        const auto position = disc.parametersToPolarPosition (c.x, c.y);
        // A zero expected position means only the round trip is checked, as for (0.5, 0.25).
        if (c.position != juce::Point<float>())
        {
            EXPECT_NEAR (position.x, c.position.x, tolerance);
            EXPECT_NEAR (position.y, c.position.y, tolerance);
        }
        const auto [x, y] = disc.polarPositionToParameters (position);
        EXPECT_NEAR (x, c.x, 1.0e-3f);
        EXPECT_NEAR (y, c.y, 1.0e-3f);
    }

    // (400, 100) lies far right of the rim at the centre's height; it maps to exactly (1, 0), not
    // beyond.
    const auto [x, y] = disc.polarPositionToParameters ({ 400.0f, 100.0f });
    EXPECT_FLOAT_EQ (x, 1.0f);
    EXPECT_NEAR (y, 0.0f, 1.0e-6f);

    // hitTest follows the shape: the disc rejects its corner, and the square pad rejects the
    // 10-pixel strip to its left.
    EXPECT_TRUE (disc.hitTest (100, 100));
    EXPECT_FALSE (disc.hitTest (5, 5)) << "the corner outside the disc";
    EXPECT_TRUE (pad.hitTest (11, 1));
    EXPECT_FALSE (pad.hitTest (5, 100)) << "beside the square";
}

TEST_F (XyPadTest, APressMovesBothValuesThroughTheKnobs)
{
    // (62.5, 52.5) is the square position of (0.25, 7.5), so the press sets both knobs to those
    // values within rounding.
    press (pad, { 62.5f, 52.5f });
    EXPECT_NEAR (pad.getXSlider().getCurrentValue(), 0.25, 0.002);
    EXPECT_NEAR (pad.getYSlider().getCurrentValue(), 7.5, 0.002);
    release (pad, { 62.5f, 52.5f });

    // The values reach the parameters through the knobs' attachments.
    const auto* x = processor.parameters.getParameter (xId());
    // The parameter is compared in its real range via convertFrom0to1, pumping the loop until the
    // knob's value arrives.
    EXPECT_TRUE (guitest::pumpUntil ([&] { return std::abs (x->convertFrom0to1 (x->getValue()) - 0.25f) <= 0.002f; }))
        << x->convertFrom0to1 (x->getValue());
    EXPECT_LT (pad.getThumbPosition().getDistanceFrom (pad.parametersToPolarPosition (0.25f, 7.5f)), 0.01f);
}

TEST_F (XyPadTest, BarsLieAlongTheBottomAndRightAndThePressWhereTheyMeetActsOnX)
{
    // The X bar is a 10-high strip along the pad area's bottom and the Y bar a 10-wide strip along
    // its right; they overlap in the 10 × 10 corner at (200, 190).
    EXPECT_EQ (pad.getXBarShape().getBounds(), juce::Rectangle<float> (10, 190, 200, 10));
    EXPECT_EQ (pad.getYBarShape().getBounds(), juce::Rectangle<float> (200, 0, 10, 200));

    // Without a selected source the bars are not there: a press there moves the thumb.
    press (pad, { 100, 195 });
    EXPECT_FALSE (pad.isBarDragActive());
    release (pad, { 100, 195 });

    select (source (0));
    EXPECT_TRUE (pad.isModulationBarsActive());
    // The corner press at (205, 195) lies in both bars and is taken as X.
    for (const auto& [at, onX] : { std::pair { juce::Point<float> (205, 195), true },
                                   std::pair { juce::Point<float> (100, 195), true },
                                   std::pair { juce::Point<float> (205, 100), false } })
    {
        const auto before = pad.getXSlider().getCurrentValue();
        press (pad, at);
        EXPECT_TRUE (pad.isBarDragActive());
        EXPECT_EQ (pad.isBarDragOnX(), onX) << at.toString();
        EXPECT_EQ (pad.getXSlider().getCurrentValue(), before) << "a bar press leaves the values";
        release (pad, at);
    }
}

TEST_F (XyPadTest, BarDragsSetTheAmountOnEveryVoiceAsOneUndoStep)
{
    select (source (1));
    const auto name = "Modulation: " + xId();
    // Counts undo entries with this name before the drags; each drag must add exactly one.
    const auto steps = countOf (name);

    struct Case
    {
        float distance;
        juce::ModifierKeys mods;
        float expected;
    };
    // Dragging up 100 pixels gives 0.5, so 200 pixels make one unit, and holding Ctrl makes the
    // same drag ten times finer, 0.05. Drags of 500 pixels clamp at ±1.
    const Case cases[] = {
        { 100.0f, guitest::leftButton, 0.5f },
        { 100.0f, guitest::leftButton.withFlags (juce::ModifierKeys::ctrlModifier), 0.05f },
        { 500.0f, guitest::leftButton, 1.0f },
        { -500.0f, guitest::leftButton, -1.0f },
    };

    int recorded = 0;
    for (const auto& c : cases)
    {
        // Resets the amount to 0 before each case so the expected value is absolute, not
        // cumulative.
        connect (xId(), source (1), 0.0f);
        press (pad, { 100, 195 });
        drag (pad, { 100, 195 - c.distance }, c.mods);
        for (int voice = 0; voice < system().getNumVoiceContexts(); ++voice)
            EXPECT_NEAR (system().getConnectionAmount (xId(), source (1), voice), c.expected, 1.0e-5f) << voice;
        release (pad, { 100, 195 - c.distance });
        EXPECT_EQ (countOf (name), steps + ++recorded);
    }

    // Undoes only the last drag, the -500 one, back to the 0 it started from.
    undo().undo();
    EXPECT_EQ (system().getConnectionAmount (xId(), source (1), 0), 0.0f);

    // A release without net change records nothing.
    press (pad, { 205, 100 });
    drag (pad, { 205, 90 });
    drag (pad, { 205, 100 });
    release (pad, { 205, 100 });
    EXPECT_EQ (countOf ("Modulation: " + yId()), 0);
}

TEST_F (XyPadTest, MarkerAndTimerRunOnlyWhileAnAxisIsModulated)
{
    EXPECT_FALSE (pad.isTimerRunning()) << "an unmodulated pad costs no timer";

    connect (yId(), source (0), 0.3f);
    EXPECT_TRUE (pad.isPadModulated());
    EXPECT_TRUE (pad.isTimerRunning());
    // Still modulated, so the callback keeps the timer running.
    pad.timerCallback();
    EXPECT_TRUE (pad.isTimerRunning());

    // Hiding the pad stops the timer and showing it starts it again.
    pad.setVisible (false);
    EXPECT_FALSE (pad.isTimerRunning()) << "hidden";
    pad.setVisible (true);
    EXPECT_TRUE (pad.isTimerRunning());

    // Sets the amount on all voices to 0; the next callback finds no modulation and stops the
    // timer.
    system().setConnectionAmountAllVoicesInternal (yId(), source (0), 0.0f);
    pad.timerCallback();
    EXPECT_FALSE (pad.isPadModulated());
    EXPECT_FALSE (pad.isTimerRunning());
    // Still stopped after flush().
    flush();
    EXPECT_FALSE (pad.isTimerRunning());
}

// The panels hand a pad its modulation before its size: the marker must follow the layout instead of
// staying at the corner it got while the pad was empty.
TEST_F (XyPadTest, MarkerOfAPadModulatedBeforeItsLayoutLiesAtTheModulatedValue)
{
    XyPad late;
    build (late, xId(), yId(), PadShapeSquare);
    connect (yId(), source (0), 0.2f);
    ASSERT_TRUE (late.isPadModulated());

    late.setBounds (0, 0, 220, 200);
    EXPECT_TRUE (late.getPadArea().contains (late.getModulatedPosition())) << late.getModulatedPosition().toString();
    EXPECT_LT (late.getModulatedPosition().getDistanceFrom (late.getThumbPosition()), 60.0f);
    // Detaches the look-and-feel before the local pad is destroyed.
    late.setLookAndFeel (nullptr);
}

TEST_F (XyPadTest, AxisAdaptorsForwardToOneKnobEachAndShareThePadArea)
{
    auto& x = pad.getXAdaptor();
    auto& y = pad.getYAdaptor();
    EXPECT_EQ (x.getParameterID(), xId());
    EXPECT_EQ (y.getParameterID(), yId());
    EXPECT_EQ (x.getComponentForSlots(), &pad);
    ASSERT_FALSE (x.getAvoidanceZones().empty());
    EXPECT_EQ (x.getAvoidanceZones().front(), pad.getPadArea());
    EXPECT_EQ (y.getAvoidanceZones().front(), pad.getPadArea());

    const auto xs = x.getConnectionSlotSet();
    const auto ys = y.getConnectionSlotSet();
    // Slots sit at quarters of the full 220 × 200 bounds, not the pad area. X has them along the
    // top and bottom at 55, 110 and 165; Y has them along the left and right at 50, 100 and 150.
    EXPECT_EQ (xs.top, (std::vector<juce::Point<float>> { { 55, 0 }, { 110, 0 }, { 165, 0 } }));
    EXPECT_EQ (xs.bottom, (std::vector<juce::Point<float>> { { 55, 200 }, { 110, 200 }, { 165, 200 } }));
    EXPECT_TRUE (xs.left.empty() && xs.right.empty());
    EXPECT_EQ (ys.right, (std::vector<juce::Point<float>> { { 220, 50 }, { 220, 100 }, { 220, 150 } }));
    EXPECT_EQ (ys.left, (std::vector<juce::Point<float>> { { 0, 50 }, { 0, 100 }, { 0, 150 } }));
    EXPECT_TRUE (ys.top.empty() && ys.bottom.empty());

    // Locking and setting through one adaptor touch one parameter; the pad follows.
    setValues (0.5, 5.0);
    // Locking through the X adaptor locks only the X knob. The snapshot paints the pad so the
    // icons pick up the change.
    x.setParameterLocked (true);
    EXPECT_TRUE (pad.getXSlider().isParameterLocked());
    EXPECT_FALSE (pad.getYSlider().isParameterLocked());
    guitest::snapshot (pad);
    EXPECT_TRUE (pad.getXLockIcon().isLocked());
    EXPECT_FALSE (pad.getYLockIcon().isLocked());

    // Randomizing the locked X keeps 0.5. Y is retried up to ten times because a random value
    // could land on 5 again.
    x.randomizeParameter();
    EXPECT_EQ (x.getCurrentValue(), 0.5) << "locked";
    for (int attempt = 0; attempt < 10 && y.getCurrentValue() == 5.0; ++attempt)
        y.randomizeParameter();
    EXPECT_NE (y.getCurrentValue(), 5.0);
    // Pumps until the thumb sits at the new Y value.
    EXPECT_TRUE (guitest::pumpUntil (
        [&]
        {
            return pad.getThumbPosition().getDistanceFrom (
                       pad.parametersToPolarPosition (0.5f, (float) y.getCurrentValue()))
                   < 0.01f;
        }))
        << "the thumb follows the randomised knob";
    x.setParameterLocked (false);
}

TEST_F (XyPadTest, AdaptorsAnnounceThePadAreaInPairsXFirst)
{
    Recorder recorder;
    // Adding the same listener twice and adding null leave exactly one listener on X.
    pad.getXAdaptor().addHighlightListener (&recorder);
    pad.getXAdaptor().addHighlightListener (&recorder);
    pad.getXAdaptor().addHighlightListener (nullptr);
    pad.getYAdaptor().addHighlightListener (&recorder);
    EXPECT_EQ (pad.getXAdaptor().getNumHighlightListeners(), 1);

    IParameterControl* x = &pad.getXAdaptor();
    IParameterControl* y = &pad.getYAdaptor();
    // (5, 100) lies left of the pad area at x 10, so it raises no highlight. Moving inside gives
    // one enter per adaptor, X then Y, and a second move inside adds none.
    pad.mouseMove (guitest::mouseEventAt (pad, { 5, 100 }, {}));
    EXPECT_TRUE (recorder.events.empty()) << "beside the pad area";
    pad.mouseMove (guitest::mouseEventAt (pad, { 50, 100 }, {}));
    pad.mouseMove (guitest::mouseEventAt (pad, { 60, 100 }, {}));
    EXPECT_EQ (recorder.events, (std::vector<std::pair<IParameterControl*, bool>> { { x, true }, { y, true } }));
    // Leaving gives the two exits in the same X-then-Y order.
    pad.mouseExit (guitest::mouseEventAt (pad, { 300, 100 }, {}));
    EXPECT_EQ (recorder.events.size(), 4u);
    EXPECT_EQ (recorder.events[2], (std::pair<IParameterControl*, bool> { x, false }));
    EXPECT_EQ (recorder.events[3], (std::pair<IParameterControl*, bool> { y, false }));

    // Removes the recorder before it goes out of scope, since the pad outlives the test body.
    pad.getXAdaptor().removeHighlightListener (&recorder);
    pad.getYAdaptor().removeHighlightListener (&recorder);
}

TEST_F (XyPadTest, PaintsThumbBarsSpreadAndMarker)
{
    setValues (0.25, 7.5);
    const auto plain = guitest::snapshot (pad);
    guitest::writeSnapshot (plain, "xypad-unmodulated");

    const auto background = lookAndFeel.findColour (CustomLookAndFeel::padBackgroundColour);
    const auto joystick = lookAndFeel.findColour (CustomLookAndFeel::joystickColour);
    // (150, 150) is plain pad background, and (62, 52) is the thumb for (0.25, 7.5).
    EXPECT_COLOUR_NEAR (plain.getPixelAt (150, 150), background);
    EXPECT_COLOUR_NEAR (plain.getPixelAt (62, 52), joystick);
    EXPECT_EQ (plain.getPixelAt (2, 100).getAlpha(), 0) << "beside the pad";

    connect (xId(), source (0), 0.25f);
    connect (yId(), source (0), -0.1f);
    select (source (0));
    pad.setTitle ("Vector (U,V)");
    const auto modulated = guitest::snapshot (pad);
    guitest::writeSnapshot (modulated, "xypad-modulated");

    const auto sourceColour = system().getSourceInfos().at (source (0)).colour;
    // The X bar: the connection's span around U = 0.25 (0 .. 0.5) at 0.8, the rest at 0.2.
    EXPECT_COLOUR_NEAR (
        modulated.getPixelAt (80, 195),
        background.overlaidWith (sourceColour.withAlpha (0.2f)).overlaidWith (sourceColour.withAlpha (0.8f)));
    // x 170 lies past the span's end near x 110, where U is 0.5 in the 15..205 inner area, so only
    // the 0.2 base shows there.
    EXPECT_COLOUR_NEAR (modulated.getPixelAt (170, 195), background.overlaidWith (sourceColour.withAlpha (0.2f)));
    // The spread: brighter background around the thumb.
    EXPECT_COLOUR_NEAR (modulated.getPixelAt (100, 40), background.brighter (0.4f));

    // Muting the source draws the same bar in grey at the same alpha.
    system().setSourceMuted (source (0), true);
    const auto muted = guitest::snapshot (pad);
    EXPECT_COLOUR_NEAR (muted.getPixelAt (170, 195), background.overlaidWith (juce::Colours::grey.withAlpha (0.2f)));
    system().setSourceMuted (source (0), false);
}

TEST_F (XyPadDiscTest, PaintsTheDiscAndItsSpread)
{
    // Synchronous notification so the thumb has moved before the snapshot is taken.
    disc.getXSlider().setCurrentValue (0.5, juce::sendNotificationSync);
    disc.getYSlider().setCurrentValue (-0.5, juce::sendNotificationSync);
    connect (PIM2_DIR_X, source (0), 0.2f);
    connect (PIM2_DIR_Y, source (0), 0.15f);
    select (source (0));
    const auto image = guitest::snapshot (disc);
    guitest::writeSnapshot (image, "xypad-disc");

    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0) << "outside the disc";
    EXPECT_LT (disc.getModulatedPosition().getDistanceFrom (disc.getThumbPosition()), 40.0f)
        << "the marker starts at the modulated value, not at the origin";
    const auto thumb = disc.getThumbPosition().roundToInt();
    EXPECT_COLOUR_NEAR (image.getPixelAt (thumb.x, thumb.y),
                        lookAndFeel.findColour (CustomLookAndFeel::joystickColour));
    connect (PIM2_DIR_X, source (0), 0.0f);
    connect (PIM2_DIR_Y, source (0), 0.0f);
}

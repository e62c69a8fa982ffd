/*
 * Exercises the rotary knob control end to end: where its square, caption, lock icon and overlay
 * land, how detents reshape the mapping between travel and value, how body and ring drags, wheel
 * turns and double-clicks change the value or the modulation amounts and what undo steps they
 * leave, when its timer runs, what its ring, bubble text and menu show, and how it paints. Most
 * tests share a fixture that binds one knob to the real processor's resonance parameter and then
 * calls the slider's mouse handlers directly with synthesised events. Each helper that changes
 * modulation or selection then flushes the pending messages of both the modulation system and the
 * UI manager, so the knob has seen the change before anything is asserted.
 */
#include "gui/controls/MyRotarySlider.h"

#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "modulation/ModulationAmountAction.h"
#include "parameters/LockableParameters.h"
#include "processor/PluginProcessor.h"
#include "support/NullProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Knob = MyRotarySlider;
using Glow = MyRotarySlider::CustomGlowSlider;

// Counts the entries that equal the name exactly, so a test can compare the number of undo steps
// with one description before and after a gesture, whatever other steps the history holds; an
// empty array gives 0.
int countOf (const juce::StringArray& names, const juce::String& name)
{
    int n = 0;
    for (const auto& entry : names)
        n += entry == name ? 1 : 0;
    return n;
}

// A knob on the real processor's resonance parameter (linear 0..1), its modulation facade and UI state,
// at the 100 × 120 size the panels use.
class MyRotarySliderTest : public ::testing::Test
{
protected:
    // The connections are zeroed and both message queues flushed before the knob is attached, so
    // the knob starts from an unmodulated parameter.
    void SetUp() override
    {
        // Start from no connections into the knob's parameter (the initial sound may have some).
        for (const auto& entry : system().getSourceInfos())
            system().setConnectionAmountAllVoicesInternal ("LADDER_RES", entry.first, 0.0f);
        system().dispatchPendingMessages();
        ui().dispatchPendingMessages();

        knob.setLookAndFeel (&lookAndFeel);
        // The processor's own undo manager is passed, so value and modulation edits made through
        // the knob land in undo(), where the tests count them.
        knob.SetUpAttachment (attachment, "LADDER_RES", processor.parameters, processor.undoManager.get());
        knob.setSharedData (&processor.sharedData);
        knob.setBounds (0, 0, 100, 120);
        // The tests use source (0) to source (2), so at least three sources must exist.
        ASSERT_GE (ui().getAvailableSources().size(), 3u);
    }

    void TearDown() override
    {
        // Some tests leave popup menus open; they are closed here before the fixture's members go
        // away.
        CustomPopupMenu::dismissAllOpenMenus();
        knob.setLookAndFeel (nullptr);
    }

    ModulationSystem& system() { return *processor.modulationSystem; }
    ModulationUIManager& ui() { return *processor.sharedData.uiManager; }
    juce::UndoManager& undo() { return *processor.undoManager; }
    // Indexes the list of available sources without a bounds check; callers stay below the size
    // checked in SetUp.
    juce::String source (size_t index) { return ui().getAvailableSources()[index]; }

    bool treeHoldsTheParameter() { return guitest::treeHolds (processor.parameters, { "LADDER_RES" }); }

    // Dispatching right away means the ring and menu reflect the selection before the next line;
    // an empty id clears the selection.
    void select (const juce::String& id)
    {
        ui().setSelectedSource (id);
        ui().dispatchPendingMessages();
    }

    // Sets the amount for all voices and flushes both queues; the timer test relies on an amount
    // of 0 making the parameter count as unmodulated again.
    void connect (const juce::String& id, float amount)
    {
        system().setConnectionAmountAllVoicesInternal ("LADDER_RES", id, amount);
        system().dispatchPendingMessages();
        ui().dispatchPendingMessages();
    }

    // Events are built at a point in slider coordinates and handed straight to the handler, with
    // no window or message loop in between; release always uses the plain left button.
    void press (juce::Point<float> at, juce::ModifierKeys mods = guitest::leftButton)
    {
        knob.slider.mouseDown (guitest::mouseEventAt (knob.slider, at, mods));
    }
    void drag (juce::Point<float> at, juce::ModifierKeys mods = guitest::leftButton)
    {
        knob.slider.mouseDrag (guitest::mouseEventAt (knob.slider, at, mods));
    }
    void release (juce::Point<float> at)
    {
        knob.slider.mouseUp (guitest::mouseEventAt (knob.slider, at, guitest::leftButton));
    }

    // A point of the ring zone inside the knob square (the lower left corner).
    static constexpr juce::Point<float> ringPoint { 8.0f, 100.0f };
    // The centre of the 100 × 120 component, which is also the centre of its 88-pixel square at
    // (6, 16): 6 + 44 = 50 and 16 + 44 = 60.
    static constexpr juce::Point<float> bodyCentre { 50.0f, 60.0f };

    VEKAudioProcessor processor;
    LadderLookAndFeel lookAndFeel;
    Knob knob;
    // Declared after the knob, so it is destroyed first and detaches from the slider while the
    // slider still exists.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

// A tree with an angle (-180..180) and a level in dB (-60..12) for the range arithmetic.
struct RangeParameters
{
    // The tree has no undo manager, so edits made in these tests record nothing.
    RangeParameters()
        : state (processor, nullptr, "PARAMETERS", makeLayout())
    {
    }

    // ANGLE spans 360 with 0 at normalised 0.5, and LEVEL spans 72 dB with 0 dB at 60 / 72; the
    // detent and gain tests derive their expected numbers from these ranges.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<LockableFloatParameter> (
            juce::ParameterID { "ANGLE", 1 }, "Angle", juce::NormalisableRange<float> (-180.0f, 180.0f), 0.0f));
        layout.add (std::make_unique<LockableFloatParameter> (
            juce::ParameterID { "LEVEL", 1 }, "Level", juce::NormalisableRange<float> (-60.0f, 12.0f), 0.0f));
        return layout;
    }

    vektest::NullProcessor processor;
    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST_F (MyRotarySliderTest, LaysOutSquareCaptionLockAndOverlay)
{
    struct Case
    {
        juce::String caption;
        float maximumDiameter;
        juce::Rectangle<int> bounds;
        juce::Rectangle<float> square;
        juce::Rectangle<int> captionBounds;
    };
    // In the first row a 100-pixel width less 6 on each side gives the 88 square at (6, 16), with
    // the one-line caption 10 high below it at 104. A second caption line takes 20 pixels and
    // shrinks the square to 68, still centred at x 16 + 34 = 50. A 65 limit on a 200-wide knob
    // centres the square at (200 − 65) / 2 = 67.5.
    const Case cases[] = {
        { "Emphasis", -1.0f, { 0, 0, 100, 120 }, { 6, 16, 88, 88 }, { 6, 104, 88, 10 } },
        { "Two\nLines", -1.0f, { 0, 0, 100, 120 }, { 16, 26, 68, 68 }, { 6, 94, 88, 20 } },
        { "Emphasis", 65.0f, { 0, 0, 200, 239 }, { 67.5f, 86.5f, 65, 65 }, { 6, 152, 188, 10 } },
    };

    for (const auto& c : cases)
    {
        knob.caption.setText (c.caption, juce::dontSendNotification);
        knob.maximumKnobDiameter = c.maximumDiameter;
        knob.setBounds (c.bounds);
        knob.resized();
        SCOPED_TRACE (c.caption + " " + juce::String (c.maximumDiameter));
        // The slider fills the whole component, while its overlay covers only the knob square,
        // rounded to whole pixels.
        EXPECT_EQ (knob.slider.knobBounds, c.square);
        EXPECT_FLOAT_EQ (knob.slider.knobDiameter, c.square.getWidth());
        EXPECT_EQ (knob.caption.getBounds(), c.captionBounds);
        EXPECT_EQ (knob.slider.getBounds(), c.bounds.withZeroOrigin());
        EXPECT_EQ (knob.slider.filledTracks.getBounds(), c.square.toNearestInt());
    }

    knob.caption.setText ("Emphasis", juce::dontSendNotification);
    knob.maximumKnobDiameter = -1.0f;
    knob.setBounds (0, 0, 100, 120);
    // The 20 × 30 icon ends at (87, 98), inside the lower right of the square that ends at (94,
    // 104).
    EXPECT_EQ (knob.slider.lockIcon.getBounds(), juce::Rectangle<int> (67, 68, 20, 30));
    // The second avoidance zone is exactly the caption's bounds.
    const auto zones = knob.getAvoidanceZones();
    ASSERT_EQ (zones.size(), 2u);
    EXPECT_EQ (zones[1], juce::Rectangle<float> (6, 104, 88, 10));
    const auto slots = knob.getConnectionSlotSet();
    // Slots lie on the square's edges: top[0] sits a quarter of the way along the top edge (6 + 22
    // = 28, y 16), and right[1] sits on the right edge at mid height (94, 60).
    EXPECT_EQ (slots.top[0], juce::Point<float> (28, 16));
    EXPECT_EQ (slots.right[1], juce::Point<float> (94, 60));
    EXPECT_EQ (knob.caption.getText(), "Emphasis");
    // The square's top-left corner is clickable, but a point inside the caption band (104 to 114)
    // is not.
    EXPECT_TRUE (knob.slider.hitTest (6, 16));
    EXPECT_FALSE (knob.slider.hitTest (50, 105)) << "the caption is not clickable";
}

TEST (MyRotarySliderDetents, HoldTheKnobInsideTheirShares)
{
    RangeParameters parameters;
    Knob knob;
    // Declared after the knob so it goes first: it removes itself from the knob's slider.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    knob.SetUpAttachment (attachment, "ANGLE", parameters.state, nullptr);
    auto& slider = knob.slider;
    // Each detent claims 0.1 of the travel, and the arguments suggest the first is the default;
    // the second point at 90 is a duplicate and is not added.
    slider.AddDetentPoint (0.0f, true, 0.1);
    slider.AddDetentPoint (-90.0f, false, 0.1);
    slider.AddDetentPoint (90.0f, false, 0.1);
    slider.AddDetentPoint (90.0f, false, 0.1);
    EXPECT_EQ (slider.detents.size(), 3u);
    EXPECT_NEAR (slider.detentTravelTotal, 0.3, 1e-9);
    EXPECT_FLOAT_EQ (slider.defaultDetentPosition, 0.5f);

    // The three shares take 0.3 of the travel and the remaining 0.7 maps the range linearly. −90
    // (normalised 0.25) holds 0.25 · 0.7 = 0.175 to 0.275, and 0 (normalised 0.5) holds 0.35 + 0.1
    // = 0.45 to 0.55. 90 holds 0.525 + 0.2 = 0.725 to 0.825, and the ends still map to −180 and
    // 180.
    const std::pair<double, double> travelToValue[] = {
        { 0.451, 0.0 },  { 0.5, 0.0 },    { 0.549, 0.0 },  { 0.176, -90.0 }, { 0.274, -90.0 },
        { 0.726, 90.0 }, { 0.824, 90.0 }, { 0.0, -180.0 }, { 1.0, 180.0 },
    };
    for (const auto& [travel, value] : travelToValue)
        EXPECT_NEAR (slider.proportionOfLengthToValue (travel), value, 1e-6) << travel;

    EXPECT_NEAR (slider.valueToProportionOfLength (180.0), 1.0, 1e-9);
    // A detent's value maps back to the upper end of its share: 0.55, not its middle.
    EXPECT_NEAR (slider.valueToProportionOfLength (0.0), 0.55, 1e-9);
    EXPECT_GT (slider.proportionOfLengthToValue (0.56), 0.0) << "past the share the value moves on";
    // A knob with no attachment still formats a value as text.
    EXPECT_EQ (Knob().getValueAsText(), "0.000");
}

TEST_F (MyRotarySliderTest, BodyDragsUseTheDivisorOfTheKeysHeld)
{
    struct Case
    {
        juce::ModifierKeys keys;
        double divisor;
    };
    // The rows give the pixels that cover the full 0..1 range for each key combination: 250 plain,
    // ten times more with Ctrl, a hundred with Shift, and a thousand with both.
    const Case cases[] = {
        { guitest::leftButton, 250.0 },
        { guitest::leftButton.withFlags (juce::ModifierKeys::ctrlModifier), 2500.0 },
        { guitest::leftButton.withFlags (juce::ModifierKeys::shiftModifier), 25000.0 },
        { guitest::leftButton.withFlags (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier),
          250000.0 },
    };

    for (const auto& c : cases)
    {
        knob.setCurrentValue (0.0, juce::sendNotificationSync);
        press (bodyCentre, c.keys);
        // Moving up half the divisor gives 0.5. The 7-pixel sideways move must not count: even at
        // 250 it would add 0.028, outside the tolerance.
        drag (bodyCentre.translated (7.0f, (float) -c.divisor / 2.0f), c.keys);
        EXPECT_NEAR (knob.getCurrentValue(), 0.5, 0.001) << c.divisor;
        // Overshooting by 40 pixels clamps at the top of the range.
        drag (bodyCentre.translated (0.0f, (float) -c.divisor - 40.0f), c.keys);
        EXPECT_DOUBLE_EQ (knob.getCurrentValue(), 1.0) << c.divisor;
        release (bodyCentre);
        EXPECT_FALSE (knob.slider.valueDragActive);
    }
}

TEST_F (MyRotarySliderTest, AModifierPressedMidDragMakesNoJump)
{
    const auto shift = guitest::leftButton.withFlags (juce::ModifierKeys::shiftModifier);
    knob.setCurrentValue (0.0, juce::sendNotificationSync);
    press (bodyCentre);
    // 50 pixels at the plain rate of 250 gives 0.2.
    drag (bodyCentre.translated (0, -50));
    const auto before = knob.getCurrentValue();
    EXPECT_NEAR (before, 0.2, 0.001);

    // Recomputing from the press point at the Shift rate would give about 51 / 25000 ≈ 0.002, a
    // drop; instead the drag re-anchors and the value stays put.
    drag (bodyCentre.translated (0, -51), shift);
    EXPECT_NEAR (knob.getCurrentValue(), before, 1e-9) << "re-anchored where Shift was pressed";
    // 250 pixels at the Shift rate adds 250 / 25000 = 0.01.
    drag (bodyCentre.translated (0, -51 - 250), shift);
    EXPECT_NEAR (knob.getCurrentValue(), before + 0.01, 0.001) << "continues at the fine rate";
    // The 99 further pixels at the plain rate would add almost 0.4; the value stays because this
    // event only sets a new anchor.
    drag (bodyCentre.translated (0, -400));
    EXPECT_NEAR (knob.getCurrentValue(), before + 0.01, 0.001) << "re-anchored on release of Shift";
    release (bodyCentre);
}

TEST_F (MyRotarySliderTest, RingDragSetsTheAmountOnEveryVoiceAsOneUndoStep)
{
    const auto id = source (0);
    select (id);
    const auto name = ModulationAmountAction::dragTransactionName ("LADDER_RES");
    EXPECT_EQ (name, "Modulation: LADDER_RES");
    const auto stepsBefore = countOf (undo().getUndoDescriptions(), name);
    const auto valueBefore = knob.getCurrentValue();

    // The ring zone starts a modulation drag for the selected source rather than a value drag.
    press (ringPoint);
    EXPECT_TRUE (knob.slider.modulationDragActive);
    drag (ringPoint.translated (0, -10));
    // The ring moves at twice the body's rate: 2 / 250 = 0.008 per pixel, so 10 pixels give 0.08
    // and 125 pixels reach 1.0.
    EXPECT_NEAR (knob.slider.modulationAmount, 0.08f, 1e-5) << "one pixel up adds 0.008";
    // During a ring drag the bubble text ends with the amount being set.
    EXPECT_TRUE (knob.slider.getTextFromValue (0).endsWith (" Mod: +0.080"));
    drag (ringPoint.translated (0, -125));
    // Dragging past 125 pixels clamps the amount at 1.0.
    drag (ringPoint.translated (0, -300));
    release (ringPoint.translated (0, -300));

    // Every voice gets the same amount.
    for (int voice = 0; voice < SharedDataObject::numVoices; ++voice)
        EXPECT_FLOAT_EQ (system().getConnectionAmount ("LADDER_RES", id, voice), 1.0f) << voice;
    // The whole gesture, with its several drag events, leaves exactly one undo step.
    EXPECT_EQ (countOf (undo().getUndoDescriptions(), name), stepsBefore + 1);
    EXPECT_DOUBLE_EQ (knob.getCurrentValue(), valueBefore) << "a ring drag leaves the value alone";

    // One undo restores the zero amount on every voice.
    undo().undo();
    for (int voice = 0; voice < SharedDataObject::numVoices; ++voice)
        EXPECT_FLOAT_EQ (system().getConnectionAmount ("LADDER_RES", id, voice), 0.0f) << voice;
}

TEST_F (MyRotarySliderTest, RingDragsBelowTheThresholdRecordNothing)
{
    const auto bothKeys =
        guitest::leftButton.withFlags (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    select (source (0));
    const auto name = ModulationAmountAction::dragTransactionName ("LADDER_RES");
    const auto stepsBefore = countOf (undo().getUndoDescriptions(), name);

    press (ringPoint, bothKeys);
    // The 0.00004 stays below the threshold for recording an amount.
    drag (ringPoint.translated (0, -5), bothKeys); // 2 · 5 / 250000 = 0.00004
    release (ringPoint);
    press (ringPoint);
    drag (ringPoint.translated (0, -20));
    // Dragging back to the press point leaves a net change of zero, so this gesture records
    // nothing either.
    drag (ringPoint);
    release (ringPoint);

    EXPECT_EQ (countOf (undo().getUndoDescriptions(), name), stepsBefore);

    // Without a selected source the ring starts nothing.
    select ({});
    press (ringPoint);
    // Without a selected source the press in the ring starts neither kind of drag.
    EXPECT_FALSE (knob.slider.modulationDragActive);
    EXPECT_FALSE (knob.slider.valueDragActive);
    release (ringPoint);
}

TEST_F (MyRotarySliderTest, WheelStepsWithinHalfASecondUndoAsOneStep)
{
    knob.setCurrentValue (0.2, juce::sendNotificationSync);
    ASSERT_TRUE (treeHoldsTheParameter());
    const auto stepsBefore = countOf (undo().getUndoDescriptions(), "Wheel");
    juce::MouseWheelDetails wheel {};
    // One wheel step with deltaY 1 moves the value by 0.04: 0.2 becomes 0.24.
    wheel.deltaY = 1.0f;

    const auto turn = [&] (double millisecondsSinceLastTurn)
    {
        // Moving lastWheelTime back simulates how long ago the previous turn was, without waiting.
        knob.slider.lastWheelTime = juce::Time::getMillisecondCounterHiRes() - millisecondsSinceLastTurn;
        knob.slider.mouseWheelMove (guitest::mouseEventAt (knob.slider, bodyCentre, {}), wheel);
        // Each turn must leave the parameter in the state tree.
        ASSERT_TRUE (treeHoldsTheParameter());
    };

    // 1e6 ms is far past the half second, so this turn opens a new "Wheel" step.
    turn (1.0e6);
    EXPECT_NEAR (knob.getCurrentValue(), 0.24, 1e-6);
    turn (100.0);
    turn (250.0); // well inside the half second: the machine may take its time between the lines
    // Three turns of 0.04 each give 0.32, all within one step.
    EXPECT_NEAR (knob.getCurrentValue(), 0.32, 1e-6);
    EXPECT_EQ (countOf (undo().getUndoDescriptions(), "Wheel"), stepsBefore + 1);

    // 600 ms is past the half second, so a second step starts.
    turn (600.0);
    EXPECT_EQ (countOf (undo().getUndoDescriptions(), "Wheel"), stepsBefore + 2);
}

TEST_F (MyRotarySliderTest, DoubleClickOnAnUnmodulatedRingDoesNothingAndOnTheBodyRestoresTheDefault)
{
    select (source (0));
    knob.setCurrentValue (0.7, juce::sendNotificationSync);
    const auto transactions = undo().getUndoDescriptions();

    // With no connections, a double-click on the ring changes neither the value nor the
    // modulation, and records no undo step.
    knob.slider.mouseDoubleClick (guitest::mouseEventAt (knob.slider, ringPoint, guitest::leftButton));
    EXPECT_NEAR (knob.getCurrentValue(), 0.7, 1e-6);
    EXPECT_TRUE (knob.slider.getCurrentModulationSources().empty());
    EXPECT_EQ (undo().getUndoDescriptions(), transactions);

    connect (source (0), 0.3f);
    // Once a connection exists, the same double-click clears all of the knob's connections as one
    // named undo step.
    knob.slider.mouseDoubleClick (guitest::mouseEventAt (knob.slider, ringPoint, guitest::leftButton));
    EXPECT_TRUE (knob.slider.getCurrentModulationSources().empty()) << "the ring's double-click clears";
    EXPECT_EQ (undo().getUndoDescription(), "Clear All Modulation: LADDER_RES");

    knob.slider.mouseDoubleClick (guitest::mouseEventAt (knob.slider, bodyCentre, guitest::leftButton));
    // A double-click on the body restores the parameter's default, which here is 0.05.
    EXPECT_NEAR (knob.getCurrentValue(), 0.05, 1e-6);
}

TEST_F (MyRotarySliderTest, TimerRunsOnlyWhileModulatedAndVisible)
{
    // The timer starts only once a connection exists.
    EXPECT_FALSE (knob.slider.isTimerRunning()) << "an idle knob costs no timer";

    connect (source (0), 0.5f);
    EXPECT_TRUE (knob.isParameterModulated());
    EXPECT_TRUE (knob.slider.isTimerRunning());

    knob.slider.setVisible (false);
    // The check for hidden or unmodulated state happens inside timerCallback, so each case calls
    // it before asserting.
    knob.slider.timerCallback();
    EXPECT_FALSE (knob.slider.isTimerRunning()) << "hidden";
    knob.slider.setVisible (true);

    connect (source (0), 0.0f);
    knob.slider.timerCallback();
    EXPECT_FALSE (knob.slider.isTimerRunning());
}

// The knob's track is see-through, so each repaint of it also paints what lies behind: a modulated
// knob whose modulated value stands still (nothing plays) must not repaint on its ticks. The repaints
// asked of the window are counted, not the paints: the display server's own exposures paint too, as
// many as a loaded server sends.
TEST_F (MyRotarySliderTest, ModulatedKnobRepaintsNothingWhileItsModulatedValueStandsStill)
{
    // Hears every repaint that reaches the window, whoever asks; a window on the desktop paints
    // itself as usual.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        explicit RepaintRecorder (int& count)
            : requests (count)
        {
        }
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return heard(); }
        bool invalidate (const juce::Rectangle<int>&) override { return heard(); }
        bool heard()
        {
            ++requests;
            return true; // the repaint goes on to the window
        }
        void releaseResources() override {}
        int& requests;
    };

    // The timer must already be running, so that the ticks below do the work that is being
    // measured.
    connect (source (0), 0.5f);
    ASSERT_TRUE (knob.slider.isTimerRunning());

    juce::Component window;
    int repaints = 0;
    // The window owns the recorder; clearing the image at the end deletes it while the counter it
    // refers to still exists.
    window.setCachedComponentImage (new RepaintRecorder (repaints));
    window.setBounds (100, 100, 100, 120);
    window.addAndMakeVisible (knob);
    window.addToDesktop (0);
    window.setVisible (true);

    // The ticks compare with what was last painted, so the knob is painted once first.
    ASSERT_TRUE (guitest::pumpUntil ([&] { return knob.slider.filledTracks.paintedGhostPosition.has_value(); }))
        << "the window was never painted";

    // The ticks run here, with no message loop between them: nothing else can ask for a repaint.
    repaints = 0;
    // Eight ticks with nothing playing keep the modulated value still, so none of them may ask for
    // a repaint.
    for (int i = 0; i < 8; ++i)
        knob.slider.timerCallback();
    EXPECT_EQ (repaints, 0);
    EXPECT_TRUE (knob.slider.isTimerRunning()) << "still following the modulation";
    // The knob is a fixture member and outlives this local window, so it is detached first.
    window.removeChildComponent (&knob);
    window.setCachedComponentImage (nullptr);
}

TEST_F (MyRotarySliderTest, RingFollowsTheSelectedSourceAndItsAmount)
{
    knob.setCurrentValue (0.5, juce::sendNotificationSync);
    // The amount is negative and the value is 0.5, so the expected range 0.25..0.75 shows the ring
    // spans value ± |amount|.
    connect (source (1), -0.25f);
    const auto& overlay = knob.slider.filledTracks;
    // An existing connection alone does not show the ring; only the selected source's connection
    // does.
    EXPECT_FALSE (overlay.showModulationRing);

    select (source (1));
    EXPECT_TRUE (overlay.showModulationRing);
    EXPECT_EQ (overlay.overlayRingColour, system().getSourceInfos().at (source (1)).colour);
    EXPECT_NEAR (overlay.rangeStartPosition, 0.25f, 1e-4) << "the sign of the amount does not matter";
    EXPECT_NEAR (overlay.rangeEndPosition, 0.75f, 1e-4);

    knob.setCurrentValue (0.9, juce::sendNotificationSync);
    // 0.9 + 0.25 is clamped to the end of the track.
    EXPECT_NEAR (overlay.rangeEndPosition, 1.0f, 1e-4);

    knob.slider.getProperties().set ("isNonModulatable", true);
    // The property is read when the display is rebuilt, so the update is called explicitly.
    knob.slider.updateModulationDisplay();
    EXPECT_FALSE (overlay.showModulationRing);
    knob.slider.getProperties().remove ("isNonModulatable");

    select ({});
    EXPECT_FALSE (overlay.showModulationRing);
    // After the selection is cleared the ring hides, but the display colour stays that of the last
    // selected source.
    EXPECT_EQ (knob.getModulationDisplayColor(), system().getSourceInfos().at (source (1)).colour);
}

TEST_F (MyRotarySliderTest, BubbleTextCountsConnectedSources)
{
    knob.setCurrentValue (0.5, juce::sendNotificationSync);
    const auto plain = knob.slider.getTextFromValue (0);
    EXPECT_FALSE (plain.contains ("mod"));

    connect (source (0), 0.2f);
    // One connection adds a singular suffix, and more than one a plural count; the negative amount
    // counts too.
    EXPECT_EQ (knob.slider.getTextFromValue (0), plain + " (1 mod)");
    connect (source (1), 0.2f);
    connect (source (2), -0.2f);
    EXPECT_EQ (knob.slider.getTextFromValue (0), plain + " (3 mods)");
    EXPECT_EQ (knob.getActiveModulationSources().size(), 3);
}

TEST_F (MyRotarySliderTest, MenuReportsAndClearsConnections)
{
    connect (source (0), -0.25f);
    select (source (0));
    auto menu = knob.slider.buildPopupMenu();
    const auto name = ui().getSourceName (source (0));

    // The layout checked here puts the disabled selected-source line first, "Clear This
    // Connection" third and "Clear All" with its count fifth, at indexes 0, 2 and 4.
    ASSERT_GE (menu->getNumItems(), 6);
    EXPECT_EQ (menu->getItem (0).itemID, Glow::selectedInfoItem);
    EXPECT_EQ (menu->getItem (0).text, "Selected: " + name + " (-0.250)");
    EXPECT_FALSE (menu->getItem (0).enabled);
    EXPECT_EQ (menu->getItem (2).itemID, Glow::clearSelectedItem);
    EXPECT_EQ (menu->getItem (2).text, "Clear This Connection");
    EXPECT_EQ (menu->getItem (4).text, "Clear All Modulations (1)");

    connect (source (1), 0.5f);
    menu = knob.slider.buildPopupMenu();
    // The menu lists one entry per connected source, in the order of menuSources.
    ASSERT_EQ (knob.slider.menuSources.size(), 2u);
    knob.slider.menuOpen = true;
    // An id of firstSourceItem plus an index clears that source's connection (voice 0 is checked)
    // and names the source in the undo step; handling any result also marks the menu closed.
    knob.slider.handleMenuResult (Glow::firstSourceItem + 1);
    EXPECT_FALSE (knob.slider.menuOpen);
    EXPECT_FLOAT_EQ (system().getConnectionAmount ("LADDER_RES", knob.slider.menuSources[1], 0), 0.0f);
    EXPECT_EQ (undo().getUndoDescription(), "Clear Modulation: " + knob.slider.menuSources[1]);

    // The lock item toggles: a second choice unlocks.
    knob.slider.handleMenuResult (Glow::lockItem);
    EXPECT_TRUE (knob.isParameterLocked());
    EXPECT_TRUE (knob.slider.lockIcon.isLocked());
    knob.setCurrentValue (0.3, juce::sendNotificationSync);
    knob.slider.handleMenuResult (Glow::randomizeItem);
    EXPECT_NEAR (knob.getCurrentValue(), 0.3, 1e-6) << "a locked knob does not randomise";
    knob.slider.handleMenuResult (Glow::lockItem);
    EXPECT_FALSE (knob.isParameterLocked());
}

TEST (GainSlider, NeverRandomisesAbove0dB)
{
    RangeParameters parameters;
    GainSlider knob;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    knob.SetUpAttachment (attachment, "LEVEL", parameters.state, nullptr);
    knob.setRandomizationTo0dBMax();
    // The ceiling is 0 dB's normalised position: (0 − (−60)) / 72 = 60 / 72.
    EXPECT_NEAR (knob.slider.randomMax, 60.0f / 72.0f, 1e-6);

    auto highest = -100.0;
    // 300 draws must all stay inside −60..0 dB, and at least one must land above −20 dB, so the
    // window is not collapsed near the bottom.
    for (int i = 0; i < 300; ++i)
    {
        knob.randomizeParameter();
        highest = juce::jmax (highest, knob.getCurrentValue());
        ASSERT_GE (knob.getCurrentValue(), -60.0);
    }
    EXPECT_LE (highest, 0.0);
    EXPECT_GT (highest, -20.0) << "the window reaches up towards 0 dB";
}

// Paints a knob unmodulated, with its ring, and with the ring of a muted source; the range arc turns grey.
TEST_F (MyRotarySliderTest, PaintsTrackRingAndGreyRingOfAMutedSource)
{
    knob.setCurrentValue (0.5, juce::sendNotificationSync);
    const auto plain = guitest::snapshot (knob);
    guitest::writeSnapshot (plain, "knob-unmodulated");

    // Amount 0.25 at value 0.5 gives a range of 0.25..0.75 on the ring.
    connect (source (0), 0.25f);
    select (source (0));
    const auto ringImage = guitest::snapshot (knob);
    guitest::writeSnapshot (ringImage, "knob-modulated");

    system().setSourceMuted (source (0), true);
    const auto mutedImage = guitest::snapshot (knob);
    guitest::writeSnapshot (mutedImage, "knob-muted");
    // Unmuting restores the source for the rest of the fixture.
    system().setSourceMuted (source (0), false);

    // A point on the ring inside the range (travel 0.62), in knob coordinates.
    const auto& overlay = knob.slider.filledTracks;
    const auto thickness = lookAndFeel.findFloatValue (CustomLookAndFeel::KnobRelativeTrackThicknessId);
    // The radius is the middle of the ring's track: half the overlay diameter times the knob's
    // relative diameter, plus the spacing, plus half the track thickness.
    const auto radius = overlay.diameter / 2.0f
                        * (lookAndFeel.findFloatValue (CustomLookAndFeel::knobRelativeDiameterId)
                           + lookAndFeel.findFloatValue (CustomLookAndFeel::KnobRelativeSpacingId) + thickness / 2.0f);
    // 0.62 lies inside the 0.25..0.75 range; with sin and −cos the angle is measured clockwise
    // from twelve o'clock.
    const auto angle = overlay.startAngle + (overlay.endAngle - overlay.startAngle) * 0.62f;
    const auto point = (overlay.getPosition().toFloat() + overlay.centre
                        + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius)
                           .roundToInt();

    const auto base = lookAndFeel.findColour (juce::Slider::backgroundColourId);
    const auto sourceColour = system().getSourceInfos().at (source (0)).colour;
    // The ring's arc is drawn at alpha 0xcc over the track background, in grey for a muted source
    // and in the source's colour otherwise.
    EXPECT_COLOUR_NEAR (mutedImage.getPixelAt (point.x, point.y),
                        base.overlaidWith (juce::Colours::grey.withAlpha ((juce::uint8) 0xcc)));
    EXPECT_COLOUR_NEAR (ringImage.getPixelAt (point.x, point.y),
                        base.overlaidWith (sourceColour.withAlpha ((juce::uint8) 0xcc)));
    EXPECT_NE (plain.getPixelAt (point.x, point.y), ringImage.getPixelAt (point.x, point.y));
}

TEST_F (MyRotarySliderTest, BubbleNearTheTopOfTheScreenShowsBelowTheKnob)
{
    knob.addToDesktop (0);
    // At the top-left of the primary display's user area there is no room above the knob.
    knob.setTopLeftPosition (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getPosition());
    knob.setVisible (true);
    knob.slider.showCustomPopup();
    ASSERT_NE (knob.slider.valuePopup, nullptr);
    EXPECT_TRUE (knob.slider.valuePopup->isVisible());
    EXPECT_EQ (knob.slider.valuePopup->bubblePlacement, 2);
    // The bubble's top is at or below the bottom of the area it points at.
    EXPECT_GE (knob.slider.valuePopup->getY(), knob.slider.valuePopup->targetArea.getBottom());
    EXPECT_TRUE (knob.slider.isTimerRunning()) << "the bubble keeps the timer alive";

    knob.slider.hideCustomPopup();
    EXPECT_FALSE (knob.slider.valuePopup->isVisible());
    // With no modulation and the bubble hidden, nothing keeps the timer running.
    EXPECT_FALSE (knob.slider.isTimerRunning());
    knob.removeFromDesktop();
}

TEST_F (MyRotarySliderTest, AKnobDeletedWhileItsMenuIsOpenIsLeftAlone)
{
    auto doomed = std::make_unique<Knob>();
    std::unique_ptr<juce::SliderParameterAttachment> doomedAttachment;
    doomed->SetUpAttachment (doomedAttachment, "LADDER_RES", processor.parameters, processor.undoManager.get());
    doomed->setSharedData (&processor.sharedData);
    doomed->setBounds (0, 0, 100, 120);

    // A right-click press opens the knob's menu.
    doomed->slider.mouseDown (guitest::mouseEventAt (doomed->slider, bodyCentre, guitest::rightButton));
    EXPECT_TRUE (doomed->slider.menuOpen);
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1);
    // The release of the same click must not open a second menu.
    doomed->slider.mouseUp (guitest::mouseEventAt (doomed->slider, bodyCentre, guitest::rightButton));
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1) << "one menu per knob";

    // The attachment goes first, so it detaches from a slider that still exists.
    doomedAttachment.reset();
    doomed.reset();
    CustomPopupMenu::dismissAllOpenMenus();
    // Dismissing the menu with its knob already deleted, then handling the posted messages, must
    // leave no menu open.
    guitest::handlePostedMessages();
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 0);
}

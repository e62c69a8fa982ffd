// The MPE input, VCA and output panels: layout at their example sizes, and what is particular to each.
#include "gui/panels/MPEInputGUI.h"
#include "gui/panels/OutGUI.h"
#include "gui/panels/VCAGUI.h"

#include "gui/controls/GuiTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A control's layout cell: its component's bounds without its Extender margins.
juce::Rectangle<int> cellOf (Extender& control)
{
    // Removes the Extender margins from each side, so width and height lose twice the margin; for
    // instance, bounds (10, 98, 75, 96) with both margins at 10 give the cell (20, 108, 55, 76).
    const auto b = control.getComponent()->getBounds();
    return { b.getX() + control.horizontalMargin,
             b.getY() + control.verticalMargin,
             b.getWidth() - 2 * control.horizontalMargin,
             b.getHeight() - 2 * control.verticalMargin };
}

// One checked rectangle: the measured bounds, the expected ones, and a name that labels a failing
// comparison.
struct Row
{
    const char* name;
    juce::Rectangle<int> actual, expected;
};

// EXPECT_EQ does not stop the test, so every row is compared and each mismatch is reported with
// its row's name.
void expectRows (std::initializer_list<Row> rows)
{
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.name;
}

// Each test gets a fresh processor; value reads a parameter's normalised 0 to 1 value and set
// writes one through setValueNotifyingHost, so attached controls and listeners are told of it.
class ModuleRowPanels : public ::testing::Test
{
protected:
    float value (const juce::String& id) { return processor.parameters.getParameter (id)->getValue(); }
    void set (const juce::String& id, float v) { processor.parameters.getParameter (id)->setValueNotifyingHost (v); }

    VEKAudioProcessor processor;
};
} // namespace

TEST_F (ModuleRowPanels, MPEInputPanelLaysOutAt170By420)
{
    MPEInputGUI panel (processor.parameters, &processor.sharedData);
    panel.setBounds (0, 0, 170, 420);
    // The expected rows below assume a 16 px title, so a different font stops the test here rather
    // than producing a list of layout failures.
    ASSERT_EQ ((int) panel.titleLabel.getFont().getHeight(), 16);
    EXPECT_EQ (panel.titleLabel.getText(), "Inputs");

    // Rows of 75.5 px and columns of 75 px, each knob's cell narrowed by 10 px on both sides.
    expectRows ({
        { "title", panel.titleLabel.getBounds(), { 10, 22, 150, 16 } },
        { "caption", panel.stealingCaption.getBounds(), { 10, 53, 150, 15 } },
        { "combo", panel.stealingCombo.getBounds(), { 10, 68, 150, 40 } },
        { "attack", cellOf (panel.attackKnob), { 20, 108, 55, 76 } },
        { "release", cellOf (panel.releaseKnob), { 95, 108, 55, 76 } },
        { "pressure", cellOf (panel.pressureSmoothKnob), { 20, 183, 55, 76 } },
        { "portamento", cellOf (panel.portamentoKnob), { 20, 334, 55, 76 } },
        { "octave", cellOf (panel.octaveKnob), { 95, 334, 55, 76 } },
    });
    // Nine controls are listed, and the combo comes last, at index 8, after the knobs.
    EXPECT_EQ (panel.getAllParameterControls().size(), 9u);
    EXPECT_EQ (panel.getAllParameterControls()[8], &panel.stealingCombo);
    EXPECT_EQ (panel.attackKnob.slider.getTextValueSuffix(), "s");
    // Saves a picture of the laid-out panel under the name mpe-panel; nothing is compared against
    // it here.
    guitest::writeSnapshot (guitest::snapshot (panel), "mpe-panel");

    // Five stealing modes; "None" is the fifth.
    ASSERT_EQ (panel.stealingCombo.getNumItems(), 5);
    EXPECT_EQ (panel.stealingCombo.getItemText (4), "None");
    // Selecting with sendNotificationSync makes the combo write the parameter before the call
    // returns, so the value can be read straight back.
    panel.stealingCombo.setSelectedItemIndex (4, juce::sendNotificationSync);
    // The stored value is normalised, so convertFrom0to1 turns it back into the mode index before
    // it is compared with 4.
    EXPECT_EQ (
        (int) processor.parameters.getParameter (VOICE_STEALING_MODE)->convertFrom0to1 (value (VOICE_STEALING_MODE)),
        4);
}

TEST_F (ModuleRowPanels, VCAPanelLaysOutAt180By423WithTimesOnTheRight)
{
    VCAGUI panel (processor.parameters, &processor.sharedData);
    panel.setBounds (0, 0, 180, 423);
    // Grid rows of 93.75 px; the first row is pushed 10 px below the title, keeping its height.
    expectRows ({
        { "title", panel.titleLabel.getBounds(), { 10, 22, 160, 16 } },
        { "env amount", cellOf (panel.envAmountKnob), { 10, 48, 80, 94 } },
        { "attack", cellOf (panel.attackKnob), { 90, 48, 80, 94 } },
        { "offset", cellOf (panel.offsetKnob), { 10, 131, 80, 95 } },
        { "decay", cellOf (panel.decayKnob), { 90, 131, 80, 95 } },
        { "curve", cellOf (panel.curveKnob), { 10, 319, 80, 94 } },
        { "release", cellOf (panel.releaseKnob), { 90, 319, 80, 94 } },
    });
    EXPECT_EQ (panel.titleLabel.getText(), "Envelope");
    // The control list starts with the offset knob and ends with the release knob, which is not
    // the grid's order, where the envelope amount sits first.
    EXPECT_EQ (panel.getAllParameterControls().front(), &panel.offsetKnob);
    EXPECT_EQ (panel.getAllParameterControls().back(), &panel.releaseKnob);
    guitest::writeSnapshot (guitest::snapshot (panel), "vca-panel");
}

TEST_F (ModuleRowPanels, OutputPanelLaysOutAt110By423)
{
    OutGUI panel (processor.parameters, &processor.sharedData);
    panel.setBounds (0, 0, 110, 423);
    // Rows of 5, 5, 5 and 6 parts of 375 px; the switch narrowed by 13 px a side.
    expectRows ({
        { "title", panel.titleLabel.getBounds(), { 10, 22, 90, 16 } },
        { "drive", cellOf (panel.driveKnob), { 10, 48, 90, 90 } },
        { "balance", cellOf (panel.balanceKnob), { 10, 127, 90, 90 } },
        { "switch", cellOf (panel.softClipToggle), { 23, 216, 64, 90 } },
        { "level", cellOf (panel.levelKnob), { 10, 305, 90, 109 } },
    });
    EXPECT_EQ (panel.driveKnob.slider.getTextValueSuffix(), "dB");
    EXPECT_EQ (panel.levelKnob.slider.getTextValueSuffix(), "dB");
    guitest::writeSnapshot (guitest::snapshot (panel), "out-panel");
}

TEST_F (ModuleRowPanels, OutputRandomiseLeavesDriveAndLevelAndLockReachesTheLevel)
{
    OutGUI panel (processor.parameters, &processor.sharedData);
    // Drive and level are read once, and every round below must leave them at exactly these
    // values.
    const float drive = value (OUT_DRIVE), level = value (OUT_MAIN_LEVEL);

    bool balanceMoved = false, clipMoved = false;
    // A single round may draw the value a control already had, so balance and clip only need to
    // move in some round out of the forty.
    for (int i = 0; i < 40; ++i)
    {
        const float balance = value (OUT_BALANCE), clip = value (OUT_SOFT_CLIP);
        panel.randomizeAllParameters();
        guitest::handlePostedMessages(); // knobs hand their random values over asynchronously
        balanceMoved = balanceMoved || value (OUT_BALANCE) != balance;
        clipMoved = clipMoved || value (OUT_SOFT_CLIP) != clip;
        // ASSERT stops at the first round that touches drive or level, because later rounds would
        // only repeat the failure.
        ASSERT_EQ (value (OUT_DRIVE), drive);
        ASSERT_EQ (value (OUT_MAIN_LEVEL), level);
    }
    EXPECT_TRUE (balanceMoved);
    EXPECT_TRUE (clipMoved);

    // "Lock Module" reaches the level knob although it has no identifier.
    EXPECT_TRUE (panel.levelKnob.getParameterID().isEmpty());
    // Locking the module also locks the level knob, and areAllParametersLocked counts it among the
    // panel's controls.
    panel.setAllParametersLocked (true);
    EXPECT_TRUE (panel.levelKnob.isParameterLocked());
    EXPECT_TRUE (panel.areAllParametersLocked());

    // With the balance locked only the switch changes.
    panel.setAllParametersLocked (false);
    panel.balanceKnob.setParameterLocked (true);
    const float balance = value (OUT_BALANCE);
    // These are ten rounds with only the balance locked, and its normalised value must come out
    // exactly unchanged.
    for (int i = 0; i < 10; ++i)
    {
        panel.randomizeAllParameters();
        guitest::handlePostedMessages();
    }
    EXPECT_EQ (value (OUT_BALANCE), balance);
    panel.balanceKnob.setParameterLocked (false);
}

TEST_F (ModuleRowPanels, LevelKnobTakesNoModulation)
{
    OutGUI panel (processor.parameters, &processor.sharedData);
    panel.setBounds (0, 0, 110, 423);
    // The first source the manager offers is selected and its messages are dispatched, so the
    // slider sees a selected source before the drag starts.
    auto& ui = *processor.sharedData.uiManager;
    const auto source = ui.getAvailableSources().front();
    ui.setSelectedSource (source);
    ui.dispatchPendingMessages();

    auto& slider = panel.levelKnob.slider;
    // The drag starts 2 px inside the bottom-left corner of the knob's bounds and moves 100 px
    // straight up.
    const auto ring = juce::Point<float> (slider.knobBounds.getX() + 2.0f, slider.knobBounds.getBottom() - 2.0f);
    slider.mouseDown (guitest::mouseEventAt (slider, ring, guitest::leftButton));
    slider.mouseDrag (guitest::mouseEventAt (slider, ring.translated (0, -100), guitest::leftButton));
    slider.mouseUp (guitest::mouseEventAt (slider, ring.translated (0, -100), guitest::leftButton));
    // Pending modulation messages are dispatched, so any connection the drag had made would be
    // visible to the checks below.
    processor.modulationSystem->dispatchPendingMessages();

    EXPECT_FALSE (slider.modulationDragActive);
    // The connection amount must be zero for every voice, not just the focused one.
    for (int voice = 0; voice < SharedDataObject::numVoices; ++voice)
        EXPECT_EQ (processor.modulationSystem->getConnectionAmount (OUT_MAIN_LEVEL, source, voice), 0.0f);
    EXPECT_FALSE (slider.ringShown);
    // The slider carries the isNonModulatable property, which is read here as a bool from its
    // property set.
    EXPECT_TRUE ((bool) slider.getProperties()["isNonModulatable"]);
}

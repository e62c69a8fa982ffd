/*
 * Tests the VPSUI panel against a real VEKAudioProcessor. It checks child placement at 800×400 and
 * how the knob row gives way when narrowed. It also checks the order and IDs of the panel's
 * parameter controls, the text the sub-mode knob shows, and the title menu, whose osc-type submenu
 * offers the entries the other way round from VEKGUI's. The fixture's member order matters: the
 * pointer guard is destroyed last, and the processor is built before the panel that reads its
 * parameters.
 */
#include "gui/panels/VPSUI.h"

#include "PanelTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class VPSUITest : public ::testing::Test
{
protected:
    paneltest::ScopedPointerFarAway pointer;
    VEKAudioProcessor processor;
    // Initialised in the class from the processor, which must therefore be declared above it.
    VPSUI panel { processor.parameters, &processor.sharedData };
};
} // namespace

TEST_F (VPSUITest, PlacesEveryChildAtTheExampleSize)
{
    panel.setSize (800, 400);
    EXPECT_BOUNDS (panel.titleLabel, 10, 21, 780, 16);
    EXPECT_BOUNDS (panel.retrigCaption, 10, 79, 175, 15);
    EXPECT_BOUNDS (panel.retrigCombo, 10, 94, 175, 30);
    EXPECT_BOUNDS (panel.vectorPad, 10, 154, 251, 236);
    EXPECT_BOUNDS (panel.modulationPad, 539, 154, 251, 236);
    // The four knobs run right to left in 95 px steps: 694, 599, 504, 409.
    EXPECT_BOUNDS (panel.sizeKnob, 694, 41, 97, 119);
    EXPECT_BOUNDS (panel.mixKnob, 599, 41, 97, 119);
    EXPECT_BOUNDS (panel.spreadKnob, 504, 41, 97, 119);
    EXPECT_BOUNDS (panel.subModeKnob, 409, 41, 97, 119);
    EXPECT_BOUNDS (panel.freqKnob, 260, 153, 280, 160);
    EXPECT_BOUNDS (panel.aaToggle, 256, 307, 288, 88);
    guitest::writeSnapshot (guitest::snapshot (panel), "VPSUI");

    // The combo, the freq knob, the four top-row knobs, the toggle, then each pad's X and Y
    // adaptors.
    const std::vector<IParameterControl*> order { &panel.retrigCombo,
                                                  &panel.freqKnob,
                                                  &panel.spreadKnob,
                                                  &panel.mixKnob,
                                                  &panel.sizeKnob,
                                                  &panel.subModeKnob,
                                                  &panel.aaToggle,
                                                  &panel.vectorPad.getXAdaptor(),
                                                  &panel.vectorPad.getYAdaptor(),
                                                  &panel.modulationPad.getXAdaptor(),
                                                  &panel.modulationPad.getYAdaptor() };
    EXPECT_EQ (panel.getAllParameterControls(), order);
    EXPECT_EQ (panel.vectorPad.getXAdaptor().getParameterID(), VPS_D_VAL);
    EXPECT_EQ (panel.modulationPad.getYAdaptor().getParameterID(), VPS_MOD_V);
    EXPECT_EQ (panel.retrigCombo.getNumItems(), 3);
    EXPECT_EQ (panel.aaToggle.caption.getText(), processor.parameters.getParameter (VPS_AA)->getName (1024));
}

TEST_F (VPSUITest, KnobCellsShrinkFromTheLeftWhenNarrow)
{
    // 175 + 4 × 95 + 20 = 575 fits every cell; 95 px less starves the sub-mode cell alone.
    panel.setSize (480, 400);
    EXPECT_EQ (panel.subModeKnob.getWidth(), 12); // a zero-width cell widened by the knob's margins
    // Only the leftmost cell gives way: 480 is exactly one 95 px cell short of 575, so spread
    // keeps its full 97 px.
    EXPECT_EQ (panel.spreadKnob.getWidth(), 97);
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
}

TEST_F (VPSUITest, SubModeKnobNamesTheSubOscillatorOctaves)
{
    // 5.7 reads as 5 does, so a fraction is dropped rather than rounded (rounding would give 6, "{
    // -2 ; 0 }"). The values 9 and −1, outside 0 to 8, both read as 0.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "{ 0 ; 0 }" },   { 1.0, "{ 0 ; -1 }" },  { 2.0, "{ -1 ; 0 }" }, { 3.0, "{ -1 ; -1 }" },
        { 4.0, "{ 0 ; -2 }" },  { 5.0, "{ -1 ; -2 }" }, { 6.0, "{ -2 ; 0 }" }, { 7.0, "{ -2 ; -1 }" },
        { 8.0, "{ -2 ; -2 }" }, { 5.7, "{ -1 ; -2 }" }, { 9.0, "{ 0 ; 0 }" },  { -1.0, "{ 0 ; 0 }" }
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (VPSUI::subModeText (value), text) << value;

    // Sent synchronously so the slider holds the new value before its text is read; startsWith
    // allows for more text after the pair.
    panel.subModeKnob.setCurrentValue (5.0, juce::sendNotificationSync);
    EXPECT_TRUE (
        panel.subModeKnob.slider.getTextFromValue (panel.subModeKnob.slider.getValue()).startsWith ("{ -1 ; -2 }"));
    EXPECT_TRUE (panel.freqKnob.slider.getTextFromValue (panel.freqKnob.slider.getValue()).endsWith (" Hz"));
}

TEST_F (VPSUITest, TitlePressOpensTheMenuWithTheMainOscillatorOffered)
{
    panel.setSize (800, 400);
    VPSUI::pressDebounce().lastClickTime = juce::Time::getMillisecondCounter() - 1000;
    // The point 400, 30 lies inside the title's bounds, yet no menu opens: the event's component
    // is the panel, so what counts is the component pressed, not the position.
    panel.mouseDown (paneltest::rightPressOn (panel, { 400.0f, 30.0f })); // the panel's own background
    EXPECT_EQ (paneltest::openModuleMenu(), nullptr);

    // Backdated again in case the first press was recorded as accepted.
    VPSUI::pressDebounce().lastClickTime = juce::Time::getMillisecondCounter() - 1000;
    panel.mouseDown (paneltest::rightPressOn (panel.titleLabel, { 20.0f, 8.0f }));
    auto* menu = paneltest::openModuleMenu();
    ASSERT_NE (menu, nullptr);
    const auto* submenu = paneltest::submenuOf (*menu, "Osc Type");
    ASSERT_NE (submenu, nullptr);
    // The reverse of VEKGUI's submenu, where 10 is disabled and 11 enabled.
    EXPECT_EQ (paneltest::enabledById (*submenu), (std::map<int, bool> { { 10, true }, { 11, false } }));
}

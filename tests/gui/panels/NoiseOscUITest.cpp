/*
 * Tests the noise oscillator panel: its title and single level knob at 300 by 400, its layout when
 * squeezed below its insets, and the module menu that a right press on the title opens. That
 * menu's Osc Type submenu writes the oscillator type parameter. The fixture holds the pointer far
 * away, a real processor and the panel built on it, and TearDown clears any lock a test left set.
 */
#include "gui/panels/NoiseOscUI.h"

#include "PanelTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class NoiseOscUITest : public ::testing::Test
{
protected:
    void TearDown() override { panel.setAllParametersLocked (false); }

    juce::RangedAudioParameter& type() { return *processor.parameters.getParameter (OSC_TYPE); }
    // Denormalises and rounds the type parameter, so a stored value for the second type reads as
    // 1.
    int currentType() { return juce::roundToInt (type().convertFrom0to1 (type().getValue())); }

    void openMenuFromTitle()
    {
        panel.setSize (300, 400);
        // Backdating the last click by 1000 ms lets the debounce accept this press, which it would
        // ignore within 100 ms of the previous one.
        NoiseOscUI::pressDebounce().lastClickTime = juce::Time::getMillisecondCounter() - 1000;
        panel.mouseDown (paneltest::rightPressOn (panel.titleLabel, { 20.0f, 8.0f }));
    }

    paneltest::ScopedPointerFarAway pointer;
    VEKAudioProcessor processor;
    NoiseOscUI panel { processor.parameters, &processor.sharedData };
};
} // namespace

TEST_F (NoiseOscUITest, LaysOutTitleAndKnobAtTheExampleSize)
{
    panel.setSize (300, 400);
    EXPECT_BOUNDS (panel.titleLabel, 10, 21, 280, 16);
    EXPECT_BOUNDS (panel.levelKnob, 9, 36, 282, 355);
    guitest::writeSnapshot (guitest::snapshot (panel), "NoiseOscUI");
    EXPECT_EQ (panel.titleLabel.getText(), "Noise Oscillator");
    EXPECT_EQ (panel.levelKnob.caption.getText(), "Level");
    EXPECT_EQ (panel.getAllParameterControls(), std::vector<IParameterControl*> { &panel.levelKnob });

    panel.setSize (15, 20); // smaller than the insets: nothing goes negative
    EXPECT_GE (panel.levelKnob.getWidth(), 0);
    EXPECT_GE (panel.titleLabel.getHeight(), 0);
}

TEST_F (NoiseOscUITest, TitleMenuOffersBothOscillatorsAndSwitchesToVps)
{
    type().setValueNotifyingHost (type().convertTo0to1 (0.0f));
    panel.setAllParametersLocked (true);
    openMenuFromTitle();

    auto* menu = paneltest::openModuleMenu();
    ASSERT_NE (menu, nullptr);
    // With every control locked, Randomize and Lock are disabled and only Unlock, id 3, stays
    // enabled.
    EXPECT_EQ (paneltest::enabledById (*menu), (std::map<int, bool> { { 1, false }, { 2, false }, { 3, true } }));
    const auto* submenu = paneltest::submenuOf (*menu, "Osc Type");
    ASSERT_NE (submenu, nullptr);
    EXPECT_EQ (paneltest::enabledById (*submenu), (std::map<int, bool> { { 10, true }, { 11, true } }));

    ASSERT_TRUE (paneltest::chooseByKeyboard (*menu, 0, "Osc Type"));
    ASSERT_NE (menu->getCurrentSubmenu(), nullptr);
    ASSERT_TRUE (paneltest::chooseByKeyboard (*menu->getCurrentSubmenu(), 11));
    // The type changes only after the menu has handled the key, so messages are pumped until it
    // reads 1.
    EXPECT_TRUE (paneltest::pumpUntil ([&] { return currentType() == 1; }));
}

/*
 * Runs the same typed tests over four filter panels, each built on a full processor's parameters
 * and shared data. The shared tests check that the title's right-click menu switches FILTER_TYPE
 * to another listed filter, that children stay valid at tiny sizes, and that the title is the only
 * label. Per-panel tests pin exact bounds at an example size along with captions, units and combo
 * contents. The West Coast tests also check its drawn annotation, a saved-state round trip and its
 * vactrol text. A last pair rebuilds the shared services with a user filter-bank file and checks
 * that the Xpander mode list grows.
 */
#include "gui/panels/LadderGUI.h"
#include "gui/panels/PolyvoksFilterGUI.h"
#include "gui/panels/WestCoastFilterGUI.h"
#include "gui/panels/XpanderFilterGUI.h"

#include "PanelTestSupport.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace
{
using Bounds = std::vector<std::pair<juce::Component*, juce::Rectangle<int>>>;

// Compares each component's bounds with its expected rectangle; the row index in the message names
// the entry that failed.
void expectBounds (const Bounds& table)
{
    for (size_t row = 0; row < table.size(); ++row)
        EXPECT_EQ (table[row].first->getBounds(), table[row].second) << "table row " << row;
}

// Every child of the panel that is a label: the caption labels handed to the box set-up must be gone.
int countLabelChildren (juce::Component& panel)
{
    int count = 0;
    for (auto* child : panel.getChildren())
        count += dynamic_cast<juce::Label*> (child) != nullptr ? 1 : 0;
    return count;
}

template <typename Panel>
class FilterPanelTest : public ::testing::Test
{
protected:
    // TearDown runs after every test, even when an assert ends it early, so locks set by a test
    // are always released.
    void TearDown() override { panel.setAllParametersLocked (false); }

    juce::RangedAudioParameter& type() { return *processor.parameters.getParameter (FILTER_TYPE); }
    // Maps the normalised value back onto the parameter's range and rounds it, so the result is a
    // whole type number.
    int currentType() { return juce::roundToInt (type().convertFrom0to1 (type().getValue())); }

    paneltest::ScopedPointerFarAway pointer;
    VEKAudioProcessor processor;
    // Declared after processor because it is built from processor's parameters and shared data,
    // and members are initialised in declaration order.
    Panel panel { processor.parameters, &processor.sharedData };
};

// Each panel with its own filter type.
template <typename Panel>
constexpr int ownType = 0;
// The Ladder panel falls back to the primary template's 0; the other three get 1 to 3, the
// FILTER_TYPE numbers the menu test relies on.
template <>
constexpr int ownType<XpanderFilterGUI> = 1;
template <>
constexpr int ownType<WestCoastFilterGUI> = 2;
template <>
constexpr int ownType<PolyvoksFilterGUI> = 3;

using Panels = ::testing::Types<LadderGUI, XpanderFilterGUI, WestCoastFilterGUI, PolyvoksFilterGUI>;
// Each TYPED_TEST below runs once for each of the four panel types, with TypeParam set to that
// panel.
TYPED_TEST_SUITE (FilterPanelTest, Panels);

TYPED_TEST (FilterPanelTest, TitleMenuSwitchesToAnotherListedFilter)
{
    auto& shown = this->panel;
    const auto own = ownType<TypeParam>;

    // A right press anywhere but on the title opens nothing.
    shown.mouseDown (paneltest::rightPressOn (shown, { 5.0f, 5.0f }));
    EXPECT_EQ (paneltest::openModuleMenu(), nullptr);

    // Only a right press on the title label opens the module menu.
    shown.mouseDown (paneltest::rightPressOn (shown.titleLabel, { 20.0f, 8.0f }));
    auto* menu = paneltest::openModuleMenu();
    ASSERT_NE (menu, nullptr);

    // The Polyvoks filter is never listed; every listed type but the panel's own is enabled.
    const auto* submenu = paneltest::submenuOf (*menu, "Filter Type");
    ASSERT_NE (submenu, nullptr);
    // Items 10 to 12 stand for types 0 to 2, so each listed panel sees its own item disabled. The
    // Polyvoks panel's type 3 has no item, so for it all three are enabled.
    EXPECT_EQ (paneltest::enabledById (*submenu),
               (std::map<int, bool> { { 10, own != 0 }, { 11, own != 1 }, { 12, own != 2 } }));

    // Picks a listed type that differs from the one set next: 2 for the Ladder panel, 0 for the
    // others.
    const auto target = own == 0 ? 2 : 0;
    // Sets the current type to the panel's own, or to 1 for the unlisted Polyvoks type, so
    // choosing the target is always a real change the wait below can see.
    this->type().setValueNotifyingHost (this->type().convertTo0to1 ((float) (own == 3 ? 1 : own)));
    // Keyboard navigation opens the "Filter Type" submenu from item 0 of the top menu; the next
    // call picks item 10 + target inside it.
    ASSERT_TRUE (paneltest::chooseByKeyboard (*menu, 0, "Filter Type"));
    ASSERT_NE (menu->getCurrentSubmenu(), nullptr);
    ASSERT_TRUE (paneltest::chooseByKeyboard (*menu->getCurrentSubmenu(), 10 + target));
    // The type may change only after queued messages run, so the check is repeated while messages
    // are pumped.
    EXPECT_TRUE (paneltest::pumpUntil ([&] { return this->currentType() == target; }));
}

TYPED_TEST (FilterPanelTest, TinyPanelsStayValid)
{
    // Zero size, a size smaller than the title area, and a wide but very short panel.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (15, 19), juce::Point<int> (300, 12) })
    {
        this->panel.setSize (size.x, size.y);
        for (auto* child : this->panel.getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << child->getName();
        // At each of these sizes the title collapses to no height at all.
        EXPECT_EQ (this->panel.titleLabel.getHeight(), 0);
        // Painting at these sizes must not fail; the image itself is not checked.
        guitest::snapshot (this->panel);
    }
}

TYPED_TEST (FilterPanelTest, BoxesShowNoCaption)
{
    // Any caption label left as a child would raise this count above the title's one.
    EXPECT_EQ (countLabelChildren (this->panel), 1) << "only the title";
}

using LadderGUITest = FilterPanelTest<LadderGUI>;
using XpanderFilterGUITest = FilterPanelTest<XpanderFilterGUI>;
using WestCoastFilterGUITest = FilterPanelTest<WestCoastFilterGUI>;
using PolyvoksFilterGUITest = FilterPanelTest<PolyvoksFilterGUI>;

TEST_F (LadderGUITest, GridAtTheExampleSize)
{
    panel.setSize (300, 250);
    guitest::writeSnapshot (guitest::snapshot (panel), "LadderGUI");
    // Grid area (10, 32, 280, 208): cells of 93.3 × 69.3; the first row is pushed 10 px below the title.
    expectBounds ({ { &panel.titleLabel, { 10, 16, 280, 16 } },
                    { &panel.activeToggle, { 13, 32, 88, 90 } },
                    { &panel.driveKnob, { 110, 36, 80, 82 } },
                    { &panel.trackingKnob, { 203, 36, 80, 82 } },
                    { &panel.contourAmountKnob, { 17, 95, 80, 82 } },
                    { &panel.cutoffKnob, { 97, 95, 106, 82 } },
                    { &panel.emphasisKnob, { 203, 95, 80, 82 } },
                    { &panel.contourAttackKnob, { 17, 164, 80, 82 } },
                    { &panel.contourDecayKnob, { 110, 164, 80, 82 } },
                    { &panel.contourSustainKnob, { 203, 164, 80, 82 } } });

    EXPECT_EQ (panel.titleLabel.getText(), "Ladder Filter");
    EXPECT_EQ (panel.activeToggle.caption.getText(), "Active");
    EXPECT_EQ (panel.contourAmountKnob.caption.getText(), "Amount of\nContour");
    EXPECT_EQ (panel.getParameterControl (CONTOUR_ATTACK), &panel.contourAttackKnob);
    // Nine controls are listed, and the active toggle comes last although it sits first in the
    // grid.
    EXPECT_EQ (panel.getAllParameterControls().size(), 9u);
    EXPECT_EQ (panel.getAllParameterControls().back(), &panel.activeToggle);
}

TEST_F (XpanderFilterGUITest, GridAtTheExampleSize)
{
    panel.setSize (300, 250);
    guitest::writeSnapshot (guitest::snapshot (panel), "XpanderFilterGUI");
    // The same 300 × 250 size as the Ladder panel, so the shared knob cells have the same bounds.
    expectBounds ({ { &panel.titleLabel, { 10, 16, 280, 16 } },
                    { &panel.driveKnob, { 17, 36, 80, 82 } },
                    // Its cell (116, 32, 68, 70), one line high, centred, a tenth wider on each side.
                    { &panel.modeCombo, { 110, 54, 80, 25 } },
                    { &panel.trackingKnob, { 203, 36, 80, 82 } },
                    { &panel.leftFreqOffsetKnob, { 17, 95, 80, 82 } },
                    { &panel.cutoffKnob, { 97, 95, 106, 82 } },
                    { &panel.rightFreqOffsetKnob, { 203, 95, 80, 82 } },
                    { &panel.leftResOffsetKnob, { 17, 164, 80, 82 } },
                    { &panel.resonanceKnob, { 110, 164, 80, 82 } },
                    { &panel.rightResOffsetKnob, { 203, 164, 80, 82 } } });

    // The combo carries a HIDE_ARROW property that reads as true.
    EXPECT_TRUE ((bool) panel.modeCombo.getProperties()["HIDE_ARROW"]);
    EXPECT_TRUE (panel.leftFreqOffsetKnob.slider.getTextValueSuffix() == "Oct");
    EXPECT_TRUE (panel.leftResOffsetKnob.slider.getTextValueSuffix().isEmpty());
    // The combo offers one item for each step of the mode parameter.
    EXPECT_EQ (panel.modeCombo.getNumItems(), processor.parameters.getParameter (XPANDER_MODE)->getNumSteps());
}

TEST_F (PolyvoksFilterGUITest, GridAtTheExampleSize)
{
    panel.setSize (300, 250);
    guitest::writeSnapshot (guitest::snapshot (panel), "PolyvoksFilterGUI");
    expectBounds ({ { &panel.titleLabel, { 10, 16, 280, 16 } },
                    { &panel.chaosKnob, { 17, 36, 80, 82 } },
                    { &panel.driveKnob, { 110, 36, 80, 82 } },
                    { &panel.keyTrackKnob, { 203, 36, 80, 82 } },
                    // The whole cell less its side margins: a third of the grid area high.
                    { &panel.modeCombo, { 23, 101, 68, 70 } },
                    { &panel.cutoffKnob, { 97, 95, 106, 82 } },
                    { &panel.resonanceKnob, { 203, 95, 80, 82 } } });

    // Only two modes are offered, low-pass first.
    ASSERT_EQ (panel.modeCombo.getNumItems(), 2);
    EXPECT_EQ (panel.modeCombo.getItemText (0), "LP");
    EXPECT_EQ (panel.modeCombo.getItemText (1), "BP");
    EXPECT_EQ (panel.titleLabel.getText(), "Polyvoks Filter");
}

TEST_F (WestCoastFilterGUITest, LayoutAtTheExampleSize)
{
    // A different example size; the title lands one pixel lower than at 250 high.
    panel.setSize (320, 260);
    expectBounds ({ { &panel.titleLabel, { 10, 17, 300, 16 } },
                    { &panel.toneCombo, { 23, 86, 74, 25 } },
                    { &panel.foldKnob, { 17, 104, 86, 59 } },
                    { &panel.symmetryKnob, { 17, 157, 86, 59 } },
                    { &panel.mirrorToggle, { 23, 211, 74, 74 } },
                    { &panel.lpgModeCombo, { 116, 121, 88, 25 } },
                    { &panel.polesCombo, { 116, 150, 88, 25 } },
                    { &panel.keyStrikeCombo, { 116, 179, 88, 25 } },
                    { &panel.controlKnob, { 217, 70, 86, 70 } },
                    { &panel.vactrolKnob, { 217, 128, 86, 70 } },
                    { &panel.spanKnob, { 217, 186, 86, 70 } } });

    // The wavefolder frame is a float rectangle of its own, not derived from any one child's
    // bounds.
    EXPECT_EQ (panel.getWavefolderFrame(), juce::Rectangle<float> (14.0f, 81.0f, 92.0f, 165.0f));
    // The outline: its top edge at y 113 from x 160 towards 118, its left edge at x 110, its bottom at 212.
    juce::Point<float> nearest;
    // Each point is chosen on one edge of the outline; getNearestPoint writes the closest outline
    // point into nearest.
    for (const auto onEdge : { juce::Point<float> (140.0f, 113.0f),
                               juce::Point<float> (110.0f, 160.0f),
                               juce::Point<float> (130.0f, 212.0f) })
    {
        panel.getLpgOutline().getNearestPoint (onEdge, nearest);
        // A distance under 0.05 means the point lies on the outline path itself.
        EXPECT_LT (nearest.getDistanceFrom (onEdge), 0.05f) << onEdge.toString();
    }

    EXPECT_TRUE (panel.mirrorToggle.caption.getText().isEmpty());
    EXPECT_EQ (panel.titleLabel.getText(), "West Coast Channel");
}

TEST_F (WestCoastFilterGUITest, DrawsItsStructureInTheAnnotationColour)
{
    panel.setSize (320, 260);
    const auto image = guitest::snapshot (panel);
    guitest::writeSnapshot (image, "WestCoastFilterGUI");
    const auto annotation = panel.findColour (CustomLookAndFeel::panelAnnotationColour);

    // The arrow's shaft and head between the two headers.
    EXPECT_COLOUR_NEAR (image.getPixelAt (160, 59), annotation);
    // Pixels on the shaft at 59 and 60 and at the head at x 196 must all be the annotation colour.
    EXPECT_COLOUR_NEAR (image.getPixelAt (160, 60), annotation);
    EXPECT_COLOUR_NEAR (image.getPixelAt (196, 60), annotation);
}

TEST_F (WestCoastFilterGUITest, ChosenPoleCountAndToneSurviveASavedState)
{
    // The defaults: two poles, the classic tone.
    EXPECT_EQ (panel.polesCombo.getText(), "2P");
    // Choosing an item synchronously writes its index to the parameter, as the index-0 check below
    // shows.
    EXPECT_EQ (panel.toneCombo.getText(), "Classic");

    panel.polesCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (dynamic_cast<LockableAudioParameterChoice&> (*processor.parameters.getParameter (WESTCOAST_LPG_POLES))
                   .getIndex(),
               0);
    // Back to index 1 for the poles and over to index 1 for the tone, the values the saved state
    // must keep.
    panel.polesCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    panel.toneCombo.setSelectedItemIndex (1, juce::sendNotificationSync);

    // Reads a choice parameter's index; the reference cast fails the test if the parameter is not
    // a lockable choice.
    const auto choiceOf = [] (VEKAudioProcessor& p, const juce::String& id)
    { return dynamic_cast<LockableAudioParameterChoice&> (*p.parameters.getParameter (id)).getIndex(); };
    EXPECT_EQ (choiceOf (processor, WESTCOAST_LPG_POLES), 1);
    EXPECT_EQ (choiceOf (processor, WESTCOAST_WAVEFOLDER_TONE), 1);

    juce::MemoryBlock saved;
    // Saves the whole processor state and loads it into a second, fresh processor.
    processor.getStateInformation (saved);
    VEKAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (choiceOf (reopened, WESTCOAST_LPG_POLES), 1);
    EXPECT_EQ (choiceOf (reopened, WESTCOAST_WAVEFOLDER_TONE), 1);

    // A panel built on the restored processor shows index 1 of each combo as its text.
    WestCoastFilterGUI reopenedPanel (reopened.parameters, &reopened.sharedData);
    EXPECT_EQ (reopenedPanel.polesCombo.getText(), "2P");
    EXPECT_EQ (reopenedPanel.toneCombo.getText(), "Bright");
}

TEST_F (WestCoastFilterGUITest, VactrolKnobNamesItsProfile)
{
    // The slider's text function is copied out by reference; the assert guards the calls below.
    const auto& toText = panel.vactrolKnob.slider.textFromValueFunction;
    ASSERT_TRUE (toText != nullptr);
    // One value yields a profile name, while 4.6 and -0.5 read as the bare numbers 5 and -1.
    EXPECT_EQ (toText (2.5), "VTL5C4 Creamy");
    EXPECT_EQ (toText (4.6), "5");
    EXPECT_EQ (toText (-0.5), "-1");
    EXPECT_EQ (panel.spanKnob.slider.getTextValueSuffix(), " oct");
}
// Rebuilds the shared services with a user filter bank of three modes in the filter-bank folder, and
// leaves the folder and the services as it found them.
class UserFilterBank
{
public:
    // Deletes the services first so the next access rebuilds them and reads the new file; the
    // folder is created so the write can succeed.
    UserFilterBank()
    {
        VEKSingleton::deleteInstance();
        VEKSingleton::getFilterBanksFolder().createDirectory();
        // Three modes named "User A" to "User C", each with five coefficients.
        file.replaceWithText (R"({ "bankName": "Three", "modes": [
            { "name": "User A", "coeffs": [0, 0, 0, 0, 1] },
            { "name": "User B", "coeffs": [0, 0, 1, 0, 0] },
            { "name": "User C", "coeffs": [1, -1, 0, 0, 0] } ] })");
    }

    // Deletes the file and then the services, so later tests rebuild them without this bank.
    ~UserFilterBank()
    {
        file.deleteFile();
        VEKSingleton::deleteInstance();
    }

    // Initialised before the constructor body runs, so the file path is ready when the text is
    // written.
    const juce::File file { VEKSingleton::getFilterBanksFolder().getChildFile ("three_modes.json") };
};

TEST (XpanderFilterGUIModes, UserModesAreListedAfterTheBuiltInOnes)
{
    // Constructed before the processor so the processor's services load the bank, and destroyed
    // after it because locals unwind in reverse order.
    const UserFilterBank bank;
    VEKAudioProcessor processor;
    XpanderFilterGUI panel (processor.parameters, &processor.sharedData);

    // Nineteen items in all; the three user modes take the last indices, 16 to 18, and item ids
    // are the index plus one.
    ASSERT_EQ (panel.modeCombo.getNumItems(), 19);
    EXPECT_EQ (panel.modeCombo.getItemText (0), XPANDER_MODE_CHOICES[0]);
    EXPECT_EQ (panel.modeCombo.getItemText (16), "User A");
    EXPECT_EQ (panel.modeCombo.getItemId (18), 19);
    EXPECT_EQ (panel.modeCombo.getItemText (18), "User C");

    // Item i is mode i of the parameter too.
    panel.modeCombo.setSelectedItemIndex (17, juce::sendNotificationSync);
    // Choosing item 17 selects the mode with the same index on the parameter, which is "User B".
    EXPECT_EQ (processor.parameters.getParameter (XPANDER_MODE)->getCurrentValueAsText(), "User B");
}

TEST (XpanderFilterGUIModes, WithoutAFilterBankTheBuiltInNamesAreListed)
{
    // With no bank the list is exactly the built-in names, seventeen of them.
    EXPECT_EQ (xpanderModeChoices (nullptr), XPANDER_MODE_CHOICES);
    EXPECT_EQ (XPANDER_MODE_CHOICES.size(), 17);
}
} // namespace

#include "gui/panels/DualSlopeGUI.h"

#include "gui/controls/SynthParameterTree.h"
#include "gui/panels/DrawerPanelTestSupport.h"
#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
using R = juce::Rectangle<int>;

// The dual-slope panel at its place in the editor's modulation row: 420 × 423.
class DualSlopeGUITest : public ::testing::Test
{
protected:
    void SetUp() override { top.hold (panel, { 1250, 0, 420, 423 }); }

    void TearDown() override
    {
        CustomPopupMenu::dismissAllOpenMenus();
        guitest::handlePostedMessages();
        top.removeFromDesktop();
    }

    void putOnDesktop()
    {
        top.addToDesktop (0);
        top.setVisible (true);
    }

    juce::Point<int> inTop (const juce::Component& component) const
    {
        return top.getLocalPoint (&component, component.getLocalBounds().getCentre());
    }

    guitest::SynthParameterTree tree;
    paneltest::EditorTop top;
    DualSlopeGUI panel { tree.state, &tree.sharedData };
};
} // namespace

TEST_F (DualSlopeGUITest, LaysOutTheGroupsSyncButtonsSwitchAndDiagram)
{
    const struct
    {
        const char* name;
        const juce::Component& component;
        R expected;
    } cases[] = {
        { "title", panel.titleLabel, R (10, 22, 400, 16) },
        { "group 1", *panel.envelopeGroup1, R (10, 38, 197, 335) },
        { "group 2", *panel.envelopeGroup2, R (212, 38, 198, 335) },
        { "sync 1", panel.syncButton1, R (46, 380, 60, 30) },
        { "sync 2", panel.syncButton2, R (313, 380, 60, 30) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.expected) << c.name;

    // The switch is a 75 px cell centred between the tabs; the diagram sits between them, 11 px above the
    // bottom edge, at the picture's proportions.
    EXPECT_GT (panel.tab2Left, panel.tab1Right + 75.0f);
    const auto quad = panel.quadButton.getBounds().reduced (10);
    EXPECT_EQ (quad.getWidth(), 75);
    EXPECT_NEAR (quad.getCentreX(), 0.5f * (panel.tab1Right + panel.tab2Left), 1.0f);
    const auto& diagram = *panel.diagram;
    EXPECT_EQ (diagram.getBottom(), 423 - 11);
    EXPECT_EQ (diagram.getX(), (int) (panel.tab1Right + 5.0f));
    EXPECT_NEAR (diagram.getWidth(), panel.tab2Left - panel.tab1Right - 10.0f, 1.0f);
    EXPECT_NEAR ((float) diagram.getWidth() / (float) diagram.getHeight(), 600.0f / 260.0f, 0.05f);
    EXPECT_GT (diagram.getY(), quad.getBottom());

    // The outlines reach down to 5 px above the bottom edge.
    EXPECT_NEAR (panel.outline1.getBounds().getBottom(), 423.0f - 5.0f, 0.5f);
    EXPECT_NEAR (panel.outline2.getBounds().getBottom(), 423.0f - 5.0f, 0.5f);

    const auto image = guitest::snapshot (panel);
    guitest::writeSnapshot (image, "DualSlopePanel");
}

TEST_F (DualSlopeGUITest, StaysValidWhenNarrowOrLow)
{
    for (const auto size : { juce::Point<int> { 31, 423 }, juce::Point<int> { 420, 59 }, juce::Point<int> { 0, 0 } })
    {
        panel.setSize (size.x, size.y);
        if (size.x < 32) // the groups' content gets no width: only their margins remain
        {
            EXPECT_EQ (panel.envelopeGroup1->getWidth(), 12);
            EXPECT_EQ (panel.envelopeGroup2->getWidth(), 12);
        }
        for (const auto* component : panel.getChildren())
        {
            EXPECT_GE (component->getWidth(), 0);
            EXPECT_GE (component->getHeight(), 0);
        }
        guitest::snapshot (panel);
    }
}

TEST_F (DualSlopeGUITest, DrawersStartAtTheirSlopesDivisionsAndOpenOverThePanels)
{
    EXPECT_EQ (panel.syncDrawer1->beatDivisionBox->getCurrentDivision(), 6); // 1/4
    EXPECT_EQ (panel.syncDrawer2->beatDivisionBox->getCurrentDivision(), 7); // 1/8

    // Keyboard trigger is on by default, which lights both SYNC buttons.
    EXPECT_TRUE (panel.syncButton1.isActive());
    tree.set (DSLOPE1_ENV1_KEYBOARD_ENABLED, 0.0f);
    tree.set (DSLOPE1_ENV2_KEYBOARD_ENABLED, 0.0f);
    EXPECT_FALSE (panel.syncButton1.isActive());
    EXPECT_FALSE (panel.syncButton2.isActive());

    putOnDesktop();
    paneltest::clickAt (top, inTop (panel.syncButton2));
    ASSERT_TRUE (panel.syncDrawer2->isVisible());
    EXPECT_TRUE (panel.drawer2Open);
    EXPECT_EQ (panel.syncDrawer2->getParentComponent(), &top);
    // Centred above its button it would reach 9 px past the window's right edge: it stays inside.
    const auto button = top.getLocalArea (&panel, panel.syncButton2.getBounds());
    EXPECT_EQ (button.getCentreX() + 86 - top.getWidth(), 9);
    EXPECT_EQ (panel.syncDrawer2->getBounds(),
               R (top.getWidth() - 172, button.getY() + 15 - 136 - 15 - 8 - 6, 172, 148));
    guitest::writeSnapshot (guitest::snapshot (top), "DualSlopeDrawerOpen");

    // Switching tempo sync on in the drawer lights the slope's SYNC button.
    paneltest::clickAt (top, inTop (panel.syncDrawer2->tempoSyncToggle->button));
    EXPECT_TRUE (tree.valueOf (DSLOPE1_ENV2_TEMPO_SYNC) > 0.5f);
    EXPECT_TRUE (panel.syncButton2.isActive());
    EXPECT_FALSE (panel.syncButton1.isActive());

    // A press on the panel away from drawer and button closes it and clears its flag.
    paneltest::clickAt (top, top.getLocalPoint (&panel, juce::Point<int> { 200, 30 }));
    EXPECT_FALSE (panel.syncDrawer2->isVisible());
    EXPECT_FALSE (panel.drawer2Open);
    EXPECT_EQ (panel.syncDrawer2->getParentComponent(), &panel);
}

// However a drawer was closed (its SYNC button, a press on the panel, a release anywhere else in the
// window), the next press on its SYNC button opens it again, where it opened the first time.
TEST_F (DualSlopeGUITest, DrawersReopenAfterEveryWayOfClosing)
{
    putOnDesktop();
    const auto button = inTop (panel.syncButton1);
    paneltest::clickAt (top, button);
    ASSERT_TRUE (panel.syncDrawer1->isVisible());
    const auto firstBounds = panel.syncDrawer1->getBounds();

    const struct
    {
        const char* how;
        juce::Point<int> where;
    } closings[] = {
        { "its SYNC button", button },
        { "a press on the panel", top.getLocalPoint (&panel, juce::Point<int> { 200, 30 }) },
        { "a press outside the panel", { 600, 200 } },
    };

    for (const auto& closing : closings)
    {
        SCOPED_TRACE (closing.how);
        paneltest::clickAt (top, closing.where);
        EXPECT_FALSE (panel.syncDrawer1->isVisible());
        panel.resized(); // a layout pass must not bring a closed drawer back
        EXPECT_FALSE (panel.syncDrawer1->isVisible());

        paneltest::clickAt (top, button);
        EXPECT_TRUE (panel.syncDrawer1->isVisible());
        EXPECT_TRUE (panel.drawer1Open);
        EXPECT_EQ (panel.syncDrawer1->getBounds(), firstBounds);
    }
}

TEST_F (DualSlopeGUITest, OnlyARightPressOnTheTitleOpensTheMenu)
{
    const paneltest::ScopedPointerFarAway pointerAway;
    putOnDesktop();

    paneltest::clickAt (top, inTop (panel.titleLabel)); // left button
    paneltest::clickAt (top, top.getLocalPoint (&panel, juce::Point<int> { 200, 400 }), paneltest::rightButton);
    guitest::pump (30);
    EXPECT_EQ (paneltest::openModuleMenu(), nullptr);

    paneltest::clickAt (top, inTop (panel.titleLabel), paneltest::rightButton);
    ASSERT_TRUE (paneltest::pumpUntil ([] { return paneltest::openModuleMenu() != nullptr; }));

    auto* menu = paneltest::openModuleMenu();
    juce::StringArray texts;
    for (int row = 0; row < menu->getNumItems(); ++row)
        if (!menu->getItem (row).isSeparator)
            texts.add (menu->getItem (row).text + (menu->getItem (row).enabled ? "" : " (off)"));
    EXPECT_EQ (texts.joinIntoString ("|"),
               "Randomize Module|Lock Module|Unlock Module (off)|Retrig Slope 1|Retrig Slope 2|Retrig All");
}

TEST_F (DualSlopeGUITest, RetriggerEntriesPulseTheirTriggers)
{
    const struct
    {
        int item;
        const juce::String& trigger;
    } cases[] = {
        { DualSlopeGUI::retrigSlope1Item, DSLOPE1_ENV1_RETRIG_TRIGGER },
        { DualSlopeGUI::retrigSlope2Item, DSLOPE1_ENV2_RETRIG_TRIGGER },
        { DualSlopeGUI::retrigAllItem, DSLOPE1_RETRIG_ALL_TRIGGER },
    };

    for (const auto& c : cases)
    {
        paneltest::RiseCounter counter (tree[c.trigger]);

        // Twice in a row gives two pulses, each back at 0 a moment later.
        for (int i = 0; i < 2; ++i)
        {
            panel.handleMenuResult (c.item);
            EXPECT_GT (tree.valueOf (c.trigger), 0.5f) << c.trigger;
            EXPECT_TRUE (paneltest::pumpUntil ([&] { return tree.valueOf (c.trigger) < 0.5f; })) << c.trigger;
        }

        EXPECT_EQ (counter.rises, 2) << c.trigger;
    }

    panel.handleMenuResult (0); // dismissed: nothing
}

TEST_F (DualSlopeGUITest, ModuleOperationsReachTheGroupsAndDrawers)
{
    EXPECT_EQ (panel.getAllParameterControls().size(), 1u);
    EXPECT_EQ (panel.getParameterControl (DSLOPE1_ENV2_CURVE), &panel.envelopeGroup2->curveSlider);
    EXPECT_EQ (panel.getParameterControl (DSLOPE1_ENV1_TEMPO_SYNC), nullptr);
    EXPECT_FALSE (panel.areAnyParametersLocked());

    // Randomising reaches the groups and the drawers' switches.
    std::set<float> attackSeen, curveSeen, keyboardSeen;
    for (int i = 0; i < 30; ++i)
    {
        panel.randomizeAllParameters();
        guitest::handlePostedMessages(); // the knobs hand their random values over asynchronously
        attackSeen.insert (tree.valueOf (DSLOPE1_ENV1_ATTACK));
        curveSeen.insert (tree.valueOf (DSLOPE1_ENV2_CURVE));
        keyboardSeen.insert (tree.valueOf (DSLOPE1_ENV2_KEYBOARD_ENABLED));
    }
    EXPECT_GT (attackSeen.size(), 1u);
    EXPECT_GT (curveSeen.size(), 1u);
    EXPECT_EQ (keyboardSeen.size(), 2u);

    // One drawer control left unlocked keeps the module "not all locked".
    panel.setAllParametersLocked (true);
    EXPECT_TRUE (panel.areAllParametersLocked());
    panel.syncDrawer2->syncModeBox->SetLock (false);
    EXPECT_FALSE (panel.areAllParametersLocked());
    EXPECT_TRUE (panel.areAnyParametersLocked());

    panel.setAllParametersLocked (false);
    EXPECT_FALSE (panel.areAnyParametersLocked());
    EXPECT_FALSE (dynamic_cast<LockableRangeAudioParameter&> (tree[DSLOPE1_ENV1_BEAT_DIVISION]).isUserLocked());

    // Avoidance zones: the switch's, both SYNC buttons, then the groups' controls in panel coordinates.
    const auto zones = panel.getAvoidanceZones();
    const auto syncIndex = panel.quadButton.getAvoidanceZones().size();
    ASSERT_GT (zones.size(), syncIndex + 2);
    EXPECT_EQ (zones[syncIndex], panel.syncButton1.getBounds().toFloat());
    EXPECT_EQ (zones[syncIndex + 1], panel.syncButton2.getBounds().toFloat());
    const auto firstGroupZone = panel.envelopeGroup1->getAvoidanceZones().front();
    EXPECT_EQ (zones[syncIndex + 2],
               firstGroupZone.translated ((float) panel.envelopeGroup1->getX(), (float) panel.envelopeGroup1->getY()));
}

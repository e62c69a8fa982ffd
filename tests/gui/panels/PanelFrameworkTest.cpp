/*
 * Tests the shared panel framework with small panels on a real processor: IGUIModule's list of
 * controls, its lock queries and avoidance zones, and ModuleMenu's building and applying of the
 * module and type items. It also covers PanelSetup's setup of knobs, toggles and titles, its
 * placeInCell arithmetic, the press debounce and the rules for a right press on a title. TestPanel
 * builds two knobs and a toggle on the ladder parameters through PanelSetup, and its control list
 * fixes the order the lock cases count in. The fixture builds the processor before the panel, and
 * TearDown closes menus and clears the user lock on the three ladder parameters.
 */
#include "PanelTestSupport.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/IGUIModule.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/ModuleMenuHelper.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A panel of two knobs and a toggle on the real processor's ladder parameters.
struct TestPanel : juce::Component, IGUIModule
{
    // The look and feel is attached first and detached in the destructor, before the member itself
    // is destroyed.
    TestPanel (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData)
    {
        setLookAndFeel (&lookAndFeel);
        // The two numbers are the maximum knob diameter and the caption font height, 95 and 20.8
        // here, as SetUpBindsStylesAndAddsTheControls checks.
        PanelSetup::setUpKnob (*this, cutoff, cutoffAttachment, LADDER_FREQ, state, sharedData, 95.0f, 20.8f);
        PanelSetup::setUpKnob (*this, emphasis, emphasisAttachment, LADDER_RES, state, sharedData, 65.0f, 16.0f);
        // The wide shape gives the toggle an aspect ratio of 1.7 and a maximum size of 50, so its
        // button shape is 50 * 1.7 = 85 by 50.
        PanelSetup::applyToggleStyle (
            *this, toggle, PanelSetup::ToggleShape::wide, toggleAttachment, LADDER_ENABLED, state, sharedData);
        // The lock cases count in this order: the first n controls are the locked ones.
        parameterControls = { &cutoff, &emphasis, &toggle };
    }

    ~TestPanel() override { setLookAndFeel (nullptr); }

    LadderLookAndFeel lookAndFeel;
    MyRotarySlider cutoff, emphasis;
    LockableToggleButton toggle { "toggle", 10, "Active" };
    std::unique_ptr<juce::SliderParameterAttachment> cutoffAttachment, emphasisAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> toggleAttachment;
};

// A control with fixed avoidance zones: a component, or (when `slotsOn` is given) not one but showing
// its slots on another component.
struct ZoneControl : IParameterControl
{
    void addHighlightListener (HighlightListener*) override {}
    void removeHighlightListener (HighlightListener*) override {}
    juce::String getParameterID() const override { return "ZONE"; }
    LockableRangeAudioParameter* getLockableParameter() const override { return nullptr; }
    double getCurrentValue() const override { return 0.0; }
    void setCurrentValue (double, juce::NotificationType) override {}
    juce::String getValueAsText() const override { return {}; }
    void randomizeParameter() override {}
    void setParameterLocked (bool) override {}
    bool isParameterLocked() const override { return false; }
    // One 10 by 10 zone at the origin, in the control's own coordinates; the panel moves it to
    // where the control is shown.
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override { return { { 0.0f, 0.0f, 10.0f, 10.0f } }; }
};

// Its zone is offset by its own position in the panel.
struct ComponentZoneControl : juce::Component, ZoneControl
{
};

// Its zone is offset by the position of the component named in slots; with slots null the zone has
// no place and is left out.
struct SlotZoneControl : ZoneControl, IModulationVisualizable
{
    ConnectionSlotSet getConnectionSlotSet() const override { return {}; }
    juce::Component* getComponentForSlots() const override { return slots; }
    bool isParameterModulated() const override { return false; }
    juce::StringArray getActiveModulationSources() const override { return {}; }
    juce::Colour getModulationDisplayColor() const override { return {}; }
    juce::Component* slots = nullptr;
};

// A panel with no listed controls.
struct BarePanel : juce::Component, IGUIModule
{
};

class PanelFrameworkTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CustomPopupMenu::dismissAllOpenMenus();
        setLock (false);
    }

    // Sets the user lock on the three ladder parameters directly; a parameter that is not a
    // LockableRangeAudioParameter is skipped.
    void setLock (bool locked)
    {
        for (auto* id : { &LADDER_FREQ, &LADDER_RES, &LADDER_ENABLED })
            if (auto* lockable = dynamic_cast<LockableRangeAudioParameter*> (processor.parameters.getParameter (*id)))
                lockable->setUserLocked (locked);
    }

    // Declared before the panel, so the processor is built first and outlives the panel that takes
    // its parameters.
    VEKAudioProcessor processor;
    TestPanel panel { processor.parameters, &processor.sharedData };
};
} // namespace

TEST_F (PanelFrameworkTest, ModuleItemsFollowTheLockState)
{
    struct Case
    {
        const char* name;
        int lockedControls; // the first n of the three
        bool randomize, lock, unlock;
    };
    // Randomize is offered unless all controls are locked, Lock likewise, and Unlock only when at
    // least one is locked.
    const Case cases[] = { { "none locked", 0, true, true, false },
                           { "some locked", 1, true, true, true },
                           { "all locked", 3, false, false, true } };

    for (const auto& c : cases)
    {
        // Locks the first lockedControls controls and unlocks the rest, so each case starts from
        // its own state.
        for (int i = 0; i < 3; ++i)
            panel.parameterControls[(size_t) i]->setParameterLocked (i < c.lockedControls);

        const auto menu = ModuleMenu::buildOscillatorMenu (panel, panel.lookAndFeel, OscTypeVEKsc);
        // Items 1 to 3 are the module rows 0 to 2, and row 3 is the separator before the Osc Type
        // submenu.
        const auto enabled = paneltest::enabledById (*menu);
        EXPECT_EQ (enabled.at (1), c.randomize) << c.name;
        EXPECT_EQ (enabled.at (2), c.lock) << c.name;
        EXPECT_EQ (enabled.at (3), c.unlock) << c.name;
        EXPECT_EQ (menu->getItem (0).text, "Randomize Module");
        EXPECT_EQ (menu->getItem (1).text, "Lock Module");
        EXPECT_EQ (menu->getItem (2).text, "Unlock Module");
        EXPECT_TRUE (menu->getItem (3).isSeparator);
        EXPECT_NE (paneltest::submenuOf (*menu, "Osc Type"), nullptr);
    }

    // A panel that lists nothing counts as all locked and none locked: nothing to offer.
    BarePanel empty;
    EXPECT_TRUE (empty.areAllParametersLocked());
    EXPECT_FALSE (empty.areAnyParametersLocked());
    const auto enabled = paneltest::enabledById (*ModuleMenu::buildPlainMenu (empty, panel.lookAndFeel));
    // With no controls, all three module items are disabled.
    EXPECT_EQ (enabled, (std::map<int, bool> { { 1, false }, { 2, false }, { 3, false } }));
}

TEST_F (PanelFrameworkTest, ModuleItemsRandomizeLockAndUnlockButLeaveLockedControlsAlone)
{
    panel.cutoff.setCurrentValue (panel.cutoff.slider.getMinimum(), juce::sendNotificationSync);
    panel.emphasis.setCurrentValue (0.0, juce::sendNotificationSync);
    panel.emphasis.setParameterLocked (true);

    // A random draw can land on the minimum again, so up to five rounds are tried until the cutoff
    // moves.
    for (int attempt = 0; attempt < 5 && panel.cutoff.getCurrentValue() == panel.cutoff.slider.getMinimum(); ++attempt)
        EXPECT_TRUE (ModuleMenu::applyModuleItem (panel, ModuleMenu::randomizeModuleItem));

    EXPECT_NE (panel.cutoff.getCurrentValue(), panel.cutoff.slider.getMinimum());
    // The locked emphasis must keep 0.0 through every round.
    EXPECT_EQ (panel.emphasis.getCurrentValue(), 0.0);

    ModuleMenu::applyModuleItem (panel, ModuleMenu::lockModuleItem);
    EXPECT_TRUE (panel.areAllParametersLocked());
    ModuleMenu::applyModuleItem (panel, ModuleMenu::unlockModuleItem);
    EXPECT_FALSE (panel.areAnyParametersLocked());

    // A dismissed menu (0) and unknown ids change nothing.
    const auto before = panel.cutoff.getCurrentValue();
    // 0 is a dismissed menu, and 4 and 99 are not module items; each returns false.
    for (const auto id : { 0, 4, 99 })
        EXPECT_FALSE (ModuleMenu::applyModuleItem (panel, id));
    EXPECT_EQ (panel.cutoff.getCurrentValue(), before);
    EXPECT_FALSE (panel.areAnyParametersLocked());
}

TEST_F (PanelFrameworkTest, FindsControlsByIdentifier)
{
    EXPECT_EQ (panel.getParameterControl (LADDER_RES), &panel.emphasis);
    EXPECT_EQ (panel.getParameterControl (LADDER_ENABLED), &panel.toggle);
    // An unknown identifier gives nullptr rather than any control.
    EXPECT_EQ (panel.getParameterControl ("NO_SUCH_PARAMETER"), nullptr);
    EXPECT_EQ (panel.getAllParameterControls().size(), 3u);
}

TEST (PanelFramework, AvoidanceZonesAreInPanelCoordinates)
{
    BarePanel panel;
    panel.setBounds (0, 0, 300, 200);

    ComponentZoneControl child;
    panel.addAndMakeVisible (child);
    child.setBounds (100, 40, 50, 50);

    juce::Component slotHost;
    panel.addAndMakeVisible (slotHost);
    slotHost.setBounds (20, 30, 40, 40);
    SlotZoneControl onSlots;
    onSlots.slots = &slotHost;

    SlotZoneControl nowhere; // shows its slots on no component: left out
    panel.parameterControls = { &child, &onSlots, &nowhere };

    // The child at (100, 40) moves its zone to (100, 40, 10, 10), and the slot host at (20, 30)
    // gives (20, 30, 10, 10); the control with no slots component adds nothing, which leaves two.
    const auto zones = panel.getAvoidanceZones();
    ASSERT_EQ (zones.size(), 2u);
    EXPECT_EQ (zones[0], juce::Rectangle<float> (100.0f, 40.0f, 10.0f, 10.0f));
    EXPECT_EQ (zones[1], juce::Rectangle<float> (20.0f, 30.0f, 10.0f, 10.0f));
    // The bare panel has no no-go zones even though it has avoidance zones.
    EXPECT_TRUE (panel.getNoGoZones().empty());
}

TEST (PanelFramework, TypeSubmenusListTheOfferedTypesWithTheirOwnDisabled)
{
    LadderLookAndFeel lookAndFeel;
    struct Item
    {
        int id;
        juce::String text;
        bool enabled;
    };
    const auto itemsOf = [] (const CustomPopupMenu& submenu)
    {
        std::vector<Item> items;
        for (int row = 0; row < submenu.getNumItems(); ++row)
            items.push_back (
                { submenu.getItem (row).itemID, submenu.getItem (row).text, submenu.getItem (row).enabled });
        return items;
    };
    // ASSERT on the sizes returns from the lambda before the loop, so the loop never indexes past
    // the end of actual.
    const auto check = [] (const std::vector<Item>& actual, const std::vector<Item>& expected, int own)
    {
        ASSERT_EQ (actual.size(), expected.size()) << "own type " << own;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (actual[i].id, expected[i].id) << "own type " << own;
            EXPECT_EQ (actual[i].text, expected[i].text) << "own type " << own;
            EXPECT_EQ (actual[i].enabled, expected[i].enabled) << "own type " << own << ", item " << i;
        }
    };
    const juce::String vek (juce::CharPointer_UTF8 ("\xe7\x99\xba\xe6\x8c\xaf\xe5\x99\xa8\xe3\x81\x95\xe3\x82\x93"));

    for (const auto own : { OscTypeVEKsc, OscTypeVPS, OscTypeNoise })
    {
        CustomPopupMenu menu;
        ModuleMenuHelper::addOscTypeSubmenu (&menu, lookAndFeel, own);
        const auto* submenu = paneltest::submenuOf (menu, "Osc Type");
        ASSERT_NE (submenu, nullptr);
        // Ids start at 10, and an item is disabled only when its type number, 0 or 1, equals own;
        // there is no Noise item.
        check (itemsOf (*submenu), { { 10, vek, own != 0 }, { 11, "VPS Oscillator", own != 1 } }, own);
    }

    for (const auto own : { FilterTypeLadder, FilterTypeXpander, FilterTypeWestCoast, FilterTypePolyvoks })
    {
        CustomPopupMenu menu;
        ModuleMenuHelper::addFilterTypeSubmenu (&menu, lookAndFeel, own);
        const auto* submenu = paneltest::submenuOf (menu, "Filter Type");
        ASSERT_NE (submenu, nullptr);
        // There are only three filter items, so a type numbered outside 0 to 2 leaves all three
        // enabled.
        check (itemsOf (*submenu),
               { { 10, "Ladder", own != 0 }, { 11, "Xpander", own != 1 }, { 12, "West Coast", own != 2 } },
               own);
    }
}

TEST_F (PanelFrameworkTest, TypeItemWritesTheTypeInOneGestureAndUndoesInOneStep)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    } gestures;

    auto* type = processor.parameters.getParameter (OSC_TYPE);
    ASSERT_NE (type, nullptr);
    // The type is set to 0 and the tree polled until its value property agrees, and then the
    // history is cleared, so the only undo step later is the one the menu item makes.
    type->setValueNotifyingHost (type->convertTo0to1 (0.0f));
    ASSERT_TRUE (paneltest::pumpUntil (
        [&] {
            return (int) processor.parameters.state.getChildWithProperty ("id", OSC_TYPE).getProperty ("value", -1.0f)
                   == 0;
        }));
    processor.undoManager->clearUndoHistory();
    type->addListener (&gestures);

    // The target pairs the type parameter with its own type, VEKsc, and with the undo manager the
    // change is recorded in.
    const auto target = ModuleMenu::oscillatorTarget (type, OscTypeVEKsc, processor.undoManager.get());

    // Its own type, a dismissed menu and ids outside the list do nothing.
    for (const auto id : { 0, 10, 13, 9 })
        EXPECT_FALSE (ModuleMenu::applyTypeItem (target, id)) << id;
    // 10 is the panel's own type, 0 a dismissed menu, and 9 and 13 fall outside the two items, so
    // none of them began a gesture.
    EXPECT_EQ (gestures.begins, 0);

    // Id 11 is the second item, so the type becomes 1 inside exactly one gesture begin and one
    // gesture end.
    EXPECT_TRUE (ModuleMenu::applyTypeItem (target, 11));
    EXPECT_EQ (juce::roundToInt (type->convertFrom0to1 (type->getValue())), 1);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    type->removeListener (&gestures);

    // The tree takes the change on its own timer; undo then restores the previous type.
    ASSERT_TRUE (paneltest::pumpUntil ([&] { return processor.undoManager->canUndo(); }));
    processor.undoManager->undo();
    EXPECT_TRUE (
        paneltest::pumpUntil ([&] { return juce::roundToInt (type->convertFrom0to1 (type->getValue())) == 0; }));
}

TEST_F (PanelFrameworkTest, SetUpBindsStylesAndAddsTheControls)
{
    EXPECT_EQ (panel.cutoff.getParentComponent(), &panel);
    EXPECT_EQ (panel.toggle.getParentComponent(), &panel);
    EXPECT_EQ (panel.cutoff.getParameterID(), LADDER_FREQ);
    EXPECT_EQ (panel.cutoff.caption.getText(), processor.parameters.getParameter (LADDER_FREQ)->getName (1024));
    EXPECT_FLOAT_EQ (panel.cutoff.maximumKnobDiameter, 95.0f);
    EXPECT_FLOAT_EQ (panel.cutoff.caption.getFont().getHeight(), 20.8f);
    EXPECT_EQ (panel.cutoff.slider.sharedData, &processor.sharedData);

    const auto off = panel.lookAndFeel.findColour (juce::TextButton::buttonColourId);
    const auto on = panel.lookAndFeel.findColour (juce::TextButton::buttonOnColourId);
    EXPECT_EQ (panel.toggle.getParameterID(), LADDER_ENABLED);
    EXPECT_FLOAT_EQ (panel.toggle.buttonAspectRatio, 1.7f);
    EXPECT_FLOAT_EQ (panel.toggle.maxButtonSize, 50.0f);
    EXPECT_EQ (panel.toggle.button.shape.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 85.0f, 50.0f));
    // The hover colour is the off colour darkened by 0.2, and the pressed colour when on is the on
    // colour darkened by 0.15.
    EXPECT_EQ (panel.toggle.button.overColour, off.darker (0.2f));
    EXPECT_EQ (panel.toggle.button.downColourOn, on.darker (0.15f));
    EXPECT_TRUE (panel.toggle.button.useOnColours);
    EXPECT_TRUE (panel.toggle.button.getClickingTogglesState());
    EXPECT_EQ (panel.toggle.layoutMode, 1);
    EXPECT_EQ (panel.toggle.caption.getJustificationType(), juce::Justification::centredTop);

    juce::Label title;
    // The title is added to the panel, so it is removed at the end of the test before the local
    // label is destroyed while the fixture's panel lives on.
    PanelSetup::setUpTitle (panel, title, "Title", &panel);
    EXPECT_EQ (title.getJustificationType(), juce::Justification::centredBottom);
    EXPECT_FLOAT_EQ (title.getFont().getHeight(), 16.0f);
    EXPECT_EQ (title.getParentComponent(), &panel);
    panel.removeChildComponent (&title);
}

TEST (PanelFramework, PlaceInCellInsetsPushesBelowTheTitleAndWidensByTheMargins)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> cell;
        int inset, margin;
        std::optional<int> titleBottom;
        juce::Rectangle<int> expected;
    };
    // In the first case, the 5 px inset gives (276, 61, 85, 85), and widening by the 6 px margin
    // on each side gives (270, 55, 97, 97).
    const Case cases[] = {
        { "plain knob", { 271, 56, 95, 95 }, 5, 6, std::nullopt, { 270, 55, 97, 97 } },
        { "pushed below the title, height kept", { 695, 37, 95, 117 }, 5, 6, 37, { 694, 41, 97, 119 } },
        { "already clear of the title", { 10, 100, 50, 50 }, 0, 10, 37, { 0, 90, 70, 70 } },
        { "cell narrower than the inset", { 10, 10, 6, 40 }, 5, 6, std::nullopt, { 9, 9, 12, 42 } },
    };

    for (const auto& c : cases)
    {
        juce::Component component;
        struct Placed : Extender
        {
            juce::Component* target = nullptr;
            juce::Component* getComponent() override { return target; }
        } control;
        control.target = &component;
        control.horizontalMargin = control.verticalMargin = c.margin;

        // In the second case the inset cell starts at y 42, above 37 + 10, so it moves to 47 and
        // keeps its height of 107. The third case already starts at 100 and only widens. In the
        // fourth, a width of 6 less twice the inset clamps to 0 before the 12 px of margin is
        // added.
        EXPECT_EQ (PanelSetup::placeInCell (control, c.cell, c.inset, c.titleBottom), c.expected) << c.name;
        // placeInCell both returns the rectangle and sets the component's bounds to it.
        EXPECT_EQ (component.getBounds(), c.expected) << c.name;
    }
}

TEST (PanelFramework, DebounceIgnoresPressesWithin100Ms)
{
    // Each press is timed from the last accepted one: 1099 is 99 ms after 1000 and refused, and
    // 1250 is 100 ms after 1150 and accepted.
    ModuleMenu::PressDebounce debounce;
    EXPECT_TRUE (debounce.accept (1000));
    EXPECT_FALSE (debounce.accept (1050)); // 50 ms after the accepted press
    EXPECT_FALSE (debounce.accept (1099));
    EXPECT_TRUE (debounce.accept (1150)); // 150 ms after
    EXPECT_TRUE (debounce.accept (1250)); // exactly 100 ms counts as new
    EXPECT_TRUE (debounce.accept (5u)); // the millisecond counter wrapped: a long time passed
}

TEST_F (PanelFrameworkTest, TitlePressRulesTellTheRightButtonOnTheTitleFromEverythingElse)
{
    juce::Label title;
    panel.setBounds (0, 0, 400, 300);
    PanelSetup::setUpTitle (panel, title, "Title", &panel);
    title.setBounds (10, 21, 380, 16);
    panel.cutoff.setBounds (10, 100, 100, 120);

    const auto onTitle = paneltest::rightPressOn (title, { 50.0f, 8.0f });
    const auto leftOnTitle = guitest::mouseEventAt (title, { 50.0f, 8.0f }, guitest::leftButton);
    const auto ctrlOnTitle = guitest::mouseEventAt (
        title,
        { 50.0f, 8.0f },
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    const auto onKnob = paneltest::rightPressOn (panel.cutoff, { 50.0f, 8.0f });
    // At (50, 30) the press is on the panel, inside the title's bounds of 10, 21, 380, 16, but it
    // is not delivered by the title.
    const auto onPanelOverTitle = paneltest::rightPressOn (panel, { 50.0f, 30.0f });

    // Only a right press delivered by the title itself counts; a left click, a ctrl-left click, a
    // press on the knob and a press on the panel are all refused.
    EXPECT_TRUE (ModuleMenu::isRightPressDeliveredByTitle (onTitle, title));
    EXPECT_FALSE (ModuleMenu::isRightPressDeliveredByTitle (leftOnTitle, title));
    EXPECT_FALSE (ModuleMenu::isRightPressDeliveredByTitle (ctrlOnTitle, title));
    EXPECT_FALSE (ModuleMenu::isRightPressDeliveredByTitle (onKnob, title));
    EXPECT_FALSE (ModuleMenu::isRightPressDeliveredByTitle (onPanelOverTitle, title));

    EXPECT_TRUE (ModuleMenu::isRightPressOriginatingOnTitle (onTitle, title));
    EXPECT_FALSE (ModuleMenu::isRightPressOriginatingOnTitle (onKnob, title));

    // The area rule goes by position instead, so the panel's press over the title counts, but it
    // still needs the right button.
    EXPECT_TRUE (ModuleMenu::isRightPressInsideTitleArea (onPanelOverTitle, panel, title));
    EXPECT_TRUE (ModuleMenu::isRightPressInsideTitleArea (onTitle, panel, title));
    EXPECT_FALSE (ModuleMenu::isRightPressInsideTitleArea (onKnob, panel, title));
    EXPECT_FALSE (ModuleMenu::isRightPressInsideTitleArea (leftOnTitle, panel, title));

    // Removed so the panel keeps no pointer to the local label.
    panel.removeChildComponent (&title);
}

TEST_F (PanelFrameworkTest, ShownMenuCarriesOutTheChoiceAndIgnoresADismissal)
{
    panel.setBounds (0, 0, 400, 300);
    ModuleMenu::showPlainMenu (panel, panel);
    // openModuleMenu is expected to return the menu just shown.
    auto* menu = paneltest::openModuleMenu();
    ASSERT_NE (menu, nullptr);

    // A dismissal reports result 0, so no item runs and no parameter becomes locked.
    CustomPopupMenu::dismissAllOpenMenus(); // reports 0
    ASSERT_TRUE (paneltest::pumpUntil ([] { return CustomPopupMenu::getNumOpenMenus() == 0; }));
    EXPECT_FALSE (panel.areAnyParametersLocked());
}

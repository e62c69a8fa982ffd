/*
 * Tests for GenericSyncDrawer, a box of sync controls bound through a SyncDrawerConfig to four
 * parameters of a test parameter tree. The fixture builds a host with a panel holding a SYNC
 * button and a layer over the panel, and the drawer opens into that layer. build() makes a fresh
 * drawer, hidden inside the panel, each time it is called, so tests set the tree first and then
 * build. Tests drive the drawer in two ways: by calling show(), hide() and mouseDown() directly,
 * or, after putOnDesktop(), by real clicks sent through the host's window. They check layout,
 * placement, undo names, parameter binding, locking and drawing.
 */
#include "gui/controls/GenericSyncDrawer.h"

#include "gui/controls/DrawerHostLayer.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/controls/SyncButton.h"
#include "gui/controls/SynthParameterTree.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <array>
#include <set>

namespace
{
// Adds nothing of its own: being both a Component and a DrawerHostLayer is what the drawer opens
// into, and without it show() leaves the drawer closed, as the placement test shows.
struct OverPanelsLayer : juce::Component, DrawerHostLayer
{
};

// Binds the drawer's four roles to the first LFO's parameters and leaves every show flag at its
// default; the height cases below switch some of them off.
SyncDrawerConfig lfoConfig()
{
    SyncDrawerConfig config;
    config.tempoSyncParameterID = LFO1_TEMPO_SYNC;
    config.keyboardParameterID = LFO1_KEYBOARD_ENABLED;
    config.beatDivisionParameterID = LFO1_BEAT_DIVISION;
    config.syncModeParameterID = LFO1_SYNC_MODE;
    return config;
}

// The editor's top component as far as the drawer cares: a layer over the panels, and one panel with a
// SYNC button at (100, 400) of the host that opens and closes the drawer.
class GenericSyncDrawerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The panel at (50, 300) plus the button at (50, 100) within it puts the button at host
        // (100, 400) to (160, 430), so the (130, 415) used by the click tests is its centre.
        host.setBounds (0, 0, 400, 500);
        host.addAndMakeVisible (panel);
        host.addAndMakeVisible (layer);
        layer.setBounds (host.getLocalBounds());
        // The layer is added after the panel, so it lies over it and covers the whole host;
        // without this it would take every press and the SYNC button would never hear a click.
        layer.setInterceptsMouseClicks (false, false);
        panel.setBounds (50, 300, 200, 200);
        panel.addAndMakeVisible (syncButton);
        panel.addAndMakeVisible (elsewhere);
        syncButton.setBounds (50, 100, 60, 30); // (100, 400) in the host
        // In host terms this spans (200, 450) to (240, 490), so (220, 470) in the click test is
        // its centre, away from both the button and the open drawer.
        elsewhere.setBounds (150, 150, 40, 40);
        syncButton.onClick = [this]
        {
            // One button both opens and closes the drawer, which lets the click test check that
            // the opening press is not also taken as a press outside.
            if (drawer->isVisible())
                drawer->hide();
            else
                drawer->show (&syncButton);
        };
    }

    void TearDown() override
    {
        // Destroys the drawer while the host still has its window, before the window goes.
        drawer.reset();
        host.removeFromDesktop();
    }

    GenericSyncDrawer& build (const SyncDrawerConfig& config = lfoConfig(), juce::UndoManager* undo = nullptr)
    {
        // Assigning replaces and destroys any earlier drawer; the new one starts hidden, because
        // addChildComponent does not make it visible.
        drawer = std::make_unique<GenericSyncDrawer> (config, tree.state, undo, nullptr);
        panel.addChildComponent (*drawer);
        return *drawer;
    }

    // Sends a press and release through the window as the system would.
    void clickAt (juce::Point<int> hostPosition)
    {
        // Needs putOnDesktop() first: without a window the assertion fails and the helper returns
        // without sending anything.
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = hostPosition.toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                position,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure,
                                0.0f,
                                now);
        // The release comes 30 ms after the press at the same spot, so the pair is one click.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                position,
                                juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure,
                                0.0f,
                                now + 30);
    }

    void putOnDesktop()
    {
        // Gives the host a window, so clickAt() has a peer to send events through.
        host.addToDesktop (0);
        host.setVisible (true);
    }

    guitest::SynthParameterTree tree;
    juce::Component host, panel, elsewhere;
    OverPanelsLayer layer;
    SyncButton syncButton { "SYNC" };
    std::unique_ptr<GenericSyncDrawer> drawer;
};
} // namespace

TEST_F (GenericSyncDrawerTest, HeightFollowsTheControlsAndTheTempoSyncSwitch)
{
    const auto onlyBoxes = []
    {
        auto config = lfoConfig();
        // Hides both switches, leaving only the two boxes.
        config.showTempoSync = config.showKeyboard = false;
        return config;
    }();
    const auto onlyKeyboardAndBoxes = []
    {
        auto config = lfoConfig();
        // An empty ID leaves the drawer without a tempo sync switch, and the case below expects
        // the boxes shown although the parameter is off.
        config.tempoSyncParameterID = {};
        return config;
    }();
    const auto onlySwitches = []
    {
        auto config = lfoConfig();
        // Hides both boxes; with sync on, this case expects the same height, 82, as all controls
        // with sync off.
        config.showBeatDivision = config.showSyncMode = false;
        return config;
    }();

    const struct
    {
        const char* name;
        SyncDrawerConfig config;
        bool tempoSync;
        int height;
        bool boxesShown;
    } cases[] = {
        { "all, sync on", lfoConfig(), true, 136, true },
        { "all, sync off", lfoConfig(), false, 82, false },
        { "boxes only", onlyBoxes, false, 70, true },
        { "keyboard and boxes", onlyKeyboardAndBoxes, false, 49 + 8 + 38 + 8, true },
        { "switches only, sync on", onlySwitches, true, 82, true },
    };

    for (const auto& c : cases)
    {
        // The drawer reads the parameter when built, so the value is set before build().
        tree.set (LFO1_TEMPO_SYNC, c.tempoSync ? 1.0f : 0.0f);
        auto& d = build (c.config);
        d.setSize (172, 148);
        EXPECT_EQ (d.calculateHeight (true), c.height) << c.name;

        // Configs that built no boxes skip the visibility checks.
        if (d.beatDivisionBox != nullptr)
        {
            EXPECT_EQ (d.beatDivisionBox->isVisible(), c.boxesShown) << c.name;
            EXPECT_EQ (d.syncModeBox->isVisible(), c.boxesShown) << c.name;
        }
    }

    // Switching sync off and on again from the parameter hides and restores the boxes; the content keeps
    // its bottom edge at the drawer's bottom less the margin.
    tree.set (LFO1_TEMPO_SYNC, 1.0f);
    auto& d = build();
    d.setSize (172, 148);
    // At 172 by 148 the controls sit 18 in from each side and are 136 wide. Each is spaced by its
    // height plus 8: 18 + 25 + 8 = 51 and 84 + 19 + 8 = 111. The sync mode box ends at 130, which
    // is 18 above the bottom.
    EXPECT_EQ (d.keyboardToggle->getBounds(), juce::Rectangle<int> (18, 18, 136, 25));
    EXPECT_EQ (d.tempoSyncToggle->getBounds(), juce::Rectangle<int> (18, 51, 136, 25));
    EXPECT_EQ (d.beatDivisionBox->getBounds(), juce::Rectangle<int> (18, 84, 136, 19));
    EXPECT_EQ (d.syncModeBox->getBounds(), juce::Rectangle<int> (18, 111, 136, 19));

    tree.set (LFO1_TEMPO_SYNC, 0.0f);
    EXPECT_EQ (d.calculateHeight (true), 82);
    EXPECT_FALSE (d.beatDivisionBox->isVisible());
    // With the boxes hidden, the switches move down to keep that bottom edge. The tempo sync
    // switch spans 105 to 130, so the keyboard switch starts at 105 - 33 = 72.
    EXPECT_EQ (d.keyboardToggle->getBounds(), juce::Rectangle<int> (18, 72, 136, 25));
    tree.set (LFO1_TEMPO_SYNC, 1.0f);
    EXPECT_TRUE (d.syncModeBox->isVisible());
}

TEST_F (GenericSyncDrawerTest, OpensAboveItsButtonInTheHostAndGoesHomeWhenClosed)
{
    tree.set (LFO1_TEMPO_SYNC, 0.0f); // the full height counts the boxes even while they hide
    auto& d = build();

    d.show (&syncButton);
    ASSERT_TRUE (d.isVisible());
    EXPECT_EQ (d.getParentComponent(), &host);
    // The drawer is centred on the button, since 130 - 172 / 2 = 44. Its bottom is 250 + 148 =
    // 398, just above the button's top at 400.
    EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (44, 250, 172, 148));
    // It becomes the host's last child, so it draws over the panel and the layer.
    EXPECT_EQ (host.getIndexOfChildComponent (&d), host.getNumChildComponents() - 1);

    // Open already: the drawer stays where it is even though its button moved.
    syncButton.setTopLeftPosition (0, 0);
    d.show (&syncButton);
    EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (44, 250, 172, 148));

    d.hide();
    EXPECT_FALSE (d.isVisible());
    // Hiding hands it back to the panel it was built in.
    EXPECT_EQ (d.getParentComponent(), &panel);

    // Without a layer over the panels there is nowhere to open.
    host.removeChildComponent (&layer);
    d.show (&syncButton);
    EXPECT_FALSE (d.isVisible());
    EXPECT_EQ (d.getParentComponent(), &panel);
}

TEST_F (GenericSyncDrawerTest, TheOpeningClickDoesNotCloseItButTheNextReleaseOutsideDoes)
{
    tree.set (LFO1_TEMPO_SYNC, 1.0f);
    auto& d = build();
    putOnDesktop();

    clickAt ({ 130, 415 }); // the SYNC button
    ASSERT_TRUE (d.isVisible());

    // A click on one of its own controls leaves it open.
    const auto keyboardCentre =
        host.getLocalPoint (&d.keyboardToggle->button, d.keyboardToggle->button.getLocalBounds().getCentre());
    // The toggle's centre is mapped into host coordinates, so the press goes through the window
    // like any other.
    clickAt (keyboardCentre);
    EXPECT_TRUE (d.isVisible());
    // The press also reached the switch itself: the keyboard parameter now reads on.
    EXPECT_TRUE (tree.valueOf (LFO1_KEYBOARD_ENABLED) > 0.5f);

    clickAt ({ 220, 470 }); // another component of the panel
    // A click outside closes it and returns it to the panel.
    EXPECT_FALSE (d.isVisible());
    EXPECT_EQ (d.getParentComponent(), &panel);

    // Clicking SYNC opens it again; clicking SYNC once more closes it.
    clickAt ({ 130, 415 });
    EXPECT_TRUE (d.isVisible());
    // If an outside press closed the drawer and the click then reopened it, it would end up
    // visible; the expectation shows the onClick hide branch closed it.
    clickAt ({ 130, 415 });
    EXPECT_FALSE (d.isVisible());
}

TEST_F (GenericSyncDrawerTest, PressesInsideStartNamedUndoSteps)
{
    tree.set (LFO1_TEMPO_SYNC, 1.0f);
    auto& d = build (lfoConfig(), &tree.undoManager);
    d.setSize (172, 148);

    const struct
    {
        juce::Component* pressed;
        const char* name;
    } cases[] = {
        { &d.tempoSyncToggle->button, "Toggle Tempo Sync" },
        { &d.tempoSyncToggle->caption, "Toggle Tempo Sync" },
        { &d.keyboardToggle->button, "Toggle Keyboard Trigger" },
        { d.beatDivisionBox.get(), "Change Beat Division" },
        { d.syncModeBox.get(), "Change Sync Mode" },
        { &d, "Sync Setting" },
    };

    // A press on a switch's caption gets the same name as one on its button; a press on the
    // drawer's own background gets the general name Sync Setting.
    for (const auto& c : cases)
    {
        tree.undoManager.clearUndoHistory();
        // The press goes to the drawer itself, with the event's component set to the pressed
        // child; the drawer names the undo step after that child.
        d.mouseDown (guitest::mouseEventAt (*c.pressed, { 2.0f, 2.0f }, guitest::leftButton));
        // Every case changes the same keyboard switch, so the expected name follows the pressed
        // control, not the control that changed.
        d.keyboardToggle->button.setToggleState (!d.keyboardToggle->button.getToggleState(),
                                                 juce::sendNotificationSync);
        tree.flushToUndo();
        EXPECT_EQ (tree.undoManager.getUndoDescription(), c.name);
    }

    // One undo step reverts the keyboard toggle that the press before it named.
    tree.undoManager.clearUndoHistory();
    const auto wasOn = tree.valueOf (LFO1_KEYBOARD_ENABLED) > 0.5f;
    d.mouseDown (guitest::mouseEventAt (d.keyboardToggle->button, { 2.0f, 2.0f }, guitest::leftButton));
    d.keyboardToggle->button.setToggleState (!wasOn, juce::sendNotificationSync);
    tree.flushToUndo();
    ASSERT_EQ (tree.undoManager.getUndoDescription(), "Toggle Keyboard Trigger");
    // One undo restores the parameter, and through it the switch's toggle state.
    tree.undoManager.undo();
    EXPECT_EQ (tree.valueOf (LFO1_KEYBOARD_ENABLED) > 0.5f, wasOn);
    EXPECT_EQ (d.keyboardToggle->button.getToggleState(), wasOn);

    // Without an undo manager a press starts nothing.
    tree.undoManager.clearUndoHistory();
    auto& plain = build (lfoConfig(), nullptr);
    // A drawer built without an undo manager opens no transaction in the tree's manager when
    // pressed.
    plain.mouseDown (guitest::mouseEventAt (plain.keyboardToggle->button, { 2.0f, 2.0f }, guitest::leftButton));
    EXPECT_EQ (tree.undoManager.getCurrentTransactionName(), juce::String());
}

TEST_F (GenericSyncDrawerTest, ShowsTheParametersAsTheyStandWhenBuiltAndTellsItsOwnerOfChanges)
{
    tree.set (LFO1_BEAT_DIVISION, 8.0f); // 1/16
    tree.set (LFO1_SYNC_MODE, 1.0f); // Lock
    tree.set (LFO1_TEMPO_SYNC, 1.0f);

    auto& d = build();
    EXPECT_EQ (d.beatDivisionBox->getCurrentDivision(), 8);
    EXPECT_EQ (d.syncModeBox->getText(), "Lock");

    int told = 0;
    // Assigned after build(), so only the two parameter changes below are counted.
    d.onSettingsChanged = [&told] { ++told; };
    EXPECT_TRUE (d.isAnySyncModeEnabled());
    tree.set (LFO1_TEMPO_SYNC, 0.0f);
    EXPECT_FALSE (d.isAnySyncModeEnabled());
    tree.set (LFO1_KEYBOARD_ENABLED, 1.0f);
    EXPECT_TRUE (d.isAnySyncModeEnabled()); // the keyboard alone is enough
    EXPECT_EQ (told, 2);

    // Choosing a division in the box writes the parameter.
    d.beatDivisionBox->handleMenuResult (5001);
    EXPECT_EQ ((int) tree.valueOf (LFO1_BEAT_DIVISION), 30);
}

TEST_F (GenericSyncDrawerTest, LockingCoversAllFourAndRandomisingSkipsTheDivision)
{
    auto& d = build();
    // One call locks the parameters of all four roles, which the loop checks one by one.
    d.setLocked (true);

    for (const auto& id : { LFO1_TEMPO_SYNC, LFO1_KEYBOARD_ENABLED, LFO1_BEAT_DIVISION, LFO1_SYNC_MODE })
        EXPECT_TRUE (dynamic_cast<LockableRangeAudioParameter&> (tree[id]).isUserLocked()) << id;

    // These values are captured after locking; twenty randomizes must leave them as they are.
    const auto lockedValues = std::array { tree.valueOf (LFO1_TEMPO_SYNC), tree.valueOf (LFO1_KEYBOARD_ENABLED) };
    for (int i = 0; i < 20; ++i)
        d.randomize();
    // Randomized values reach the parameters through the message loop, so posted messages run
    // before the checks.
    guitest::handlePostedMessages();
    EXPECT_EQ (tree.valueOf (LFO1_TEMPO_SYNC), lockedValues[0]);
    EXPECT_EQ (tree.valueOf (LFO1_KEYBOARD_ENABLED), lockedValues[1]);

    d.setLocked (false);
    // Read while unlocked: randomize still leaves the division alone, as the last check shows.
    const auto division = tree.valueOf (LFO1_BEAT_DIVISION);
    std::set<float> syncSeen;
    for (int i = 0; i < 40; ++i)
    {
        d.randomize();
        guitest::handlePostedMessages();
        syncSeen.insert (tree.valueOf (LFO1_TEMPO_SYNC));
    }
    // Forty tries at a two-valued switch are expected to show both values.
    EXPECT_EQ (syncSeen.size(), 2u);
    EXPECT_EQ (tree.valueOf (LFO1_BEAT_DIVISION), division);
}

TEST_F (GenericSyncDrawerTest, SyncButtonOutlinesInTheOnColourWhileActive)
{
    // The LFO look and feel from the app-wide singleton supplies the colours the pixels are
    // checked against.
    auto* lookAndFeel = VEKSingleton::get()->lfoLookAndFeel.getLookAndFeel();
    syncButton.setLookAndFeel (lookAndFeel);

    const auto background = lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId);
    const auto on = lookAndFeel->findColour (juce::TextButton::buttonOnColourId);

    auto image = guitest::snapshot (syncButton);
    // The button is 60 by 30, so (0, 15) lies on its left outline at mid-height and (30, 4) lies
    // inside, near the top. While inactive, the outline is the background brightened and the
    // inside is the background slightly darkened.
    EXPECT_COLOUR_NEAR (image.getPixelAt (0, 15), background.brighter (0.7f));
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 4), background.darker (0.15f));

    syncButton.setActive (true);
    image = guitest::snapshot (syncButton);
    // While active, the outline takes the look and feel's on colour.
    EXPECT_COLOUR_NEAR (image.getPixelAt (0, 15), on);
    guitest::writeSnapshot (image, "SyncButtonActive");

    // Custom colours take over from the look and feel, as the red outline shows.
    syncButton.useCustomColours = true;
    syncButton.activeNormalColour = juce::Colours::red;
    EXPECT_COLOUR_NEAR (guitest::snapshot (syncButton).getPixelAt (0, 15), juce::Colours::red);
    // Leaves the button without the shared look and feel when the test ends.
    syncButton.setLookAndFeel (nullptr);
}

TEST_F (GenericSyncDrawerTest, LooksLikeAFloatingBoxOverThePanels)
{
    tree.set (LFO1_TEMPO_SYNC, 1.0f);
    auto& d = build();
    d.show (&syncButton);
    ASSERT_TRUE (d.isVisible());

    // A snapshot of the drawer alone, at its 172 by 148 bounds, with its children drawn.
    const auto image = d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
    guitest::writeSnapshot (image, "SyncDrawerOpen");

    // The background fills the box; only a faint shadow falls into the margin around it.
    EXPECT_GT (image.getPixelAt (86, 74).getAlpha(), 250);
    // (86, 74) is the drawer's centre, inside the filled box; (2, 74) is 2 pixels in from the left
    // edge, in the margin.
    EXPECT_LT (image.getPixelAt (2, 74).getAlpha(), 64);
}

/*
 * Drives the editor content through its user actions: parameter-driven panel swaps, the global
 * right-click menu, randomising and locking, the settings page, the MPE button and its notice, the
 * preset bar's hooks and the connection overlay button. Each test builds an EditorRig, which owns
 * a real processor and the editor made from it, and reaches the content's panels as members. Tests
 * that need a peer put the editor on the desktop first. Asynchronous effects are awaited by
 * pumping the message loop until a condition holds, and the rig closes leftover menus and alerts
 * when it goes.
 */
#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace
{
// Owns the processor before the editor, so the processor is built first and destroyed last, after
// the editor that was given it.
struct EditorRig
{
    EditorRig() { editor = std::make_unique<VEKAudioProcessorEditor> (processor, processor.getEditorContext()); }
    // Runs before the members are destroyed, so menus and alerts opened for this editor close
    // while it still exists and do not leak into the next test.
    ~EditorRig()
    {
        CustomPopupMenu::dismissAllOpenMenus();
        closeAlertWindows();
    }

    PluginEditorContent& content() { return *editor->getContent(); }

    // Takes a choice index rather than a normalised value: convertTo0to1 maps it into 0..1, and
    // the host-notifying setter makes the change reach parameter listeners as automation would.
    void setChoice (const juce::String& id, float index)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (index));
    }

    // Alert windows open as top-level desktop components, so scanning the desktop finds every
    // notice the editor opened.
    static std::vector<juce::AlertWindow*> alertWindows()
    {
        std::vector<juce::AlertWindow*> found;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                found.push_back (alert);
        return found;
    }

    // Posted messages are handled after closing, so whatever the alerts' exit posts runs before
    // the caller goes on.
    static void closeAlertWindows()
    {
        for (auto* alert : alertWindows())
            alert->exitModalState (0);
        guitest::handlePostedMessages();
    }

    // A dismissed menu may still sit on the desktop, so only one not yet dismissed counts; nullptr
    // when there is none.
    static CustomPopupMenu* openMenu()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* menu = dynamic_cast<CustomPopupMenu*> (juce::Desktop::getInstance().getComponent (i)))
                if (!menu->isDismissed())
                    return menu;
        return nullptr;
    }

    VEKAudioProcessor processor;
    // Held by pointer so a test can destroy the editor while the processor lives on.
    std::unique_ptr<VEKAudioProcessorEditor> editor;
};

// Swapped-out panels are removed from the content rather than hidden, so being a child is what
// tells a shown panel from a dropped one.
bool isChild (PluginEditorContent& content, juce::Component& panel) { return panel.getParentComponent() == &content; }

// True when the overlay lies above every panel (only always-on-top children such as the tooltip window
// may lie above it).
bool overlayIsAbovePanels (PluginEditorContent& content)
{
    // A later child index paints on top; any child above the overlay's index that is not
    // always-on-top fails the check.
    const auto overlayIndex = content.getIndexOfChildComponent (content.connectionOverlay.get());
    for (auto* child : content.getChildren())
        if (!child->isAlwaysOnTop() && content.getIndexOfChildComponent (child) > overlayIndex)
            return false;
    return true;
}

const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST (PluginEditorActions, TypeChangesSwapThePanelsAndKeepTheOverlayOnTop)
{
    EditorRig rig;
    auto& c = rig.content();

    struct Step
    {
        juce::String parameter;
        float value;
        std::vector<juce::Component*> shown, hidden;
    };
    using Panels = std::vector<juce::Component*>;
    // Steps run in order, each against the state the previous one left: oscillator type 0 shows
    // the VEK panel and 1 the VPS, Lissajous and spacer panels; filter type 1 shows Xpander, 2
    // West Coast and 0 Ladder.
    const std::vector<Step> steps {
        { OSC_TYPE, 0.0f, Panels { &c.vekGUI }, Panels { &c.vpsUI, &c.lissajouModUI, &c.spacerPanel, &c.noiseOscUI } },
        { OSC_TYPE, 1.0f, Panels { &c.vpsUI, &c.lissajouModUI, &c.spacerPanel }, Panels { &c.vekGUI } },
        { OSC_TYPE, 0.0f, Panels { &c.vekGUI }, Panels { &c.vpsUI, &c.lissajouModUI, &c.spacerPanel } },
        { FILTER_TYPE,
          1.0f,
          Panels { &c.xpanderFilterGUI },
          Panels { &c.ladderGUI, &c.westCoastFilterGUI, &c.polyvoksFilterGUI } },
        { FILTER_TYPE, 2.0f, Panels { &c.westCoastFilterGUI }, Panels { &c.ladderGUI, &c.xpanderFilterGUI } },
        { FILTER_TYPE, 0.0f, Panels { &c.ladderGUI }, Panels { &c.westCoastFilterGUI } },
    };

    for (const auto& step : steps)
    {
        // Goes through the parameter on the message thread, so the swap is expected to happen at
        // once, without pumping.
        rig.setChoice (step.parameter, step.value);
        for (auto* panel : step.shown)
            EXPECT_TRUE (isChild (c, *panel) && panel->isVisible()) << step.parameter << " " << step.value;
        for (auto* panel : step.hidden)
            EXPECT_FALSE (isChild (c, *panel)) << step.parameter << " " << step.value;
        EXPECT_TRUE (overlayIsAbovePanels (c)) << step.parameter << " " << step.value;
    }
    // The West Coast panel's slot in the content: x 1080, y 35, 300 × 422.
    EXPECT_EQ (c.westCoastFilterGUI.getBounds(), juce::Rectangle<int> (1080, 35, 300, 422));

    // The same type again touches nothing: the stacking order stays as it is.
    c.vcaGUI.toFront (false);
    // auto drops the reference, so this is a copy of the child array and a later comparison sees
    // any reordering.
    const auto orderBefore = c.getChildren();
    // Called directly with the types already set, so a repeated value must leave the children
    // untouched.
    c.parameterChanged (FILTER_TYPE, 0.0f);
    c.parameterChanged (OSC_TYPE, 0.0f);
    EXPECT_EQ (c.getChildren(), orderBefore);

    // Values the parameters do not offer: an oscillator type above 2 shows the VPS panels, a filter
    // type above 3 no filter at all.
    c.parameterChanged (OSC_TYPE, 3.0f);
    // Oscillator type 3 falls into the VPS branch.
    EXPECT_TRUE (isChild (c, c.vpsUI));
    c.parameterChanged (FILTER_TYPE, 4.0f);
    for (auto* filter : std::initializer_list<juce::Component*> {
             &c.ladderGUI, &c.xpanderFilterGUI, &c.westCoastFilterGUI, &c.polyvoksFilterGUI })
        EXPECT_FALSE (isChild (c, *filter));
    // The overlay stays above the panels even when no filter panel is shown.
    EXPECT_TRUE (overlayIsAbovePanels (c));

    // Written for inspection of the layout after all the swaps.
    guitest::writeSnapshot (guitest::snapshot (*rig.editor), "editor-after-type-swaps");
}

TEST (PluginEditorActions, ATypeChangeFromAnotherThreadIsSwappedOnTheMessageThread)
{
    EditorRig rig;
    auto& c = rig.content();
    rig.setChoice (OSC_TYPE, 0.0f);
    rig.setChoice (FILTER_TYPE, 0.0f);

    // setChoice runs off the message thread here, so the content may only post the swaps; it must
    // not add or remove components on this thread.
    std::thread automation (
        [&rig]
        {
            rig.setChoice (OSC_TYPE, 1.0f);
            rig.setChoice (FILTER_TYPE, 1.0f);
        });
    automation.join();

    // Nothing was added or removed on the automation thread.
    EXPECT_TRUE (isChild (c, c.vekGUI));
    EXPECT_TRUE (isChild (c, c.ladderGUI));

    // Pumps the message loop until the posted swaps to VPS and Xpander have been applied.
    EXPECT_TRUE (vistest::pumpUntil ([&] { return isChild (c, c.vpsUI) && isChild (c, c.xpanderFilterGUI); }));
    EXPECT_FALSE (isChild (c, c.vekGUI));
    EXPECT_FALSE (isChild (c, c.ladderGUI));
    EXPECT_TRUE (overlayIsAbovePanels (c));

    // A change posted from another thread and a content destroyed before it arrives: nothing happens.
    std::thread ([&rig] { rig.setChoice (OSC_TYPE, 0.0f); }).join();
    rig.editor.reset();
    // Dispatching for 50 ms gives the posted change time to arrive after the editor is gone; the
    // test passes if nothing happens.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST (PluginEditorActions, TheGlobalMenuOpensOnlyOnTheBarsOwnSurfaceWithARightClick)
{
    EditorRig rig;
    // On the desktop so the editor has a peer that mouse events can be delivered through.
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& c = rig.content();
    auto& bar = c.menu;

    // A spot of the bar's own surface, clear of its children.
    juce::Point<int> emptySpot;
    // Walks left from the bar's centre until the component under the point is the bar itself;
    // emptySpot stays at the origin when no such point exists, which the assert then catches.
    for (int x = bar.getWidth() / 2; x > 0 && emptySpot.isOrigin(); --x)
        if (bar.getComponentAt (x, bar.getHeight() / 2) == &bar)
            emptySpot = { x, bar.getHeight() / 2 };
    ASSERT_FALSE (emptySpot.isOrigin());

    struct Case
    {
        const char* name;
        juce::Point<int> position;
        juce::ModifierKeys button;
        bool opens;
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const std::vector<Case> cases {
        { "right click on the bar's surface", emptySpot, rightButton, true },
        { "left click on the bar's surface", emptySpot, left, false },
        { "right click on the logo", bar.logo->getBounds().getCentre(), rightButton, false },
        { "right click on the preset bar", bar.presetManagerUI.getBounds().getCentre(), rightButton, false },
        { "right click on the MPE button", bar.mpeButton.getBounds().getCentre(), rightButton, false },
        { "right click on the overlay button", bar.modOverlayButton.getBounds().getCentre(), rightButton, false },
    };

    // Pressed through the window's peer, as the windowing system delivers a press.
    auto* peer = rig.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    for (const auto& testCase : cases)
    {
        const auto at = testCase.position.toFloat();
        const auto time = juce::Time::currentTimeMillis();
        // A press carrying the case's button and a release with no buttons 10 ms later, at the
        // same point, make one click.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, testCase.button, 1.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, time + 10);
        // Handled before counting, so a menu opened through a posted message is included.
        guitest::handlePostedMessages();
        EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), testCase.opens ? 1 : 0) << testCase.name;
        // Cleared after each case so the next count starts from zero.
        CustomPopupMenu::dismissAllOpenMenus();
        // A press on the preset bar's name opens the explorer; close it again.
        bar.presetManagerUI.closeExplorer();
        guitest::handlePostedMessages();
    }
}

TEST (PluginEditorActions, RandomizeAllKeepsLockedValuesAndAFullLockDisablesRandomizeAndLock)
{
    EditorRig rig;
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& c = rig.content();
    auto& parameters = rig.processor.parameters;

    // One control locked in a shown panel and one in a hidden filter panel.
    auto* lockedShown = c.vcaGUI.getAllParameterControls().front();
    auto* lockedHidden = c.xpanderFilterGUI.getAllParameterControls().front();
    lockedShown->setParameterLocked (true);
    lockedHidden->setParameterLocked (true);
    // Yields -1 for an unknown ID, which no normalised value in 0..1 can equal.
    const auto valueOf = [&parameters] (IParameterControl* control)
    {
        auto* parameter = parameters.getParameter (control->getParameterID());
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    };
    const auto shownBefore = valueOf (lockedShown);
    const auto hiddenBefore = valueOf (lockedHidden);

    // Records the value of every control in every global module, keyed by parameter ID, so the
    // randomise can be measured against it.
    std::map<juce::String, float> before;
    for (auto* module : c.globalModules())
        for (auto* control : module->getAllParameterControls())
            before[control->getParameterID()] = valueOf (control);

    // Goes through the same handler the global menu's result reaches, without opening the menu.
    c.handleGlobalMenuResult (PluginEditorContent::randomizeAllItem);

    // Knobs hand their new values to the parameters asynchronously.
    const auto changedCount = [&]
    {
        int changed = 0;
        for (const auto& [id, value] : before)
            if (auto* parameter = parameters.getParameter (id))
                changed += parameter->getValue() != value ? 1 : 0;
        return changed;
    };
    // Waits until more than 20 recorded parameters differ exactly from their earlier values; the
    // message reports how many did.
    EXPECT_TRUE (vistest::pumpUntil ([&] { return changedCount() > 20; }))
        << "the unlocked parameters of every module were randomised: " << changedCount() << " of " << before.size();
    // The locked values must be unchanged, both in the shown VCA panel and in the Xpander panel
    // that is not on screen.
    EXPECT_EQ (valueOf (lockedShown), shownBefore);
    EXPECT_EQ (valueOf (lockedHidden), hiddenBefore);

    // Opens the global menu at (100, 100), reads each non-separator item's text and enabled flag,
    // then dismisses it. When no menu opened the map is empty, and the comparisons fail.
    const auto menuStates = [&c]
    {
        c.showPopupMenuCustom ({ 100, 100 });
        auto* menu = EditorRig::openMenu();
        std::map<juce::String, bool> enabled;
        if (menu != nullptr)
            for (int row = 0; row < menu->getNumItems(); ++row)
                if (!menu->getItem (row).isSeparator)
                    enabled[menu->getItem (row).text] = menu->getItem (row).enabled;
        CustomPopupMenu::dismissAllOpenMenus();
        return enabled;
    };

    using States = std::map<juce::String, bool>;
    // With some controls locked and others not, all four items are enabled.
    EXPECT_EQ (
        menuStates(),
        (States { { "Randomize All", true }, { "Lock All", true }, { "Unlock All", true }, { "Settings", true } }));

    // Locking everything turns off Randomize All and Lock All, leaving Unlock All and Settings.
    c.handleGlobalMenuResult (PluginEditorContent::lockAllItem);
    EXPECT_TRUE (c.IsFullyLocked());
    EXPECT_EQ (
        menuStates(),
        (States { { "Randomize All", false }, { "Lock All", false }, { "Unlock All", true }, { "Settings", true } }));

    // After unlocking, only Unlock All is off, since nothing is locked.
    c.handleGlobalMenuResult (PluginEditorContent::unlockAllItem);
    EXPECT_FALSE (c.isAnyModuleLocked());
    EXPECT_EQ (
        menuStates(),
        (States { { "Randomize All", true }, { "Lock All", true }, { "Unlock All", false }, { "Settings", true } }));
}

TEST (PluginEditorActions, AMenuLeftOpenAcrossAThemeRebuildReachesNothing)
{
    EditorRig rig;
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);

    rig.content().showPopupMenuCustom ({ 100, 100 });
    auto* menu = EditorRig::openMenu();
    ASSERT_NE (menu, nullptr);

    // The content the menu was opened for goes (as a theme file changed on disk would rebuild it), then
    // the user picks "Lock All".
    rig.editor->recreateContent();
    // Two presses of the down key and Return pick the second item, chosen after the content the
    // menu was opened for has been rebuilt.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    guitest::handlePostedMessages();

    // The new content has nothing locked, so the pick reached no content.
    EXPECT_FALSE (rig.content().isAnyModuleLocked());
}

TEST (PluginEditorActions, TheSettingsPageCoversTheLiveViewsUntilItCloses)
{
    EditorRig rig;
    auto& c = rig.content();
    // One flag per live view: PIM2, Lissajous and the chaos graph each report whether a modal is
    // covering them.
    const auto covered = [&c]
    {
        return std::vector<bool> { c.modulationSourceRow.pim2GUI.isModalOpen(),
                                   c.lissajouModUI.isModalOpen(),
                                   c.vekGUI.chaosGraph.isModalOpen() };
    };
    ASSERT_EQ (covered(), std::vector<bool> (3, false));

    // The click handler is called directly; the page appears through the message loop, hence the
    // pump.
    c.menu.settingsButton.onClick();
    EXPECT_TRUE (vistest::pumpUntil ([&] { return c.settingsMenu->isVisible(); }));
    EXPECT_EQ (c.settingsMenu->getParentComponent(), &c);
    // The page covers the whole content.
    EXPECT_EQ (c.settingsMenu->getBounds(), c.getLocalBounds());
    EXPECT_EQ (covered(), std::vector<bool> (3, true));

    // Cancel closes the page and must clear the covered flag on all three views.
    c.settingsMenu->cancelButton.triggerClick();
    EXPECT_TRUE (vistest::pumpUntil ([&] { return !c.settingsMenu->isVisible(); }));
    EXPECT_EQ (covered(), std::vector<bool> (3, false));
    EXPECT_EQ (c.settingsMenu->getParentComponent(), &c) << "kept for the next opening";
}

TEST (PluginEditorActions, ASettingsSaveRescansThePresetsAndForgetsTheExplorerFilters)
{
    EditorRig rig;
    auto& c = rig.content();
    auto& presetManager = rig.processor.getEditorContext().getPresetManager();
    auto& explorer = c.menu.presetManagerUI.presetsExplorer;

    // The row count before the save, against which the rescan is compared.
    const auto rows = presetManager.presetsData.getNumChildElements();
    // Sets two explorer filters so the save can be seen to clear them.
    explorer.presetFilter.banks.insert ("Factory");
    explorer.presetFilter.genres.insert ("Bass");

    // What the page calls after a successful save (a real save may also change the theme, which
    // rebuilds the whole content).
    c.showSettings();
    c.settingsMenu->onSettingsSaved();
    EXPECT_TRUE (vistest::pumpUntil ([&] { return !explorer.presetFilter.isActive(); }));
    EXPECT_EQ (presetManager.presetsData.getNumChildElements(), rows) << "scanned from empty lists, not appended";
    // The program list is flagged dirty after the rescan.
    EXPECT_TRUE (presetManager.programListDirty.load());
}

TEST (PluginEditorActions, TheMpeButtonSavesTheModeAndShowsItsNoticeOnce)
{
    // The config is shared by every test, so the mode and the notice flag are reset and saved here
    // and again at the end.
    auto& config = VEKSingleton::get()->config;
    config.mpeMode = false;
    config.dontShowMpePopup = false;
    config.SaveCurrentConfig();

    // Reads the value attribute of the named element from the config file on disk, proving the
    // setting was written; an empty string when the file or element is missing.
    const auto savedSetting = [&config] (const juce::String& key)
    {
        const auto xml = juce::XmlDocument::parse (config.getConfigFile());
        const auto* element = xml != nullptr ? xml->getChildByName (key) : nullptr;
        return element != nullptr ? element->getStringAttribute ("value") : juce::String();
    };

    {
        EditorRig rig;
        rig.editor->addToDesktop (0);
        rig.editor->setVisible (true);
        auto& c = rig.content();

        c.menu.mpeButton.onClick();
        // The notice opens through the message loop; exactly one alert is expected.
        EXPECT_TRUE (vistest::pumpUntil ([] { return EditorRig::alertWindows().size() == 1; }));
        ASSERT_EQ (EditorRig::alertWindows().size(), 1u);
        auto* notice = EditorRig::alertWindows().front();
        EXPECT_EQ (notice->getName(), "MPE Mode Enabled");
        EXPECT_EQ (notice->getNumButtons(), 2);
        // Just below the MPE button, right edges aligned.
        const auto anchor = c.menu.mpeButton.getScreenBounds().getBottomRight();
        // The notice's top-right corner sits 5 pixels below the button's bottom-right corner.
        EXPECT_EQ (notice->getScreenBounds().getTopRight(), anchor.translated (0, 5));

        // The icon lies whole inside the window, in the column left of the text.
        const auto image = notice->createComponentSnapshot (notice->getLocalBounds(), true, 1.0f);
        guitest::writeSnapshot (image, "mpe-notice");
        const auto background = notice->findColour (juce::AlertWindow::backgroundColourId);
        juce::Rectangle<int> icon;
        // Scans from (3, 3) to (79, 99), growing a box around every pixel that does not match the
        // background within a tolerance of 12; the icon's box must start at least 6 pixels in from
        // the window's top and left edges.
        for (int y = 3; y < 100; ++y)
            for (int x = 3; x < 80; ++x)
                if (!guitest::coloursMatch (image.getPixelAt (x, y), background, 12))
                    icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });
        EXPECT_FALSE (icon.isEmpty());
        EXPECT_GE (icon.getX(), 6) << icon.toString();
        EXPECT_GE (icon.getY(), 6) << icon.toString();

        // The mode is switched on in memory and saved to the file as "1".
        EXPECT_TRUE (config.mpeMode.load());
        EXPECT_EQ (savedSetting (config.mpeModeKey), "1");

        // Result 1 closes the notice without setting the don't-show flag, unlike result 2 below.
        notice->exitModalState (1);
        EXPECT_TRUE (vistest::pumpUntil ([] { return EditorRig::alertWindows().empty(); }));

        // Off and on again in the same editor: no second notice.
        // (The button's click handler runs at once: a notice would be on the desktop right after it.)
        c.menu.mpeButton.onClick();
        c.menu.mpeButton.onClick();
        EXPECT_TRUE (EditorRig::alertWindows().empty());
        // The second click leaves the mode on, and the file still holds "1".
        EXPECT_EQ (savedSetting (config.mpeModeKey), "1");
    }

    // A new editor with the mode on shows the notice again; "Don't show again" stops it for good.
    {
        EditorRig rig;
        // The mode is still on from the first block, so merely building the editor brings up the
        // notice.
        EXPECT_TRUE (vistest::pumpUntil ([] { return EditorRig::alertWindows().size() == 1; }));
        ASSERT_EQ (EditorRig::alertWindows().size(), 1u);
        // Result 2 is the notice's "Don't show again" choice, which sets the flag.
        EditorRig::alertWindows().front()->exitModalState (2);
        EXPECT_TRUE (vistest::pumpUntil ([&] { return config.dontShowMpePopup.load(); }));
    }
    // The flag is saved to the file, not only held in memory.
    EXPECT_EQ (savedSetting (config.dontShowMpePopupKey), "1");
    {
        EditorRig rig;
        rig.content().menu.mpeButton.onClick();
        rig.content().menu.mpeButton.onClick();
        // With the flag set, neither click brings a notice.
        EXPECT_TRUE (EditorRig::alertWindows().empty());
    }

    // Put back to the defaults so later tests see neither the mode nor the flag.
    config.mpeMode = false;
    config.dontShowMpePopup = false;
    config.SaveCurrentConfig();
}

TEST (PluginEditorActions, ThePresetBarStillsTheContentsViewsAndIsCentred)
{
    EditorRig rig;
    auto& c = rig.content();
    auto& presetBar = c.menu.presetManagerUI;

    // The preset bar points at the VEK panel's chaos graph.
    EXPECT_EQ (presetBar.chaosGraph, &c.vekGUI.chaosGraph);
    EXPECT_EQ (c.menu.presetBarCentreX, 835.0f);
    // Both hooks must be wired before they are called.
    ASSERT_TRUE (presetBar.setPim2ModalOpen && presetBar.setLissajouModalOpen);
    presetBar.setPim2ModalOpen (true);
    presetBar.setLissajouModalOpen (true);
    EXPECT_TRUE (c.modulationSourceRow.pim2GUI.isModalOpen());
    EXPECT_TRUE (c.lissajouModUI.isModalOpen());
    // Closed again so the views are not left stilled.
    presetBar.setPim2ModalOpen (false);
    presetBar.setLissajouModalOpen (false);
}

TEST (PluginEditorActions, TheMpeModeFollowsTheLastSwitchEvenBeforeABlockRan)
{
    auto& config = VEKSingleton::get()->config;
    // Suppresses the notice so no alert window opens during the test.
    config.dontShowMpePopup = true;
    EditorRig rig;
    auto& commands = rig.processor.getEditorContext().getCommands();
    // Prepared before processBlock runs.
    rig.processor.prepareToPlay (48000.0, 256);
    const auto renderBlock = [&rig]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        rig.processor.processBlock (buffer, midi);
    };

    // On, then off again before the audio side has run a block: it ends up off.
    const auto initial = commands.isTrueMpeMode();
    rig.content().handleMPEToggled (!initial);
    rig.content().handleMPEToggled (initial);
    renderBlock();
    EXPECT_EQ (commands.isTrueMpeMode(), initial);

    // A single switch followed by a block takes effect.
    rig.content().handleMPEToggled (!initial);
    renderBlock();
    EXPECT_EQ (commands.isTrueMpeMode(), !initial);

    // Releases the audio resources and restores the shared config for later tests.
    rig.processor.releaseResources();
    config.mpeMode = false;
    config.dontShowMpePopup = false;
    config.SaveCurrentConfig();
}

TEST (PluginEditorActions, TheOverlayButtonCyclesTheConnectionOverlayOffSmartAndFull)
{
    EditorRig rig;
    auto& c = rig.content();
    auto& overlay = *c.connectionOverlay;
    ASSERT_FALSE (overlay.overlayEnabled) << "off in a new editor";

    struct Step
    {
        bool enabled;
        int displayMode;
    };
    // Each press moves on by one: Smart (the selected source), Full (every source), Off.
    for (const auto& [enabled, displayMode] : { Step { true, ModulationConnectionOverlay::SelectedSource },
                                                Step { true, ModulationConnectionOverlay::AllSources },
                                                Step { false, ModulationConnectionOverlay::AllSources } })
    {
        c.menu.modOverlayButton.onClick();
        // The button's mode is printed on failure so the step that failed can be seen.
        EXPECT_EQ (overlay.overlayEnabled, enabled) << c.menu.modOverlayMode;
        EXPECT_EQ (overlay.isVisible(), enabled) << c.menu.modOverlayMode;
        // The display mode is only checked while the overlay is on; when off, only enabled and
        // visible are checked.
        if (enabled)
        {
            EXPECT_EQ (overlay.displayMode, displayMode) << c.menu.modOverlayMode;
        }
    }

    // A panel swap with the overlay on keeps it on top and on.
    c.menu.modOverlayButton.onClick();
    // Type 0 then type 1 forces a real swap to the VPS panels with the overlay on, since the
    // previous type is unknown.
    rig.setChoice (OSC_TYPE, 0.0f);
    rig.setChoice (OSC_TYPE, 1.0f);
    EXPECT_TRUE (overlay.overlayEnabled);
    EXPECT_TRUE (overlayIsAbovePanels (c));

    // A value the button never sends changes nothing.
    c.setModOverlayMode (7);
    // Mode 7 leaves the overlay on as it was.
    EXPECT_TRUE (overlay.overlayEnabled);
}

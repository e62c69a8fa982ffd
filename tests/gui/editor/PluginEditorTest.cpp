/*
 * Checks that the plug-in editor builds its panels at fixed pixel cells, shows only the panels of
 * the current oscillator and filter types, and keeps its layout when it is resized, collapsed,
 * expanded, reopened or given a new theme. Most tests build an EditorRig, which owns a processor
 * and an editor over it, and then read the bounds and parents of the content's public members.
 * Asynchronous resizes and rebuilds are waited for by pumping the message loop until a condition
 * holds. Several tests also write image snapshots of the editor for visual comparison.
 */
#include "gui/editor/PluginEditor.h"
#include "gui/controls/GenericSyncDrawer.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/controls/SyncButton.h"
#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/PluginEditorContent.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// One row of the layout table: a label printed on failure, the panel to check and the bounds it
// must have.
struct Cell
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> expected;
};

// The processor and an editor over it, collapsed or expanded as asked.
struct EditorRig
{
    // The expanded flag is stored in the processor's shared data before the editor is built, so
    // the first layout already reads it.
    explicit EditorRig (bool expanded = false)
    {
        processor.sharedData.modulationSectionExpanded = expanded;
        open();
    }

    // Replaces any current editor; the processor and its shared data are kept, so a reopened
    // editor sees the state the last one left.
    void open() { editor = std::make_unique<VEKAudioProcessorEditor> (processor, processor.getEditorContext()); }
    PluginEditorContent& content() { return *editor->getContent(); }

    // Declared before the editor so that it is destroyed after it, since the editor is built over
    // this processor.
    VEKAudioProcessor processor;
    std::unique_ptr<VEKAudioProcessorEditor> editor;
};

// Cells in content coordinates. Across the top row each x is the last x plus its width: 40 + 1040
// = 1080 for the filters, 1080 + 300 = 1380 for the VCA, 1380 + 180 = 1560 and 1560 + 110 = 1670
// for the output. Vertically, 35 + 422 = 457 for the selector row, 457 + 80 = 537 for the source
// row, and 537 + 423 = 960.
std::vector<Cell> layoutTable (PluginEditorContent& c, bool expanded)
{
    // Panels that can take turns in one place share a cell: the VEK and noise oscillators, and all
    // four filters. The VPS, Lissajous and spacer panels split that same oscillator width as 618 +
    // 260 + 162 = 1040.
    std::vector<Cell> cells { { "menu", &c.menu, { 0, 0, 1670, 35 } },
                              { "voices", &c.voicesSelectorGUI, { 0, 35, 40, 422 } },
                              { "vek", &c.vekGUI, { 40, 35, 1040, 422 } },
                              { "noise", &c.noiseOscUI, { 40, 35, 1040, 422 } },
                              { "vps", &c.vpsUI, { 40, 35, 618, 422 } },
                              { "lissajous", &c.lissajouModUI, { 658, 35, 260, 422 } },
                              { "spacer", &c.spacerPanel, { 918, 35, 162, 422 } },
                              { "ladder", &c.ladderGUI, { 1080, 35, 300, 422 } },
                              { "xpander", &c.xpanderFilterGUI, { 1080, 35, 300, 422 } },
                              { "west coast", &c.westCoastFilterGUI, { 1080, 35, 300, 422 } },
                              { "polyvoks", &c.polyvoksFilterGUI, { 1080, 35, 300, 422 } },
                              { "vca", &c.vcaGUI, { 1380, 35, 180, 422 } },
                              { "out", &c.outGUI, { 1560, 35, 110, 422 } },
                              { "selector", &c.modulationSelectorRow, { 0, 457, 1670, 80 } } };
    // Collapsed, the source row is not laid out until the first expanded layout.
    cells.push_back ({ "source row",
                       &c.modulationSourceRow,
                       expanded ? juce::Rectangle<int> { 0, 537, 1670, 423 } : juce::Rectangle<int>() });
    return cells;
}
} // namespace

TEST (PluginEditor, OpensAtTheLayoutFlagsSizeWithEveryPanelAtItsCell)
{
    for (const bool expanded : { false, true })
    {
        EditorRig rig (expanded);
        // The editor's height is the bottom of the last laid-out row: 537 collapsed, 960 expanded.
        EXPECT_EQ (rig.editor->getBounds(), juce::Rectangle<int> (0, 0, 1670, expanded ? 960 : 537));
        EXPECT_EQ (rig.content().getBounds(), rig.editor->getLocalBounds());

        for (const auto& cell : layoutTable (rig.content(), expanded))
            EXPECT_EQ (cell.component->getBounds(), cell.expected)
                << cell.name << (expanded ? " expanded" : " collapsed");

        guitest::writeSnapshot (guitest::snapshot (*rig.editor), expanded ? "editor-expanded" : "editor-collapsed");
    }
}

TEST (PluginEditor, ShowsThePanelsOfTheCurrentTypesOnly)
{
    struct Case
    {
        float oscType;
        float filterType;
    };

    // Choice indices: oscillator 0 and filter 0 first, then oscillator 1 with filter 2.
    for (const auto& [oscType, filterType] : { Case { 0.0f, 0.0f }, Case { 1.0f, 2.0f } })
    {
        VEKAudioProcessor processor;
        auto& parameters = processor.parameters;
        for (const auto& [id, index] : { std::pair { OSC_TYPE, oscType }, std::pair { FILTER_TYPE, filterType } })
        {
            auto* parameter = parameters.getParameter (id);
            // The index is turned into the parameter's normalised 0 to 1 value before being set,
            // since that is the range setValueNotifyingHost takes.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (index));
        }
        VEKAudioProcessorEditor editor (processor, processor.getEditorContext());
        auto& c = *editor.getContent();

        // A panel counts as shown only while it is a direct child of the content; panels of other
        // types are still built but stay detached.
        const auto isChild = [&c] (juce::Component& panel) { return panel.getParentComponent() == &c; };
        EXPECT_EQ (isChild (c.vekGUI), oscType == 0.0f);
        EXPECT_EQ (isChild (c.vpsUI), oscType == 1.0f);
        EXPECT_EQ (isChild (c.lissajouModUI), oscType == 1.0f);
        EXPECT_EQ (isChild (c.spacerPanel), oscType == 1.0f);
        // In both cases the noise oscillator and the xpander and polyvoks filters are left out.
        EXPECT_FALSE (isChild (c.noiseOscUI));
        EXPECT_EQ (isChild (c.ladderGUI), filterType == 0.0f);
        EXPECT_EQ (isChild (c.westCoastFilterGUI), filterType == 2.0f);
        EXPECT_FALSE (isChild (c.xpanderFilterGUI));
        EXPECT_FALSE (isChild (c.polyvoksFilterGUI));
        for (juce::Component* always : { (juce::Component*) &c.menu,
                                         (juce::Component*) &c.voicesSelectorGUI,
                                         (juce::Component*) &c.vcaGUI,
                                         (juce::Component*) &c.outGUI,
                                         (juce::Component*) &c.modulationSelectorRow,
                                         (juce::Component*) &c.modulationSourceRow })
            EXPECT_TRUE (isChild (*always)) << always->getName();
        EXPECT_EQ (c.settingsMenu->getParentComponent(), nullptr) << "the settings page joins on its first showing";
        // Nine modules in all, hidden filters included, so the count does not change with the
        // chosen types.
        EXPECT_EQ (c.guiModules.size(), 9u) << "all four filters, shown or not";
        EXPECT_EQ (c.modulationSourceRow.modules.size(), 5u);

        if (oscType == 1.0f)
            guitest::writeSnapshot (guitest::snapshot (editor), "editor-vps");
    }
}

TEST (PluginEditor, ExpandingLaysTheSourceRowOutWhileItIsHidden)
{
    // Laid out while showing, each of the row's controls would ask the display server whether the
    // window is minimised: expanding in a host would wait on hundreds of round trips.
    struct LayoutWatcher : juce::ComponentListener
    {
        // Counts a move or resize only while the component and every ancestor up the parent chain
        // are visible; one hidden ancestor makes it return early.
        void componentMovedOrResized (juce::Component& c, bool, bool) override
        {
            for (auto* p = &c; p != nullptr; p = p->getParentComponent())
                if (!p->isVisible())
                    return;
            ++layoutsWhileShown;
        }
        int layoutsWhileShown = 0;
    } watcher;

    EditorRig rig;
    // Placing the editor on the desktop and showing it makes the visibility chain real, so the
    // watcher can tell a layout done while shown from one done while hidden.
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& row = rig.content().modulationSourceRow;
    row.pim2GUI.addComponentListener (&watcher);

    rig.content().modulationSelectorRow.collapseButton->triggerClick();
    // The resize from 537 to 960 happens asynchronously after the click, so the message loop is
    // pumped until the new height is reached.
    ASSERT_TRUE (vistest::pumpUntil ([&] { return rig.editor->getHeight() == 960; }));

    EXPECT_TRUE (row.isVisible());
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 537, 1670, 423));
    EXPECT_FALSE (row.pim2GUI.getBounds().isEmpty());
    // pim2GUI stands in for all the row's controls: it must already have bounds, but no layout may
    // have reached it while the row was showing.
    EXPECT_EQ (watcher.layoutsWhileShown, 0);
    row.pim2GUI.removeComponentListener (&watcher);
}

TEST (PluginEditor, TheCollapseButtonResizesTheEditorAndTheLayoutIsKeptAcrossReopening)
{
    EditorRig rig;
    EXPECT_EQ (rig.editor->getHeight(), 537) << "first opening is collapsed";

    // Each click toggles the section; the returned flag tells whether the editor reached the
    // expected height before pumping gave up.
    const auto clickCollapseButton = [&rig] (int expectedHeight)
    {
        rig.content().modulationSelectorRow.collapseButton->triggerClick();
        return vistest::pumpUntil ([&] { return rig.editor->getHeight() == expectedHeight; });
    };

    ASSERT_TRUE (clickCollapseButton (960));
    // The toggle is stored in the processor's shared data, which is what lets a new editor open in
    // the same state.
    EXPECT_TRUE (rig.processor.sharedData.modulationSectionExpanded.load());
    EXPECT_EQ (rig.editor->getBounds(), juce::Rectangle<int> (0, 0, 1670, 960)) << "position and width kept";
    EXPECT_TRUE (rig.content().modulationSourceRow.isVisible());
    EXPECT_EQ (rig.content().modulationSourceRow.getBounds(), juce::Rectangle<int> (0, 537, 1670, 423));
    EXPECT_EQ (rig.content().modulationSelectorRow.getBounds(), juce::Rectangle<int> (0, 457, 1670, 80));
    guitest::writeSnapshot (guitest::snapshot (*rig.editor), "editor-expanded-by-button");

    // Destroying and rebuilding the editor over the same processor checks that the state is kept
    // by the processor and not by the editor.
    rig.editor.reset();
    rig.open();
    EXPECT_EQ (rig.editor->getBounds(), juce::Rectangle<int> (0, 0, 1670, 960)) << "reopens expanded";

    ASSERT_TRUE (clickCollapseButton (537));
    EXPECT_FALSE (rig.processor.sharedData.modulationSectionExpanded.load());
    EXPECT_FALSE (rig.content().modulationSourceRow.isVisible());

    rig.editor.reset();
    rig.open();
    EXPECT_EQ (rig.editor->getHeight(), 537);
}

// A host's wrapper on Linux may hand the editor its window's size in pixels, which at a screen scale other
// than 100 % is not the editor's size: the content is never laid out at it, and the editor takes its own back.
TEST (PluginEditor, ASizeOtherThanTheLayoutsIsTakenBackAndTheContentKeepsItsLayout)
{
    for (const bool expanded : { false, true })
    {
        SCOPED_TRACE (expanded ? "expanded" : "collapsed");
        EditorRig rig (expanded);
        const juce::Rectangle<int> own (0, 0, 1670, expanded ? 960 : 537);
        ASSERT_EQ (rig.editor->getBounds(), own);

        // Sizes at a 150 % screen scale: 1670 × 1.5 = 2505 and 960 × 1.5 = 1440, with 537 × 1.5 =
        // 805.5 rounded up to 806.
        rig.editor->setSize (2505, expanded ? 1440 : 806);
        EXPECT_EQ (rig.content().getBounds(), own) << "the content keeps the layout's size";
        EXPECT_TRUE (vistest::pumpUntil ([&] { return rig.editor->getBounds() == own; })) << "the editor takes it back";
        EXPECT_EQ (rig.content().getBounds(), own);
    }
}

TEST (PluginEditor, UndoAndRedoKeysDriveTheProcessorsUndoManager)
{
    EditorRig rig;
    auto& undo = *rig.processor.undoManager;
    // History is cleared first, so the only transaction that exists is the probe set below.
    undo.clearUndoHistory();

    auto* parameter = rig.processor.parameters.getParameter (OSC_TYPE);
    const auto before = parameter->getValue();
    // Opening a transaction before and after the change makes the property set a single undoable
    // step, unmixed with anything done while the editor was being built.
    undo.beginNewTransaction();
    rig.processor.parameters.state.setProperty ("undoProbe", 1, &undo);
    undo.beginNewTransaction();
    const auto probe = [&rig] { return (int) rig.processor.parameters.state.getProperty ("undoProbe", 0); };

    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the table holds for each
    // platform.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Press
    {
        const char* what;
        juce::KeyPress key;
        bool consumed;
        int probeAfter;
    };
    // Each press is checked in turn against the state the previous press left. Undo with nothing
    // left to undo, and redo with nothing left to redo, return false so the host gets the key.
    // Ctrl+Shift+Z and Ctrl+Shift+Y both count as redo.
    const std::vector<Press> presses {
        { "Z alone", juce::KeyPress ('Z', 0, 0), false, 1 },
        { "Y alone", juce::KeyPress ('Y', 0, 0), false, 1 },
        { "Ctrl+Z", juce::KeyPress ('Z', ctrl, 0), true, 0 },
        { "Ctrl+Z, nothing left", juce::KeyPress ('Z', ctrl, 0), false, 0 },
        { "Ctrl+Y", juce::KeyPress ('Y', ctrl, 0), true, 1 },
        { "Ctrl+Y, nothing left", juce::KeyPress ('Y', ctrl, 0), false, 1 },
        { "Ctrl+Z again", juce::KeyPress ('Z', ctrl, 0), true, 0 },
        { "Ctrl+Shift+Z", juce::KeyPress ('Z', ctrl | shift, 0), true, 1 },
        { "Ctrl+Z once more", juce::KeyPress ('Z', ctrl, 0), true, 0 },
        { "Ctrl+Shift+Y", juce::KeyPress ('Y', ctrl | shift, 0), true, 1 },
        { "Ctrl+X", juce::KeyPress ('X', ctrl, 0), false, 1 },
        // Keys the editor does not use go on to the host: Space starts its transport.
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), false, 1 },
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey), false, 1 },
        { "Tab", juce::KeyPress (juce::KeyPress::tabKey), false, 1 },
    };

    for (const auto& press : presses)
    {
        EXPECT_EQ (rig.editor->keyPressed (press.key, rig.editor.get()), press.consumed) << press.what;
        EXPECT_EQ (probe(), press.probeAfter) << press.what;
    }
    // Key handling goes only through the undo manager and leaves the oscillator type parameter
    // untouched.
    EXPECT_EQ (parameter->getValue(), before);
}

TEST (PluginEditor, ThemeChangeRebuildsTheLookAndFeelsAndTheWholeContentOnce)
{
    auto& themes = ThemeManager::getInstance();
    const auto themeBefore = themes.getCurrentTheme().name;
    const auto folder = themes.getUserThemesDirectory();
    folder.createDirectory();
    // A theme that sets a green default background and a blue selector row background, written to
    // the user themes folder so that loadThemes picks it up.
    folder.getChildFile ("EditorGreen.xml").replaceWithText (R"(<Theme name="EditorGreen"><defaultModule><Colors>
                             <ResizableWindow_backgroundColourId value="FF00FF00"/></Colors></defaultModule>
                             <VariousColors><selectorRowBackground value="FF0000FF"/></VariousColors></Theme>)");
    themes.loadThemes();

    // Two open editors (two instances) hear the same change.
    EditorRig first;
    EditorRig second (true);
    // Safe pointers, not addresses: a new content may well be built where the old one was.
    juce::Component::SafePointer<juce::Component> firstContent (first.editor->getContent());
    juce::Component::SafePointer<juce::Component> secondContent (second.editor->getContent());
    auto* services = VEKSingleton::get();
    juce::WeakReference<juce::LookAndFeel> oldDefault (services->defaultLookAndFeel.getLookAndFeel());

    themes.setCurrentTheme ("EditorGreen");
    // Old contents are destroyed asynchronously; the loop waits up to five seconds until both safe
    // pointers read null.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while ((firstContent != nullptr || secondContent != nullptr) && juce::Time::getMillisecondCounter() < deadline)
        guitest::pump (10);

    ASSERT_EQ (firstContent.getComponent(), nullptr) << "the first editor's content was replaced";
    ASSERT_EQ (secondContent.getComponent(), nullptr) << "the second editor's content was replaced";
    ASSERT_NE (first.editor->getContent(), nullptr);
    ASSERT_NE (second.editor->getContent(), nullptr);
    // A weak reference to the old default look-and-feel reads null only once that object has been
    // deleted.
    EXPECT_EQ (oldDefault.get(), nullptr) << "the old objects are gone";
    ASSERT_NE (services->defaultLookAndFeel.get(), nullptr);

    // Rebuilt once: both new contents still draw with the live objects, in the new colours.
    for (auto* rig : { &first, &second })
    {
        EXPECT_EQ (&rig->content().getLookAndFeel(), services->defaultLookAndFeel.getLookAndFeel());
        EXPECT_EQ (&rig->content().spacerPanel.getLookAndFeel(), services->spacerLookAndFeel.getLookAndFeel());
    }
    EXPECT_EQ (first.editor->getBounds(), juce::Rectangle<int> (0, 0, 1670, 537)) << "a rebuild keeps the layout";
    EXPECT_EQ (second.editor->getBounds(), juce::Rectangle<int> (0, 0, 1670, 960));
    EXPECT_EQ (second.content().modulationSourceRow.getBounds(), juce::Rectangle<int> (0, 537, 1670, 423));

    const auto picture = guitest::snapshot (*first.editor);
    // The point (2, 500) lies in the selector row's cell (y from 457 to 537), so its colour comes
    // from the theme's selectorRowBackground.
    EXPECT_COLOUR_NEAR (picture.getPixelAt (2, 500), juce::Colour (0xff0000ff)) << "the selector row's margin";

    // The earlier theme is restored and the loop pumped, so the rebuild this triggers settles
    // before later tests run.
    themes.setCurrentTheme (themeBefore);
    guitest::pump (50);
}

TEST (PluginEditor, AFailingLookAndFeelRebuildIsLoggedAndTheOwnerStillRebuilds)
{
    VEKAudioProcessor processor; // loads the themes and builds the shared look-and-feels
    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    auto& themes = ThemeManager::getInstance();
    themes.dispatchPendingMessages();

    int rebuilds = 0;
    juce::String prefixSeen;
    // The first callback stands for the content's owner; the second is the look-and-feel factory,
    // which here throws after recording the prefix it was given for its log line.
    LookAndFeelRebuilder rebuilder ([&rebuilds] { ++rebuilds; },
                                    [&prefixSeen] (VEKSingleton&, const juce::String& prefix)
                                    {
                                        prefixSeen = prefix;
                                        throw std::runtime_error ("no colours today");
                                    });

    // Re-selecting the current theme is enough to post a theme change, which
    // dispatchPendingMessages then delivers during this call.
    themes.setCurrentTheme (themes.getCurrentTheme().name);
    EXPECT_NO_THROW (themes.dispatchPendingMessages());
    EXPECT_EQ (rebuilds, 1) << "the owner rebuilds its content anyway";
    EXPECT_EQ (prefixSeen, "Error recreating look and feels: ");
    EXPECT_EQ (services->defaultLookAndFeel.get(), nullptr) << "no half-built set is left";

    // Components built now fall back to JUCE's own look and draw.
    VEKAudioProcessorEditor editor (processor, processor.getEditorContext());
    EXPECT_TRUE (guitest::snapshot (editor).isValid());

    // Rebuilds the shared look-and-feels that this test left empty, so that later users of the
    // singleton find a full set.
    createModuleLookAndFeels (*services);
}

TEST (PluginEditor, TheLogoLiesOnItsSideInTheStrip)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> logo;
    };
    // The default strip; a strip wider than about 0.77 of its height fits the logo to its height.
    for (const auto& [width, height, expected] :
         { Case { 162, 422, { -23, 162, 209, 97 } }, Case { 400, 300, { 50, 80, 300, 138 } } })
    {
        // In the first case the logo's 209 × 97 box is centred on the strip: x = 81 − 104.5 rounds
        // to −23 and y = 211 − 48.5 rounds to 162.
        spacer strip;
        strip.setSize (width, height);
        EXPECT_EQ (strip.logo->getBounds(), expected) << width << " x " << height;

        // A quarter turn anticlockwise about the strip's centre: the logo's top-left corner ends at its
        // bottom-left.
        const auto corner = strip.logo->getBounds().getTopLeft().toFloat();
        auto turned = corner;
        strip.logo->getTransform().transformPoint (turned.x, turned.y);
        // Worked for the default strip: the corner (−23, 162) turns to (81 + (162 − 211), 211 −
        // (−23 − 81)) = (32, 315), the bottom-left of the turned box, whose x runs from 32.5 to
        // 129.5 and y from 106.5 to 315.5.
        EXPECT_NEAR (turned.x, (float) width * 0.5f + (corner.y - (float) height * 0.5f), 0.01f);
        EXPECT_NEAR (turned.y, (float) height * 0.5f - (corner.x - (float) width * 0.5f), 0.01f);
    }
}

TEST (PluginEditor, AnLfoSyncDrawerOpensOverThePanelsInsteadOfInsideItsOwnPanel)
{
    EditorRig rig (true);
    auto& content = rig.content();

    SyncButton* sync = nullptr;
    // A depth-first walk that keeps the first SyncButton it meets; later matches are ignored, but
    // the walk still visits the whole subtree.
    std::function<void (juce::Component&)> findSync = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (sync == nullptr)
                sync = dynamic_cast<SyncButton*> (child);
            findSync (*child);
        }
    };
    findSync (content.modulationSourceRow.lfo1GUI);
    ASSERT_NE (sync, nullptr);

    sync->triggerClick();
    GenericSyncDrawer* drawer = nullptr;
    // Only the content's direct children are searched, so a drawer still inside the LFO panel does
    // not count as opened over the panels.
    const auto openedOverThePanels = [&]
    {
        for (auto* child : content.getChildren())
            if (auto* d = dynamic_cast<GenericSyncDrawer*> (child); d != nullptr && d->isVisible())
                drawer = d;
        return drawer != nullptr;
    };
    // The result is not checked here; the assertion below reports when no visible drawer was
    // found.
    guitest::pumpUntil (openedOverThePanels);

    ASSERT_NE (drawer, nullptr) << "the drawer found no layer to open beside";
    // A higher child index is drawn later, so a greater index than every panel and the connection
    // overlay means the drawer paints above them.
    const auto drawerIndex = content.getIndexOfChildComponent (drawer);
    for (auto* panel : std::initializer_list<juce::Component*> { &content.modulationSourceRow,
                                                                 &content.modulationSelectorRow,
                                                                 &content.outGUI,
                                                                 content.connectionOverlay.get() })
        EXPECT_GT (drawerIndex, content.getIndexOfChildComponent (panel)) << "drawn above every panel";
    EXPECT_TRUE (content.getLocalBounds().intersects (drawer->getBounds()));
}

TEST (PluginEditor, OpeningTheEditorLeavesTheLoadedPresetUnmodified)
{
    VEKAudioProcessor processor;
    // Pumped first so that anything the processor posts while loading has run before the preset
    // name and parameter values are read.
    guitest::pump (50);
    auto& presets = processor.getEditorContext().getPresetManager();
    ASSERT_FALSE (presets.getDisplayedPresetName().endsWith ("*")) << presets.getDisplayedPresetName();

    // Values keyed by parameter ID, so that each one can be compared by name after the editor has
    // opened.
    std::map<juce::String, float> before;
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            before[withId->paramID] = p->getValue();

    {
        VEKAudioProcessorEditor editor (processor, processor.getEditorContext());
        // Gives the editor time to run its posted work, during which any control pushing a value
        // back into a parameter would show up.
        guitest::pump (300);
        for (auto* p : processor.getParameters())
        {
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            {
                EXPECT_EQ (p->getValue(), before[withId->paramID]) << withId->paramID;
            }
        }
        // A trailing "*" on the displayed preset name marks a modified preset, so opening the
        // editor must not add one.
        EXPECT_FALSE (presets.getDisplayedPresetName().endsWith ("*")) << presets.getDisplayedPresetName();
    }
}

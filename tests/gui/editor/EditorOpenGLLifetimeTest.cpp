// The editor's OpenGL views as panels come and go in a window that stays open: every path that
// takes a view out (type switches from either thread, preset steps, theme and settings changes)
// must leave the window with exactly one OpenGL child window per view it shows, and survive the
// expose events that follow. A view detached after it left the window leaves its X window on screen
// and a dangling repaint listener that the next expose event calls.
#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "gui/presetbrowser/PresetsExplorer.h"
#include "gui/visualisers/ChaosGraph.h"
#include "gui/visualisers/LissajouGraphOpenGL.h"
#include "gui/visualisers/OpenGLTexturePad.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "presets/PresetTestRig.h"
#include "processor/PluginProcessor.h"
#include "services/platform/QueuedWindowEvents.h"
#include "support/TestEnvironment.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vistest;

namespace
{
bool isOpenGLView (juce::Component& c)
{
    return dynamic_cast<ChaosGraph*> (&c) != nullptr || dynamic_cast<LissajouGraphOpenGL*> (&c) != nullptr
           || dynamic_cast<OpenGLTexturePad*> (&c) != nullptr;
}

int countShowingOpenGLViews (juce::Component& root)
{
    int count = isOpenGLView (root) && root.isShowing() && !root.getLocalBounds().isEmpty() ? 1 : 0;
    for (auto* child : root.getChildren())
        count += countShowingOpenGLViews (*child);
    return count;
}

class EditorOpenGLLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.config.openGLEnabled = true;
        presettest::clearPresetsFolder();
    }

    void TearDown() override
    {
        editor.reset();
        presettest::clearPresetsFolder();
    }

    void openEditor (bool expanded)
    {
        processor.sharedData.modulationSectionExpanded = expanded;
        editor = std::make_unique<VEKAudioProcessorEditor> (processor, processor.getEditorContext());
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (windowsMatchViews()) << openGLWindows() << " windows for " << showingViews() << " views";
        ASSERT_GT (showingViews(), 0);
    }

    PluginEditorContent& content() { return *editor->getContent(); }

    int openGLWindows() const
    {
        return x11display::countMappedWindowsBelow ((unsigned long) editor->getWindowHandle());
    }
    int showingViews() { return countShowingOpenGLViews (*editor); }

    // A context makes its X window as it attaches and destroys it as it detaches, both on the message
    // thread; the wait only covers a switch posted from another thread.
    bool windowsMatchViews()
    {
        return pumpUntil ([this] { return openGLWindows() == showingViews(); }, 10000);
    }

    // What a window or menu that covered the editor leaves when it goes: expose events, which reach
    // every OpenGL repaint listener the window holds. The server has sent them by the time it answers
    // a later request of the editor's own connection, which reads them into Xlib's queue; handing that
    // queue to JUCE's handler then delivers them before this returns.
    void forceExpose()
    {
        ASSERT_TRUE (x11display::exposeWindow ((unsigned long) editor->getWindowHandle()));
        juce::ComponentPeer::getCurrentModifiersRealtime();
        ASSERT_TRUE (platform::QueuedWindowEvents::dispatchWaitingEvents()) << "the expose events arrived";
    }

    void setChoice (const juce::String& id, int index)
    {
        auto* parameter = processor.getEditorContext().getParameters().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    }

    ScopedViewSettings settings;
    VEKAudioProcessor processor;
    std::unique_ptr<VEKAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorOpenGLLifetime, TypeSwitchesFromEitherThreadLeaveOneWindowPerShownView)
{
    openEditor (true);

    for (int round = 0; round < 50; ++round)
    {
        // The parameters offer two oscillator types and three filter types.
        const int oscType = (round + 1) % 2;
        const int filterType = (round + 1) % 3;
        const bool fromAnotherThread = round % 2 == 1;

        if (fromAnotherThread)
        {
            // As a host's automation: the content posts the swap to the message thread.
            std::thread host (
                [&]
                {
                    setChoice (OSC_TYPE, oscType);
                    setChoice (FILTER_TYPE, filterType);
                });
            host.join();
            ASSERT_TRUE (pumpUntil ([&] { return content().currentOscType == oscType; }, 10000)) << round;
        }
        else
        {
            setChoice (OSC_TYPE, oscType);
            setChoice (FILTER_TYPE, filterType);
            ASSERT_EQ (content().currentOscType, oscType);
        }

        ASSERT_TRUE (windowsMatchViews())
            << "round " << round << ": " << openGLWindows() << " windows for " << showingViews() << " views";
        forceExpose();
        ASSERT_TRUE (windowsMatchViews()) << "round " << round << " after the expose";
    }

    // The overlay stays above the panels that came in.
    const auto overlayIndex = content().getIndexOfChildComponent (content().connectionOverlay.get());
    for (auto* panel : { (juce::Component*) &content().vekGUI,
                         (juce::Component*) &content().vpsUI,
                         (juce::Component*) &content().lissajouModUI })
        EXPECT_LT (content().getIndexOfChildComponent (panel), overlayIndex);
}

TEST_F (EditorOpenGLLifetime, PresetStepsThemeChangesAndSettingsSavesLeaveOneWindowPerShownView)
{
    // Presets of alternating oscillator types, stepped through with the preset bar's arrows.
    auto& presets = processor.getEditorContext().getPresetManager();
    const std::pair<const char*, int> library[] { { "A", 0 }, { "B", 1 }, { "C", 0 }, { "D", 1 } };
    for (const auto& [name, type] : library)
    {
        setChoice (OSC_TYPE, type);
        processor.getEditorContext().getParameters().copyState(); // brings the saved tree up to date
        const auto file = PresetManager::defaultDirectoryList().getChildFile ("User").getChildFile (
            juce::String (name) + "." + PresetManager::extension);
        file.getParentDirectory().createDirectory();
        presets.savePreset (name, file, false);
    }
    presets.presetsData.deleteAllChildElements();
    presets.columnHeaders.deleteAllChildElements();
    presets.createPresetList();
    setChoice (OSC_TYPE, 0);

    openEditor (true);
    auto& bar = content().menu.presetManagerUI;
    bar.presetsExplorer.reloadPresetList();

    int typeChanges = 0;
    for (int step = 0; step < 6; ++step)
    {
        const auto typeBefore = content().currentOscType;
        step < 3 ? bar.prevButton.triggerClick() : bar.nextButton.triggerClick();
        ASSERT_TRUE (guitest::handlePostedMessages()) << "step " << step;
        typeChanges += content().currentOscType != typeBefore ? 1 : 0;
        ASSERT_TRUE (windowsMatchViews()) << "step " << step;
        forceExpose();
        ASSERT_TRUE (windowsMatchViews()) << "step " << step << " after the expose";
    }
    EXPECT_GE (typeChanges, 4) << "the steps went from one oscillator type to the other";

    // A settings save reloads the presets under the open editor; a theme change rebuilds its content.
    content().settingsMenu->onSettingsSaved();
    forceExpose();
    EXPECT_TRUE (windowsMatchViews()) << "after a settings save";

    for (int round = 0; round < 3; ++round)
    {
        // What a theme change does once the look-and-feels are rebuilt.
        editor->recreateContent();
        ASSERT_TRUE (windowsMatchViews()) << "theme round " << round;
        setChoice (OSC_TYPE, round % 2);
        forceExpose();
        ASSERT_TRUE (windowsMatchViews()) << "theme round " << round;
    }
}

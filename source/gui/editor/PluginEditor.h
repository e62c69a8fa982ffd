#pragma once

#include "gui/editor/EditorContext.h"
#include "gui/editor/KeyboardFocusReturn.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/platform/FixedWindowSize.h"
#include "services/platform/QueuedWindowEvents.h"

#include <JuceHeader.h>

#include <memory>

class PluginEditorContent;

// The window the host shows for one processor. It holds one content, sizes itself by the shared
// data's expanded-layout flag (1670 × 960 expanded, 1670 × 537 collapsed; the flag outlives the
// window, so a reopened editor keeps the layout last chosen; in the Standalone program the window
// manager is told to keep the window at that size; another size given to the editor is taken back),
// keeps the keyboard focus off its controls, turns the undo and redo keys into calls on the
// processor's undo manager and lets every other key go on to the host, and on a theme change rebuilds
// the shared look-and-feels and then the whole content. Message thread only.
class VEKAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::KeyListener, private juce::AsyncUpdater
{
public:
    VEKAudioProcessorEditor (juce::AudioProcessor& owner, EditorContext& context);
    ~VEKAudioProcessorEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void parentHierarchyChanged() override;

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (the command key on Linux is Ctrl); true when done.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    // Tab and a click on a component that takes no focus reach no control: the focus stays here.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override
    {
        return createFocusTraverserOfferingNoControl();
    }

    // Replaces the content with a new one built from the current parameters and settings.
    void recreateContent();

    // Sets the height for the expanded-layout flag, keeping the width.
    void applyLayoutSize();

    static constexpr int editorWidth = 1670;
    static constexpr int collapsedHeight = 537;
    static constexpr int expandedHeight = 960;

    PluginEditorContent* getContent() const noexcept { return content.get(); }
    EditorContext& getContext() const noexcept { return context; }

private:
    // The editor's own size: the layout's width and its height for the expanded-layout flag.
    juce::Rectangle<int> layoutBounds() const;
    // Takes the layout's size back after another was given.
    void handleAsyncUpdate() override { applyLayoutSize(); }

    EditorContext& context;
    // Clicks and keys that another thread's window-system call has read are handled at once, not when
    // the next event arrives.
    juce::SharedResourcePointer<platform::QueuedWindowEvents> queuedWindowEvents;
    std::unique_ptr<PluginEditorContent> content;
    // After a click the focus stays with a text field or comes back here, never with a control a key operates.
    KeyboardFocusKeeper focusKeeper { *this };
    // In the Standalone program, keeps the window around the editor at the editor's size.
    std::unique_ptr<platform::FixedWindowSize> fixedWindowSize;
    // Declared last so that it stops listening before the content goes.
    std::unique_ptr<LookAndFeelRebuilder> themeRebuilder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKAudioProcessorEditor)
};

#include "gui/editor/PluginEditor.h"

#include "gui/editor/PluginEditorContent.h"
#include "services/platform/XErrorIsolation.h"

VEKAudioProcessorEditor::VEKAudioProcessorEditor (juce::AudioProcessor& owner, EditorContext& editorContext)
    : juce::AudioProcessorEditor (owner)
    , context (editorContext)
{
    // The X errors of the editor's windows, menus and views stay the plug-in's own, never the host's.
    platform::isolateXErrorsOfJucesConnection();

    themeRebuilder = std::make_unique<LookAndFeelRebuilder> (
        [safeThis = juce::Component::SafePointer<VEKAudioProcessorEditor> (this)]
        {
            if (safeThis != nullptr)
                safeThis->recreateContent();
        });

    addKeyListener (this);
    setWantsKeyboardFocus (true);

    content = std::make_unique<PluginEditorContent> (context, this);
    addAndMakeVisible (*content);

    applyLayoutSize();
}

VEKAudioProcessorEditor::~VEKAudioProcessorEditor()
{
    cancelPendingUpdate();
    themeRebuilder.reset();
    removeKeyListener (this);
    content.reset();
}

juce::Rectangle<int> VEKAudioProcessorEditor::layoutBounds() const
{
    return { editorWidth, context.getFeed().modulationSectionExpanded.load() ? expandedHeight : collapsedHeight };
}

void VEKAudioProcessorEditor::applyLayoutSize()
{
    const auto own = layoutBounds();
    setSize (own.getWidth(), own.getHeight());
}

void VEKAudioProcessorEditor::resized()
{
    // The editor has one size at a time. On Linux, as a host embeds the plug-in's window, JUCE gives the
    // plug-in's outermost component the window's bounds in the window's own coordinates, which under a
    // screen scale other than 100 % are its size scaled once more; the wrapper passes that size on to
    // the editor. The content keeps the layout's size, and the editor takes it back once the wrapper is
    // done, which tells the host.
    const auto own = layoutBounds();
    if (content != nullptr)
        content->setBounds (own);
    if (getLocalBounds() != own)
        triggerAsyncUpdate();
}

void VEKAudioProcessorEditor::parentHierarchyChanged()
{
    // The Standalone program's window is ours, and the editor has one size at a time: the window manager
    // must not choose another. A host's window belongs to the host.
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    auto* window = getTopLevelComponent();
    if (window != this && window->isOnDesktop() && (fixedWindowSize == nullptr || !fixedWindowSize->isFor (*window)))
        fixedWindowSize = std::make_unique<platform::FixedWindowSize> (*window);
}

bool VEKAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto* undoManager = context.getUndoManager();

    if (undoManager == nullptr || !key.getModifiers().isCommandDown())
        return false;

    const auto code = key.getKeyCode();
    const bool undoKey = code == 'Z' || code == 'z';
    const bool redoKey = code == 'Y' || code == 'y';

    if (undoKey && !key.getModifiers().isShiftDown())
        return undoManager->canUndo() && undoManager->undo();

    if (undoKey || redoKey)
        return undoManager->canRedo() && undoManager->redo();

    return false;
}

void VEKAudioProcessorEditor::recreateContent()
{
    // The shared look-and-feels are already rebuilt (the rebuilder does that before calling back).
    // The old content only held them through weak references, so it may go now.
    content.reset();
    content = std::make_unique<PluginEditorContent> (context, this);
    addAndMakeVisible (*content);

    applyLayoutSize();
    resized();
    repaint();
}

#include "gui/editor/PluginEditor.h"

#include "gui/editor/PluginEditorContent.h"

VEKAudioProcessorEditor::VEKAudioProcessorEditor (juce::AudioProcessor& owner, EditorContext& editorContext)
    : juce::AudioProcessorEditor (owner)
    , context (editorContext)
{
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
    themeRebuilder.reset();
    removeKeyListener (this);
    content.reset();
}

void VEKAudioProcessorEditor::applyLayoutSize()
{
    setSize (editorWidth, context.getFeed().modulationSectionExpanded.load() ? expandedHeight : collapsedHeight);
}

void VEKAudioProcessorEditor::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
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

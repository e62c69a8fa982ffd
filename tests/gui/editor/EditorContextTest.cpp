/*
 * Checks that the processor's editor context hands out the processor's own parts and the services
 * singleton, and keeps one context for the processor's life. Requests made through its commands
 * take effect on the synth only once pending commands are applied. The focused voice's modulated
 * and rendered values are read from the modulation system for that voice, and fall back to the
 * base value for unknown identifiers. BroadcastCount counts the change messages sent when state is
 * restored and when an editor is created.
 */
#include "gui/editor/EditorContext.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

namespace
{
// Counts the change messages a broadcaster delivers.
struct BroadcastCount final : juce::ChangeListener
{
    // The listener registers here and unregisters in the destructor, so a counter must not outlive
    // its broadcaster.
    explicit BroadcastCount (juce::ChangeBroadcaster& source)
        : broadcaster (source)
    {
        broadcaster.addChangeListener (this);
    }
    ~BroadcastCount() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    // Change messages are delivered asynchronously. Dispatching the pending ones here delivers
    // them on this thread, so the count is complete without a message loop. Messages sent before a
    // dispatch arrive as one callback.
    int deliver()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
} // namespace

TEST (EditorContext, HandsOutExactlyTheProcessorsEditorFacingParts)
{
    VEKAudioProcessor processor;
    auto& context = processor.getEditorContext();

    EXPECT_EQ (&context.getParameters(), &processor.parameters);
    EXPECT_EQ (context.getUndoManager(), processor.undoManager.get());
    EXPECT_EQ (&context.getModulationSystem(), processor.modulationSystem.get());
    EXPECT_EQ (&context.getModulationUIManager(), processor.sharedData.uiManager.get());
    EXPECT_EQ (&context.getPresetManager(), processor.presetManager.get());
    EXPECT_EQ (&context.getServices(), VEKSingleton::get());
    EXPECT_EQ (&context.getFeed(), &processor.sharedData);
    EXPECT_EQ (&context.getSharedData(), &processor.sharedData);

    // What the shared data holds for the editor is reachable through the context as well.
    EXPECT_EQ (context.getFeed().modulationSystem, &context.getModulationSystem());
    EXPECT_EQ (context.getFeed().undoManager, context.getUndoManager());
    EXPECT_EQ (&processor.getEditorContext(), &context) << "one context for the processor's life";
}

TEST (EditorContext, CommandsReachTheAudioSideWithoutTheEditorTouchingAVoice)
{
    VEKAudioProcessor processor;
    auto& context = processor.getEditorContext();
    auto& commands = context.getCommands();

    EXPECT_EQ (context.getFocusedVoice(), 0);
    commands.requestFocusedVoice (5);
    EXPECT_EQ (context.getFocusedVoice(), 5);
    EXPECT_EQ (processor.sharedData.focusedVoice.load(), 5);
    // Each of these requests is rejected and the focused voice stays at 5.
    for (const int invalid : { -1, 8, 99 })
    {
        commands.requestFocusedVoice (invalid);
        EXPECT_EQ (context.getFocusedVoice(), 5) << invalid;
    }

    // The mode switch and the voice stop are queued for the audio thread: they hold from the next block.
    const bool initial = commands.isTrueMpeMode();
    commands.requestTrueMpeMode (!initial);
    // The queued request is applied here, as the next audio block would apply it.
    processor.synth.applyPendingCommands();
    EXPECT_EQ (commands.isTrueMpeMode(), !initial);
    EXPECT_EQ (processor.synth.isTrueMpeMode(), !initial);
    commands.requestTrueMpeMode (initial);
    processor.synth.applyPendingCommands();
    EXPECT_EQ (commands.isTrueMpeMode(), initial);

    commands.requestAllVoicesOff (false);
    processor.synth.applyPendingCommands();
    for (int v = 0; v < processor.synth.getNumVoices(); ++v)
        EXPECT_FALSE (processor.synth.getVoice (v)->isActive()) << v;
}

TEST (EditorContext, TheFocusedVoicesModulatedValueFollowsTheFacade)
{
    VEKAudioProcessor processor;
    auto& context = processor.getEditorContext();
    context.getCommands().requestFocusedVoice (3);

    // With nothing connected the display shows the base value.
    processor.modulationSystem->clearAllConnectionsWithUndo ("LADDER_RES", { "MLFO1@0#0" }, nullptr);
    // The context reads the value for the focused voice, 3, over a 0..1 range.
    EXPECT_FLOAT_EQ (context.getFocusedModulatedValue ("LADDER_RES", 0.25f),
                     processor.modulationSystem->getCurrentModulatedValue ("LADDER_RES", 0.25f, 0.0f, 1.0f, 3));
    EXPECT_FLOAT_EQ (context.getFocusedModulatedValue ("NOT_A_PARAMETER", 0.25f), 0.25f);
    EXPECT_FLOAT_EQ (context.getFocusedRenderedValue ("LADDER_RES", 0.25f),
                     processor.modulationSystem->getDisplayedModulatedValue ("LADDER_RES", 0.25f, 3));
    EXPECT_FLOAT_EQ (context.getFocusedRenderedValue ("NOT_A_PARAMETER", 0.25f), 0.25f);
}

// The processor never calls an editor: a restored state and applied locks are announced, and an open
// editor observes the announcements.
TEST (EditorContext, RestoringAStateAndCreatingAnEditorAreBroadcast)
{
    VEKAudioProcessor processor;
    auto& context = processor.getEditorContext();
    BroadcastCount restored (context.stateRestored);
    BroadcastCount locks (context.locksApplied);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // One delivery follows a save-then-restore round trip.
    EXPECT_EQ (restored.deliver(), 1);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    // Creating an editor announces the applied locks once.
    EXPECT_EQ (locks.deliver(), 1);
}

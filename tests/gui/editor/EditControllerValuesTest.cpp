// What the host's edit controller holds, modelled on the VST3 wrapper's: a new controller starts from
// every parameter's default, hears each change the processor announces, and none while a host state
// restore runs. After every way the processor's values change, and the block that follows, it holds
// the processor's values: a host that writes them back (Ardour does on every restart of the values)
// changes nothing.
#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "presets/PresetTestRig.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
// Keeps one atomic float per processor parameter, indexed in the order of
// processor.getParameters(). It starts from the defaults, then follows change callbacks except
// while restoring is set, and synchronise overwrites every entry at once.
class EditControllerModel final : public juce::AudioProcessorListener
{
public:
    // The vector of atomics is sized once here. Atomics can be neither copied nor moved, so it can
    // never be resized later.
    explicit EditControllerModel (juce::AudioProcessor& p)
        : processor (p)
        , values ((size_t) p.getParameters().size())
    {
        for (int index = 0; index < processor.getParameters().size(); ++index)
            values[(size_t) index] = processor.getParameters()[index]->getDefaultValue();
        // The listener is added only after every default is in place, so an early callback cannot
        // be overwritten by a default.
        processor.addListener (this);
    }

    // closeInstance resets the controller before the processor, so this removal always runs on a
    // live processor.
    ~EditControllerModel() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Indices outside the vector are ignored. Changes announced while a restore runs are
        // dropped, so the test's empty disagreements list after a restore depends on the processor
        // announcing the values again before the check.
        if (!restoring && juce::isPositiveAndBelow (index, (int) values.size()))
            values[(size_t) index] = value;
    }

    // Structural change notices are ignored; only per-parameter values matter to the model.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // What a host's synchronisation does (the component's state handed to the controller): the
    // controller reads every value from the processor.
    void synchronise()
    {
        for (int index = 0; index < processor.getParameters().size(); ++index)
            values[(size_t) index] = processor.getParameters()[index]->getValue();
    }

    // The flag covers only the synchronous span of setStateInformation. Any change callback made
    // after it returns is taken as usual.
    void restore (const juce::MemoryBlock& state)
    {
        restoring = true;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        restoring = false;
    }

    // The identifiers of the parameters whose value the model does not hold.
    juce::StringArray disagreements() const
    {
        // Values are compared with exact float equality, so any rounding difference is reported. A
        // differing parameter not derived from AudioProcessorParameterWithID is never listed.
        juce::StringArray ids;
        for (int index = 0; index < processor.getParameters().size(); ++index)
            if (const auto* parameter = processor.getParameters()[index];
                parameter->getValue() != values[(size_t) index].load())
                if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
                    ids.add (withId->getParameterID());
        return ids;
    }

private:
    juce::AudioProcessor& processor;
    std::vector<std::atomic<float>> values;
    std::atomic<bool> restoring { false };
};

class EditControllerValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.config.openGLEnabled = false;
        presettest::clearPresetsFolder();
        // Two installed presets give the preset bar's next button something to step to.
        presettest::installFixture ("bright_pad_1_2_6_3.noodle");
        presettest::installFixture ("drive_1_2_6_2.noodle");
    }

    void TearDown() override
    {
        closeInstance();
        presettest::clearPresetsFolder();
    }

    // A new instance, with a controller made for it as a host makes one.
    void startInstance()
    {
        // The previous processor, its controller and editor go first, so each path starts from a
        // fresh pair.
        closeInstance();
        processor = std::make_unique<VEKAudioProcessor>();
        // The controller is made before prepare, so it starts from defaults and hears whatever
        // prepare announces.
        controller = std::make_unique<EditControllerModel> (*processor);
        processortest::prepare (*processor, 48000.0, 256);
    }

    void closeInstance()
    {
        // The editor and controller both refer to the processor, so they are destroyed before it.
        editor.reset();
        controller.reset();
        processor.reset();
    }

    void openEditor()
    {
        editor = std::make_unique<VEKAudioProcessorEditor> (*processor, processor->getEditorContext());
        ASSERT_TRUE (guitest::handlePostedMessages());
    }

    void nextBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor->getEditorContext().getParameters().getParameter (id);
    }

    void setPlain (const juce::String& id, float value)
    {
        // A plain value is mapped onto 0..1 before the host is notified, e.g. LADDER_FREQ 1234 Hz
        // becomes its normalised position.
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value));
    }

    std::vector<float> processorValues() const
    {
        std::vector<float> values;
        for (const auto* p : processor->getParameters())
            values.push_back (p->getValue());
        return values;
    }

    juce::MemoryBlock editedState()
    {
        VEKAudioProcessor other;
        for (auto* p : other.getParameters())
        {
            // Parameters with between 2 and 99 steps are flipped (0 becomes 1). Every other
            // parameter is moved into the middle half: 0.2 becomes 0.35. A value of 0.5 stays put,
            // so not every parameter changes.
            const auto isSwitchOrChoice = p->getNumSteps() > 1 && p->getNumSteps() < 100;
            p->setValueNotifyingHost (isSwitchOrChoice ? 1.0f - p->getValue() : 0.25f + 0.5f * p->getValue());
        }
        juce::MemoryBlock state;
        other.getStateInformation (state);
        return state;
    }

    vistest::ScopedViewSettings settings;
    std::unique_ptr<VEKAudioProcessor> processor;
    std::unique_ptr<EditControllerModel> controller;
    std::unique_ptr<VEKAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditControllerValues, HoldTheProcessorsAfterEveryWayItsValuesChange)
{
    struct Path
    {
        const char* name;
        std::function<void()> run;
        // When false, the check that the path moved some value is skipped.
        bool changesValues = true;
    };
    const std::vector<Path> paths {
        { "a new instance with its factory sound", [] {}, false },
        { "a host state restore", [this] { controller->restore (editedState()); } },
        { "the next preset chosen in the preset bar",
          [this]
          {
              openEditor();
              editor->getContent()->menu.presetManagerUI.nextButton.triggerClick();
              ASSERT_TRUE (guitest::handlePostedMessages());
          } },
        { "an edit undone and redone",
          [this]
          {
              // The second beginNewTransaction closes the first, so undo reverts both edits
              // together and redo reapplies both.
              processor->undoManager->beginNewTransaction();
              setPlain (LADDER_FREQ, 1234.0f);
              setPlain (OSC_TYPE, 2.0f);
              ASSERT_TRUE (guitest::treeHolds (processor->parameters, { LADDER_FREQ, OSC_TYPE }));
              processor->undoManager->beginNewTransaction();
              ASSERT_TRUE (processor->undoManager->undo());
              ASSERT_TRUE (processor->undoManager->redo());
          } },
        { "the settings saved",
          [this]
          {
              openEditor();
              editor->getContent()->settingsMenu->onSettingsSaved();
          },
          false },
        { "the oscillator and filter types switched",
          [this]
          {
              openEditor();
              setPlain (OSC_TYPE, 1.0f);
              setPlain (FILTER_TYPE, 2.0f);
              ASSERT_TRUE (guitest::handlePostedMessages());
          } },
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);
        startInstance();
        // The values are captured after prepare, the point each path starts from.
        const auto before = processorValues();
        // Only the first path leaves the controller on its defaults, as a host that has not yet
        // synchronised would.
        const auto isNewInstance = &path == &paths.front();
        if (!isNewInstance)
            controller->synchronise();
        path.run();
        if (path.changesValues)
        {
            EXPECT_NE (processorValues(), before) << "the path changed no value";
        }
        // Every path is judged after the block that follows it, not straight after its own
        // changes.
        nextBlock();
        // An empty string means every parameter agrees. Otherwise the string lists the identifiers
        // that disagree.
        EXPECT_EQ (controller->disagreements().joinIntoString (" "), "");
    }
}

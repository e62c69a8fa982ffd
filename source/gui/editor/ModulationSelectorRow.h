#pragma once

#include "gui/editor/CollapseButton.h"
#include "gui/editor/ModulationSelectorButton.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

class VEKAudioProcessorEditor;

// The strip between the main module row and the modulator panels: one button per selectable source
// output, in the modulation UI state's order, and the collapse button at its right end. A click on a
// button selects its output for connection editing, a second click clears the selection; while one
// output is selected the others are dimmed. The buttons are made once, when the row is built. Message
// thread only.
class ModulationSelectorRow : public juce::Component, public juce::ChangeListener
{
public:
    ModulationSelectorRow (SharedDataObject* sharedDataObject, VEKAudioProcessorEditor* editorWindow);
    ~ModulationSelectorRow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void createSourceButtons();
    // Applies the selected output to every button: its toggle state and whether it is dimmed.
    void updateButtonStates();

    // The widest a source button gets, and the space around and between the buttons.
    static constexpr int maxButtonSlot = 85;
    static constexpr int gap = 5;

    SharedDataObject* const sharedData;
    std::vector<std::unique_ptr<ModulationSelectorButton>> sourceButtons;
    std::vector<juce::String> sourceIds;
    VEKAudioProcessorEditor* const editor;
    std::unique_ptr<CollapseButton> collapseButton;

private:
    void select (const juce::String& sourceId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSelectorRow)
};

#pragma once

#include <JuceHeader.h>

// The text box of the preset browser's combo box.
class PresetComboLabel : public juce::Label
{
public:
    PresetComboLabel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboLabel)
};

// The preset browser's combo box. The preset look-and-feels give it a PresetComboLabel as text box
// and point comboLabel at it.
class PresetCombo : public juce::ComboBox
{
public:
    PresetCombo() = default;

    // The box owns its text box and replaces it whenever its look-and-feel changes, possibly with a
    // plain label from a look-and-feel that knows nothing of this member; a safe pointer goes null
    // with the label it pointed at instead of dangling.
    juce::Component::SafePointer<PresetComboLabel> comboLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCombo)
};

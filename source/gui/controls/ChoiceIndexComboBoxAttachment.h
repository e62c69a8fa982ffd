#pragma once

#include <JuceHeader.h>

// Binds a combo box to a choice parameter so that box item k (item index k) is choice k.
//
// juce::ComboBoxParameterAttachment spreads the box's items over the parameter's whole normalised range.
// That only works when the box lists every choice; a parameter whose choice list keeps a trailing
// placeholder the box does not offer would then store the placeholder for the box's last item and show
// a neighbouring item for a stored choice. Mapping by index keeps every stored choice as it is.
class ChoiceIndexComboBoxAttachment : private juce::ComboBox::Listener
{
public:
    ChoiceIndexComboBoxAttachment (juce::RangedAudioParameter& parameter,
                                   juce::ComboBox& comboBox,
                                   juce::UndoManager* undoManager = nullptr);
    ~ChoiceIndexComboBoxAttachment() override;

    // Shows the parameter's current choice in the box.
    void sendInitialUpdate();

private:
    void showChoice (float choiceIndex);
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (ChoiceIndexComboBoxAttachment)
};

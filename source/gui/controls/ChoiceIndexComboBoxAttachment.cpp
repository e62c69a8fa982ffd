/*
 * Keeps a combo box and a parameter in step by item index. The constructor wraps the parameter in
 * a juce::ParameterAttachment whose callback, showChoice, selects the matching item.
 * comboBoxChanged writes the selected index back as one complete gesture. The shared
 * ignoreCallbacks flag stops a selection made by showChoice from being written back.
 */
#include "gui/controls/ChoiceIndexComboBoxAttachment.h"

ChoiceIndexComboBoxAttachment::ChoiceIndexComboBoxAttachment (juce::RangedAudioParameter& parameter,
                                                              juce::ComboBox& box,
                                                              juce::UndoManager* undoManager)
    : comboBox (box)
    , attachment (
          parameter, [this] (float choiceIndex) { showChoice (choiceIndex); }, undoManager)
{
    // The box shows the stored choice before it starts listening, so that first selection sends
    // nothing back to the parameter.
    sendInitialUpdate();
    comboBox.addListener (this);
}

ChoiceIndexComboBoxAttachment::~ChoiceIndexComboBoxAttachment() { comboBox.removeListener (this); }

void ChoiceIndexComboBoxAttachment::sendInitialUpdate() { attachment.sendInitialUpdate(); }

void ChoiceIndexComboBoxAttachment::showChoice (float choiceIndex)
{
    // ParameterAttachment passes the unnormalised value, which for a choice parameter is the
    // choice index; rounding absorbs float error, so 2.0000002 gives item 2.
    const auto index = juce::roundToInt (choiceIndex);

    if (index == comboBox.getSelectedItemIndex())
        return;

    // The selection below notifies synchronously, and comboBoxChanged would otherwise write it
    // straight back to the parameter.
    const juce::ScopedValueSetter<bool> guard (ignoreCallbacks, true);

    // A choice the box does not list (the placeholder, from an old or hand-made state) shows as no
    // selection; the stored value is left alone.
    if (index >= 0 && index < comboBox.getNumItems())
        comboBox.setSelectedItemIndex (index, juce::sendNotificationSync);
    else
        comboBox.setSelectedId (0, juce::sendNotificationSync);
}

void ChoiceIndexComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    const auto index = comboBox.getSelectedItemIndex();

    // With nothing selected the index is -1, so showing no selection never overwrites the stored
    // choice.
    if (index >= 0)
        attachment.setValueAsCompleteGesture ((float) index);
}

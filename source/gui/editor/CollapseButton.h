#pragma once

#include <JuceHeader.h>

class VEKAudioProcessorEditor;

// The button at the right end of the source selector that shows or hides the row of modulator panels
// and resizes the editor window to match. Its chevrons point up while the section is open (a click
// closes it) and down while it is closed. Message thread only.
class CollapseButton : public juce::TextButton
{
public:
    explicit CollapseButton (VEKAudioProcessorEditor* editorWindow);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void clicked() override;
    using juce::Button::clicked;

    VEKAudioProcessorEditor* const editor;

private:
    bool layoutIsExpanded() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollapseButton)
};

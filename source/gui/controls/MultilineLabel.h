#pragma once

#include <JuceHeader.h>

// The caption label of toggles and knobs; when edited, its editor takes several lines.
class MultilineLabel : public juce::Label
{
public:
    MultilineLabel() = default;

protected:
    juce::TextEditor* createEditorComponent() override
    {
        auto* textEditor = juce::Label::createEditorComponent();
        textEditor->setMultiLine (true);
        return textEditor;
    }
};

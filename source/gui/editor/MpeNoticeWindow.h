#pragma once

#include <JuceHeader.h>

// The alert box look of the MPE notice: JUCE's own, except that the icon lies whole inside the column
// the text leaves for it instead of running off the window's top and left edges.
class NoticeLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g,
                       juce::AlertWindow& alert,
                       const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    // Where the icon goes: inside the 80-pixel column left of the text, level with the text's top.
    static juce::Rectangle<float> iconArea() { return { 14.0f, 30.0f, 52.0f, 52.0f }; }
};

// An alert window drawn with its own NoticeLookAndFeel, which it owns: the notice is a window of
// its own and may outlive the editor that opened it.
class MpeNoticeWindow final : public juce::AlertWindow
{
public:
    MpeNoticeWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType);
    ~MpeNoticeWindow() override;

private:
    NoticeLookAndFeel look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpeNoticeWindow)
};

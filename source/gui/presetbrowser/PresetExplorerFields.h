#pragma once

#include <JuceHeader.h>

// A text editor that ends its edit when the user presses the mouse anywhere outside it: while it has
// the keyboard focus it listens to every press in the application and gives the focus away for a
// press outside its own screen bounds, so the owner's focus-loss handling runs.
class FocusAwareTextEditor : public juce::TextEditor
{
public:
    FocusAwareTextEditor() = default;
    ~FocusAwareTextEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    bool listeningGlobally = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusAwareTextEditor)
};

// One labelled field of the preset explorer's side panel: a caption above a text editor, and a padlock
// at the editor's right while the field is locked.
class MyTexEd : public juce::Component
{
public:
    MyTexEd();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Applies the outline colours of the locked or unlocked state.
    void UpdateColours();

    FocusAwareTextEditor editor;
    bool isLocked = false;
    juce::String labelText;
    juce::Colour labelColour;
    float labelHeight = 0.0f;
    float labelGap = 0.0f;
    int labelJustification = juce::Justification::centredLeft;
    juce::Rectangle<float> labelArea;
    juce::Point<float> lockIconPosition;
    float lockIconWidth = 0.0f;
    float lockIconHeight = 0.0f;

    static constexpr juce::uint32 unlockedOutline = 0xff78a6b5;
    static constexpr juce::uint32 unlockedFocusedOutline = 0xffffb6c1;

private:
    // Used when the shared default look-and-feel (which normally caches the image) does not exist.
    juce::Image fallbackLockImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyTexEd)
};

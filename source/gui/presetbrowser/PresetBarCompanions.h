#pragma once

#include <JuceHeader.h>

#include <functional>

// The small components around the preset bar: its save button, the yes/no prompt shown before a
// delete, and the rounded frame the explorer sits in while the in-window modal shows it.

// A shape button that hands a right-button press to its owner instead of clicking.
class CustomSaveButton : public juce::ShapeButton
{
public:
    CustomSaveButton (const juce::String& name, juce::Colour normal, juce::Colour over, juce::Colour down);

    // While set, a right-button press calls it and the button neither goes down nor clicks.
    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent& event) override;
};

// "Are You Sure ?" with "Yes" and "No", laid over the preset bar. "Yes" calls onYes with the payload
// and then onNo; "No" calls onNo alone. onNo usually deletes the prompt, so nothing of it is touched
// after onNo returns. Colours come from the parent's look-and-feel.
class PseudoModalYNPrompt : public juce::Component
{
public:
    PseudoModalYNPrompt (const juce::String& payload,
                         std::function<void (juce::String)> onYes,
                         std::function<void()> onNo);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String payload;
    juce::Label questionLabel;
    juce::TextButton noButton { "No", {} };
    juce::TextButton yesButton { "Yes", {} };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PseudoModalYNPrompt)
};

// Draws its owner and the owner's children into an off-screen image at the display's pixel scale and
// shows it clipped to a rounded rectangle.
class RoundedCornersCachedImage : public juce::CachedComponentImage
{
public:
    RoundedCornersCachedImage (juce::Component& owner, float cornerRadius);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    float cornerRadius;
};

// The frame of the explorer inside the modal: holds the explorer (not owned) as its only child, fills
// itself with the window background and cuts its corners round.
class IntermediatePresetExplorer : public juce::Component, public juce::ComponentListener
{
public:
    explicit IntermediatePresetExplorer (juce::Component& explorerToShow);
    ~IntermediatePresetExplorer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentChildrenChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;

    static constexpr float cornerRadius = 10.0f;

    juce::Component& explorer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntermediatePresetExplorer)
};

#pragma once

#include "gui/controls/ControlInterfaces.h"
#include "gui/controls/LockIcon.h"
#include "gui/controls/MultilineLabel.h"

#include <JuceHeader.h>

#include <memory>

class LockableAudioParameterBool;
class LockableToggleButton;

// The clickable part of a toggle: draws a path as juce::ShapeButton does, with separate colours for
// the on state, no hover or press look while locked, and a "Randomize" / "Lock" right-click menu when
// it is bound to a lockable parameter.
class internalShapeButtonExtended : public juce::Button, public juce::Button::Listener, public Extender
{
public:
    explicit internalShapeButtonExtended (const juce::String& name);
    ~internalShapeButtonExtended() override;

    // Takes the path moved to the origin and sizes the button to fit it; proportions are kept and no
    // shadow is drawn whatever the flags say (every caller asks for exactly that).
    void setShape (const juce::Path& newShape, bool resizeNowToFitThisShape, bool maintainProportions, bool hasShadow);
    void setColours (juce::Colour normal, juce::Colour over, juce::Colour down);
    void setOnColours (juce::Colour normalOn, juce::Colour overOn, juce::Colour downOn);
    void shouldUseOnColours (bool shouldUse) { useOnColours = shouldUse; }
    void setOutline (juce::Colour colour, float width);
    void setBorderSize (juce::BorderSize<int> newBorder);

    void showPopupMenuCustom();

    void buttonClicked (juce::Button*) override {}

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Component* getComponent() override { return this; }

    LockableAudioParameterBool* lockableParameter = nullptr;

    juce::Colour normalColour, overColour, downColour;
    juce::Colour normalColourOn, overColourOn, downColourOn;
    juce::Colour outlineColour;
    bool useOnColours = false;

    juce::Path shape;
    juce::BorderSize<int> border;
    juce::DropShadowEffect shadow;
    bool maintainShapeProportions = false;
    float outlineWidth = 0.0f;
    // On-colours only while pressed instead of while toggled on.
    bool momentary = false;

    LockIcon* lockIcon = nullptr;
    bool menuOpen = false;
    LockableToggleButton* owner = nullptr;

private:
    bool handleRightButton (const juce::MouseEvent& event);
    void refreshLockIcon();
    bool isLocked() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (internalShapeButtonExtended)
};

// A caption and a shape button arranged in one of five ways: 0 button only, 1 caption below,
// 2 caption above, 3 caption left, 4 caption right.
class MyToggleButton : public juce::Component, public Extender
{
public:
    MyToggleButton (const juce::String& name, int margin, const juce::String& text);
    ~MyToggleButton() override;

    void resized() override;
    juce::Component* getComponent() override { return this; }

    virtual void SetUpAttachment (std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
                                  const juce::String& parameterID,
                                  juce::AudioProcessorValueTreeState& state,
                                  juce::UndoManager* undoManager);

    MultilineLabel caption;
    internalShapeButtonExtended button;

    float captionGap = 8.0f;
    float buttonAspectRatio = 1.0f;
    float maxButtonSize = -1.0f;
    int layoutMode = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyToggleButton)
};

// A toggle bound to a lockable on/off parameter, with the padlock in its button's corner.
class LockableToggleButton : public MyToggleButton, public IParameterControl
{
public:
    LockableToggleButton (const juce::String& name, int margin, const juce::String& text);
    ~LockableToggleButton() override;

    void SetUpLockableAttachment (std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                                  const juce::String& parameterID,
                                  juce::AudioProcessorValueTreeState& state,
                                  juce::UndoManager* undoManager);

    void resized() override;

    void addHighlightListener (HighlightListener* listener) override { highlightListeners.add (listener); }
    void removeHighlightListener (HighlightListener* listener) override { highlightListeners.remove (listener); }
    juce::String getParameterID() const override { return parameterID; }
    LockableRangeAudioParameter* getLockableParameter() const override;
    double getCurrentValue() const override { return button.getToggleState() ? 1.0 : 0.0; }
    void setCurrentValue (double value, juce::NotificationType notification) override;
    juce::String getValueAsText() const override { return button.getToggleState() ? "On" : "Off"; }
    void randomizeParameter() override;
    void setParameterLocked (bool locked) override;
    bool isParameterLocked() const override;
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override;

    // Called by the button when the pointer enters or leaves it.
    void notifyHighlight (bool entered);

    juce::String parameterID;
    LockIcon lockIcon;

private:
    HighlightListenerList highlightListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockableToggleButton)
};

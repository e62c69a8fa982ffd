#pragma once

#include "gui/controls/ControlInterfaces.h"

#include <JuceHeader.h>

#include <memory>

class LockableAudioParameterChoice;

// The combo box of the module panels for choice parameters. Its right-click menu randomises and locks
// the parameter; the look-and-feel draws the lock from the "LOCKED", "LOCK_WIDTH" and "LOCK_HEIGHT"
// properties this box keeps.
class MyComboBox : public juce::ComboBox, public IParameterControl
{
public:
    MyComboBox();
    ~MyComboBox() override;

    // Keeps the parameter when it is a lockable choice parameter, else none.
    void SetParameter (juce::RangedAudioParameter* newParameter);
    void SetLock (bool locked);
    void showPopupMenuCustom();

    // The panels' standard set-up: the choices less their trailing placeholder as items 1, 2, 3, ...,
    // a 130 × 45 box bound through the attachment, and a caption above it.
    void defaultConfigPatchUpUTF8ComboBox (juce::StringArray choices,
                                           juce::Label& captionLabel,
                                           std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment,
                                           juce::Component& parent,
                                           const juce::String& parameterID,
                                           juce::AudioProcessorValueTreeState& state,
                                           juce::UndoManager* undoManager);

    bool isMenuOpen() const { return menuOpen; }

    void addHighlightListener (HighlightListener* listener) override { highlightListeners.add (listener); }
    void removeHighlightListener (HighlightListener* listener) override { highlightListeners.remove (listener); }
    juce::String getParameterID() const override { return parameterID; }
    LockableRangeAudioParameter* getLockableParameter() const override;
    double getCurrentValue() const override;
    void setCurrentValue (double value, juce::NotificationType notification) override;
    juce::String getValueAsText() const override { return getText(); }
    void randomizeParameter() override { chooseRandomItem(); }
    void setParameterLocked (bool locked) override { SetLock (locked); }
    bool isParameterLocked() const override;
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

protected:
    // Opens the menu for a right press or release unless one is open already; answers whether the
    // event was a right-button event.
    bool handleRightButton (const juce::MouseEvent& event);
    void chooseRandomItem();

    juce::String parameterID;
    LockableAudioParameterChoice* parameter = nullptr;

private:
    bool menuOpen = false;
    HighlightListenerList highlightListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyComboBox)
};

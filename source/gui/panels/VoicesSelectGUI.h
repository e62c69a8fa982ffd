#pragma once

#include "gui/controls/ToggleButtons.h"

#include <JuceHeader.h>

#include <array>
#include <memory>

struct SharedDataObject;

// The narrow strip at the left of the module row: one round toggle per voice, switching the voice on
// and off and coloured by whether it sounds, the shuffle toggle and the title. It polls the voices'
// activity flags and recolours only the toggles whose flag changed. Not a module panel: no menu, no
// randomising, no locking.
class VoicesSelectorGUI : public juce::Component, public juce::Timer
{
public:
    static constexpr int numVoices = 8;

    VoicesSelectorGUI (juce::AudioProcessorValueTreeState& parameters,
                       juce::UndoManager* undoManager,
                       SharedDataObject* sharedData);
    ~VoicesSelectorGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Recolours the toggles of voices whose activity changed since they were last drawn.
    void UpdateVoicesPlayingState();

    // The shuffle icon, our own artwork from the embedded resources.
    static juce::Path shuffleIconPath();

    MyToggleButton& getVoiceButton (int voice) { return *voiceButtons[voice]; }
    MyToggleButton& getShuffleButton() { return shuffleButton; }
    juce::Label& getTitleLabel() { return titleLabel; }

private:
    bool activityOf (int voice) const;
    juce::Colour idleColour() const;
    juce::Colour soundingColour() const;
    void setOnColours (MyToggleButton& toggle, juce::Colour colour);

    SharedDataObject* sharedData = nullptr;
    std::array<bool, numVoices> shownActivity {};
    juce::Label titleLabel;
    juce::OwnedArray<MyToggleButton> voiceButtons;
    MyToggleButton shuffleButton { {}, 6, {} };
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numVoices> voiceAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> shuffleAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicesSelectorGUI)
};

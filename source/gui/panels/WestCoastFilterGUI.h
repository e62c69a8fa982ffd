#pragma once

#include "gui/controls/ChoiceIndexComboBoxAttachment.h"
#include "gui/controls/MyComboBox.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"
#include "gui/panels/IGUIModule.h"

#include <JuceHeader.h>

#include <memory>

struct SharedDataObject;

// The structure the west-coast panel draws over its background: a frame around the wavefolder column,
// an outline that joins the low-pass-gate boxes in the middle column to the gate's knobs in the right
// column, and two headers joined by an arrow that shows the signal flowing from one stage to the next.
namespace WestCoastArtwork
{
// Where the structure goes, computed from the panel's size and the title font's height.
struct Geometry
{
    int top = 0; // gap above the title
    int title = 0; // title height
    int rest = 0; // height below the title
    int column = 0; // width of one of the three columns
};

Geometry geometryFor (int width, int height, float titleFontHeight);

// The frame around the wavefolder column: from a quarter of the space below the title to the bottom.
juce::Rectangle<float> wavefolderFrame (const Geometry& geometry);

// The outline around the low-pass-gate controls. modeBox is the first of the middle-column boxes,
// boxesBottom the bottom of the last; controlCell the grid cell of the gate's first knob (without
// its margins); frame the wavefolder frame, whose top and bottom the outline shares.
juce::Path lowPassGateOutline (juce::Rectangle<int> modeBox,
                               int boxesBottom,
                               juce::Rectangle<int> controlCell,
                               juce::Rectangle<float> frame);

struct Headers
{
    juce::Rectangle<float> wavefolder, lowPassGate;
    juce::Point<float> arrowStart, arrowTip;
};

Headers headers (const Geometry& geometry);

// Draws the frame, the outline, the two headers and the arrow in one colour.
void paint (juce::Graphics& g,
            juce::Colour colour,
            juce::Rectangle<float> frame,
            const juce::Path& outline,
            const Headers& headers);
} // namespace WestCoastArtwork

// The vactrol knob's value text: the profile's name for a whole value that names one, else the value
// rounded to a whole number.
juce::String vactrolProfileText (double value);

// The west-coast filter's panel: the wavefolder (fold, symmetry, tone, mirror) in the left column, the
// low-pass gate's mode, pole count and key strike boxes in the middle and its control, vactrol and
// span knobs on the right, with the drawn structure above.
class WestCoastFilterGUI : public juce::Component, public IGUIModule
{
public:
    WestCoastFilterGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData);
    ~WestCoastFilterGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void showPopupMenuCustom();

    const juce::Path& getLpgOutline() const noexcept { return lpgOutline; }
    juce::Rectangle<float> getWavefolderFrame() const noexcept { return wavefolderFrame; }

    SharedDataObject* sharedData = nullptr;
    MyRotarySlider foldKnob, symmetryKnob;
    MyComboBox toneCombo, lpgModeCombo, polesCombo;
    MyRotarySlider controlKnob, vactrolKnob, spanKnob;
    MyComboBox keyStrikeCombo;
    LockableToggleButton mirrorToggle;
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::SliderParameterAttachment> foldAttachment, symmetryAttachment;
    // The tone and pole boxes list two of their parameters' three choices (the last is a placeholder),
    // so they are bound item-to-choice rather than over the whole normalised range.
    std::unique_ptr<ChoiceIndexComboBoxAttachment> toneAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> lpgModeAttachment;
    std::unique_ptr<ChoiceIndexComboBoxAttachment> polesAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> controlAttachment, vactrolAttachment, spanAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> keyStrikeAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> mirrorAttachment;
    juce::RangedAudioParameter* typeParameter = nullptr;
    juce::Path lpgOutline;
    juce::Rectangle<float> wavefolderFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WestCoastFilterGUI)
};

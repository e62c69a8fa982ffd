#pragma once

#include "gui/controls/ControlInterfaces.h"

#include <JuceHeader.h>

#include <initializer_list>
#include <memory>
#include <optional>

class LockableToggleButton;
class MyComboBox;
class MyRotarySlider;
struct SharedDataObject;

// The steps every module panel takes to build, bind and place its controls, so that all panels treat
// a knob, a toggle, a combo box and their title alike.
namespace PanelSetup
{
// How far below the title's bottom a control's cell starts at least.
inline constexpr int titleGap = 10;
inline constexpr float titleFontHeight = 16.0f;

// The processor's undo manager from the shared data, or none.
juce::UndoManager* undoManagerOf (SharedDataObject* sharedData);

// Binds a knob to its parameter (its caption becomes the parameter's name), sizes it and its caption,
// connects it to the modulation state and adds it to the panel.
void setUpKnob (juce::Component& panel,
                MyRotarySlider& knob,
                std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                const juce::String& parameterID,
                juce::AudioProcessorValueTreeState& state,
                SharedDataObject* sharedData,
                float maximumDiameter,
                float captionHeight);

// Values the knob snaps to, each taking `travelShare` of the knob's travel.
void addDetents (MyRotarySlider& knob, std::initializer_list<float> values, double travelShare = 0.1);

enum class ToggleShape
{
    square, // a 50 × 50 rounded square
    wide // an 85 × 50 rounded bar
};

// Gives a toggle the panels' rounded shape and colours (from the panel's look-and-feel), its caption
// below the shape, binds it and adds it to the panel. The toggle's Extender margins are the int it was
// constructed with.
void applyToggleStyle (juce::Component& panel,
                       LockableToggleButton& toggle,
                       ToggleShape shape,
                       std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                       const juce::String& parameterID,
                       juce::AudioProcessorValueTreeState& state,
                       SharedDataObject* sharedData);

// Fills a combo box from a shared choice list (its trailing placeholder dropped), binds it, puts its
// caption above it and adds both to the panel.
void setUpCombo (juce::Component& panel,
                 MyComboBox& combo,
                 const juce::StringArray& choices,
                 juce::Label& caption,
                 std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment,
                 const juce::String& parameterID,
                 juce::AudioProcessorValueTreeState& state,
                 SharedDataObject* sharedData);

// The module title: centred at the bottom of its box, 16 px plain. With a listener (normally the
// panel), the listener hears the title's mouse events, which is how a title press reaches the module menu.
void setUpTitle (juce::Component& panel, juce::Label& title, const juce::String& text, juce::MouseListener* listener);

// The layout rule of knobs and toggles: the control's component gets the cell reduced by `inset`,
// its top pushed down (height kept) to titleBottom + titleGap when a title is given and the cell starts
// higher, then widened by the control's Extender margins. Answers the bounds given.
juce::Rectangle<int>
placeInCell (Extender& control, juce::Rectangle<int> cell, int inset, std::optional<int> titleBottom = std::nullopt);
} // namespace PanelSetup

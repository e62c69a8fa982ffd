/*
 * Holds the steps each module panel shares for building and placing controls. Each setup function
 * styles one control (knob, toggle, combo box or title), binds it to its parameter through the
 * control's own attachment helper with the undo manager taken from the shared data, and adds it to
 * the panel. Panels call these once from their constructors. placeInCell is the layout step that
 * panels call from resized. The attachment pointers passed in belong to the panel, which keeps
 * them for as long as the control is bound.
 */
#include "gui/panels/PanelSetup.h"

#include "feed/SharedDataObject.h"
#include "gui/controls/MyComboBox.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/controls/ToggleButtons.h"

namespace PanelSetup
{
juce::UndoManager* undoManagerOf (SharedDataObject* sharedData)
{
    // A panel built without shared data still binds its controls, only with a null undo manager.
    return sharedData != nullptr ? sharedData->undoManager : nullptr;
}

void setUpKnob (juce::Component& panel,
                MyRotarySlider& knob,
                std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                const juce::String& parameterID,
                juce::AudioProcessorValueTreeState& state,
                SharedDataObject* sharedData,
                float maximumDiameter,
                float captionHeight)
{
    knob.setValuePopupEnabled (true);
    knob.SetUpAttachment (attachment, parameterID, state, undoManagerOf (sharedData));
    knob.maximumKnobDiameter = maximumDiameter;
    // The 14 px size is replaced by withHeight, so captionHeight alone sets the caption size.
    knob.SetLabelFont (juce::Font (14.0f, juce::Font::plain).withHeight (captionHeight));
    knob.setSharedData (sharedData);
    panel.addAndMakeVisible (knob);
}

void addDetents (MyRotarySlider& knob, std::initializer_list<float> values, double travelShare)
{
    // Each value becomes its own detent with the same travel share, so with the default 0.1 two
    // detents take a fifth of the travel.
    for (const auto value : values)
        knob.slider.AddDetentPoint (value, false, travelShare);
}

void applyToggleStyle (juce::Component& panel,
                       LockableToggleButton& toggle,
                       ToggleShape shape,
                       std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                       const juce::String& parameterID,
                       juce::AudioProcessorValueTreeState& state,
                       SharedDataObject* sharedData)
{
    // The same 50 serves as the outline's height and as the toggle's maxButtonSize below.
    constexpr float shapeHeight = 50.0f;
    constexpr float cornerSize = 13.0f;
    const auto wide = shape == ToggleShape::wide;

    // The ratio matches the outline drawn below: 85 / 50 = 1.7 for the wide bar, 50 / 50 = 1 for
    // the square.
    toggle.buttonAspectRatio = wide ? 1.7f : 1.0f;

    juce::Path outline;
    outline.addRoundedRectangle (
        0.0f, 0.0f, wide ? 85.0f : 50.0f, shapeHeight, cornerSize, cornerSize, true, true, true, true);
    toggle.button.setShape (outline, true, true, false);

    auto& lookAndFeel = panel.getLookAndFeel();
    const auto off = lookAndFeel.findColour (juce::TextButton::buttonColourId);
    const auto on = lookAndFeel.findColour (juce::TextButton::buttonOnColourId);
    // The off colour is used as is, 0.2 darker while hovered, and as is while pressed. The on
    // colours darken slightly on hover and press.
    toggle.button.setColours (off, off.darker (0.2f), off);
    toggle.button.setOnColours (on, on.darker (0.1f), on.darker (0.15f));
    toggle.button.shouldUseOnColours (true);

    toggle.button.setToggleable (true);
    toggle.button.setClickingTogglesState (true);
    // Clearing onClick leaves a click with no effect beyond flipping the toggle state.
    toggle.button.onClick = nullptr;

    toggle.layoutMode = 1;
    toggle.caption.setJustificationType (juce::Justification::centredTop);
    // The caption becomes a child of the toggle, not of the panel, so it moves with the toggle.
    toggle.addAndMakeVisible (toggle.caption);

    toggle.SetUpLockableAttachment (attachment, parameterID, state, undoManagerOf (sharedData));
    toggle.maxButtonSize = shapeHeight;
    panel.addAndMakeVisible (toggle);
}

void setUpCombo (juce::Component& panel,
                 MyComboBox& combo,
                 const juce::StringArray& choices,
                 juce::Label& caption,
                 std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment,
                 const juce::String& parameterID,
                 juce::AudioProcessorValueTreeState& state,
                 SharedDataObject* sharedData)
{
    combo.defaultConfigPatchUpUTF8ComboBox (
        choices, caption, attachment, panel, parameterID, state, undoManagerOf (sharedData));
    panel.addAndMakeVisible (combo);
}

void setUpTitle (juce::Component& panel, juce::Label& title, const juce::String& text, juce::MouseListener* listener)
{
    title.setText (text, juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centredBottom);
    title.setFont (juce::Font (titleFontHeight, juce::Font::plain));

    if (listener != nullptr)
        title.addMouseListener (listener, false);

    panel.addAndMakeVisible (title);
}

juce::Rectangle<int>
placeInCell (Extender& control, juce::Rectangle<int> cell, int inset, std::optional<int> titleBottom)
{
    auto inner = cell.reduced (inset);

    // Example: titleBottom 30 and an inner cell from y 25 with height 60 becomes y 40 to 100. Only
    // the top is tested, so the cell can end below the original cell.
    if (titleBottom.has_value() && inner.getY() < *titleBottom + titleGap)
        inner.setY (*titleBottom + titleGap); // moves the cell down, keeping its height

    // The Extender decides the final bounds from the adjusted inner cell.
    const auto bounds = control.boundsForCell (inner);

    // A control without a component still gets its bounds computed and returned.
    if (auto* component = control.getComponent())
        component->setBounds (bounds);

    return bounds;
}
} // namespace PanelSetup

/*
 * Translates the tag names a theme file uses for its settings into numeric ids. Colour keys map to
 * JUCE colour ids or to the program's own ids, and knob-geometry keys map to the indices 0 to 6.
 * Each lookup goes through a table built on first use and answers -1 for any name the table does
 * not hold, which the theme readers treat as a setting to skip.
 */
#include "gui/lookandfeel/ThemeKeys.h"

#include <unordered_map>

namespace themekeys
{
// Looks the key up exactly as given, so a tag that differs only in letter case, such as
// slider_thumbColourId, misses and yields -1.
int colourIdForKey (const juce::String& key)
{
    // Built once, on the first call, and shared by every later call; C++ makes that first
    // initialization thread-safe. The JUCE entries reuse the library's own ids, so a file that
    // sets Slider_thumbColourId sets the same colour a component looks up with
    // juce::Slider::thumbColourId. The program's own ids follow them and are not in ascending
    // order: padTitleBackgroundColour sits out of sequence. A new key needs an id of its own here,
    // because two keys sharing one id would set the same colour.
    static const std::unordered_map<juce::String, int> idsByKey {
        { "ResizableWindow_backgroundColourId", juce::ResizableWindow::backgroundColourId },
        { "Slider_thumbColourId", juce::Slider::thumbColourId },
        { "Slider_trackColourId", juce::Slider::trackColourId },
        { "Slider_rotarySliderFillColourId", juce::Slider::rotarySliderFillColourId },
        { "Slider_rotarySliderOutlineColourId", juce::Slider::rotarySliderOutlineColourId },
        { "Slider_backgroundColourId", juce::Slider::backgroundColourId },
        { "Slider_textBoxOutlineColourId", juce::Slider::textBoxOutlineColourId },
        { "Slider_textBoxHighlightColourId", juce::Slider::textBoxHighlightColourId },
        { "TextButton_buttonColourId", juce::TextButton::buttonColourId },
        { "TextButton_buttonOnColourId", juce::TextButton::buttonOnColourId },
        { "TextButton_textColourOffId", juce::TextButton::textColourOffId },
        { "TextButton_textColourOnId", juce::TextButton::textColourOnId },
        { "ComboBox_backgroundColourId", juce::ComboBox::backgroundColourId },
        { "ComboBox_textColourId", juce::ComboBox::textColourId },
        { "ComboBox_arrowColourId", juce::ComboBox::arrowColourId },
        { "ComboBox_outlineColourId", juce::ComboBox::outlineColourId },
        { "PopupMenu_backgroundColourId", juce::PopupMenu::backgroundColourId },
        { "PopupMenu_textColourId", juce::PopupMenu::textColourId },
        { "Label_textColourId", juce::Label::textColourId },
        { "TextEditor_backgroundColourId", juce::TextEditor::backgroundColourId },
        { "TextEditor_outlineColourId", juce::TextEditor::outlineColourId },
        { "TextEditor_textColourId", juce::TextEditor::textColourId },
        { "TextEditor_highlightedTextColourId", juce::TextEditor::highlightedTextColourId },
        { "TextEditor_focusedOutlineColourId", juce::TextEditor::focusedOutlineColourId },
        { "BubbleComponent_backgroundColourId", juce::BubbleComponent::backgroundColourId },
        { "BubbleComponent_outlineColourId", juce::BubbleComponent::outlineColourId },
        { "ListBox_textColourId", juce::ListBox::textColourId },
        { "ListBox_backgroundColourId", juce::ListBox::backgroundColourId },
        { "ToggleButton_textColourId", juce::ToggleButton::textColourId },
        { "ToggleButton_tickColourId", juce::ToggleButton::tickColourId },
        { "ToggleButton_tickDisabledColourId", juce::ToggleButton::tickDisabledColourId },
        { "TableListBox_outlineColourId", juce::TableListBox::outlineColourId },
        { "TableHeaderComponent_backgroundColourId", juce::TableHeaderComponent::backgroundColourId },
        { "TableHeaderComponent_outlineColourId", juce::TableHeaderComponent::outlineColourId },
        { "TableHeaderComponent_highlightColourId", juce::TableHeaderComponent::highlightColourId },
        { "TableHeaderComponent_textColourId", juce::TableHeaderComponent::textColourId },
        { "ScrollBar_thumbColourId", juce::ScrollBar::thumbColourId },
        { "negativeSliderFillerTrackId", 5462 },
        { "SliderTickId", 5463 },
        { "buttonNormal", 5464 },
        { "buttonOver", 5465 },
        { "buttonPressed", 5466 },
        { "buttonInactive", 5467 },
        { "toggleAltColour", 5468 },
        { "padXColour", 5469 },
        { "padYColour", 5470 },
        { "joystickColour", 5471 },
        { "padTitleBackgroundColour", 5481 },
        { "padBackgroundColour", 5472 },
        { "graphColour", 5473 },
        { "graphBackground", 5474 },
        { "graphXAxis", 5475 },
        { "graphYAxis", 5476 },
        { "popUpOutline", 5477 },
        { "padTitleColour", 5478 },
        { "listBoxCellBackground", 5479 },
        { "moduleBorderColor", 5480 },
        { "panelAnnotationColour", 5482 },
        { "selectedRowColourId", 5483 },
        { "presetButtonBackground", 5484 },
        { "headerBackground", 5485 },
        { "nonModulatableThumbColourId", 5486 },
        { "nonModulatableRotarySliderFillColourId", 5487 },
        { "nonModulatableRotarySliderOutlineColourId", 5488 },
    };

    // A hash lookup, so its cost does not grow with the table; a miss lands on end() and becomes
    // -1.
    const auto found = idsByKey.find (key);
    return found != idsByKey.end() ? found->second : -1;
}

// Follows the same exact-match rule as colourIdForKey, and the table mixes spellings:
// KnobRelativeSpacingId and KnobRelativeTrackThicknessId need a capital K in a theme file, while
// the other five start in lower case.
int floatIdForKey (const juce::String& key)
{
    // The values 0 to 6 become the keys of the floatValues maps that ThemeManager::readFloatValues
    // fills, with one entry for each key present in a file.
    static const std::unordered_map<juce::String, int> idsByKey {
        { "knobRelativeDiameterId", 0 },   { "KnobRelativeSpacingId", 1 }, { "KnobRelativeTrackThicknessId", 2 },
        { "knobRelativeBorderSizeId", 3 }, { "knobThumbWidthId", 4 },      { "knobThumbLengthId", 5 },
        { "knobTickSizeId", 6 },
    };

    // Unknown keys give -1 rather than an error, so readFloatValues can drop them with a single id
    // >= 0 test.
    const auto found = idsByKey.find (key);
    return found != idsByKey.end() ? found->second : -1;
}
} // namespace themekeys

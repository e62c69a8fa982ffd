/*
 * Builds the built-in theme as one ThemeData value: a name and flags, two ordered colour lists,
 * then three tables written from string keys, which are the base colours, the base float metrics
 * and per-module colour overrides. Each table row names its slot by a key that themekeys turns
 * into the integer id the ThemeData maps are indexed by, so a key it doesn't know trips an
 * assertion in debug builds. The helpers only insert or overwrite map entries, so a key given
 * twice keeps its later value and nothing already in a map is removed.
 */
#include "gui/lookandfeel/ThemeManager.h"

#include "gui/lookandfeel/ThemeKeys.h"

#include <initializer_list>

namespace
{
// One table row: a theme key and its colour as a 32-bit ARGB value, with alpha in the top byte, as
// juce::Colour takes it.
struct KeyedColour
{
    const char* key;
    juce::uint32 argb;
};

// One table row: a theme key and the float stored for it as written.
struct KeyedFloat
{
    const char* key;
    float value;
};

// Writes the entries into the map in list order, each under the id its key resolves to; operator[]
// inserts a missing id and overwrites an existing one, so a key repeated in one list ends with its
// last colour.
void setColours (std::map<int, juce::Colour>& colours, std::initializer_list<KeyedColour> entries)
{
    for (const auto& entry : entries)
    {
        const auto id = themekeys::colourIdForKey (entry.key);
        // A negative id means themekeys has no such key; the assertion is the only report of it.
        jassert (id >= 0);
        colours[id] = juce::Colour (entry.argb);
    }
}

// The float counterpart of setColours: the same key lookup, the same insert-or-overwrite, and the
// last duplicate wins.
void setFloats (std::map<int, float>& floatValues, std::initializer_list<KeyedFloat> entries)
{
    for (const auto& entry : entries)
    {
        const auto id = themekeys::floatIdForKey (entry.key);
        jassert (id >= 0);
        floatValues[id] = entry.value;
    }
}

// The colours written to theme.colors, apart from the per-module maps. Rows whose top byte is
// 0x00, such as the slider text-box highlight and outline and the table list box outline, are
// fully transparent; rows with 0x80 or 0x1A in that byte are partly transparent.
void setBaseColours (ThemeData& theme)
{
    setColours (theme.colors,
                {
                    { "negativeSliderFillerTrackId", 0xFF50FA7B },
                    { "SliderTickId", 0xFFD0D2D4 },
                    { "padXColour", 0x80FF5555 },
                    { "padYColour", 0x808BE9FD },
                    { "joystickColour", 0xFFBD93F9 },
                    { "padBackgroundColour", 0xFF1F1F11 },
                    { "graphColour", 0xFFBD93F9 },
                    { "graphBackground", 0xFF1F1F11 },
                    { "graphXAxis", 0xFF6272A4 },
                    { "graphYAxis", 0xFF6272A4 },
                    { "popUpOutline", 0xFF8BE9FD },
                    { "padTitleColour", 0xFFFFFFFF },
                    { "moduleBorderColor", 0xFF000000 },
                    { "padTitleBackgroundColour", 0x1ACACACA },
                    { "panelAnnotationColour", 0xFF6272A4 },
                    { "TextButton_buttonColourId", 0xFF44475A },
                    { "TextButton_buttonOnColourId", 0xFFFF79C6 },
                    { "TextButton_textColourOffId", 0xFFD0D2D4 },
                    { "TextButton_textColourOnId", 0xFFFFFFFF },
                    { "TextEditor_backgroundColourId", 0xFF44475A },
                    { "TextEditor_textColourId", 0xFFD0D2D4 },
                    { "TextEditor_highlightedTextColourId", 0xFFD0D2D4 },
                    { "TextEditor_outlineColourId", 0xFF282A36 },
                    { "Label_textColourId", 0xFFD0D2D4 },
                    { "ScrollBar_thumbColourId", 0xFF6272A4 },
                    { "PopupMenu_textColourId", 0xFFD0D2D4 },
                    { "PopupMenu_backgroundColourId", 0xFF44475A },
                    { "ComboBox_textColourId", 0xFFD0D2D4 },
                    { "BubbleComponent_backgroundColourId", 0xFF44475A },
                    { "BubbleComponent_outlineColourId", 0xFF8BE9FD },
                    { "ComboBox_backgroundColourId", 0xFF44475A },
                    { "ComboBox_outlineColourId", 0xFF8BE9FD },
                    { "ComboBox_arrowColourId", 0xFFD0D2D4 },
                    { "Slider_backgroundColourId", 0xFF44475A },
                    { "Slider_thumbColourId", 0xFF6272A4 },
                    { "Slider_trackColourId", 0xFFBD93F9 },
                    { "Slider_rotarySliderFillColourId", 0xFF1F1F11 },
                    { "Slider_rotarySliderOutlineColourId", 0xFF6272A4 },
                    { "Slider_textBoxHighlightColourId", 0x00FFFFFF },
                    { "Slider_textBoxOutlineColourId", 0x00FFFFFF },
                    { "TableListBox_outlineColourId", 0x00FFFFFF },
                    { "TableHeaderComponent_textColourId", 0xFFD0D2D4 },
                    { "TableHeaderComponent_backgroundColourId", 0xFF6272A4 },
                    { "TableHeaderComponent_outlineColourId", 0xFF8BE9FD },
                    { "TableHeaderComponent_highlightColourId", 0xFF8BE9FD },
                    { "ResizableWindow_backgroundColourId", 0xFF282A36 },
                });
}

// Knob metrics keyed like the colours; they are stored with no range check, and knobThumbLengthId
// is above 1.
void setBaseFloats (ThemeData& theme)
{
    setFloats (theme.floatValues,
               {
                   { "knobRelativeDiameterId", 0.7f },
                   { "KnobRelativeSpacingId", 0.09f },
                   { "KnobRelativeTrackThicknessId", 0.1f },
                   { "knobRelativeBorderSizeId", 0.03f },
                   { "knobThumbWidthId", 0.06f },
                   { "knobThumbLengthId", 1.1f },
                   { "knobTickSizeId", 0.1f },
               });
}

// Per-module colours: theme.modules[...] creates a module's entry on its first use, and its
// colours map then holds only the keys listed for it here. Several keys reuse base keys with other
// values; Label_textColourId, for instance, is black for defaultSystemGUI but white for Settings.
void setModuleEntries (ThemeData& theme)
{
    setColours (theme.modules["defaultSystemGUI"].colors,
                {
                    { "listBoxCellBackground", 0xFF263238 },
                    { "panelAnnotationColour", 0xFF6272A4 },
                    { "selectedRowColourId", 0xFFE76DB4 },
                    { "TextButton_buttonColourId", 0xFF2A2A2A },
                    { "TextButton_buttonOnColourId", 0xFFE76DB4 },
                    { "TextButton_textColourOffId", 0xFFD0D2D4 },
                    { "TextEditor_backgroundColourId", 0xFF1F1F11 },
                    { "TextEditor_textColourId", 0xFFD0D2D4 },
                    { "Label_textColourId", 0xFF000000 },
                    { "ScrollBar_thumbColourId", 0xFFE76DB4 },
                    { "ComboBox_outlineColourId", 0xFFE76DB4 },
                    { "TableHeaderComponent_backgroundColourId", 0xFFD0D2D4 },
                    // The base header text is as light as this header: titles and funnel need the
                    // dark of the window to be read on it.
                    { "TableHeaderComponent_textColourId", 0xFF263238 },
                    { "ResizableWindow_backgroundColourId", 0xFF263238 },
                    { "ToggleButton_textColourId", 0xFFD0D2D4 },
                    { "ToggleButton_tickColourId", 0xFFD0D2D4 },
                    { "ToggleButton_tickDisabledColourId", 0xFFD0D2D4 },
                });

    setColours (theme.modules["PresetManagerUI"].colors,
                {
                    { "buttonNormal", 0xFFD0D2D4 },
                    { "buttonOver", 0xFFBFBAB9 },
                    { "buttonInactive", 0xFFA5A1A0 },
                    { "presetButtonBackground", 0xFF1F1F11 },
                    { "Label_textColourId", 0xFFD0D2D4 },
                });

    setColours (theme.modules["Settings"].colors,
                {
                    { "headerBackground", 0xFF263238 },
                    { "TextEditor_backgroundColourId", 0xFF404357 },
                    { "TextEditor_outlineColourId", 0xFF404357 },
                    { "Label_textColourId", 0xFFFFFFFF },
                    { "ComboBox_backgroundColourId", 0xFF404357 },
                    { "ComboBox_outlineColourId", 0xFF6272A4 },
                    { "ResizableWindow_backgroundColourId", 0xFF282A36 },
                });

    // Only two slider colours are set in this module's map.
    setColours (theme.modules["VoiceSelector"].colors,
                {
                    { "negativeSliderFillerTrackId", 0xFFFFB86C },
                    { "Slider_trackColourId", 0xFF8BE9FD },
                });
}
} // namespace

// The theme of a system without theme files; a theme file named "Dracula" replaces it entirely.
ThemeData ThemeManager::createDraculaTheme()
{
    // Starts from a default-constructed ThemeData; fields not set below keep their defaults.
    ThemeData theme;
    theme.name = "Dracula";
    theme.isBuiltIn = true;
    theme.hidden = false;

    // Appended in sequence, so each colour's index in the list follows this order; seven
    // modulation output colours are given.
    for (const auto argb :
         { 0xFF8BE9FDu, 0xFFFF79C6u, 0xFF50FA7Bu, 0xFFFFB86Cu, 0xFFBD93F9u, 0xFFF1FA8Cu, 0xFFFF5555u })
        theme.modulationOutputColors.add (juce::Colour (argb));

    // Five texture pad colours, likewise appended in order.
    for (const auto argb : { 0xFF8BE9FDu, 0xFF50FA7Bu, 0xFFF1FA8Cu, 0xFFFFB86Cu, 0xFFBD93F9u })
        theme.texturePadColors.add (juce::Colour (argb));

    theme.selectorRowBackground = juce::Colour (0xFF44475A);
    theme.lockStyle = 1;

    // The three helpers write to separate maps (theme.colors, theme.floatValues and
    // theme.modules), so their order here changes none of the results.
    setBaseColours (theme);
    setBaseFloats (theme);
    setModuleEntries (theme);
    return theme;
}

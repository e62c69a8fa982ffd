#pragma once

#include "gui/lookandfeel/ThemeData.h"

#include <JuceHeader.h>

#include <bitset>
#include <map>
#include <memory>

// The look-and-feel every editor component draws with: JUCE's V4 look plus the program's own colour
// ids, the knob-geometry values and the module's background gradient, all taken once from a theme.
// One object exists per module name; a theme change replaces the objects rather than re-theming them.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The program's own colour ids, read with findColour like JUCE's ids. The names are the theme keys.
    enum ColourIds
    {
        negativeSliderFillerTrackId = 5462,
        SliderTickId = 5463,
        buttonNormal = 5464,
        buttonOver = 5465,
        buttonPressed = 5466,
        buttonInactive = 5467,
        toggleAltColour = 5468,
        padXColour = 5469,
        padYColour = 5470,
        joystickColour = 5471,
        padBackgroundColour = 5472,
        graphColour = 5473,
        graphBackground = 5474,
        graphXAxis = 5475,
        graphYAxis = 5476,
        popUpOutline = 5477,
        padTitleColour = 5478,
        listBoxCellBackground = 5479,
        moduleBorderColor = 5480,
        padTitleBackgroundColour = 5481,
        panelAnnotationColour = 5482,
        selectedRowColourId = 5483,
        presetButtonBackground = 5484,
        headerBackground = 5485,
        nonModulatableThumbColourId = 5486,
        nonModulatableRotarySliderFillColourId = 5487,
        nonModulatableRotarySliderOutlineColourId = 5488,
    };

    static constexpr int firstProgramColourId = negativeSliderFillerTrackId;
    static constexpr int lastProgramColourId = nonModulatableRotarySliderOutlineColourId;

    // Knob-geometry values; what each scales is in the knob drawing routines.
    enum FloatIds
    {
        knobRelativeDiameterId = 0,
        KnobRelativeSpacingId = 1,
        KnobRelativeTrackThicknessId = 2,
        knobRelativeBorderSizeId = 3,
        knobThumbWidthId = 4,
        knobThumbLengthId = 5,
        knobTickSizeId = 6,
    };

    enum lockIconStyle
    {
        skeuomorphic = 0,
        flat = 1,
    };

    // Bits of nonModulatableColourFlags: which non-modulatable colours the theme set itself.
    enum NonModulatableFlag
    {
        fillColourSet = 0,
        outlineColourSet = 1,
        thumbColourSet = 2,
    };

    // Module names whose defaults come from the theme's "defaultSystemGUI" entry.
    static const juce::StringArray systemGUIModuleNames;

    // The default colour of a program colour id (ids 5462 to 5488).
    static juce::Colour defaultProgramColour (int colourId);

    explicit CustomLookAndFeel (const juce::String& moduleName);
    ~CustomLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    // Menu items are measured and drawn in a font that has their glyphs, so that a Japanese choice
    // in a drop-down list does not show as empty boxes.
    void drawPopupMenuItem (juce::Graphics&,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text,
                                    bool isSeparator,
                                    int standardMenuItemHeight,
                                    int& idealWidth,
                                    int& idealHeight) override;
    juce::Font getPopupMenuFont() override;
    // A label's font, in the typeface with Japanese glyphs when its text needs them (a closed combo
    // box shows its item through such a label).
    juce::Font getLabelFont (juce::Label& label) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label& label) override;
    void drawComboBox (juce::Graphics&,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

    // Fills this object from a theme: base values, then the entries that apply to the module name.
    void applyThemeData (const ThemeData& theme);
    void setupNonModulatableColorFallbacks();
    void applyGradient (const ModuleThemeData::GradientData& gradient);
    void SetDefaultFloatValues();
    // The value stored for a float id, 1.0 when there is none.
    float findFloatValue (int id) const;
    void setFloatValue (int id, float value);

    // Renders a padlock of the given size and style into a new image assigned to image.
    static void GenerateLockIcon (int width, int height, lockIconStyle style, juce::Image& image);

    // Knob parts, shared by the plain rotary slider and the program's own knob control.
    void drawRotarySliderKnob (juce::Graphics&,
                               const juce::Point<float>& centre,
                               float size,
                               float diameter,
                               float startAngle,
                               float endAngle,
                               float sliderPos,
                               bool isNonModulatable);
    void drawRotarySliderKnobEmptyTrack (juce::Graphics&,
                                         const juce::Point<float>& centre,
                                         float thickness,
                                         float radius,
                                         float fromAngle,
                                         float toAngle);
    void drawRotarySliderKnobTick (
        juce::Graphics&, const juce::Point<float>& centre, float thickness, float radius, float angle);
    static void drawRotarySliderKnobFilledTrack (juce::Graphics&,
                                                 const juce::Point<float>& centre,
                                                 float thickness,
                                                 float radius,
                                                 float fromAngle,
                                                 float toAngle,
                                                 juce::Colour colour);
    void drawRotarySliderKnobGhostTick (juce::Graphics&,
                                        const juce::Point<float>& centre,
                                        float thickness,
                                        float radius,
                                        float angle,
                                        juce::Colour colour);
    void drawRotarySliderWithoutFilledTracks (juce::Graphics&,
                                              juce::Point<float> centre,
                                              float size,
                                              float sliderPos,
                                              float startAngle,
                                              float endAngle,
                                              const juce::Slider& slider);

    // A funnel filled in colour, the preset browser's filter symbol.
    static void DrawFilterIcon (juce::Graphics&, float x, float y, float width, float height, juce::Colour colour);

    std::bitset<3> nonModulatableColourFlags;
    lockIconStyle currentLockStyle = flat;
    juce::String moduleName;
    // In relative coordinates (0..1 of the component); BackgroundPaint scales it.
    std::unique_ptr<juce::ColourGradient> moduleGradient;
    bool moduleGradientEnabled = false;
    juce::Image lockImage;
    juce::Image presetTableLockImage;
    juce::Image textFieldLockImage;
    std::map<int, float> floatValueTable;

private:
    // The text of the menu item being measured or drawn, which getPopupMenuFont fits its font to.
    juce::String popupMenuItemText;

    void applyColours (const std::map<int, juce::Colour>& themeColours, const juce::String& overridingModule, bool log);
    void applyFloats (const std::map<int, float>& floats);
    void clearGradient();
    void applyEnabledGradientOrClear (const ThemeData& theme, const juce::String& entryName);
    void applySystemGUIDefaults (const ThemeData& theme);
    void applyOwnModuleEntry (const ThemeData& theme);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};

// Paints a module's background: its look-and-feel's gradient when one is enabled, else the window
// background colour, with a border line at the left and right edges.
void BackgroundPaint (juce::Graphics& g, juce::Component& component);

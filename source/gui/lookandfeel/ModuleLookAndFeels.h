#pragma once

#include "gui/lookandfeel/CustomLookAndFeel.h"

#include <JuceHeader.h>

#include <functional>

class VEKSingleton;

// One look-and-feel per module and system window. Each constructor names its module and takes the
// theme manager's current theme once; a theme change replaces the objects.

class DefaultLookAndFeel : public CustomLookAndFeel
{
public:
    DefaultLookAndFeel();
};

class VEKscLookAndFeel : public CustomLookAndFeel
{
public:
    VEKscLookAndFeel();
};

class VoiceSelectorLookAndFeel : public CustomLookAndFeel
{
public:
    VoiceSelectorLookAndFeel();
};

class LadderLookAndFeel : public CustomLookAndFeel
{
public:
    LadderLookAndFeel();
};

class XpanderFilterLookAndFeel : public CustomLookAndFeel
{
public:
    XpanderFilterLookAndFeel();
};

class WestCoastFilterLookAndFeel : public CustomLookAndFeel
{
public:
    WestCoastFilterLookAndFeel();
};

class OutLookAndFeel : public CustomLookAndFeel
{
public:
    OutLookAndFeel();
};

class VPSLookAndFeel : public CustomLookAndFeel
{
public:
    VPSLookAndFeel();
    int getSliderPopupPlacement (juce::Slider&) override;
};

class VCALookAndFeel : public CustomLookAndFeel
{
public:
    VCALookAndFeel();
};

class MPEInputLookAndFeel : public CustomLookAndFeel
{
public:
    MPEInputLookAndFeel();
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};

class LFOLookAndFeel : public CustomLookAndFeel
{
public:
    LFOLookAndFeel();
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};

class PIM2LookAndFeel : public CustomLookAndFeel
{
public:
    PIM2LookAndFeel();
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};

class PresetExplorerLookAndFeel : public CustomLookAndFeel
{
public:
    PresetExplorerLookAndFeel();
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&,
                                juce::TableHeaderComponent&,
                                const juce::String& columnName,
                                int columnId,
                                int width,
                                int height,
                                bool isMouseOver,
                                bool isMouseDown,
                                int columnFlags) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;
};

class DualSlopeLookAndFeel : public CustomLookAndFeel
{
public:
    DualSlopeLookAndFeel();
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};

class SyncTempoDrawerLookAndFeel : public CustomLookAndFeel
{
public:
    SyncTempoDrawerLookAndFeel();
};

class SpacerLookAndFeel : public CustomLookAndFeel
{
public:
    SpacerLookAndFeel();
};

class MenuBarLookAndFeel : public CustomLookAndFeel
{
public:
    MenuBarLookAndFeel();
};

class PresetManagerUILookAndFeel : public CustomLookAndFeel
{
public:
    PresetManagerUILookAndFeel();
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
};

class SettingsLookAndFeel : public CustomLookAndFeel
{
public:
    SettingsLookAndFeel();
};

// The display font of the noise-field panel: the first preferred family that is installed, else the
// default sans-serif font.
juce::Font getSurveyorFont (float height);

// Replaces the nineteen shared look-and-feel objects of the services with new ones built from the
// current theme, in creation order. When a constructor throws, every slot is emptied again, the
// error is logged after `errorPrefix` and the exception passes on. Message thread only.
void createModuleLookAndFeels (VEKSingleton& services,
                               const juce::String& errorPrefix = "Error initializing look and feels: ");

// Rebuilds the shared look-and-feels whenever the current theme changes, then calls onRebuilt so the
// owner can rebuild whatever it drew with the old objects. Components keep their look-and-feel
// through JUCE's weak reference, so a component that still names an old object falls back to the
// default look rather than touching a deleted one.
// Every open editor owns one, and all hear the same change: only the first rebuilds the objects, as a
// second rebuild would delete those the first editor's new content already draws with. A constructor
// that throws never reaches the host: the error is logged, the slots stay empty (components then
// draw with JUCE's default look) and the owner is still called back.
class LookAndFeelRebuilder : private juce::ChangeListener
{
public:
    // What builds the objects; createModuleLookAndFeels unless a test stands in for it.
    using Creator = std::function<void (VEKSingleton&, const juce::String& errorPrefix)>;

    explicit LookAndFeelRebuilder (std::function<void()> onRebuilt = {}, Creator creator = createModuleLookAndFeels);
    ~LookAndFeelRebuilder() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void()> onRebuilt;
    Creator create;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelRebuilder)
};

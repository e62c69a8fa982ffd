#pragma once

#include "gui/controls/SVGIconButton.h"
#include "gui/lookandfeel/SVGEngraver.h"
#include "gui/presetbrowser/PresetManagerUI.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

class EditorContext;
class PresetManager;

// The strip across the top of the editor: the logo with the version beside it, the preset bar centred
// in the window, and the connection-overlay, MPE and settings buttons at the right edge. The bar shows
// the state its buttons stand for and reports each press through its callbacks; the editor content
// acts on them. When a newer version is known the version text ends in an arrow, and a click on it
// opens the update dialog. Message thread only.
class Menu : public juce::Component
{
public:
    explicit Menu (PresetManager& presetManager);
    explicit Menu (EditorContext& context);
    ~Menu() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void updateMPEButtonAppearance();
    void updateModOverlayButtonAppearance();
    void updateSettingsButtonAppearance();

    // "v1.2.6.4", with " ↗" while an update is available.
    juce::String getVersionLabelText() const;
    // Where the version text is drawn, and the strip in which the pointer counts as over it.
    juce::Rectangle<int> getVersionLabelBounds() const;
    juce::Rectangle<int> getVersionLabelHitArea() const;

    float presetBarCentreX = -1.0f;
    float presetBarWidth = 375.0f;
    PresetManagerUI presetManagerUI;
    SVGIconButton settingsButton;
    juce::TextButton mpeButton;
    SVGIconButton modOverlayButton;
    std::unique_ptr<SVGEngraver> logo;

    std::function<void()> onSettingsClicked;
    std::function<void (bool)> onMPEToggled;
    std::function<void (int)> onModOverlayModeChanged;

    bool mpeEnabled = false;
    int modOverlayMode = 0;
    bool versionLabelHovered = false;

    // Asked afresh on every paint and mouse move (the background check may write the cache at any
    // time), and the dialog opened on a click; both replaceable by tests.
    std::function<bool()> isUpdateAvailable;
    std::function<void()> openUpdateDialog;

    static constexpr int versionLabelWidth = 250;
    static constexpr juce::uint32 iconColour = 0xffa0a0a0;

private:
    SVGEngraver* iconOf (SVGIconButton& button) const;
    void styleLogo();
    juce::Colour colour (int colourId) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Menu)
};

#pragma once

#include "gui/controls/MyComboBox.h"
#include "services/ConfigLoader.h"

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <memory>

// The editor's settings page. Shows the settings held in memory in six titled groups inside a
// scrolling viewport; "Save Settings" copies every control back into the settings, writes the file,
// asks for a theme change when the theme selection changed, and reports the result with a note when a
// change only takes effect after a restart. Loads its controls once, at construction; nothing outside
// the page changes until "Save Settings". Built hidden; the owner shows it over its whole area.
class SettingsMenu : public juce::Component
{
public:
    explicit SettingsMenu (ConfigLoader& settings);
    ~SettingsMenu() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the manual group for the "Manual" entry and caps the points slider at the array size.
    void updateManualQualityVisibility();

    // Called after "Cancel" has hidden the page.
    std::function<void()> onClose;
    // Called after a save whose file write succeeded, before the status line is updated.
    std::function<void()> onSettingsSaved;

    // Item ids of the choice lists.
    static constexpr int manualQualityId = 6;
    static constexpr int absoluteSlideId = 1;

    // The page's controls; public so tests and the owner can drive them as a user would.
    ConfigLoader& configLoader;
    int initialModulationSampleRate = 512;
    int initialOversamplingFactor = 0;

    std::unique_ptr<juce::GroupComponent> uiQualityGroup;
    std::unique_ptr<juce::Label> qualityLabel;
    std::unique_ptr<juce::ComboBox> qualityCombo;
    std::unique_ptr<juce::ToggleButton> openGLToggle;

    std::unique_ptr<juce::GroupComponent> manualQualityGroup;
    std::array<std::unique_ptr<juce::Label>, 4> manualLabels;
    std::array<std::unique_ptr<juce::Slider>, 4> manualSliders;

    std::unique_ptr<juce::GroupComponent> performanceGroup;
    std::unique_ptr<juce::ToggleButton> aggressiveBypassToggle;
    std::unique_ptr<juce::Label> modulationSampleRateLabel;
    std::unique_ptr<juce::ComboBox> modulationSampleRateCombo;
    std::unique_ptr<juce::Label> oversamplingLabel;
    std::unique_ptr<juce::ComboBox> oversamplingCombo;

    std::unique_ptr<juce::GroupComponent> userSettingsGroup;
    std::unique_ptr<juce::Label> usernameLabel;
    std::unique_ptr<juce::TextEditor> usernameEditor;
    std::unique_ptr<juce::ToggleButton> godModeToggle;
    std::unique_ptr<juce::ToggleButton> showDemoBanksToggle;

    std::unique_ptr<juce::GroupComponent> appearanceGroup;
    std::unique_ptr<juce::Label> themeLabel;
    std::unique_ptr<juce::ComboBox> themeCombo;
    std::unique_ptr<juce::Label> screenScaleLabel;
    std::unique_ptr<juce::ComboBox> screenScaleCombo;

    std::unique_ptr<juce::GroupComponent> midiGroup;
    std::unique_ptr<juce::Label> classicPitchBendLabel;
    std::unique_ptr<MyComboBox> classicPitchBendCombo;
    std::unique_ptr<juce::Label> mpePitchBendLabel;
    std::unique_ptr<MyComboBox> mpePitchBendCombo;
    std::unique_ptr<juce::Label> slideModeLabel;
    std::unique_ptr<MyComboBox> slideModeCombo;
    std::unique_ptr<juce::ToggleButton> dynamicFullRangeToggle;
    std::unique_ptr<juce::Label> slideModeNoteLabel;

    juce::TextButton saveButton { "Save Settings" };
    juce::TextButton cancelButton { "Cancel" };
    juce::Label statusLabel;
    juce::Viewport viewport;
    juce::Component content;

private:
    void setupUIQualityControls();
    void setupPerformanceControls();
    void setupUserControls();
    void setupAppearanceControls();
    void setupMIDIControls();
    void setupSaveControls();
    void loadSettings();
    void saveSettings();
    void cancel();
    void updateSlideModeNote();

    juce::GroupComponent& addGroup (std::unique_ptr<juce::GroupComponent>& group, const juce::String& title);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
};

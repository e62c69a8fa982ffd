#pragma once

#include <JuceHeader.h>

#include <atomic>

// The user's global settings, shared by every instance on the machine and kept in <shared folder>/conf.etti.
// Readers read the public members directly; the settings page writes members and then calls
// SaveCurrentConfig. The scalar members are atomics because the audio thread reads several of them
// while the message thread may write them.
class ConfigLoader
{
public:
    // Reads the settings file in the shared VEK folder, creating or completing it as needed.
    ConfigLoader();
    // The same with the settings file in the given folder.
    explicit ConfigLoader (const juce::File& directory);

    // Writes the current members to the settings file; true when the file was written.
    bool SaveCurrentConfig();

    // A fresh tree with root "Config" and every key with its comment and default value.
    juce::XmlElement GetDefaultXmlElem() const;

    static juce::XmlElement*
    AddNewSetting (juce::XmlElement& parent, const juce::String& key, const juce::String& comment, bool value);
    static juce::XmlElement*
    AddNewSetting (juce::XmlElement& parent, const juce::String& key, const juce::String& comment, int value);
    static juce::XmlElement*
    AddNewSetting (juce::XmlElement& parent, const juce::String& key, const juce::String& comment, double value);
    static juce::XmlElement* AddNewSetting (juce::XmlElement& parent,
                                            const juce::String& key,
                                            const juce::String& comment,
                                            const juce::String& value);
    // Without this a string literal would silently pick the bool overload.
    static juce::XmlElement*
    AddNewSetting (juce::XmlElement& parent, const juce::String& key, const juce::String& comment, const char* value);

    juce::File getConfigFile() const;

    // What happened while the file was read that the loading log should show (replaced or unwritable
    // files). The shared services object logs these once its loggers exist.
    const juce::StringArray& getLoadMessages() const noexcept { return loadMessages; }

    static constexpr const char* currentVersion = "1.2.6.4";

    std::atomic<int> chaosGraphPresetQuality { 4 };
    std::atomic<int> chaosGraphArraySize { 1000 };
    std::atomic<int> chaosGraphRefreshRate { 20 };
    std::atomic<float> chaosGraphAlpha { 0.3f };
    std::atomic<int> chaosGraphPseudoOscilloscopePoints { 1000 };
    std::atomic<int> generalOversamplingFactor { 2 };
    std::atomic<int> generalOversamplingFactorSampleRateLimit { 200000 };
    std::atomic<int> pitchCompensationRounds { 10 };
    std::atomic<int> pitchCompensationFilterMode { 1 };
    std::atomic<bool> sparksAndGlitter { false };
    std::atomic<int> lockIconStyleSetting { 0 };
    std::atomic<bool> aggressiveOscillatorsBypass { false };
    std::atomic<bool> godMode { false };
    juce::String username;
    juce::String themeName { "Default" };
    std::atomic<float> screenScale { 1.0f };
    std::atomic<int> modulationSampleRate { 512 };
    std::atomic<bool> mpeMode { false };
    std::atomic<bool> openGLEnabled { true };
    std::atomic<int> classicMidiPitchBendRange { 2 };
    std::atomic<int> mpePitchBendRange { 48 };
    std::atomic<int> slideMode { 0 };
    std::atomic<bool> slideDynamicFullRange { false };
    std::atomic<bool> showDemoBanks { false };
    std::atomic<bool> showDevBanks { false };
    std::atomic<bool> showBetaBanks { false };
    std::atomic<bool> dontShowMpePopup { false };

    juce::String configFileExtension { "etti" };
    juce::String configFileName { "conf" };
    juce::File configDirectory;

    juce::String versionKey { "Version" };
    juce::String versionComment { "DO NOT EDIT VERSION NUMBER" };
    juce::String chaosGraphPresetQualityKey { "Chaos_Graph_Preset_Quality" };
    juce::String chaosGraphPresetQualityComment { "-1 for manual, 0 through 4 for quality presets (Higher is better)" };
    juce::String chaosGraphArraySizeKey { "Chaos_Graph_Array_Size" };
    juce::String chaosGraphArraySizeComment { "Only used if manual quality" };
    juce::String chaosGraphRefreshRateKey { "Chaos_Graph_Refresh_Rate" };
    juce::String chaosGraphAlphaKey { "Chaos_Graph_Alpha" };
    juce::String chaosGraphPseudoOscilloscopePointsKey { "Chaos_Graph_Pseudo_Oscilloscope_Points" };
    juce::String chaosGraphPseudoOscilloscopePointsComment {
        "Only used if manual quality, max is Chaos Graph Array Size"
    };
    juce::String aggressiveOscillatorsBypassKey { "Aggressive_Oscillators_Bypass" };
    juce::String aggressiveOscillatorsBypassComment {
        "If true, when a voice is bypassed (ie. vca closed), its oscillato will be stopped (so no oscillation, it can "
        "mess with phases and, if this voice is currently displayed on graph, graph will also stop)"
    };
    juce::String generalOversamplingFactorKey { "General_Oversampling_Factor" };
    juce::String generalOversamplingFactorComment {
        "oversampled 2 pow factor times, applied on all processing. Other oversampling are applied on top"
    };
    juce::String generalOversamplingFactorSampleRateLimitKey { "General_Oversampling_Factor_SampleRate_Limit" };
    juce::String generalOversamplingFactorSampleRateLimitComment {
        "General oversampling will not oversample above this samplerate"
    };
    juce::String modulationSampleRateKey { "MODULATION_SAMPLE_RATE" };
    juce::String modulationSampleRateComment { "fixed modulation sample rate (min= 256Hz, max = 2048Hz)" };
    juce::String sparksAndGlitterKey { "Sparks_And_Glitter" };
    juce::String pitchCompensationRoundsKey { "Pitch_Compensation_Rounds" };
    juce::String pitchCompensationRoundsComment {
        "Number of pitch measurements done by Pitch Compensation algorithm, higher SHOULD mean less error"
    };
    juce::String pitchCompensationFilterModeKey { "Pitch_Compensation_Filter_Mode" };
    juce::String pitchCompensationFilterModeComment {
        "0 for average, 1 for tournament (better), determine how Pitch Compensation algorithm evaluates final pitch "
        "from pitch candidates"
    };
    juce::String lockIconStyleKey { "Lock_Icon_Style" };
    juce::String lockIconStyleComment { "0 = default (skeuomorphic), 1 = flat" };
    juce::String usernameKey { "Username" };
    juce::String usernameComment {
        "Used to set presets author name, if empty current logon name will be used instead"
    };
    juce::String themeNameKey { "Theme_Name" };
    juce::String themeNameComment { "Name of the theme file to load from Themes folder" };
    juce::String screenScaleKey { "Screen_Scale" };
    juce::String screenScaleComment {
        "UI scale multiplier that adjusts window size when the combination of screen resolution, OS settings, DAW "
        "integration and plugin window handling results in a UI size that doesn't match user preferences"
    };
    juce::String mpeModeKey { "MPE_Mode" };
    juce::String mpeModeComment { "Enable MPE (MIDI Polyphonic Expression) mode for expressive MIDI control" };
    juce::String openGLEnabledKey { "OpenGL_Enabled" };
    juce::String openGLEnabledComment {
        "Enable OpenGL rendering for enhanced visual effects (disable for DAW compatibility issues)"
    };
    juce::String classicMidiPitchBendRangeKey { "Classic_MIDI_PitchBend_Range" };
    juce::String classicMidiPitchBendRangeComment {
        "Pitchbend range in semitones for classic MIDI mode (+-1, +-2, +-7, +-12, or +-24 semitones)"
    };
    juce::String mpePitchBendRangeKey { "MPE_PitchBend_Range" };
    juce::String mpePitchBendRangeComment {
        "Pitchbend range in semitones for MPE mode (+-12, +-24, or +-48 semitones, default +-48 per MPE spec)"
    };
    juce::String slideModeKey { "Slide_Mode" };
    juce::String slideModeComment {
        "Slide mode for MPE CC74: 0=Absolute (0-1), 1=Relative Bipolar (-1 to +1), 2=Relative Unipolar (0-1 rectified)"
    };
    juce::String slideDynamicFullRangeKey { "Slide_Dynamic_Full_Range" };
    juce::String slideDynamicFullRangeComment { juce::CharPointer_UTF8 (
        "Dynamic full range: scales each note's strike point to give full \xc2\xb1"
        "1 range in available space (relative modes only)") };
    juce::String showDemoBanksKey { "Show_Demo_Banks" };
    juce::String showDemoBanksComment { "Show demo/tutorial preset banks in browser" };
    juce::String showDevBanksKey { "Show_Dev_Banks" };
    juce::String showDevBanksComment { "Show development/testing preset banks in browser" };
    juce::String showBetaBanksKey { "Show_Beta_Banks" };
    juce::String showBetaBanksComment { "Show beta/experimental preset banks in browser" };
    juce::String dontShowMpePopupKey { "Dont_Show_MPE_Popup" };
    juce::String dontShowMpePopupComment { "Don't show MPE configuration info popup when enabling MPE mode" };
    juce::String godModeKey { "GodMode" };

private:
    void loadOrCreate();
    void readSettings (juce::XmlElement& root);
    void readChaosGraphSettings (juce::XmlElement& root);
    void applyChaosGraphQualityPreset (int quality);
    void replaceUnreadableFile (const juce::File& file);
    bool writeTree (const juce::XmlElement& tree, const juce::File& file);

    bool settingsModified = false;
    juce::StringArray loadMessages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfigLoader)
};

/*
 * Reads the settings file in a config folder as soon as the loader is built. A missing file is
 * created from the defaults. An unreadable file is backed up and replaced. Otherwise each setting
 * is read, clamped and stored in the loader's members. Every read goes through requireSetting,
 * which appends a missing element with its default and comment and raises settingsModified, so the
 * file is rewritten only when something was added or the version changed. Saving rebuilds the
 * default tree, overwrites its values from the members, adds GodMode and writes it through
 * safefile. Chaos graph values come from a five-row preset table, or from four hand-set entries
 * when the quality is -1.
 */
#include "services/ConfigLoader.h"

#include "services/SafeFileWriter.h"
#include "services/SafeParsing.h"
#include "services/platform/PlatformFolders.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>

namespace
{
const juce::Identifier valueAttribute { "value" };
const juce::Identifier commentAttribute { "comment" };

// One row of the chaos graph quality table: the four values a quality level sets together.
struct ChaosGraphPreset
{
    int arraySize;
    int refreshRate;
    float alpha;
    int pseudoOscilloscopePoints;
};

// Rows are indexed by quality 0 to 4; applyChaosGraphQualityPreset clamps its argument, so no int
// can index past these five rows.
constexpr ChaosGraphPreset chaosGraphPresets[] = {
    { 1000, 20, 0.3f, 1000 }, { 2000, 20, 0.2f, 1000 }, { 1000, 25, 0.3f, 1000 },
    { 2500, 25, 0.2f, 1000 }, { 5000, 30, 0.1f, 1000 },
};

// At this quality the four chaos graph entries are read from the file instead of the table.
constexpr int manualQuality = -1;
// Also the fallback quality when the quality entry has no value attribute.
constexpr int highestQuality = 4;

// The C library's atoi rule (leading blanks, optional sign, decimal digits, 0 when there are none),
// saturated to the int range instead of overflowing.
int parseLeadingInt (const juce::String& text)
{
    // "  42abc" gives 42, "abc" or "" gives 0, and "9999999999" is clamped to 2147483647 by the
    // jlimit below instead of wrapping.
    const auto value = std::strtoll (text.toRawUTF8(), nullptr, 10);
    return static_cast<int> (
        juce::jlimit<long long> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

// An entry whose tag was typed in another case still matches. Only the first match counts, so
// later duplicates are never read or updated. Null when no child matches.
juce::XmlElement* findChildIgnoringCase (juce::XmlElement& root, const juce::String& key)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (key))
            return child;

    return nullptr;
}

// nullopt only when the attribute is missing; text that is present but not a number still parses,
// as 0, so it does not take the caller's fallback.
std::optional<int> intValue (const juce::XmlElement& setting)
{
    if (!setting.hasAttribute (valueAttribute))
        return std::nullopt;

    return parseLeadingInt (setting.getStringAttribute (valueAttribute));
}

// Like intValue, a missing attribute is the only case that yields nullopt; any text that is
// present is converted as a double and then narrowed.
std::optional<float> floatValue (const juce::XmlElement& setting)
{
    if (!setting.hasAttribute (valueAttribute))
        return std::nullopt;

    return static_cast<float> (setting.getDoubleAttribute (valueAttribute));
}

// JUCE's boolean reading of the attribute text decides the result; only a missing attribute leaves
// the choice to the caller's fallback.
std::optional<bool> boolValue (const juce::XmlElement& setting)
{
    if (!setting.hasAttribute (valueAttribute))
        return std::nullopt;

    return setting.getBoolAttribute (valueAttribute);
}

// The fallback is clamped too. For example, "9" read with the range 0 to 4 gives 4, and "-1" gives
// 0.
int readInt (const juce::XmlElement& setting, int fallback, int lowest, int highest)
{
    return juce::jlimit (lowest, highest, intValue (setting).value_or (fallback));
}

// A value that is not a number at all (the text "nan") would pass any clamp, so it takes the fallback.
float readFloat (const juce::XmlElement& setting, float fallback, float lowest, float highest)
{
    auto value = floatValue (setting).value_or (fallback);

    if (std::isnan (value))
        value = fallback;

    // Infinity is clamped to the matching bound like any other out-of-range value.
    return juce::jlimit (lowest, highest, value);
}

bool readBool (const juce::XmlElement& setting, bool fallback) { return boolValue (setting).value_or (fallback); }

// Collapses the value to 0 or 1: "7" gives 1, while "0" and "-3" give 0. A missing attribute puts
// the fallback through the same rule.
int readSwitch (const juce::XmlElement& setting, int fallback)
{
    return intValue (setting).value_or (fallback) > 0 ? 1 : 0;
}

// Only int, double and String are allowed, so callers turn bools into 1 or 0 first. When the key
// is absent, nothing is written.
template <typename Value>
void setValue (juce::XmlElement& tree, const juce::String& key, const Value& value)
{
    static_assert (std::is_same_v<Value, int> || std::is_same_v<Value, double> || std::is_same_v<Value, juce::String>);

    if (auto* setting = findChildIgnoringCase (tree, key))
        setting->setAttribute (valueAttribute, value);
}

// Finds the setting, or appends it with its default and comment and notes that the file needs rewriting.
template <typename Value>
juce::XmlElement& requireSetting (juce::XmlElement& root,
                                  const juce::String& key,
                                  const juce::String& comment,
                                  const Value& fallback,
                                  bool& settingsModified)
{
    // The returned reference is always valid, because a missing key is appended before returning.
    if (auto* existing = findChildIgnoringCase (root, key))
        return *existing;

    settingsModified = true;
    return *ConfigLoader::AddNewSetting (root, key, comment, fallback);
}

// The comment goes first, then the value: the attribute order of the file.
template <typename Value>
juce::XmlElement*
appendSetting (juce::XmlElement& parent, const juce::String& key, const juce::String& comment, const Value& value)
{
    auto* child = parent.createNewChildElement (key);
    child->setAttribute (commentAttribute, comment);
    child->setAttribute (valueAttribute, value);
    return child;
}
} // namespace

// Uses the platform's shared folder as the config directory.
ConfigLoader::ConfigLoader()
    : ConfigLoader (platform::sharedVekFolder())
{
}

ConfigLoader::ConfigLoader (const juce::File& directory)
    : configDirectory (directory)
{
    // Loading happens in the constructor, so a built loader already holds the file's values or the
    // defaults.
    loadOrCreate();
}

juce::File ConfigLoader::getConfigFile() const
{
    return configDirectory.getChildFile (configFileName + "." + configFileExtension);
}

juce::XmlElement*
ConfigLoader::AddNewSetting (juce::XmlElement& parent, const juce::String& key, const juce::String& comment, bool value)
{
    // Bools are stored in the file as 1 or 0, the form that readBool and readSwitch read back.
    return appendSetting (parent, key, comment, value ? 1 : 0);
}

juce::XmlElement*
ConfigLoader::AddNewSetting (juce::XmlElement& parent, const juce::String& key, const juce::String& comment, int value)
{
    return appendSetting (parent, key, comment, value);
}

juce::XmlElement* ConfigLoader::AddNewSetting (juce::XmlElement& parent,
                                               const juce::String& key,
                                               const juce::String& comment,
                                               double value)
{
    return appendSetting (parent, key, comment, value);
}

juce::XmlElement* ConfigLoader::AddNewSetting (juce::XmlElement& parent,
                                               const juce::String& key,
                                               const juce::String& comment,
                                               const juce::String& value)
{
    return appendSetting (parent, key, comment, value);
}

juce::XmlElement* ConfigLoader::AddNewSetting (juce::XmlElement& parent,
                                               const juce::String& key,
                                               const juce::String& comment,
                                               const char* value)
{
    // Without this overload a string literal would pick the bool overload: the pointer-to-bool
    // conversion is a standard conversion and wins over the user-defined conversion to
    // juce::String.
    return AddNewSetting (parent, key, comment, juce::String (value));
}

// Builds every known setting in the order of a fresh file. The chaos graph quality takes the
// member's current value rather than a fixed number.
juce::XmlElement ConfigLoader::GetDefaultXmlElem() const
{
    juce::XmlElement tree ("Config");
    AddNewSetting (tree, versionKey, versionComment, juce::String (currentVersion));
    AddNewSetting (tree, chaosGraphPresetQualityKey, chaosGraphPresetQualityComment, chaosGraphPresetQuality.load());
    AddNewSetting (tree, chaosGraphArraySizeKey, chaosGraphArraySizeComment, 1000);
    AddNewSetting (tree, chaosGraphRefreshRateKey, chaosGraphArraySizeComment, 20);
    AddNewSetting (tree, chaosGraphAlphaKey, chaosGraphArraySizeComment, static_cast<double> (0.3f));
    AddNewSetting (tree, chaosGraphPseudoOscilloscopePointsKey, chaosGraphPseudoOscilloscopePointsComment, 1000);
    AddNewSetting (tree, aggressiveOscillatorsBypassKey, aggressiveOscillatorsBypassComment, false);
    AddNewSetting (tree, generalOversamplingFactorKey, generalOversamplingFactorComment, 2);
    AddNewSetting (
        tree, generalOversamplingFactorSampleRateLimitKey, generalOversamplingFactorSampleRateLimitComment, 200000);
    AddNewSetting (tree, modulationSampleRateKey, modulationSampleRateComment, 512);
    // Written with a value only, without a comment attribute.
    tree.createNewChildElement (sparksAndGlitterKey)->setAttribute (valueAttribute, 0);
    AddNewSetting (tree, pitchCompensationRoundsKey, pitchCompensationRoundsComment, 10);
    AddNewSetting (tree, pitchCompensationFilterModeKey, pitchCompensationFilterModeComment, 1);
    AddNewSetting (tree, lockIconStyleKey, lockIconStyleComment, 0);
    AddNewSetting (tree, usernameKey, usernameComment, juce::String());
    AddNewSetting (tree, themeNameKey, themeNameComment, juce::String ("Default"));
    AddNewSetting (tree, screenScaleKey, screenScaleComment, 1.0);
    AddNewSetting (tree, mpeModeKey, mpeModeComment, false);
    AddNewSetting (tree, openGLEnabledKey, openGLEnabledComment, true);
    AddNewSetting (tree, classicMidiPitchBendRangeKey, classicMidiPitchBendRangeComment, 2);
    AddNewSetting (tree, mpePitchBendRangeKey, mpePitchBendRangeComment, 48);
    AddNewSetting (tree, slideModeKey, slideModeComment, 0);
    AddNewSetting (tree, slideDynamicFullRangeKey, slideDynamicFullRangeComment, false);
    AddNewSetting (tree, showDemoBanksKey, showDemoBanksComment, false);
    AddNewSetting (tree, showDevBanksKey, showDevBanksComment, false);
    AddNewSetting (tree, showBetaBanksKey, showBetaBanksComment, false);
    AddNewSetting (tree, dontShowMpePopupKey, dontShowMpePopupComment, false);
    return tree;
}

bool ConfigLoader::SaveCurrentConfig()
{
    // Rebuilding from the defaults keeps each known key and its comment in a fixed order. Any
    // extra element added to the file by hand is not carried into the saved tree.
    auto tree = GetDefaultXmlElem();

    setValue (tree, versionKey, juce::String (currentVersion));
    setValue (tree, chaosGraphPresetQualityKey, chaosGraphPresetQuality.load());
    setValue (tree, chaosGraphArraySizeKey, chaosGraphArraySize.load());
    setValue (tree, chaosGraphRefreshRateKey, chaosGraphRefreshRate.load());
    setValue (tree, chaosGraphAlphaKey, static_cast<double> (chaosGraphAlpha.load()));
    setValue (tree, chaosGraphPseudoOscilloscopePointsKey, chaosGraphPseudoOscilloscopePoints.load());
    setValue (tree, aggressiveOscillatorsBypassKey, aggressiveOscillatorsBypass.load() ? 1 : 0);
    setValue (tree, generalOversamplingFactorKey, generalOversamplingFactor.load());
    setValue (tree, generalOversamplingFactorSampleRateLimitKey, generalOversamplingFactorSampleRateLimit.load());
    setValue (tree, modulationSampleRateKey, modulationSampleRate.load());
    // Always saved as 0, whatever the member holds.
    setValue (tree, sparksAndGlitterKey, 0);
    setValue (tree, pitchCompensationRoundsKey, pitchCompensationRounds.load());
    setValue (tree, pitchCompensationFilterModeKey, pitchCompensationFilterMode.load());
    setValue (tree, lockIconStyleKey, lockIconStyleSetting.load());
    setValue (tree, usernameKey, username);
    setValue (tree, themeNameKey, themeName);
    setValue (tree, screenScaleKey, static_cast<double> (screenScale.load()));
    setValue (tree, mpeModeKey, mpeMode.load() ? 1 : 0);
    setValue (tree, openGLEnabledKey, openGLEnabled.load() ? 1 : 0);
    setValue (tree, classicMidiPitchBendRangeKey, classicMidiPitchBendRange.load());
    setValue (tree, mpePitchBendRangeKey, mpePitchBendRange.load());
    setValue (tree, slideModeKey, slideMode.load());
    setValue (tree, slideDynamicFullRangeKey, slideDynamicFullRange.load() ? 1 : 0);
    setValue (tree, showDemoBanksKey, showDemoBanks.load() ? 1 : 0);
    setValue (tree, showDevBanksKey, showDevBanks.load() ? 1 : 0);
    setValue (tree, showBetaBanksKey, showBetaBanks.load() ? 1 : 0);
    setValue (tree, dontShowMpePopupKey, dontShowMpePopup.load() ? 1 : 0);

    // GodMode is not part of the default tree, so this always appends it after every other
    // setting.
    auto* godModeSetting = findChildIgnoringCase (tree, godModeKey);

    if (godModeSetting == nullptr)
        godModeSetting = tree.createNewChildElement (godModeKey);

    godModeSetting->setAttribute (valueAttribute, godMode.load() ? 1 : 0);

    // Returns whether the write succeeded; no load message is added on failure here, unlike
    // writeTree.
    return safefile::replaceWithXml (getConfigFile(), tree);
}

// The order is: create the folder, then write the defaults for a missing file, replace an
// unreadable file, or read the file and rewrite it only if entries were added.
void ConfigLoader::loadOrCreate()
{
    // A folder that cannot be created shows up as a failed write below.
    configDirectory.createDirectory();

    const auto file = getConfigFile();

    if (!file.existsAsFile())
    {
        // The members keep their initial values; a failed write only adds a load message.
        writeTree (GetDefaultXmlElem(), file);
        return;
    }

    // A hostile file nested too deep for the XML reader counts as unreadable.
    auto root = safeparse::readXmlFile (file);

    if (root == nullptr)
    {
        replaceUnreadableFile (file);
        return;
    }

    // Reset before reading, so only additions made during this read decide the rewrite.
    settingsModified = false;
    readSettings (*root);

    // Clamped values are not rewritten here; the file keeps its text until the next save.
    if (settingsModified)
        writeTree (*root, file);
}

// One typo must not silently erase every setting: the unreadable text is kept beside the new file.
// When even that copy fails the file is left alone and the defaults are used for this session only.
void ConfigLoader::replaceUnreadableFile (const juce::File& file)
{
    // The backup name is the full file name plus ".bak", next to the original; an earlier backup
    // of that name is overwritten by the copy.
    const auto backup = file.getSiblingFile (file.getFileName() + ".bak");

    if (!file.copyFileTo (backup))
    {
        loadMessages.add ("Settings file could not be read and could not be backed up, so it was left unchanged; "
                          "using default settings: "
                          + file.getFullPathName());
        return;
    }

    // readSettings never runs on this path, so the members keep their initial values. A failed
    // write still adds writeTree's message.
    if (writeTree (GetDefaultXmlElem(), file))
        loadMessages.add ("Settings file could not be read; kept it as " + backup.getFileName()
                          + " and wrote default settings: " + file.getFullPathName());
}

// Each failed write leaves a message in loadMessages naming the full path.
bool ConfigLoader::writeTree (const juce::XmlElement& tree, const juce::File& file)
{
    const auto written = safefile::replaceWithXml (file, tree);

    if (!written)
        loadMessages.add ("Failed to write settings file: " + file.getFullPathName());

    return written;
}

void ConfigLoader::readSettings (juce::XmlElement& root)
{
    // Missing keys are appended in the order they are read here, not in the order of a fresh file.
    auto require =
        [this, &root] (const juce::String& key, const juce::String& comment, const auto& fallback) -> juce::XmlElement&
    { return requireSetting (root, key, comment, fallback, settingsModified); };

    // The stored version is always replaced by the running one; a missing or different value
    // counts as a change, so the file is rewritten.
    auto& version = require (versionKey, versionComment, juce::String (currentVersion));

    if (!version.hasAttribute (valueAttribute) || version.getStringAttribute (valueAttribute) != currentVersion)
    {
        version.setAttribute (valueAttribute, juce::String (currentVersion));
        settingsModified = true;
    }

    // Chaos graph entries are handled first, so when several entries are missing they are appended
    // in this order.
    readChaosGraphSettings (root);

    // "8" becomes 4, and a missing value attribute gives 2.
    generalOversamplingFactor =
        readInt (require (generalOversamplingFactorKey, generalOversamplingFactorComment, 2), 2, 0, 4);
    generalOversamplingFactorSampleRateLimit = readInt (
        require (generalOversamplingFactorSampleRateLimitKey, generalOversamplingFactorSampleRateLimitComment, 200000),
        200000,
        0,
        8000000);
    modulationSampleRate =
        readInt (require (modulationSampleRateKey, modulationSampleRateComment, 512), 512, 256, 2048);

    // The entry is only kept present in the file; whatever value it holds, the member is always
    // set to false.
    if (findChildIgnoringCase (root, sparksAndGlitterKey) == nullptr)
    {
        root.createNewChildElement (sparksAndGlitterKey)->setAttribute (valueAttribute, 0);
        settingsModified = true;
    }
    sparksAndGlitter = false;

    pitchCompensationRounds =
        readInt (require (pitchCompensationRoundsKey, pitchCompensationRoundsComment, 10), 10, 1, 100);
    pitchCompensationFilterMode =
        readSwitch (require (pitchCompensationFilterModeKey, pitchCompensationFilterModeComment, 1), 1);
    aggressiveOscillatorsBypass =
        readBool (require (aggressiveOscillatorsBypassKey, aggressiveOscillatorsBypassComment, false), false);
    lockIconStyleSetting = readSwitch (require (lockIconStyleKey, lockIconStyleComment, 0), 0);
    // Taken as raw text with no clamping; a missing attribute gives an empty name.
    username = require (usernameKey, usernameComment, juce::String()).getStringAttribute (valueAttribute);

    // GodMode is never added on load; it appears with the first save.
    if (const auto* godModeSetting = findChildIgnoringCase (root, godModeKey))
        godMode = readBool (*godModeSetting, false);

    // A missing value attribute falls back to "Default"; an empty one stays empty.
    themeName = require (themeNameKey, themeNameComment, juce::String ("Default"))
                    .getStringAttribute (valueAttribute, "Default");
    // "2.0" becomes 1.5, and text that is not a number reads as 0 and becomes 0.5.
    screenScale = readFloat (require (screenScaleKey, screenScaleComment, 1.0), 1.0f, 0.5f, 1.5f);
    mpeMode = readBool (require (mpeModeKey, mpeModeComment, false), false);
    openGLEnabled = readBool (require (openGLEnabledKey, openGLEnabledComment, true), true);
    classicMidiPitchBendRange =
        readInt (require (classicMidiPitchBendRangeKey, classicMidiPitchBendRangeComment, 2), 2, 1, 24);
    mpePitchBendRange = readInt (require (mpePitchBendRangeKey, mpePitchBendRangeComment, 48), 48, 12, 48);
    // Limited to the three modes 0, 1 and 2.
    slideMode = readInt (require (slideModeKey, slideModeComment, 0), 0, 0, 2);
    slideDynamicFullRange = readBool (require (slideDynamicFullRangeKey, slideDynamicFullRangeComment, false), false);
    // A Show_Demo_Banks entry without a value shows the demo banks.
    showDemoBanks = readBool (require (showDemoBanksKey, showDemoBanksComment, false), true);
    showDevBanks = readBool (require (showDevBanksKey, showDevBanksComment, false), false);
    showBetaBanks = readBool (require (showBetaBanksKey, showBetaBanksComment, false), false);
    dontShowMpePopup = readBool (require (dontShowMpePopupKey, dontShowMpePopupComment, false), false);
}

void ConfigLoader::readChaosGraphSettings (juce::XmlElement& root)
{
    auto require =
        [this, &root] (const juce::String& key, const juce::String& comment, const auto& fallback) -> juce::XmlElement&
    { return requireSetting (root, key, comment, fallback, settingsModified); };

    const auto& quality =
        require (chaosGraphPresetQualityKey, chaosGraphPresetQualityComment, chaosGraphPresetQuality.load());
    // A missing attribute gives the highest quality. "7" becomes 4, and any negative value becomes
    // -1, the manual setting. A missing element is appended with the member's current quality.
    chaosGraphPresetQuality = readInt (quality, highestQuality, manualQuality, highestQuality);

    // All four entries are required before the branch, so they exist in the file even when a
    // preset overrides them.
    auto& arraySize = require (chaosGraphArraySizeKey, chaosGraphArraySizeComment, 1000);
    auto& refreshRate = require (chaosGraphRefreshRateKey, chaosGraphArraySizeComment, 20);
    auto& alpha = require (chaosGraphAlphaKey, chaosGraphArraySizeComment, static_cast<double> (0.3f));
    auto& points = require (chaosGraphPseudoOscilloscopePointsKey, chaosGraphPseudoOscilloscopePointsComment, 1000);

    // With a preset, the four stored values are ignored but left unchanged in the file.
    if (chaosGraphPresetQuality != manualQuality)
    {
        applyChaosGraphQualityPreset (chaosGraphPresetQuality);
        return;
    }

    // In manual mode each value is clamped on its own; for example, an array size of 20000 becomes
    // 15000.
    chaosGraphArraySize = readInt (arraySize, 1000, 250, 15000);
    chaosGraphRefreshRate = readInt (refreshRate, 20, 5, 240);
    chaosGraphAlpha = readFloat (alpha, 0.3f, 0.01f, 1.0f);
    // Points beyond the array size would be drawn from samples that do not exist.
    chaosGraphPseudoOscilloscopePoints = readInt (points, 1000, 100, std::max (100, chaosGraphArraySize.load()));
}

void ConfigLoader::applyChaosGraphQualityPreset (int quality)
{
    // Clamping the index keeps any int within the table, but readChaosGraphSettings calls this
    // only for qualities 0 to 4.
    const auto& preset = chaosGraphPresets[juce::jlimit (0, highestQuality, quality)];
    chaosGraphArraySize = preset.arraySize;
    chaosGraphRefreshRate = preset.refreshRate;
    chaosGraphAlpha = preset.alpha;
    chaosGraphPseudoOscilloscopePoints = preset.pseudoOscilloscopePoints;
}

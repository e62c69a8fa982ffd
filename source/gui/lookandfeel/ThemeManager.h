#pragma once

#include "gui/lookandfeel/ThemeData.h"
#include "services/platform/FolderWatcher.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The process-wide theme service: loads every theme file of the themes folder with its inheritance,
// adds the built-in theme, holds the current theme and announces changes of it asynchronously on
// the message thread. Everything runs on the message thread.
class ThemeManager : public juce::ChangeBroadcaster
{
public:
    struct FailedThemeInfo
    {
        juce::String themeName;
        juce::String reason;
    };

    // Answers the theme name saved in the settings.
    using ThemeNameSetting = std::function<juce::String()>;

    // The one manager of the program: the Themes folder under VEK's shared folder and the saved
    // Theme_Name setting. Created on first use, lives until the module is unloaded.
    static ThemeManager& getInstance();

    // A manager of its own over another folder and another source of the saved name; the program
    // uses getInstance(), tests and tools build separate managers with this.
    ThemeManager (const juce::File& themesFolder, ThemeNameSetting themeNameSetting);
    ~ThemeManager() override;

    // Reloads every theme and chooses the current one.
    void loadThemes();

    // Makes a loaded, non-hidden theme current and sends a change message; any other name is ignored.
    void setCurrentTheme (const juce::String& name);

    const ThemeData& getCurrentTheme() const { return currentTheme; }

    // Counts the changes of the current theme; listeners that must act once per change compare it.
    juce::uint64 getChangeCount() const noexcept { return changeCount; }

    // The names of the loaded themes that are not hidden, in name order.
    juce::StringArray getThemeNames() const;

    juce::File getUserThemesDirectory() const { return themesFolder; }

    // Turns a font entry into a font: the first candidate family that is installed, else the
    // default sans-serif font.
    static juce::Font resolveFont (const ThemeData::FontData& fontData);

    // The watcher's callback: a modified ".xml" file reloads every theme through the message queue.
    void fileChanged (const juce::File& file, platform::FolderWatcher::FileEvent event);

protected:
    // The first pass: finds the theme files, sets aside those with missing parents or inheritance
    // cycles, and answers the accepted names parents first, with the parsed root of each file.
    std::vector<juce::String>
    validationAndSortPass (std::map<juce::String, std::unique_ptr<juce::XmlElement>>& xmlRoots);

    ThemeData parseThemeFromXML (const juce::XmlElement& root);
    juce::Colour resolveColorValue (const juce::String& colorText) const;
    int colorNameToId (const juce::String& key) const;
    int floatNameToId (const juce::String& key) const;
    static ThemeData createDraculaTheme();

    // Adds the values the theme lacks from its stored parents, the last parent listed first.
    void mergeInheritedValues (ThemeData& theme) const;

    std::map<juce::String, ThemeData> themes;
    std::map<juce::String, FailedThemeInfo> failedThemes;

private:
    void readColorDefinitions (const juce::XmlElement& root);
    void readFonts (const juce::XmlElement& root, ThemeData& theme) const;
    void readDefaultModule (const juce::XmlElement& root, ThemeData& theme) const;
    void readModuleElements (const juce::XmlElement& root, ThemeData& theme) const;
    void readModuleSection (const juce::XmlElement& element, ModuleThemeData& entry) const;
    void readColors (const juce::XmlElement& section, std::map<int, juce::Colour>& colors) const;
    void readFloatValues (const juce::XmlElement& section, std::map<int, float>& floatValues) const;
    ModuleThemeData::GradientData readGradient (const juce::XmlElement& element) const;
    void readVariousColors (const juce::XmlElement& root, ThemeData& theme) const;
    void chooseCurrentTheme();
    void reloadKeepingCurrentTheme();

    juce::File themesFolder;
    ThemeNameSetting themeNameSetting;
    ThemeData currentTheme;
    juce::uint64 changeCount = 0;
    std::unique_ptr<platform::FolderWatcher> watcher;
    std::map<juce::String, juce::File> themeFiles;
    std::map<juce::String, juce::Colour> colorDefinitions;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ThemeManager)
    JUCE_DECLARE_NON_COPYABLE (ThemeManager)
};

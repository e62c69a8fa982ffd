#pragma once

// The player's settings file, as the plug-in and the Standalone program read it from the test's home folder.
#include <juce_core/juce_core.h>

namespace usersettings
{
inline juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("dorvane/VEK/conf.etti");
}

// Settings that start the editor at a screen scale, for as long as the object lives; the program adds every
// other setting when it reads them.
class ScreenScaleSetting
{
public:
    explicit ScreenScaleSetting (float scale)
    {
        juce::XmlElement settings ("Config");
        settings.createNewChildElement ("Screen_Scale")->setAttribute ("value", scale);
        settingsFile().getParentDirectory().createDirectory();
        written = settings.writeTo (settingsFile());
    }
    ~ScreenScaleSetting() { settingsFile().deleteFile(); }

    ScreenScaleSetting (const ScreenScaleSetting&) = delete;
    ScreenScaleSetting& operator= (const ScreenScaleSetting&) = delete;

    bool isWritten() const { return written; }

private:
    bool written = false;
};
} // namespace usersettings

#pragma once

#include "gui/lookandfeel/ThemeManager.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <fstream>

namespace juce
{
// Readable failure messages for name lists.
inline void PrintTo (const StringArray& names, std::ostream* stream)
{
    *stream << "[" << names.joinIntoString ("|") << "]";
}
} // namespace juce

namespace themetest
{
// A fresh folder under the system's temporary folder, deleted with everything in it at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vek-themes-test-" + juce::Uuid().toString(), "", false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

// Writes in place (open, truncate, write, close), the way an editor saving over the file does,
// so that a folder watcher sees a modification rather than a move.
inline void writeInPlace (const juce::File& file, const juce::String& text)
{
    std::ofstream stream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    stream << text.toStdString();
}

inline juce::File writeTheme (const juce::File& folder, const juce::String& fileName, const juce::String& xml)
{
    const auto file = folder.getChildFile (fileName);
    writeInPlace (file, xml);
    return file;
}

// Runs the message loop until done() holds or the time is up; answers done().
template <typename Condition>
bool pumpMessagesUntil (Condition done, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

inline void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

struct ChangeCounter final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A manager of its own over a test folder, with the saved theme name held by the test, and its
// inner tables open to the tests.
class TestThemeManager final : public ThemeManager
{
public:
    explicit TestThemeManager (const juce::File& folder, juce::String savedName = "Default")
        : ThemeManager (folder, [this] { return savedThemeName; })
        , savedThemeName (std::move (savedName))
    {
    }

    using ThemeManager::colorNameToId;
    using ThemeManager::createDraculaTheme;
    using ThemeManager::failedThemes;
    using ThemeManager::floatNameToId;
    using ThemeManager::parseThemeFromXML;
    using ThemeManager::resolveColorValue;
    using ThemeManager::themes;

    ThemeData parseText (const juce::String& xml)
    {
        const auto root = juce::XmlDocument::parse (xml);
        if (root == nullptr)
        {
            ADD_FAILURE() << "test XML does not parse: " << xml;
            return {};
        }
        return parseThemeFromXML (*root);
    }

    const ThemeData& theme (const juce::String& name) const
    {
        static const ThemeData none;
        const auto found = themes.find (name);
        return found != themes.end() ? found->second : none;
    }

    juce::String savedThemeName;
};

inline juce::uint32 argb (const juce::Colour& colour) { return colour.getARGB(); }

// Colour ids the tests read often.
constexpr int sliderTrack = juce::Slider::trackColourId;
constexpr int labelText = juce::Label::textColourId;
} // namespace themetest

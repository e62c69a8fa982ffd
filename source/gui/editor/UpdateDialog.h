#pragma once

#include "services/version/VersionInfo.h"

#include <JuceHeader.h>

#include <functional>

// The dialog that tells the user a newer release exists and offers to open its download address
// in the web browser. The menu bar opens it when the version text is clicked while an update is
// available.
class UpdateDialog
{
public:
    // Opens an address in the browser; the result (whether it could be started) is not used.
    using BrowserOpener = std::function<bool (const juce::String& address)>;

    class UpdateComponent : public juce::Component
    {
    public:
        explicit UpdateComponent (const version::VersionInfo& info, BrowserOpener opener = {});
        ~UpdateComponent() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void download();
        void close();
        void endDialog (int result);

        version::VersionInfo info;
        juce::Label currentVersionLabel;
        juce::Label newVersionLabel;
        juce::Label releaseDateLabel;
        juce::TextEditor releaseNotesEditor;
        juce::TextButton downloadButton;
        juce::TextButton closeButton;
        BrowserOpener openInBrowser;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateComponent)
    };

    static constexpr const char* title = "Software Update Available";
    static constexpr int width = 460;
    static constexpr int height = 305;

    // Opens the dialog, modal and asynchronous, for the release in the update cache. Does nothing
    // (and returns false) when the cache holds no version or no safe download address.
    static bool showForCachedRelease();

    // Opens the dialog, modal and asynchronous, centred on the screen; the window owns the
    // component and both are deleted when the dialog ends.
    static void show (const version::VersionInfo& info);
};

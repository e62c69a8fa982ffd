/*
 * Builds and runs the modal update dialog. show wraps a new UpdateComponent in a DialogWindow that
 * owns it. The component lays out its version, release-date and release-note rows from the
 * VersionInfo it copies at construction, and paints its own header band. Its two buttons end the
 * dialog through the enclosing DialogWindow: Download hands the release's download address to the
 * browser opener only when platform::isSafeWebAddress accepts it and exits with 1, and Cancel
 * exits with 0. showForCachedRelease reads the stored version data and opens the dialog only for a
 * release that has a version and an accepted address.
 */
#include "gui/editor/UpdateDialog.h"

#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "services/VEKSingleton.h"
#include "services/platform/WebBrowser.h"
#include "services/version/VersionChecker.h"
#include "services/version/VersionStorage.h"

namespace
{
// Same value as CustomLookAndFeel::headerBackground, so the header band takes that theme colour
// whenever the look-and-feel defines it.
constexpr int headerBackgroundColourId = 5485;
constexpr int headerHeight = 45;
constexpr int margin = 20;

// Reads the std::string's bytes as UTF-8, exactly as many as its size, so non-ASCII text in the
// release data survives the conversion.
juce::String fromStd (const std::string& text) { return juce::String::fromUTF8 (text.c_str(), (int) text.size()); }

// Colours a look-and-feel does not define read as opaque black.
juce::Colour colourOrBlack (juce::LookAndFeel& lookAndFeel, int colourId)
{
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : juce::Colours::black;
}

// Returns the settings look-and-feel of the shared services, or null when those services do not
// exist yet; it never creates them.
juce::LookAndFeel* sharedSettingsLookAndFeel()
{
    const auto* services = VEKSingleton::getInstanceWithoutCreating();
    return services != nullptr ? services->settingsLookAndFeel.getLookAndFeel() : nullptr;
}
} // namespace

// A missing opener falls back to platform::openInWebBrowser, so only a caller that passes its own
// opener can replace the browser launch.
UpdateDialog::UpdateComponent::UpdateComponent (const version::VersionInfo& releaseInfo, BrowserOpener opener)
    : info (releaseInfo)
    , downloadButton ("Download Update")
    , closeButton ("Cancel")
    , openInBrowser (opener ? std::move (opener) : BrowserOpener (platform::openInWebBrowser))
{
    // Without shared services the component keeps whatever look-and-feel it inherits.
    if (auto* settingsLook = sharedSettingsLookAndFeel())
        setLookAndFeel (settingsLook);

    currentVersionLabel.setFont (juce::Font (16.0f));
    currentVersionLabel.setText (juce::String ("Current Version: ") + version::runningVersion,
                                 juce::dontSendNotification);

    newVersionLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    newVersionLabel.setText ("New Version: " + fromStd (info.latest_version), juce::dontSendNotification);

    releaseDateLabel.setFont (juce::Font (14.0f));
    // An empty release date or empty notes leave the control's text empty; resized then gives that
    // control no area at all.
    releaseDateLabel.setText (info.release_date.empty() ? juce::String()
                                                        : "Release Date: " + fromStd (info.release_date),
                              juce::dontSendNotification);

    releaseNotesEditor.setMultiLine (true, true);
    releaseNotesEditor.setReadOnly (true);
    releaseNotesEditor.setScrollbarsShown (true);
    releaseNotesEditor.setCaretVisible (false);
    releaseNotesEditor.setPopupMenuEnabled (false);
    releaseNotesEditor.setFont (juce::Font (14.0f));
    releaseNotesEditor.setText (
        info.release_notes.empty() ? juce::String() : "Release Notes:\n" + fromStd (info.release_notes), false);

    downloadButton.onClick = [this] { download(); };
    closeButton.onClick = [this] { close(); };

    addAndMakeVisible (currentVersionLabel);
    addAndMakeVisible (newVersionLabel);
    addAndMakeVisible (releaseDateLabel);
    addAndMakeVisible (releaseNotesEditor);
    addAndMakeVisible (downloadButton);
    addAndMakeVisible (closeButton);

    setSize (width, height);
}

// Drops the look-and-feel set in the constructor, so the shared look-and-feel is no longer in use
// by a component that is being destroyed.
UpdateDialog::UpdateComponent::~UpdateComponent() { setLookAndFeel (nullptr); }

void UpdateDialog::UpdateComponent::paint (juce::Graphics& g)
{
    BackgroundPaint (g, *this);

    auto& look = getLookAndFeel();
    // The band is capped at the component height, so a component shorter than 45 px is all header.
    const auto header = std::min (getHeight(), headerHeight);

    g.setColour (colourOrBlack (look, headerBackgroundColourId));
    g.fillRect (0, 0, getWidth(), header);

    g.setColour (colourOrBlack (look, juce::Label::textColourId));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (
        title, margin, 0, std::max (0, getWidth() - 2 * margin), header, juce::Justification::centredLeft, true);
}

// Rows are stacked downward out of a budget, left, which is the free height minus 45 px kept for
// the button row and its gap. Each row and gap takes what it asks for or whatever remains, so rows
// shrink to zero instead of overlapping the buttons. At 460 x 305: header 45, space 220, left 175;
// the rows end at y 155 with 85 px left, so the notes fill 155 to 240 and the buttons sit at 250
// to 280.
void UpdateDialog::UpdateComponent::resized()
{
    const auto header = std::min (getHeight(), headerHeight);
    const auto innerWidth = std::max (0, getWidth() - 2 * margin);
    const auto space = std::max (0, getHeight() - header - 2 * margin);
    auto left = space >= 45 ? space - 45 : 0;
    auto y = header + margin;

    const auto take = [&left] (int wanted)
    {
        const auto taken = std::min (wanted, left);
        left -= taken;
        return taken;
    };

    const auto placeRow = [&] (juce::Component& row, int wanted, int gap)
    {
        const auto taken = take (wanted);
        row.setBounds (margin, y, innerWidth, taken);
        y += taken + take (gap);
    };

    placeRow (currentVersionLabel, 25, 5);
    placeRow (newVersionLabel, 25, 10);

    if (!info.release_date.empty())
        placeRow (releaseDateLabel, 20, 5);
    else
        releaseDateLabel.setBounds ({});

    // The notes are shown only when there is text and at least 31 px remain; otherwise they get an
    // empty area.
    if (!info.release_notes.empty() && left >= 31)
        releaseNotesEditor.setBounds (margin, y, innerWidth, left);
    else
        releaseNotesEditor.setBounds ({});

    const auto buttonRowTop = header + margin + (space >= 35 ? space - 35 : 0);
    closeButton.setBounds (margin, buttonRowTop, 120, 30);
    // innerWidth - 100 equals margin + innerWidth - 120, so the 120 px download button ends at the
    // right margin (x 440 in a 460 px dialog).
    downloadButton.setBounds (innerWidth - 100, buttonRowTop, 120, 30);
}

void UpdateDialog::UpdateComponent::download()
{
    const auto address = fromStd (info.download_url);

    // The address came from the network: anything but a plain https address is never handed on.
    if (!platform::isSafeWebAddress (address))
        return;

    // Reached only for an accepted address. The opener's result is ignored, and the dialog closes
    // with 1 either way.
    openInBrowser (address);
    endDialog (1);
}

void UpdateDialog::UpdateComponent::close() { endDialog (0); }

// Does nothing when the component is not inside a DialogWindow, so a component built on its own
// stays open.
void UpdateDialog::UpdateComponent::endDialog (int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

bool UpdateDialog::showForCachedRelease()
{
    // Empty stored text skips parsing and yields a default VersionInfo, whose empty latest_version
    // makes the call return false.
    const auto text = version::VersionStorage::loadVersionData();
    const auto info = text.empty() ? version::VersionInfo {} : version::VersionChecker::parseCacheJson (text);

    if (info.latest_version.empty() || !platform::isSafeWebAddress (fromStd (info.download_url)))
        return false;

    show (info);
    return true;
}

void UpdateDialog::show (const version::VersionInfo& info)
{
    auto component = std::make_unique<UpdateComponent> (info);
    component->setSize (width, height);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colours::lightgrey;
    options.content.setOwned (component.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // JUCE sizes the window for its own title bar and only then switches to the native one, which
    // would leave the content a few pixels larger than the layout was made for; size it again.
    auto* window = options.create();
    window->setContentComponentSize (width, height);
    window->centreWithSize (window->getWidth(), window->getHeight());
    // The window is centred on the screen because componentToCentreAround is null. The last
    // argument makes the window delete itself, together with the component it owns, when the modal
    // state ends, so nothing here keeps the pointer.
    window->enterModalState (true, nullptr, true);
}

/*
 * Exercises UpdateDialog::UpdateComponent, the panel that presents a newer release, through its
 * child components, rendered snapshots and button handlers. Children are found by index (0 current
 * version, 1 new version, 2 date, 3 notes) or by their text through childWithText. OpenDialog puts
 * a component in a modal DialogWindow, as the menu bar does, so button clicks produce a modal
 * result. Other tests check that showForCachedRelease opens a window only for an actionable cached
 * release, and that a component adopts VEKSingleton's settings look-and-feel when one exists at
 * construction.
 */
#include "VersionTestSupport.h"

#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/UpdateDialog.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

namespace
{
constexpr int headerColourId = 5485;
const auto headerColour = juce::Colour (0xff263238);
const auto backgroundColour = juce::Colour (0xff405060);
const auto textColour = juce::Colour (0xfff0e040);

// Searches direct children only, in child order, and returns the first button, label or text
// editor whose text matches exactly. It returns nullptr if none matches, so callers assert before
// use.
juce::Component* childWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return child;
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return child;
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && editor->getText() == text)
            return child;
    }
    return nullptr;
}

// Distinct colours let the snapshot test find the header, background and label-text pixels by
// exact colour match.
struct ThemedLookAndFeel : juce::LookAndFeel_V4
{
    ThemedLookAndFeel()
    {
        setColour (headerColourId, headerColour);
        setColour (juce::ResizableWindow::backgroundColourId, backgroundColour);
        setColour (juce::Label::textColourId, textColour);
    }
};

// Holds the component in a dialog window, as the menu bar opens it, and records the modal result.
struct OpenDialog
{
    // Keeps a raw pointer before ownership passes to the launch options, which hand the component
    // to the window as its content.
    explicit OpenDialog (std::unique_ptr<UpdateDialog::UpdateComponent> content)
    {
        component = content.get();
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = UpdateDialog::title;
        options.content.setOwned (content.release());
        options.useNativeTitleBar = true;
        options.resizable = false;
        window.reset (options.create());
        // The final false keeps the window after the modal state ends, since the unique_ptr owns
        // it. The callback writes into this object, so the OpenDialog must outlive the modal
        // state.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([this] (int r) { result = r; }), false);
    }

    void click (const juce::String& buttonText)
    {
        auto* button = dynamic_cast<juce::Button*> (childWithText (*component, buttonText));
        ASSERT_NE (button, nullptr);
        // Calls the handler directly, so the click takes effect synchronously.
        button->onClick();
        guitest::handlePostedMessages(); // the modal state ends and calls back asynchronously
    }

    std::unique_ptr<juce::DialogWindow> window;
    UpdateDialog::UpdateComponent* component = nullptr;
    // Stays -1 until the modal callback runs; the tests expect 1 after a download, 0 after Cancel,
    // and -1 while the dialog is still open.
    int result = -1;
};
} // namespace

// In every case the buttons sit 55 px above the bottom (305 gives 250). The notes end 10 px above
// the buttons and start at 130, or at 155 below a 20 px date line. With fewer than 31 px left, the
// notes are hidden with empty bounds: at height 226 without a date they span 130 to 161, while at
// 225 only 30 px remain. A date moves both limits by 25 px, to 251 and 250.
TEST (UpdateDialog, LayoutFollowsTheReleaseInformation)
{
    struct Case
    {
        const char* name;
        std::string date;
        std::string notes;
        int height;
        juce::Rectangle<int> dateBounds;
        juce::Rectangle<int> notesBounds;
        juce::Rectangle<int> buttonsTop; // close button
    };

    const Case cases[] = {
        { "full", "2024-06-01", "Notes", 305, { 20, 130, 420, 20 }, { 20, 155, 420, 85 }, { 20, 250, 120, 30 } },
        { "no date", "", "Notes", 305, {}, { 20, 130, 420, 110 }, { 20, 250, 120, 30 } },
        { "no notes", "2024-06-01", "", 305, { 20, 130, 420, 20 }, {}, { 20, 250, 120, 30 } },
        { "just room without a date", "", "Notes", 226, {}, { 20, 130, 420, 31 }, { 20, 171, 120, 30 } },
        { "too low without a date", "", "Notes", 225, {}, {}, { 20, 170, 120, 30 } },
        { "just room with a date",
          "d",
          "Notes",
          251,
          { 20, 130, 420, 20 },
          { 20, 155, 420, 31 },
          { 20, 196, 120, 30 } },
        { "too low with a date", "d", "Notes", 250, { 20, 130, 420, 20 }, {}, { 20, 195, 120, 30 } },
    };

    for (const auto& c : cases)
    {
        auto info = vektest::releaseInfo ("1.3");
        info.release_date = c.date;
        info.release_notes = c.notes;

        UpdateDialog::UpdateComponent component (info);
        // A new component is 460 by 305 before the test resizes it.
        EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (0, 0, 460, 305)) << c.name;
        component.setSize (460, c.height);

        const auto current = childWithText (component, "Current Version: 1.2.6.4");
        const auto latest = childWithText (component, "New Version: 1.3");
        // The notes and date are fetched by index because their text varies per case and may be
        // empty.
        const auto notes = dynamic_cast<juce::TextEditor*> (component.getChildComponent (3));
        const auto date = dynamic_cast<juce::Label*> (component.getChildComponent (2));
        ASSERT_NE (current, nullptr);
        ASSERT_NE (latest, nullptr);
        ASSERT_NE (notes, nullptr);
        ASSERT_NE (date, nullptr);

        EXPECT_EQ (current->getBounds(), juce::Rectangle<int> (20, 65, 420, 25)) << c.name;
        EXPECT_EQ (latest->getBounds(), juce::Rectangle<int> (20, 95, 420, 25)) << c.name;
        EXPECT_EQ (date->getBounds(), c.dateBounds) << c.name;
        EXPECT_EQ (date->getText(), c.date.empty() ? juce::String() : "Release Date: " + juce::String (c.date));
        EXPECT_EQ (notes->getBounds(), c.notesBounds) << c.name;
        EXPECT_EQ (notes->getText(), c.notes.empty() ? juce::String() : "Release Notes:\n" + juce::String (c.notes));
        EXPECT_EQ (childWithText (component, "Cancel")->getBounds(), c.buttonsTop) << c.name;
        // Download Update mirrors Cancel at the right edge: 460 - 20 - 120 = 320.
        EXPECT_EQ (childWithText (component, "Download Update")->getBounds(), c.buttonsTop.withX (320)) << c.name;
    }
}

// The version labels use 16 px fonts, with the new version in bold, and the date and notes use 14
// px. The notes editor is multi-line and read-only, with no caret and no popup menu.
TEST (UpdateDialog, ChildrenCarryTheirFontsAndTheNotesAreReadOnly)
{
    UpdateDialog::UpdateComponent component (vektest::releaseInfo ("1.3"));

    const auto* current = dynamic_cast<juce::Label*> (component.getChildComponent (0));
    const auto* latest = dynamic_cast<juce::Label*> (component.getChildComponent (1));
    const auto* date = dynamic_cast<juce::Label*> (component.getChildComponent (2));
    auto* notes = dynamic_cast<juce::TextEditor*> (component.getChildComponent (3));
    ASSERT_TRUE (current && latest && date && notes);

    EXPECT_FLOAT_EQ (current->getFont().getHeight(), 16.0f);
    EXPECT_FALSE (current->getFont().isBold());
    EXPECT_FLOAT_EQ (latest->getFont().getHeight(), 16.0f);
    EXPECT_TRUE (latest->getFont().isBold());
    EXPECT_FLOAT_EQ (date->getFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (notes->getFont().getHeight(), 14.0f);

    EXPECT_TRUE (notes->isMultiLine());
    EXPECT_TRUE (notes->isReadOnly());
    EXPECT_FALSE (notes->isCaretVisible());
    EXPECT_FALSE (notes->isPopupMenuEnabled());

    for (auto* child : component.getChildren())
        EXPECT_TRUE (child->isVisible());
}

// Renders under ThemedLookAndFeel and counts exact-colour pixels. The header band is 45 px high
// (rows 0 to 44), the rest is background, and the title and version labels are in the label text
// colour.
TEST (UpdateDialog, RendersTheHeaderBandTitleAndBackground)
{
    ThemedLookAndFeel lookAndFeel;
    UpdateDialog::UpdateComponent component (vektest::releaseInfo ("1.3"));
    component.setLookAndFeel (&lookAndFeel);

    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 460);
    ASSERT_EQ (image.getHeight(), 305);

    const auto countPixels = [&image] (juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y) == colour ? 1 : 0;
        return count;
    };

    // Header band: 45 pixels of the header colour across the width, then the background.
    EXPECT_EQ (image.getPixelAt (5, 2), headerColour);
    EXPECT_EQ (image.getPixelAt (450, 44), headerColour);
    EXPECT_EQ (image.getPixelAt (450, 45), backgroundColour);
    EXPECT_EQ (image.getPixelAt (230, 300), backgroundColour);

    // Black border lines centred on the left and right edges darken the outermost columns.
    const auto edge = backgroundColour.interpolatedWith (juce::Colours::black, 0.5f);
    // A black line centred on each edge covers half of columns 0 and 459, so their red and blue
    // land near the 50% blend with black. Column 1 keeps the plain background.
    for (const auto x : { 0, 459 })
    {
        const auto pixel = image.getPixelAt (x, 200);
        EXPECT_NEAR (pixel.getRed(), edge.getRed(), 2) << x;
        EXPECT_NEAR (pixel.getBlue(), edge.getBlue(), 2) << x;
    }
    EXPECT_EQ (image.getPixelAt (1, 200), backgroundColour);

    // The bold title sits left-aligned in the band, in the label text colour.
    const auto titleWidth = juce::Font (18.0f, juce::Font::bold).getStringWidth (UpdateDialog::title);
    // The title starts at x = 20 and is as wide as the bold 18 px text. No title-colour pixel may
    // lie left of 20, or in the strip that starts 2 px past the title and ends at x = 440, since
    // 20 + titleWidth + 2 + (440 - titleWidth - 22) = 440.
    EXPECT_GT (countPixels ({ 20, 0, titleWidth, 45 }, textColour), 100);
    EXPECT_EQ (countPixels ({ 0, 0, 20, 45 }, textColour), 0);
    EXPECT_EQ (countPixels ({ 20 + titleWidth + 2, 0, 440 - titleWidth - 22, 45 }, textColour), 0);

    // Labels draw their texts in the same colour inside their bounds.
    EXPECT_GT (countPixels ({ 20, 65, 420, 25 }, textColour), 50);
    EXPECT_GT (countPixels ({ 20, 95, 420, 25 }, textColour), 50);

    component.setLookAndFeel (nullptr);
}

// Under a themed look-and-feel the dialog wears the theme's module gradient and border like every
// module panel.
TEST (UpdateDialog, PaintsTheThemesModuleGradientAndBorder)
{
    SettingsLookAndFeel lookAndFeel;
    ModuleThemeData::GradientData gradient;
    gradient.gradientEnable = true;
    gradient.color1 = juce::Colour (0xff103060);
    gradient.color2 = juce::Colour (0xff60a020);
    // With gradientEnable set, the test expects a vertical blend from color1 at the top to color2
    // at the bottom of the 305 px height, below the header band.
    lookAndFeel.applyGradient (gradient);
    const auto border = juce::Colour (0xffff00ff);
    lookAndFeel.setColour (CustomLookAndFeel::moduleBorderColor, border);

    UpdateDialog::UpdateComponent component (vektest::releaseInfo ("1.3"));
    component.setLookAndFeel (&lookAndFeel);
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    component.setLookAndFeel (nullptr);

    // Top to bottom: from the first colour towards the second, below the header band.
    const auto at = [&image] (int y) { return image.getPixelAt (230, y); };
    // The expected colour lies y/305 of the way from color1 to color2; at y = 245 that is about
    // 80%. A tolerance of 3 covers rounding.
    const auto expected = [&] (int y) { return gradient.color1.interpolatedWith (gradient.color2, y / 305.0f); };
    for (const auto y : { 60, 245, 300 })
    {
        EXPECT_NEAR (at (y).getRed(), expected (y).getRed(), 3) << y;
        EXPECT_NEAR (at (y).getGreen(), expected (y).getGreen(), 3) << y;
        EXPECT_NEAR (at (y).getBlue(), expected (y).getBlue(), 3) << y;
    }

    // The border lines are centred on the edges: half their colour shows in the outermost columns.
    for (const auto x : { 0, 459 })
        EXPECT_GT (image.getPixelAt (x, 290).getRed(), at (290).getRed() + 60) << x;
}

// Download Update must hand the URL to the opener and close with result 1 only for an https URL
// free of spaces, quotes and shell substitution. For any other URL nothing is opened and the
// dialog stays modal.
TEST (UpdateDialog, DownloadOpensOnlyASafeAddressAndClosesWithOne)
{
    struct Case
    {
        std::string url;
        bool opens;
    };

    const Case cases[] = {
        { "https://example.com/vek-1.3.deb?os=linux&x=1", true },
        { "", false },
        { "http://example.com/vek", false },
        { "https://example.com/$(reboot)", false },
        { "https://example.com/\"; xcalc; \"", false },
        { "https://example.com/a b", false },
    };

    for (const auto& c : cases)
    {
        juce::StringArray opened;
        // This opener records the address and reports success, so the test sees the call without
        // opening anything.
        OpenDialog dialog (std::make_unique<UpdateDialog::UpdateComponent> (vektest::releaseInfo ("1.3", c.url),
                                                                            [&opened] (const juce::String& address)
                                                                            {
                                                                                opened.add (address);
                                                                                return true;
                                                                            }));

        dialog.click ("Download Update");

        if (c.opens)
        {
            EXPECT_EQ (opened, juce::StringArray (juce::String (c.url)));
            EXPECT_EQ (dialog.result, 1);
        }
        else
        {
            EXPECT_TRUE (opened.isEmpty()) << c.url;
            EXPECT_EQ (dialog.result, -1) << "the dialog stays open for " << c.url;
            EXPECT_TRUE (dialog.window->isCurrentlyModal());
            // A rejected download leaves the window modal. The test ends the modal state itself
            // and drains the posted callback before the next case builds its dialog.
            dialog.window->exitModalState (0);
            guitest::handlePostedMessages();
        }
    }
}

// Cancel ends the modal state with 0 and never calls the opener.
TEST (UpdateDialog, CancelClosesWithZeroAndOpensNothing)
{
    juce::StringArray opened;
    OpenDialog dialog (std::make_unique<UpdateDialog::UpdateComponent> (vektest::releaseInfo ("1.3"),
                                                                        [&opened] (const juce::String& address)
                                                                        {
                                                                            opened.add (address);
                                                                            return true;
                                                                        }));
    dialog.click ("Cancel");

    EXPECT_EQ (dialog.result, 0);
    EXPECT_TRUE (opened.isEmpty());
}

// Returns false without a window when there is no cache, or when the URL is empty or holds
// backticks. For an actionable release it opens a modal, fixed-size, natively titled window around
// a 460 by 305 component.
TEST (UpdateDialog, OpensFromTheCacheOnlyForAnActionableRelease)
{
    vektest::updateCacheFile().deleteFile();
    EXPECT_FALSE (UpdateDialog::showForCachedRelease());

    vektest::writeUpdateCache (vektest::releaseInfo ("2.0", ""));
    EXPECT_FALSE (UpdateDialog::showForCachedRelease());

    vektest::writeUpdateCache (vektest::releaseInfo ("2.0", "https://example.com/`id`"));
    EXPECT_FALSE (UpdateDialog::showForCachedRelease());

    vektest::writeUpdateCache (vektest::releaseInfo ("2.0"));
    ASSERT_TRUE (UpdateDialog::showForCachedRelease());

    auto* window = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Software Update Available");
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());

    auto* component = dynamic_cast<UpdateDialog::UpdateComponent*> (window->getContentComponent());
    ASSERT_NE (component, nullptr);
    EXPECT_EQ (component->getWidth(), 460);
    EXPECT_EQ (component->getHeight(), 305);
    EXPECT_NE (childWithText (*component, "New Version: 2.0"), nullptr);

    // Ending the modal state deletes the window with its component.
    juce::Component::SafePointer<juce::Component> watch (window);
    // Unlike OpenDialog's window, this one is deleted on dismissal; the SafePointer turns null
    // once the message loop has run that deletion.
    window->exitModalState (0);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return watch == nullptr; }));

    vektest::updateCacheFile().deleteFile();
}

// The component picks its look-and-feel at construction: the default while VEKSingleton has no
// settingsLookAndFeel, and the shared one once it is set.
TEST (UpdateDialog, TakesTheSharedSettingsLookAndFeelWhenThereIsOne)
{
    {
        UpdateDialog::UpdateComponent component (vektest::releaseInfo ("1.3"));
        EXPECT_EQ (&component.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    }

    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    // Requires no shared look-and-feel on entry; the test calls cleanupLookAndFeels at the end.
    ASSERT_EQ (services->settingsLookAndFeel, nullptr);
    services->settingsLookAndFeel = new SettingsLookAndFeel();

    {
        UpdateDialog::UpdateComponent component (vektest::releaseInfo ("1.3"));
        EXPECT_EQ (&component.getLookAndFeel(), static_cast<juce::LookAndFeel*> (services->settingsLookAndFeel));
    }

    services->cleanupLookAndFeels();
}

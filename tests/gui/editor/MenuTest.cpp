/*
 * Tests the menu bar at the editor's 1670 by 35 size. It places the logo and buttons, and sets the
 * preset bar from presetBarCentreX. The version label gains a marker and opens an update dialog
 * only when the update cache holds a newer release and the pointer is over it. Clicking the
 * overlay button cycles three modes and recolours its icon traces. The MPE and settings buttons
 * report through callbacks. The fixture deletes the preset folder and update cache before and
 * after each test and builds the shared look-and-feels around the menu's lifetime.
 */
#include "gui/editor/Menu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "presets/PresetTestRig.h"
#include "services/VEKSingleton.h"
#include "services/version/VersionTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A menu bar at the editor's width over a preset manager, drawn with the shared look-and-feels.
class MenuBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presettest::clearPresetsFolder();
        // The cache file is deleted before the menu exists, so each test starts with no update
        // known.
        vektest::updateCacheFile().deleteFile();
        // The look-and-feels are created before the menu, so it is built with them present.
        createModuleLookAndFeels (*VEKSingleton::get());
        menu = std::make_unique<Menu> (*rig.manager);
        menu->setSize (1670, 35);
    }

    void TearDown() override
    {
        // The menu goes before the look-and-feels are cleaned up, so no component still refers to
        // them.
        menu.reset();
        VEKSingleton::get()->cleanupLookAndFeels();
        vektest::updateCacheFile().deleteFile();
        presettest::clearPresetsFolder();
    }

    juce::Colour lookAndFeelColour (int id) const { return menu->getLookAndFeel().findColour (id); }

    juce::String strokeOf (const juce::String& groupId) const
    {
        // Walks the overlay icon's SVG: the group with id connectionIcon, then the child with
        // groupId, then the stroke of that child's first element.
        auto* icon = dynamic_cast<SVGEngraver*> (menu->modOverlayButton.getIcon());
        const auto* group = icon->getDocument()->getChildByAttribute ("id", "connectionIcon");
        const auto* trace = group->getChildByAttribute ("id", groupId);
        return trace->getChildElement (0)->getStringAttribute ("stroke");
    }

    void moveTo (juce::Point<float> position) { menu->mouseMove (guitest::mouseEventAt (*menu, position, {})); }

    presettest::PresetRig rig;
    std::unique_ptr<Menu> menu;
};
} // namespace

TEST_F (MenuBarTest, LaysOutLogoButtonsAndPresetBarAtTheEditorWidth)
{
    // 835 is half of 1670. A 375-pixel bar centred there starts at 835 - 187.5 = 647.5, which
    // rounds to 648.
    menu->presetBarCentreX = 835.0f;
    menu->resized();

    // The buttons pack from the right with 5-pixel gaps: settings ends at 1665, MPE at 1615,
    // overlay at 1550.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { menu->logo.get(), { 5, 5, 52, 24 } },          { &menu->settingsButton, { 1620, 3, 45, 29 } },
        { &menu->mpeButton, { 1555, 3, 60, 29 } },       { &menu->modOverlayButton, { 1515, 3, 35, 29 } },
        { &menu->presetManagerUI, { 648, 0, 375, 35 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
    EXPECT_EQ (menu->getVersionLabelBounds(), juce::Rectangle<int> (67, 5, 250, 24));

    // Without a requested centre the bar sits in the middle of the space left of the buttons; a
    // centre too far right is held back so the bar ends at the overlay button's slot.
    const std::pair<float, int> centres[] = { { -1.0f, 570 }, { 5000.0f, 1140 }, { 10.0f, 0 } };
    for (const auto& [centre, x] : centres)
    {
        menu->presetBarCentreX = centre;
        menu->resized();
        EXPECT_EQ (menu->presetManagerUI.getX(), x) << centre;
    }

    // A bar narrower than its buttons never gives a negative size.
    menu->setSize (60, 4);
    for (auto* child : menu->getChildren())
        EXPECT_GE (child->getWidth(), 0);
    // The preset bar keeps its 35-pixel height even in a 4-pixel-high menu.
    EXPECT_EQ (menu->presetManagerUI.getHeight(), 35);
}

TEST_F (MenuBarTest, VersionLabelPointsAtANewerCachedReleaseAndOpensTheUpdateDialog)
{
    int dialogs = 0;
    menu->openUpdateDialog = [&dialogs] { ++dialogs; };
    const auto strip = menu->getVersionLabelHitArea();

    // No update known: plain version, hovering and clicking change nothing.
    EXPECT_EQ (menu->getVersionLabelText(), "v1.2.6.4");
    moveTo (strip.getCentre().toFloat());
    EXPECT_FALSE (menu->versionLabelHovered);
    menu->mouseDown (guitest::mouseEventAt (*menu, strip.getCentre().toFloat(), guitest::leftButton));
    EXPECT_EQ (dialogs, 0);

    // The same version or an older one is no update either.
    vektest::writeUpdateCache (vektest::releaseInfo ("1.2.6.4"));
    EXPECT_EQ (menu->getVersionLabelText(), "v1.2.6.4");

    vektest::writeUpdateCache (vektest::releaseInfo ("1.3.0.0"));
    // A newer release adds a space and one more character to the label.
    EXPECT_EQ (menu->getVersionLabelText(), "v1.2.6.4 " + juce::String::fromUTF8 ("\xe2\x86\x97"));

    // Anywhere in the 250-pixel strip, at any height, counts; its right edge does not.
    moveTo ({ (float) strip.getX(), 0.0f });
    EXPECT_TRUE (menu->versionLabelHovered);
    moveTo ({ (float) strip.getRight(), 17.0f });
    EXPECT_FALSE (menu->versionLabelHovered);
    moveTo ({ (float) strip.getRight() - 1.0f, 34.0f });
    EXPECT_TRUE (menu->versionLabelHovered);
    guitest::writeSnapshot (guitest::snapshot (*menu), "menu-bar-update-hovered");

    // While hovered, a right-button press opens the dialog too.
    menu->mouseDown (guitest::mouseEventAt (*menu, { 100.0f, 20.0f }, guitest::rightButton));
    EXPECT_EQ (dialogs, 1);

    // After the pointer leaves, a press no longer opens anything.
    menu->mouseExit (guitest::mouseEventAt (*menu, { 0.0f, 0.0f }, {}));
    EXPECT_FALSE (menu->versionLabelHovered);
    menu->mouseDown (guitest::mouseEventAt (*menu, { 100.0f, 20.0f }, guitest::leftButton));
    EXPECT_EQ (dialogs, 1);
}

TEST_F (MenuBarTest, VersionLabelTakesTheOnColourWhileHoveredOverAnUpdate)
{
    const auto annotation = lookAndFeelColour (CustomLookAndFeel::panelAnnotationColour);
    const auto on = lookAndFeelColour (juce::TextButton::buttonOnColourId);
    const auto label = menu->getVersionLabelBounds();

    // The brightest pixel of the label's text.
    const auto textColour = [&]
    {
        const auto image = guitest::snapshot (*menu);
        const auto background = image.getPixelAt (label.getRight() - 2, label.getCentreY());
        juce::Colour best = background;
        int bestDistance = 0;
        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = label.getX(); x < label.getX() + 60; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const int distance = std::abs (pixel.getRed() - background.getRed())
                                     + std::abs (pixel.getGreen() - background.getGreen())
                                     + std::abs (pixel.getBlue() - background.getBlue());
                if (distance > bestDistance)
                {
                    bestDistance = distance;
                    best = pixel;
                }
            }
        return best;
    };

    EXPECT_COLOUR_NEAR (textColour(), annotation);
    guitest::writeSnapshot (guitest::snapshot (*menu), "menu-bar");

    vektest::writeUpdateCache (vektest::releaseInfo ("2.0"));
    moveTo (label.getCentre().toFloat());
    // When the on colour equals the annotation colour, hovering cannot be seen, so the second
    // check is skipped.
    if (on != annotation)
    {
        EXPECT_COLOUR_NEAR (textColour(), on);
    }
}

TEST_F (MenuBarTest, AClickOnTheUpdateNoticeOpensTheRealDialog)
{
    vektest::writeUpdateCache (vektest::releaseInfo ("2.0"));
    moveTo (menu->getVersionLabelHitArea().getCentre().toFloat());
    // The hover set by moveTo is what makes this press open the dialog.
    menu->mouseDown (guitest::mouseEventAt (*menu, { 100.0f, 20.0f }, guitest::leftButton));

    auto* window = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Software Update Available");
    juce::Component::SafePointer<juce::Component> watch (window);
    window->exitModalState (0);
    // Leaving the modal state removes the window asynchronously, so messages are pumped until the
    // safe pointer clears.
    EXPECT_TRUE (guitest::pumpUntil ([&] { return watch == nullptr; })) << "the window goes";
}

TEST_F (MenuBarTest, OverlayButtonCyclesOffSmartFullAndReportsEachMode)
{
    // The stroke strings are built the same way the SVG attributes are compared.
    const auto off = SVGEngraver::colourText (lookAndFeelColour (juce::TextButton::textColourOffId));
    const auto on = SVGEngraver::colourText (lookAndFeelColour (juce::TextButton::buttonOnColourId));
    std::vector<int> reported;
    menu->onModOverlayModeChanged = [&reported] (int mode) { reported.push_back (mode); };

    EXPECT_EQ (strokeOf ("leftTrace"), off);
    EXPECT_EQ (strokeOf ("rightTrace"), off);

    // Each press and release advances the mode 0 to 1 to 2 to 0. Mode 1 lights only the left
    // trace, mode 2 lights both, and mode 0 lights neither.
    const std::tuple<int, juce::String, juce::String> expected[] = { { 1, on, off }, { 2, on, on }, { 0, off, off } };
    for (const auto& [mode, left, right] : expected)
    {
        menu->modOverlayButton.mouseDown (
            guitest::mouseEventAt (menu->modOverlayButton, { 5, 5 }, guitest::leftButton));
        menu->modOverlayButton.mouseUp (guitest::mouseEventAt (menu->modOverlayButton, { 5, 5 }, {}));
        EXPECT_EQ (menu->modOverlayMode, mode);
        EXPECT_EQ (strokeOf ("leftTrace"), left) << mode;
        EXPECT_EQ (strokeOf ("rightTrace"), right) << mode;
        EXPECT_EQ (
            menu->modOverlayButton.outlineColour,
            lookAndFeelColour (mode == 0 ? juce::TextButton::textColourOffId : juce::TextButton::buttonOnColourId));
    }
    EXPECT_EQ (reported, (std::vector<int> { 1, 2, 0 }));
}

TEST_F (MenuBarTest, MPEButtonTogglesAndSettingsButtonReports)
{
    std::vector<bool> reported;
    int settingsClicks = 0;
    menu->onMPEToggled = [&reported] (bool on) { reported.push_back (on); };
    menu->onSettingsClicked = [&settingsClicks] { ++settingsClicks; };
    const auto background = lookAndFeelColour (juce::ResizableWindow::backgroundColourId);

    for (const bool expectOn : { true, false })
    {
        // triggerClick posts its click, so the posted messages are handled before the state is
        // read.
        menu->mpeButton.triggerClick();
        guitest::handlePostedMessages();
        EXPECT_EQ (menu->mpeEnabled, expectOn);
        const auto state =
            lookAndFeelColour (expectOn ? juce::TextButton::buttonOnColourId : juce::TextButton::textColourOffId);
        // The text and outline colours follow the MPE state, while the fill stays the window
        // background.
        EXPECT_EQ (menu->mpeButton.findColour (juce::TextButton::textColourOffId), state);
        EXPECT_EQ (menu->mpeButton.findColour (juce::ComboBox::outlineColourId), state);
        EXPECT_EQ (menu->mpeButton.findColour (juce::TextButton::buttonColourId), background);
        EXPECT_EQ (menu->mpeButton.getButtonText(), "MPE");
    }
    EXPECT_EQ (reported, (std::vector<bool> { true, false }));

    // The settings button reports on the press itself, without a release.
    menu->settingsButton.mouseDown (guitest::mouseEventAt (menu->settingsButton, { 5, 5 }, guitest::leftButton));
    EXPECT_EQ (settingsClicks, 1);

    // Callbacks left empty: the buttons still change state.
    menu->onMPEToggled = nullptr;
    menu->onModOverlayModeChanged = nullptr;
    menu->mpeButton.triggerClick();
    guitest::handlePostedMessages();
    EXPECT_TRUE (menu->mpeEnabled);
}

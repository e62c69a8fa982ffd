/*
 * Builds the strip along the top of the editor. It loads the logo and button icons from embedded
 * SVG resources, lays the pieces out from both ends, and draws the version text, which also acts
 * as a link. Each button's click handler first flips or cycles the Menu's own field, then restyles
 * the button, then reports the new value through a std::function that may be empty. Whether an
 * update exists is asked through isUpdateAvailable on every paint, mouse move and press rather
 * than stored. Colours are looked up from the current look-and-feel each time, and the logo is
 * restyled when the look-and-feel changes.
 */
#include "gui/editor/Menu.h"

#include "gui/editor/EditorContext.h"
#include "gui/editor/UpdateDialog.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/VEKSingleton.h"
#include "services/version/VersionChecker.h"
#include "services/version/VersionInfo.h"

#if __has_include(<BinaryData.h>)
#include <BinaryData.h>
// Defined only when the build's generated resource header exists. Otherwise embeddedSvg always
// returns empty text.
#define VEK_HAS_EMBEDDED_RESOURCES 1
#endif

namespace
{
// The text of an embedded SVG; empty when the build carries no such resource.
juce::String embeddedSvg (const char* resourceName)
{
#if VEK_HAS_EMBEDDED_RESOURCES
    int size = 0;
    // getNamedResource writes the byte count into size. A missing name gives null, and an empty
    // resource is treated the same way.
    if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::String::fromUTF8 (data, size);
#else
    juce::ignoreUnused (resourceName);
#endif
    return {};
}

std::unique_ptr<SVGEngraver> makeIcon (const char* resourceName)
{
    // Icons sit on top of buttons, so they take no clicks and let clicks fall through to the
    // button. They are not opaque, so the button's background shows through.
    auto icon = std::make_unique<SVGEngraver> (embeddedSvg (resourceName));
    icon->setInterceptsMouseClicks (false, false);
    icon->setOpaque (false);
    icon->setVisible (true);
    return icon;
}

// The arrow appended to the version text while an update is available.
const juce::String upArrow = juce::String::fromUTF8 ("\xe2\x86\x97");
} // namespace

// Delegates to the PresetManager constructor, so both constructors build the same strip.
Menu::Menu (EditorContext& context)
    : Menu (context.getPresetManager())
{
}

Menu::Menu (PresetManager& presetManager)
    : presetManagerUI (presetManager)
    , isUpdateAvailable (&version::VersionChecker::isUpdateAvailable)
    , openUpdateDialog ([] { UpdateDialog::showForCachedRelease(); })
{
    auto* services = VEKSingleton::get();
    // The shared services may be absent. In that case the strip keeps the look-and-feel it
    // inherits.
    if (services != nullptr && services->menuBarLookAndFeel.get() != nullptr)
        setLookAndFeel (services->menuBarLookAndFeel);

    addAndMakeVisible (presetManagerUI);
    addAndMakeVisible (settingsButton);

    settingsButton.setTooltip ("Open Settings");
    {
        auto icon = makeIcon ("settingstool_svg");
        icon->strokeAllElements (juce::Colour (iconColour));
        settingsButton.setIcon (std::move (icon));
    }
    settingsButton.onClick = [this]
    {
        // The callback is looked up at click time, so it can be assigned after construction.
        if (onSettingsClicked)
            onSettingsClicked();
    };
    updateSettingsButtonAppearance();
    {
        // These colours replace the ones set just above. Hover is 10 % brighter than the window
        // background and pressed is 10 % darker.
        const auto background = colour (juce::ResizableWindow::backgroundColourId);
        settingsButton.normalColour = background;
        settingsButton.hoverColour = background.brighter (0.1f);
        settingsButton.pressedColour = background.darker (0.1f);
    }

    addAndMakeVisible (modOverlayButton);
    modOverlayButton.setTooltip ("Cycle Modulation Overlay: Off / Smart / Full");
    {
        auto icon = makeIcon ("pcbico_svg");
        icon->styleAllElements (juce::Colour (iconColour), 4.0f);
        // With no inset, this icon fills the whole button.
        modOverlayButton.iconInset = 0;
        modOverlayButton.setIcon (std::move (icon));
    }
    modOverlayButton.onClick = [this]
    {
        // Cycles through 0, 1, 2 and back to 0, the three states the tooltip names.
        modOverlayMode = (modOverlayMode + 1) % 3;
        updateModOverlayButtonAppearance();
        if (onModOverlayModeChanged)
            onModOverlayModeChanged (modOverlayMode);
    };
    updateModOverlayButtonAppearance();

    // Made before the final resized call, which sizes the logo from its SVG's width and height.
    logo = std::make_unique<SVGEngraver> (embeddedSvg ("LOGO_svg"));
    styleLogo();
    addAndMakeVisible (*logo);

    addAndMakeVisible (mpeButton);
    mpeButton.setButtonText ("MPE");
    mpeButton.setTooltip ("Toggle MPE (MIDI Polyphonic Expression) Mode");
    // The MPE button uses the default look-and-feel instead of the menu bar's, when one exists.
    if (services != nullptr && services->defaultLookAndFeel.get() != nullptr)
        mpeButton.setLookAndFeel (services->defaultLookAndFeel);
    mpeButton.onClick = [this]
    {
        mpeEnabled = !mpeEnabled;
        updateMPEButtonAppearance();
        if (onMPEToggled)
            onMPEToggled (mpeEnabled);
    };
    updateMPEButtonAppearance();

    // Lays out for the current size, which may be zero, so every child already has bounds.
    resized();
}

Menu::~Menu()
{
    // Both look-and-feels are owned by the shared services, not by this menu, so the references
    // are cleared here.
    mpeButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

// Each lookup reads the current look-and-feel, so a theme change appears on the next update or
// paint.
juce::Colour Menu::colour (int colourId) const { return getLookAndFeel().findColour (colourId); }

SVGEngraver* Menu::iconOf (SVGIconButton& button) const { return dynamic_cast<SVGEngraver*> (button.getIcon()); }

void Menu::styleLogo()
{
    if (logo == nullptr)
        return;
    // Strokes the group named "vek" and sets every text label in the annotation colour at size 48.
    const auto annotation = colour (CustomLookAndFeel::panelAnnotationColour);
    logo->setGroupStroke ("vek", annotation);
    logo->styleAllTextLabels (annotation, 48.0f, "Arial");
}

void Menu::lookAndFeelChanged() { styleLogo(); }

//==================================================================================================
// Button looks.

void Menu::updateMPEButtonAppearance()
{
    // The text is rewritten only when it differs.
    if (mpeButton.getButtonText() != "MPE")
        mpeButton.setButtonText ("MPE");

    const auto background = colour (juce::ResizableWindow::backgroundColourId);
    // One colour serves for text, on-text and outline. It is the on colour while MPE is enabled,
    // so the button's own toggle state never changes its look.
    const auto state = colour (mpeEnabled ? juce::TextButton::buttonOnColourId : juce::TextButton::textColourOffId);

    mpeButton.setColour (juce::TextButton::buttonColourId, background);
    mpeButton.setColour (juce::TextButton::textColourOffId, state);
    mpeButton.setColour (juce::TextButton::textColourOnId, state);
    mpeButton.setColour (juce::ComboBox::outlineColourId, state);
    mpeButton.repaint();
}

void Menu::updateModOverlayButtonAppearance()
{
    auto* icon = iconOf (modOverlayButton);
    if (icon == nullptr)
        return;

    const auto off = colour (juce::TextButton::textColourOffId);
    const auto on = colour (juce::TextButton::buttonOnColourId);
    const auto background = colour (juce::ResizableWindow::backgroundColourId);

    // Mode 1 lights only the left trace and mode 2 lights both. Mode 0 leaves both traces and the
    // outline in the off colour.
    icon->setGroupStroke ("leftTrace", modOverlayMode >= 1 ? on : off);
    icon->setGroupStroke ("rightTrace", modOverlayMode >= 2 ? on : off);

    modOverlayButton.normalColour = background;
    modOverlayButton.hoverColour = background.brighter (0.1f);
    modOverlayButton.pressedColour = background.darker (0.1f);
    modOverlayButton.outlineColour = modOverlayMode == 0 ? off : on;

    // Both the icon and the button are repainted, since each draws part of the new look.
    icon->repaint();
    modOverlayButton.repaint();
}

void Menu::updateSettingsButtonAppearance()
{
    auto* icon = iconOf (settingsButton);
    if (icon == nullptr)
        return;

    const auto off = colour (juce::TextButton::textColourOffId);
    settingsButton.normalColour = colour (juce::ResizableWindow::backgroundColourId);
    settingsButton.outlineColour = off;
    // The settings icon always uses the off colour. It has no on state.
    icon->strokeAllElements (off);
    settingsButton.repaint();
}

//==================================================================================================
// Layout.

void Menu::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    if (logo != nullptr)
    {
        // Worked example with height 35: band = 27 and logo height = 24.3. The logo is drawn 24
        // high at y = 4 + (27 − 24) / 2 = 5. With an aspect of 4 it is 97 wide. x is 5 unless the
        // strip is narrower than that.
        const int band = juce::jmax (height - 8, 0);
        const float logoHeight = 0.9f * (float) band;
        // A zero SVG height, such as from an empty resource, falls back to an aspect of 1.
        const float aspect = logo->svgHeight != 0.0f ? logo->svgWidth / logo->svgHeight : 1.0f;
        const float logoWidth = aspect * logoHeight;
        const int slot = juce::jmin (juce::jmax (width, 0), (int) (logoWidth + 10.0f));

        logo->setBounds (juce::jmin (slot, 5), 4 + (band - (int) logoHeight) / 2, (int) logoWidth, (int) logoHeight);
    }

    // The buttons take slots from the right edge, each leaving its right 5 pixels empty.
    const int buttonY = 3;
    // Worked example with width 800 and height 35. Settings goes at x 750, 45 wide. MPE goes at x
    // 685, 60 wide. The overlay button goes at x 645, 35 wide. All three are 29 high and 645
    // pixels remain. When the strip is too narrow, a slot shrinks to what remains.
    const int buttonHeight = juce::jmax (height - 6, 0);
    int remaining = width;
    const auto placeFromRight = [&] (juce::Component& button, int slotWidth)
    {
        const int slot = juce::jmin (remaining, slotWidth);
        button.setBounds (remaining - slot, buttonY, juce::jmax (slot - 5, 0), buttonHeight);
        remaining -= slot;
    };
    placeFromRight (settingsButton, 50);
    placeFromRight (mpeButton, 65);
    placeFromRight (modOverlayButton, 40);

    const auto free = (float) remaining;
    // Worked example with 645 free pixels: the bar is 375 wide. Unset, the centre is 322.5, giving
    // x = 135. A set centre is clamped to keep the whole bar inside the free space; for example,
    // 400 stays between 187.5 and 457.5. The bar is always 35 high.
    const float barWidth = juce::jmax (0.0f, juce::jmin (presetBarWidth, free));
    const float centre = presetBarCentreX > 0.0f ? juce::jmin (juce::jmax (presetBarCentreX, presetBarWidth / 2.0f),
                                                               free - presetBarWidth / 2.0f)
                                                 : free / 2.0f;
    presetManagerUI.setBounds (juce::roundToInt (centre - barWidth / 2.0f), 0, (int) barWidth, 35);
}

//==================================================================================================
// Painting and the update notice.

juce::String Menu::getVersionLabelText() const
{
    // Builds the same text that paint draws.
    juce::String text = "v" + juce::String (version::runningVersion);
    if (isUpdateAvailable && isUpdateAvailable())
        text << " " << upArrow;
    return text;
}

juce::Rectangle<int> Menu::getVersionLabelBounds() const
{
    // Without a logo, the text starts 5 pixels from the left and spans the full height. With a
    // logo, it starts 10 pixels right of the logo and shares the logo's vertical band.
    if (logo == nullptr)
        return { 5, 0, versionLabelWidth, getHeight() };
    return { logo->getRight() + 10, logo->getY(), versionLabelWidth, logo->getHeight() };
}

juce::Rectangle<int> Menu::getVersionLabelHitArea() const
{
    // Starts at the same x as the text but always spans the full height, so the pointer counts as
    // over the text above and below the logo's band.
    const int x = logo != nullptr ? logo->getRight() + 10 : 5;
    return { x, 0, versionLabelWidth, getHeight() };
}

void Menu::paint (juce::Graphics& g)
{
    BackgroundPaint (g, *this);

    g.setColour (colour (CustomLookAndFeel::moduleBorderColor));
    // A one-pixel border line along the bottom edge.
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    const bool updateAvailable = isUpdateAvailable && isUpdateAvailable();
    const auto text = "v" + juce::String (version::runningVersion) + (updateAvailable ? " " + upArrow : juce::String());

    // The text takes the on colour only while an update exists and the pointer is over it, so it
    // reads as a link.
    const int textColourId = updateAvailable && versionLabelHovered ? int (juce::TextButton::buttonOnColourId)
                                                                    : int (CustomLookAndFeel::panelAnnotationColour);
    g.setColour (colour (textColourId));
    // The final true lets drawText shorten text that does not fit, adding an ellipsis.
    g.drawText (text, getVersionLabelBounds(), juce::Justification (49), true);
}

void Menu::mouseMove (const juce::MouseEvent& event)
{
    // Hover can only become true while an update is available. A repaint is requested only when
    // the hover state flips.
    const bool hovered =
        isUpdateAvailable && isUpdateAvailable() && getVersionLabelHitArea().contains (event.getPosition());
    if (hovered != versionLabelHovered)
    {
        versionLabelHovered = hovered;
        repaint();
    }
}

void Menu::mouseExit (const juce::MouseEvent&)
{
    if (versionLabelHovered)
    {
        versionLabelHovered = false;
        repaint();
    }
}

void Menu::mouseDown (const juce::MouseEvent&)
{
    // Availability is asked again at click time, because the answer can change between the last
    // move and the press.
    if (versionLabelHovered && isUpdateAvailable && isUpdateAvailable() && openUpdateDialog)
        openUpdateDialog();
}
